// The one way the program writes a file: what each kind of name gets, the mode the file gets,
// a write cut short, and a name or folder changed between the start and the end of a write.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/files/OwnFiles.h"
#include "platform/ReplacingFile.h"
#include "tests/support/NameExchange.h"

namespace {

class ReplacingFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray bytesOf(const QString &name) const { return QFile::encodeName(path(name)); }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    mode_t modeOf(const QString &name) const
    {
        struct stat st {};
        return ::lstat(bytesOf(name).constData(), &st) == 0 ? st.st_mode : 0;
    }
    // Nothing but the names given is in the folder (no fresh file left behind).
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(ReplacingFileTest, EachKindOfNameIsWrittenOrRefusedAndNothingIsWrittenThroughALink)
{
    using Link = ReplacingFile::LinkAtName;
    write(QStringLiteral("victim.txt"), "someone's");
    ASSERT_EQ(::mkdir(bytesOf(QStringLiteral("folder")).constData(), 0700), 0);
    ASSERT_EQ(::mkfifo(bytesOf(QStringLiteral("fifo")).constData(), 0600), 0);
    const struct {
        const char *label;
        std::function<void(const QByteArray &name)> make; // puts something at the name
        Link link;
        bool written;
        NameState seen; // what ExamineName tells of the name before the write
    } cases[] = {
        {"nothing", [](const QByteArray &) {}, Link::Refuse, true, {false, NameKind::Nothing, false, 0}},
        {"a regular file", [](const QByteArray &n) {
             QFile f(QFile::decodeName(n));
             f.open(QIODevice::WriteOnly);
             f.write("old");
         }, Link::Refuse, true,
         {false, NameKind::RegularFile, false, 0}},
        {"a link to a file, refused", [this](const QByteArray &n) { ::symlink(bytesOf("victim.txt").constData(), n.constData()); }, Link::Refuse,
         false, {true, NameKind::RegularFile, false, 0}},
        {"a link to a file, replaced", [this](const QByteArray &n) { ::symlink(bytesOf("victim.txt").constData(), n.constData()); },
         Link::Replace, true, {true, NameKind::RegularFile, false, 0}},
        {"a link that leads nowhere", [this](const QByteArray &n) { ::symlink(bytesOf("nowhere").constData(), n.constData()); }, Link::Refuse,
         false, {true, NameKind::Nothing, false, 0}},
        {"a link that leads nowhere, replaced", [this](const QByteArray &n) { ::symlink(bytesOf("nowhere").constData(), n.constData()); },
         Link::Replace, true, {true, NameKind::Nothing, false, 0}},
        {"a loop of links", [](const QByteArray &n) { ::symlink(n.constData(), n.constData()); }, Link::Refuse, false, {true, NameKind::Nothing, true, 0}},
        {"a link to a pipe", [this](const QByteArray &n) { ::symlink(bytesOf("fifo").constData(), n.constData()); }, Link::Refuse, false,
         {true, NameKind::Fifo, false, 0}},
        {"a folder", [](const QByteArray &n) { ::mkdir(n.constData(), 0700); }, Link::Replace, false, {false, NameKind::Folder, false, 0}},
        {"a named pipe", [](const QByteArray &n) { ::mkfifo(n.constData(), 0600); }, Link::Replace, false, {false, NameKind::Fifo, false, 0}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString name = QStringLiteral("out%1.qif").arg(++n);
        c.make(bytesOf(name));
        const mode_t before = modeOf(name);
        const NameState seen = ExamineName(path(name));
        EXPECT_EQ(seen.link, c.seen.link);
        EXPECT_EQ(seen.kind, c.seen.kind);
        EXPECT_EQ(seen.loop, c.seen.loop);
        EXPECT_EQ(seen.error, 0);

        ReplacingFile file(path(name), c.link);
        const bool written = file.open() && file.write("new text") && file.commit();
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(file.refused(), !c.written);
        if (c.written) {
            EXPECT_TRUE(S_ISREG(modeOf(name)));
            EXPECT_EQ(read(name), QByteArray("new text"));
        } else {
            EXPECT_EQ(modeOf(name), before) << "left as it was";
            EXPECT_EQ(file.refusedName().kind, c.seen.kind);
            EXPECT_FALSE(file.errorString().isEmpty());
        }
        EXPECT_EQ(read(QStringLiteral("victim.txt")), QByteArray("someone's"));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
    }
    // No fresh file is left beside any of them.
    for (const QString &entry : entries())
        EXPECT_FALSE(entry.startsWith(QLatin1Char('.'))) << entry.toStdString();

    // A folder that does not exist: the system's words, nothing made.
    QString error;
    EXPECT_FALSE(WriteFileReplacing(path(QStringLiteral("gone/out.qif")), "x", ReplacingFile::LinkAtName::Refuse, &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
}

TEST_F(ReplacingFileTest, TheFileGetsTheReplacedFilesModeOrTheDefault)
{
    const mode_t savedMask = ::umask(027);
    write(QStringLiteral("kept.qif"), "old");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("kept.qif")).constData(), 0604), 0);
    ASSERT_EQ(::symlink(bytesOf(QStringLiteral("kept.qif")).constData(), bytesOf(QStringLiteral("link.ini")).constData()), 0);
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("kept.qif")), "new"));
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("fresh.qif")), "new"));
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("link.ini")), "new", ReplacingFile::LinkAtName::Replace));
    ReplacingFile program(path(QStringLiteral("program")));
    program.addPermissions(0755);
    EXPECT_TRUE(program.open() && program.write("#!/bin/sh\n") && program.commit());
    ReplacingFile fixed(path(QStringLiteral("kept.qif")));
    fixed.setMode(0640);
    EXPECT_TRUE(fixed.open() && fixed.write("again") && fixed.commit());
    ::umask(savedMask);

    EXPECT_EQ(modeOf(QStringLiteral("fresh.qif")) & 07777, 0640u) << "0666 less the umask";
    EXPECT_EQ(modeOf(QStringLiteral("link.ini")) & 07777, 0600u) << "a replaced link: the writer's alone";
    EXPECT_EQ(modeOf(QStringLiteral("program")) & 07777, 0755u);
    EXPECT_EQ(modeOf(QStringLiteral("kept.qif")) & 07777, 0640u);
    EXPECT_EQ(read(QStringLiteral("kept.qif")), QByteArray("again"));
    // Before the fixed mode, the old file's mode went to its replacement.
    write(QStringLiteral("mode.qif"), "old");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("mode.qif")).constData(), 0604), 0);
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("mode.qif")), "new"));
    EXPECT_EQ(modeOf(QStringLiteral("mode.qif")) & 07777, 0604u);
}

// A write the system cuts short (a full disk; here a file size limit) leaves the old file whole
// and nothing beside it; so does a write given up before its end.
TEST_F(ReplacingFileTest, AFailedOrAbandonedWriteLeavesTheOldFileWhole)
{
    write(QStringLiteral("out.qif"), "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ReplacingFile file(path(QStringLiteral("out.qif")));
    const bool opened = file.open();
    const bool wrote = file.write(QByteArray(10000, 'x'));
    const bool committed = file.commit();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(file.refused());
    EXPECT_EQ(read(QStringLiteral("out.qif")), QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("out.qif")});

    {
        ReplacingFile abandoned(path(QStringLiteral("out.qif")));
        ASSERT_TRUE(abandoned.open() && abandoned.write("half"));
        EXPECT_EQ(entries().size(), 2) << "the fresh file beside the name";
    }
    ReplacingFile cancelled(path(QStringLiteral("out.qif")));
    ASSERT_TRUE(cancelled.open() && cancelled.write("half"));
    cancelled.cancel();
    EXPECT_FALSE(cancelled.commit());
    EXPECT_EQ(read(QStringLiteral("out.qif")), QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("out.qif")});
}

// Between the start and the end of a write: a link put at the name is refused at the end (the
// file it leads to untouched), and a folder moved away and replaced by another at its path still
// gets the file, since the folder was opened once at the start.
TEST_F(ReplacingFileTest, ANameOrFolderChangedDuringTheWriteIsNeverFollowed)
{
    write(QStringLiteral("victim.txt"), "someone's");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("shared"))));
    write(QStringLiteral("shared/out.qif"), "old");
    ReplacingFile file(path(QStringLiteral("shared/out.qif")));
    ASSERT_TRUE(file.open() && file.write("new"));
    ASSERT_EQ(::unlink(bytesOf(QStringLiteral("shared/out.qif")).constData()), 0);
    ASSERT_EQ(::symlink(bytesOf(QStringLiteral("victim.txt")).constData(), bytesOf(QStringLiteral("shared/out.qif")).constData()), 0);
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(file.refused());
    EXPECT_TRUE(file.refusedName().link);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("shared/out.qif"))).isSymLink());
    EXPECT_EQ(read(QStringLiteral("victim.txt")), QByteArray("someone's"));
    EXPECT_EQ(QDir(path(QStringLiteral("shared"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("out.qif")});
    // removeName takes the link itself away, never what it leads to.
    EXPECT_TRUE(file.removeName());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shared/out.qif"))) || QFileInfo(path(QStringLiteral("shared/out.qif"))).isSymLink());
    EXPECT_EQ(read(QStringLiteral("victim.txt")), QByteArray("someone's"));

    ReplacingFile moved(path(QStringLiteral("shared/out.qif")));
    ASSERT_TRUE(moved.open() && moved.write("new"));
    ASSERT_EQ(::rename(bytesOf(QStringLiteral("shared")).constData(), bytesOf(QStringLiteral("moved")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("shared"))));
    EXPECT_TRUE(moved.commit());
    EXPECT_EQ(read(QStringLiteral("moved/out.qif")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shared/out.qif"))));
}

// A file its owner made read-only is not replaced by a writer who may not write it, though the
// folder lets the rename through: nothing is written, the file keeps its text and nothing is left
// beside it, and the reason names the file. A writable neighbour is replaced as ever. Run as root,
// where every file may be written, the writer is an ordinary user in a child process.
TEST_F(ReplacingFileTest, AFileMadeReadOnlyIsNotReplacedByWhoMayNotWriteIt)
{
    write(QStringLiteral("locked.qif"), "old");
    write(QStringLiteral("open.qif"), "old");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("locked.qif")).constData(), 0444), 0);
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("open.qif")).constData(), 0644), 0);
    const QString expected = QStringLiteral("Existing file %1 is not writable").arg(path(QStringLiteral("locked.qif")));
    // 0: refused with the expected words; 1: written; 2: refused otherwise. Then 4 when the
    // writable neighbour was written.
    const auto attempt = [&]() {
        QString error;
        const bool locked = WriteFileReplacing(path(QStringLiteral("locked.qif")), "new", ReplacingFile::LinkAtName::Refuse, &error);
        const int first = locked ? 1 : error == expected ? 0 : 2;
        return first + (WriteFileReplacing(path(QStringLiteral("open.qif")), "new") ? 4 : 0);
    };
    int outcome = -1;
    if (::geteuid() != 0) {
        outcome = attempt();
    } else {
        const uid_t user = 65534;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        for (const char *name : {"locked.qif", "open.qif"})
            ASSERT_EQ(::chown(bytesOf(QString::fromLatin1(name)).constData(), user, user), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(9);
            ::_exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    }
    EXPECT_EQ(outcome & 3, 0) << "the read-only file: 1 written, 2 refused for another reason";
    EXPECT_EQ(outcome & 4, 4) << "the writable file beside it is replaced";
    EXPECT_EQ(read(QStringLiteral("locked.qif")), QByteArray("old"));
    EXPECT_EQ(modeOf(QStringLiteral("locked.qif")) & 07777, 0444u);
    EXPECT_EQ(read(QStringLiteral("open.qif")), QByteArray("new"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("locked.qif"), QStringLiteral("open.qif")}));
}

// Root writes into a folder of a second user's (alice, uid 1000: her own folder, not sticky, so
// the system's link protection does not apply), where she has put links to a folder only root may
// write. A link of hers anywhere on the way is never followed: nothing is written, made or
// changed where it leads, and the refusal names the link and its owner. Root's own links, and a
// way without links, are followed as ever.
TEST_F(ReplacingFileTest, AnotherUsersLinkOnTheWayIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of a second user's needs root to make";
    const uid_t alice = 1000;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("rootonly"))));
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("rootonly")).constData(), 0700), 0);
    write(QStringLiteral("rootonly/report.qif"), "root's report");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("alice/a/b/c"))));
    for (const char *folder : {"alice", "alice/a", "alice/a/b", "alice/a/b/c"}) {
        ASSERT_EQ(::chown(bytesOf(QString::fromLatin1(folder)).constData(), alice, alice), 0);
        ASSERT_EQ(::chmod(bytesOf(QString::fromLatin1(folder)).constData(), 0755), 0);
    }
    const auto herLink = [&](const QByteArray &target, const QString &name) {
        ASSERT_EQ(::symlink(target.constData(), bytesOf(name).constData()), 0);
        ASSERT_EQ(::lchown(bytesOf(name).constData(), alice, alice), 0);
    };
    herLink(bytesOf(QStringLiteral("rootonly")), QStringLiteral("alice/out"));
    herLink("../../../../rootonly", QStringLiteral("alice/a/b/c/out"));
    herLink(QFile::encodeName(root), QStringLiteral("alice/back"));
    // Root's own link to her link: root's is followed, hers is not.
    ASSERT_EQ(::symlink(bytesOf(QStringLiteral("alice/out")).constData(), bytesOf(QStringLiteral("rootlink")).constData()), 0);

    const QString savedCurrent = QDir::currentPath();
    const struct {
        const char *label;
        QString name;      // what root writes
        QString link;      // the link the refusal names
    } cases[] = {
        {"her link as the folder", path(QStringLiteral("alice/out/report.qif")), root + QStringLiteral("/alice/out")},
        {"her link four folders down", path(QStringLiteral("alice/a/b/c/out/report.qif")), root + QStringLiteral("/alice/a/b/c/out")},
        {"her link in the middle of the way", path(QStringLiteral("alice/back/rootonly/report.qif")), root + QStringLiteral("/alice/back")},
        {"root's link that leads to hers", path(QStringLiteral("rootlink/report.qif")), root + QStringLiteral("/alice/out")},
        {"a path from the working folder", QStringLiteral("alice/out/report.qif"), QStringLiteral("alice/out")},
    };
    ASSERT_TRUE(QDir::setCurrent(root));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QString error;
        EXPECT_FALSE(WriteFileReplacing(c.name, "x;touch /tmp/p;#", ReplacingFile::LinkAtName::Refuse, &error));
        EXPECT_TRUE(error.contains(c.link + QLatin1Char(' '))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("uid 1000"))) << error.toStdString();
        EXPECT_EQ(ExamineName(c.name).error, EPERM);
        // Nor is a folder made there.
        QString refusal;
        EXPECT_FALSE(MakeFolderPath(QFileInfo(c.name).path() + QStringLiteral("/CSV Mappings"), &refusal));
        EXPECT_TRUE(refusal.contains(QStringLiteral("uid 1000"))) << refusal.toStdString();
        EXPECT_EQ(read(QStringLiteral("rootonly/report.qif")), QByteArray("root's report"));
        EXPECT_EQ(QDir(path(QStringLiteral("rootonly"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("report.qif")});
    }
    QDir::setCurrent(savedCurrent);

    // Root's own link, and a link of hers at the name itself (replaced or refused by the rules for
    // the name, never followed), are not the walk's business.
    ASSERT_EQ(::symlink(bytesOf(QStringLiteral("rootonly")).constData(), bytesOf(QStringLiteral("mine")).constData()), 0);
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("mine/report.qif")), "root's new report"));
    EXPECT_EQ(read(QStringLiteral("rootonly/report.qif")), QByteArray("root's new report"));
    EXPECT_TRUE(MakeFolderPath(path(QStringLiteral("mine/made/deeper"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("rootonly/made/deeper"))).isDir());
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("alice/out")), "replaced", ReplacingFile::LinkAtName::Replace));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("alice/out"))).isSymLink());
}

// The mode a replaced file lends its replacement: only its permission bits, only when the file is
// this user's own. The fresh file is the writer's alone while it is written.
TEST_F(ReplacingFileTest, OnlyThisUsersOwnFileLendsItsModeAndNeverItsSpecialBits)
{
    const mode_t savedMask = ::umask(0);
    ReplacingFile pending(path(QStringLiteral("pending.qif")));
    ASSERT_TRUE(pending.open());
    QString fresh;
    for (const QString &entry : entries())
        if (entry.startsWith(QLatin1Char('.')))
            fresh = entry;
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(modeOf(fresh) & 07777, 0600u) << "readable by nobody else while it is written";
    pending.cancel();

    ::umask(022);
    write(QStringLiteral("special.qif"), "old");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("special.qif")).constData(), 06775), 0);
    const mode_t before = modeOf(QStringLiteral("special.qif")) & 07777;
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("special.qif")), "new"));
    EXPECT_EQ(modeOf(QStringLiteral("special.qif")) & 07777, before & 0777) << "no set-user or set-group bit kept";

    if (::geteuid() != 0) {
        ::umask(savedMask);
        GTEST_SKIP() << "a file of a second user's needs root to make";
    }
    // Her file planted in a shared sticky folder, open to all: root's output does not take its mode.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("shared"))));
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("shared")).constData(), 01777), 0);
    write(QStringLiteral("shared/out.qif"), "hers");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("shared/out.qif")).constData(), 0666), 0);
    ASSERT_EQ(::chown(bytesOf(QStringLiteral("shared/out.qif")).constData(), 1000, 1000), 0);
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("shared/out.qif")), "root's output"));
    ::umask(savedMask);
    struct stat st {};
    ASSERT_EQ(::lstat(bytesOf(QStringLiteral("shared/out.qif")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new file's mode";
    EXPECT_EQ(read(QStringLiteral("shared/out.qif")), QByteArray("root's output"));
}

// Root writes through a folder of hers and back out by "..", to a folder of root's; she swaps her
// folder, again and again, with one deeper in her own tree. ".." goes back the way the walk came:
// the file lands where the path said, never in a folder of hers that ".." would lead to after the
// move.
TEST_F(ReplacingFileTest, DotDotGoesBackTheWayTheWalkCameWhateverHerFoldersDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of a second user's needs root to make";
    const uid_t alice = 1000;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("rootonly"))));
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("rootonly")).constData(), 0700), 0);
    for (const char *folder : {"alice", "alice/x", "alice/a", "alice/a/b", "alice/a/b/x", "alice/a/rootonly"}) {
        ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(folder))));
        ASSERT_EQ(::chown(bytesOf(QString::fromLatin1(folder)).constData(), alice, alice), 0);
    }
    const QByteArray here = bytesOf(QStringLiteral("alice/x"));
    const QByteArray deeper = bytesOf(QStringLiteral("alice/a/b/x"));
    const pid_t child = ExchangeNamesAsUser(alice, here, deeper, std::chrono::seconds(2), 20000000);
    ASSERT_GE(child, 0);
    const QString name = path(QStringLiteral("alice/x/../../rootonly/report.qif"));
    int written = 0;
    int misled = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < until; ++round) {
        written += WriteFileReplacing(name, "root's report") ? 1 : 0;
        if (QFileInfo::exists(path(QStringLiteral("alice/a/rootonly/report.qif")))) {
            ++misled;
            QFile::remove(path(QStringLiteral("alice/a/rootonly/report.qif")));
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(misled, 0) << "root's file was written in her folder, of " << written;
    EXPECT_GT(written, 0);
    EXPECT_EQ(read(QStringLiteral("rootonly/report.qif")), QByteArray("root's report"));
}

// A file of this user's with a second name (a hard link someone who may write the folder put at
// the output's name) lends no more than a new file's mode; the other name keeps its bytes and mode.
TEST_F(ReplacingFileTest, AFileWithOtherNamesLendsNoMoreThanANewFilesMode)
{
    const mode_t savedMask = ::umask(022);
    write(QStringLiteral("open-to-all"), "someone's other file");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("open-to-all")).constData(), 0666), 0);
    ASSERT_EQ(::link(bytesOf(QStringLiteral("open-to-all")).constData(), bytesOf(QStringLiteral("out.qif")).constData()), 0);
    write(QStringLiteral("mine.qif"), "old");
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("mine.qif")).constData(), 0640), 0);
    ASSERT_EQ(::link(bytesOf(QStringLiteral("mine.qif")).constData(), bytesOf(QStringLiteral("mine-too.qif")).constData()), 0);
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("out.qif")), "output"));
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("mine.qif")), "output"));
    ::umask(savedMask);
    EXPECT_EQ(modeOf(QStringLiteral("out.qif")) & 07777, 0644u) << "not 0666: nobody else may rewrite it";
    EXPECT_EQ(modeOf(QStringLiteral("mine.qif")) & 07777, 0640u) << "a narrower mode is kept";
    EXPECT_EQ(read(QStringLiteral("out.qif")), QByteArray("output"));
    EXPECT_EQ(read(QStringLiteral("open-to-all")), QByteArray("someone's other file"));
    EXPECT_EQ(modeOf(QStringLiteral("open-to-all")) & 07777, 0666u);
    EXPECT_EQ(read(QStringLiteral("mine-too.qif")), QByteArray("old"));
}

// A folder of another user's lends root's file neither its group (a set-group folder) nor its
// default access list: root's output, kept mode or new, is never hers to read or write that way.
TEST_F(ReplacingFileTest, AnotherUsersFolderLendsNeitherItsGroupNorItsAccessList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of a second user's needs root to make";
    const uid_t alice = 1000;
    const mode_t savedMask = ::umask(022);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("alice"))));
    ASSERT_EQ(::chown(bytesOf(QStringLiteral("alice")).constData(), alice, alice), 0);
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("alice")).constData(), 02775), 0);
    // Root's own output there, root's group, group-writable, from before she set the bit.
    write(QStringLiteral("alice/kept.qif"), "root's old output");
    ASSERT_EQ(::chown(bytesOf(QStringLiteral("alice/kept.qif")).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(bytesOf(QStringLiteral("alice/kept.qif")).constData(), 0660), 0);

    // Her default access list: user 1000 may read and write every new file (the kernel's layout:
    // version 2, then tag, permissions and id of each entry).
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry acl[] = {{0x01, 7, ~0u}, {0x02, 6, alice}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}};
    QByteArray blob(reinterpret_cast<const char *>(&version), sizeof version);
    blob.append(reinterpret_cast<const char *>(acl), sizeof acl);
    const bool withAcl =
        ::setxattr(bytesOf(QStringLiteral("alice")).constData(), "system.posix_acl_default", blob.constData(), size_t(blob.size()), 0) == 0;

    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("alice/kept.qif")), "root's output"));
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("alice/new.qif")), "root's output"));
    // Folders root makes there (a settings folder under her XDG_CONFIG_HOME) pass nothing of hers
    // on to root's files in them either.
    ASSERT_TRUE(MakeFolderPath(path(QStringLiteral("alice/Vantorelle/CSV Mappings"))));
    EXPECT_TRUE(WriteFileReplacing(path(QStringLiteral("alice/Vantorelle/Corvatel.ini")), "root's output"));
    ::umask(savedMask);
    for (const char *folder : {"alice/Vantorelle", "alice/Vantorelle/CSV Mappings"}) {
        SCOPED_TRACE(folder);
        struct stat st {};
        ASSERT_EQ(::lstat(bytesOf(QString::fromLatin1(folder)).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-group bit, no group write";
        if (withAcl) {
            for (const char *list : {"system.posix_acl_access", "system.posix_acl_default"})
                EXPECT_LT(::getxattr(bytesOf(QString::fromLatin1(folder)).constData(), list, nullptr, 0), 0) << list;
        }
    }
    const struct {
        const char *name;
        mode_t mode;
    } cases[] = {{"alice/kept.qif", 0660}, {"alice/new.qif", 0644}, {"alice/Vantorelle/Corvatel.ini", 0644}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        ASSERT_EQ(::lstat(bytesOf(QString::fromLatin1(c.name)).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u) << "not her group";
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (withAcl) {
            errno = 0;
            EXPECT_LT(::getxattr(bytesOf(QString::fromLatin1(c.name)).constData(), "system.posix_acl_access", nullptr, 0), 0)
                << "no access list of hers";
            EXPECT_EQ(errno, ENODATA);
        }
        EXPECT_EQ(read(QString::fromLatin1(c.name)), QByteArray("root's output"));
    }
    if (!withAcl)
        GTEST_SKIP() << "this file system keeps no access lists: the group alone was checked";
}

// A socket or a device at the name is never replaced by a file; a long name (up to the system's
// 255 bytes) is written, its fresh file's name being shortened to fit.
TEST_F(ReplacingFileTest, SocketsAndDevicesAreRefusedAndLongNamesWritten)
{
    const QString socketName = path(QStringLiteral("socket.qif"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(QFile::encodeName(socketName).size()), sizeof address.sun_path);
    std::strcpy(address.sun_path, QFile::encodeName(socketName).constData());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    QStringList names{QStringLiteral("socket.qif")};
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(bytesOf(QStringLiteral("device.qif")).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        names << QStringLiteral("device.qif");
    }
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        for (const auto link : {ReplacingFile::LinkAtName::Refuse, ReplacingFile::LinkAtName::Replace}) {
            ReplacingFile file(path(name), link);
            EXPECT_FALSE(file.open() && file.write("text") && file.commit());
            EXPECT_TRUE(file.refused());
            EXPECT_EQ(file.refusedName().kind, name.startsWith(QLatin1String("socket")) ? NameKind::Socket : NameKind::Device);
        }
        const mode_t kind = modeOf(name) & S_IFMT;
        EXPECT_TRUE(kind == S_IFSOCK || kind == S_IFCHR) << "left as it was";
    }
    ::close(listening);

    for (const int length : {237, 250, 255}) {
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".qif");
        QString error;
        EXPECT_TRUE(WriteFileReplacing(path(name), "long", ReplacingFile::LinkAtName::Refuse, &error))
            << length << ": " << error.toStdString();
        EXPECT_EQ(read(name), QByteArray("long")) << length;
    }
}

} // namespace
