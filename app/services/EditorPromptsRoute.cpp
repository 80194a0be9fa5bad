#include "app/services/EditorPromptsRoute.h"

#include "app/services/DesktopHelpers.h"
#include "localization/EditorPrompts.h"

#include <QApplication>

void RouteEditorPromptsThroughServices()
{
    TEditorPrompts prompts;
    prompts.MessageBox = [](const QString &text, int flags) { return AppMessageBox(text, flags); };
    prompts.SaveDialog = [](const QString &title, const QString &fileName) {
        FileDialogRequest request;
        request.parent = QApplication::activeWindow();
        request.title = title;
        request.fileName = fileName;
        request.overwritePrompt = true;
        try {
            const FileDialogResult result = AppServices::current().saveFileDialog(request);
            return result.accepted ? result.fileName() : QString();
        } catch (...) {
            return QString();
        }
    };
    SetEditorPrompts(prompts);
}
