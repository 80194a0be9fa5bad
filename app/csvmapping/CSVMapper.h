#pragma once
// The CSV mapping dialog: one row per transaction field (its caption and a list of the file's
// columns) beside a preview of the file, and the profile's name. "Save" writes the choices back
// into the profile and hands back the trimmed name.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/csv/CSVConfig.h"

class QComboBox;
class QLineEdit;

namespace Ui {
class fmCSVMapper;
}

class TfmCSVMapper : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCSVMapper(QWidget *parent = nullptr);
    ~TfmCSVMapper() override;

    // Shows the dialog for the text CSV and the profile CSVConfig. True after "Save" (profile
    // and name updated); false after "Cancel" or closing (nothing changed).
    static bool DoCSVMapping(const QStringList &CSV, TCSVConfig &CSVConfig, QString &profilename);

    // Runs the modal dialog instead of exec() (tests answer it without blocking); the hook
    // returns the dialog's result. An empty hook restores exec().
    using ExecHook = std::function<int(TfmCSVMapper &dialog)>;
    static void SetExecHook(ExecHook hook);

    // The profile field a caption names (the current, possibly translated, captions); null for a
    // caption that names none.
    static QString *FieldByCaption(TCSVConfig &Config, const QString &caption);
    // A tab character for "[TAB]", otherwise the text itself.
    static QString IfTab(const QString &s);

    // The profile name box's handlers.
    void edProfileChange();
    void edProfileEnter();
    void edProfileExit();
    void cbFieldSeparatorChange();

    // The reader's callbacks that fill the preview.
    void LoadPreviewHeader(const QStringList &header);
    bool LoadPreviewRow(unsigned RowNumber, const QStringList &header, const QStringList &row,
                        const TCSVConfig &profile, const QString &aLabel);

    QStringList CSVLines;
    TCSVConfig conf;
    QComboBox *AccountQIFType = nullptr;
    QComboBox *AccountOFXType = nullptr;
    QLineEdit *AccountID = nullptr;
    QLineEdit *AccountName = nullptr;
    QComboBox *Currency = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFieldRows(const QStringList &header, const TCSVConfig &profile);
    void SaveChoices(TCSVConfig &profile) const;

    std::unique_ptr<Ui::fmCSVMapper> ui;
    int FRowsBottom = 0; // y below the last row, as the dialog's height counts it
};

// "Do not use", the first entry of every column list.
QString CSVMapperDoNotUse();
// The profile name box's placeholder text.
QString CSVMapperProfilePlaceholder();
