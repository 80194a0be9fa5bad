#include "selfupdate/windows/SelfUpdateWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>

#include "platform/UserPrompts.h"
#include "ui_SelfUpdateWindow.h"

namespace {

// Runs a handler's work; an exception never leaves the handler: its message is shown.
void Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        PromptMessage(QString::fromLocal8Bit(e.what()), MsgBox::Ok | MsgBox::IconError);
    } catch (...) {
        PromptMessage(QStringLiteral("Unexpected error."), MsgBox::Ok | MsgBox::IconError);
    }
}

const QString kVersionFormat = QStringLiteral("New version %s is available!");
const QString kFirstResult = QStringLiteral("The application is up to date");
const QString kSecondResult = QStringLiteral("Updates are not available at this moment");
const QString kUpgradeLine = QStringLiteral("This is the major version upgrade. Please click the link below to upgrade");
const QString kUpgradeButton = QStringLiteral("Learn more");

QString g_versionFormat = kVersionFormat;
QString g_firstResult = kFirstResult;
QString g_secondResult = kSecondResult;

} // namespace

QString FormatVersionMessage(const QString &format, const QString &version)
{
    QString text = format;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, version);
    return text;
}

QString TfmSelfUpdate::VersionMessageFormat() { return g_versionFormat; }
QString TfmSelfUpdate::FirstResultText() { return g_firstResult; }
QString TfmSelfUpdate::SecondResultText() { return g_secondResult; }

void TfmSelfUpdate::ResetTexts()
{
    g_versionFormat = kVersionFormat;
    g_firstResult = kFirstResult;
    g_secondResult = kSecondResult;
}

TfmSelfUpdate::TfmSelfUpdate(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelfUpdate>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setFixedSize(388, 291);
    QFont font = ui->laVersion->font();
    font.setPixelSize(15);
    ui->laVersion->setFont(font);
    QFont link = ui->www->font();
    link.setUnderline(true);
    ui->www->setFont(link);
    ui->www->installEventFilter(this);
    ui->btUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    connect(ui->btUpdate, &QPushButton::clicked, this, &TfmSelfUpdate::btUpdateClick);
    connect(ui->btLater, &QPushButton::clicked, this, &TfmSelfUpdate::btLaterClick);
    if (TMirvaneTranslator *translator = TranslatorInstance())
        translator->Translate(this);
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    if (TMirvaneTranslator *translator = TranslatorInstance())
        translator->RemoveForm(this);
}

void TfmSelfUpdate::Prepare(const QString &aVersion, const QString &Description, const TUpdateProceedProc &aProceedProc,
                            const QString &ProductURLLabel, const QString &ProductURL, bool IsUpgrade)
{
    ui->www->setText(ProductURLLabel);
    FLinkAddress = ProductURL;
    ui->laVersion->setText(FormatVersionMessage(g_versionFormat, aVersion));
    QString description = Description;
    if (IsUpgrade) {
        description += QLatin1Char('\n') + kUpgradeLine;
        ui->btUpdate->setText(kUpgradeButton);
        ui->btUpdate->setIcon(QIcon());
    }
    ui->meDescription->setPlainText(description);
    ProceedProc = aProceedProc;
}

int TfmSelfUpdate::ShowUpdate(const QString &aVersion, const QString &Description, const TUpdateProceedProc &aProceedProc,
                              const QString &ProductURLLabel, const QString &ProductURL, bool IsUpgrade)
{
    TfmSelfUpdate window(QApplication::activeWindow());
    window.Prepare(aVersion, Description, aProceedProc, ProductURLLabel, ProductURL, IsUpgrade);
    const int result = window.exec();
    return IsUpgrade ? 2 : result;
}

void TfmSelfUpdate::SetModalResult(int result)
{
    FModalResult = result;
    if (!FProceeding && result != 0)
        done(result);
}

void TfmSelfUpdate::btUpdateClick()
{
    if (FProceeding)
        return;
    ui->btUpdate->setEnabled(false);
    FModalResult = 0;
    FProceeding = true;
    QPointer<TfmSelfUpdate> self(this);
    bool started = false;
    Guarded([&] {
        started = ProceedProc && ProceedProc([this](int position) { ProgressStatus(position); },
                                             [this] { return CheckForCancel(); }, [this] { Failure(); });
    });
    if (!self)
        return;
    FProceeding = false;
    if (started)
        FModalResult = 1;
    if (FModalResult != 0)
        done(FModalResult);
}

void TfmSelfUpdate::ProgressStatus(int aPosition)
{
    if (ui->ProgressBar1->isHidden())
        ui->ProgressBar1->show();
    if (aPosition < 0) {
        // No length announced: the bar only shows that the download goes on.
        ui->ProgressBar1->setRange(0, 0);
    } else {
        if (ui->ProgressBar1->maximum() != 100)
            ui->ProgressBar1->setRange(0, 100);
        if (ui->ProgressBar1->value() != aPosition)
            ui->ProgressBar1->setValue(aPosition);
    }
    QCoreApplication::processEvents();
}

bool TfmSelfUpdate::CheckForCancel()
{
    QCoreApplication::processEvents();
    return FModalResult == 2;
}

void TfmSelfUpdate::Failure()
{
    QCoreApplication::processEvents();
    FModalResult = 3;
}

void TfmSelfUpdate::btLaterClick()
{
    SetModalResult(2);
    QCoreApplication::processEvents();
}

void TfmSelfUpdate::reject()
{
    SetModalResult(2);
}

void TfmSelfUpdate::wwwClick()
{
    PromptShellOpen(FLinkAddress.isEmpty() ? ui->www->text() : FLinkAddress);
}

void TfmSelfUpdate::wwwMouseEnter()
{
    QFont font = ui->www->font();
    font.setBold(true);
    ui->www->setFont(font);
}

void TfmSelfUpdate::wwwMouseLeave()
{
    QFont font = ui->www->font();
    font.setBold(false);
    ui->www->setFont(font);
}

bool TfmSelfUpdate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->www) {
        switch (event->type()) {
        case QEvent::Enter:
            wwwMouseEnter();
            break;
        case QEvent::Leave:
            wwwMouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                Guarded([this] { wwwClick(); });
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSelfUpdate::Translate(quint16 iKey, const QString &value)
{
    switch (iKey) {
    case 31001: setWindowTitle(value); break;
    case 31002: g_versionFormat = value; break;
    case 31003: ui->laDescription->setText(value); break;
    case 31004: ui->btUpdate->setText(value); break;
    case 31005: ui->btLater->setText(value); break;
    case 31006: g_firstResult = value; break;
    case 31007: g_secondResult = value; break;
    default: break;
    }
}
