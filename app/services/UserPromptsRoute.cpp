#include "app/services/UserPromptsRoute.h"

#include "app/services/DesktopHelpers.h"
#include "platform/UserPrompts.h"

#include <QApplication>

void RouteUserPromptsThroughServices()
{
    TUserPrompts prompts;
    prompts.MessageBox = [](const QString &text, int flags) { return AppMessageBox(text, flags); };
    prompts.SaveDialog = [](const QString &title, const QString &fileName) {
        FileDialogRequest request;
        request.parent = QApplication::activeWindow();
        request.title = title;
        request.fileName = fileName;
        request.overwritePrompt = true;
        const FileDialogResult result = AppServices::current().saveFileDialog(request);
        return result.accepted ? result.fileName() : QString();
    };
    prompts.ShellOpen = [](const QString &target) { return AppServices::current().shellOpen(target); };
    prompts.LaunchProgram = [](const QString &program, const QStringList &arguments) {
        return LaunchProgram(program, arguments);
    };
    SetUserPrompts(prompts);
}
