#pragma once
// Administrator rights: whether this process has them, and how to start a program with them.
// On Windows "elevated" is the process token's elevation flag and an elevated start is the
// "runas" verb. Elsewhere "elevated" means running as root, and a program is started elevated
// through pkexec only when the folder it must write cannot be written without it.

#include <QString>
#include <QStringList>

#include <optional>

namespace Elevation {

bool IsProcessElevated();
// Whether this process may write into folder without being elevated (never on Windows, where
// the program lives in a protected folder; elsewhere a writable folder that this user owns).
bool MayWriteWithoutElevation(const QString &folder);
// Elevated, or not needing it to write into folder.
bool MayWriteInto(const QString &folder);

struct Command {
    QString program;
    QStringList arguments;
};
// How to start program with arguments (each one argument, blanks and all) elevated, so that it
// can write into targetFolder. Through pkexec, the display variables (DISPLAY, WAYLAND_DISPLAY,
// XAUTHORITY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS) go along as env assignments.
Command ElevatedStartCommand(const QString &program, const QStringList &arguments, const QString &targetFolder);
// How an elevated process starts program for the user who asked for the elevation: run as root
// through pkexec (PKEXEC_UID names a user other than root), as that user through runuser and
// "env -i" with that user's environment alone: HOME, USER, LOGNAME and SHELL of that user, a plain
// PATH, and this process's DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, LANG and LC_*
// (nothing else of root's); otherwise directly. An empty program when that user
// is unknown: nothing is to be started as root in their place.
Command RequestingUserStartCommand(const QString &program, const QStringList &arguments);

// Whether this process runs elevated for a user other than root (pkexec names one in PKEXEC_UID):
// whatever it goes on with for that user must run as that user (RequestingUserStartCommand).
// Never on Windows, where the elevated step runs for the signed-in user.
bool ElevatedForAnotherUser();
// The user who asked for this process: the one pkexec names (PKEXEC_UID) when this process is
// elevated through it, otherwise the effective user of this process.
uint AskingUserId();
// Why folder may not hold a download folder of user uid ("" when it may): it must be a real
// folder (no link) of that user's own that neither its group nor others may write, sticky or not,
// so that nobody else can move a folder inside it away or put one of theirs at its name; and on
// a way that nobody else can change either (FolderWayProblem).
QString PrivateParentProblem(const QString &folder, uint uid);
// Why folder is not a download folder of user uid ("" when it is one): a real folder of that
// user's own, mode 0700, inside a folder that PrivateParentProblem accepts.
QString DownloadFolderProblem(const QString &folder, uint uid);

// Tests: pretend this process is (true) or is not (false) elevated, on a system where no folder
// of the program can be written without elevation; std::nullopt asks the system again.
void SetOverride(std::optional<bool> state);

} // namespace Elevation
