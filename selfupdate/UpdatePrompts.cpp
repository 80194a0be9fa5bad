#include "selfupdate/UpdatePrompts.h"

namespace {

TUpdatePrompts &Prompts()
{
    static TUpdatePrompts prompts;
    return prompts;
}

} // namespace

void SetUpdatePrompts(const TUpdatePrompts &prompts)
{
    Prompts() = prompts;
}

const TUpdatePrompts &UpdatePrompts()
{
    return Prompts();
}

void UpdateShowMessage(const QString &text, int flags)
{
    try {
        if (Prompts().MessageBox)
            Prompts().MessageBox(text, flags);
    } catch (...) {
    }
}

bool UpdateShellOpen(const QString &target)
{
    try {
        return Prompts().ShellOpen && Prompts().ShellOpen(target);
    } catch (...) {
        return false;
    }
}

bool UpdateLaunchProgram(const QString &program, const QStringList &arguments)
{
    try {
        return Prompts().LaunchProgram && Prompts().LaunchProgram(program, arguments);
    } catch (...) {
        return false;
    }
}
