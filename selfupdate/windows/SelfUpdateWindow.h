#pragma once
// The window that offers a newer version: the version, the server's description, a link to
// the download page, "Update Now" (runs the update while a progress bar fills) and "Later"
// (declines or, during the download, cancels). It knows nothing of HTTP or archives: it runs
// the proceed operation it is given with its own three callbacks.
//
// Modal results: 1 the update was started (the program is ending); 2 declined before updating
// ("Later", Escape or the close box); 3 the attempt failed or was cancelled during the download.

#include <QDialog>

#include <memory>

#include "localization/Translator.h"
#include "selfupdate/SelfUpdater.h"

namespace Ui {
class fmSelfUpdate;
}

class TfmSelfUpdate : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmSelfUpdate(QWidget *parent = nullptr);
    ~TfmSelfUpdate() override;

    // Creates, shows modally and frees the window; answers its modal result (2 when IsUpgrade).
    static int ShowUpdate(const QString &aVersion, const QString &Description, const TUpdateProceedProc &aProceedProc,
                          const QString &ProductURLLabel, const QString &ProductURL, bool IsUpgrade);
    // Fills the window as ShowUpdate does, without showing it.
    void Prepare(const QString &aVersion, const QString &Description, const TUpdateProceedProc &aProceedProc,
                 const QString &ProductURLLabel, const QString &ProductURL, bool IsUpgrade);

    // Callbacks of the proceed operation. A position of -1 (no length known) turns the bar into
    // one that only shows activity.
    void ProgressStatus(int aPosition);
    bool CheckForCancel();
    void Failure();

    // ITranslatable
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() override { return QStringLiteral("TfmSelfUpdate"); }
    void PostTranslate() override {}

    // Texts shared by every offer (a translation overwrites them).
    static QString VersionMessageFormat(); // "New version %s is available!"
    static QString FirstResultText();      // stored only
    static QString SecondResultText();     // stored only
    static void ResetTexts();              // back to the built-in texts (tests)

    int ModalResult() const { return FModalResult; }
    QString LinkAddress() const { return FLinkAddress; }

public slots:
    void btUpdateClick();
    void btLaterClick();
    void wwwClick();
    void wwwMouseEnter();
    void wwwMouseLeave();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the modal result; the window closes at once unless the update is running, in which
    // case it closes when the running update returns.
    void SetModalResult(int result);

    std::unique_ptr<Ui::fmSelfUpdate> ui;
    TUpdateProceedProc ProceedProc;
    QString FLinkAddress;
    int FModalResult = 0;
    bool FProceeding = false;
};

// The version message with the version in place of its first "%s" (any other "%" stays).
QString FormatVersionMessage(const QString &format, const QString &version);
