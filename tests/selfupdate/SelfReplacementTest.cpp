#include <QFileInfo>

#include "selfupdate/SelfUpdater.h"
#include "tests/selfupdate/SelfUpdateTestSupport.h"
#include "tests/selfupdate/zip/ZipFixture.h"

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
        {"entry shorter than its recorded size", shortEntry, true},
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
    QFile::setPermissions(source, QFile::permissions(source) | QFileDevice::ExeOwner);
    const QString appFolder = dir.filePath(QStringLiteral("My Apps"));
    QDir().mkpath(appFolder);
    const QString dest = appFolder + QStringLiteral("/corvatel.exe");
    writeFile(dest, "old program");

    EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps, QList<int>({1000}));
    EXPECT_EQ(readFile(dest), kNewProgram);
    EXPECT_TRUE(QFileInfo(dest).isExecutable());
    EXPECT_EQ(readFile(appFolder + QStringLiteral("/corvatel_previous.exe")), QByteArray("old program"));

    // The destination cannot be replaced (here: a folder stands in its place) until the third
    // round; then the copy succeeds.
    QFile::remove(dest);
    QDir().mkpath(dest + QStringLiteral("/busy"));
    sleeps.clear();
    onSleep = [&](int count) {
        if (count == 3)
            QDir(dest).removeRecursively();
    };
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps, QList<int>({1000, 1000, 1000}));
    EXPECT_EQ(readFile(dest), kNewProgram);

    // Held through all four rounds: false.
    QFile::remove(dest);
    QDir().mkpath(dest + QStringLiteral("/busy"));
    sleeps.clear();
    onSleep = nullptr;
    EXPECT_FALSE(TSelfUpdater::CopyMe(source, dest));
    EXPECT_EQ(sleeps.size(), 4);

    // A destination that does not exist yet is simply created.
    const QString fresh = appFolder + QStringLiteral("/new.exe");
    EXPECT_TRUE(TSelfUpdater::CopyMe(source, fresh));
    EXPECT_EQ(readFile(fresh), kNewProgram);
}

TEST_F(SelfReplacementTest, WithoutElevationNothingIsCopied)
{
    const QString source = tempFolder + QStringLiteral("/Corvatel.exe");
    writeFile(source, kNewProgram);
    const QString dest = dir.filePath(QStringLiteral("corvatel"));
    writeFile(dest, "old program");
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
    const QString source = tempFolder + QStringLiteral("/Corvatel.exe");
    writeFile(source, kNewProgram);
    const QString dest = dir.filePath(QStringLiteral("Program Files/Corvatel.exe"));
    QDir().mkpath(QFileInfo(dest).absolutePath());
    writeFile(dest, "old program");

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

TEST(ElevationTest, ElevatedStartGoesThroughPkexecOnlyWhenNeeded)
{
    const QStringList args{QStringLiteral("setup"), QStringLiteral("/opt/My Apps/corvatel")};
    Elevation::SetOverride(true);
    Elevation::Command direct = Elevation::ElevatedStartCommand(QStringLiteral("/tmp/Corvatel.exe"), args, QStringLiteral("/opt"));
    EXPECT_EQ(direct.program, QStringLiteral("/tmp/Corvatel.exe"));
    EXPECT_EQ(direct.arguments, args);
    Elevation::SetOverride(false);
    Elevation::Command elevated = Elevation::ElevatedStartCommand(QStringLiteral("/tmp/Corvatel.exe"), args, QStringLiteral("/opt"));
    EXPECT_EQ(elevated.program, QStringLiteral("pkexec"));
    EXPECT_EQ(elevated.arguments, QStringList{QStringLiteral("/tmp/Corvatel.exe")} + args);
    Elevation::SetOverride(std::nullopt);
    QTemporaryDir writable;
    EXPECT_TRUE(Elevation::MayWriteInto(writable.path()));
}
