// Converting and saving from the main window: the proposed name, the final ".qif" name, the
// question before replacing another file, the encodings, the order of the written transactions,
// write failures and "Open After Save", and the target's date rule.

#include "tests/app/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/qif/QIFParser.h"
#include "tests/support/NameExchange.h"

#include <sys/stat.h>

namespace {

// Fixture that adds a loaded-window helper and a file reader to MainWindowFixture; the tests
// answer the window's dialogs through the queued answers of `services` instead of real dialogs.
class Saving : public MainWindowFixture
{
protected:
    // A started window with the two small statements loaded from the dialog.
    TfmMain &OpenLoaded(const QString &name = QStringLiteral("bank.ofx.qif"))
    {
        MarkInstalled();
        TfmMain &w = Open();
        // The queued path answers the open dialog that the btReadFile click raises next, so it
        // must be queued before the click.
        services->queueOpenFiles({WriteFile(name, SmallQif())});
        Find<QPushButton>("btReadFile")->click();
        // Drops the calls recorded while loading, so callsOf and messageTexts in the tests see
        // only what the save raised.
        services->clear();
        return w;
    }
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        // A missing or unreadable file gives an empty QByteArray, so a comparison with expected
        // bytes fails plainly instead of aborting the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(SaveName, ProposalFollowsTheInputName)
{
    const struct {
        const char *box;
        bool placeholder;
        const char *proposal;
    } cases[] = {
        {"C:\\data\\bank.QIF", false, "bank-new.qif"},
        {"/data/bank.qif", false, "bank-new.qif"},
        {"/data/bank.ofx", false, "bank.qif"},
        {"C:\\data\\bank.qfx", false, "bank.qif"},
        {"/data/statement.2024.qfx", false, "statement.qif"},
        {"/data/noext", false, "noext.qif"},
        {"/data/.qfx", false, "file1.qif"},
        {"", false, "file1.qif"},
        {"Type a file name here or browse and load...", true, "file1.qif"},
        {"/data.x/file1.qif", false, "file1-new.qif"},
    };
    // A dot in a folder name does not count, as "/data.x/file1.qif" shows. A name with nothing
    // before its dot, an empty box and the placeholder text all fall back to file1.qif. The input
    // is streamed so a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(TfmMain::ProposedSaveName(QString::fromLatin1(c.box), c.placeholder), QString::fromLatin1(c.proposal))
            << c.box;
}

// EncodeQIFLines takes the lines, a UTF-8 flag and a code-page name. Results are compared as
// spaced hex so a failure shows the byte that differs.
TEST(SaveEncoding, LinesEndInCrLfInTheChosenCodePage)
{
    const QStringList lines = {QString::fromUtf8("P\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), QString::fromUtf8("M\xE5\x86\x86 \xE2\x82\xAC"), "^"};
    // Every line, the last one included, ends in CRLF. A character the chosen code page cannot
    // hold comes out as '?', as the expected bytes show. An unknown name such as "anything else"
    // gives the same bytes as "Western". With the UTF-8 flag set, the code-page name is ignored
    // and the output is the UTF-8 byte-order mark followed by the lines.
    const struct {
        const char *encoding;
        bool utf8;
        QByteArray bytes;
    } cases[] = {
        {"Hebrew", false, QByteArray("P\xF9\xEC\xE5\xED\r\nM? \x80\r\n^\r\n")},
        {"Japanese", false, QByteArray("P????\r\nM\x89\x7E ?\r\n^\r\n")},
        {"Western", false, QByteArray("P????\r\nM? \x80\r\n^\r\n")},
        {"anything else", false, QByteArray("P????\r\nM? \x80\r\n^\r\n")},
        {"Hebrew", true, QByteArray("\xEF\xBB\xBF") + lines.join("\r\n").toUtf8() + "\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfmMain::EncodeQIFLines(lines, c.utf8, QString::fromLatin1(c.encoding)).toHex(' '), c.bytes.toHex(' '))
            << c.encoding << (c.utf8 ? " utf8" : "");
    // An empty list gives no bytes at all: no byte-order mark and no lone CRLF.
    EXPECT_TRUE(TfmMain::EncodeQIFLines({}, false, QStringLiteral("Western")).isEmpty());

    // A file larger than one encoding block keeps every line whole.
    QStringList many;
    // 20000 lines make the input longer than one encoding block. The counts below hold only if no
    // line is split or lost at a block boundary: each line keeps its CRLF and its converted first
    // character, and the last line comes last.
    for (int i = 0; i < 20000; ++i)
        many.append(QString::fromUtf8("P\xD7\xA9 %1").arg(i));
    const QByteArray big = TfmMain::EncodeQIFLines(many, false, QStringLiteral("Hebrew"));
    EXPECT_EQ(big.count("\r\n"), 20000);
    EXPECT_EQ(big.count("P\xF9 "), 20000);
    EXPECT_TRUE(big.endsWith("P\xF9 19999\r\n"));
}

// Saves the two loaded transactions through btSave and checks the dialog's proposal, folder and
// filter, and then the written file.
TEST_F(Saving, ConvertProposesANameAndWritesTheCheckedRowsAsQif)
{
    TfmMain &w = OpenLoaded();
    // Sorting by column 0 in descending order first means a file that still comes out in date
    // order proves the writer does not follow the grid.
    w.GridModel()->SortByColumn(0, Qt::DescendingOrder);
    const QString out = home.path() + QStringLiteral("/result.qif");
    // The save dialog raised by the next click returns this path.
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();

    const auto dialogs = services->callsOf(RecordingServices::CallKind::SaveDialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.at(0).dialog.fileName, QStringLiteral("bank.qif")) << "bank.ofx.qif proposes bank.qif";
    EXPECT_EQ(QDir(dialogs.at(0).dialog.initialFolder), QDir(home.path()));
    EXPECT_EQ(dialogs.at(0).dialog.filter, QStringLiteral("(*.qif)|*.qif"));
    const QByteArray sorted = Read(out);
    EXPECT_TRUE(sorted.startsWith("!Type:Bank\r\n")) << sorted.left(40).toStdString();
    // Two transactions are written, each closed by a "^" line.
    EXPECT_EQ(sorted.count("^\r\n"), 2);
    EXPECT_LT(sorted.indexOf("PEmployer"), sorted.indexOf("PACME Store")) << "written by date, not by the grid's order";
    EXPECT_TRUE(services->messageTexts().isEmpty());
    // ckOpenAfterSave is left unchecked here, so the finished save opens nothing.
    EXPECT_TRUE(services->openedTargets().isEmpty()) << "Open After Save is off";

    // The grid's order does not change the file; unchecked rows are left out.
    w.GridModel()->SortByColumn(0, Qt::AscendingOrder);
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    EXPECT_EQ(Read(out), sorted);
    // Only the row whose payee is Employer stays checked, so the ACME row must disappear from the
    // file.
    for (int r = 0; r < w.GridModel()->rowCount(); ++r)
        w.GridModel()->SetChecked(r, w.GridModel()->TransactionAt(r)->Payee() == QStringLiteral("Employer"));
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    EXPECT_EQ(Read(out).count("^\r\n"), 1);
    EXPECT_FALSE(Read(out).contains("ACME"));

    // No checked row: nothing at all.
    w.GridModel()->UncheckAll();
    // The recorded calls are cleared before the click, so an empty list proves that no dialog and
    // no message came from a save with no checked row.
    services->clear();
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(services->calls().isEmpty());
}

// A name typed with another extension is written under the same name with ".qif". Only an existing
// file under that final name raises a Yes/No question.
TEST_F(Saving, ATypedNameGetsQifAndAnotherExistingFileIsAskedAbout)
{
    TfmMain &w = OpenLoaded(QStringLiteral("bank.qif"));
    // Only the loaded state is needed; the window itself is not used.
    Q_UNUSED(w);
    const QString typed = home.path() + QStringLiteral("/result.csv");
    // The dialog returns `typed`, but the file is written to `final`, the same name with ".csv"
    // replaced by ".qif".
    const QString final = home.path() + QStringLiteral("/result.qif");

    services->queueSaveFile(typed);
    Find<QPushButton>("btSave")->click();
    // bank.qif would propose itself, so it gets "-new", as in the SaveName cases.
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::SaveDialog).at(0).dialog.fileName, QStringLiteral("bank-new.qif"));
    EXPECT_FALSE(QFile::exists(typed));
    ASSERT_TRUE(QFile::exists(final));
    EXPECT_TRUE(services->messageTexts().isEmpty()) << "result.qif did not exist yet";

    // result.qif exists now: declining keeps it as it is.
    WriteFile(QStringLiteral("result.qif"), "keep me");
    services->clear();
    services->queueSaveFile(typed);
    // The IdNo answer is queued before the click; the question is the only message box of this
    // save.
    services->queueMessageAnswer(MsgBox::IdNo);
    Find<QPushButton>("btSave")->click();
    ASSERT_EQ(services->callsOf(RecordingServices::CallKind::MessageBox).size(), 1);
    // The question names the final ".qif" path, not the ".csv" name that was typed.
    EXPECT_TRUE(services->messageTexts().at(0).contains(final));
    // ButtonsMask keeps only the button bits of the flags, so the icon does not affect the
    // comparison.
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::MessageBox).at(0).flags & MsgBox::ButtonsMask, MsgBox::YesNo);
    EXPECT_EQ(Read(final), QByteArray("keep me"));

    services->clear();
    services->queueSaveFile(typed);
    // With IdYes the save goes ahead, and the "keep me" text is replaced by QIF.
    services->queueMessageAnswer(MsgBox::IdYes);
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(Read(final).startsWith("!Type:Bank"));

    // The dialog itself asked about the name it returned: no second question.
    services->clear();
    // `final` already ends in ".qif", so the name stays unchanged, and no question is asked even
    // though the file exists.
    services->queueSaveFile(final);
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

// A failed write shows one information message and opens nothing. Open After Save opens only a
// file that was written. Named accounts are remembered once the dialog is answered.
TEST_F(Saving, FailedWriteShowsTheMessageAndOpenAfterSaveOpensOnlyWrittenFiles)
{
    TfmMain &w = OpenLoaded();
    Find<QCheckBox>("ckOpenAfterSave")->setChecked(true);
    // Named accounts are remembered when the save dialog was answered, written or not.
    ASSERT_NE(w.AccountNameBox(0), nullptr);
    w.AccountNameBox(0)->setEditText(QStringLiteral("House"));

    // A cancelled dialog ends the save before anything is written or remembered.
    services->queueCancelledDialog();
    Find<QPushButton>("btSave")->click();
    EXPECT_TRUE(w.MemorizedAccounts().isEmpty()) << "a cancelled dialog remembers nothing";

    // "old" is written to good.qif so that a later write to it can be seen.
    const QString good = WriteFile(QStringLiteral("good.qif"), "old");
    // The folder "gone" does not exist. The message joins a fixed first line, the path and the
    // reason after ": ".
    services->queueSaveFile(home.path() + QStringLiteral("/gone/out.qif"));
    Find<QPushButton>("btSave")->click();
    EXPECT_EQ(services->messageTexts(),
              QStringList{"Cannot save to this file\n" + home.path() + "/gone/out.qif: the folder does not exist"});
    // IconMask keeps only the icon bits: a failed write is reported with the information icon.
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::MessageBox).at(0).flags & MsgBox::IconMask, MsgBox::IconInformation);
    EXPECT_TRUE(services->openedTargets().isEmpty());
    // The name "House" is remembered even though the write failed, because the dialog returned a
    // name.
    EXPECT_EQ(w.MemorizedAccounts(), QStringList{"House"});

    services->clear();
    services->queueSaveFile(good);
    Find<QPushButton>("btSave")->click();
    // Only the file that was written is opened, and opened once.
    EXPECT_EQ(services->openedTargets(), QStringList{good});
    EXPECT_TRUE(Read(good).startsWith("!"));
}

// A named pipe, a link to a pipe and a folder under the chosen name are each refused with their
// own reason, and each is left as it was.
TEST_F(Saving, ANamedPipeOrFolderUnderTheChosenNameIsNotReplaced)
{
    OpenLoaded();
    const QString pipe = home.path() + QStringLiteral("/pipe.qif");
    // mkfifo makes a named pipe; opening one for writing waits for a reader, so a save that opened
    // it could block.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString link = home.path() + QStringLiteral("/link.qif");
    // link.qif is a symbolic link to the pipe. It is refused with the pipe's reason, so the check
    // looks through the link to what it leads to.
    ASSERT_TRUE(QFile::link(pipe, link));
    const QString folder = home.path() + QStringLiteral("/folder.qif");
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder.qif")));
    const struct {
        QString chosen;
        QString reason;
    } cases[] = {{pipe, QStringLiteral("not a regular file but a named pipe (FIFO); it is left as it is")},
                 {link, QStringLiteral("not a regular file but a named pipe (FIFO); it is left as it is")},
                 {folder, QStringLiteral("a folder of that name exists")}};
    for (const auto &c : cases) {
        // Labels each failure with the chosen path, since the three cases share one loop.
        SCOPED_TRACE(c.chosen.toStdString());
        services->clear();
        services->queueSaveFile(c.chosen);
        Find<QPushButton>("btSave")->click();
        EXPECT_EQ(services->messageTexts(), QStringList{"Cannot save to this file\n" + c.chosen + ": " + c.reason});
    }
    // The pipe still exists and is neither a regular file nor a folder.
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile() && !QFileInfo(pipe).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Another user keeps exchanging the chosen name between a regular file and a link to a file of
// the saver's, in a folder both may write. Whatever the name is at each moment, the save lands
// at the name itself or is refused: the file the link leads to never changes.
TEST_F(Saving, ANameExchangedWithALinkMeanwhileNeverLeadsTheSaveElsewhere)
{
    TfmMain &w = OpenLoaded();
    const QString shared = home.path() + QStringLiteral("/shared");
    const QString mine = home.path() + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(mine));
    // Mode 01777 lets every user write in `shared`, with the sticky bit set, as in a shared
    // temporary folder.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // `victim` lies outside `shared`. Its content is the marker that must survive every save.
    const QString victim = WriteFile(QStringLiteral("mine/startup.sh"), "echo mine\n");
    const QString out = shared + QStringLiteral("/out.qif");
    const QString bait = shared + QStringLiteral("/bait.qif");
    // `bait` is a link in `shared` that leads to `victim`; `other` swaps it with `out`.
    ASSERT_TRUE(QFile::link(victim, bait));
    // `out` starts as a regular file holding "old".
    WriteFile(QStringLiteral("shared/out.qif"), "old");
    // SaveQIFFile is called directly with this list and a path, so no dialog is involved in the
    // raced saves.
    QList<TParsedTransaction *> list = w.PrepareTransactionList();
    ASSERT_FALSE(list.isEmpty());

    int written = 0;
    int attempts = 0;
    {
        // While `other` exists it keeps exchanging `out` and `bait`. Its scope closes before the
        // checks on the two names that follow.
        const NameExchanger other(out, bait, victim);
        // The first lambda runs one save and counts it if it succeeded. The second reports whether
        // `victim` has changed. The returned count of attempts goes into the failure message.
        attempts = RunRacedAttempts(
            2000, 20000,
            [&] {
                services->clear();
                // Clears the recorded calls before each attempt, so messages from refused saves do
                // not pile up.
                written += w.SaveQIFFile(out, list) ? 1 : 0;
            },
            [&] { return Read(victim) != QByteArray("echo mine\n"); });
        // No error from the exchanger and at least one exchange show that the race actually ran.
        EXPECT_EQ(other.firstError(), 0);
        EXPECT_GT(other.exchanges(), 0);
    }
    EXPECT_EQ(Read(victim), QByteArray("echo mine\n")) << "after " << attempts << " saves";
    EXPECT_GT(written, 0) << "the saves that found a file at the name wrote it";
    // Each name holds the link or a whole file: the old one or a whole QIF text.
    for (const QString &name : {out, bait}) {
        const QFileInfo info(name);
        if (info.isSymLink())
            EXPECT_EQ(info.symLinkTarget(), victim);
        else
            EXPECT_TRUE(Read(name) == "old" || (Read(name).startsWith("!Type:Bank") && Read(name).endsWith("^\r\n")))
                << Read(name).left(40).toStdString();
    }
}

TEST_F(Saving, TargetAndEncodingChooseTheBytes)
{
    MarkInstalled();
    TfmMain &w = Open();
    // The payee is non-ASCII UTF-8 text. The file gets the byte-order mark in front of it when it
    // is written.
    const QByteArray hebrew = "!Type:Bank\r\nD03/05/2024\r\nT-12.50\r\nP\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n^\r\n";
    services->queueOpenFiles({WriteFile(QStringLiteral("h.qif"), "\xEF\xBB\xBF" + hebrew)});
    Find<QPushButton>("btReadFile")->click();
    auto *target = Find<QComboBox>("cbTarget");
    auto *encoding = Find<QComboBox>("QIFOutputEncoding");
    // A code page is chosen in the encoding box; the first save uses it.
    encoding->setCurrentText(QStringLiteral("Hebrew"));
    const QString out = home.path() + QStringLiteral("/out.qif");

    QList<TParsedTransaction *> list = w.PrepareTransactionList();
    ASSERT_TRUE(w.SaveQIFFile(out, list));
    QByteArray bytes = Read(out);
    // The payee comes out in the code-page bytes of the Hebrew case in SaveEncoding, and the file
    // has no byte-order mark.
    EXPECT_TRUE(bytes.contains("P\xF9\xEC\xE5\xED\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

    // Changing only the target changes the output: YNAB writes UTF-8 with the byte-order mark,
    // while the encoding box still says Hebrew.
    target->setCurrentIndex(TQIFParser::TargetYNAB);
    ASSERT_TRUE(w.SaveQIFFile(out, list));
    bytes = Read(out);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "YNAB whatever the encoding box says";
    // In the YNAB file the payee keeps the same UTF-8 bytes it had in the input.
    EXPECT_TRUE(bytes.contains("P\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n"));
    EXPECT_TRUE(bytes.endsWith("^\r\n"));
    // Every LF in the file belongs to a CRLF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

// OutputDateFormatProblem returns an empty text for a usable format and a reason otherwise.
// OutputDateSample shows 31 December of the current year. With the clock fixed in 2024, a usable
// format's sample shows 2024: "DD.MM.YY" gives 31.12.24.
TEST(OutputDates, OnlyFormatsTheWriterHonoursAreAccepted)
{
    // Clock::Reset runs at the end even when a case fails, because EXPECT failures do not return
    // from the test.
    Clock::SetFixed(EncodeDate(2024, 6, 15));
    const struct {
        const char *format;
        const char *sample;  // accepted: the last day of the year in it
        const char *problem; // refused: the start of the reason
    } cases[] = {
        {"MM/DD'YYYY", "12/31'2024", nullptr},
        {"DD.MM.YY", "31.12.24", nullptr},
        {"yyyy-mm-dd", "2024-12-31", nullptr},
        {"D/M/YYYY", "31/12/2024", nullptr},
        {"DD\" of \"MM YYYY", "31 of 12 2024", nullptr},
        {"DD MMM YYYY", nullptr, "\"MMM\" is no date part; use MM or M"},
        {"DDD MM YYYY", nullptr, "\"DDD\" is no date part; use DD or D"},
        {"DD/MM/YYY", nullptr, "\"YYY\" is no date part"},
        {"DD/MM/Y", nullptr, "\"Y\" is no date part"},
        {"hello", nullptr, "\"h\" is no date part; put text in double quotes"},
        {"", nullptr, "no format given"},
        {"DD/MM", nullptr, "no year"},
        {"MM/YYYY", nullptr, "no day"},
        {"DD/DD/YYYY", nullptr, "the day is given twice"},
        {"\"day\" DD/MM/YYYY", nullptr, "quoted text may not hold d, m or y"},
        {"DD/MM/YYYY \"", nullptr, "a double quote is not closed"},
    };
    // The letters are accepted in either case ("yyyy-mm-dd"), and text in double quotes is copied
    // as it stands. MMM, DDD, YYY and Y are refused, and so is a bare letter such as the "h" of
    // "hello". A repeated day, a missing day or year, a quote that is not closed, and quoted text
    // holding d, m or y are refused too.
    for (const auto &c : cases) {
        const QString format = QString::fromLatin1(c.format);
        const QString problem = TfmMain::OutputDateFormatProblem(format);
        if (c.sample) {
            EXPECT_TRUE(problem.isEmpty()) << c.format << ": " << problem.toStdString();
            EXPECT_EQ(TfmMain::OutputDateSample(format), QString::fromLatin1(c.sample)) << c.format;
        } else {
            // Only the start of the reason is compared, so a reason may carry more advice after
            // it.
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.problem))) << c.format << ": " << problem.toStdString();
        }
    }
    Clock::Reset();
}

TEST_F(Saving, ARefusedOutputDateFormatIsToldAtOnceNeverWrittenAndNeverStored)
{
    TfmMain &w = OpenLoaded(QStringLiteral("bank.qif"));
    // The window is shown and exposed so that the key clicks reach a focused line edit, as a
    // user's typing would.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *target = Find<QComboBox>("cbTarget");
    target->setCurrentIndex(TQIFParser::TargetYNAB);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted here to run the window's handler for the new target.
    emit target->activated(TQIFParser::TargetYNAB);
    auto *dates = Find<QComboBox>("edQIFDateFormat");
    auto *sample = Find<QLabel>("laQIFDateFormatSample");
    // YNAB leaves the dates box enabled; a fixed-date target disables it, as the last test shows.
    ASSERT_TRUE(dates->isEnabled());
    // The list's size before typing, to check later whether Enter added an entry.
    const int listed = dates->count();
    // Selects all and deletes it, then types the format, so the window sees the same edits a user
    // would make.
    auto typeFormat = [&](const QString &format) {
        dates->setFocus();
        dates->lineEdit()->selectAll();
        QTest::keyClick(dates->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(dates->lineEdit(), format);
    };
    // Saves through btSave to the named file in `home` and returns its bytes.
    auto convert = [&](const QString &name) {
        const QString path = home.path() + QLatin1Char('/') + name;
        services->queueSaveFile(path);
        Find<QPushButton>("btSave")->click();
        return Read(path);
    };

    typeFormat(QStringLiteral("DD MMM YYYY"));
    EXPECT_TRUE(sample->toolTip().startsWith(QStringLiteral("Not usable: \"MMM\" is no date part"))) << sample->toolTip().toStdString();
    // The target's default format is MM/DD'YYYY, whose sample is 12/31'2024.
    EXPECT_TRUE(sample->toolTip().endsWith(QStringLiteral("The target's default, 12/31'2024, is written instead.")));
    QTest::keyClick(dates->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dates->count(), listed) << "Enter takes no refused format into the list";
    const QByteArray refused = convert(QStringLiteral("refused.qif"));
    // The refused format is not used: the date comes out in the default format.
    EXPECT_TRUE(refused.contains("\r\nD03/05'2024\r\n")) << refused.constData();
    // The stored settings are checked after close(); the window is shown again afterwards to go on
    // typing.
    w.close();
    EXPECT_TRUE(Stored(QStringLiteral("DateFormat")).isEmpty()) << "nothing stored over the last good format";
    EXPECT_FALSE(Stored(QStringLiteral("DateFormatList")).contains(QStringLiteral("MMM")));
    w.show();

    typeFormat(QStringLiteral("DD.MM.YYYY"));
    // An accepted format's tooltip is "e.g. " followed by its sample.
    EXPECT_EQ(sample->toolTip(), QStringLiteral("e.g. 31.12.2024"));
    QTest::keyClick(dates->lineEdit(), Qt::Key_Return);
    // Enter adds an accepted format to the list as one new entry.
    EXPECT_EQ(dates->count(), listed + 1) << dates->currentText().toStdString() << "|" << sample->toolTip().toStdString();
    // Both files carry the same date, 5 March 2024: once as 03/05'2024 in the default format and
    // here as 05.03.2024.
    EXPECT_TRUE(convert(QStringLiteral("taken.qif")).contains("\r\nD05.03.2024\r\n"));
    w.close();
    EXPECT_EQ(Stored(QStringLiteral("DateFormat")), QStringLiteral("DD.MM.YYYY"));

    // A refused format stored by an older version is shown with its reason, and not kept.
    Restart();
    // The values are stored before Open, so the new window reads a refused format and the YNAB
    // target when it starts.
    Store({{QStringLiteral("DateFormat"), QStringLiteral("hello")}, {QStringLiteral("FileTarget"), QStringLiteral("YNAB")}});
    Open();
    // The stored text is shown in the box unchanged, with its reason in the tooltip.
    EXPECT_EQ(Find<QComboBox>("edQIFDateFormat")->currentText(), QStringLiteral("hello"));
    EXPECT_TRUE(Find<QLabel>("laQIFDateFormatSample")->toolTip().startsWith(QStringLiteral("Not usable: ")));
}

// Choosing a fixed-date target puts that target's format into the dates box and disables it. Going
// back to YNAB enables the box again and brings back the user's format.
TEST_F(Saving, FixedDateTargetsLockTheOutputDatesBox)
{
    MarkInstalled();
    Open();
    auto *target = Find<QComboBox>("cbTarget");
    auto *dates = Find<QComboBox>("edQIFDateFormat");
    target->setCurrentIndex(TQIFParser::TargetQuicken4);
    emit target->activated(TQIFParser::TargetQuicken4);
    // The box shows the format that OutputDateFormatForTarget gives for Quicken 4.
    EXPECT_EQ(dates->currentText(), TQIFParser::OutputDateFormatForTarget(TQIFTarget(TQIFParser::TargetQuicken4)));
    EXPECT_FALSE(dates->isEnabled());
    target->setCurrentIndex(TQIFParser::TargetYNAB);
    emit target->activated(TQIFParser::TargetYNAB);
    EXPECT_TRUE(dates->isEnabled());
    // In a fresh store the user's own format is the YNAB default, MM/DD'YYYY.
    EXPECT_EQ(dates->currentText(), QStringLiteral("MM/DD'YYYY")) << "the user's own format comes back";
}

} // namespace
