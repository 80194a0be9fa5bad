#include "app/about/AboutBox.h"
#include "ui_AboutBox.h"

#include "app/application/ProgramIcon.h"
#include "app/services/DesktopHelpers.h"
#include "core/dates/Clock.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

namespace {

// One hook for the whole process, kept in a function-local static so it exists on first use.
TfmAbout::ExecHook &execHook()
{
    static TfmAbout::ExecHook hook;
    return hook;
}

void setUnderline(QWidget *label, bool on)
{
    QFont font = label->font();
    font.setUnderline(on);
    label->setFont(font);
}

} // namespace

void TfmAbout::SetExecHook(ExecHook hook)
{
    // An empty hook returns ShowForm to running the dialog modally.
    execHook() = std::move(hook);
}

TfmAbout::TfmAbout(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::fmAbout>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    // The filter lets the plain label behave as a link.
    ui->www->installEventFilter(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TfmAbout::~TfmAbout() = default;

QString TfmAbout::GetCopyright(int FirstYear)
{
    const int year = Clock::CurrentYear();
    const QString sign(QChar(0xA9));
    if (FirstYear < year)
        return QStringLiteral("%1 %2-%3 Vantorelle").arg(sign).arg(FirstYear).arg(year);
    return QStringLiteral("%1 %2 Vantorelle").arg(sign).arg(year);
}

QString TfmAbout::LinkAddress(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL)
{
    // The name and version, joined by a hyphen, are appended after the campaign keys as the last
    // value.
    return ProductURL + QStringLiteral("?utm_source=app-win&utm_campaign=about&utm_medium=") + ProductName +
           QLatin1Char('-') + ProductVersion;
}

void TfmAbout::ShowForm(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
                        int FirstYear)
{
    QWidget *owner = QApplication::activeWindow();
    // The form lives on the stack, so it is freed when ShowForm returns.
    TfmAbout form(owner);
    form.ui->laProductName->setText(ProductName);
    // The version is appended to the label's designed text.
    form.ui->laVersion->setText(form.ui->laVersion->text() + ProductVersion);
    form.ui->www->setText(ProductURL);
    // The label shows the plain address; its tool tip keeps the tagged one that a click opens.
    form.ui->www->setToolTip(LinkAddress(ProductName, ProductVersion, ProductURL));
    form.ui->laCopyright->setText(GetCopyright(FirstYear));
    form.ui->Image1->setPixmap(ProgramIcon().pixmap(48, 48));
    // Centred over the active window when there is one.
    if (owner)
        form.move(owner->geometry().center() - form.rect().center());
    if (execHook())
        execHook()(form);
    else
        form.exec();
}

void TfmAbout::wwwClick()
{
    const QString hint = ui->www->toolTip();
    ShellOpen(hint.isEmpty() ? ui->www->text() : hint);
}

void TfmAbout::wwwMouseEnter()
{
    setUnderline(ui->www, true);
}

void TfmAbout::wwwMouseLeave()
{
    setUnderline(ui->www, false);
}

bool TfmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->www) {
        switch (event->type()) {
        case QEvent::Enter: wwwMouseEnter(); break;
        case QEvent::Leave: wwwMouseLeave(); break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                wwwClick();
                // A left release is consumed, so the label gets no further handling of it.
                return true;
            }
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
