/*
 * Builds the update-check dialog. CheckForUpdate shows it modally over the active window, fills
 * its two boxes from the settings, and copies them back only when exec returns 1 or 7. "Check"
 * ends with 1, while "Close" and Escape end with 7. The translator fills the texts at construction
 * through Translate, and the destructor removes the form from it.
 */
#include "selfupdate/windows/UpdateCheckWindow.h"

#include <QApplication>
#include <QCloseEvent>

#include "ui_UpdateCheckWindow.h"

TfmUpdateCheck::TfmUpdateCheck(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::fmUpdateCheck>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(443, 195);
    connect(ui->btCheck, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->btClose, &QPushButton::clicked, this, [this] { done(7); });
    if (TMirvaneTranslator *translator = TranslatorInstance())
        translator->Translate(this);
}

TfmUpdateCheck::~TfmUpdateCheck()
{
    if (TMirvaneTranslator *translator = TranslatorInstance())
        translator->RemoveForm(this);
}

void TfmUpdateCheck::reject()
{
    done(7);
}

void TfmUpdateCheck::closeEvent(QCloseEvent *event)
{
    // Setting result 0 here keeps the close box from reaching reject(), which would answer 7 and
    // save the boxes.
    done(0);
    event->accept();
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings &UpdateSettings)
{
    TfmUpdateCheck window(QApplication::activeWindow());
    window.ui->ckDoChecks->setChecked(UpdateSettings.DoChecks);
    window.ui->ckDoQuietly->setChecked(UpdateSettings.DoQuietly);
    const int result = window.exec();
    // Result 0 from the close box leaves the settings as they were.
    if (result == 1 || result == 7) {
        UpdateSettings.DoChecks = window.ui->ckDoChecks->isChecked();
        UpdateSettings.DoQuietly = window.ui->ckDoQuietly->isChecked();
    }
    return result == 1;
}

void TfmUpdateCheck::Translate(quint16 iKey, const QString &value)
{
    switch (iKey) {
    case 64001: setWindowTitle(value); break;
    case 64002: ui->laMessage->setText(value); break;
    case 64003: ui->ckDoQuietly->setText(value); break;
    case 64004: ui->ckDoChecks->setText(value); break;
    case 64005: ui->btCheck->setText(value); break;
    case 64006: ui->btClose->setText(value); break;
    // Keys outside 64001–64006 change nothing.
    default: break;
    }
}
