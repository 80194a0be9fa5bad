/*
 * Tests the desktop helper functions through a swappable services object. The fixture points the
 * home and config folders at a temporary directory and installs RecordingServices, so message
 * boxes, shell opens and launches are recorded and answered from a queue instead of shown. Other
 * tests drive a real DesktopServices message box by pressing its buttons from a zero-delay timer,
 * or use QuietServices, which writes to stderr and declines. Folder helpers, the recent-items
 * combo box, the application log and the pipe-to-Qt filter conversion are checked against the
 * temporary home. SetUp and TearDown must pair: TearDown undoes both redirections in reverse
 * order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "app/application/ApplicationObject.h"
#include "tests/app/HomeRedirect.h"
#include "app/services/AppLog.h"
#include "app/services/RecordingServices.h"
#include "app/services/DesktopHelpers.h"

namespace {

// Every test on this fixture runs with the home and roaming config folders inside a fresh
// temporary directory and with recording services current, so nothing reaches the real profile or
// opens a window.
class UtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The config folder sits under the temporary home, which is what the RoamingAppData check
        // below compares against.
        redirect.Point(home.path(), home.path() + QStringLiteral("/config"));
        // setCurrent returns the services it replaced; keeping that pointer lets TearDown put them
        // back instead of leaving a pointer to this fixture's member once the test object is gone.
        previous = AppServices::setCurrent(&services);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: services first, then the home redirection.
        AppServices::setCurrent(previous);
        redirect.Restore();
    }

    // Declared before redirect, so members are destroyed in the reverse order and the temporary
    // directory is removed only after the redirection object.
    QTemporaryDir home;
    // Records each call with its title, text, flags and arguments, and answers message boxes from
    // the queue filled by queueMessageAnswer.
    RecordingServices services;
    AppServices *previous = nullptr;
    HomeRedirect redirect;
};

TEST_F(UtilsTest, MessageBoxesCarryTheProductNameUnlessGivenATitle)
{
    AppObject(); // the product definition sets the title
    EXPECT_EQ(MessageTitle(), QStringLiteral("Corvatel"));
    // Only the first box gets a queued answer; the second box's return value is not checked.
    services.queueMessageAnswer(MsgBox::IdOk);
    EXPECT_EQ(AppMessageBox(QStringLiteral("Cannot save to this file"), 64), MsgBox::IdOk);
    // An explicit title replaces the product name, and the flags pass through unchanged, as the
    // recorded 16 shows.
    AppMessageBox(QStringLiteral("other"), 16, QStringLiteral("Own title"));

    // Calls are recorded in order, so index 0 is the default-titled box and index 1 the one with
    // its own title.
    ASSERT_EQ(services.calls().size(), 2);
    EXPECT_EQ(services.calls()[0].title, QStringLiteral("Corvatel"));
    EXPECT_EQ(services.calls()[0].text, QStringLiteral("Cannot save to this file"));
    EXPECT_EQ(services.calls()[0].flags, 64);
    EXPECT_EQ(services.calls()[1].title, QStringLiteral("Own title"));
    EXPECT_EQ(services.calls()[1].flags, 16);
}

TEST_F(UtilsTest, AskYesNoIsTrueOnlyForYes)
{
    // Two answers for three questions: the third finds the queue empty and must still come back
    // false.
    services.queueMessageAnswer(MsgBox::IdYes);
    services.queueMessageAnswer(MsgBox::IdNo);
    EXPECT_TRUE(AskYesNo(QStringLiteral("Overwrite?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Overwrite?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Nothing queued: declined")));
    // Every AskYesNo call passes the same flag value, 36, whatever the answer was.
    for (const auto &call : services.calls())
        EXPECT_EQ(call.flags, 36);
}

// DecliningAnswer picks the answer meaning "no" for each button set: Cancel where the set has one,
// otherwise No, Abort or Ok. Icon bits in the flags do not change the result.
TEST(MessageBoxAnswers, DecliningAnswerPerButtonSet)
{
    struct Case { int flags; int expected; };
    const Case cases[] = {
        {MsgBox::Ok | MsgBox::IconInformation, MsgBox::IdOk},
        {MsgBox::OkCancel, MsgBox::IdCancel},
        {MsgBox::AbortRetryIgnore, MsgBox::IdAbort},
        {MsgBox::YesNoCancel | MsgBox::IconWarning, MsgBox::IdCancel},
        {MsgBox::YesNo | MsgBox::IconQuestion, MsgBox::IdNo},
        {MsgBox::RetryCancel, MsgBox::IdCancel},
    };
    for (const Case &c : cases) {
        // Adds the flag value to any failure message, so the failing case can be told apart.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(MsgBox::DecliningAnswer(c.flags), c.expected);
    }
}

TEST(DesktopServicesTest, MessageBoxShowsTheButtonsOfItsFlagsAndAnswersTheirIds)
{
    struct Case { int flags; QMessageBox::StandardButton press; int expected; };
    const Case cases[] = {
        {MsgBox::YesNo | MsgBox::IconQuestion, QMessageBox::Yes, MsgBox::IdYes},
        {MsgBox::YesNo | MsgBox::IconQuestion, QMessageBox::No, MsgBox::IdNo},
        {MsgBox::Ok | MsgBox::IconInformation, QMessageBox::Ok, MsgBox::IdOk},
        {MsgBox::YesNoCancel | MsgBox::DefaultButton2, QMessageBox::Cancel, MsgBox::IdCancel},
    };
    // DesktopServices shows a real modal QMessageBox, so each case has to be answered from inside
    // the event loop that the box runs.
    DesktopServices desktop;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        QString title;
        int buttons = 0;
        // messageBox blocks until the box closes, so a zero-delay single shot fires once the modal
        // loop is running. It records the title and the standard buttons shown, then presses the
        // case's button.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Without a modal box there is nothing to press; the title check below then fails on
            // the empty string.
            if (!box)
                return;
            title = box->windowTitle();
            buttons = int(box->standardButtons());
            // If the wanted button is not shown, the box is rejected so the loop still ends; the
            // buttons check then fails instead of the test hanging.
            if (QAbstractButton *b = box->button(c.press))
                b->click();
            else
                box->reject();
        });
        // The pressed Qt button must map back to its MsgBox id. For example, Cancel on a
        // YesNoCancel box with DefaultButton2 gives IdCancel.
        EXPECT_EQ(desktop.messageBox(QStringLiteral("text"), c.flags, QStringLiteral("Corvatel")), c.expected);
        EXPECT_EQ(title, QStringLiteral("Corvatel"));
        // The pressed button's bit must be among the standard buttons the flags asked for.
        EXPECT_TRUE(buttons & c.press);
    }
}

TEST(QuietServicesTest, WritesMessagesToStderrAndDeclinesEverything)
{
    // QuietServices shows nothing: a message goes to stderr as title, ": ", text and a newline,
    // and each question gets the declining answer.
    QuietServices quiet;
    // Installs the quiet services while this object is in scope; this test has no fixture to
    // restore them.
    ScopedAppServices scope(&quiet);
    testing::internal::CaptureStderr();
    const int answer = AppMessageBox(QStringLiteral("Replace the file?"), 36, QStringLiteral("Corvatel"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, MsgBox::IdNo);
    EXPECT_EQ(err, "Corvatel: Replace the file?\n");
    // Both file dialogs come back not accepted and no program is started, so a run with these
    // services never waits on a user.
    EXPECT_FALSE(AppServices::current().openFileDialog({}).accepted);
    EXPECT_FALSE(AppServices::current().saveFileDialog({}).accepted);
    EXPECT_FALSE(LaunchProgram(QStringLiteral("/bin/true"), {}));
}

TEST_F(UtilsTest, ShellOpenAndLaunchGoThroughTheServices)
{
    // Nothing is opened for real: the recording services keep the targets in call order.
    ShellOpen(QStringLiteral("https://www.example.com/support"));
    ShellOpenDocument(QStringLiteral("/tmp/out.qif"));
    // The launch is only recorded, with its argument list, and is expected to report success.
    EXPECT_TRUE(LaunchProgram(QStringLiteral("/opt/corvatel"), {QStringLiteral("setup"), QStringLiteral("/old")}));
    EXPECT_EQ(services.openedTargets(),
              QStringList({QStringLiteral("https://www.example.com/support"), QStringLiteral("/tmp/out.qif")}));
    // callsOf filters the recorded calls by kind, so the two shell opens above are not counted
    // here.
    const auto launches = services.callsOf(RecordingServices::CallKind::LaunchProgram);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList({QStringLiteral("setup"), QStringLiteral("/old")}));
}

TEST_F(UtilsTest, NoExceptionLeavesTheHelpers)
{
    // Each overridden call throws; the helpers must catch it and fall back to the declining answer
    // or to false.
    class Throwing : public RecordingServices
    {
    public:
        int messageBox(const QString &, int, const QString &) override { throw std::runtime_error("box"); }
        bool shellOpen(const QString &) override { throw std::runtime_error("shell"); }
        bool launchProgram(const QString &, const QStringList &, const QString &) override
        {
            throw std::runtime_error("launch");
        }
    } throwing;
    // Replaces the fixture's recording services for this test only.
    ScopedAppServices scope(&throwing);
    // The whole block sits inside EXPECT_NO_THROW, so any exception leaving a helper fails the
    // test. Inside it, the message box must fall back to IdNo and the others to false.
    EXPECT_NO_THROW({
        EXPECT_EQ(AppMessageBox(QStringLiteral("x"), MsgBox::YesNo), MsgBox::IdNo);
        EXPECT_FALSE(AskYesNo(QStringLiteral("x")));
        ShellOpen(QStringLiteral("x"));
        EXPECT_FALSE(LaunchProgram(QStringLiteral("x"), {}));
    });
}

TEST_F(UtilsTest, EnsureFolderGivesTheSamePathWithOrWithoutTheTrailingDelimiter)
{
    // The base folder does not exist yet; EnsureFolder creates it together with the subfolder.
    const QString base = home.path() + QStringLiteral("/company");
    const QString expected = base + QStringLiteral("/CSV Mappings/");
    EXPECT_EQ(EnsureFolder(QStringLiteral("CSV Mappings"), base), expected);
    // A base that already ends in '/' gives the same result, with no doubled delimiter.
    EXPECT_EQ(EnsureFolder(QStringLiteral("CSV Mappings"), base + QStringLiteral("/")), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    // Without a base the folder goes under Documents, made with its missing parents.
    const QString underDocs = EnsureFolder(QStringLiteral("Sub/Deeper"));
    // DocumentsFolderPath already ends with '/', so the subpath is appended directly and the
    // result ends with '/' as well.
    EXPECT_EQ(underDocs, DocumentsFolderPath() + QStringLiteral("Sub/Deeper/"));
    // The redirected home keeps the Documents folder inside the temporary directory.
    EXPECT_TRUE(underDocs.startsWith(home.path()));
    EXPECT_TRUE(QFileInfo(underDocs).isDir());
}

TEST_F(UtilsTest, FolderHelpersEndWithADelimiter)
{
    EXPECT_TRUE(TempFolderPath().endsWith(QLatin1Char('/')));
    // Profile and RoamingAppData resolve to the folders the fixture redirected.
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Profile), home.path());
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::RoamingAppData), home.path() + QStringLiteral("/config"));
    // An unknown folder number gives an empty path, not a guess.
    EXPECT_TRUE(SpecialFolderPath(12345).isEmpty());

    // Neither Downloads nor Documents (common on Linux): the profile folder, never a folder
    // that does not exist. No Downloads folder: Documents.
    ASSERT_FALSE(QFileInfo(DocumentsFolderPath()).isDir());
    // With neither Documents nor Downloads present, the fallback is the home folder with a
    // trailing '/'.
    EXPECT_EQ(DownloadsFolderPath(), home.path() + QStringLiteral("/"));
    // Once Documents exists, it becomes the fallback for Downloads.
    ASSERT_TRUE(QDir().mkpath(DocumentsFolderPath()));
    EXPECT_EQ(DownloadsFolderPath(), DocumentsFolderPath());
    // A real Downloads folder wins over both fallbacks.
    QDir(home.path()).mkdir(QStringLiteral("Downloads"));
    EXPECT_EQ(DownloadsFolderPath(), home.path() + QStringLiteral("/Downloads/"));
    // An empty path stays empty rather than becoming "/".
    EXPECT_EQ(IncludeTrailingPathDelimiter(QString()), QString());
}

// AddToRecentList takes the combo's edit text trimmed and puts it first. A case-insensitive match
// of an existing item adds nothing, and the list keeps at most ten items.
TEST(RecentList, NewestFirstAtMostTenIgnoringCase)
{
    QComboBox combo;
    combo.setEditable(true);
    for (int i = 1; i <= 10; ++i) {
        // The blanks around the text are trimmed away, as the stored "Bank 10" shows.
        combo.setEditText(QStringLiteral("  Bank %1 ").arg(i));
        AddToRecentList(&combo);
    }
    ASSERT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Bank 10"));
    EXPECT_EQ(combo.itemText(9), QStringLiteral("Bank 1"));

    // "BANK 3" matches "Bank 3" ignoring case. The count stays ten and Bank 10 stays first, so a
    // case variant of an existing item is not moved to the front.
    combo.setEditText(QStringLiteral("BANK 3"));
    AddToRecentList(&combo);
    EXPECT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Bank 10"));

    // A new item pushes out the oldest one, Bank 1, leaving Bank 11 down to Bank 2.
    combo.setEditText(QStringLiteral("Bank 11"));
    AddToRecentList(&combo);
    EXPECT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Bank 11"));
    EXPECT_EQ(combo.itemText(9), QStringLiteral("Bank 2"));
    // The edit text is left on the item just added.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Bank 11"));

    // Blank text is ignored, and a null combo is accepted without effect.
    combo.setEditText(QStringLiteral("   "));
    AddToRecentList(&combo);
    EXPECT_EQ(combo.count(), 10);
    AddToRecentList(nullptr);
}

TEST(AppLogTest, AppendsTimeStampedLinesOnlyWhenAttached)
{
    // Logging before any list is attached is dropped, not buffered: the list receives only the
    // line written while it was attached.
    AppLog(QStringLiteral("nobody listens"));
    QStringList lines;
    AttachAppLog(&lines);
    AppLog(QStringLiteral("12/31/2024;12/31/2024"));
    AttachAppLog(nullptr);
    AppLog(QStringLiteral("after"));
    ASSERT_EQ(lines.size(), 1);
    // Each line is a time stamp, then ':', then the message exactly as given, its own ':' and ';'
    // included.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(":12/31/2024;12/31/2024")));
    // The first ':' comes after a non-empty stamp.
    EXPECT_GT(lines[0].indexOf(QLatin1Char(':')), 0);
}

// QtFileDialogFilter turns "caption|patterns|…" into Qt's ";;"-separated filter. It adds
// "(patterns)" with blanks for ';' unless the caption already shows them, and it drops repeated
// spellings of a pattern.
TEST(FileDialogFilter, EachEntryShowsItsPatternsOnce)
{
    const struct {
        const char *pipe;
        const char *qt;
    } cases[] = {
        {"(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*", "(Quicken, MSMoney QIF) (*.QIF *.QMTF);;All Files (*.*)"},
        {"(*.qif)|*.qif", "(*.qif)"},
        {"(*.QIF)|*.QIF", "(*.QIF)"},
        {"Statements (*.qif; *.ofx)|*.qif;*.OFX", "Statements (*.qif; *.ofx)"},
        {"Statements (*.qif)|*.qif;*.ofx", "Statements (*.qif) (*.qif *.ofx)"}, // the brackets show less
        {"QIF|*.qif;*.QIF;*.Qif", "QIF (*.qif)"},                              // one pattern per spelling
        {"|*.qif", "(*.qif)"},
        {"dangling|", "dangling (*)"},
    };
    // The pipe text is streamed into a failing expectation to name the case.
    for (const auto &c : cases)
        EXPECT_EQ(QtFileDialogFilter(QString::fromLatin1(c.pipe)), QString::fromLatin1(c.qt)) << c.pipe;
    const QString filter = QStringLiteral("(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*");
    // Entries are numbered from 1, so number 2 is the second pair and number 3 is past the end and
    // gives an empty string.
    EXPECT_EQ(QtFileDialogFilterEntry(filter, 2), QStringLiteral("All Files (*.*)"));
    EXPECT_TRUE(QtFileDialogFilterEntry(filter, 3).isEmpty());
}

// Only "*.qif" is given, yet ".QIF" and ".Qif" files must show too while other.txt is left out, so
// the dialog has to match names without case.
TEST(FileDialogFilter, PatternsMatchNamesInEitherCase)
{
    QTemporaryDir dir;
    for (const char *name : {"lower.qif", "UPPER.QIF", "Mixed.Qif", "other.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request;
    request.filter = QStringLiteral("(*.qif)|*.qif");
    request.initialFolder = dir.path();
    QFileDialog dialog;
    SetupFileDialog(dialog, request);
    // "listView" is the object name of the file list in Qt's own non-native dialog; a native
    // dialog has no such child.
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr) << "Qt's own dialog";
    QStringList shown;
    QElapsedTimer waited;
    waited.start();
    // The file model fills the list asynchronously, so the list is polled every 20 ms for up to 5
    // seconds until three names appear.
    while (shown.size() < 3 && waited.elapsed() < 5000) {
        QTest::qWait(20);
        shown.clear();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            shown << list->model()->index(r, 0, root).data().toString();
    }
    // Sorted because the model's display order does not matter here.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Mixed.Qif", "UPPER.QIF", "lower.qif"}));
}

} // namespace
