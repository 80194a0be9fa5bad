// Commands of the main window whose controls stay out of sight: the conversion of a spreadsheet
// laid out as an IIF file into an IIF text file, the OFX currency box, the INTU.BID panel, the PDF
// library choice, the issue list, the log with its search box and the "Paste" button (which
// does nothing).

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "ui_MainWindow.h"

#include "app/mainwindow/MainMessages.h"
#include "core/currencies/CurrencyList.h"
#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"
#include "platform/Spreadsheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// The currency box's items as the window is designed: the seven favourites, then every code of
// the currency list but the two withdrawn ones in alphabetical order (the favourites again).
const char OFXCurrencyItems[] =
    "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,BIF,BMD,BND,"
    "BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,DKK,DOP,DZD,EGP,ERN,ETB,"
    "EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,HUF,IDR,ILS,IMP,INR,IQD,IRR,ISK,JEP,"
    "JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,MAD,MDL,MGA,MKD,MMK,"
    "MNT,MOP,MRO,MUR,MVR,MWK,MXN,MYR,MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,PGK,PHP,PKR,PLN,PYG,QAR,RON,"
    "RSD,RUB,RWF,SAR,SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,"
    "TVD,TWD,TZS,UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,XOF,XPF,YER,ZAR,ZMK,ZWD";

// Draws each currency item as the code, " - " and its description, 2 pixels in from the left,
// in rows 15 pixels high.
class CurrencyItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        Q_UNUSED(locale);
        const QString code = value.toString();
        return code + QStringLiteral(" - ") + TCurrencyList::GetDescription(code);
    }

    // The whole row in the colours of its state, the text 2 pixels in from the left at the top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          displayText(index.data(), option.locale));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(15);
        return size;
    }
};

// Calls a handler when the watched object shows (the currency list), loses focus (the INTU.BID
// box) or takes a key (the log search box). Never lets an exception out.
class HiddenCommandFilter : public QObject
{
public:
    HiddenCommandFilter(QObject *parent, QEvent::Type type, std::function<void(QEvent *)> handler)
        : QObject(parent), m_type(type), m_handler(std::move(handler))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            RunGuarded([this, event] { m_handler(event); });
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent *)> m_handler;
};

// Shows the wait cursor while it lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// "File <output> exists. Overwrite?" when it does; true when the output may be written.
bool MayWrite(const QString &output)
{
    if (!QFileInfo::exists(output))
        return true;
    return AppMessageBox(QStringLiteral("File ") + output + QStringLiteral(" exists. Overwrite?"), MsgBox::YesNo)
           == MsgBox::IdYes;
}

} // namespace

void TfmMain::connectHiddenCommands()
{
    connect(ui->ConvertExcelwithIIFlayouttoIIFformat1, &QAction::triggered, this,
            [this] { RunGuarded([this] { ConvertExcelwithIIFlayouttoIIFformat1Click(); }); });

    // The OFX currency box.
    QComboBox *currency = ui->edOFXCurrency;
    currency->setEditable(false);
    currency->addItems(QString::fromLatin1(OFXCurrencyItems).split(QLatin1Char(',')));
    currency->setItemDelegate(new CurrencyItemDelegate(currency));
    currency->view()->window()->installEventFilter(
        new HiddenCommandFilter(currency, QEvent::Show, [this](QEvent *) { edOFXCurrencyDropDown(); }));

    // The INTU.BID panel.
    ui->edINTUBID->installEventFilter(
        new HiddenCommandFilter(ui->edINTUBID, QEvent::FocusOut, [this](QEvent *) { edINTUBIDExit(); }));
    connect(ui->btLookUpINTUBID, &QPushButton::clicked, this, [this] { RunGuarded([this] { btLookUpINTUBIDClick(); }); });
    connect(ui->btSetUSINTUBID, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSetUSINTUBIDClick(); }); });
    connect(ui->btSetCanadaINTUBID, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btSetCanadaINTUBIDClick(); }); });

    connect(ui->btPasteFromClipboard, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btPasteFromClipboardClick(); }); });
    connect(ui->PDFLibrary, &QComboBox::activated, this, [this] { RunGuarded([this] { PDFLibraryChange(); }); });

    // The log.
    connect(ui->LogList, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { LogListDblClick(); }); });
    ui->edlogsearch->installEventFilter(new HiddenCommandFilter(ui->edlogsearch, QEvent::KeyPress, [this](QEvent *e) {
        const auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            edlogsearchKeyPress(13);
    }));
}

void TfmMain::ConvertExcelwithIIFlayouttoIIFformat1Click()
{
    prepareOpenDialog();
    const FileDialogResult result = AppServices::current().openFileDialog(FOpenDialog);
    if (!result.accepted || result.files.isEmpty())
        return;
    const QString chosen = result.files.first();
    const QString output = ChangeFileExt(chosen, QStringLiteral(".IIF"));
    QString damage; // rows of a workbook that cannot be read: nothing is written for it
    try {
        if (UpperAscii(QFileInfo(chosen).suffix()) == QLatin1String("CSV")) {
            QFile file(chosen);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the file");
            QStringList lines = SplitLines(DecodeStatementBytes(file.readAll()));
            for (QString &line : lines)
                line.replace(QLatin1Char(','), QLatin1Char('\t'));
            if (!MayWrite(output))
                return;
            if (!SaveAnsiLines(output, lines))
                throw std::runtime_error("cannot write the output");
        } else {
            WaitCursor wait;
            TSpreadsheet workbook;
            if (!workbook.Open(chosen) && workbook.Damage().isEmpty())
                throw std::runtime_error(workbook.Error().toStdString());
            damage = workbook.Damage();
            if (damage.isEmpty()) {
                if (!MayWrite(output))
                    return;
                if (!workbook.SaveAsDelimitedText(output, QLatin1Char('\t')))
                    throw std::runtime_error("cannot write the output");
            }
        }
    } catch (const std::exception &) {
        AppMessageBox(MainMessage(MainMsg::CannotOpenExcel), MsgBox::Ok | MsgBox::IconInformation);
        return;
    }
    if (!damage.isEmpty()) {
        AppMessageBox(QStringLiteral("The file %1 could not be read whole: %2.\nNo IIF file is written.")
                          .arg(ShownFileName(chosen), damage),
                      MsgBox::Ok | MsgBox::IconWarning);
        return;
    }
    AppMessageBox(output + QStringLiteral(" is created."), MsgBox::Ok | MsgBox::IconInformation);
}

void TfmMain::edOFXCurrencyDropDown()
{
    QWidget *popup = ui->edOFXCurrency->view()->window();
    popup->resize(3 * ui->edOFXCurrency->width(), popup->height());
}

void TfmMain::edINTUBIDExit()
{
    AddToRecentList(ui->edINTUBID);
}

void TfmMain::btLookUpINTUBIDClick() {}
void TfmMain::btSetUSINTUBIDClick() {}
void TfmMain::btSetCanadaINTUBIDClick() {}
void TfmMain::btPasteFromClipboardClick() {}
void TfmMain::PDFLibraryChange() {}
void TfmMain::CheckForIssues() {}
void TfmMain::LogListDblClick() {}

int TfmMain::edlogsearchKeyPress(int Key)
{
    if (Key != 13)
        return Key;
    const QString search = UpperChars(ui->edlogsearch->text());
    if (search.isEmpty())
        return Key;
    QListWidget *list = ui->LogList;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    const int start = selected.isEmpty() ? 0 : list->row(selected.first()) + 1;
    for (int i = start; i < list->count(); ++i) {
        if (UpperChars(list->item(i)->text()).contains(search)) {
            list->setCurrentRow(i);
            break;
        }
    }
    return Key;
}
