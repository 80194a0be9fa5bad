#pragma once
// The one way the program writes a file: whole or not at all, and never through a link.
//
// The folder of the name is reached one name at a time (OpenFolderForWrite: a link on the way is
// followed only when it is this user's or root's, otherwise the write is refused with words naming
// the link and its owner) and opened once; every later step is taken relative to that descriptor,
// whatever happens to the folder's path meanwhile. The text goes to a fresh file beside the name
// (created with O_EXCL|O_NOFOLLOW, mode 0600, so nothing anyone prepared can be opened in its
// place), is written to the disk, gets its mode (the replaced file's when it is this user's, else the default one) and
// is renamed onto the name. A rename replaces whatever entry is at the name (a link too) and
// never follows it, so there is no moment between a check and the write in which another user
// who may write in the folder could turn the name into a link to one of the writer's files. A
// write that fails (a full disk, a size limit) leaves the old file as it was and nothing beside
// it.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Closes a descriptor when it goes.
struct ScopedFd {
    int fd = -1;
    explicit ScopedFd(int f) : fd(f) {}
    ~ScopedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ScopedFd(const ScopedFd &) = delete;
    ScopedFd &operator=(const ScopedFd &) = delete;
};

// What an entry in a folder is.
enum class NameKind { Nothing, RegularFile, Folder, Fifo, Socket, Device, Other };

// What a name holds now, looked up in its folder.
struct NameState {
    bool link = false;              // the name is a symbolic link
    NameKind kind = NameKind::Nothing; // what the name leads to (through a link): Nothing when
                                    // nothing is there or a link leads nowhere
    bool loop = false;              // a link that leads round in a loop of links
    int error = 0;                  // the folder or the name could not be examined (errno)
};

// What fileName holds now (its folder reached as a write reaches it, the name looked up in it);
// error EPERM when another user's link stands on the way.
NameState ExamineName(const QString &fileName);

class ReplacingFile
{
public:
    // What a link found at the name gets: a refusal (nothing written, the link stays as it is),
    // or replaced by the file (what it leads to is never touched).
    enum class LinkAtName { Refuse, Replace };

    explicit ReplacingFile(const QString &fileName, LinkAtName link = LinkAtName::Refuse);
    ~ReplacingFile(); // a file not committed is discarded
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Opens the name's folder, looks at the name and makes the fresh file. Refused when the name
    // holds anything but nothing or a regular file (a link, when links are refused); see
    // refusedName. A regular file the writer may not write (made read-only) is not replaced
    // either ("Existing file ... is not writable"). False with errorString on any failure.
    bool open();
    // Writes all of the bytes (a write the system cuts short is continued for the rest).
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Mode bits added to the mode the file gets (a program's execute bits).
    void addPermissions(mode_t bits) { m_addedMode |= bits; }
    // The mode the file gets, in place of the one commit would choose (a copy keeping its source's).
    void setMode(mode_t mode)
    {
        m_fixedMode = mode;
        m_modeFixed = true;
    }
    // Puts the file at the name: looks at the name again (refused as open refuses), gives the
    // file the mode of the regular file it replaces when that file is this user's (a link
    // replaced: 0600; nothing there, or another user's file: 0666 less the umask; a file of this
    // user's with other names: no more than that), and with a kept mode that file's group (when
    // it cannot be given, the group bits go). In a folder of another user's (neither this one nor
    // root) the file takes no default access list, nor the folder's group unless it is one of this
    // process's: this process's group, and the mode alone. Then writes it to the disk and renames it onto the name. False
    // (the name as it was, the fresh file gone) on any refusal or failure.
    bool commit();
    // Discards the fresh file; the name stays as it was.
    void cancel();
    // Removes whatever entry is at the name, a link itself and never what it leads to (never a
    // folder), for a writer whose failure must leave no file of that name. Needs open's folder.
    bool removeName();

    // Why the last step failed, in the system's words ("No space left on device", ...); a
    // refused name gives the words of refusedName's kind.
    QString errorString() const { return m_error; }
    // What the name held when open or commit refused it; error is 0 and kind Nothing unless
    // the failure was a refusal of the name.
    bool refused() const { return m_refused; }
    const NameState &refusedName() const { return m_refusedState; }
    const QString &fileName() const { return m_fileName; }

private:
    bool fail(int error);
    bool refuseUnlessReplaceable(const NameState &state);
    int shareOnlyAsMeant(const struct stat *kept, mode_t *mode);
    void discard();

    QString m_fileName;
    LinkAtName m_link;
    QByteArray m_name;  // the name in its folder
    QByteArray m_fresh; // the fresh file's name in that folder
    int m_folder = -1;
    int m_fd = -1;
    mode_t m_addedMode = 0;
    mode_t m_fixedMode = 0;
    bool m_modeFixed = false;
    bool m_writeFailed = false;
    bool m_refused = false;
    NameState m_refusedState;
    QString m_error;
};

// Writes bytes to fileName through a ReplacingFile; false (the name as it was) on failure, with
// the reason in *error when given.
bool WriteFileReplacing(const QString &fileName, const QByteArray &bytes,
                        ReplacingFile::LinkAtName link = ReplacingFile::LinkAtName::Refuse, QString *error = nullptr);

// A fresh file beside name in the open folder: created with O_EXCL|O_NOFOLLOW and mode 0600 under
// a name nobody can have prepared, which goes to *freshName. The descriptor (open for writing),
// or -1 with errno.
int CreateFreshFileBeside(int folder, const QByteArray &name, QByteArray *freshName);
