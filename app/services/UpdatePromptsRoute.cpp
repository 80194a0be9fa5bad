#include "app/services/UpdatePromptsRoute.h"

#include "app/services/DesktopHelpers.h"
#include "selfupdate/UpdatePrompts.h"

void RouteUpdatePromptsThroughServices()
{
    TUpdatePrompts prompts;
    prompts.MessageBox = [](const QString &text, int flags) { return AppMessageBox(text, flags); };
    prompts.ShellOpen = [](const QString &target) { return AppServices::current().shellOpen(target); };
    prompts.LaunchProgram = [](const QString &program, const QStringList &arguments) {
        return LaunchProgram(program, arguments);
    };
    SetUpdatePrompts(prompts);
}
