#pragma once
// Small helpers shared by the main window's source files.

#include <QString>

#include <algorithm>
#include <exception>
#include <functional>

#include "app/services/DesktopHelpers.h"

// Runs a handler's work; an exception never leaves the handler: its message is shown in a box,
// as a default error report would.
inline void RunGuarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        AppMessageBox(QString::fromLocal8Bit(e.what()), MsgBox::Ok | MsgBox::IconError);
    } catch (...) {
        AppMessageBox(QStringLiteral("Unexpected error."), MsgBox::Ok | MsgBox::IconError);
    }
}

// Position just after the last folder delimiter ("/" or "\") of path, 0 when there is none.
inline qsizetype FileNameStart(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// The folder part of a path, delimiter included ("" for a bare name).
inline QString FolderPart(const QString &path)
{
    return path.left(FileNameStart(path));
}

// The name part of a path (after the last delimiter).
inline QString NamePart(const QString &path)
{
    return path.mid(FileNameStart(path));
}

// path with its extension (from the last dot of the name part on) replaced by ext; ext may be
// empty.
inline QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype start = FileNameStart(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= start)
        return path.left(dot) + ext;
    return path + ext;
}

// The later commands, kept apart until their windows and modules exist (MainWindowPlaceholders.cpp).
void CheckForUpdatesNowLater(bool quiet);
