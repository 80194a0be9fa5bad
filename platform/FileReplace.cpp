#include "platform/FileReplace.h"
#include "platform/ReplacingFile.h"

#include "core/files/OwnFiles.h"
#include "platform/Elevation.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> g_replaceHook;

#ifndef Q_OS_WIN
QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether a file or folder of this owner is one that nobody else controls.
bool TrustedOwner(uid_t fileOwner, uint owner)
{
    return fileOwner == 0 || fileOwner == owner;
}

QString FolderProblem(const struct stat &folder, uint programOwner)
{
    if (!S_ISDIR(folder.st_mode))
        return QStringLiteral("it is no folder");
    if (folder.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("users other than its owner may write in it");
    if (!TrustedOwner(folder.st_uid, programOwner))
        return QStringLiteral("it belongs to another user than the program");
    return QString();
}

// Whether name in the folder is free or a regular file (never a link); reason tells otherwise.
bool FreeOrRegular(int folder, const QByteArray &name, struct stat *found, QString *reason)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            if (found)
                *found = {};
            return true;
        }
        *reason = QStringLiteral("%1 cannot be examined: %2").arg(QFile::decodeName(name), ErrorText(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *reason = QStringLiteral("%1 is a link").arg(QFile::decodeName(name));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("%1 is no regular file").arg(QFile::decodeName(name));
        return false;
    }
    if (found)
        *found = st;
    return true;
}

// Why folder's way is not safe (see FolderWayProblem); the folder it leads to in *reached.
QString WayProblem(const QByteArray &folder, uint owner, struct stat *reached)
{
    QList<QByteArray> rest = folder.split('/');
    QByteArray current = "/";
    struct stat here {};
    if (!folder.startsWith('/') || ::lstat("/", &here) != 0)
        return QStringLiteral("%1 is no full path").arg(QFile::decodeName(folder));
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // current holds no link, so its parent by name is its parent on the disk.
            current.truncate(std::max<qsizetype>(1, current.lastIndexOf('/')));
            if (::lstat(current.constData(), &here) != 0)
                return QStringLiteral("%1 cannot be examined: %2").arg(QFile::decodeName(current), ErrorText(errno));
            continue;
        }
        const QByteArray next = current == "/" ? "/" + name : current + "/" + name;
        struct stat entry {};
        if (::lstat(next.constData(), &entry) != 0)
            return QStringLiteral("%1 cannot be examined: %2").arg(QFile::decodeName(next), ErrorText(errno));
        // Who may rename or replace the name in current.
        const QString shown = QFile::decodeName(current);
        if (!TrustedOwner(here.st_uid, owner))
            return QStringLiteral("the folder %1 on its way belongs to another user").arg(shown);
        if ((here.st_mode & (S_IWGRP | S_IWOTH)) && (!(here.st_mode & S_ISVTX) || !TrustedOwner(entry.st_uid, owner)))
            return QStringLiteral("users other than its owner may write in %1 on its way").arg(shown);
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40)
                return QStringLiteral("too many links on the way to %1").arg(QFile::decodeName(folder));
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(next.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return QStringLiteral("the link %1 cannot be read").arg(QFile::decodeName(next));
            target.truncate(n);
            rest = target.split('/') + rest;
            if (target.startsWith('/')) {
                current = "/";
                ::lstat("/", &here);
            }
            continue;
        }
        if (!S_ISDIR(entry.st_mode))
            return QStringLiteral("%1 is no folder").arg(QFile::decodeName(next));
        current = next;
        here = entry;
    }
    if (reached)
        *reached = here;
    return QString();
}

// Whether the program's folder, as found, and the way to it are the owner's (and root's) alone;
// reached (when given) is the folder the way leads to.
QString FolderCheck(const QByteArray &path, const struct stat &folder, uint owner, struct stat *reached)
{
    const QString problem = FolderProblem(folder, owner);
    return problem.isEmpty() ? WayProblem(path, owner, reached) : problem;
}
#endif

} // namespace

QString FolderWayProblem(const QString &folder, uint owner)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(owner);
    return QString();
#else
    return WayProblem(QFile::encodeName(QFileInfo(folder).absoluteFilePath()), owner, nullptr);
#endif
}

void SetProgramReplaceHook(std::function<void()> hook)
{
    g_replaceHook = std::move(hook);
}

bool CopyFileReplacing(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    ReplacingFile out(destination);
    if (!out.open())
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && !out.write(buffer, n)))
            return false;
        if (n == 0)
            break;
    }
    // The copy keeps the source's permissions.
    struct stat st {};
    if (::fstat(in.handle(), &st) != 0)
        return false;
    out.setMode(st.st_mode & 0777);
    return out.commit();
}

QString ProgramFolderProblem(const QString &folder, uint programOwner)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(programOwner);
    return QString();
#else
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("the folder cannot be examined: %1").arg(ErrorText(errno));
    const QString problem =
        FolderCheck(QFile::encodeName(QFileInfo(folder).absoluteFilePath()), st, programOwner, nullptr);
    return problem.isEmpty() ? QString() : QStringLiteral("the folder %1: %2").arg(folder, problem);
#endif
}

ProgramReplacement ReplaceProgramFile(const QString &source, const QString &program, const QString &backupName)
{
    ProgramReplacement outcome;
#ifdef Q_OS_WIN
    CopyFileReplacing(program, backupName);
    outcome.replaced = CopyFileReplacing(source, program);
    outcome.worthRetrying = !outcome.replaced;
    if (!outcome.replaced)
        outcome.reason = QStringLiteral("the program could not be written");
    return outcome;
#else
    const auto refuse = [&outcome](const QString &reason) {
        outcome.reason = reason;
        return outcome;
    };
    const QFileInfo programInfo(program);
    const QFileInfo backupInfo(backupName);
    if (backupInfo.absolutePath() != programInfo.absolutePath())
        return refuse(QStringLiteral("the backup is not beside the program"));
    const QByteArray name = QFile::encodeName(programInfo.fileName());
    const QByteArray backup = QFile::encodeName(backupInfo.fileName());

    // Every name below is looked up in this one folder, whatever happens to its path meanwhile.
    const ScopedFd folder(OpenFolderForWrite(programInfo.absolutePath(), nullptr, nullptr));
    struct stat folderStat {};
    if (folder.fd < 0 || ::fstat(folder.fd, &folderStat) != 0)
        return refuse(QStringLiteral("the folder %1 cannot be opened").arg(programInfo.absolutePath()));

    // The program as it is now: opened without following a link.
    const ScopedFd old(::openat(folder.fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (old.fd < 0)
        return refuse(errno == ELOOP ? QStringLiteral("%1 is a link").arg(program)
                                     : QStringLiteral("%1 cannot be opened: %2").arg(program, ErrorText(errno)));
    struct stat checked {};
    if (::fstat(old.fd, &checked) != 0 || !S_ISREG(checked.st_mode))
        return refuse(QStringLiteral("%1 is no regular file").arg(program));
    // Only a program of root's or of the user who asked: never another user's, put in the asking
    // user's way.
    const uint asking = Elevation::AskingUserId();
    if (checked.st_uid != 0 && checked.st_uid != asking)
        return refuse(QStringLiteral("%1 belongs to another user than root and the one who asked").arg(program));
    // Nobody else may change where the folder's path leads: the program is started by it next.
    struct stat reached {};
    QString folderProblem =
        FolderCheck(QFile::encodeName(programInfo.absolutePath()), folderStat, checked.st_uid, &reached);
    if (folderProblem.isEmpty() && (reached.st_dev != folderStat.st_dev || reached.st_ino != folderStat.st_ino))
        folderProblem = QStringLiteral("its path leads to another folder now");
    if (!folderProblem.isEmpty())
        return refuse(QStringLiteral("the folder %1: %2").arg(programInfo.absolutePath(), folderProblem));
    if (!FreeOrRegular(folder.fd, backup, nullptr, &outcome.reason))
        return outcome;

    // The new program is opened once, in its folder and never through a link, checked through
    // that descriptor and copied from it: whatever is put at its name afterwards is not read. It
    // can fail to open for a while (the download is still being closed): worth a retry.
    const QFileInfo sourceInfo(source);
    int sourceError = 0;
    QString sourceRefusal;
    const ScopedFd sourceFolder(OpenFolderForWrite(sourceInfo.absolutePath(), &sourceRefusal, &sourceError));
    if (!sourceRefusal.isEmpty())
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(source, sourceRefusal));
    const ScopedFd in(sourceFolder.fd < 0 ? -1
                                          : ::openat(sourceFolder.fd, QFile::encodeName(sourceInfo.fileName()).constData(),
                                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0) {
        const int error = sourceFolder.fd < 0 ? sourceError : errno;
        if (error == ELOOP)
            return refuse(QStringLiteral("%1 is a link").arg(source));
        outcome.worthRetrying = true;
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(source, ErrorText(error)));
    }
    struct stat sourceStat {};
    if (::fstat(in.fd, &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return refuse(QStringLiteral("%1 is no regular file").arg(source));
    if (sourceStat.st_uid != asking)
        return refuse(QStringLiteral("%1 belongs to another user than the one who asked").arg(source));

    if (g_replaceHook)
        g_replaceHook();

    // A fresh file of a name nobody can have prepared: O_EXCL fails on anything already there.
    QByteArray fresh;
    const int created = CreateFreshFileBeside(folder.fd, name, &fresh);
    if (created < 0) {
        outcome.worthRetrying = true;
        return refuse(QStringLiteral("no new file can be made beside %1: %2").arg(program, ErrorText(errno)));
    }
    const ScopedFd out(created);
    const auto discard = [&](const QString &reason, bool retry) {
        ::unlinkat(folder.fd, fresh.constData(), 0);
        outcome.worthRetrying = retry;
        outcome.reason = reason;
        return outcome;
    };
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return discard(QStringLiteral("%1 cannot be read: %2").arg(source, ErrorText(errno)), true);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return discard(QStringLiteral("the new program cannot be written: %1").arg(ErrorText(errno)), true);
            done += w;
        }
    }
    // The installed program's mode (never set-user or set-group, never writable by others: they
    // could put their own program in it before it is started), and for root its owner.
    if (geteuid() == 0 && (checked.st_uid != 0 || checked.st_gid != 0)
        && ::fchown(out.fd, checked.st_uid, checked.st_gid) != 0)
        return discard(QStringLiteral("the new program cannot be given to its owner: %1").arg(ErrorText(errno)), true);
    if (::fchmod(out.fd, (checked.st_mode & 0755) | S_IRUSR | S_IXUSR) != 0 || ::fsync(out.fd) != 0)
        return discard(QStringLiteral("the new program cannot be written: %1").arg(ErrorText(errno)), true);

    // Still the program that was checked, and still nothing but a regular file at the backup name.
    struct stat now {};
    if (::fstatat(folder.fd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != checked.st_dev
        || now.st_ino != checked.st_ino)
        return discard(QStringLiteral("%1 was changed while it was being replaced").arg(program), false);
    QString reason;
    if (!FreeOrRegular(folder.fd, backup, nullptr, &reason))
        return discard(reason, false);

    if (::renameat(folder.fd, name.constData(), folder.fd, backup.constData()) != 0)
        return discard(QStringLiteral("%1 cannot be moved to %2: %3").arg(program, backupName, ErrorText(errno)), true);
    if (::renameat(folder.fd, fresh.constData(), folder.fd, name.constData()) != 0) {
        const int error = errno;
        // The old program goes back to its name, unless something has taken the name meanwhile.
        if (::fstatat(folder.fd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            ::renameat(folder.fd, backup.constData(), folder.fd, name.constData());
        return discard(QStringLiteral("the new program cannot be put at %1: %2").arg(program, ErrorText(error)), true);
    }
    ::fsync(folder.fd);
    outcome.replaced = true;
    return outcome;
#endif
}
