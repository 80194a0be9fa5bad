#include "platform/Elevation.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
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
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
#endif
}

bool MayWriteInto(const QString &folder)
{
    return IsProcessElevated() || MayWriteWithoutElevation(folder);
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
    return {QStringLiteral("pkexec"), QStringList{program} + arguments};
#endif
}

} // namespace Elevation
