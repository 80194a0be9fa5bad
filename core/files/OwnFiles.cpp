#include "core/files/OwnFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

namespace {

std::function<void(const QString &)> g_notice;

// The process's umask, read without changing it.
mode_t ProcessUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    // No /proc: the umask can only be read by setting it, for a moment.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Links followed on the way before the walk gives up, as the system does.
constexpr int kMostLinks = 40;

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString UserName(uid_t uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

// The folder of path reached one name at a time (see OwnFiles.h): an O_PATH descriptor, or -1
// with *error (and *refusal for another user's link on the way).
//
// ".." goes back to the folder the walk came from, held open since, and asks the system for a
// folder's parent only past the folder it started from. A folder on the way that its owner moves
// meanwhile (into a folder of theirs) cannot make ".." lead into the place it was moved to; as long
// as nothing moves, this is where the system's own ".." leads, links expanded in place.
int WalkToFolder(const QByteArray &path, bool create, QString *refusal, int *error)
{
    const bool absolute = path.startsWith('/');
    QList<int> way; // every folder walked into, the start first; the last is the current one
    const auto closeWay = [&way] {
        for (const int fd : way)
            ::close(fd);
        way.clear();
    };
    const int start = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) {
        *error = errno;
        return -1;
    }
    way.append(start);
    QByteArray walked = absolute ? QByteArray("/") : QByteArray();
    const auto shownWith = [&walked](const QByteArray &name) {
        return QFile::decodeName(walked.isEmpty() || walked.endsWith('/') ? walked + name : walked + '/' + name);
    };
    const auto fail = [&closeWay, error](int code) {
        closeWay();
        *error = code;
        return -1;
    };
    QList<QByteArray> rest = path.split('/');
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        const int current = way.last();
        if (name == "..") {
            walked = QFile::encodeName(shownWith(name));
            if (way.size() > 1) {
                ::close(way.takeLast());
                continue;
            }
            // Above the folder the walk started from: the system's parent ("/" stays "/").
            const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (parent < 0)
                return fail(errno);
            ::close(way.takeLast());
            way.append(parent);
            continue;
        }
        int next = ::openat(current, name.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current, name.constData(), 0777) != 0) {
                if (errno != EEXIST)
                    return fail(errno);
                next = ::openat(current, name.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            } else {
                // Made here: in a folder of another user's it takes nothing of that folder's.
                next = ::openat(current, name.constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
                struct stat parent {};
                if (next >= 0 && ::fstat(current, &parent) == 0 && parent.st_uid != ::geteuid() && parent.st_uid != 0) {
                    const int dropError = DropInherited(next, mode_t(0777 & ~ProcessUmask()));
                    if (dropError != 0) {
                        ::close(next);
                        return fail(dropError);
                    }
                }
            }
        }
        struct stat entry {};
        if (next >= 0) {
            if (::fstat(next, &entry) == 0 && S_ISDIR(entry.st_mode)) {
                way.append(next);
                walked = QFile::encodeName(shownWith(name));
                continue;
            }
            ::close(next);
            errno = ENOTDIR;
        }
        const int openError = errno;
        if (::fstatat(current, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode))
            return fail(openError);
        // A link on the way: followed only when it is this user's or root's.
        if (entry.st_uid != ::geteuid() && entry.st_uid != 0) {
            *refusal = QStringLiteral("the link %1 on the way belongs to %2, neither this user nor root, and is not followed")
                           .arg(shownWith(name), UserName(entry.st_uid));
            return fail(EPERM);
        }
        if (++links > kMostLinks)
            return fail(ELOOP);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(current, name.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return fail(n < 0 ? errno : ENAMETOOLONG);
        target.truncate(n);
        // The link's text takes its place: relative to the link's folder, or from "/".
        rest = target.split('/') + rest;
        if (target.startsWith('/')) {
            const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (root < 0)
                return fail(errno);
            closeWay();
            way.append(root);
            walked = "/";
        }
    }
    const int reached = way.takeLast();
    closeWay();
    return reached;
}

QString FolderOf(const QString &fileName)
{
    return QFileInfo(fileName).path();
}

OwnFileRead PassOver(const QString &fileName, const QString &why, QString *reason)
{
    const QString text = QStringLiteral("%1 was passed over: %2").arg(fileName, why);
    if (reason)
        *reason = text;
    OwnFileNotice(text);
    return OwnFileRead::PassedOver;
}

QString KindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

} // namespace

mode_t NewFileMode()
{
    return mode_t(0666 & ~ProcessUmask());
}

bool IsOwnGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    return count > 0 && std::find(groups, groups + count, gid) != groups + count;
}

int DropInherited(int fd, mode_t mode)
{
    for (const char *list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (::fremovexattr(fd, list) != 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
            return errno;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (IsOwnGroup(st.st_gid))
        mode |= st.st_mode & S_ISGID; // a folder of a group of ours passes it on, as it was meant to
    else if (::fchown(fd, uid_t(-1), ::getegid()) != 0)
        mode &= ~mode_t(S_IRWXG);
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int OpenFolderForWrite(const QString &folder, QString *refusal, int *error, bool create)
{
    QString refused;
    int code = 0;
    const int walked = WalkToFolder(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder), create, &refused, &code);
    int opened = -1;
    if (walked >= 0) {
        // The walk's descriptor only names the folder; the writes, and the folder's own sync, need
        // it open.
        opened = ::openat(walked, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0)
            code = errno;
        ::close(walked);
    }
    if (refusal)
        *refusal = refused;
    if (error)
        *error = opened >= 0 ? 0 : code;
    return opened;
}

bool MakeFolderPath(const QString &folder, QString *refusal)
{
    QString refused;
    int error = 0;
    const int fd = WalkToFolder(QFile::encodeName(folder), true, &refused, &error);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (refusal)
        *refusal = refused.isEmpty() ? SystemText(error) : refused;
    return false;
}

OwnFileRead ReadOwnFile(const QString &fileName, QByteArray *bytes, QString *reason)
{
    bytes->clear();
    QString refused;
    int error = 0;
    const int folder = WalkToFolder(QFile::encodeName(FolderOf(fileName)), false, &refused, &error);
    if (folder < 0) {
        if (!refused.isEmpty())
            return PassOver(fileName, refused, reason);
        if (reason)
            *reason = SystemText(error);
        return error == ENOENT || error == ENOTDIR ? OwnFileRead::Missing : OwnFileRead::Failed;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(fileName).fileName());
    // Never through a link, and never waiting on a pipe's writer.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    struct stat st {};
    const bool examined = fd < 0 && ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(folder);
    if (fd < 0) {
        if (openError == ENOENT)
            return OwnFileRead::Missing;
        if (examined && S_ISLNK(st.st_mode))
            return PassOver(fileName, QStringLiteral("it is a symbolic link, not a regular file"), reason);
        if (examined && !S_ISREG(st.st_mode))
            return PassOver(fileName, KindText(st.st_mode), reason);
        if (reason)
            *reason = SystemText(openError);
        return OwnFileRead::Failed;
    }
    const auto done = [fd](OwnFileRead result) {
        ::close(fd);
        return result;
    };
    if (::fstat(fd, &st) != 0) {
        if (reason)
            *reason = SystemText(errno);
        return done(OwnFileRead::Failed);
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder holds no text and never blocks a read: a file that cannot be read.
        if (reason)
            *reason = KindText(st.st_mode);
        return done(OwnFileRead::Failed);
    }
    if (!S_ISREG(st.st_mode))
        return done(PassOver(fileName, KindText(st.st_mode), reason));
    const QString tooLarge = QStringLiteral("it is larger than %1 MB").arg(OwnFileSizeCap / (1024 * 1024));
    if (st.st_size > OwnFileSizeCap)
        return done(PassOver(fileName, tooLarge, reason));
    // Read to one byte past the cap: a file that grows meanwhile is not read without end either.
    QByteArray text(qsizetype(st.st_size) + 1, '\0');
    qint64 got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > OwnFileSizeCap)
                break;
            text.resize(std::min<qint64>(text.size() * 2, OwnFileSizeCap + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (reason)
                *reason = SystemText(errno);
            return done(OwnFileRead::Failed);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > OwnFileSizeCap)
        return done(PassOver(fileName, tooLarge, reason));
    text.truncate(got);
    *bytes = text;
    return done(OwnFileRead::Read);
}

void SetOwnFileNotice(std::function<void(const QString &)> notice)
{
    g_notice = std::move(notice);
}

void OwnFileNotice(const QString &text)
{
    if (g_notice) {
        g_notice(text);
        return;
    }
    std::fputs((QStringLiteral("Corvatel: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
