#pragma once
// The program's own files: how a folder is reached for a write, and how a file of the program's
// own (settings, profiles, catalogs) is read.
//
// A folder is reached one name at a time from "/" (or the working folder for a relative path),
// each name opened without following a link. A link on the way is followed only when it belongs
// to the user this process runs as or to root: a link of another user's would let that user send
// the write wherever this process may write. ".." goes back to the folder the walk came from (held
// open), so a folder on the way that its owner moves meanwhile cannot send it elsewhere. The name
// at the end is the caller's to look at.
//
// A file of the program's own is read only when it is a regular file (never through a link at its
// name, never a pipe or a device, which could block or never end) of at most OwnFileSizeCap bytes.

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// The largest file of the program's own that is read: far above any real one.
inline constexpr qint64 OwnFileSizeCap = 16LL * 1024 * 1024;

// Opens folder, reached as above, for use as the folder of an *at call (O_RDONLY|O_DIRECTORY). The
// descriptor, or -1: *error gets errno when the system refused (the folder missing, no
// permission), and *refusal the words naming a link of another user's on the way (error EPERM).
// With create, every missing folder on the way is made (mode 0777 less the umask).
int OpenFolderForWrite(const QString &folder, QString *refusal, int *error, bool create = false);

// The mode a new file gets by default: 0666 less the process's umask (read without changing it).
mode_t NewFileMode();
// Whether gid is this process's group or one of its supplementary groups.
bool IsOwnGroup(gid_t gid);
// Takes from the file or folder open at fd what a folder of another user's made it inherit: its
// access lists (a folder's default one too) and, unless it is one of this process's, its group
// (with its set-group bit). The mode is then mode (the group bits go when this process's own
// group cannot be given). 0, or errno.
int DropInherited(int fd, mode_t mode);

// Makes folder and every missing folder on the way, reached as above; true when it is there. A
// folder made in a folder of another user's (neither this one nor root) takes nothing of that
// folder's: no default access list, and not its group (a set-group folder's) unless that group is
// one of this process's; it gets 0777 less the umask, as a folder made elsewhere.
// *refusal (when given) gets why not.
bool MakeFolderPath(const QString &folder, QString *refusal = nullptr);

enum class OwnFileRead {
    Read,       // *bytes holds the whole file
    Missing,    // nothing at the name (or no folder): as if it had never been written
    PassedOver, // something other than a readable file of the program's: said, then as Missing
    Failed      // a regular file that could not be read (no permission, a read error)
};

// Reads fileName as a file of the program's own. A folder at the name is a file that cannot be
// read (Failed). A link at the name, a pipe, a device, a socket, a file larger than OwnFileSizeCap or a folder on the way reached through another user's link is
// passed over: OwnFileNotice says which file and why, and nothing is read.
OwnFileRead ReadOwnFile(const QString &fileName, QByteArray *bytes, QString *reason = nullptr);

// Where the program says it passed over a file of its own: stderr, or the function set here
// (empty: stderr again).
void SetOwnFileNotice(std::function<void(const QString &)> notice);
void OwnFileNotice(const QString &text);
