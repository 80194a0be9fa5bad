#include "platform/ReplacingFile.h"

#include "core/files/OwnFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

NameKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return NameKind::RegularFile;
    if (S_ISDIR(mode))
        return NameKind::Folder;
    if (S_ISFIFO(mode))
        return NameKind::Fifo;
    if (S_ISSOCK(mode))
        return NameKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return NameKind::Device;
    return NameKind::Other;
}

// What name holds in the open folder; *found gets the entry itself (a link not followed).
NameState StateIn(int folder, const QByteArray &name, struct stat *found = nullptr)
{
    NameState state;
    struct stat own {};
    if (name.isEmpty() || name == "." || name == "..") {
        state.kind = NameKind::Folder;
        return state;
    }
    if (::fstatat(folder, name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            state.error = errno;
        return state;
    }
    if (found)
        *found = own;
    if (!S_ISLNK(own.st_mode)) {
        state.kind = KindOf(own.st_mode);
        return state;
    }
    // What the link leads to, only to say so: nothing is ever opened through it.
    state.link = true;
    struct stat led {};
    if (::fstatat(folder, name.constData(), &led, 0) == 0)
        state.kind = KindOf(led.st_mode);
    else if (errno == ELOOP)
        state.loop = true;
    return state;
}

QString RefusalText(const NameState &state)
{
    if (state.loop)
        return QStringLiteral("a loop of symbolic links is at the name");
    if (state.link)
        return QStringLiteral("a symbolic link is at the name");
    switch (state.kind) {
    case NameKind::Folder:
        return QStringLiteral("a folder is at the name");
    case NameKind::Fifo:
        return QStringLiteral("a named pipe is at the name");
    case NameKind::Socket:
        return QStringLiteral("a socket is at the name");
    case NameKind::Device:
        return QStringLiteral("a device is at the name");
    default:
        return QStringLiteral("something other than a file is at the name");
    }
}

} // namespace

NameState ExamineName(const QString &fileName)
{
    NameState state;
    const QFileInfo info(fileName);
    int error = 0;
    const int folder = OpenFolderForWrite(info.path(), nullptr, &error);
    if (folder < 0) {
        state.error = error;
        return state;
    }
    state = StateIn(folder, QFile::encodeName(info.fileName()));
    ::close(folder);
    return state;
}

int CreateFreshFileBeside(int folder, const QByteArray &name, QByteArray *freshName)
{
    // Short enough for any folder whatever the name's length; unique by O_EXCL, not by chance.
    const QByteArray stem = "." + name.left(200) + ".new-";
    int created = -1;
    for (int attempt = 0; attempt < 16 && created < 0; ++attempt) {
        *freshName = stem + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        created = ::openat(folder, freshName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0 && errno != EEXIST)
            break;
    }
    return created;
}

ReplacingFile::ReplacingFile(const QString &fileName, LinkAtName link) : m_fileName(fileName), m_link(link) {}

ReplacingFile::~ReplacingFile()
{
    discard();
    if (m_folder >= 0)
        ::close(m_folder);
}

bool ReplacingFile::fail(int error)
{
    m_error = SystemText(error);
    return false;
}

bool ReplacingFile::refuseUnlessReplaceable(const NameState &state)
{
    if (state.error != 0)
        return fail(state.error);
    const bool replaceable = state.link ? m_link == LinkAtName::Replace
                                        : state.kind == NameKind::Nothing || state.kind == NameKind::RegularFile;
    if (replaceable) {
        // A file its owner made read-only is not replaced by a writer who may not write it, though
        // the folder would let the rename through: the protection is the owner's word.
        if (!state.link && state.kind == NameKind::RegularFile
            && ::faccessat(m_folder, m_name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES) {
            m_error = QStringLiteral("Existing file %1 is not writable").arg(m_fileName);
            return false;
        }
        return true;
    }
    m_refused = true;
    m_refusedState = state;
    m_error = RefusalText(state);
    return false;
}

bool ReplacingFile::open()
{
    if (m_fd >= 0 || m_folder >= 0)
        return false;
    m_refused = false;
    m_refusedState = NameState();
    m_writeFailed = false;
    const QFileInfo info(m_fileName);
    m_name = QFile::encodeName(info.fileName());
    // Reached one name at a time: another user's link on the way is never followed.
    QString refusal;
    int error = 0;
    m_folder = OpenFolderForWrite(info.path(), &refusal, &error);
    if (m_folder < 0) {
        if (refusal.isEmpty())
            return fail(error);
        m_error = refusal;
        return false;
    }
    if (!refuseUnlessReplaceable(StateIn(m_folder, m_name)))
        return false;
    m_fd = CreateFreshFileBeside(m_folder, m_name, &m_fresh);
    if (m_fd < 0)
        return fail(errno);
    return true;
}

bool ReplacingFile::write(const char *data, qint64 size)
{
    if (m_fd < 0 || m_writeFailed)
        return false;
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_writeFailed = true;
            return fail(n < 0 ? errno : EIO);
        }
        done += n;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0 || m_writeFailed) {
        discard();
        return false;
    }
    struct stat old {};
    const NameState now = StateIn(m_folder, m_name, &old);
    if (!refuseUnlessReplaceable(now)) {
        discard();
        return false;
    }
    // A replaced file's mode is kept only when the file is this user's: another's mode (0666 on a
    // file planted for a root run) would let its owner rewrite what this user wrote.
    const bool ownFile = now.kind == NameKind::RegularFile && old.st_uid == ::geteuid();
    mode_t mode = m_modeFixed ? m_fixedMode
                  : now.link  ? mode_t(0600) // what it led to was not ours to show
                  : ownFile   ? mode_t(old.st_mode & 0777)
                              : NewFileMode();
    // A file of ours with other names may have been linked here by whoever may write the folder
    // (one of ours open to all, say): it lends no more than a new file gets.
    if (!m_modeFixed && ownFile && old.st_nlink > 1)
        mode &= NewFileMode();
    mode |= m_addedMode;
    const int shareError = shareOnlyAsMeant(ownFile && !m_modeFixed ? &old : nullptr, &mode);
    if (shareError != 0) {
        discard();
        return fail(shareError);
    }
    if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0) {
        const int error = errno;
        discard();
        return fail(error);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, m_fresh.constData(), 0);
        return fail(error);
    }
    if (::renameat(m_folder, m_fresh.constData(), m_folder, m_name.constData()) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, m_fresh.constData(), 0);
        return fail(error);
    }
    ::fsync(m_folder); // the rename itself on the disk too; the file is in place either way
    return true;
}

int ReplacingFile::shareOnlyAsMeant(const struct stat *kept, mode_t *mode)
{
    struct stat folder {};
    struct stat fresh {};
    if (::fstat(m_folder, &folder) != 0 || ::fstat(m_fd, &fresh) != 0)
        return errno;
    // A folder of another user's (neither this one nor root) hands a new file the group its owner
    // chose (a set-group folder) and the access its owner chose (a default access list): neither
    // is that user's to give to this writer's file. The file gets no inherited access list, and
    // this process's group unless the folder's is one of this process's groups as well.
    const bool othersFolder = folder.st_uid != ::geteuid() && folder.st_uid != 0;
    if (othersFolder && ::fremovexattr(m_fd, "system.posix_acl_access") != 0 && errno != ENODATA
        && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // The group bits of a kept mode were meant for the replaced file's group.
    const gid_t group = kept                                        ? kept->st_gid
                        : othersFolder && !IsOwnGroup(fresh.st_gid) ? ::getegid()
                                                                    : fresh.st_gid;
    if (fresh.st_gid != group && ::fchown(m_fd, uid_t(-1), group) != 0)
        *mode &= ~mode_t(S_IRWXG); // that group cannot be given: no other group gets its bits
    return 0;
}

void ReplacingFile::cancel()
{
    discard();
}

void ReplacingFile::discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlinkat(m_folder, m_fresh.constData(), 0);
}

bool ReplacingFile::removeName()
{
    if (m_folder < 0 || m_name.isEmpty())
        return false;
    return ::unlinkat(m_folder, m_name.constData(), 0) == 0 || errno == ENOENT;
}

bool WriteFileReplacing(const QString &fileName, const QByteArray &bytes, ReplacingFile::LinkAtName link, QString *error)
{
    ReplacingFile file(fileName, link);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}
