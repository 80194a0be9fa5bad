#include "platform/Elevation.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Elevation {

namespace {
std::optional<bool> g_override;

#ifdef Q_OS_WIN
// A PowerShell single-quoted literal.
QString PsQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
#else
// What a program needs to reach the user's desktop; pkexec clears all of it.
const char *const kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                                         "DBUS_SESSION_BUS_ADDRESS"};

// NAME=value for every display variable this process has.
QStringList DisplayAssignments()
{
    QStringList assignments;
    for (const char *name : kDisplayVariables) {
        if (qEnvironmentVariableIsSet(name))
            assignments << QLatin1String(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    }
    return assignments;
}

// What a program started for a user by root gets of this process's environment: the desktop's
// and the language's; the rest (root's own) stays behind.
const char *const kUserSessionVariables[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "LANG"};

// The PATH given to a program started for a user: root's own is never passed on.
constexpr char kUserPath[] = "/usr/local/bin:/usr/bin:/bin";

// The environment of a program started for user: that user's own names, home and shell, a plain
// PATH, and this process's display and language variables (LANG and every LC_*), nothing else.
QStringList UserAssignments(const struct passwd &user)
{
    const QString name = QString::fromLocal8Bit(user.pw_name);
    QStringList assignments{QStringLiteral("HOME=") + QString::fromLocal8Bit(user.pw_dir ? user.pw_dir : "/"),
                            QStringLiteral("USER=") + name, QStringLiteral("LOGNAME=") + name,
                            QStringLiteral("SHELL=") + QString::fromLocal8Bit(user.pw_shell && *user.pw_shell ? user.pw_shell : "/bin/sh"),
                            QStringLiteral("PATH=") + QLatin1String(kUserPath)};
    for (const char *variable : kUserSessionVariables) {
        if (qEnvironmentVariableIsSet(variable))
            assignments << QLatin1String(variable) + QLatin1Char('=') + qEnvironmentVariable(variable);
    }
    QStringList language;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (entry.startsWith(QLatin1String("LC_")) && entry.indexOf(QLatin1Char('=')) > 3)
            language << entry;
    }
    language.sort();
    return assignments + language;
}

// env with the given variables (only those, with a cleared environment), then the program and
// its arguments. env reads every word with a "=" before the program as one more variable, so a
// program whose path holds one is started through sh, which takes it as a plain word.
QStringList EnvCommandLine(const QString &program, const QStringList &arguments, const QStringList &variables, bool cleared)
{
    QStringList line{QStringLiteral("/usr/bin/env")};
    if (cleared)
        line << QStringLiteral("-i");
    line << variables;
    if (program.contains(QLatin1Char('=')))
        line << QStringLiteral("/bin/sh") << QStringLiteral("-c") << QStringLiteral("exec \"$0\" \"$@\"");
    line << program << arguments;
    return line;
}
#endif
} // namespace

void SetOverride(std::optional<bool> state)
{
    g_override = state;
}

bool IsProcessElevated()
{
    if (g_override)
        return *g_override;
#ifdef Q_OS_WIN
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
#else
    return geteuid() == 0;
#endif
}

bool MayWriteWithoutElevation(const QString &folder)
{
    if (g_override)
        return false;
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return false;
#else
    // Only a folder of the user's own: a folder that others may write as well (a shared or
    // sticky one) is no place this process may replace a program in without elevation.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && info.ownerId() == uint(geteuid());
#endif
}

bool MayWriteInto(const QString &folder)
{
    return IsProcessElevated() || MayWriteWithoutElevation(folder);
}

#ifndef Q_OS_WIN
namespace {

// The user pkexec started this elevated process for, when it was.
std::optional<uint> PkexecUid()
{
    bool numeric = false;
    const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&numeric);
    if (numeric && IsProcessElevated())
        return uid;
    return std::nullopt;
}

// Whether path is a folder (not a link) of uid's; its mode goes to mode.
QString OwnFolderProblem(const QString &path, uint uid, mode_t *mode)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1 does not exist").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is no folder").arg(path);
    if (st.st_uid != uid)
        return QStringLiteral("%1 belongs to another user").arg(path);
    *mode = st.st_mode;
    return QString();
}

} // namespace
#endif

uint AskingUserId()
{
#ifdef Q_OS_WIN
    return 0;
#else
    return PkexecUid().value_or(uint(geteuid()));
#endif
}

bool ElevatedForAnotherUser()
{
#ifdef Q_OS_WIN
    return false;
#else
    const std::optional<uint> uid = PkexecUid();
    return uid && *uid != 0;
#endif
}

QString PrivateParentProblem(const QString &folder, uint uid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(uid);
    return QFileInfo(folder).isDir() ? QString() : QStringLiteral("%1 is no folder").arg(folder);
#else
    mode_t mode = 0;
    if (const QString problem = OwnFolderProblem(folder, uid, &mode); !problem.isEmpty())
        return problem;
    if (mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("users other than its owner may write in %1").arg(folder);
    // Nor may anyone else move a folder or a link on the way to it.
    return FolderWayProblem(folder, uid);
#endif
}

QString DownloadFolderProblem(const QString &folder, uint uid)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
#ifndef Q_OS_WIN
    mode_t mode = 0;
    if (const QString problem = OwnFolderProblem(folder.isEmpty() ? QString() : absolute, uid, &mode); !problem.isEmpty())
        return problem;
    if ((mode & 07777) != 0700)
        return QStringLiteral("%1 is open to other users (mode %2)").arg(absolute, QString::number(mode & 07777, 8));
#endif
    return PrivateParentProblem(QFileInfo(absolute).absolutePath(), uid);
}

Command ElevatedStartCommand(const QString &program, const QStringList &arguments, const QString &targetFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(targetFolder);
    // Start-Process takes the arguments as one command line: each goes in double quotes.
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << PsQuote(QLatin1Char('"') + argument + QLatin1Char('"'));
    QString script = QStringLiteral("Start-Process -Verb RunAs -FilePath ") + PsQuote(program);
    if (!quoted.isEmpty())
        script += QStringLiteral(" -ArgumentList ") + quoted.join(QLatin1Char(','));
    return {QStringLiteral("powershell.exe"), {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                               QStringLiteral("-Command"), script}};
#else
    if (MayWriteInto(targetFolder))
        return {program, arguments};
    // pkexec hands the program a bare environment: the display goes along through env, so that
    // the program can later start the updated one on this user's desktop.
    return {QStringLiteral("pkexec"), EnvCommandLine(program, arguments, DisplayAssignments(), false)};
#endif
}

Command RequestingUserStartCommand(const QString &program, const QStringList &arguments)
{
#ifdef Q_OS_WIN
    return {program, arguments};
#else
    const std::optional<uint> uid = PkexecUid();
    if (!uid || *uid == 0)
        return {program, arguments};
    const struct passwd *user = getpwuid(*uid);
    if (!user || !user->pw_name || !*user->pw_name)
        return {}; // never as root on someone else's behalf
    QStringList asUser{QStringLiteral("-u"), QString::fromLocal8Bit(user->pw_name), QStringLiteral("--")};
    // That user's environment only: nothing of root's goes along.
    asUser << EnvCommandLine(program, arguments, UserAssignments(*user), true);
    return {QStringLiteral("runuser"), asUser};
#endif
}

} // namespace Elevation
