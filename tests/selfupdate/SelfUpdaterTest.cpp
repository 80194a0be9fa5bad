/*
 * Tests the self-updater end to end against a loopback HTTPS server: version and percentage
 * arithmetic, the information-file check, the download into a private folder, extraction and the
 * elevated start, the offer and question windows, translation, and the periodic check.
 * SelfUpdaterTest adds a 5 ms timer to the shared fixture. whenModal stores one action, and the
 * timer runs it once on the first active modal widget. A test must therefore arm it before the
 * call that opens a window, and disarm it (stop the driver, clear pendingAction) when no window
 * may come. The helpers check, updaterFor and proceed wrap DoUpdate and Proceed, and proceed
 * collects the progress reports and failure calls. Static settings changed here, such as
 * time-outs, extra CA certificates, the extraction cap and the fixed clock, are put back in
 * TearDown or at the end of the test that changed them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "app/application/ApplicationObject.h"
#include "app/update/CheckForUpdates.h"
#include "core/dates/Clock.h"
#include "localization/Translator.h"
#include "selfupdate/SelfUpdater.h"
#include "selfupdate/windows/SelfUpdateWindow.h"
#include "selfupdate/windows/UpdateCheckWindow.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/selfupdate/SelfUpdateTestSupport.h"
#include "tests/platform/zip/ZipFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using ZipFixture::Archive;

namespace {

// A small program with a body that does not compress, so that the archive comes in many chunks.
QByteArray NewProgram()
{
    // The script header comes first; the 20000 pseudo-random bytes after it keep the deflated
    // entry about as large as the raw one, so the download arrives in many pieces.
    QByteArray program = "#!/bin/sh\necho new version\nexit 0\n";
    // A fixed seed makes every call return the same bytes, so tests can compare an extracted file
    // with a fresh NewProgram().
    quint32 x = 7;
    for (int i = 0; i < 20000; ++i) {
        // A linear congruential step; unsigned 32-bit wrap-around keeps the sequence the same on
        // every platform, and only the top byte of the state is appended.
        x = x * 1664525u + 1013904223u;
        program.append(char(x >> 24));
    }
    return program;
}

QByteArray UpdateArchive()
{
    Archive a;
    // Corvatel.exe is the entry the updater extracts and starts; the readme beside it shows that
    // other entries are allowed, while "/noexe.zip" tests an archive without that entry.
    a.add("readme.txt", "Corvatel update", 8).add("Corvatel.exe", NewProgram(), 8);
    // Built anew on each call but byte for byte the same, which is why tests compare the
    // downloaded archive with another UpdateArchive().
    return a.bytes();
}

// The update archive in pieces of chunkSize bytes, delayMs apart.
LocalHttpServer::Answer ArchiveInPieces(int chunkSize, int delayMs)
{
    // Only the body and the chunking are set; the status and the announced length keep the Answer
    // defaults, which the tests treat as a successful answer with its length announced.
    LocalHttpServer::Answer answer;
    answer.body = UpdateArchive();
    // The server sends the body chunkSize bytes at a time, with delayMs between pieces. For
    // example, ArchiveInPieces(1000, 60000) sends the first 1000 bytes and then waits a minute,
    // which the Later test uses as a stalled transfer.
    answer.chunkSize = chunkSize;
    answer.chunkDelayMs = delayMs;
    return answer;
}

// Launching is refused.
class RefusingServices : public RecordingServices
{
public:
    // Refusing the launch lets the tests see that the updater reports one failure and requests no
    // termination when the new program does not start.
    bool launchProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override
    {
        // The base records the call first, so callsOf still counts the refused launch.
        RecordingServices::launchProgram(program, arguments, workingFolder);
        return false;
    }
};

// The periodic check's store in memory; it counts its flushes.
struct MemoryStore : TUpdateStorage {
    // Booleans and strings share one hash: a boolean is kept as "1" or "0", and a missing key
    // answers the given default.
    QString ReadString(const QString &key, const QString &defaultValue) const override { return values.value(key, defaultValue); }
    bool ReadBoolean(const QString &key, bool defaultValue) const override
    {
        // Any stored text other than "1" reads as false; for example, a "lastupdate"-style number
        // stored under a boolean key would read as false.
        return values.contains(key) ? values.value(key) == QLatin1String("1") : defaultValue;
    }
    void WriteString(const QString &key, const QString &value) override { values.insert(key, value); }
    void WriteBoolean(const QString &key, bool value) override { values.insert(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
    // Only counted: the periodic test expects exactly one flush after a due quiet check.
    void Flush() override { ++flushes; }
    QHash<QString, QString> values;
    int flushes = 0;
};

// The permission bits of a file or folder.
int ModeOf(const QString &path)
{
    // Unlike the fixture's modeOf, this follows a link to the folder it names; it answers -1 when
    // the path is missing, so a missing folder never compares equal to 0700.
    struct stat st {};
    // The mask 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A 302 answer with a Location header, used to show that the updater does not follow redirects:
// the target's request count stays zero.
LocalHttpServer::Answer Redirect(const QByteArray &location)
{
    LocalHttpServer::Answer answer;
    answer.status = 302;
    // Written as a complete header line with its CRLF ending, the same form the lying
    // Content-Length answer uses later.
    answer.extraHeaders = "Location: " + location + "\r\n";
    return answer;
}

template <typename W>
W *Child(QWidget *window, const char *name)
{
    // Widgets are found by object name anywhere below the window, so the names used here must
    // match the forms' object names.
    W *widget = window->findChild<W *>(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a missing widget is reported with its name and null is returned.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

} // namespace

class SelfUpdaterTest : public SelfUpdateFixture
{
protected:
    // The base SetUp runs first, so the environment, the sleep and terminate hooks and the
    // recording services are in place before any updater state changes.
    void SetUp() override
    {
        SelfUpdateFixture::SetUp();
        // A copy of the application object, because PointAppObjectAtServer and some tests
        // overwrite its addresses and version.
        savedApp = AppObject();
        savedTimeout = TSelfUpdater::CheckTimeoutMs;
        savedTotalTimeout = TSelfUpdater::CheckTotalTimeoutMs;
        // Without the test authority the loopback server's certificate cannot be verified and
        // every check fails, as OnlyAVerifiedHttpsServerIsAsked shows by clearing it.
        TSelfUpdater::SetExtraCaCertificates(TestTls::Authority()); // the test server's authority
        driver.setInterval(5);
        // Each tick does nothing until both a modal widget is active and an action is pending, so
        // arming before the window opens is enough.
        QObject::connect(&driver, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !pendingAction)
                return;
            driver.stop();
            // The action is moved out and cleared before it runs, so an action that arms a new
            // whenModal keeps the new one instead of having it wiped afterwards.
            auto action = std::move(pendingAction);
            pendingAction = nullptr;
            action(modal);
        });
    }
    void TearDown() override
    {
        // Stopped first so that a pending action cannot fire while the rest of TearDown runs, or
        // in the next test.
        driver.stop();
        AppObject() = savedApp;
        // The time-outs are static, and several tests shorten them.
        TSelfUpdater::CheckTimeoutMs = savedTimeout;
        TSelfUpdater::CheckTotalTimeoutMs = savedTotalTimeout;
        // The offer window's texts are static, and the catalog test replaces them with translated
        // ones.
        TfmSelfUpdate::ResetTexts();
        // The base TearDown runs last; it removes the hooks and services and restores the
        // environment variables.
        SelfUpdateFixture::TearDown();
    }

    // Runs action on the next window shown modally.
    void whenModal(std::function<void(QWidget *)> action)
    {
        // Only one action can be pending: a second whenModal before the first has run replaces it.
        pendingAction = std::move(action);
        driver.start();
    }
    // The offer is read and declined with "Later"; its texts are kept.
    void declineOffer()
    {
        // Cleared first, so a case in which no offer appears leaves both empty, which the tests
        // read as "nothing offered".
        offeredVersion.clear();
        offeredDescription.clear();
        whenModal([this](QWidget *w) {
            offeredVersion = Child<QLabel>(w, "laVersion")->text();
            offeredDescription = Child<QPlainTextEdit>(w, "meDescription")->toPlainText();
            QTest::mouseClick(Child<QPushButton>(w, "btLater"), Qt::LeftButton);
        });
    }
    // The offer is accepted with "Update Now"; the progress seen is kept.
    void acceptOffer()
    {
        whenModal([this](QWidget *w) {
            offeredVersion = Child<QLabel>(w, "laVersion")->text();
            QTest::mouseClick(Child<QPushButton>(w, "btUpdate"), Qt::LeftButton);
        });
    }
    // One full check: the information file at path on the loopback server is compared with
    // localVersion, and an offer may follow for the archive at /Corvatel.zip. It returns
    // DoUpdate's result; the information-file table expects 3 when a newer version was offered and
    // declined with "Later".
    int check(const QString &localVersion, const QString &path = QStringLiteral("/info.txt"))
    {
        TSelfUpdater updater;
        // The parameters hold "setup" and a folder with a blank in its name; the last string is
        // the download page, which is never contacted.
        return updater.DoUpdate(localVersion, server.url(path), server.url(QStringLiteral("/Corvatel.zip")),
                                {QStringLiteral("setup"), QStringLiteral("/opt/My Apps/corvatel")},
                                QStringLiteral("Corvatel.zip"), QStringLiteral("https://example.invalid/download"));
    }

    // One Proceed call's outcome: its return value, every progress value reported, and how many
    // times the failure callback ran.
    struct Attempt {
        bool result = false;
        QList<int> progress;
        int failures = 0;
    };
    // cancel receives the number of progress reports seen so far; for example, [](int n) { return
    // n >= 3; } cancels once three reports have come. With no cancel, the cancel callback always
    // answers false.
    Attempt proceed(TSelfUpdater &updater, std::function<bool(int reports)> cancel = nullptr)
    {
        Attempt a;
        // The callbacks capture a by reference; this works because Proceed has returned before
        // proceed returns a.
        a.result = updater.Proceed([&a](int p) { a.progress.append(p); },
                                   [&a, cancel] { return cancel && cancel(int(a.progress.size())); },
                                   [&a] { ++a.failures; });
        return a;
    }
    TSelfUpdater updaterFor(const QString &path)
    {
        // Only the fields Proceed needs are set: the archive name, its address and the parameters
        // for the new program.
        TSelfUpdater updater;
        updater.FSetupName = QStringLiteral("Corvatel.zip");
        updater.FSetupURL = server.url(path);
        updater.FParameters = {QStringLiteral("setup"), QStringLiteral("/opt/My Apps/corvatel")};
        return updater;
    }
    // The periodic check of version 1.0.0.0 against the loopback server.
    void periodicCheck(bool silent, bool atstart, TUpdateStorage &storage)
    {
        TSelfUpdater::CheckForUpdate(silent, atstart, QStringLiteral("Corvatel"), QStringLiteral("1.0.0.0"),
                                     server.url(QStringLiteral("/info.txt")), server.url(QStringLiteral("/Corvatel.zip")),
                                     QStringLiteral("Corvatel.zip"), QStringLiteral("https://example.invalid"), storage);
    }
    // The application object of version 3.3.0.0 asks the loopback server.
    void PointAppObjectAtServer()
    {
        AppObject().Version = QStringLiteral("3.3.0.0");
        AppObject().VersionURL = server.url(QStringLiteral("/info.txt"));
        AppObject().DownloadURL = server.url(QStringLiteral("/Corvatel.zip"));
        AppObject().DownloadWebURL = QStringLiteral("https://example.invalid/download");
        AppObject().SetupFileName = QStringLiteral("Corvatel.zip");
    }
    // Meaningful only after a Proceed call, since FDownloadFolder is the folder that call created.
    static QString archiveIn(const TSelfUpdater &u) { return u.FDownloadFolder + QStringLiteral("/Corvatel.zip"); }
    static QString exeIn(const TSelfUpdater &u) { return u.FDownloadFolder + QStringLiteral("/Corvatel.exe"); }
    // What the temporary folder holds.
    QStringList tempEntries() const
    {
        // Hidden and system entries are listed too, so any leftover, even a dot-file or a dangling
        // link, makes the list non-empty.
        return QDir(tempFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Any path without a prepared answer gets 404 "not found"; TestTls::Server() is the identity
    // that the authority added in SetUp vouches for.
    LocalHttpServer server{404, "not found", {}, TestTls::Server()}; // paths without a prepared answer: 404
    QTimer driver;
    std::function<void(QWidget *)> pendingAction;
    QString offeredVersion, offeredDescription;
    TMyApp savedApp;
    // Saved values of the static time-outs, put back in TearDown.
    int savedTimeout = 0;
    int savedTotalTimeout = 0;
};

TEST_F(SelfUpdaterTest, VersionsCompareByNumbersAndPercentagesRoundHalvesToEven)
{
    // Each row gives the expected sign of CompareVersions(a, b).
    const struct {
        const char *a;
        const char *b;
        int sign;
    } versions[] = {
        {"3.4.0.0", "3.3.0.0", 1},   {"3.3.0.0", "3.4.0.0", -1}, {"3.10.0.0", "3.9.0.0", 1},
        {"3.3.0.0", "3.3.0.0-tag", 0}, {"3.3.0.1", "3.3.0.0-tag", 1}, {" 3.4.0.0 ", "3.4.0.0", 0},
        {"3.4", "3.4.0.0", 0},       {"4", "3.99.99.99", 1},      {"abc", "0", 0},
        {"3.4", "3.4.0.1", -1},      {"3.4.0.1", "3.4", 1},       {"3.4.0.0.1", "3.4", 1},
    };
    for (const auto &v : versions) {
        const int c = CompareVersions(QString::fromLatin1(v.a), QString::fromLatin1(v.b));
        // Only the sign is compared, because CompareVersions may return any magnitude.
        EXPECT_EQ((c > 0) - (c < 0), v.sign) << v.a << " vs " << v.b;
    }

    // Percentages round halves to even: 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2, 5/200
    // is 2.5 and gives 2, and 333/1000 gives 33.
    const struct {
        qint64 count;
        qint32 length;
        int percent;
    } progress[] = {{333, 1000, 33}, {1000, 1000, 100}, {1, 200, 0}, {3, 200, 2}, {5, 200, 2}, {0, 1000, 0},
                    {10, -1, -1}, {10, 0, 100}, {1200, 1000, 100}};
    for (const auto &p : progress)
        EXPECT_EQ(TSelfUpdater::DownloadPercent(p.count, p.length), p.percent) << p.count << "/" << p.length;

    // MajorVersion answers the text before the first dot, and "0" when there is no dot, as for
    // "3".
    EXPECT_EQ(TSelfUpdater::MajorVersion(QStringLiteral("3.3.0.0")), QStringLiteral("3"));
    EXPECT_EQ(TSelfUpdater::MajorVersion(QStringLiteral("3")), QStringLiteral("0"));
    // The default time-outs: 15 s without data and 30 s overall for the check.
    EXPECT_EQ(TSelfUpdater::CheckTimeoutMs, 15000);
    EXPECT_EQ(TSelfUpdater::CheckTotalTimeoutMs, 30000);
}

TEST_F(SelfUpdaterTest, TheInformationFileDecidesWhetherAnOfferIsShown)
{
    // Each case sets the information file, declines any offer with "Later" and checks both the
    // result and the offered label.
    const struct {
        const char *label;
        QByteArray body;
        const char *local;
        int result;              // with the offer declined by "Later"
        // "trailing blank kept" shows that the value is not trimmed: the label has two blanks
        // before "is". "blank in the name" shows that "version " with a blank is a different name,
        // and "first line counts" shows that a lone CR ends a line.
        const char *offered;     // the offer's label, "" when none
    } cases[] = {
        {"newer", "version=3.4.0.0\r\ndescription=Faster loading", "3.3.0.0", 3, "New version 3.4.0.0 is available!"},
        {"same", "version=3.4.0.0\r\n", "3.4.0.0", 0, ""},
        {"older", "version=3.4.0.0\n", "3.5.0.0", 0, ""},
        {"numeric parts", "version=3.10.0.0", "3.9.0.0", 3, "New version 3.10.0.0 is available!"},
        {"name in other case", "Version=3.4.0.0", "3.3.0.0", 3, "New version 3.4.0.0 is available!"},
        {"blank in the name", "version = 3.4.0.0", "3.3.0.0", 0, ""},
        {"trailing blank kept", "version=3.4.0.0 ", "3.3.0.0", 3, "New version 3.4.0.0  is available!"},
        {"byte-order mark", "\xEF\xBB\xBFversion=3.4.0.0", "3.3.0.0", 0, ""},
        {"first line counts", "version=3.4.0.0\rversion=9.0.0.0", "3.3.0.0", 3, "New version 3.4.0.0 is available!"},
        {"tag on the local version", "version=3.3.0.0", "3.3.0.0-tag", 0, ""},
        {"no version", "description=nothing", "3.3.0.0", 0, ""},
        {"empty file", "", "3.3.0.0", 0, ""},
    };
    // All cases reuse one path on one server; each setAnswer replaces the previous body.
    for (const auto &c : cases) {
        server.setAnswer(QStringLiteral("/info.txt"), 200, c.body);
        declineOffer();
        EXPECT_EQ(check(QString::fromLatin1(c.local)), c.result) << c.label;
        // Disarmed because cases without an offer leave their action pending.
        driver.stop();
        pendingAction = nullptr;
        EXPECT_EQ(offeredVersion, QString::fromLatin1(c.offered)) << c.label;
    }
    // The description's bytes are not UTF-8, which shows how the updater decodes the file's text.
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=3.4.0.0\r\ndescription=Caf\xE9 and more");
    declineOffer();
    check(QStringLiteral("3.3.0.0"));
    EXPECT_EQ(offeredDescription, QString::fromUtf8("Caf\xC3\xA9 and more")); // ANSI text
    // None of the cases, offered or not, showed a message box or started a program.
    EXPECT_TRUE(services.messageTexts().isEmpty());
    EXPECT_TRUE(launches().isEmpty());
}

TEST_F(SelfUpdaterTest, AnUnreachableInformationFileEndsTheCheckQuietly)
{
    server.setAnswer(QStringLiteral("/moved"), Redirect("/info.txt"));
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=9.9.9.9");
    server.setAnswer(QStringLiteral("/broken"), 500, "version=9.9.9.9");
    LocalHttpServer::Answer silent;
    silent.silent = true;
    // A "silent" answer sends nothing back, so only the check's idle time-out can end it.
    server.setAnswer(QStringLiteral("/silent"), silent);
    // Lowered to 300 ms so that the silent case ends quickly.
    TSelfUpdater::CheckTimeoutMs = 300;
    // Each failure ends with NothingDone and no window, without a message from DoUpdate itself.
    for (const char *path : {"/moved", "/missing", "/broken", "/silent"})
        EXPECT_EQ(check(QStringLiteral("1.0.0.0"), QString::fromLatin1(path)), UpdateResult::NothingDone) << path;
    // Zero requests to the target proves that the updater stopped at the 302.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")), 0); // the redirect was not followed

    // Nobody listening.
    QTcpServer closed;
    // Listening on port 0 picks a free port; closing it leaves a port on which nobody accepts, so
    // the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TSelfUpdater updater;
    // The download address and parameters are empty, which is enough because the check fails
    // before they would be used.
    EXPECT_EQ(updater.DoUpdate(QStringLiteral("1.0"), QStringLiteral("http://127.0.0.1:%1/info.txt").arg(port), QString(), {},
                               QStringLiteral("Corvatel.zip"), QString()),
              UpdateResult::NothingDone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // FCheckFailed tells an unreachable server apart from "no newer version"; the menu command
    // uses that to choose its message.
    EXPECT_TRUE(updater.FCheckFailed);
}

TEST_F(SelfUpdaterTest, OnlyAVerifiedHttpsServerIsAsked)
{
    // The same answer over plain HTTP is never even asked for.
    LocalHttpServer plain{200, "version=9.9.9.9"};
    TSelfUpdater updater;
    // Armed so that a wrongly shown offer is recorded and closed instead of blocking the test.
    declineOffer(); // should it come
    EXPECT_EQ(updater.DoUpdate(QStringLiteral("1.0"), plain.url(QStringLiteral("/info.txt")), QString(), {},
                               QStringLiteral("Corvatel.zip"), QString()),
              UpdateResult::NothingDone);
    driver.stop();
    pendingAction = nullptr;
    EXPECT_TRUE(offeredVersion.isEmpty());
    EXPECT_TRUE(updater.FCheckFailed);
    // No request reached the plain server, so the http address was refused before any connection.
    EXPECT_TRUE(plain.requests.isEmpty());

    // A server whose certificate nobody vouches for: the check fails as an unreachable one, and
    // so does a download from it.
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=9.9.9.9");
    server.setAnswer(QStringLiteral("/Corvatel.zip"), 200, UpdateArchive());
    // With the extra authority cleared, the loopback certificate cannot be verified.
    TSelfUpdater::SetExtraCaCertificates({});
    EXPECT_EQ(check(QStringLiteral("1.0.0.0")), UpdateResult::NothingDone);
    TSelfUpdater untrusted = updaterFor(QStringLiteral("/Corvatel.zip"));
    Attempt a = proceed(untrusted);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    // The server records only requests that got past TLS, so this shows that the handshake failed
    // for both the check and the download.
    EXPECT_TRUE(server.requests.isEmpty()); // no request got through the handshake
    EXPECT_TRUE(launches().isEmpty());
    // The failed download left no folder behind in the temporary folder.
    EXPECT_TRUE(tempEntries().isEmpty());

    // Trusted, the same server is asked.
    TSelfUpdater::SetExtraCaCertificates(TestTls::Authority());
    declineOffer();
    EXPECT_EQ(check(QStringLiteral("1.0.0.0")), UpdateResult::NothingDone);
    EXPECT_EQ(offeredVersion, QStringLiteral("New version 9.9.9.9 is available!"));
    // The download, too, only over HTTPS.
    TSelfUpdater overHttp;
    overHttp.FSetupName = QStringLiteral("Corvatel.zip");
    // An http download address; Proceed must refuse it without contacting the plain server.
    overHttp.FSetupURL = plain.url(QStringLiteral("/Corvatel.zip"));
    EXPECT_FALSE(proceed(overHttp).result);
    EXPECT_TRUE(plain.requests.isEmpty());
}

TEST_F(SelfUpdaterTest, AnInformationFileLongerThanTheCapIsAFailedCheck)
{
    // The cap is 64 KiB; atCap is exactly 65536 bytes in total, and overCap is one byte more.
    EXPECT_EQ(TSelfUpdater::InformationSizeCap, 64 * 1024);
    const QByteArray head = "version=9.9.9.9\r\ndescription=";
    const QByteArray atCap = head + QByteArray(64 * 1024 - head.size(), 'a');
    const QByteArray overCap = atCap + 'a';
    QByteArray huge = head + "short\r\n";
    // Lines of 1009 bytes are added until the body reaches 4 MiB; its head is a valid newer
    // version, so only the cap keeps it from being offered.
    while (huge.size() < 4 * 1024 * 1024)
        huge += "filler=" + QByteArray(1000, 'f') + "\r\n";
    const struct {
        const char *label;
        QByteArray body;
        bool announceLength;
        int chunkSize;
        bool offered;
    } cases[] = {
        {"exactly the cap", atCap, true, 0, true},
        {"one byte more", overCap, true, 0, false},
        {"one byte more, length not announced", overCap, false, 0, false},
        {"much more, in pieces, length not announced", huge, false, 256 * 1024, false},
    };
    for (const auto &c : cases) {
        LocalHttpServer::Answer answer;
        answer.body = c.body;
        answer.announceLength = c.announceLength;
        answer.chunkSize = c.chunkSize;
        // A 1 ms gap between pieces.
        answer.chunkDelayMs = 1;
        server.setAnswer(QStringLiteral("/info.txt"), answer);
        declineOffer();
        TSelfUpdater updater;
        EXPECT_EQ(updater.DoUpdate(QStringLiteral("1.0"), server.url(QStringLiteral("/info.txt")), QString(), {},
                                   QStringLiteral("Corvatel.zip"), QString()),
                  UpdateResult::NothingDone)
            << c.label;
        driver.stop();
        pendingAction = nullptr;
        // A body over the cap fails the check and is not offered; the body at the cap is offered
        // and the check did not fail.
        EXPECT_EQ(updater.FCheckFailed, !c.offered) << c.label;
        EXPECT_EQ(!offeredVersion.isEmpty(), c.offered) << c.label;
        // Never a compressed answer, whose inflated size no cap can see coming.
        EXPECT_EQ(server.header("Accept-Encoding", int(server.requests.size()) - 1), QByteArray("identity")) << c.label;
    }
    // Failed checks from DoUpdate show no message.
    EXPECT_TRUE(services.messageTexts().isEmpty());
}

TEST_F(SelfUpdaterTest, ProceedDownloadsExtractsAndStartsTheNewProgramElevated)
{
    const QByteArray zip = UpdateArchive();
    LocalHttpServer::Answer slow; // about half a second, so that progress is reported on the way
    slow.body = zip;
    slow.chunkSize = 1000;
    slow.chunkDelayMs = 25;
    server.setAnswer(QStringLiteral("/Corvatel.zip"), slow);

    // Proceed alone, without the check or the offer window.
    TSelfUpdater updater = updaterFor(QStringLiteral("/Corvatel.zip"));
    Attempt a = proceed(updater);
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.failures, 0);
    ASSERT_FALSE(a.progress.isEmpty());
    // Progress ends at 100 and started below it, so reports came while data was still arriving.
    EXPECT_EQ(a.progress.last(), 100);
    EXPECT_LT(a.progress.first(), 100) << QDebug::toString(a.progress).toStdString();
    // The reports never go down.
    EXPECT_TRUE(std::is_sorted(a.progress.begin(), a.progress.end()));
    EXPECT_EQ(readFile(archiveIn(updater)), zip); // kept for the new program, which removes the folder
    EXPECT_EQ(readFile(exeIn(updater)), NewProgram());
    // Extracted with the owner's execute permission set.
    EXPECT_TRUE(QFileInfo(exeIn(updater)).isExecutable());
    ASSERT_EQ(launches().size(), 1);
    // Launched straight from the download folder, with the updater's parameters unchanged.
    EXPECT_EQ(launches().at(0).text, exeIn(updater));
    EXPECT_EQ(launches().at(0).arguments, QStringList({QStringLiteral("setup"), QStringLiteral("/opt/My Apps/corvatel")}));
    // One request to end this program, counted by the fixture's hook instead of ending the test
    // process.
    EXPECT_EQ(terminateRequests, 1);

    // Another attempt downloads again into a fresh folder; without an announced length every
    // report says only that something is happening (-1), never 100 %.
    const QString firstFolder = updater.FDownloadFolder;
    // Without an announced length, DownloadPercent answers -1 for every report.
    slow.announceLength = false;
    server.setAnswer(QStringLiteral("/Corvatel.zip"), slow);
    Attempt again = proceed(updater);
    EXPECT_TRUE(again.result);
    // A repeated Proceed on the same updater makes a new folder and downloads again.
    EXPECT_NE(updater.FDownloadFolder, firstFolder);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/Corvatel.zip")), 2);
    EXPECT_FALSE(again.progress.isEmpty());
    EXPECT_EQ(again.progress.count(-1), again.progress.size());

    // Not elevated and not allowed to write the program's folder: the start goes through pkexec.
    services.clear();
    // Forced to "not elevated", so the start goes through pkexec.
    Elevation::SetOverride(false);
    EXPECT_TRUE(proceed(updater).result);
    ASSERT_EQ(launches().size(), 1);
    EXPECT_EQ(launches().at(0).text, QStringLiteral("pkexec"));
    // The last three arguments are the extracted program and its two parameters; the arguments
    // before them are not checked.
    EXPECT_EQ(launches().at(0).arguments.mid(launches().at(0).arguments.size() - 3),
              QStringList{exeIn(updater)} + updater.FParameters);
}

TEST_F(SelfUpdaterTest, TheDownloadHasNoTimeOut)
{
    // Data that comes more slowly than the check's time-out allows still completes the download.
    TSelfUpdater::CheckTimeoutMs = 100;
    // Two pieces of just over half the archive each (size / 2 + 1), 400 ms apart: four times the
    // check's 100 ms idle limit, yet the download completes.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), ArchiveInPieces(int(UpdateArchive().size() / 2 + 1), 400));
    TSelfUpdater updater = updaterFor(QStringLiteral("/Corvatel.zip"));
    Attempt a = proceed(updater);
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.failures, 0);
    EXPECT_EQ(readFile(exeIn(updater)), NewProgram());
}

TEST_F(SelfUpdaterTest, EveryFailedAttemptReportsOnceAndLeavesNoArchive)
{
    // Five bad answers: 404, 500 carrying a valid archive, a redirect, an archive without
    // Corvatel.exe, and 3000 bytes that are not an archive.
    server.setAnswer(QStringLiteral("/missing.zip"), 404, "not here");
    server.setAnswer(QStringLiteral("/error.zip"), 500, UpdateArchive());
    server.setAnswer(QStringLiteral("/moved.zip"), Redirect("/Corvatel.zip"));
    server.setAnswer(QStringLiteral("/noexe.zip"), 200, Archive().add("other.exe", "x", 8).bytes());
    server.setAnswer(QStringLiteral("/garbage.zip"), 200, QByteArray(3000, 'g'));
    for (const char *path : {"/missing.zip", "/error.zip", "/moved.zip", "/noexe.zip", "/garbage.zip"}) {
        TSelfUpdater updater = updaterFor(QString::fromLatin1(path));
        Attempt a = proceed(updater);
        EXPECT_FALSE(a.result) << path;
        EXPECT_EQ(a.failures, 1) << path;
        // The folder was made (its path is set) and then removed with its contents.
        EXPECT_FALSE(updater.FDownloadFolder.isEmpty()) << path;
        EXPECT_FALSE(QFileInfo::exists(updater.FDownloadFolder)) << path; // removed with what was in it
        EXPECT_TRUE(tempEntries().isEmpty()) << path;
    }
    // The redirect's target was never asked for.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/Corvatel.zip")), 0);
    EXPECT_TRUE(launches().isEmpty());
    EXPECT_EQ(terminateRequests, 0);
    // A valid archive for the two attempts below, so that only the archive's creation or the
    // launch can fail.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), 200, UpdateArchive());

    // An archive that cannot be created counts as a failed download.
    TSelfUpdater uncreatable = updaterFor(QStringLiteral("/Corvatel.zip"));
    // A folder part that does not exist inside the download folder, so the archive file cannot be
    // opened for writing.
    uncreatable.FSetupName = QStringLiteral("no such folder/Corvatel.zip");
    Attempt a = proceed(uncreatable);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    EXPECT_TRUE(tempEntries().isEmpty());

    // The new program cannot be started: a failure, and this program keeps running.
    RefusingServices refusing;
    // The refusing services replace the fixture's recording services only until the end of the
    // test.
    ScopedAppServices scoped(&refusing);
    TSelfUpdater refused = updaterFor(QStringLiteral("/Corvatel.zip"));
    a = proceed(refused);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    // Exactly one launch was tried and refused, and the updater did not request its own end.
    EXPECT_EQ(refusing.callsOf(RecordingServices::CallKind::LaunchProgram).size(), 1);
    EXPECT_EQ(terminateRequests, 0);
}

TEST_F(SelfUpdaterTest, TheDownloadGoesIntoAFreshFolderOfTheUsersOwn)
{
    server.setAnswer(QStringLiteral("/Corvatel.zip"), 200, UpdateArchive());
    // Whatever another user plants in the shared temporary folder is neither used nor touched.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/Corvatel.zip"));
    QDir().mkpath(QFileInfo(elsewhere).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, tempFolder + QStringLiteral("/Corvatel.zip")));
    TSelfUpdater updater = updaterFor(QStringLiteral("/Corvatel.zip"));
    EXPECT_TRUE(proceed(updater).result);
    EXPECT_TRUE(QFileInfo(tempFolder + QStringLiteral("/Corvatel.zip")).isSymLink());
    // The updater wrote into its own subfolder: the link is untouched and its target was never
    // created.
    EXPECT_FALSE(QFile::exists(elsewhere));
    const QFileInfo folder(updater.FDownloadFolder);
    // With XDG_RUNTIME_DIR unset by the fixture, the folder is made directly in TMPDIR.
    EXPECT_EQ(folder.absolutePath(), QFileInfo(tempFolder).absoluteFilePath());
    EXPECT_TRUE(folder.fileName().startsWith(QLatin1String("corvatel-update-")));
    // Mode 0700 and owned by the effective user: nobody else can enter it or replace what is in
    // it.
    EXPECT_EQ(ModeOf(updater.FDownloadFolder), 0700);
    EXPECT_EQ(folder.ownerId(), uint(geteuid()));
    EXPECT_EQ(readFile(archiveIn(updater)), UpdateArchive());

    // The user's runtime folder when it is theirs; another user's is passed over.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString inRuntime = TSelfUpdater::CreateDownloadFolder();
    EXPECT_EQ(QFileInfo(inRuntime).absolutePath(), QFileInfo(runtime).absoluteFilePath());
    EXPECT_EQ(ModeOf(inRuntime), 0700);
    // RemoveDownloadFolder removes the folder and its contents.
    RemoveDownloadFolder(inRuntime);
    EXPECT_FALSE(QFileInfo::exists(inRuntime));
    // One that others may write into as well is passed over: they could move the fresh folder
    // away and put one of their own in its place.
    for (const QFileDevice::Permissions shared : {QFileDevice::WriteOther, QFileDevice::WriteGroup}) {
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther | shared);
        const QString inShared = TSelfUpdater::CreateDownloadFolder();
        EXPECT_EQ(QFileInfo(inShared).absolutePath(), QFileInfo(tempFolder).absoluteFilePath());
        RemoveDownloadFolder(inShared);
    }
    // Back to 0700, so that below only the owner differs.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a test run as root can give the runtime folder to another user id; the updater must
    // then pass it over as well.
    if (geteuid() == 0 && chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0) {
        const QString notThere = TSelfUpdater::CreateDownloadFolder();
        EXPECT_EQ(QFileInfo(notThere).absolutePath(), QFileInfo(tempFolder).absoluteFilePath());
        RemoveDownloadFolder(notThere);
    }
    // Only a download folder is ever removed.
    RemoveDownloadFolder(runtime);
    EXPECT_TRUE(QFileInfo::exists(runtime));
}

TEST_F(SelfUpdaterTest, LaterDuringAStalledDownloadEndsItAtOnce)
{
    // The server sends the start of the archive, then nothing more for a long time.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), ArchiveInPieces(1000, 60000));
    PointAppObjectAtServer();
    AppObject().DownloadURL = server.url(QStringLiteral("/Corvatel.zip"));
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=3.4.0.0");

    // "Update Now", and "Later" a moment after the transfer has stalled.
    QElapsedTimer sinceLater;
    whenModal([&](QWidget *w) {
        // Scheduled before "Update Now" is clicked, because the click may not return until the
        // download ends; the timer is parented to w so it cannot fire once the window is gone.
        QTimer::singleShot(500, w, [&, w] {
            sinceLater.start();
            QTest::mouseClick(Child<QPushButton>(w, "btLater"), Qt::LeftButton);
        });
        // The download starts inside this click; the Later click must be handled by the event loop
        // while the transfer is stalled.
        QTest::mouseClick(Child<QPushButton>(w, "btUpdate"), Qt::LeftButton);
    });
    // A stand-in for a user who gives up: without the cancel, the server ends the transfer.
    bool stalledOn = false;
    // A guard: after 15 s it aborts the server's sockets so that a download ignoring Later still
    // ends, and stalledOn marks the failure.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        stalledOn = true;
        for (QTcpSocket *socket : server.findChildren<QTcpSocket *>())
            socket->abort();
    });
    giveUp.start(15000);
    // false: the check the user asked for, which shows its result.
    CheckForUpdatesNow(false);
    giveUp.stop();
    EXPECT_FALSE(stalledOn) << "the download went on after Later";
    // Valid only if the Later click actually ran.
    EXPECT_TRUE(sinceLater.isValid());
    // A download ended by Later is reported with the same message as a failed download.
    EXPECT_EQ(services.messageTexts(), QStringList{QStringLiteral("Updates are not available at this moment")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(launches().isEmpty());
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(SelfUpdaterTest, CancellingDuringTheDownloadDeletesThePartialArchive)
{
    // 500-byte pieces 20 ms apart, so several reports come before the end.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), ArchiveInPieces(500, 20));
    TSelfUpdater updater = updaterFor(QStringLiteral("/Corvatel.zip"));
    // Cancels once three reports have been seen; exactly three reports show that cancel is asked
    // after each report and obeyed at once.
    Attempt a = proceed(updater, [](int reports) { return reports >= 3; });
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    EXPECT_EQ(a.progress.size(), 3);
    EXPECT_LT(a.progress.last(), 100);
    // The flag is cleared once the attempt ends, even a cancelled one; the fixture sets it false
    // before each test.
    EXPECT_FALSE(UpdateDownloadActive);
    EXPECT_FALSE(QFileInfo::exists(updater.FDownloadFolder));
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_TRUE(launches().isEmpty());
}

TEST_F(SelfUpdaterTest, TheOfferWindowClosesWithTheRightResult)
{
    // Passed as the offer's operation; if it ran, a decline would have started the update.
    const auto neverRuns = [](const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &) {
        ADD_FAILURE() << "the update ran";
        return false;
    };
    // Escape, "Later" and the close box decline.
    const std::function<void(QWidget *)> declines[] = {
        [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); },
        [](QWidget *w) { QTest::mouseClick(Child<QPushButton>(w, "btLater"), Qt::LeftButton); },
        [](QWidget *w) { w->close(); },
    };
    // Each way of declining closes the offer with 2; the arguments after the version are the
    // description, the operation, the link text, the link address and whether this is a major
    // upgrade.
    for (const auto &decline : declines) {
        whenModal(decline);
        EXPECT_EQ(TfmSelfUpdate::ShowUpdate(QStringLiteral("3.4"), QString(), neverRuns, QString(), QString(), false), 2);
    }

    // "Later" during the download: the window stays open until the download has ended, then
    // closes with the failure result.
    bool visibleAfterCancel = false;
    // The operation as the window runs it: it reports 0 to 100 in steps of 10, clicks Later at 30
    // and asks cancel after each step.
    const auto downloading = [&](const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel,
                                 const TUpdateFailureProc &failure) {
        QWidget *w = QApplication::activeModalWidget();
        // The update button is disabled while the operation runs, so a second click cannot start
        // another one.
        EXPECT_FALSE(Child<QPushButton>(w, "btUpdate")->isEnabled());
        for (int i = 0; i <= 100; i += 10) {
            progress(i);
            EXPECT_TRUE(Child<QProgressBar>(w, "ProgressBar1")->isVisible());
            EXPECT_EQ(Child<QProgressBar>(w, "ProgressBar1")->value(), i);
            if (i == 30)
                QTest::mouseClick(Child<QPushButton>(w, "btLater"), Qt::LeftButton);
            // Cancel turns true after the Later click; the window must still be visible then, and
            // its result becomes 3 once failure() is called and the operation returns false.
            if (cancel()) {
                visibleAfterCancel = w->isVisible();
                failure();
                return false;
            }
        }
        return true;
    };
    whenModal([](QWidget *w) {
        // The bar is hidden until the update starts.
        EXPECT_TRUE(Child<QProgressBar>(w, "ProgressBar1")->isHidden());
        QTest::mouseClick(Child<QPushButton>(w, "btUpdate"), Qt::LeftButton);
    });
    EXPECT_EQ(TfmSelfUpdate::ShowUpdate(QStringLiteral("3.4"), QString(), downloading, QString(), QString(), false), 3);
    EXPECT_TRUE(visibleAfterCancel);

    // Started: 1. As an upgrade offer the answer is always 2.
    const auto starts = [](const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &) { return true; };
    // Return presses the default button, "Update Now"; an operation returning true gives 1.
    whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(TfmSelfUpdate::ShowUpdate(QStringLiteral("3.4"), QString(), starts, QString(), QString(), false), 1);
    QString upgradeButton, upgradeText;
    whenModal([&](QWidget *w) {
        upgradeButton = Child<QPushButton>(w, "btUpdate")->text();
        upgradeText = Child<QPlainTextEdit>(w, "meDescription")->toPlainText();
        QTest::mouseClick(Child<QPushButton>(w, "btUpdate"), Qt::LeftButton);
    });
    // As a major upgrade the button reads "Learn more", a line is added to the description, and
    // the result is 2 even though the operation returned true.
    EXPECT_EQ(TfmSelfUpdate::ShowUpdate(QStringLiteral("4.0"), QStringLiteral("Major"), starts, QString(), QString(), true), 2);
    EXPECT_EQ(upgradeButton, QStringLiteral("Learn more"));
    EXPECT_EQ(upgradeText, QStringLiteral("Major\nThis is the major version upgrade. Please click the link below to upgrade"));
}

TEST_F(SelfUpdaterTest, TheOfferShowsItsTextsAndLink)
{
    TfmSelfUpdate window;
    // Prepare fills the window without showing it; a null operation is allowed for checking the
    // texts.
    window.Prepare(QStringLiteral("3.4.0.0"), QStringLiteral("Line one\nLine two\r\nLine three"), nullptr,
                   QStringLiteral("Download page"), QStringLiteral("https://example.invalid/download"), false);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Auto Update"));
    // LF and CRLF both break lines, giving three blocks, not four.
    EXPECT_EQ(Child<QPlainTextEdit>(&window, "meDescription")->document()->blockCount(), 3);
    EXPECT_TRUE(Child<QPlainTextEdit>(&window, "meDescription")->isReadOnly());
    EXPECT_TRUE(Child<QPushButton>(&window, "btUpdate")->isDefault());
    QLabel *www = Child<QLabel>(&window, "www");
    EXPECT_EQ(www->text(), QStringLiteral("Download page"));
    // The label carries no tooltip when an address is given.
    EXPECT_TRUE(www->toolTip().isEmpty());
    // Progress of unknown length shows activity; a known one its percentage.
    auto *bar = Child<QProgressBar>(&window, "ProgressBar1");
    // -1 sets the maximum to 0, so the bar shows activity; a percentage sets the range back to 0
    // to 100.
    window.ProgressStatus(-1);
    EXPECT_EQ(bar->maximum(), 0);
    window.ProgressStatus(40);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 40);

    // Shown so that the Enter and Leave events reach the label.
    window.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(www, &enter);
    // The link turns bold while the mouse is over it and stays underlined when the mouse leaves.
    EXPECT_TRUE(www->font().bold());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(www, &leave);
    EXPECT_FALSE(www->font().bold());
    EXPECT_TRUE(www->font().underline());
    QTest::mouseClick(www, Qt::LeftButton);
    // The address is opened through the services, which record it instead of starting a browser.
    EXPECT_EQ(services.openedTargets(), QStringList{QStringLiteral("https://example.invalid/download")});

    // Without an address the link's text is opened.
    window.Prepare(QStringLiteral("3.4.0.0"), QString(), nullptr, QStringLiteral("https://example.invalid/text"), QString(), false);
    QTest::mouseClick(www, Qt::LeftButton);
    EXPECT_EQ(services.openedTargets().last(), QStringLiteral("https://example.invalid/text"));

    // The major-version offer's operation opens the upgrade page.
    TSelfUpdater updater;
    updater.FUpgradeURL = QStringLiteral("https://example.invalid/upgrade");
    updater.FUpgradeParameters = QStringLiteral("?from=3");
    // LearnMore ignores its callbacks, opens the upgrade address with the parameters appended, and
    // answers true.
    EXPECT_TRUE(updater.LearnMore({}, {}, {}));
    EXPECT_EQ(services.openedTargets().last(), QStringLiteral("https://example.invalid/upgrade?from=3"));

    // Only the first "%s" of the version message is filled; other "%" codes stay as they are.
    EXPECT_EQ(FormatVersionMessage(QStringLiteral("%d: %s %s 100%"), QStringLiteral("3.4")), QStringLiteral("%d: 3.4 %s 100%"));
    EXPECT_EQ(FormatVersionMessage(QStringLiteral("No code"), QStringLiteral("3.4")), QStringLiteral("No code"));
}

TEST_F(SelfUpdaterTest, ACatalogTranslatesTheOfferInTheSameShowing)
{
    // Reset and named first so that catalogs left by other tests play no part.
    ResetTranslator();
    SetTranslatorAppName(QStringLiteral("Corvatel"));
    // Sections name the forms and numbers name their texts; non-ASCII entries are written as UTF-8
    // bytes. "\xC3\xBC" "fen" is split because a hex escape would otherwise also take the hex
    // digit 'f' that follows.
    writeFile(dir.filePath(QStringLiteral("xx.lng")),
              "[TfmSelfUpdate]\n31001=Aktualisierung\n31002=Neue Version %s ist da! %d%\n31004=Jetzt\n31005=Sp\xC3\xA4ter\n"
              "31006=Aktuell\n31007=Nicht verf\xC3\xBCgbar\n[TfmUpdateCheck]\n64005=Pr\xC3\xBC" "fen\n"
              "64001=Aktualisieren?\n64002=Jetzt suchen?\n64003=Leise suchen\n64004=Erinnern\n64006=Schliessen\n");
    // The folder path needs its trailing slash; "xx" selects xx.lng.
    AddTranslationPath(dir.path() + QLatin1Char('/'))->SetLanguage(QStringLiteral("xx"));
    {
        TfmSelfUpdate window;
        window.Prepare(QStringLiteral("3.4.0.0"), QString(), nullptr, QString(), QString(), false);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Aktualisierung"));
        // Only %s is filled in the translated text; "%d%" stays, as with FormatVersionMessage.
        EXPECT_EQ(Child<QLabel>(&window, "laVersion")->text(), QStringLiteral("Neue Version 3.4.0.0 ist da! %d%"));
        EXPECT_EQ(Child<QPushButton>(&window, "btUpdate")->text(), QStringLiteral("Jetzt"));
        EXPECT_EQ(Child<QPushButton>(&window, "btLater")->text(), QString::fromUtf8("Sp\xC3\xA4ter"));
        // The static result text is translated too, by entry 31006.
        EXPECT_EQ(TfmSelfUpdate::FirstResultText(), QStringLiteral("Aktuell"));
        // The question window takes its texts from its own section.
        TfmUpdateCheck question;
        EXPECT_EQ(Child<QPushButton>(&question, "btCheck")->text(), QString::fromUtf8("Pr\xC3\xBC" "fen"));
        EXPECT_EQ(question.windowTitle(), QStringLiteral("Aktualisieren?"));
        EXPECT_EQ(Child<QLabel>(&question, "laMessage")->text(), QStringLiteral("Jetzt suchen?"));
        EXPECT_EQ(Child<QCheckBox>(&question, "ckDoQuietly")->text(), QStringLiteral("Leise suchen"));
        EXPECT_EQ(Child<QCheckBox>(&question, "ckDoChecks")->text(), QStringLiteral("Erinnern"));
        EXPECT_EQ(Child<QPushButton>(&question, "btClose")->text(), QStringLiteral("Schliessen"));
    }
    // The test expects the translator to hold no translated forms once both windows are destroyed
    // at the end of the block.
    EXPECT_TRUE(TranslatorInstance()->TranslatedForms().isEmpty());
    // Reset again so that later tests see the English texts.
    ResetTranslator();
}

TEST_F(SelfUpdaterTest, TheQuestionDialogReturnsItsSettings)
{
    // Both settings start true.
    TUpdateSettings settings{true, true};
    whenModal([](QWidget *w) {
        Child<QCheckBox>(w, "ckDoChecks")->setChecked(false);
        Child<QCheckBox>(w, "ckDoQuietly")->setChecked(false);
        QTest::mouseClick(Child<QPushButton>(w, "btClose"), Qt::LeftButton);
    });
    // "Close" returns false but stores the unchecked boxes.
    EXPECT_FALSE(TfmUpdateCheck::CheckForUpdate(settings));
    EXPECT_FALSE(settings.DoChecks);
    EXPECT_FALSE(settings.DoQuietly);

    whenModal([](QWidget *w) {
        Child<QCheckBox>(w, "ckDoQuietly")->setChecked(true);
        w->close(); // the close box: settings unchanged
    });
    // The close box returns false and leaves the settings as they were: DoQuietly stays false
    // although its box was checked.
    EXPECT_FALSE(TfmUpdateCheck::CheckForUpdate(settings));
    EXPECT_FALSE(settings.DoQuietly);

    whenModal([](QWidget *w) {
        Child<QCheckBox>(w, "ckDoChecks")->setChecked(true);
        QTest::keyClick(w, Qt::Key_Return);
    });
    // Return presses "Check": the call returns true and the changed box is stored.
    EXPECT_TRUE(TfmUpdateCheck::CheckForUpdate(settings));
    EXPECT_TRUE(settings.DoChecks);
}

TEST_F(SelfUpdaterTest, TheMenuCommandShowsTheResultOrThatTheServerCouldNotBeReached)
{
    PointAppObjectAtServer();

    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=3.3.0.0");
    // The same version gives the "up to date" message.
    CheckForUpdatesNow(false);
    EXPECT_EQ(services.messageTexts(), QStringList{QStringLiteral("The application is up to date")});
    // The message box's flags are compared with the value the updater passes for this message.
    EXPECT_EQ(services.callsOf(RecordingServices::CallKind::MessageBox).at(0).flags, 64);
    // A quiet check adds no message: the count stays at one.
    CheckForUpdatesNow(true);
    EXPECT_EQ(services.messageTexts().size(), 1);

    // The check the user asked for and that could not reach the server says so; a quiet one
    // says nothing.
    const QString unreachable =
        QStringLiteral("The update server could not be reached. Please check your internet connection and try again.");
    // A 404 or 500 information file counts as unreachable, not as "no update".
    for (const int status : {404, 500}) {
        services.clear();
        server.setAnswer(QStringLiteral("/info.txt"), status, "");
        CheckForUpdatesNow(false);
        EXPECT_EQ(services.messageTexts(), QStringList{unreachable}) << status;
        CheckForUpdatesNow(true);
        EXPECT_EQ(services.messageTexts().size(), 1) << status;
    }
    services.clear();
    // Nothing listens on port 1, so the connection fails.
    AppObject().VersionURL = QStringLiteral("https://127.0.0.1:1/info.txt"); // nobody listens there
    CheckForUpdatesNow(false);
    EXPECT_EQ(services.messageTexts(), QStringList{unreachable});
    // The addresses are restored for the offer cases below.
    PointAppObjectAtServer();
    services.clear();

    // Offered, and the download fails: the window closes with the failure, then the message.
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=3.4.0.0");
    // The offer is accepted, and the archive answers 500, so the download fails.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), 500, "");
    acceptOffer();
    CheckForUpdatesNow(false);
    // The message appears after the offer window has closed with its failure result.
    EXPECT_EQ(services.messageTexts(), QStringList{QStringLiteral("Updates are not available at this moment")});

    // Declined: nothing.
    services.clear();
    declineOffer();
    CheckForUpdatesNow(false);
    EXPECT_TRUE(services.messageTexts().isEmpty());
}

TEST_F(SelfUpdaterTest, AWholeUpdateReplacesTheInstalledProgramAndRestartsIt)
{
    // The installed program: a small executable in a folder with a blank in its name.
    const QString installed = dir.filePath(QStringLiteral("My Apps/corvatel"));
    QDir().mkpath(QFileInfo(installed).absolutePath());
    writeFile(installed, "#!/bin/sh\necho old version\n");
    QFile::setPermissions(installed, QFile::permissions(installed) | QFileDevice::ExeOwner);

    PointAppObjectAtServer();
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=3.4.0.0\r\ndescription=Faster loading\r\n");
    // 2000-byte pieces 2 ms apart, which gives several progress values quickly.
    server.setAnswer(QStringLiteral("/Corvatel.zip"), ArchiveInPieces(2000, 2));

    // Check, offer, download with progress, extraction, elevated start, end of this program.
    QList<int> shownProgress;
    whenModal([&](QWidget *w) {
        auto *bar = Child<QProgressBar>(w, "ProgressBar1");
        // Every value the bar shows is recorded; the last must be 100.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { shownProgress.append(v); });
        QTest::mouseClick(Child<QPushButton>(w, "btUpdate"), Qt::LeftButton);
    });
    CheckForUpdatesNow(false);
    EXPECT_TRUE(services.messageTexts().isEmpty());
    EXPECT_EQ(terminateRequests, 1);
    ASSERT_FALSE(shownProgress.isEmpty());
    EXPECT_EQ(shownProgress.last(), 100);
    ASSERT_EQ(launches().size(), 1);
    const RecordingServices::Call start = launches().at(0);
    EXPECT_EQ(QFileInfo(start.text).fileName(), QStringLiteral("Corvatel.exe"));
    // The start is from a fresh "corvatel-update-" folder inside the temporary folder.
    EXPECT_TRUE(QFileInfo(start.text).absolutePath().startsWith(QFileInfo(tempFolder).absoluteFilePath() + QStringLiteral("/corvatel-update-")));
    // DoUpdate from the application object names the running program, here the test binary, as the
    // one to replace.
    EXPECT_EQ(start.arguments, QStringList({QStringLiteral("setup"), QCoreApplication::applicationFilePath()}));

    // The new program's replacement step, pointed at the installed copy; the download folder
    // goes with it.
    services.clear();
    // The replacement step is run here with the installed copy in place of the test binary, as the
    // new program would run it with the arguments it was started with.
    EXPECT_EQ(RunReplacementStep({start.arguments.at(0), installed}, start.text), ReplacementStep::Done);
    // The download folder goes away with the step, so nothing remains in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(start.text).absolutePath()));
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_EQ(readFile(installed), NewProgram());
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    // The old program is kept beside the new one under the name installed + "_previous.exe".
    EXPECT_EQ(readFile(installed + QStringLiteral("_previous.exe")), QByteArray("#!/bin/sh\necho old version\n"));
    ASSERT_EQ(launches().size(), 1);
    // The replaced program is started without arguments.
    EXPECT_EQ(launches().at(0).text, installed);
    EXPECT_TRUE(launches().at(0).arguments.isEmpty());
}

TEST_F(SelfUpdaterTest, ThePeriodicCheckKeepsItsDayAndAsksOnlyWhenItShould)
{
    // Noon of a fixed day; the integer part of EncodeDate is the day number the store keeps.
    Clock::SetFixed(EncodeDate(2024, 6, 15) + 0.5);
    const int today = int(EncodeDate(2024, 6, 15));
    MemoryStore storage;
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=1.0.0.0");
    const auto run = [&](bool silent, bool atstart) { periodicCheck(silent, atstart, storage); };

    // Checked five days ago: a silent check is not due.
    storage.WriteString(QStringLiteral("lastupdate"), QString::number(today - 5));
    run(true, true);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")), 0);

    // Due, at start, quietly: no question, no message, the day is kept.
    storage.WriteString(QStringLiteral("lastupdate"), QStringLiteral("not a number"));
    storage.WriteBoolean(QStringLiteral("checkupdatesquietly"), true);
    run(true, true);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")), 1);
    EXPECT_TRUE(services.messageTexts().isEmpty());
    EXPECT_EQ(storage.ReadString(QStringLiteral("lastupdate"), QString()), QString::number(today));
    // One flush stores the new day.
    EXPECT_EQ(storage.flushes, 1);

    // From the user: the question comes first; "Close" stores the boxes and the day, no check.
    storage.WriteString(QStringLiteral("lastupdate"), QString::number(today - 40));
    whenModal([](QWidget *w) {
        Child<QCheckBox>(w, "ckDoQuietly")->setChecked(false);
        QTest::mouseClick(Child<QPushButton>(w, "btClose"), Qt::LeftButton);
    });
    run(false, false);
    // Still one request: "Close" stored the boxes and the day without checking.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")), 1);
    EXPECT_FALSE(storage.ReadBoolean(QStringLiteral("checkupdatesquietly"), true));
    EXPECT_EQ(storage.ReadString(QStringLiteral("lastupdate"), QString()), QString::number(today));

    // "Check": the check runs and its result is shown.
    whenModal([](QWidget *w) { QTest::mouseClick(Child<QPushButton>(w, "btCheck"), Qt::LeftButton); });
    run(false, false);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")), 2);
    EXPECT_EQ(services.messageTexts(), QStringList{QStringLiteral("The application is up to date")});
    // The fixed clock would otherwise stay in place for later tests.
    Clock::Reset();
}

TEST_F(SelfUpdaterTest, ThePeriodicCheckAsksChecksAndTellsByItsKind)
{
    Clock::SetFixed(EncodeDate(2024, 6, 15) + 0.5);
    const int today = int(EncodeDate(2024, 6, 15));
    server.setAnswer(QStringLiteral("/info.txt"), 200, "version=1.0.0.0");
    // Every kind of check that is due, with "Check" pressed whenever the question comes.
    const struct {
        bool silent, atstart, quietly;
        // Every case is due (forty days ago). Non-silent checks ask, check and tell; a silent
        // check at start runs quietly only when the quiet flag is set; a silent check not at start
        // asks only when the flag is clear.
        bool asks, checks, tells;
    } cases[] = {
        {false, false, false, true, true, true}, {false, false, true, true, true, true},
        {false, true, false, true, true, true},  {false, true, true, true, true, true},
        {true, true, true, false, true, false},  {true, true, false, false, false, false},
        {true, false, true, false, false, false}, {true, false, false, true, true, true},
    };
    for (const auto &c : cases) {
        const std::string label = "silent " + std::to_string(c.silent) + ", at start " + std::to_string(c.atstart) +
                                  ", quietly " + std::to_string(c.quietly);
        MemoryStore storage;
        storage.WriteString(QStringLiteral("lastupdate"), QString::number(today - 40));
        storage.WriteBoolean(QStringLiteral("checkupdatesquietly"), c.quietly);
        services.clear();
        const int before = server.requestsFor(QStringLiteral("/info.txt"));
        bool asked = false;
        whenModal([&](QWidget *w) {
            asked = true;
            QTest::mouseClick(Child<QPushButton>(w, "btCheck"), Qt::LeftButton);
        });
        periodicCheck(c.silent, c.atstart, storage);
        // Disarmed because the silent cases show no question.
        driver.stop();
        pendingAction = nullptr;
        EXPECT_EQ(asked, c.asks) << label;
        EXPECT_EQ(server.requestsFor(QStringLiteral("/info.txt")) - before, c.checks ? 1 : 0) << label;
        EXPECT_EQ(services.messageTexts(), c.tells ? QStringList{QStringLiteral("The application is up to date")} : QStringList())
            << label;
        // The day is stored only when a check ran.
        EXPECT_EQ(storage.ReadString(QStringLiteral("lastupdate"), QString()), QString::number(c.checks ? today : today - 40))
            << label;
    }

    // A quiet check at start that cannot reach the server stays silent; one the user was asked
    // about says so.
    server.setAnswer(QStringLiteral("/info.txt"), 500, "");
    // The storage has no day, and the information file answers 500.
    for (const bool silent : {true, false}) {
        MemoryStore storage;
        storage.WriteBoolean(QStringLiteral("checkupdatesquietly"), true);
        services.clear();
        if (!silent)
            whenModal([](QWidget *w) { QTest::mouseClick(Child<QPushButton>(w, "btCheck"), Qt::LeftButton); });
        periodicCheck(silent, true, storage);
        driver.stop();
        pendingAction = nullptr;
        // The quiet check at start shows nothing; the check that asked the question reports the
        // unreachable server once.
        EXPECT_EQ(services.messageTexts().size(), silent ? 0 : 1) << silent;
    }
    Clock::Reset();
}

// The download folder's name must stay ours until the elevated program has started from it: its
// parent is a folder of the user's own that nobody else may write, else one under the user's
// own cache folder.
TEST_F(SelfUpdaterTest, TheDownloadFolderIsMadeOnlyWhereNobodyElseCanTakeItsName)
{
    // The fixture pointed XDG_CACHE_HOME here.
    const QString cache = dir.filePath(QStringLiteral("cache")); // the fixture's cache folder
    const QString shared = dir.filePath(QStringLiteral("shared tmp"));
    QDir().mkpath(shared);
    qputenv("TMPDIR", QFile::encodeName(shared));
    // World-writable, world-writable with the sticky bit, and group-writable: each makes TMPDIR
    // unfit, and the folder is made under the cache folder instead.
    for (const mode_t mode : {mode_t(0777), mode_t(01777), mode_t(0775)}) {
        ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), mode), 0);
        const QString made = TSelfUpdater::CreateDownloadFolder();
        EXPECT_EQ(QFileInfo(made).absolutePath(), QFileInfo(cache).absoluteFilePath()) << std::oct << mode;
        EXPECT_EQ(ModeOf(made), 0700);
        // The cache folder itself was created with 0700.
        EXPECT_EQ(ModeOf(cache), 0700); // made for the purpose, for the user alone
        RemoveDownloadFolder(made);
        EXPECT_FALSE(QFileInfo::exists(made));
    }
    // A private folder of the user's own, but on a way that others may change: inside a folder
    // its group may write, or reached through a link in such a folder (or in another user's).
    // They could move it away, or point the link elsewhere, before the elevated program starts.
    const QString own = dir.filePath(QStringLiteral("own"));
    // own/tmp is private; group/ is writable by its group.
    QDir().mkpath(own + QStringLiteral("/tmp"));
    QDir().mkpath(dir.filePath(QStringLiteral("group/tmp")));
    QDir().mkpath(dir.filePath(QStringLiteral("others")));
    // others/link leads to own; others is given to another user id when the test runs as root, and
    // is made world-writable otherwise.
    ASSERT_TRUE(QFile::link(own, dir.filePath(QStringLiteral("others/link"))));
    ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("group"))).constData(), 0775), 0);
    const bool root = geteuid() == 0 && chown(QFile::encodeName(dir.filePath(QStringLiteral("others"))).constData(), 65534, 65534) == 0;
    if (!root)
        ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("others"))).constData(), 0777), 0);
    // Each variable in turn points at a private tmp reached through a folder others may change;
    // XDG_RUNTIME_DIR is unset again after each round.
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        for (const char *way : {"group/tmp", "others/link/tmp"}) {
            const QString tmp = dir.filePath(QLatin1String(way));
            ASSERT_EQ(chmod(QFile::encodeName(tmp).constData(), 0700), 0);
            qputenv(variable, QFile::encodeName(tmp));
            const QString made = TSelfUpdater::CreateDownloadFolder();
            // Elsewhere, or by a way that does not pass there.
            EXPECT_FALSE(made.isEmpty()) << variable << " " << way;
            EXPECT_FALSE(made.startsWith(dir.filePath(QStringLiteral("group")))
                         || made.startsWith(dir.filePath(QStringLiteral("others"))))
                << variable << " " << way << ": " << made.toStdString();
            RemoveDownloadFolder(made);
            EXPECT_FALSE(QFileInfo::exists(made)) << variable << " " << way;
        }
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared));
    }

    // A cache folder that others may write is no place either: no download at all.
    ASSERT_EQ(chmod(QFile::encodeName(cache).constData(), 0777), 0);
    EXPECT_EQ(TSelfUpdater::CreateDownloadFolder(), QString());
    server.setAnswer(QStringLiteral("/Corvatel.zip"), 200, UpdateArchive());
    TSelfUpdater updater = updaterFor(QStringLiteral("/Corvatel.zip"));
    Attempt a = proceed(updater);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    // Proceed fails before asking for the archive and writes nothing into shared.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/Corvatel.zip")), 0);
    EXPECT_TRUE(QDir(shared).isEmpty());
}

// An archive that never ends stops once it is larger than any archive of one program can be,
// with the usual failure; without an announced length the bar shows activity, never 100 %.
TEST_F(SelfUpdaterTest, AnEndlessArchiveStopsPastTheCapWithTheFailure)
{
    // Lowered to 64 KiB so that an endless body passes it quickly; restored at the end of the
    // test.
    const qint64 savedCap = TSelfUpdater::ExtractSizeCap;
    TSelfUpdater::ExtractSizeCap = 64 * 1024;
    LocalHttpServer::Answer endless;
    endless.body = QByteArray(64 * 1024, 'e');
    endless.announceLength = false;
    endless.chunkSize = 16 * 1024;
    endless.chunkDelayMs = 10; // past the cap and its margin in about a second
    // The body repeats without end and without an announced length.
    endless.endless = true;
    server.setAnswer(QStringLiteral("/endless.zip"), endless);
    bool stalledOn = false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // A guard: after 20 s it aborts the server's sockets so that a download that does not stop
    // still ends, and stalledOn marks the failure.
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        stalledOn = true;
        for (QTcpSocket *socket : server.findChildren<QTcpSocket *>())
            socket->abort();
    });
    giveUp.start(20000);
    TSelfUpdater updater = updaterFor(QStringLiteral("/endless.zip"));
    Attempt a = proceed(updater);
    giveUp.stop();
    EXPECT_FALSE(stalledOn) << "the download went on without end";
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    EXPECT_FALSE(a.progress.isEmpty());
    // Without a length no report is 100, only activity.
    EXPECT_FALSE(a.progress.contains(100));
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_TRUE(launches().isEmpty());

    // An announced length past the cap is refused as soon as it is announced.
    LocalHttpServer::Answer large;
    // 4 MiB announced in 16 KiB pieces 50 ms apart: 256 pieces, about 12.8 s in all.
    large.body = QByteArray(4 * 1024 * 1024, 'l');
    large.chunkSize = 16 * 1024;
    large.chunkDelayMs = 50;
    server.setAnswer(QStringLiteral("/large.zip"), large);
    QElapsedTimer took;
    took.start();
    TSelfUpdater announced = updaterFor(QStringLiteral("/large.zip"));
    a = proceed(announced);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    // Refused well before the whole body could arrive.
    EXPECT_LT(took.elapsed(), 5000); // the whole answer would take 13 s
    EXPECT_TRUE(tempEntries().isEmpty());

    // A small announced length followed by an endless body: the attempt ends all the same.
    LocalHttpServer::Answer lying = endless;
    // The extra header announces 1000 bytes in front of the endless body.
    lying.extraHeaders = "Content-Length: 1000\r\n";
    server.setAnswer(QStringLiteral("/lying.zip"), lying);
    giveUp.start(20000);
    TSelfUpdater lied = updaterFor(QStringLiteral("/lying.zip"));
    a = proceed(lied);
    giveUp.stop();
    EXPECT_FALSE(stalledOn) << "the download went on without end";
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.failures, 1);
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_TRUE(launches().isEmpty());
    // The cap is restored here, so an assertion that stops the test early leaves it lowered.
    TSelfUpdater::ExtractSizeCap = savedCap;
}

// An information file that trickles in, or never ends, ends the check at its overall limit, and
// the program answers meanwhile: another "Check For Updates" does not start a second check.
TEST_F(SelfUpdaterTest, ATricklingInformationFileEndsTheCheckAtItsOverallLimit)
{
    // A 1.5 s overall limit for the check.
    TSelfUpdater::CheckTotalTimeoutMs = 1500;
    LocalHttpServer::Answer trickle;
    // About 230 bytes sent one byte every 100 ms, which would take over 20 s; the 15 s idle limit
    // never fires because a byte always comes within 100 ms.
    trickle.body = "version=9.9.9.9\r\ndescription=" + QByteArray(200, 'd');
    trickle.chunkSize = 1;
    trickle.chunkDelayMs = 100; // the idle limit never comes
    LocalHttpServer::Answer endless = trickle;
    endless.announceLength = false;
    endless.endless = true;
    server.setAnswer(QStringLiteral("/trickle.txt"), trickle);
    server.setAnswer(QStringLiteral("/endless.txt"), endless);
    for (const char *path : {"/trickle.txt", "/endless.txt"}) {
        bool stalledOn = false;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // A guard: after 12 s it aborts the sockets so that a check without an overall limit still
        // ends.
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            stalledOn = true;
            for (QTcpSocket *socket : server.findChildren<QTcpSocket *>())
                socket->abort();
            declineOffer(); // the cut answer may count as whole
        });
        giveUp.start(12000);
        // Meanwhile the user asks again.
        int secondResult = -1;
        // 300 ms in, from within the first check's waiting, a second check of the same path is
        // started.
        QTimer::singleShot(300, [&] { secondResult = check(QStringLiteral("1.0.0.0"), QString::fromLatin1(path)); });
        declineOffer(); // should it come
        QElapsedTimer took;
        took.start();
        TSelfUpdater updater;
        const int result = updater.DoUpdate(QStringLiteral("1.0.0.0"), server.url(QString::fromLatin1(path)), QString(), {},
                                            QStringLiteral("Corvatel.zip"), QString());
        giveUp.stop();
        driver.stop();
        pendingAction = nullptr;
        EXPECT_FALSE(stalledOn) << path;
        EXPECT_EQ(result, UpdateResult::NothingDone) << path;
        EXPECT_TRUE(updater.FCheckFailed) << path;
        // The check ended near its 1.5 s limit, well before the whole body could arrive.
        EXPECT_LT(took.elapsed(), 6000) << path;
        EXPECT_TRUE(offeredVersion.isEmpty()) << path;
        // The second check returned NothingDone while the first was running.
        EXPECT_EQ(secondResult, UpdateResult::NothingDone) << path;
        EXPECT_EQ(server.requestsFor(QString::fromLatin1(path)), 1) << path; // no second check ran
    }
}
