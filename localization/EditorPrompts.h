#pragma once
// How the translation editor and the catalog upload reach the user: a message box and a save
// dialog. The program installs prompts that go through its services object (so that its tests
// answer them too); until prompts are installed, messages are dropped and every question is
// declined, so nothing here ever waits on a user who is not there.

#include "platform/MessageBoxFlags.h"

#include <QString>

#include <functional>

struct TEditorPrompts {
    // Shows text with message-box flags (MsgBox); returns the pressed button (MsgBox::IdYes...).
    std::function<int(const QString &text, int flags)> MessageBox;
    // A save dialog with the overwrite prompt on and fileName preset; returns the chosen file,
    // empty when cancelled.
    std::function<QString(const QString &title, const QString &fileName)> SaveDialog;
};

void SetEditorPrompts(const TEditorPrompts &prompts);
const TEditorPrompts &EditorPrompts();

// Shorthands: a message (answer ignored), a Yes/No question (true for Yes), a save dialog.
void EditorShowMessage(const QString &text, int flags);
bool EditorAskYes(const QString &text);
QString EditorSaveDialog(const QString &title, const QString &fileName);
