#pragma once
// The main window: the file box, the review grid, the mapping grids, the output options and the
// account rows, with the options that persist between runs.
//
// The window's creation does all the set-up in a fixed order (settings, language, options,
// installation id, first-run notice, translation, command-line files); a quiet command-line
// conversion is the creation alone, followed by the window's destruction. Closing the window
// writes the options back; nothing else does, except the few keys written at once.
//
// The window is split by concern over several files:
//   MainWindowLifeCycle.cpp  life cycle, options, command line, menu commands, texts by id
//   MainWindowGrid.cpp       the review grid and the boxes that refresh it
//   MainWindowMapping.cpp    payee and category grids, account rows
//   MainWindowLoading.cpp    reading statement files
//   MainWindowSaving.cpp     converting and saving
//   MainWindowOutputDates.cpp the "Output dates:" format: what the writer can honour
//   MainWindowHints.cpp      the help panel and tooltips
//   MainWindowCsvLoading.cpp CSV statements, mapping profiles and "Review Mapping"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/reviewgrid/ReviewGridModel.h"
#include "app/services/AppServices.h"
#include "core/csv/CSVConfig.h"
#include "localization/Translator.h"

class QComboBox;
class QLabel;
class QMenu;
class NameValueGrid;
class ReviewGridModel;
class TParsedAccount;
class TParsedTransaction;
struct ReviewGridOptions;
struct StatementReadOutcome;

namespace Ui {
class fmMain;
}

// The command line as the program was started (arguments after the program path).
void SetCommandLineArguments(const QStringList &arguments);
const QStringList &CommandLineArguments();

// Set when the command line asked for the replacement step of an update and that step did not
// complete; the command line is then ignored for everything else.
bool SetupStepFailed();
void SetSetupStepFailed(bool failed);

// ".qif" for "C:/x/b.QIF": the part of the name from its last dot on, lower-cased; empty when the
// name has no dot.
QString LowerFileExt(const QString &path);

class TfmMain : public QMainWindow, public ITranslatable
{
    Q_OBJECT
public:
    // Creates the window and runs its whole creation (FormCreate). With a quiet command line the
    // creation converts the named files and stops after that; the caller then frees the window.
    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // True when the command line asks for a quiet conversion: the replacement step did not fail,
    // there are at least two arguments and the last one ends in ".qif" (any case).
    static bool isCommandLineQuiet();
    static bool isCommandLineQuiet(const QStringList &arguments);

    // --- ITranslatable ---
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() override { return QStringLiteral("TfmMain"); }
    void PostTranslate() override;

    // --- life cycle ---
    // Loads the files named on the command line; in a quiet run also converts them. True only
    // when it converted.
    bool LoadFromCommandLine();
    // Outcome of a quiet conversion: every named input was read and the output written.
    bool QuietConversionDone() const { return FQuietDone; }
    bool QuietConversionSucceeded() const { return FQuietDone && FQuietFailures == 0 && FQuietOutputWritten; }
    // The loader reports a named input it could not read (counts against a quiet conversion).
    void NoteInputFailure(const QString &fileName);

    // The work of the first idle moment after an interactive creation (runs once).
    void ApplicationEvents1Idle();
    // Writes the options back (the close query; never refuses).
    void FormCloseQuery();

    bool FirstTime() const { return FFirstTime; }
    bool FirstTimeRun() const { return FFirstTimeRun; }
    QString ProfilesFolder() const { return FProfilesFolder; }

    // --- menu commands ---
    void mnExitClick();
    void OpenMappingFolder1Click();
    void mnOnlineHelpClick();
    void mnCheckForUpdatesClick();
    void mnAboutClick();
    void mnLanguageClick();
    void LanguageItemClick(const QString &code);
    void mnAddEditTranslationClick();
    void Submitselectedtranslation1Click();

    // --- help panel (MainWindowHints.cpp) ---
    // Puts a text in the help panel and returns the tooltip text: with AsIs the text itself (no
    // tooltip); otherwise the help text of the control named s (the default text in the panel
    // and no tooltip when the name matches no key).
    QString SetHint(const QString &s, bool AsIs);
    // A tooltip is about to appear for the named control: its text (empty: no tooltip).
    QString ApplicationEvents1ShowHint(const QString &controlName);
    // Shows the help of the control the panel last explained again (after a language switch).
    void RefreshHint();
    void btHintClick();

    // --- the open and save dialogs' remembered state ---
    FileDialogRequest &OpenDialog1() { return FOpenDialog; }
    FileDialogRequest &SaveDialog1() { return FSaveDialog; }

    // --- review grid (MainWindowGrid.cpp) ---
    ReviewGridModel *GridModel() const { return FGrid; }
    // Every loaded transaction, arrival order (owned by the grid).
    QList<TParsedTransaction *> Transactions() const;
    void ClearListView();
    void UpdateTransactionsView();
    void RepopulateItems();
    void PopulateColumnHeader();
    // The options boxes and mapping grids as the grid reads them.
    ReviewGridOptions CurrentGridOptions() const;
    // Tag 0 check, 1 uncheck, 2 change sign, for the selected rows.
    void SelectedCheckClick(int tag);
    void lvImportItemDblClick(int row);
    // Reverses the signs of rows, says why a row keeps its own and widens the columns to show
    // the amounts whole.
    void flipSigns(const QList<int> &rows);
    // Space in the grid: every selected row takes the opposite of the current row's check.
    void ToggleSelectedChecks();
    void ShowDatesChange();
    void edYearChange();
    void AdjustYear(int newyear);
    void DuplicatePayeeMemoClick();
    void ckNoBodyDetectionClick();
    // Fits the grid's columns to their captions and a sample of cell texts.
    void FitColumnWidths();

    // --- mapping (MainWindowMapping.cpp) ---
    void FillPayeeCategoryMapping();
    static void MappingCleanup(NameValueGrid *valuelist);
    void PayeeMappingExit();
    // Commits an open cell editor of the mapping grids and applies rules changed since the rows
    // were last filled, as leaving the grid after Enter would (before loading, converting and
    // closing).
    void ApplyMappingEdits();
    void UpdateAccountMapping();
    void AddAccountMapping(TParsedAccount *A);
    // No two accounts of the output under one name (an importing program would merge them): an
    // account named by the program (a word for its type) whose name another account has takes
    // the last digits of its account number, or else a number, after it. Names the statement or
    // the user gave stay as they are.
    void SeparateDefaultAccountNames();
    // The accounts of the rows whose name the program chose (none from the statement or the
    // user), each with the word it chose before anything was put after it.
    std::unordered_map<const TParsedAccount *, QString> FDefaultNamedAccounts;
    void MappingAccountChange(QComboBox *box);
    void MappingAccountTypeChange(QComboBox *box);
    void MemorizeAccountMapping();
    const QList<TParsedAccount *> &MappedAccounts() const { return FMappedAccounts; }
    QStringList &MemorizedAccounts() { return FMemorizedAccounts; }
    QStringList &MemorizedAccountMapping() { return FMemorizedAccountMapping; }
    // The name and type boxes of account row k (null when there is no such row).
    QComboBox *AccountNameBox(int k) const;
    QComboBox *AccountTypeBox(int k) const;

    // --- loading (MainWindowLoading.cpp) ---
    void btReadFileClick();
    void edFileNameEnter();
    void edFileNameExit();
    // Enter in the file box: loads the named file alone, or opens the dialog when it names none.
    void edFileNameKeyPress();
    void LoadAndShowFile(const QString &aFileName);
    // After a load: the mapping grids, the review grid and the account rows.
    void RefreshAfterLoading();
    // Several files loaded as one selection: each file's rows show as it is read, and the
    // refresh after loading runs once, after the last file, so the files cost time in
    // proportion to their number. EndLoadingBatch is left out when the loading failed.
    void BeginLoadingBatch();
    void EndLoadingBatch();
    void LoadFile(const QString &aFileName);
    // The readers' callbacks.
    bool LoadingProgress(int mode, int progress);
    void AddTransactionCallback(TParsedTransaction *T);
    void ChangeDateFormat();
    // Reads every loaded file again (after a change of "Input Dates:"), or the file named in the
    // box when none is loaded. A file that cannot be read again keeps its earlier reading, and
    // the account rows keep the names and types the user gave them.
    void ReloadFile();
    void cbInputDateFormatChange();
    // True when the file box shows the placeholder text.
    bool FileNameIsPlaceholder() const;
    // True while statement files are being read (another load and closing are refused).
    bool IsLoading() const { return FLoading; }
    // The text of the last file read, as the "Raw View" page shows it.
    QString RawViewText() const;

    // --- saving (MainWindowSaving.cpp) ---
    void btSaveClick();
    QList<TParsedTransaction *> PrepareTransactionList();
    bool SaveQIFFile(const QString &aFileName, QList<TParsedTransaction *> &list);
    // "Cannot save to this file" with the file and the reason.
    void ShowSaveFailure(const QString &aFileName, const QString &reason);
    // Shows the save failure and answers true when something other than a regular file (a
    // pipe, socket, device or folder, links followed) is under the name.
    bool RefuseOutputTarget(const QString &aFileName);
    // A file name as a message shows it: on a quiet conversion's stderr, where a message is one
    // line, with its control characters escaped.
    static QString ShownFileName(const QString &name);
    void cbTargetChange();
    // The name the save dialog proposes for the file named in the box ("bank.ofx" -> "bank.qif",
    // "bank.qif" -> "bank-new.qif", nothing loaded -> "file1.qif").
    static QString ProposedSaveName(const QString &fileBoxText, bool isPlaceholder);
    // The bytes of a QIF file: every line followed by CR LF, in UTF-8 with a byte-order mark when
    // utf8 is set, else in the code page the "Encoding:" text names ("Hebrew", "Japanese",
    // anything else Western); characters the code page lacks become "?".
    static QByteArray EncodeQIFLines(const QStringList &lines, bool utf8, const QString &encodingName);
    // The characters of a file text that its encoding cannot hold (written as "?"), and the
    // encoding that would hold them all: "Western", "Japanese" or "Hebrew" when one of those
    // does, else "UTF-8" (written for the target "YNAB"); empty when nothing is lost.
    struct EncodingLoss {
        qsizetype count = 0;
        QString holdingEncoding;
    };
    static EncodingLoss CheckEncoding(QStringView text, bool utf8, const QString &encodingName);

    // --- "Output dates:" (MainWindowOutputDates.cpp) ---
    // Why the QIF writer cannot honour a date format (empty when it can): day, month and year
    // each once as D or DD, M or MM, YY or YYYY; other text in double quotes without d, m or y,
    // or characters that are not letters.
    static QString OutputDateFormatProblem(const QString &format);
    // The last day of this year as the writer writes it in format.
    static QString OutputDateSample(const QString &format);
    // The box's format when the writer can honour it, else empty (the writer's default).
    QString OutputDateFormat() const;
    // The user's own format (not a target's fixed one) when the writer can honour it, else empty:
    // the one to remember.
    QString UserOutputDateFormat() const;
    // The box's list without the formats the writer cannot honour.
    QStringList AcceptedOutputDateFormats() const;
    // The text beside the box: a sample date, or why the format is refused.
    void edQIFDateFormatChange();
    // The sample or refusal as the label's width shows it (the full text is its tooltip).
    void fitDateSample();

    // --- hidden commands (MainWindowHiddenCommands.cpp) ---
    // "Convert Excel with IIF layout to IIF format...": a chosen CSV file or workbook becomes a
    // tab-delimited ".IIF" file beside it.
    void ConvertExcelwithIIFlayouttoIIFformat1Click();
    // The currency box's list opens three times as wide as the box.
    void edOFXCurrencyDropDown();
    void edINTUBIDExit();
    void btLookUpINTUBIDClick();
    void btSetUSINTUBIDClick();
    void btSetCanadaINTUBIDClick();
    void btPasteFromClipboardClick();
    void PDFLibraryChange();
    void CheckForIssues();
    void LogListDblClick();
    // A key typed in the log search box: Enter selects the next log line holding the search text.
    // Returns the key, unchanged.
    int edlogsearchKeyPress(int Key);
    // --- CSV loading and profiles (MainWindowCsvLoading.cpp) ---
    // Loads a CSV text with the named profile (empty: detected); answers the transactions found.
    int LoadTransactions(const QString &aLabel, const QStringList *Lines, const QString &ProfileName,
                         bool RemapOnEmpty);
    void LoadCSVHeader(const QStringList &Header);
    bool LoadCSVRow(unsigned RowNumber, const QStringList &Header, const QStringList &Row, const TCSVConfig &CSVConfig,
                    const QString &aLabel);
    // Loads the source text again with the selected profile.
    void ReloadCSVFile();
    // The mapping dialog, then the profile saved and the text loaded again with it; answers 0.
    int ReviewMapping(bool doResetToPreviousState, const QString &aLabel, const QStringList &Lines,
                      TCSVConfig &CSVConfig);
    void btReviewMappingClick();
    // Refills the profile list from the profile folder (kept as it is when the folder has none).
    void UpdateProfileList();
    // The selected profile's name; empty for "[auto]" or no selection.
    QString CurrentProfileName() const;
    void CSVViewColumnClick(int column);
    void cbProfilesChange();
    void rgFieldSeparatorClick();
    void rgCSVTargetClick();
    void cbCSVEncodingChange();
    void ParseCSVFile(const QString &aFileName, bool clearbeforeparse);
    // Shows text as the source of the window and loads it as a CSV statement with the selected
    // profile (the hidden CSV path's entry point).
    int LoadCSVSource(const QString &text);
    // The profile of the last CSV load.
    const TCSVConfig &CSVProfile() const { return conf; }
    const QStringList &CSVLoadList() const { return LoadList; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void connectSignals();
    void hideOtherFormats();
    void restoreOptions();
    void restoreGeometryClamped();
    // The window's smallest size, never more than the screen's available area.
    void fitMinimumSizeToScreen();
    // What the window's frame adds to its size.
    QSize frameExtent() const;
    // Once the shown window knows its frame: frame and all moved and sized onto the screen.
    void placeOnScreenWhenFramed();
    // "Input Dates:" at start: a stored choice becomes the readers' order.
    void restoreInputDateOrder();
    // "Input Dates:" := the order the readers use now.
    void showInputDateOrder();
    void updateOpenDialogFilter(const QString &allFilesText);
    QString saveDialogPath() const;
    int creditCardSwitch() const;
    void setCreditCardSwitch(int index);
    void setComboText(QComboBox *box, const QString &text);
    void installHints();
    // The open dialog's folder and name taken from the file box.
    void prepareOpenDialog();
    // Fills and connects the controls of the hidden commands.
    void connectHiddenCommands();
    void connectCsvSignals();
    void connectOutputDates();

    // Mapping helpers.
    static QString mappingValue(const QStringList &lines, const QString &name);
    void clearAccountRows();

    std::unique_ptr<Ui::fmMain> ui;
    ReviewGridModel *FGrid = nullptr;
    FileDialogRequest FOpenDialog;
    FileDialogRequest FSaveDialog;

    quint32 lasttick = 0;
    quint32 FProgressCalls = 0; // calls of LoadingProgress, to ration looking at the clock
    bool FLoading = false;
    bool FLoadingBatch = false; // between BeginLoadingBatch and EndLoadingBatch
    bool FBatchLoaded = false;  // a file of the batch went through LoadAndShowFile
    int FLoadingCount = -1;   // count last shown on the "Transactions" tab during a read
    QString FRawText;         // text of the last file read, for the raw view
    bool FRawViewFilled = true;
    void setRawText(const QString &text);
    void fillRawView();
    void showLoadingCount();
    // The files the grid holds, in load order, each with the arrival index of its first
    // transaction; emptied when the grid is cleared.
    struct LoadedFile {
        QString path;
        qsizetype first = 0;
        bool whole = true; // read to its end, without a part that could not be read
    };
    QList<LoadedFile> FLoadedFiles;
    // What the user made of a row: unchecked, sign reversed.
    struct ReviewMark {
        bool checked = true;
        bool flipped = false;
    };
    // The user's marks of rows that have no date now because the year box names a year without
    // their day (29 February), and the day they had, to give back in a year that has it.
    struct UndatedDay {
        bool checked = true;
        int month = 0, day = 0; // 0: the day is read from the date text again
        double timeOfDay = 0;
    };
    std::unordered_map<const TParsedTransaction *, UndatedDay> FUndatedDays;
    // The user's own "Output dates:" format, kept aside while a target that fixes its dates shows
    // its format in the box (FTargetDates): that is what is stored, and what comes back with a
    // target that fixes none.
    QString FUserDateFormat;
    bool FTargetDates = false;
    // A key per loaded transaction that a new read of its file gives it again.
    std::unordered_map<const TParsedTransaction *, QString> reviewKeys() const;
    // The marks of the rows the user changed, by key; and the same given back after a new read.
    QHash<QString, ReviewMark> reviewMarks() const;
    // Rows of transactions in keep are left as they are.
    void applyReviewMarks(const QHash<QString, ReviewMark> &marks,
                          const std::unordered_set<const TParsedTransaction *> &keep = {});
    // LoadFile's work; an allocation failure leaves it for LoadFile to report.
    void ReadStatementFile(const QString &aFileName);
    // What the last LoadFile met: why the file yielded nothing (empty: it was read), and whether
    // it ended before its statement did or held a part that could not be read.
    struct ReadResult {
        QString failure;
        bool incomplete = false;
        QString damage; // what the reader names of a damage, after "is damaged: "
    };
    ReadResult FLastRead;
    // The messages of a loading batch, shown as one when the batch ends (a quiet conversion
    // writes each at once, one line a file).
    struct LoadNote {
        QString file;
        QString text;
        int flags = 0;
        bool noTransactions = false; // the file held no transaction
        bool readWhole = false;      // the file was read whole; the note says what became of some rows
        bool broughtRows = true;     // the file brought rows to the grid
    };
    QList<LoadNote> FLoadNotes;
    bool FCollectNotes = false;
    void LoadingNote(const QString &file, const QString &text, int flags, bool noTransactions = false,
                     bool readWhole = false);
    // Shows the batch's messages as one; workKept: what was loaded before stayed, as no chosen
    // file brought a transaction.
    void ShowLoadNotes(bool workKept);
    // Year-less dates of the new year: days the year lacks lose their date (said in a message),
    // days it has come back; answers those given back, each with the check the user gave it.
    QList<QPair<const TParsedTransaction *, bool>> RedateYearlessDaysInto(int year);
    // The account rows' names and types by account label (folded), as the user left them.
    struct AccountChoice {
        QString name, type;
    };
    QHash<QString, AccountChoice> accountChoices() const;
    void restoreAccountChoices(const QHash<QString, AccountChoice> &choices);
    // Tells about a file that held no statement, a cut-off one, or (quietly) one without
    // transactions.
    void ReportReadOutcome(const QString &aFileName, const StatementReadOutcome &outcome, int count, int from);
    // What became of the file's transactions (arrival index from on) after damage: the sentence
    // that follows "The file ... is damaged: ...".
    QString UnreadableAmountsText(int from) const;
    // Names the transactions of a file read from index `from` on that have no date to write; the
    // file's dates were read in the day/month order `order`. A day without a year that the year
    // set lacks is remembered, to be given back in a year that has it.
    void ReportUnreadableDates(const QString &aFileName, int from, const StatementReadOutcome &outcome,
                               const QString &order);
    // The message about count transactions (of aFileName, when named) whose day without a year,
    // the first dated rawDate, does not exist in year.
    static QString YearlessDaysText(const QString &aFileName, int count, const QString &rawDate, int month, int day,
                                    int year);
    // The files whose dates showed no day/month order: the grid's transactions [from, to), and
    // the order their dates are in. When loading ends they follow the order then preferred,
    // each at most once however often the order changed meanwhile.
    struct DatesOnFaith {
        int from, to, order;
    };
    std::vector<DatesOnFaith> FDatesOnFaith;
    void RedateDatesOnFaith();
    // What is loaded, set aside while files chosen in its place are read: put back when none of
    // them yields a transaction (a text, a picture or an empty file named .qif or .ofx), freed
    // otherwise.
    struct WorkAside {
        ReviewGridModel::Held grid;
        QList<LoadedFile> files;
        std::vector<DatesOnFaith> datesOnFaith;
        QStringList loadList;
        QList<TParsedAccount *> mappedAccounts;
        QList<QWidget *> accountRows;
        QLabel *accountLabel = nullptr;
        QString rawText;
        QString fileName;
        std::unordered_map<const TParsedTransaction *, UndatedDay> undatedDays;
        std::unordered_map<const TParsedAccount *, QString> defaultNamedAccounts;
    };
    void setWorkAside(WorkAside &aside);
    void putWorkBack(WorkAside &aside);
    void dropWorkAside(WorkAside &aside);
    // Loads files chosen by the user in place of what is loaded; beforeEach runs before each one.
    // Opens a loading batch and reads files into it, beforeEach (when given) run before each.
    void ReadFilesInBatch(const QStringList &files, const std::function<void(const QString &)> &beforeEach);
    void LoadInPlace(const QStringList &files, const std::function<void(const QString &)> &beforeEach);
    // While "Input Dates:" reads the loaded files again: the order the user picked holds for the
    // files whose dates show none; the order a file showed meanwhile is kept here (empty: none).
    bool FPickedOrderHolds = false;
    QString FOrderShownMeanwhile;
    QString FOrderShownBy; // the file whose dates showed it
    // A quiet conversion's input or output that went wrong: counted, and told on stderr.
    void QuietFailure(const QString &text);
    QString FHintControl;             // the control whose help the panel shows
    bool FHintFollowsControl = false; // false while the panel shows another text or none
    bool FMinimumCapped = false;      // the smallest size is held to the screen's
    bool FPlaceAwaitsFrame = false;   // shown, but the frame is not known yet
    bool FFirstTime = false;
    bool FFirstTimeRun = false;
    bool FIdleScheduled = false;
    int FTag = 0;
    QWidget *gridundermouse = nullptr;
    QStringList LoadList;
    QString FProfilesFolder;
    TCSVConfig conf;        // the profile of the current CSV load
    QString LastLabel;      // the source's name handed to the CSV reader (never assigned)
    int creditCardCounter = 0;
    int creditCardTotalCounter = 0;
    QList<TParsedAccount *> FMappedAccounts;
    QList<QWidget *> FAccountMappingLayouts; // owned: the "Map Accounts:" label and the rows
    QLabel *AccountMappingLabel = nullptr;
    QStringList FMemorizedAccounts;
    QStringList FMemorizedAccountMapping;

    bool FQuietDone = false;
    bool FQuietOutputWritten = false;
    int FQuietFailures = 0;
};
