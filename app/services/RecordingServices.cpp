#include "app/services/RecordingServices.h"

int RecordingServices::messageBox(const QString &text, int flags, const QString &title)
{
    Call call;
    call.kind = CallKind::MessageBox;
    call.text = text;
    call.title = title;
    call.flags = flags;
    call.answer = m_messageAnswers.isEmpty() ? MsgBox::DecliningAnswer(flags) : m_messageAnswers.takeFirst();
    m_calls.append(call);
    return call.answer;
}

FileDialogResult RecordingServices::nextDialogAnswer()
{
    return m_dialogAnswers.isEmpty() ? FileDialogResult() : m_dialogAnswers.takeFirst();
}

FileDialogResult RecordingServices::openFileDialog(const FileDialogRequest &request)
{
    Call call;
    call.kind = CallKind::OpenDialog;
    call.title = request.title;
    call.dialog = request;
    m_calls.append(call);
    return nextDialogAnswer();
}

FileDialogResult RecordingServices::saveFileDialog(const FileDialogRequest &request)
{
    Call call;
    call.kind = CallKind::SaveDialog;
    call.title = request.title;
    call.dialog = request;
    m_calls.append(call);
    FileDialogResult result = nextDialogAnswer();
    if (result.files.size() > 1)
        result.files = result.files.mid(0, 1);
    return result;
}

bool RecordingServices::shellOpen(const QString &target)
{
    Call call;
    call.kind = CallKind::ShellOpen;
    call.text = target;
    m_calls.append(call);
    return m_shellOpenSucceeds;
}

bool RecordingServices::launchProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    Call call;
    call.kind = CallKind::LaunchProgram;
    call.text = program;
    call.arguments = arguments;
    call.workingFolder = workingFolder;
    m_calls.append(call);
    return true;
}

void RecordingServices::queueOpenFiles(const QStringList &files, int filterIndex)
{
    FileDialogResult result;
    result.accepted = !files.isEmpty();
    result.files = files;
    result.filterIndex = filterIndex;
    m_dialogAnswers.append(result);
}

void RecordingServices::queueSaveFile(const QString &file, int filterIndex)
{
    queueOpenFiles(file.isEmpty() ? QStringList() : QStringList{file}, filterIndex);
}

void RecordingServices::queueCancelledDialog()
{
    m_dialogAnswers.append(FileDialogResult());
}

QList<RecordingServices::Call> RecordingServices::callsOf(CallKind kind) const
{
    QList<Call> result;
    for (const Call &call : m_calls)
        if (call.kind == kind)
            result.append(call);
    return result;
}

QStringList RecordingServices::textsOf(CallKind kind) const
{
    QStringList texts;
    for (const Call &call : m_calls)
        if (call.kind == kind)
            texts.append(call.text);
    return texts;
}

void RecordingServices::clear()
{
    m_calls.clear();
    m_messageAnswers.clear();
    m_dialogAnswers.clear();
}
