// The main window's help panel: the text of the control under the mouse, shown in the panel and
// as the tooltip.

#include "app/mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/application/ApplicationObject.h"
#include "app/hints/HintHelper.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "app/services/DesktopHelpers.h"

QString TfmMain::SetHint(const QString &s, bool AsIs)
{
    // The panel follows a control's help only while it shows it, so that a language switch can
    // show that help again in the new language.
    FHintFollowsControl = !AsIs;
    FHintControl = AsIs ? QString() : s;
    if (AsIs) {
        ui->laHelpHint->setText(s);
        ui->btHint->setVisible(false);
        return QString();
    }
    const THintPackage package = THintHelper::GetHint(s, AppObject().Name);
    const QString result = package.Hint;
    const QString shown = package.Hint.isEmpty() ? HintText(DefaultHintIndex) : package.Hint;
    if (!shown.isEmpty()) {
        ui->laHelpHint->setText(shown);
        if (!package.ButtonURL.isEmpty()) {
            ui->btHint->setToolTip(package.ButtonURL);
            ui->btHint->setVisible(true);
        } else {
            ui->btHint->setVisible(false);
        }
    }
    return result;
}

QString TfmMain::ApplicationEvents1ShowHint(const QString &controlName)
{
    return SetHint(controlName, false);
}

void TfmMain::RefreshHint()
{
    if (FHintFollowsControl)
        SetHint(FHintControl, false);
}

void TfmMain::btHintClick()
{
    const QString address = ui->btHint->toolTip();
    if (!address.isEmpty())
        ShellOpen(address);
}

void TfmMain::installHints()
{
    new TApplicationHints(this, [this](const QString &name) { return ApplicationEvents1ShowHint(name); });
    connect(ui->btHint, &QPushButton::clicked, this, [this] { RunGuarded([this] { btHintClick(); }); });
}
