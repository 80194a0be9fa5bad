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

// The later commands, kept apart until their windows and modules exist (MainWindowPlaceholders.cpp).
void ShowAboutBoxLater(QWidget *owner);
QString ShowTranslationEditorLater(const QString &language);
void SubmitTranslationLater(const QString &language, const QString &fileName);
void SetHintTextLater(int index, const QString &text);
void SetHintLater(QWidget *control);
