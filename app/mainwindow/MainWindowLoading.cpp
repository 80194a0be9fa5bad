// Reading statement files into the main window: the file box, "Browse", the decoding of a file's
// bytes, the hand-over of its lines to the statement readers, the progress on the "Transactions"
// tab, the re-dating after a file reveals another day/month order, and the reload after a change
// of "Input Dates:".

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "ui_MainWindow.h"

#include "core/text/CodePage.h"
#include "core/dates/DateHelper.h"
#include "app/mainwindow/MainMessages.h"
#include "core/statements/ReaderChoice.h"
#include "core/model/ParsedTransaction.h"
#include "core/dates/DateTimeValue.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/text/TextUtils.h"
#include "app/services/DesktopHelpers.h"
#include "app/services/PlaceholderLook.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <exception>
#include <new>

namespace {

bool acceptedStatementExtension(const QString &fileName)
{
    return StatementExtensions().contains(UpperAscii(LowerFileExt(fileName)));
}

// A message of the loading that the window shows in a box; a quiet conversion, whose messages
// are lines on stderr and which loads nothing for anyone to see, gets the first line only.
void LoadingMessage(const QString &text, int flags)
{
    AppMessageBox(TfmMain::isCommandLineQuiet() ? text.section(QLatin1Char('\n'), 0, 0) : text, flags);
}

// The one message about names the user chose that were not loaded.
void SayNotLoaded(const QStringList &names)
{
    AppMessageBox(QStringLiteral("Not loaded: %1\nThe program reads statements in files ending in %2; "
                                 "a name must be that of an existing file.")
                      .arg(names.join(QStringLiteral(", ")), LowerAscii(StatementExtensions().join(QStringLiteral(", ")))),
                  MsgBox::Ok | MsgBox::IconWarning);
}

// Milliseconds of a monotonic clock, wrapping at 32 bits like a system tick count.
quint32 TickCount()
{
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool YearlessDay(const QString &rawDate, int &month, int &day, double &timeOfDay, const QString &readIn)
{
    if (rawDate.isEmpty())
        return false;
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    const QString order = readIn.isEmpty() ? TDateHelper::GetCurrentDateFormat()
                                           : TDateHelper::GetDateFormatByIndex(TDateHelper::GetDateFormatIndex(readIn));
    TDateTime date = 0;
    int orderUsed = -1;
    bool yearMissing = false;
    // 2000 has every day a year can have.
    const bool read = TDateHelper::ConvertDate(ReplaceAll(rawDate, QStringLiteral(" "), QString()), date, order, 2000,
                                               orderUsed, &yearMissing);
    TDateHelper::SetConfirmedDateFormat(confirmed);
    if (!read || !yearMissing || date <= 0 || orderUsed != TDateHelper::GetDateFormatIndex(order))
        return false;
    int year = 0;
    DecodeDate(date, year, month, day);
    timeOfDay = date - std::trunc(date);
    return true;
}

QString DayInWords(int month, int day)
{
    const QStringList &months = TDateHelper::EnglishMonthNames();
    return month >= 1 && month <= months.size() ? QStringLiteral("%1 %2").arg(day).arg(months.at(month - 1))
                                                 : QString::number(day);
}

const QStringList &StatementExtensions()
{
    static const QStringList extensions = {QStringLiteral(".QIF"), QStringLiteral(".QMTF"), QStringLiteral(".QBO"),
                                           QStringLiteral(".OFX"), QStringLiteral(".QFX")};
    return extensions;
}

bool TfmMain::FileNameIsPlaceholder() const
{
    return ui->edFileName->text() == MainMessage(MainMsg::FileNamePlaceholder);
}

void TfmMain::edFileNameEnter()
{
    if (FileNameIsPlaceholder())
        ui->edFileName->clear();
    SetPlaceholderLook(ui->edFileName, false);
}

void TfmMain::edFileNameExit()
{
    if (ui->edFileName->text().isEmpty()) {
        SetPlaceholderLook(ui->edFileName, true);
        ui->edFileName->setText(MainMessage(MainMsg::FileNamePlaceholder));
    }
}

void TfmMain::edFileNameKeyPress()
{
    if (FLoading)
        return;
    ApplyMappingEdits();
    const QString name = ui->edFileName->text();
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        // A file of another type is refused before anything loaded goes.
        if (!acceptedStatementExtension(name)) {
            // The box names what is loaded again, so that neither Convert's proposal nor the
            // path remembered at close takes the refused name.
            ui->edFileName->setText(FLoadedFiles.isEmpty() ? MainMessage(MainMsg::FileNamePlaceholder)
                                                            : FLoadedFiles.last().path);
            SetPlaceholderLook(ui->edFileName, FileNameIsPlaceholder());
            SayNotLoaded({QFileInfo(name).fileName()});
            return;
        }
        LoadInPlace({name}, [](const QString &) {});
    } else {
        ui->btReadFile->click();
    }
}

void TfmMain::btReadFileClick()
{
    if (FLoading)
        return;
    ApplyMappingEdits();
    prepareOpenDialog();
    const FileDialogResult result = AppServices::current().openFileDialog(FOpenDialog);
    if (!result.accepted)
        return;
    // Every name the user gave is loaded, or named in one message afterwards. A file of another
    // type is only named: when no file of the choice is read, what is loaded stays as it was,
    // and the file box keeps the last statement, so that a reload (Enter, "Input Dates:") never
    // reads a file that was refused.
    QStringList notLoaded = result.unfound;
    QStringList files;
    for (const QString &file : result.files) {
        if (acceptedStatementExtension(file))
            files.append(file);
        else
            notLoaded.append(QFileInfo(file).fileName());
    }
    if (!files.isEmpty())
        LoadInPlace(files, [this](const QString &file) {
            ui->edFileName->setText(file);
            FOpenDialog.initialFolder = QFileInfo(file).absolutePath();
            edFileNameEnter();
        });
    if (!notLoaded.isEmpty())
        SayNotLoaded(notLoaded);
}

void TfmMain::LoadInPlace(const QStringList &files, const std::function<void(const QString &)> &beforeEach)
{
    // What is loaded goes only when a chosen file brings a transaction: a file that turns out to
    // hold nothing (it says so itself) leaves the rows, their checks and flips, the account rows
    // and the count as they were.
    WorkAside aside;
    const bool keep = FGrid->TransactionCount() > 0;
    if (keep)
        setWorkAside(aside);
    else
        ClearListView();
    setRawText(QString());
    try {
        ReadFilesInBatch(files, beforeEach);
    } catch (...) {
        const bool putBack = keep && FGrid->TransactionCount() == 0;
        if (putBack)
            putWorkBack(aside);
        else
            dropWorkAside(aside);
        ShowLoadNotes(putBack);
        throw;
    }
    if (keep && FGrid->TransactionCount() == 0) {
        FLoadingBatch = false;
        putWorkBack(aside);
        ShowLoadNotes(true);
        return;
    }
    dropWorkAside(aside);
    EndLoadingBatch();
    ShowLoadNotes(false);
}

void TfmMain::ReadFilesInBatch(const QStringList &files, const std::function<void(const QString &)> &beforeEach)
{
    // The batch is left open for the caller, which ends it or puts the old work back.
    BeginLoadingBatch();
    try {
        for (const QString &file : files) {
            if (beforeEach)
                beforeEach(file);
            LoadAndShowFile(file);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        FLoadingBatch = false;
        throw;
    }
}

void TfmMain::setWorkAside(WorkAside &aside)
{
    // The box is to name what is loaded again, not a name typed over it.
    aside.fileName = FLoadedFiles.isEmpty() ? ui->edFileName->text() : FLoadedFiles.last().path;
    aside.grid = FGrid->TakeAll();
    aside.files = std::exchange(FLoadedFiles, {});
    aside.datesOnFaith = std::exchange(FDatesOnFaith, {});
    aside.loadList = std::exchange(LoadList, {});
    aside.mappedAccounts = std::exchange(FMappedAccounts, {});
    // The account rows leave the panel unharmed, with what the user typed into them.
    aside.accountRows = std::exchange(FAccountMappingLayouts, {});
    aside.accountLabel = std::exchange(AccountMappingLabel, nullptr);
    for (QWidget *row : std::as_const(aside.accountRows)) {
        ui->paAccountMappingLayout->removeWidget(row);
        row->hide();
    }
    aside.rawText = FRawText;
    aside.undatedDays = std::exchange(FUndatedDays, {});
    aside.defaultNamedAccounts = std::exchange(FDefaultNamedAccounts, {});
}

void TfmMain::putWorkBack(WorkAside &aside)
{
    ClearListView();
    FGrid->PutBack(std::move(aside.grid));
    FLoadedFiles = std::exchange(aside.files, {});
    FDatesOnFaith = std::exchange(aside.datesOnFaith, {});
    LoadList = std::exchange(aside.loadList, {});
    FMappedAccounts = std::exchange(aside.mappedAccounts, {});
    FAccountMappingLayouts = std::exchange(aside.accountRows, {});
    AccountMappingLabel = std::exchange(aside.accountLabel, nullptr);
    for (QWidget *row : std::as_const(FAccountMappingLayouts)) {
        ui->paAccountMappingLayout->addWidget(row);
        row->show();
    }
    setRawText(aside.rawText);
    FUndatedDays = std::exchange(aside.undatedDays, {});
    FDefaultNamedAccounts = std::exchange(aside.defaultNamedAccounts, {});
    ui->edFileName->setText(aside.fileName);
    SetPlaceholderLook(ui->edFileName, FileNameIsPlaceholder());
    FLoadingCount = -1;
    showLoadingCount();
}

void TfmMain::dropWorkAside(WorkAside &aside)
{
    qDeleteAll(std::exchange(aside.accountRows, {}));
    aside.accountLabel = nullptr;
    aside.grid = ReviewGridModel::Held();
}

void TfmMain::prepareOpenDialog()
{
    const QString text = Trim(ui->edFileName->text());
    if (text != MainMessage(MainMsg::FileNamePlaceholder)) {
        if (FOpenDialog.initialFolder.isEmpty()) {
            // The folder written in the box: a bare name names none.
            const QString folder = FolderPart(text);
            FOpenDialog.initialFolder = (!folder.isEmpty() && QFileInfo(folder).isDir()) ? folder : DownloadsFolderPath();
        }
        FOpenDialog.fileName = QFileInfo(ui->edFileName->text()).fileName();
    } else if (FOpenDialog.initialFolder.isEmpty()) {
        FOpenDialog.initialFolder = DownloadsFolderPath();
    }
    FOpenDialog.parent = this;
}

void TfmMain::LoadAndShowFile(const QString &aFileName)
{
    if (QFileInfo(aFileName).isFile() && acceptedStatementExtension(aFileName)) {
        // The grid remembers which file each transaction came from, for a reload.
        FLoadedFiles.append({aFileName, FGrid->TransactionCount()});
        LoadFile(aFileName);
    } else if (isCommandLineQuiet()) {
        // The window passes over other files; a conversion that was named one cannot do its job.
        NoteInputFailure(aFileName);
        LoadingMessage(QStringLiteral("%1: not a statement this program reads (.qif, .qmtf, .qbo, .ofx, .qfx)")
                           .arg(ShownFileName(aFileName)),
                       MsgBox::Ok | MsgBox::IconError);
    }
    SetHint(QString(), true);
    // A quiet conversion refreshes once, after its last file (LoadFromCommandLine); a batch
    // shows the file's rows now and refreshes once at its end.
    if (isCommandLineQuiet())
        return;
    if (FLoadingBatch) {
        FBatchLoaded = true;
        FGrid->AppendNewRows();
        return;
    }
    RefreshAfterLoading();
}

void TfmMain::BeginLoadingBatch()
{
    FLoadingBatch = true;
    FBatchLoaded = false;
    FCollectNotes = true;
    // The rules stay as they are while the files load: nothing the user types gets through.
    FGrid->SetOptions(CurrentGridOptions());
}

void TfmMain::EndLoadingBatch()
{
    FLoadingBatch = false;
    if (FBatchLoaded)
        RefreshAfterLoading();
}

void TfmMain::RefreshAfterLoading()
{
    RedateDatesOnFaith();
    FillPayeeCategoryMapping();
    UpdateTransactionsView();
    UpdateAccountMapping();
    // The tab counts what the grid holds, also when nothing was read (a cleared grid).
    showLoadingCount();
}

void TfmMain::LoadFile(const QString &aFileName)
{
    try {
        ReadStatementFile(aFileName);
    } catch (const std::bad_alloc &) {
        // What was read before memory ran out stays loaded; the window goes on.
        FLoading = false;
        NoteInputFailure(aFileName);
        FLastRead.failure = QStringLiteral("there was not enough memory to read it");
        LoadingNote(aFileName, QStringLiteral("Not enough memory to read the file %1").arg(ShownFileName(aFileName)),
                    MsgBox::Ok | MsgBox::IconError);
    }
    showLoadingCount();
}

void TfmMain::ReadStatementFile(const QString &aFileName)
{
    FLastRead = ReadResult();
    if (!QFileInfo(aFileName).exists()) {
        NoteInputFailure(aFileName);
        FLastRead.failure = QStringLiteral("it is no longer there");
        LoadingNote(aFileName, QStringLiteral("Please rename the file, so it does not have accented characters."),
                    MsgBox::Ok);
        return;
    }
    QFile file(aFileName);
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        bytes = file.readAll();
        readable = file.error() == QFileDevice::NoError;
    }
    if (!readable) {
        NoteInputFailure(aFileName);
        FLastRead.failure = file.errorString();
        LoadingNote(aFileName,
                    QStringLiteral("Cannot read the file %1: %2").arg(ShownFileName(aFileName), file.errorString()),
                    MsgBox::Ok | MsgBox::IconError);
        return;
    }
    file.close();

    QString text = DecodeStatementBytes(bytes);
    bytes = QByteArray();
    QStringList lines = SplitLines(text);
    // A quiet conversion never shows the raw view: its memory goes back to the reading.
    if (!isCommandLineQuiet())
        setRawText(text);
    text = QString();

    // Every file starts from the order the user prefers; only what this file shows may confirm
    // another one.
    TDateHelper::SetConfirmedDateFormat(TDateHelper::PreferredDateFormat());
    const int orderAtRead = TDateHelper::GetDateFormatIndex(QString());

    FLoading = true;
    FLoadingCount = -1;
    const int failuresBefore = FQuietFailures;
    StatementReadOutcome outcome;
    int count = 0;
    const int countBefore = FGrid->TransactionCount();
    bool parsed = false;
    try {
        count = ParseStatementStrings(
            lines, aFileName, QString(), [this](int mode, int progress) { return LoadingProgress(mode, progress); },
            [this](TParsedTransaction *T) { AddTransactionCallback(T); }, nullptr, nullptr,
            [this] { ChangeDateFormat(); }, QString(), &outcome);
        parsed = true;
        ReportReadOutcome(aFileName, outcome, count, countBefore);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        NoteInputFailure(aFileName);
        FLastRead.failure = QString::fromLocal8Bit(e.what());
        LoadingNote(aFileName,
                    QStringLiteral("Error while reading %1: %2").arg(ShownFileName(aFileName), QString::fromLocal8Bit(e.what())),
                    MsgBox::Ok | MsgBox::IconError);
    } catch (...) {
        NoteInputFailure(aFileName);
        FLastRead.failure = QStringLiteral("an error stopped the reading");
        LoadingNote(aFileName, QStringLiteral("Error while reading %1").arg(ShownFileName(aFileName)),
                    MsgBox::Ok | MsgBox::IconError);
    }
    FLoading = false;
    showLoadingCount();
    lines = QStringList();
    // A quiet run gives one reason per file: the first.
    const bool failed = FQuietFailures > failuresBefore;
    if (!failed || !isCommandLineQuiet())
        ReportUnreadableDates(aFileName, countBefore, outcome,
                              outcome.dateOrderShown ? TDateHelper::ConfirmedDateFormat()
                                                     : TDateHelper::GetDateFormatByIndex(orderAtRead));
    // A file read without error that held no transaction (a text or a picture renamed .ofx)
    // would otherwise leave an empty grid without a word. A quiet run has said so on stderr, and
    // a file refused has said why.
    if (FGrid->TransactionCount() == countBefore) {
        for (LoadNote &note : FLoadNotes)
            if (note.file == aFileName)
                note.broughtRows = false;
    }
    if (parsed && FGrid->TransactionCount() == countBefore) {
        FLastRead.failure = QStringLiteral("no transaction can be read from it");
        if (!failed && !isCommandLineQuiet())
            LoadingNote(aFileName, MainMessage(MainMsg::NoTransactionsInFile), MsgBox::Ok | MsgBox::IconInformation,
                        true);
    }
    if (!outcome.complete && outcome.statementFound) {
        FLastRead.incomplete = true;
        FLastRead.damage = outcome.damaged ? outcome.damage : QString();
        if (!FLoadedFiles.isEmpty() && FLoadedFiles.last().path == aFileName)
            FLoadedFiles.last().whole = false;
    }

    // A file whose dates showed its order was read in that order whole (the reader saw to it):
    // nothing another file shows changes its dates. The dates of the other files follow the order
    // last shown, the files read before this one in the same selection included, once loading
    // ends (RedateDatesOnFaith).
    if (!outcome.dateOrderShown && FGrid->TransactionCount() > countBefore)
        FDatesOnFaith.push_back({countBefore, FGrid->TransactionCount(), orderAtRead});
    if (TDateHelper::RescanNeeded()) {
        if (FPickedOrderHolds) {
            FOrderShownMeanwhile = TDateHelper::ConfirmedDateFormat();
            FOrderShownBy = aFileName;
            TDateHelper::SetConfirmedDateFormat(TDateHelper::PreferredDateFormat());
        } else {
            TDateHelper::SetConfirmedAsPreferredDateFormat();
            showInputDateOrder();
        }
    }
}

void TfmMain::RedateDatesOnFaith()
{
    const int order = TDateHelper::GetDateFormatIndex(QString());
    const std::vector<TParsedTransaction *> &all = FGrid->Transactions();
    for (DatesOnFaith &run : FDatesOnFaith) {
        if (run.order == order)
            continue;
        run.order = order;
        const int to = std::min(run.to, int(all.size()));
        for (int i = run.from; i < to; ++i) {
            TParsedTransaction *T = all[size_t(i)];
            if (!T || T->DateUnreadable() || T->RawDate().isEmpty())
                continue;
            TDateTime d = 0;
            if (TDateHelper::ConvertDate(ReplaceAll(T->RawDate(), QStringLiteral(" "), QString()), d, 0) && d > 0)
                T->SetDate(d);
        }
    }
}

void TfmMain::ReportUnreadableDates(const QString &aFileName, int from, const StatementReadOutcome &outcome,
                                   const QString &order)
{
    // Two kinds of rows without a date: a date text that is no date (damage), and a day without
    // a year that the year set for such dates lacks (29 February), which a year that has the day
    // gives back. The day is read in the order the file's dates were read in, which is not the
    // box's when the file's dates showed another, and kept for the year box.
    const std::vector<TParsedTransaction *> &all = FGrid->Transactions();
    int count = 0, first = -1;
    int yearless = 0, firstYearless = -1, month = 0, day = 0;
    for (size_t i = size_t(std::max(from, 0)); i < all.size(); ++i) {
        if (!all[i] || !all[i]->DateUnreadable())
            continue;
        int m = 0, d = 0;
        double timeOfDay = 0;
        if (YearlessDay(all[i]->RawDate(), m, d, timeOfDay, order)) {
            FUndatedDays.emplace(all[i], UndatedDay{true, m, d, timeOfDay});
            if (firstYearless < 0) {
                firstYearless = int(i);
                month = m;
                day = d;
            }
            ++yearless;
            continue;
        }
        if (first < 0)
            first = int(i);
        ++count;
    }
    if (count == 0 && yearless == 0)
        return;
    // A quiet run writes nothing with a date made up; the window shows the rows without a date
    // and unchecked.
    NoteInputFailure(aFileName);
    QStringList parts;
    if (count > 0 && outcome.dateConflictRow > 0) {
        // Dates of both day/month orders: the record that broke the order the dates before it
        // showed is the one named.
        parts.append(QStringLiteral("The file %1 is damaged: transaction %2 of the file, dated \"%3\", can only be "
                                    "read in another day/month order than the dates before it.\n"
                                    "The transactions whose dates do not fit the file's order are shown without a "
                                    "date and unchecked: they are not converted.")
                         .arg(ShownFileName(aFileName), QString::number(outcome.dateConflictRow),
                              outcome.dateConflictText));
    } else if (count > 0) {
        const QString rawDate = all[size_t(first)]->RawDate();
        const QString which = QStringLiteral("transaction %1 of the file, %2")
                                  .arg(QString::number(first - from + 1),
                                       rawDate.isEmpty() ? QStringLiteral("which has no date")
                                                         : QStringLiteral("dated \"%1\"").arg(rawDate));
        parts.append(
            count == 1
                ? QStringLiteral("The file %1 is damaged: a transaction has no date that can be read (%2).\n"
                                 "It is shown without a date and unchecked: it is not converted.")
                      .arg(ShownFileName(aFileName), which)
                : QStringLiteral("The file %1 is damaged: %2 transactions have no date that can be read (the first is %3).\n"
                                 "They are shown without a date and unchecked: they are not converted.")
                      .arg(ShownFileName(aFileName), QString::number(count), which));
    }
    if (yearless > 0)
        parts.append(YearlessDaysText(aFileName, yearless, all[size_t(firstYearless)]->RawDate(), month, day,
                                      TDateHelper::DefaultYear()));
    LoadingNote(aFileName, parts.join(QStringLiteral("\n")), MsgBox::Ok | MsgBox::IconWarning, false, count == 0);
}

QString TfmMain::YearlessDaysText(const QString &aFileName, int count, const QString &rawDate, int month, int day,
                                  int year)
{
    const QString where = aFileName.isEmpty() ? QString() : QStringLiteral(" in %1").arg(ShownFileName(aFileName));
    return (count == 1 ? QStringLiteral("A transaction%1 is dated \"%2\", %3 without a year, and %4 has no %3.\n"
                                        "It is shown without a date and unchecked: it is not converted. Set a year "
                                        "that has the day in \"Set year if missing:\" to give it its date back.")
                               .arg(where, rawDate, DayInWords(month, day), QString::number(year))
                       : QStringLiteral("%5 transactions%1 are dated without a year on a day %4 does not have (the "
                                        "first is \"%2\", %3).\nThey are shown without a date and unchecked: they "
                                        "are not converted. Set a year that has the day in \"Set year if missing:\" "
                                        "to give them their dates back.")
                               .arg(where, rawDate, DayInWords(month, day), QString::number(year),
                                    QString::number(count)));
}

void TfmMain::ReportReadOutcome(const QString &aFileName, const StatementReadOutcome &outcome, int count, int from)
{
    const bool quiet = isCommandLineQuiet();
    const QString shown = ShownFileName(aFileName);
    // The bank sent its error in place of a statement: what it says is the reason.
    if (!outcome.bankError.isEmpty()) {
        NoteInputFailure(aFileName);
        LoadingNote(aFileName, QStringLiteral("%1: The bank answered with an error: %2").arg(shown, outcome.bankError),
                    MsgBox::Ok | MsgBox::IconError);
        return;
    }
    if (!outcome.statementFound && outcome.damage.isEmpty()) {
        // Nothing of a statement in it: a conversion of it would write nothing and call that done.
        if (quiet) {
            NoteInputFailure(aFileName);
            LoadingMessage(QStringLiteral("%1: no statement found in this file").arg(shown),
                           MsgBox::Ok | MsgBox::IconError);
        }
        return;
    }
    if (!outcome.complete || !outcome.statementFound) {
        NoteInputFailure(aFileName);
        // The reader names what it could not read where it can: a value that is none is not made up.
        const QString damage = outcome.damage.isEmpty() ? QStringLiteral("a transaction in it could not be read whole")
                                                        : quiet ? OneLineText(outcome.damage) : outcome.damage;
        LoadingNote(aFileName, outcome.damaged
                           ? QStringLiteral("The file %1 is damaged: %2.\n").arg(shown, damage) +
                                 UnreadableAmountsText(from)
                           : QStringLiteral("The file %1 is incomplete: it ends before its statement does.\n"
                                            "The transactions read up to that point are loaded.")
                                 .arg(shown),
                       MsgBox::Ok | MsgBox::IconWarning);
        return;
    }
    if (quiet && count == 0)
        LoadingMessage(QStringLiteral("no transactions in %1").arg(shown), MsgBox::Ok | MsgBox::IconInformation);
}

QString TfmMain::UnreadableAmountsText(int from) const
{
    // The rows of the file (from arrival index from on) whose amount cannot be read are unchecked
    // in the grid: none of them is converted with a 0 in the value's place. The words name no
    // file: among the notes of several files they are said once for all.
    const std::vector<TParsedTransaction *> &all = FGrid->Transactions();
    for (size_t i = size_t(std::max(from, 0)); i < all.size(); ++i)
        if (all[i] && all[i]->AmountUnreadable())
            return QStringLiteral("The transactions that could be read are loaded; those with an amount that cannot "
                                  "be read are shown without it and unchecked: they are not converted.");
    // Every value a reader cannot read leaves its row without an amount: with none such, the damage
    // lies outside the values, and no value stands in for another.
    return QStringLiteral("The transactions that could be read are loaded.");
}

void TfmMain::showLoadingCount()
{
    const int count = FGrid->TransactionCount();
    if (count == FLoadingCount)
        return;
    FLoadingCount = count;
    ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsGrid),
                           MainMessage(MainMsg::Transactions) + QStringLiteral(" (") + QString::number(count) +
                               QLatin1Char(')'));
}

bool TfmMain::LoadingProgress(int mode, int progress)
{
    Q_UNUSED(mode);
    Q_UNUSED(progress);
    // The readers call this for every line or tag: the caption and the message pump are rationed
    // to one every 200 ms; the caption gets its final count when the read ends.
    // Looking at the clock on every call costs more than the rest of this function.
    if (FProgressCalls++ % 64 != 0)
        return true;
    const quint32 now = TickCount();
    if (quint32(now - lasttick) > 200) {
        showLoadingCount();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lasttick = TickCount();
    }
    return true;
}

void TfmMain::AddTransactionCallback(TParsedTransaction *T)
{
    if (T)
        FGrid->AddTransaction(T);
}

void TfmMain::ChangeDateFormat()
{
    ClearListView();
}

std::unordered_map<const TParsedTransaction *, QString> TfmMain::reviewKeys() const
{
    // A transaction is known by its file and what the file says of it (date text, name, memo,
    // number, amount before the user's sign flip), and which of equal ones it is, so that a
    // read of the same file in another day/month order finds it again.
    std::unordered_map<const TParsedTransaction *, QString> keys;
    QHash<QString, int> seen;
    const auto &all = FGrid->Transactions();
    qsizetype file = 0;
    for (size_t i = 0; i < all.size() && !FLoadedFiles.isEmpty(); ++i) {
        while (file + 1 < FLoadedFiles.size() && qsizetype(i) >= FLoadedFiles.at(file + 1).first)
            ++file;
        const TParsedTransaction *T = all[i];
        if (!T)
            continue;
        const double amount = FGrid->IsFlipped(T) ? -T->Amount() : T->Amount();
        QString key = FLoadedFiles.at(file).path;
        for (const QString *part : {&T->RawDate(), &T->RawName(), &T->RawMemo(), &T->CheckNum()})
            key += QChar(0x1F) + *part;
        key += QChar(0x1F) + QString::number(amount, 'g', 17);
        key += QChar(0x1F) + QString::number(seen[key]++);
        keys.emplace(T, std::move(key));
    }
    return keys;
}

QHash<QString, TfmMain::ReviewMark> TfmMain::reviewMarks() const
{
    QHash<QString, ReviewMark> marks;
    const auto keys = reviewKeys();
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        const TParsedTransaction *T = FGrid->TransactionAt(row);
        // A row without a date or an amount is unchecked by the program, not the user: read again
        // with them, it comes checked, unless the user had unchecked it before it lost its date.
        const auto undated = FUndatedDays.find(T);
        const bool userUnchecked = undated != FUndatedDays.end() && !undated->second.checked;
        const bool unchecked = !FGrid->IsChecked(row) &&
                               (!(T && (T->DateUnreadable() || T->AmountUnreadable())) || userUnchecked);
        const auto it = keys.find(T);
        if (it != keys.end() && (unchecked || FGrid->IsFlipped(T)))
            marks.insert(it->second, ReviewMark{!unchecked, FGrid->IsFlipped(T)});
    }
    return marks;
}

void TfmMain::applyReviewMarks(const QHash<QString, ReviewMark> &marks,
                               const std::unordered_set<const TParsedTransaction *> &keep)
{
    if (marks.isEmpty())
        return;
    const auto keys = reviewKeys();
    QList<int> uncheck, flip;
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        const TParsedTransaction *T = FGrid->TransactionAt(row);
        if (keep.count(T) != 0)
            continue;
        const auto key = keys.find(T);
        if (key == keys.end())
            continue;
        const auto mark = marks.constFind(key->second);
        if (mark == marks.constEnd())
            continue;
        if (!mark->checked) {
            uncheck.append(row);
            // Without a date now, the row remembers the user's uncheck for when it has one.
            if (T && T->DateUnreadable())
                FUndatedDays[T].checked = false;
        }
        if (mark->flipped)
            flip.append(row);
    }
    if (!uncheck.isEmpty())
        FGrid->UncheckRows(uncheck);
    if (!flip.isEmpty())
        FGrid->FlipSign(flip);
}

void TfmMain::ReloadFile()
{
    if (FLoading)
        return;
    ApplyMappingEdits();
    // Every file the grid holds is read again, in the order it was loaded; without one, the
    // file the box names. A file that cannot be read again (moved, emptied, damaged since) keeps
    // its earlier reading: its rows with their marks, and so its account rows.
    QList<LoadedFile> files;
    WorkAside aside;
    const bool earlier = !FLoadedFiles.isEmpty();
    // What the user unchecked and reversed stays so for the transactions read again, and a name
    // typed for an account stays with that account wherever its row comes.
    const QHash<QString, ReviewMark> marks = reviewMarks();
    const QHash<QString, AccountChoice> choices = accountChoices();
    if (earlier) {
        setWorkAside(aside);
    } else {
        const QString name = ui->edFileName->text();
        if (name.isEmpty() || !QFileInfo(name).isFile() || !acceptedStatementExtension(name))
            return;
        ClearListView();
        files.append({name, 0});
    }
    if (earlier)
        files = aside.files;
    setRawText(QString());
    // The order just picked is the one the files that show none are read in, whatever another
    // file shows (that file keeps its own). Only when every file showed its own does the box
    // take the order shown, as a load does.
    FPickedOrderHolds = true;
    FOrderShownMeanwhile.clear();
    FOrderShownBy.clear();
    std::unordered_set<const TParsedTransaction *> kept;
    try {
        BeginLoadingBatch();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const LoadedFile old = files.at(i);
            const int before = FGrid->TransactionCount();
            const qsizetype notesBefore = FLoadNotes.size();
            const size_t faithBefore = FDatesOnFaith.size();
            const qsizetype filesBefore = FLoadedFiles.size();
            const QString orderBefore = FOrderShownMeanwhile, orderByBefore = FOrderShownBy;
            QString failure;
            if (!QFileInfo(old.path).isFile()) {
                failure = QFileInfo::exists(old.path) ? QStringLiteral("it is no longer a file")
                                                      : QStringLiteral("it is no longer there");
            } else {
                FLoadedFiles.append({old.path, before});
                LoadFile(old.path);
                failure = FLastRead.failure;
                // What the reader found is said, so that the user can mend the file.
                if (failure.isEmpty() && FLastRead.incomplete && old.whole)
                    failure = FLastRead.damage.isEmpty()
                                  ? QStringLiteral("it cannot be read whole any more")
                                  : QStringLiteral("it is damaged now: %1").arg(FLastRead.damage);
            }
            // The earlier reading of this file: its transactions in what was set aside.
            const size_t end = !earlier ? 0
                               : i + 1 < files.size() ? size_t(files.at(i + 1).first)
                                                      : aside.grid.Size();
            if (!failure.isEmpty() && end > size_t(old.first)) {
                // What this read brought and said goes; the earlier reading comes back as it was.
                FGrid->DropFrom(size_t(before));
                FLoadNotes.resize(notesBefore);
                FDatesOnFaith.resize(faithBefore);
                FLoadedFiles.resize(filesBefore);
                FOrderShownMeanwhile = orderBefore;
                FOrderShownBy = orderByBefore;
                FLoadedFiles.append({old.path, before, old.whole});
                FGrid->Adopt(aside.grid, size_t(old.first), end);
                const auto &all = FGrid->Transactions();
                for (size_t k = size_t(before); k < all.size(); ++k) {
                    kept.insert(all[k]);
                    const auto undated = aside.undatedDays.find(all[k]);
                    if (undated != aside.undatedDays.end())
                        FUndatedDays.insert(*undated);
                }
                LoadingNote(old.path,
                            QStringLiteral("The file %1 could not be read again, so its rows keep their earlier "
                                           "reading: %2.")
                                .arg(ShownFileName(old.path), failure),
                            MsgBox::Ok | MsgBox::IconWarning);
            }
            FBatchLoaded = true;
            FGrid->AppendNewRows();
            SetHint(QString(), true);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        FPickedOrderHolds = false;
        FLoadingBatch = false;
        dropWorkAside(aside);
        ShowLoadNotes(false);
        throw;
    }
    FPickedOrderHolds = false;
    // What was not kept of the earlier reading goes.
    dropWorkAside(aside);
    QString orderSetBack;
    if (FDatesOnFaith.empty() && !FOrderShownMeanwhile.isEmpty()) {
        const QString picked = ui->cbInputDateFormat->currentText();
        TDateHelper::SetPreferredDateFormat(FOrderShownMeanwhile);
        showInputDateOrder();
        if (ui->cbInputDateFormat->currentText() != picked)
            orderSetBack = QStringLiteral("The dates in %1 can only be read as %2, so \"Input Dates:\" is set back "
                                          "to %2.")
                               .arg(ShownFileName(FOrderShownBy), ui->cbInputDateFormat->currentText());
    }
    EndLoadingBatch();
    applyReviewMarks(marks, kept);
    restoreAccountChoices(choices);
    ShowLoadNotes(false);
    if (!orderSetBack.isEmpty())
        AppMessageBox(orderSetBack, MsgBox::Ok | MsgBox::IconInformation);
}

QHash<QString, TfmMain::AccountChoice> TfmMain::accountChoices() const
{
    QHash<QString, AccountChoice> choices;
    for (const TParsedAccount *A : FMappedAccounts) {
        const QString label = A->AccountLabel().toCaseFolded();
        if (!choices.contains(label))
            choices.insert(label, AccountChoice{A->TargetAccountName(), A->TargetAccountRawType()});
    }
    return choices;
}

void TfmMain::restoreAccountChoices(const QHash<QString, AccountChoice> &choices)
{
    if (choices.isEmpty())
        return;
    for (qsizetype k = 0; k < FMappedAccounts.size(); ++k) {
        TParsedAccount *A = FMappedAccounts.at(k);
        const auto choice = choices.constFind(A->AccountLabel().toCaseFolded());
        if (choice == choices.constEnd())
            continue;
        // A name given back is the one the account had: a name the program chose stays its own
        // only when it is the same.
        if (choice->name != A->TargetAccountName())
            FDefaultNamedAccounts.erase(A);
        A->SetTargetAccountName(choice->name);
        A->SetTargetAccountRawType(choice->type);
        // Given back as they were: the row position's memory is the user's typing alone.
        if (QComboBox *name = AccountNameBox(int(k))) {
            const QSignalBlocker blocker(name);
            name->setEditText(choice->name);
        }
        if (QComboBox *type = AccountTypeBox(int(k))) {
            const QSignalBlocker blocker(type);
            // The box shows what the file gets: a type it does not list yet is added.
            int index = type->findText(choice->type);
            if (index < 0 && !choice->type.isEmpty()) {
                type->addItem(choice->type);
                index = type->count() - 1;
            }
            if (index >= 0)
                type->setCurrentIndex(index);
        }
    }
    SeparateDefaultAccountNames();
}

void TfmMain::LoadingNote(const QString &file, const QString &text, int flags, bool noTransactions, bool readWhole)
{
    if (FCollectNotes && !isCommandLineQuiet()) {
        FLoadNotes.append(LoadNote{file, text, flags, noTransactions, readWhole});
        return;
    }
    LoadingMessage(text, flags);
}

void TfmMain::ShowLoadNotes(bool workKept)
{
    FCollectNotes = false;
    QList<LoadNote> notes = std::exchange(FLoadNotes, {});
    if (notes.isEmpty())
        return;
    // A note about one file among several names it, as the others do, before what it says.
    const bool several = notes.size() > 1 || FLoadedFiles.size() > 1;
    for (LoadNote &note : notes) {
        // The source tab shows the work kept, not the file: the message says so instead.
        if (note.noTransactions && workKept)
            note.text = QStringLiteral("No transactions were found in %1.\nThe work loaded before is kept as it was.")
                            .arg(ShownFileName(note.file));
        else if (several && !note.text.contains(ShownFileName(note.file)))
            note.text = QStringLiteral("%1: %2").arg(ShownFileName(note.file), note.text);
    }
    if (notes.size() == 1) {
        AppMessageBox(notes.first().text, notes.first().flags);
        return;
    }
    // One message for all: the first line of each (which names its file), at most a screenful,
    // then what the listed notes go on to say, each thing once. When not all can be listed, the
    // notes about files that brought rows come first: they say what became of rows in the grid.
    constexpr qsizetype kListed = 10;
    if (notes.size() > kListed)
        std::stable_partition(notes.begin(), notes.end(),
                              [](const LoadNote &note) { return note.broughtRows && !note.noTransactions; });
    int icon = MsgBox::IconInformation;
    QStringList files, unread, lines, more;
    for (const LoadNote &note : std::as_const(notes)) {
        const int flags = note.flags & MsgBox::IconMask;
        if (flags == MsgBox::IconError || (flags == MsgBox::IconWarning && icon != MsgBox::IconError))
            icon = flags;
        if (!files.contains(note.file))
            files.append(note.file);
        if (!note.readWhole && !unread.contains(note.file))
            unread.append(note.file);
        if (lines.size() >= kListed)
            continue;
        const QStringList parts = note.text.split(QLatin1Char('\n'));
        lines.append(note.noTransactions ? QStringLiteral("No transactions were found in %1.").arg(ShownFileName(note.file))
                                         : parts.first());
        if (note.noTransactions)
            continue;
        for (qsizetype p = 1; p < parts.size(); ++p)
            if (!parts.at(p).isEmpty() && !more.contains(parts.at(p)))
                more.append(parts.at(p));
    }
    if (workKept)
        more.append(QStringLiteral("The work loaded before is kept as it was."));
    // A file read whole whose note only says what became of some rows is not counted unread.
    const QString heading =
        unread.size() == files.size() ? QStringLiteral("%1 files could not be read whole:").arg(files.size())
        : unread.isEmpty()
            ? QStringLiteral("%1 files were read, with these messages:").arg(files.size())
            : (files.size() - unread.size() == 1
                   ? QStringLiteral("%1 files could not be read whole, and %2 was read with a message:")
                   : QStringLiteral("%1 files could not be read whole, and %2 were read with a message:"))
                  .arg(QString::number(unread.size()), QString::number(files.size() - unread.size()));
    QString text = heading + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    if (notes.size() > kListed)
        text += QStringLiteral("\n... and %1 more.").arg(notes.size() - kListed);
    if (!more.isEmpty())
        text += QStringLiteral("\n\n") + more.join(QLatin1Char('\n'));
    AppMessageBox(text, MsgBox::Ok | icon);
}

void TfmMain::cbInputDateFormatChange()
{
    // The order the user names is the one the file is read in; dates in the file that decide
    // otherwise still confirm another order and re-date, as for any load.
    if (FLoading)
        return;
    TDateHelper::SetPreferredDateFormat(ui->cbInputDateFormat->currentText());
    ReloadFile();
}

// ---------------------------------------------------------------------------------------
// Raw view: filled when it is on screen, so a large file costs no text layout until then.
// ---------------------------------------------------------------------------------------

QString TfmMain::RawViewText() const
{
    return FRawText;
}

void TfmMain::setRawText(const QString &text)
{
    FRawText = text;
    FRawViewFilled = false;
    if (ui->meFileSource->isVisible())
        fillRawView();
}

void TfmMain::fillRawView()
{
    if (FRawViewFilled)
        return;
    FRawViewFilled = true;
    ui->meFileSource->setPlainText(FRawText);
}
