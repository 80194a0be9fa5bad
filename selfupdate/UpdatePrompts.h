#pragma once
// How the updater reaches the user and the desktop: message boxes, opening an address, starting
// a program. The program installs prompts that go through its services object (so that its
// tests answer them too); until prompts are installed, messages are dropped, questions declined
// and nothing is opened or started.

#include "platform/MessageBoxFlags.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TUpdatePrompts {
    // Shows text with message-box flags (MsgBox); returns the pressed button (MsgBox::IdOk...).
    std::function<int(const QString &text, int flags)> MessageBox;
    // Opens a file or web address with its associated application.
    std::function<bool(const QString &target)> ShellOpen;
    // Starts a program detached, each argument as one (blanks and all); false when it did not start.
    std::function<bool(const QString &program, const QStringList &arguments)> LaunchProgram;
};

void SetUpdatePrompts(const TUpdatePrompts &prompts);
const TUpdatePrompts &UpdatePrompts();

// Shorthands that never raise: a message (answer ignored), opening an address, starting a program.
void UpdateShowMessage(const QString &text, int flags);
bool UpdateShellOpen(const QString &target);
bool UpdateLaunchProgram(const QString &program, const QStringList &arguments);
