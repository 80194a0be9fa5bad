/*
 * Holds one process-wide set of prompt callbacks, replaced whole by SetUserPrompts, and wraps each
 * callback so that an empty one, or one that throws, gives the neutral answer: nothing shown,
 * false, or an empty file name.
 */
#include "platform/UserPrompts.h"

namespace {

TUserPrompts &Prompts()
{
    // A function-local static is built on first use, so it exists even when prompts are read or
    // set during another static's initialisation.
    static TUserPrompts installed;
    return installed;
}

} // namespace

void SetUserPrompts(const TUserPrompts &prompts)
{
    Prompts() = prompts;
}

const TUserPrompts &UserPrompts()
{
    return Prompts();
}

void PromptMessage(const QString &text, int flags)
{
    try {
        if (Prompts().MessageBox)
            Prompts().MessageBox(text, flags);
    } catch (...) {
    }
}

bool PromptYes(const QString &text)
{
    try {
        // The && skips the call when no message box is installed; only an exact IdYes counts as
        // Yes.
        return Prompts().MessageBox &&
               Prompts().MessageBox(text, MsgBox::YesNo | MsgBox::IconQuestion) == MsgBox::IdYes;
    } catch (...) {
        return false;
    }
}

QString PromptSaveFile(const QString &title, const QString &fileName)
{
    try {
        return Prompts().SaveDialog ? Prompts().SaveDialog(title, fileName) : QString();
    } catch (...) {
        return QString();
    }
}

bool PromptShellOpen(const QString &target)
{
    try {
        return Prompts().ShellOpen && Prompts().ShellOpen(target);
    } catch (...) {
        return false;
    }
}

bool PromptLaunchProgram(const QString &program, const QStringList &arguments)
{
    try {
        return Prompts().LaunchProgram && Prompts().LaunchProgram(program, arguments);
    } catch (...) {
        return false;
    }
}
