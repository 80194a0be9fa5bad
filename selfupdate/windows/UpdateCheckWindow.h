#pragma once
// A small question dialog: check for updates now, and how to be reminded. Answers 1 for
// "Check" (or Enter), 7 for "Close" (or Escape); the close box leaves the settings unchanged.

#include <QDialog>

#include <memory>

#include "localization/Translator.h"

namespace Ui {
class fmUpdateCheck;
}

struct TUpdateSettings {
    bool DoChecks = false;  // remind to check for updates
    bool DoQuietly = false; // check periodically and quietly
};

class TfmUpdateCheck : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmUpdateCheck(QWidget *parent = nullptr);
    ~TfmUpdateCheck() override;

    // Shows the dialog with the settings; true when the user chose "Check". "Check" and "Close"
    // copy the boxes back into the settings.
    static bool CheckForUpdate(TUpdateSettings &UpdateSettings);

    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() override { return QStringLiteral("TfmUpdateCheck"); }
    void PostTranslate() override {}

public slots:
    void reject() override; // Escape: "Close"

protected:
    void closeEvent(QCloseEvent *event) override; // the close box: result 0

private:
    std::unique_ptr<Ui::fmUpdateCheck> ui;
};
