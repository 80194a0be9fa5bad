#pragma once
// How code below the application reaches the user and the desktop: message boxes, a save
// dialog, opening an address, starting a program. The translation editor and the updater use
// these; the program installs prompts that go through its services object (so that its tests
// answer them too). Until prompts are installed, messages are dropped, questions declined,
// dialogs cancelled and nothing is opened or started, so nothing here ever waits on a user who
// is not there. None of the shorthands lets an exception escape.

#include "platform/MessageBoxFlags.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TUserPrompts {
    // Shows text with message-box flags (MsgBox); returns the pressed button (MsgBox::IdYes...).
    std::function<int(const QString &text, int flags)> MessageBox;
    // A save dialog with the overwrite prompt on and fileName preset; returns the chosen file,
    // empty when cancelled.
    std::function<QString(const QString &title, const QString &fileName)> SaveDialog;
    // Opens a file or web address with its associated application.
    std::function<bool(const QString &target)> ShellOpen;
    // Starts a program detached, each argument as one (blanks and all); false when it did not start.
    std::function<bool(const QString &program, const QStringList &arguments)> LaunchProgram;
};

void SetUserPrompts(const TUserPrompts &prompts);
const TUserPrompts &UserPrompts();

// A message (answer ignored), a Yes/No question (true for Yes), a save dialog, opening an
// address, starting a program.
void PromptMessage(const QString &text, int flags);
bool PromptYes(const QString &text);
QString PromptSaveFile(const QString &title, const QString &fileName);
bool PromptShellOpen(const QString &target);
bool PromptLaunchProgram(const QString &program, const QStringList &arguments);
