#include "localization/EditorPrompts.h"

namespace {

TEditorPrompts &prompts()
{
    static TEditorPrompts installed;
    return installed;
}

} // namespace

void SetEditorPrompts(const TEditorPrompts &value)
{
    prompts() = value;
}

const TEditorPrompts &EditorPrompts()
{
    return prompts();
}

void EditorShowMessage(const QString &text, int flags)
{
    if (prompts().MessageBox)
        prompts().MessageBox(text, flags);
}

bool EditorAskYes(const QString &text)
{
    return prompts().MessageBox && prompts().MessageBox(text, (MsgBox::YesNo | MsgBox::IconQuestion)) == MsgBox::IdYes;
}

QString EditorSaveDialog(const QString &title, const QString &fileName)
{
    return prompts().SaveDialog ? prompts().SaveDialog(title, fileName) : QString();
}
