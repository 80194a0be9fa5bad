#include "app/csvmapping/CSVMapper.h"

#include "ui_CSVMapper.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "app/csvmapping/CSVTablePreview.h"
#include "app/services/PlaceholderLook.h"
#include "core/csv/CSVParser.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "core/text/TextUtils.h"

namespace {

using CaptionMember = QString TCSVConfig::*;

// A caption of the column-caption tables: a transaction caption, or a split caption.
struct CaptionRef {
    bool split;
    int index;
    QString text() const { return split ? SplitCaption(index) : TransactionCaption(index); }
};

struct FieldRow {
    CaptionRef caption;
    CaptionMember field;
};

// The rows the dialog offers, in order.
const std::vector<FieldRow> &OfferedRows()
{
    static const std::vector<FieldRow> rows = {
        {{false, tcDate}, &TCSVConfig::DateField},
        {{false, tcMemo}, &TCSVConfig::MemoField},
        {{false, tcAmount}, &TCSVConfig::AmountField},
        {{false, tcDebit}, &TCSVConfig::AmountOutField},
        {{false, tcCredit}, &TCSVConfig::AmountInField},
        {{false, tcCategory}, &TCSVConfig::CategoryField},
        {{false, tcPayee}, &TCSVConfig::NameField},
        {{false, tcCheckNum}, &TCSVConfig::CheckField},
        {{false, tcTags}, &TCSVConfig::TagField},
        {{false, tcAccountName}, &TCSVConfig::AccountField},
        {{false, tcAccountType}, &TCSVConfig::AccountTypeField},
        {{false, tcAddress}, &TCSVConfig::AddressField},
        {{false, tcCleared}, &TCSVConfig::ClearedField},
        {{false, tcReimburse}, &TCSVConfig::ReimbursedField},
        {{false, tcInvestmentAction}, &TCSVConfig::InvestmentActionField},
        {{false, tcSecurityName}, &TCSVConfig::SecurityNameField},
        {{false, tcTicker}, &TCSVConfig::TickerField},
        {{false, tcPrice}, &TCSVConfig::PriceField},
        {{false, tcQuantity}, &TCSVConfig::QuantityField},
        {{false, tcCommission}, &TCSVConfig::CommissionField},
        {{false, tcTransferred}, &TCSVConfig::AmountTransferredField},
        {{false, tcDebitCredit}, &TCSVConfig::ColumnTypeField},
        {{true, SplitAmountCaption(0)}, &TCSVConfig::Split1Field},
        {{true, SplitAmountCaption(1)}, &TCSVConfig::Split2Field},
        {{true, SplitAmountCaption(2)}, &TCSVConfig::Split3Field},
        {{true, SplitAmountCaption(3)}, &TCSVConfig::Split4Field},
        {{true, SplitAmountCaption(4)}, &TCSVConfig::Split5Field},
        {{true, SplitAmountCaption(5)}, &TCSVConfig::Split6Field},
        {{true, SplitAmountCaption(6)}, &TCSVConfig::Split7Field},
        {{true, SplitAmountCaption(7)}, &TCSVConfig::Split8Field},
    };
    return rows;
}

// Captions the caption-to-field rule knows besides the offered rows.
const std::vector<FieldRow> &OtherKnownCaptions()
{
    static const std::vector<FieldRow> rows = {
        {{false, tcUniqueTransId}, &TCSVConfig::ReferenceField},
        {{false, tcReference}, &TCSVConfig::Reference2Field},
        {{false, tcAccountNumber}, &TCSVConfig::AccountIDField},
        {{false, tcClass}, &TCSVConfig::ClassField},
        {{false, tcTransType}, &TCSVConfig::IIFTypeField},
        {{false, tcInvItem}, &TCSVConfig::InvItemFIeld},
        {{false, tcCurrency}, &TCSVConfig::CurrencyField},
        {{false, tcBankId}, &TCSVConfig::BankIDField},
        {{false, tcBalance}, &TCSVConfig::BalanceField},
        {{false, tcEntryNo}, &TCSVConfig::EntryField},
        {{false, tcIsAdjustment}, &TCSVConfig::AdjustmentField},
        {{false, tcNameType}, &TCSVConfig::NameTypeField},
        {{false, tcBillable}, &TCSVConfig::BillableField},
        {{false, tcParentAccountName}, &TCSVConfig::ParentAccountNameField},
        {{false, tcParentAccountNumber}, &TCSVConfig::ParentAccountIDField},
    };
    return rows;
}

const char FieldRowMark[] = "csvFieldRow";     // set on the labels of field rows
const char CaptionProperty[] = "csvCaption";  // the caption a label shows

TfmCSVMapper::ExecHook &Hook()
{
    static TfmCSVMapper::ExecHook hook;
    return hook;
}

int AvailableHeight(const QWidget *widget)
{
    QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 768;
}

} // namespace

QString CSVMapperDoNotUse()
{
    return QStringLiteral("Do not use");
}

QString CSVMapperProfilePlaceholder()
{
    return QStringLiteral("Enter profile name here");
}

TfmCSVMapper::TfmCSVMapper(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::fmCSVMapper>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("TfmCSVMapper"));
    ui->ScrollBox1->setFixedWidth(249);
    ui->ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->CSVView->horizontalHeader()->setStretchLastSection(false);
    ui->CSVView->verticalHeader()->setVisible(false);

    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->edProfile, &QLineEdit::textChanged, this, [this] { edProfileChange(); });
    ui->edProfile->installEventFilter(this);
    connect(ui->UpDownStartLine, &QSpinBox::valueChanged, this,
            [this](int value) { ui->edStartLine->setText(QString::number(value)); });
    connect(ui->edStartLine, &QLineEdit::textEdited, this, [this] { cbFieldSeparatorChange(); });
    connect(ui->cbFieldSeparator, &QComboBox::activated, this, [this] { cbFieldSeparatorChange(); });
}

TfmCSVMapper::~TfmCSVMapper() = default;

void TfmCSVMapper::SetExecHook(ExecHook hook)
{
    Hook() = std::move(hook);
}

QString *TfmCSVMapper::FieldByCaption(TCSVConfig &Config, const QString &caption)
{
    for (const auto *rows : {&OfferedRows(), &OtherKnownCaptions()})
        for (const FieldRow &row : *rows)
            if (row.caption.text() == caption)
                return &(Config.*(row.field));
    return nullptr;
}

QString TfmCSVMapper::IfTab(const QString &s)
{
    return s == QLatin1String("[TAB]") ? QStringLiteral("\t") : s;
}

void TfmCSVMapper::edProfileChange()
{
    const QString name = Trim(ui->edProfile->text());
    ui->btOk->setEnabled(!name.isEmpty() && name != CSVMapperProfilePlaceholder());
}

void TfmCSVMapper::edProfileEnter()
{
    if (ui->edProfile->text() == CSVMapperProfilePlaceholder())
        ui->edProfile->clear();
    SetPlaceholderLook(ui->edProfile, false);
}

void TfmCSVMapper::edProfileExit()
{
    if (ui->edProfile->text().isEmpty()) {
        SetPlaceholderLook(ui->edProfile, true);
        ui->edProfile->setText(CSVMapperProfilePlaceholder());
    }
}

void TfmCSVMapper::cbFieldSeparatorChange()
{
    // The layout of the text is not edited here.
}

bool TfmCSVMapper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edProfile) {
        if (event->type() == QEvent::FocusIn)
            edProfileEnter();
        else if (event->type() == QEvent::FocusOut)
            edProfileExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfmCSVMapper::LoadPreviewHeader(const QStringList &header)
{
    ShowCSVColumns(ui->CSVView, header);
}

bool TfmCSVMapper::LoadPreviewRow(unsigned RowNumber, const QStringList &header, const QStringList &row,
                                  const TCSVConfig &profile, const QString &aLabel)
{
    Q_UNUSED(RowNumber);
    Q_UNUSED(header);
    Q_UNUSED(profile);
    Q_UNUSED(aLabel);
    AppendCSVRow(ui->CSVView, row);
    // Large files: the window keeps painting, but takes no input while the rows arrive.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void TfmCSVMapper::BuildFieldRows(const QStringList &header, const TCSVConfig &profile)
{
    auto *grid = static_cast<QGridLayout *>(ui->ScrollBox1Contents->layout());
    const int listHeight = QComboBox().sizeHint().height();
    const int dropDownCount = std::max((AvailableHeight(this) / 2) / std::max(1, listHeight), 8);
    int y = 10;
    int gridRow = 0;

    auto addLabel = [&](const QString &caption, QWidget *buddy, bool fieldRow) {
        auto *label = new QLabel(caption, ui->ScrollBox1Contents);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(buddy);
        label->setProperty(CaptionProperty, caption);
        // Label and list share the width half and half, as narrow as the box is.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (auto *list = qobject_cast<QComboBox *>(buddy)) {
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            list->setMinimumContentsLength(4);
        } else {
            buddy->setMinimumWidth(0);
        }
        if (fieldRow)
            label->setProperty(FieldRowMark, 1);
        grid->addWidget(label, gridRow, 0);
        grid->addWidget(buddy, gridRow, 1);
        ++gridRow;
        y += listHeight * 4 / 3;
    };

    const std::vector<FieldRow> &rows = OfferedRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto *list = new QComboBox(ui->ScrollBox1Contents);
        list->setObjectName(QStringLiteral("cbField%1").arg(i));
        list->addItem(CSVMapperDoNotUse());
        list->addItems(header);
        list->setMaxVisibleItems(dropDownCount);
        list->setProperty("tag", int(i));
        int selected = 0;
        const QString &mapped = profile.*(rows[i].field);
        if (!mapped.isEmpty()) {
            for (qsizetype k = 0; k < header.size(); ++k)
                if (header.at(k).compare(mapped, Qt::CaseInsensitive) == 0) {
                    selected = int(k) + 1;
                    break;
                }
        }
        list->setCurrentIndex(selected);
        addLabel(rows[i].caption.text(), list, true);
    }

    AccountQIFType = new QComboBox(ui->ScrollBox1Contents);
    AccountQIFType->setObjectName(QStringLiteral("AccountQIFType"));
    const QStringList types = {QStringLiteral("Bank"), QStringLiteral("Cash"), QStringLiteral("CCard"),
                               QStringLiteral("Invst")};
    AccountQIFType->addItems(types);
    AccountQIFType->setCurrentIndex(std::max<qsizetype>(0, types.indexOf(profile.OutputAccountQIFType)));
    addLabel(QStringLiteral("Output account Type:"), AccountQIFType, false);

    AccountName = new QLineEdit(profile.OutputAccountName, ui->ScrollBox1Contents);
    AccountName->setObjectName(QStringLiteral("AccountName"));
    addLabel(QStringLiteral("Output Account Name:"), AccountName, false);

    grid->setContentsMargins(2, 4, 2, 4);
    grid->setHorizontalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(gridRow, 1);
    FRowsBottom = y;
}

void TfmCSVMapper::SaveChoices(TCSVConfig &profile) const
{
    const QList<QLabel *> labels = ui->ScrollBox1Contents->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->property(FieldRowMark).toInt() != 1)
            continue;
        auto *list = qobject_cast<QComboBox *>(label->buddy());
        if (!list || list->currentIndex() < 0)
            continue;
        QString *field = FieldByCaption(profile, label->property(CaptionProperty).toString());
        if (field)
            *field = list->currentIndex() == 0 ? QString() : list->currentText();
    }
    profile.OutputAccountQIFType = AccountQIFType->currentText();
    profile.OutputAccountName = AccountName->text();
}

bool TfmCSVMapper::DoCSVMapping(const QStringList &CSV, TCSVConfig &CSVConfig, QString &profilename)
{
    TfmCSVMapper dialog(QApplication::activeWindow());
    dialog.CSVLines = CSV;
    dialog.conf = CSVConfig;

    // The profile counts lines as the reader does, after the leading blank lines: so do the
    // column lists and the preview.
    QStringList preview = CSV;
    RemoveLeadingEmptyLines(preview);
    QStringList header;
    GetCSVColumnNames(preview, header, CSVConfig);

    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialog.ui->ScrollBox1->setUpdatesEnabled(false);
    dialog.BuildFieldRows(header, CSVConfig);

    ParseCSVStatement(
        preview, CSVConfig, nullptr, nullptr, [&dialog](const QStringList &h) { dialog.LoadPreviewHeader(h); },
        [&dialog](unsigned n, const QStringList &h, const QStringList &r, const TCSVConfig &c, const QString &l) {
            return dialog.LoadPreviewRow(n, h, r, c, l);
        },
        QString());
    dialog.ui->CSVView->resizeColumnsToContents();

    const int height = std::min(dialog.ui->paTop->sizeHint().height() + dialog.FRowsBottom, AvailableHeight(&dialog));
    dialog.resize(dialog.width(), std::max(height, dialog.minimumSizeHint().height()));
    dialog.ui->ScrollBox1->setUpdatesEnabled(true);
    dialog.ui->ScrollBox1->update();
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    dialog.ui->edProfile->setText(profilename);
    dialog.edProfileEnter();

    const int result = Hook() ? Hook()(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    profilename = Trim(dialog.ui->edProfile->text());
    dialog.SaveChoices(CSVConfig);
    return true;
}
