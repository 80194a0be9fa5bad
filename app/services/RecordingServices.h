#pragma once
// Services for tests: every call is recorded, answers come from queues filled in advance.
// When a queue is empty the answer declines (No/Cancel, a cancelled dialog), so a test never blocks.

#include <QList>
#include <QString>
#include <QStringList>

#include "app/services/AppServices.h"

class RecordingServices : public AppServices
{
public:
    enum class CallKind { MessageBox, OpenDialog, SaveDialog, ShellOpen, LaunchProgram };

    struct Call {
        CallKind kind = CallKind::MessageBox;
        QString text;          // message text, shell target or program
        QString title;         // message or dialog title
        int flags = 0;         // message-box flags
        int answer = 0;        // message-box answer given
        FileDialogRequest dialog; // dialog request
        QStringList arguments; // program arguments
        QString workingFolder;
    };

    int messageBox(const QString &text, int flags, const QString &title) override;
    FileDialogResult openFileDialog(const FileDialogRequest &request) override;
    FileDialogResult saveFileDialog(const FileDialogRequest &request) override;
    bool shellOpen(const QString &target) override;
    bool launchProgram(const QString &program, const QStringList &arguments,
                       const QString &workingFolder = QString()) override;

    // Queued answers, used in order.
    void queueMessageAnswer(int answer) { m_messageAnswers.append(answer); }
    void queueOpenFiles(const QStringList &files, int filterIndex = 1);
    void queueSaveFile(const QString &file, int filterIndex = 1);
    void queueCancelledDialog(); // the next open or save dialog is cancelled
    // What shell opens answer from now on (true: a program took the address or file).
    void setShellOpenSucceeds(bool succeeds) { m_shellOpenSucceeds = succeeds; }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(CallKind kind) const;
    QStringList messageTexts() const { return textsOf(CallKind::MessageBox); } // every message box shown, in order
    QStringList openedTargets() const { return textsOf(CallKind::ShellOpen); } // every shell open, in order
    void clear();

private:
    FileDialogResult nextDialogAnswer();
    QStringList textsOf(CallKind kind) const;

    QList<Call> m_calls;
    QList<int> m_messageAnswers;
    QList<FileDialogResult> m_dialogAnswers;
    bool m_shellOpenSucceeds = true;
};
