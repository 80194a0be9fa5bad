#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "selfupdate/SelfUpdater.h"
#include "tests/selfupdate/SelfUpdateTestSupport.h"
#include "platform/FileReplace.h"
#include "tests/platform/zip/ZipFixture.h"
#include "tests/support/NameExchange.h"

using ZipFixture::Archive;

namespace {

const QByteArray kNewProgram = "#!/bin/sh\necho new version\n";

} // namespace

class SelfReplacementTest : public SelfUpdateFixture
{
protected:
    QString archiveWith(const Archive &archive, const QString &name = QStringLiteral("Corvatel.zip"))
    {
        const QString path = tempFolder + QLatin1Char('/') + name;
        writeFile(path, archive.bytes());
        return path;
    }
    QString exePath() const { return tempFolder + QStringLiteral("/Corvatel.exe"); }
};

TEST_F(SelfReplacementTest, ExtractsTheTopLevelExecutableStoredOrDeflated)
{
    for (quint16 method : {0, 8}) {
        Archive a;
        a.add("readme.txt", "notes", 8).add("CORVATEL.EXE", kNewProgram, method);
        const QString exe = ExtractUpdateExe(archiveWith(a));
        EXPECT_EQ(exe, exePath()) << method;
        EXPECT_EQ(readFile(exePath()), kNewProgram) << method;
        EXPECT_TRUE(QFileInfo(exePath()).isExecutable());
    }
    // A file name without an extension gets ".exe" appended; dots in folders do not count.
    QDir().mkpath(tempFolder + QStringLiteral("/v1.2"));
    Archive b;
    b.add("update.exe", "payload", 8);
    EXPECT_EQ(ExtractUpdateExe(archiveWith(b, QStringLiteral("v1.2/update"))), tempFolder + QStringLiteral("/v1.2/update.exe"));
}

TEST_F(SelfReplacementTest, YieldsNothingWithoutAUsableExecutable)
{
    Archive nested;
    nested.add("bin/Corvatel.exe", kNewProgram, 8);
    Archive folder;
    folder.folder("Corvatel.exe");
    Archive bzip;
    bzip.add("Corvatel.exe", kNewProgram, 12);
    Archive badCrc;
    badCrc.add("Corvatel.exe", kNewProgram, 8);
    badCrc.entries.back().badCrc = true;
    Archive described; // zero sizes in the local header, real ones in the central directory
    described.add("Corvatel.exe", kNewProgram, 8);
    described.entries.back().dataDescriptor = true;
    QByteArray damaged = Archive().add("Corvatel.exe", QByteArray(5000, 'x'), 8).bytes();
    damaged[30 + 12 + 4 + 2] = char(0xFF); // inside the deflate data
    QByteArray shortEntry = Archive().add("Corvatel.exe", QByteArray(3000, 'y'), 0).bytes();
    shortEntry[shortEntry.indexOf(QByteArray("PK\x01\x02", 4)) + 24] = char(0xFF); // claims more bytes than stored

    const struct {
        const char *label;
        QByteArray bytes;
        bool reachesOutput; // the output was begun, so no earlier file of that name stays either
    } cases[] = {
        {"only in a sub-folder", nested.bytes(), false},
        {"a folder entry", folder.bytes(), false},
        {"unsupported method", bzip.bytes(), false},
        {"wrong CRC-32", badCrc.bytes(), true},
        {"damaged deflate data", damaged, true},
        // A stored entry's two recorded sizes disagree: refused before the output is begun.
        {"entry shorter than its recorded size", shortEntry, false},
        {"not a zip archive", QByteArray(5000, 'z'), false},
    };
    for (const auto &c : cases) {
        writeFile(exePath(), "old extracted program");
        const QString archive = tempFolder + QStringLiteral("/Corvatel.zip");
        writeFile(archive, c.bytes);
        EXPECT_EQ(ExtractUpdateExe(archive), QString()) << c.label;
        if (c.reachesOutput)
            EXPECT_FALSE(QFile::exists(exePath())) << c.label; // nothing half-written or unchecked is left
        else
            EXPECT_EQ(readFile(exePath()), QByteArray("old extracted program")) << c.label;
    }
    // An entry larger than the cap is refused before anything is written.
    const qint64 savedCap = TSelfUpdater::ExtractSizeCap;
    EXPECT_EQ(savedCap, 256LL * 1024 * 1024);
    TSelfUpdater::ExtractSizeCap = 2999;
    writeFile(exePath(), "old extracted program");
    EXPECT_EQ(ExtractUpdateExe(archiveWith(Archive().add("Corvatel.exe", QByteArray(3000, 'b'), 8))), QString());
    EXPECT_EQ(readFile(exePath()), QByteArray("old extracted program"));
    TSelfUpdater::ExtractSizeCap = 3000;
    EXPECT_EQ(ExtractUpdateExe(archiveWith(Archive().add("Corvatel.exe", QByteArray(3000, 'b'), 8))), exePath());
    TSelfUpdater::ExtractSizeCap = savedCap;

    QFile::remove(exePath());
    EXPECT_EQ(ExtractUpdateExe(tempFolder + QStringLiteral("/missing.zip")), QString());
    EXPECT_FALSE(QFile::exists(tempFolder + QStringLiteral("/missing.exe")));

    // The central directory's sizes carry an entry written with a data descriptor.
    EXPECT_EQ(ExtractUpdateExe(archiveWith(described)), exePath());
    EXPECT_EQ(readFile(exePath()), kNewProgram);
}

TEST_F(SelfReplacementTest, ALinkInPlaceOfTheExecutableIsReplacedNotFollowed)
{
    // The file is started elevated next: it must be our own file beside the archive, never one
    // that a link in the temporary folder leads to.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    for (const bool dangling : {true, false}) {
        const QString target = elsewhere + QStringLiteral("/target.exe");
        QFile::remove(target);
        if (!dangling)
            writeFile(target, "someone else's file");
        QFile::remove(exePath());
        ASSERT_TRUE(QFile::link(target, exePath()));
        Archive a;
        a.add("Corvatel.exe", kNewProgram, 8);
        EXPECT_EQ(ExtractUpdateExe(archiveWith(a)), exePath()) << dangling;
        EXPECT_FALSE(QFileInfo(exePath()).isSymLink()) << dangling;
        EXPECT_EQ(readFile(exePath()), kNewProgram) << dangling;
        EXPECT_EQ(readFile(target), dangling ? QByteArray("<missing>") : QByteArray("someone else's file")) << dangling;
    }
}

TEST_F(SelfReplacementTest, BackupNamesReplaceTheExtension)
{
    const struct {
        const char *dest;
        const char *backup;
    } cases[] = {
        {"C:\\Apps\\Corvatel.exe", "C:\\Apps\\Corvatel_previous.exe"},
        {"C:\\Apps\\tool", "C:\\Apps\\tool_previous.exe"},
        {"C:\\Apps\\my.tool.exe", "C:\\Apps\\my.tool_previous.exe"},
        {"/opt/v2.0/corvatel", "/opt/v2.0/corvatel_previous.exe"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSelfUpdater::BackupPath(QString::fromLatin1(c.dest)), QString::fromLatin1(c.backup)) << c.dest;
}

TEST_F(SelfReplacementTest, CopyMeKeepsABackupAndRetriesWhileTheOldProgramHoldsOn)
{
    const QString source = tempFolder + QStringLiteral("/Corvatel.exe");
    writeFile(source, kNewProgram);
    makeExecutable(source);
    const QString appFolder = dir.filePath(QStringLiteral("My Apps"));
    QDir().mkpath(appFolder);
    const QString dest = appFolder + QStringLiteral("/corvatel.exe");
    writeFile(dest, "old program");
    makeExecutable(dest);

    EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps, QList<int>({1000}));
    EXPECT_EQ(readFile(dest), kNewProgram);
    EXPECT_TRUE(QFileInfo(dest).isExecutable());
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/corvatel_previous.exe")), QByteArray("old program"));
    // The old program's mode, but never writable by others: whoever could write the new program
    // between its copy and its start would have their own started in its place.
    for (const auto &[old, wanted] : {std::pair{0755, 0755}, std::pair{0700, 0700}, std::pair{0777, 0755},
                                      std::pair{0775, 0755}, std::pair{04755, 0755}}) {
        writeFile(dest, "old program");
        ASSERT_EQ(chmod(QFile::encodeName(dest).constData(), mode_t(old)), 0);
        EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest)) << std::oct << old;
        EXPECT_EQ(modeOf(dest), wanted) << std::oct << old;
    }
    sleeps.clear();

    // The copy cannot be made (here: the new program cannot be read) until the third round;
    // then it succeeds.
    writeFile(dest, "old program");
    QFile::remove(source);
    sleeps.clear();
    onSleep = [&](int count) {
        if (count == 3) {
            writeFile(source, kNewProgram);
            makeExecutable(source);
        }
    };
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps, QList<int>({1000, 1000, 1000}));
    EXPECT_EQ(readFile(dest), kNewProgram);

    // Failing through all four rounds: false, and the program is left as it was.
    QFile::remove(source);
    sleeps.clear();
    onSleep = nullptr;
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps.size(), 4);
    EXPECT_EQ(readFile(dest), kNewProgram);
}

TEST_F(SelfReplacementTest, OnlyTheInstalledProgramIsEverReplaced)
{
    const QString source = privateSource(kNewProgram);
    const QString sourceFolder = QFileInfo(source).absolutePath();
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/corvatel"));
    const QString statement = home + QStringLiteral("/out.qif");
    writeFile(statement, "!Type:Bank\nD1/2/2024\nT-5.00\n^\n");
    makeExecutable(statement); // even an executable statement is not the program
    const QString plain = home + QStringLiteral("/Corvatel.exe");
    writeFile(plain, "not executable");
    const QString other = home + QStringLiteral("/other");
    writeFile(other, "#!/bin/sh\n");
    makeExecutable(other);
    const QString link = home + QStringLiteral("/links/corvatel");
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(other, link));
    const QString inOpenFolder = home + QStringLiteral("/open/corvatel"); // in a folder anyone may write
    QDir().mkpath(QFileInfo(inOpenFolder).absolutePath());
    writeFile(inOpenFolder, "#!/bin/sh\n");
    makeExecutable(inOpenFolder);
    ASSERT_EQ(chmod(QFile::encodeName(QFileInfo(inOpenFolder).absolutePath()).constData(), 0777), 0);

    const struct {
        const char *label;
        QString target;
    } cases[] = {
        {"a statement", statement},
        {"a folder of the program's name", home + QStringLiteral("/corvatel")},
        {"a missing path", home + QStringLiteral("/missing/corvatel")},
        {"a file of the program's name that is no program", plain},
        {"a program of another name", other},
        {"a link of the program's name", link},
        {"the program in a folder anyone may write", inOpenFolder},
        {"nothing", QString()},
    };
    for (const auto &c : cases) {
        const QStringList before = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QByteArray content = QFileInfo(c.target).isFile() ? readFile(c.target) : QByteArray();
        EXPECT_FALSE(TSelfUpdater::IsReplaceableProgram(c.target)) << c.label;
        EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), c.target}, source), ReplacementStep::Failed) << c.label;
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before)
            << c.label;
        if (QFileInfo(c.target).isFile())
            EXPECT_EQ(readFile(c.target), content) << c.label;
    }
    // The running program itself, by its own path or another spelling of it: there is nothing
    // to replace, so no backup is written and nothing is started.
    const QStringList beforeSelf = QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &self : {source, sourceFolder + QStringLiteral("/../corvatel-update-test/./Corvatel.exe")}) {
        EXPECT_FALSE(TSelfUpdater::CopyMe(source, self)) << self.toStdString();
        EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), self}, source), ReplacementStep::Failed) << self.toStdString();
    }
    EXPECT_EQ(QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beforeSelf);
    EXPECT_EQ(readFile(source), kNewProgram);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(other), QByteArray("#!/bin/sh\n"));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/missing")));
    EXPECT_TRUE(sleeps.isEmpty());
    EXPECT_TRUE(launches().isEmpty());

    // The program itself, in either spelling, may be replaced.
    for (const char *name : {"corvatel", "Corvatel.exe", "CORVATEL"}) {
        const QString program = home + QStringLiteral("/app/") + QLatin1String(name);
        QDir().mkpath(QFileInfo(program).absolutePath());
        writeFile(program, "old program");
        makeExecutable(program);
        EXPECT_TRUE(TSelfUpdater::IsReplaceableProgram(program)) << name;
        QFile::remove(program);
    }
}

TEST_F(SelfReplacementTest, WithoutElevationNothingIsCopied)
{
    const QString source = tempFolder + QStringLiteral("/Corvatel.exe");
    writeFile(source, kNewProgram);
    const QString dest = dir.filePath(QStringLiteral("corvatel"));
    writeFile(dest, "old program");
    makeExecutable(dest);
    Elevation::SetOverride(false);
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_TRUE(sleeps.isEmpty());
    EXPECT_EQ(readFile(dest), QByteArray("old program"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("corvatel_previous.exe"))));
    Elevation::SetOverride(true);
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest));
}

TEST_F(SelfReplacementTest, TheReplacementStepRunsOnlyForExactlySetupAndAPath)
{
    const QString source = privateSource(kNewProgram);
    const QString dest = dir.filePath(QStringLiteral("Program Files/Corvatel.exe"));
    QDir().mkpath(QFileInfo(dest).absolutePath());
    writeFile(dest, "old program");
    makeExecutable(dest);

    EXPECT_EQ(RunReplacementStep({QStringLiteral("Setup"), dest}, source), ReplacementStep::NotAsked);
    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup")}, source), ReplacementStep::NotAsked);
    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), dest, QStringLiteral("x")}, source), ReplacementStep::NotAsked);
    EXPECT_EQ(readFile(dest), QByteArray("old program"));
    EXPECT_TRUE(launches().isEmpty());

    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), dest}, source), ReplacementStep::Done);
    EXPECT_EQ(sleeps, QList<int>({1000, 500}));
    ASSERT_EQ(launches().size(), 1);
    EXPECT_EQ(launches().at(0).text, dest); // the replaced program, one argument with its blank
    EXPECT_TRUE(launches().at(0).arguments.isEmpty());

    // A copy that cannot happen: the step fails and nothing is started.
    services.clear();
    Elevation::SetOverride(false);
    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), dest}, source), ReplacementStep::Failed);
    EXPECT_TRUE(launches().isEmpty());
    Elevation::SetOverride(std::nullopt);
    // StartMe of a path that does not exist: false, nothing started.
    EXPECT_FALSE(TSelfUpdater::StartMe(dir.filePath(QStringLiteral("gone.exe"))));
    EXPECT_TRUE(launches().isEmpty());
}

TEST_F(SelfReplacementTest, TheReplacedProgramStartsAsTheUserWhoAskedForTheUpdate)
{
    const QString program = dir.filePath(QStringLiteral("corvatel"));
    writeFile(program, "program");
    const QByteArray savedUid = qgetenv("PKEXEC_UID"), savedDisplay = qgetenv("DISPLAY"),
                     savedWayland = qgetenv("WAYLAND_DISPLAY"), savedAuthority = qgetenv("XAUTHORITY"),
                     savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DISPLAY", ":7");
    qputenv("XAUTHORITY", "/home/someone/.Xauthority");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    Elevation::SetOverride(true);

    const QString nobody = QString::fromLocal8Bit(getpwuid(65534) ? getpwuid(65534)->pw_name : "");
    const struct {
        const char *label;
        const char *uid; // nullptr: not set
        QStringList command; // empty: nothing is started
    } cases[] = {
        {"not through pkexec", nullptr, {program}},
        {"pkexec for root", "0", {program}},
        // That user's environment alone (what it holds: UserEnvironmentOnly...).
        {"pkexec for a user", "65534",
         {QStringLiteral("runuser"), QStringLiteral("-u"), nobody, QStringLiteral("--"), QStringLiteral("/usr/bin/env"),
          QStringLiteral("-i")}},
        {"pkexec for an unknown user", "3999999", {}},
    };
    for (const auto &c : cases) {
        if (c.uid && QByteArray(c.uid) == "65534" && nobody.isEmpty())
            continue; // no user 65534 on this system
        if (c.uid)
            qputenv("PKEXEC_UID", c.uid);
        else
            qunsetenv("PKEXEC_UID");
        services.clear();
        sleeps.clear();
        EXPECT_TRUE(TSelfUpdater::StartMe(program)) << c.label;
        EXPECT_EQ(sleeps, QList<int>({500})) << c.label;
        if (c.command.isEmpty()) {
            EXPECT_TRUE(launches().isEmpty()) << c.label;
            continue;
        }
        ASSERT_EQ(launches().size(), 1) << c.label;
        const QStringList started = QStringList(launches().at(0).text) + launches().at(0).arguments;
        if (c.command.size() == 1) {
            EXPECT_EQ(started, c.command) << c.label;
            continue;
        }
        EXPECT_EQ(started.mid(0, c.command.size()), c.command) << c.label;
        EXPECT_EQ(started.last(), program) << c.label;
        EXPECT_TRUE(started.contains(QStringLiteral("DISPLAY=:7"))) << c.label;
        EXPECT_TRUE(started.contains(QStringLiteral("XAUTHORITY=/home/someone/.Xauthority"))) << c.label;
    }
    // Not elevated: always the program itself.
    qputenv("PKEXEC_UID", "65534");
    Elevation::SetOverride(false);
    EXPECT_EQ(Elevation::RequestingUserStartCommand(program, {}).program, program);

    restore("PKEXEC_UID", savedUid);
    restore("DISPLAY", savedDisplay);
    restore("WAYLAND_DISPLAY", savedWayland);
    restore("XAUTHORITY", savedAuthority);
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("DBUS_SESSION_BUS_ADDRESS", savedBus);
}

TEST(ElevationTest, ElevatedStartGoesThroughPkexecOnlyWhenNeeded)
{
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":5");
    const QStringList args{QStringLiteral("setup"), QStringLiteral("/opt/My Apps/corvatel")};
    Elevation::SetOverride(true);
    Elevation::Command direct = Elevation::ElevatedStartCommand(QStringLiteral("/tmp/Corvatel.exe"), args, QStringLiteral("/opt"));
    EXPECT_EQ(direct.program, QStringLiteral("/tmp/Corvatel.exe"));
    EXPECT_EQ(direct.arguments, args);
    Elevation::SetOverride(false);
    Elevation::Command elevated = Elevation::ElevatedStartCommand(QStringLiteral("/tmp/Corvatel.exe"), args, QStringLiteral("/opt"));
    EXPECT_EQ(elevated.program, QStringLiteral("pkexec"));
    // The display goes along, so that the updated program can be started on it.
    ASSERT_GE(elevated.arguments.size(), 2);
    EXPECT_EQ(elevated.arguments.first(), QStringLiteral("/usr/bin/env"));
    EXPECT_TRUE(elevated.arguments.contains(QStringLiteral("DISPLAY=:5")));
    EXPECT_EQ(elevated.arguments.mid(elevated.arguments.size() - 3), QStringList{QStringLiteral("/tmp/Corvatel.exe")} + args);
    // A program whose path holds a "=" is still the program env starts, not one more variable.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a=b")));
    const QString program = dir.filePath(QStringLiteral("a=b/corvatel"));
    const QString marker = dir.filePath(QStringLiteral("started"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + QFile::encodeName(marker) + "\"\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const Elevation::Command withEquals = Elevation::ElevatedStartCommand(program, args, QStringLiteral("/opt"));
    ASSERT_EQ(withEquals.program, QStringLiteral("pkexec"));
    QProcess env; // what pkexec would run, run here without it
    env.start(withEquals.arguments.first(), withEquals.arguments.mid(1));
    ASSERT_TRUE(env.waitForFinished(10000));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the program was not started";
    EXPECT_EQ(started.readAll(), QByteArray("setup|/opt/My Apps/corvatel|"));

    Elevation::SetOverride(std::nullopt);
    if (savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);

    // Without elevation, only a writable folder of the user's own.
    QTemporaryDir writable;
    EXPECT_TRUE(Elevation::MayWriteInto(writable.path()));
    EXPECT_TRUE(Elevation::MayWriteWithoutElevation(writable.path()));
    if (geteuid() == 0 && chown(QFile::encodeName(writable.path()).constData(), 65534, 65534) == 0)
        EXPECT_FALSE(Elevation::MayWriteWithoutElevation(writable.path())); // another user's folder
}

namespace {

// Everything under folder: each entry's name, kind, mode and content (links by their target).
QStringList Snapshot(const QString &folder)
{
    QStringList lines;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        struct stat st {};
        ::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st);
        QString line = entry.fileName() + QLatin1Char(' ') + QString::number(st.st_mode & 07777, 8);
        if (entry.isSymLink()) {
            line += QStringLiteral(" -> ") + entry.symLinkTarget();
        } else if (entry.isFile()) {
            QFile f(entry.absoluteFilePath());
            f.open(QIODevice::ReadOnly);
            line += QLatin1Char(' ') + QString::fromLatin1(f.readAll().toHex());
        }
        lines << line;
    }
    return lines;
}

} // namespace

// Another user may not turn the replacement step into a way of writing their choice of file:
// a link at the backup's name or in place of the program is never written through, and a folder
// that others may write (sticky or not) is never written in at all.
TEST_F(SelfReplacementTest, APlantedLinkOrAFolderOthersMayWriteStopsTheStepBeforeAnythingIsWritten)
{
    const QString source = privateSource(kNewProgram);
    const QString victims = dir.filePath(QStringLiteral("victims"));
    QDir().mkpath(victims);
    const QString victim = victims + QStringLiteral("/secret");
    const struct {
        const char *label;
        mode_t folderMode;
        bool otherOwner;     // the folder belongs to another user than the program's owner
        bool linkAtBackup;   // corvatel_previous.exe -> the victim
        mode_t parentMode;   // of the folder holding the program's folder
        bool parentOthers;   // that folder belongs to another user
        bool allOthers;      // the program's folder and the program are another user's, put there in its place
        const char *why;     // what the log says
    } cases[] = {
        {"sticky folder anyone may write", 01777, false, true, 0755, false, false, "may write"},
        {"folder its group may write", 0775, false, true, 0755, false, false, "may write"},
        {"sticky folder, no link", 01777, false, false, 0755, false, false, "may write"},
        {"folder its group may write, no link", 0775, false, false, 0755, false, false, "may write"},
        {"folder of another user", 0755, true, false, 0755, false, false, "another user"},
        {"own folder with a link at the backup's name", 0755, false, true, 0755, false, false, "is a link"},
        // Whoever may rename the program's folder may put a folder of their own at its name.
        {"own folder inside a folder its group may write", 0755, false, false, 0775, false, false, "may write"},
        {"own folder inside another user's folder", 0755, false, false, 0755, true, false, "another user"},
        {"another user's folder and program put in its place, in a folder its group may write", 0755, false, false,
         0775, false, true, "may write"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString parent = dir.filePath(QStringLiteral("parent%1").arg(++n));
        const QString folder = parent + QStringLiteral("/apps");
        QDir().mkpath(folder);
        const QString program = folder + QStringLiteral("/corvatel");
        writeFile(program, "old program");
        makeExecutable(program);
        writeFile(victim, "root's secret");
        QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (c.linkAtBackup)
            ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/corvatel_previous.exe")));
        const auto giveAway = [](const QString &path) {
            return geteuid() == 0 && chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
        };
        if ((c.otherOwner || c.allOthers) && !giveAway(folder))
            continue; // only root can give a folder away
        if ((c.allOthers && !giveAway(program)) || (c.parentOthers && !giveAway(parent)))
            continue;
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(parent).constData(), c.parentMode), 0);
        const QStringList before = Snapshot(folder);
        const QStringList victimsBefore = Snapshot(victims);
        services.clear();
        logLines.clear();

        EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), program}, source), ReplacementStep::Failed) << c.label;
        EXPECT_EQ(Snapshot(folder), before) << c.label;
        EXPECT_EQ(Snapshot(victims), victimsBefore) << c.label;
        EXPECT_TRUE(launches().isEmpty()) << c.label;
        EXPECT_EQ(readFile(source), kNewProgram) << c.label;
        // The log says why.
        ASSERT_EQ(logLines.size(), 1) << c.label;
        EXPECT_TRUE(logLines.at(0).contains(QLatin1String(c.why))) << c.label << ": " << logLines.at(0).toStdString();
        // Asked to replace the file directly, the platform's replacement refuses as well.
        const ProgramReplacement direct = ReplaceProgramFile(source, program, TSelfUpdater::BackupPath(program));
        EXPECT_FALSE(direct.replaced) << c.label;
        EXPECT_FALSE(direct.worthRetrying) << c.label;
        EXPECT_EQ(Snapshot(folder), before) << c.label;
    }
}

TEST_F(SelfReplacementTest, TheProgramSwappedAfterItsCheckIsNeitherWrittenNorReplaced)
{
    const QString source = privateSource(kNewProgram);
    const QString folder = dir.filePath(QStringLiteral("apps"));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/corvatel");
    const QString victim = dir.filePath(QStringLiteral("victim"));
    // While the step waits for the old program to end, the program is renamed away and a link to
    // another file is put at its name.
    writeFile(program, "old program");
    makeExecutable(program);
    writeFile(victim, "someone's statement");
    onSleep = [&](int count) {
        if (count == 1) {
            ASSERT_TRUE(QFile::rename(program, folder + QStringLiteral("/moved")));
            ASSERT_TRUE(QFile::link(victim, program));
        }
    };
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, program));
    EXPECT_EQ(readFile(victim), QByteArray("someone's statement"));
    EXPECT_TRUE(QFileInfo(program).isSymLink());
    EXPECT_EQ(readFile(folder + QStringLiteral("/moved")), QByteArray("old program"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/corvatel_previous.exe")));

    // Swapped between the check of the open program and the renames: for a link to another file,
    // or for another file of its own. Neither is moved to the backup nor replaced.
    onSleep = nullptr;
    for (const bool link : {true, false}) {
        QFile::remove(program);
        QFile::remove(folder + QStringLiteral("/moved"));
        writeFile(program, "old program");
        makeExecutable(program);
        SetProgramReplaceHook([&] {
            QFile::rename(program, folder + QStringLiteral("/moved"));
            if (link)
                QFile::link(victim, program);
            else
                writeFile(program, "planted program");
        });
        EXPECT_FALSE(TSelfUpdater::CopyMe(source, program)) << link;
        SetProgramReplaceHook({});
        EXPECT_EQ(readFile(victim), QByteArray("someone's statement")) << link;
        EXPECT_EQ(QFileInfo(program).isSymLink(), link) << link;
        if (!link)
            EXPECT_EQ(readFile(program), QByteArray("planted program"));
        EXPECT_EQ(readFile(folder + QStringLiteral("/moved")), QByteArray("old program")) << link;
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/corvatel_previous.exe"))) << link;
        // Nothing of the step is left behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("corvatel"), QStringLiteral("moved")}))
            << link;
    }
}

// The replacement step runs from the folder the download made: the asking user's own, mode
// 0700, inside a folder nobody else may write. Any other folder may have been put in its place.
TEST_F(SelfReplacementTest, TheStepRunsOnlyFromTheAskingUsersPrivateFolder)
{
    QTemporaryDir programs; // away from the download folder's parents, whose modes change below
    ASSERT_TRUE(programs.isValid());
    const QString program = programs.filePath(QStringLiteral("apps/corvatel"));
    QDir().mkpath(QFileInfo(program).absolutePath());
    const struct {
        const char *label;
        mode_t folderMode;
        mode_t parentMode;
        bool otherOwner; // the folder is another user's
        ReplacementStep step;
        mode_t aboveMode = 0700; // of the folder holding the parent
    } cases[] = {
        {"a folder others may read", 0755, 0755, false, ReplacementStep::Failed},
        {"a folder its group may enter", 0710, 0755, false, ReplacementStep::Failed},
        {"in a folder anyone may write", 0700, 0777, false, ReplacementStep::Failed},
        {"in a sticky folder anyone may write", 0700, 01777, false, ReplacementStep::Failed},
        {"in a folder its group may write", 0700, 0775, false, ReplacementStep::Failed},
        {"another user's folder", 0700, 0755, true, ReplacementStep::Failed},
        {"the user's own private folder", 0700, 0755, false, ReplacementStep::Done},
        // Whoever may rename the parent away may put a whole tree of their own at its name.
        {"in a private parent inside a folder its group may write", 0700, 0755, false, ReplacementStep::Failed, 0775},
        {"in a private parent inside a folder anyone may write", 0700, 0700, false, ReplacementStep::Failed, 0777},
        // A sticky folder such as /tmp: only its owner, root and the parent's owner may move the parent.
        {"in a private parent inside a sticky folder anyone may write", 0700, 0755, false, ReplacementStep::Done, 01777},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString source = privateSource(kNewProgram, QStringLiteral("corvatel-update-%1").arg(++n));
        const QString folder = QFileInfo(source).absolutePath();
        const QString parent = QFileInfo(folder).absolutePath();
        if (c.otherOwner && (geteuid() != 0 || chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0))
            continue;
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(parent).constData(), c.parentMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), c.aboveMode), 0);
        writeFile(program, "old program");
        makeExecutable(program);
        QFile::remove(TSelfUpdater::BackupPath(program));
        services.clear();
        logLines.clear();
        EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), program}, source), c.step) << c.label;
        const bool done = c.step == ReplacementStep::Done;
        if (!done)
            EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QLatin1String("download folder"))) << c.label;
        EXPECT_EQ(readFile(program), done ? kNewProgram : QByteArray("old program")) << c.label;
        EXPECT_EQ(QFileInfo::exists(TSelfUpdater::BackupPath(program)), done) << c.label;
        EXPECT_EQ(launches().size(), done ? 1 : 0) << c.label;
        ASSERT_EQ(chmod(QFile::encodeName(parent).constData(), 0755), 0);
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    }
}

// "setup corvatel": the program in the current folder is replaced, and that same program is
// started again, never one that PATH leads to.
TEST_F(SelfReplacementTest, ARelativeTargetIsMadeAbsoluteBeforeAnythingElse)
{
    const QString folder = dir.filePath(QStringLiteral("apps"));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/corvatel");
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    for (const bool throughPkexec : {false, true}) {
        const QString source = privateSource(kNewProgram, QStringLiteral("corvatel-update-%1").arg(throughPkexec));
        if (throughPkexec) {
            // Root, asked by user 65534 through pkexec: the download folder and the download are
            // that user's.
            const QByteArray downloads = QFile::encodeName(QFileInfo(source).absolutePath());
            if (geteuid() != 0 || !getpwuid(65534) || chown(downloads.constData(), 65534, 65534) != 0
                || chown(QFile::encodeName(source).constData(), 65534, 65534) != 0
                || chown(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(downloads)).absolutePath()).constData(), 65534, 65534) != 0)
                continue;
            qputenv("PKEXEC_UID", "65534");
            Elevation::SetOverride(true);
        }
        writeFile(program, "old program");
        makeExecutable(program);
        services.clear();
        EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), QStringLiteral("corvatel")}, source), ReplacementStep::Done)
            << throughPkexec;
        EXPECT_EQ(readFile(program), kNewProgram) << throughPkexec;
        qunsetenv("PKEXEC_UID");
        Elevation::SetOverride(std::nullopt);
        EXPECT_EQ(launches().size(), 1) << throughPkexec;
        if (launches().isEmpty())
            continue;
        const RecordingServices::Call start = launches().at(0);
        // Started directly, or through runuser and env: the last word is the program, by its full path.
        EXPECT_EQ(start.arguments.isEmpty() ? start.text : start.arguments.last(), program) << throughPkexec;
    }
    QDir::setCurrent(savedCurrent);
}

// Only the folder this update made is removed after the step: a folder that merely looks like
// one, with the user's own files in it, stays as it is.
TEST_F(SelfReplacementTest, ALookAlikeDownloadFolderIsNeverRemoved)
{
    const QString source = privateSource(kNewProgram, QStringLiteral("corvatel-update-mine"));
    const QString folder = QFileInfo(source).absolutePath();
    writeFile(folder + QStringLiteral("/statement.qif"), "!Type:Bank\n^\n");
    const QString program = dir.filePath(QStringLiteral("apps/corvatel"));
    QDir().mkpath(QFileInfo(program).absolutePath());
    writeFile(program, "old program");
    makeExecutable(program);
    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), program}, source), ReplacementStep::Done);
    EXPECT_EQ(readFile(program), kNewProgram);
    EXPECT_EQ(readFile(folder + QStringLiteral("/statement.qif")), QByteArray("!Type:Bank\n^\n"));
    EXPECT_EQ(readFile(source), kNewProgram);

    // A download folder the updater made, into which a file of the user's has come: left alone too.
    const QString made = TSelfUpdater::CreateDownloadFolder();
    ASSERT_FALSE(made.isEmpty());
    writeFile(made + QStringLiteral("/statement.qif"), "mine");
    RemoveDownloadFolder(made);
    EXPECT_EQ(readFile(made + QStringLiteral("/statement.qif")), QByteArray("mine"));
}

// The asking user swaps her download folder for a link to a folder of root's right after the
// record has been read: the removal goes on in the folder it checked, and nothing the link leads
// to is removed.
TEST_F(SelfReplacementTest, AFolderSwappedForALinkAfterItsRecordIsReadLosesNothingElsewhere)
{
    const QString made = TSelfUpdater::CreateDownloadFolder({QStringLiteral("Corvatel.zip"), QStringLiteral("Corvatel.exe")});
    ASSERT_FALSE(made.isEmpty());
    writeFile(made + QStringLiteral("/Corvatel.zip"), "archive");
    const QString elsewhere = dir.filePath(QStringLiteral("root's folder"));
    QDir().mkpath(elsewhere);
    writeFile(elsewhere + QStringLiteral("/Corvatel.zip"), "root's file");
    writeFile(elsewhere + QStringLiteral("/Corvatel.exe"), "root's program");
    const QString movedAway = made + QStringLiteral("-moved");
    int swaps = 0;
    SetDownloadFolderRemovalHook([&] {
        ++swaps;
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(movedAway).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(made).constData()), 0);
    });
    EXPECT_FALSE(RemoveDownloadFolder(made));
    SetDownloadFolderRemovalHook({});
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/Corvatel.zip")), QByteArray("root's file"));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/Corvatel.exe")), QByteArray("root's program"));
    EXPECT_TRUE(QFileInfo(made).isSymLink()) << "a link at the name is not the folder that was checked";
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());

    // Without the swap the same folder goes, record and all.
    const QString plain = TSelfUpdater::CreateDownloadFolder({QStringLiteral("Corvatel.zip")});
    ASSERT_FALSE(plain.isEmpty());
    writeFile(plain + QStringLiteral("/Corvatel.zip"), "archive");
    EXPECT_TRUE(RemoveDownloadFolder(plain));
    EXPECT_FALSE(QFileInfo::exists(plain));
}

// Root makes the cache folder in a folder of a second user's (a HOME of hers kept through sudo);
// she swaps it, again and again, for her link to a folder of root's as it is made. The folder is
// made private through itself, never through what its name leads to: root's folder keeps its mode
// and gets no download folder.
TEST_F(SelfReplacementTest, ACacheFolderSwappedForALinkAsItIsMadeChangesNothingElsewhere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of a second user's needs root to make";
    const uid_t alice = 1000;
    const QByteArray hers = QFile::encodeName(dir.filePath(QStringLiteral("alice")));
    const QByteArray cache = hers + "/cache";
    const QByteArray link = hers + "/link";
    const QByteArray roots = QFile::encodeName(dir.filePath(QStringLiteral("root's folder")));
    const QByteArray shared = QFile::encodeName(dir.filePath(QStringLiteral("shared")));
    ASSERT_EQ(::mkdir(hers.constData(), 0755), 0);
    ASSERT_EQ(::chown(hers.constData(), alice, alice), 0);
    ASSERT_EQ(::mkdir(roots.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.constData(), 0755), 0);
    ASSERT_EQ(::chmod(shared.constData(), 01777), 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    qputenv("TMPDIR", shared); // no private temporary folder: the cache folder it is
    qputenv("XDG_CACHE_HOME", cache);

    int hits = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() < deadline; ++round) {
        // Her link in place, no cache folder yet.
        struct stat st {};
        for (const QByteArray &name : {cache, link}) {
            if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                QDir(QFile::decodeName(name)).removeRecursively();
            else
                ::unlink(name.constData());
        }
        ASSERT_EQ(::symlink(roots.constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), alice, alice), 0);
        const pid_t child = ExchangeNamesAsUser(alice, cache, link, std::chrono::milliseconds(50), 2000000);
        ASSERT_GE(child, 0);
        TSelfUpdater::CreateDownloadFolder();
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(::stat(roots.constData(), &st), 0);
        if ((st.st_mode & 07777) != 0755 || !QDir(QFile::decodeName(roots)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            ++hits;
            ::chmod(roots.constData(), 0755);
            QDir(QFile::decodeName(roots)).removeRecursively();
            ::mkdir(roots.constData(), 0755);
        }
    }
    EXPECT_EQ(hits, 0) << "root's folder was changed through her link";
}

// The asking user may change her download folder while the step waits: the step copies the
// program it opened there and checked (a regular file of hers, not through a link), never what its
// name leads to afterwards.
TEST_F(SelfReplacementTest, TheStepCopiesTheDownloadItCheckedNeverWhatItsNameLeadsToLater)
{
    const QString source = privateSource(kNewProgram);
    const QString mine = source + QStringLiteral(".mine");
    const QString program = dir.filePath(QStringLiteral("apps/corvatel"));
    QDir().mkpath(QFileInfo(program).absolutePath());
    const QString secret = dir.filePath(QStringLiteral("root-only/secret"));
    QDir().mkpath(QFileInfo(secret).absolutePath());
    writeFile(secret, "root's secret");
    QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto swapForLink = [&] {
        ASSERT_TRUE(QFile::rename(source, mine));
        ASSERT_TRUE(QFile::link(secret, source));
    };
    const auto restoreDownload = [&] {
        QFile::remove(source);
        ASSERT_TRUE(QFile::rename(mine, source));
    };
    writeFile(program, "old program");
    makeExecutable(program);

    // Swapped during the pause before the copy: the link is refused, nothing is installed.
    onSleep = [&](int count) {
        if (count == 1)
            swapForLink();
    };
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, program));
    onSleep = nullptr;
    EXPECT_EQ(readFile(program), QByteArray("old program"));
    EXPECT_FALSE(QFileInfo::exists(TSelfUpdater::BackupPath(program)));
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QLatin1String("is a link"))) << logLines.join(QLatin1Char('\n')).toStdString();
    restoreDownload();

    // Swapped once it was opened and checked: the bytes installed are the ones checked.
    SetProgramReplaceHook(swapForLink);
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, program));
    SetProgramReplaceHook({});
    EXPECT_EQ(readFile(program), kNewProgram);
    restoreDownload();

    // A download that is not the asking user's (root asks here; the file is another user's).
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the download to another user needs root";
    writeFile(program, "old program");
    ASSERT_EQ(chown(QFile::encodeName(source).constData(), 65534, 65534), 0);
    logLines.clear();
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, program));
    EXPECT_EQ(readFile(program), QByteArray("old program"));
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QLatin1String("another user"))) << logLines.join(QLatin1Char('\n')).toStdString();
}

// The step replaces the program of root or of the user who asked, never another user's program
// that the asking user names.
TEST_F(SelfReplacementTest, AnotherUsersProgramIsNeverReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the program to another user needs root";
    const QString source = privateSource(kNewProgram);
    const QString program = dir.filePath(QStringLiteral("apps/corvatel"));
    QDir().mkpath(QFileInfo(program).absolutePath());
    writeFile(program, "someone else's program");
    makeExecutable(program);
    ASSERT_EQ(chown(QFile::encodeName(program).constData(), 65534, 65534), 0);
    EXPECT_FALSE(TSelfUpdater::IsReplaceableProgram(program));
    EXPECT_EQ(RunReplacementStep({QStringLiteral("setup"), program}, source), ReplacementStep::Failed);
    EXPECT_EQ(readFile(program), QByteArray("someone else's program"));
    EXPECT_FALSE(QFileInfo::exists(TSelfUpdater::BackupPath(program)));
    EXPECT_TRUE(launches().isEmpty());
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().contains(QLatin1String("another user"))) << logLines.last().toStdString();
    // Asked directly, the platform's replacement refuses it too.
    EXPECT_FALSE(ReplaceProgramFile(source, program, TSelfUpdater::BackupPath(program)).replaced);
    EXPECT_EQ(readFile(program), QByteArray("someone else's program"));
}

// The program started for the asking user gets that user's environment: their names, home and
// shell, a plain PATH, the display and the language; nothing else of the elevated process's.
TEST_F(SelfReplacementTest, TheRestartAsTheUserGetsThatUsersEnvironmentOnly)
{
    const struct passwd *user = getpwuid(65534);
    if (!user)
        GTEST_SKIP() << "no user 65534 on this system";
    const QString name = QString::fromLocal8Bit(user->pw_name);
    const QString home = QString::fromLocal8Bit(user->pw_dir);
    const QString shell = QString::fromLocal8Bit(user->pw_shell);
    const QStringList names{"PKEXEC_UID", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "LANG", "LC_TIME",
                            "LC_ALL", "HOME", "ROOT_ONLY_TOKEN", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME"};
    QList<QByteArray> saved;
    for (const QString &variable : names)
        saved << qgetenv(variable.toLatin1().constData());
    qputenv("PKEXEC_UID", "65534");
    qputenv("DISPLAY", ":7");
    qputenv("XAUTHORITY", "/run/user/65534/xauth");
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    qputenv("XDG_RUNTIME_DIR", "/run/user/65534");
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LC_TIME", "en_GB.UTF-8");
    qunsetenv("LC_ALL");
    qputenv("HOME", "/root");
    qputenv("ROOT_ONLY_TOKEN", "secret");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/root-bus");
    qputenv("XDG_CONFIG_HOME", "/root/.config");
    QStringList language; // every LC_* this process has goes along
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        if (entry.startsWith(QLatin1String("LC_")))
            language << entry;
    Elevation::SetOverride(true);
    // The program is env itself, which prints what it was given; run here without runuser.
    const Elevation::Command command = Elevation::RequestingUserStartCommand(QStringLiteral("/usr/bin/env"), {});
    Elevation::SetOverride(std::nullopt);
    for (qsizetype i = 0; i < names.size(); ++i)
        restore(names.at(i).toLatin1().constData(), saved.at(i));

    ASSERT_EQ(command.program, QStringLiteral("runuser"));
    ASSERT_EQ(command.arguments.mid(0, 3), (QStringList{QStringLiteral("-u"), name, QStringLiteral("--")}));
    QProcess env;
    env.start(command.arguments.at(3), command.arguments.mid(4));
    ASSERT_TRUE(env.waitForFinished(10000));
    QStringList given = QString::fromLocal8Bit(env.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    given.sort();
    QStringList wanted{QStringLiteral("HOME=") + home,
                       QStringLiteral("USER=") + name,
                       QStringLiteral("LOGNAME=") + name,
                       QStringLiteral("SHELL=") + shell,
                       QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                       QStringLiteral("DISPLAY=:7"),
                       QStringLiteral("XAUTHORITY=/run/user/65534/xauth"),
                       QStringLiteral("WAYLAND_DISPLAY=wayland-1"),
                       QStringLiteral("XDG_RUNTIME_DIR=/run/user/65534"),
                       QStringLiteral("LANG=de_DE.UTF-8")};
    wanted += language;
    EXPECT_TRUE(language.contains(QStringLiteral("LC_TIME=en_GB.UTF-8")));
    wanted.sort();
    EXPECT_EQ(given, wanted);
}
