#pragma once
// The translation editor: a catalog shown as a grid of source text beside translation, saved as
// "<code>.lng" (UTF-8 with a byte-order mark, CR LF line ends) in the translator's write folder,
// and the upload of a catalog file to the maker. The editor is itself a translatable window.
//
// Modes: "Create New Translation" (the target is the new-language list's choice, the base the
// existing-language list's) and "Edit Existing Translation" (both are the existing list's choice;
// the new-language list and its label are hidden).

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "localization/Translator.h"

class QComboBox;

namespace Ui {
class fmSelfTranslate;
}

inline constexpr int EditorMessageCount = 6;
// The editor's replaceable texts, shared by every editor window and by the upload:
// 0 cannot save, 1 the save dialog's title, 2 "Received response:", 3 upload failure,
// 4 the upload question, 5 why a translation cell refused a text.
QString EditorMessage(int index);
void SetEditorMessage(int index, const QString &text);
void ResetEditorMessages();

class TfmSelfTranslate : public QDialog, public ITranslatable
{
    Q_OBJECT
public:
    ~TfmSelfTranslate() override;

    // Runs the editor modally; returns the target language of a successful save, else aLanguage.
    static QString ShowSelfTranslate(const QString &aLanguage, const QString &AppInternalName,
                                     const QString &AppVersion, const QString &aUrlHome);
    // Uploads one catalog file as a multipart POST to aUrlHome + "/lib/translate.php" with the
    // fields "type", "version", "language" and "file". True when the server answered with
    // success; every failure (the file unreadable, no connection, a status outside 2xx) shows
    // the failure message and gives false.
    static bool SendLanguageFile(const QString &aLanguage, const QString &aFileName, const QString &AppInternalName,
                                 const QString &AppVersion, const QString &aUrlHome);

    // The pieces of an upload, for the upload itself and its tests.
    static QString UploadAddress(const QString &aUrlHome);
    static QByteArray UploadBody(const QByteArray &boundary, const QString &aLanguage, const QString &fileName,
                                 const QByteArray &fileContent, const QString &AppInternalName,
                                 const QString &AppVersion);

    // Tests: called with the built window instead of running it modally; its result stands for
    // the window's result. Empty: the window runs modally.
    using ExecHook = std::function<int(TfmSelfTranslate &)>;
    static void SetExecHook(ExecHook hook);

    // --- ITranslatable ---
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() override { return QStringLiteral("TfmSelfTranslate"); }
    void PostTranslate() override {}

    // --- handlers ---
    void btLoadClick();
    void btSaveClick();
    void cbExistingLanguageLocaleChange();
    // A translation cell was edited (row, new text). A text holding "[" is refused: it would turn
    // the saved line into a section header; so is one holding a line break, which would split the
    // saved line in two. A refusal is explained in a tooltip at the cell. Returns whether the text
    // was taken.
    bool listTranslationSetEditText(int row, const QString &text);
    void rbCreateNewTranslationClick();
    void rbEditExistingTranslationClick();
    void ShowBasedOnControls(bool show);
    static QString GetSelectedLanguage(const QComboBox *cb);

    QString SelectedBaseLanguage() const;
    QString SelectedTargetLanguage() const;
    bool Dirty() const { return FDirty; }
    // The grid's rows as catalog lines, in order.
    QStringList GridLines() const;

private:
    explicit TfmSelfTranslate(QWidget *parent);
    void FillExistingLanguages();
    void FillNewLanguages();
    void LoadTranslationGrid(const QString &base, const QString &target);
    void setGridLines(const QStringList &lines);
    void updateSaveEnabled();
    bool writeCatalog(const QString &fileName) const;

    std::unique_ptr<Ui::fmSelfTranslate> ui;
    bool FDirty = false;
    bool FFilling = false;
    QString UrlHome;
    QString AppName;
    QString AppVer;
};
