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
    done(0);
    event->accept();
}

void TfmUpdateCheck::SetSettings(const TUpdateSettings &settings)
{
    ui->ckDoChecks->setChecked(settings.DoChecks);
    ui->ckDoQuietly->setChecked(settings.DoQuietly);
}

bool TfmUpdateCheck::TakeResult(int result, const TfmUpdateCheck &window, TUpdateSettings &settings)
{
    if (result == 1 || result == 7) {
        settings.DoChecks = window.ui->ckDoChecks->isChecked();
        settings.DoQuietly = window.ui->ckDoQuietly->isChecked();
    }
    return result == 1;
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings &UpdateSettings)
{
    TfmUpdateCheck window(QApplication::activeWindow());
    window.SetSettings(UpdateSettings);
    const int result = window.exec();
    return TakeResult(result, window, UpdateSettings);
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
    default: break;
    }
}
