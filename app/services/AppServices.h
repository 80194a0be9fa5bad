#pragma once
// Everything that waits for the user or reaches outside the program goes through one replaceable
// services object: message boxes, open and save dialogs, opening a document or address with its
// associated application, and starting another program. The desktop implementation shows real
// dialogs; tests install a recording one; the quiet conversion installs one that writes messages
// to stderr and never waits.

#include "platform/MessageBoxFlags.h"

#include <QString>
#include <QStringList>

class QWidget;


struct FileDialogRequest {
    QWidget *parent = nullptr;
    QString title;
    // Filter in the "description|patterns|description|patterns" form, e.g.
    // "(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*".
    QString filter;
    int filterIndex = 1;     // 1-based entry of the filter selected at first
    QString initialFolder;
    QString fileName;        // file name proposed in the dialog
    QString defaultExtension; // without dot; added to a typed name without extension
    bool multiSelect = false;    // open dialog only
    bool overwritePrompt = true; // save dialog only
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files; // the chosen files (one for a save dialog); empty when cancelled
    int filterIndex = 0; // 1-based entry of the filter in use when the dialog closed
    // Open dialog: names the user typed that name no existing file (the others are in files).
    QStringList unfound;
    QString fileName() const { return files.isEmpty() ? QString() : files.first(); }
};

class AppServices
{
public:
    virtual ~AppServices();

    // Shows a modal message box; returns the id of the pressed button (MsgBox::Id...).
    virtual int messageBox(const QString &text, int flags, const QString &title) = 0;
    virtual FileDialogResult openFileDialog(const FileDialogRequest &request) = 0;
    virtual FileDialogResult saveFileDialog(const FileDialogRequest &request) = 0;
    // Opens a file, folder or web address with its associated application. False when nothing
    // could be started (callers may ignore it).
    virtual bool shellOpen(const QString &target) = 0;
    // Starts a program detached from this one.
    virtual bool launchProgram(const QString &program, const QStringList &arguments,
                               const QString &workingFolder = QString()) = 0;

    // The services in use: the desktop implementation unless another was installed.
    static AppServices &current();
    // Installs services (not owned; null goes back to the desktop implementation) and returns the
    // previous ones (null when the desktop implementation was in use).
    static AppServices *setCurrent(AppServices *services);
};

// Installs services for the lifetime of a scope and puts the previous ones back.
class ScopedAppServices
{
public:
    explicit ScopedAppServices(AppServices *services) : m_previous(AppServices::setCurrent(services)) {}
    ~ScopedAppServices() { AppServices::setCurrent(m_previous); }
    ScopedAppServices(const ScopedAppServices &) = delete;
    ScopedAppServices &operator=(const ScopedAppServices &) = delete;

private:
    AppServices *m_previous;
};

// Real dialogs: QMessageBox, QFileDialog, QDesktopServices, QProcess.
class DesktopServices : public AppServices
{
public:
    int messageBox(const QString &text, int flags, const QString &title) override;
    FileDialogResult openFileDialog(const FileDialogRequest &request) override;
    FileDialogResult saveFileDialog(const FileDialogRequest &request) override;
    bool shellOpen(const QString &target) override;
    bool launchProgram(const QString &program, const QStringList &arguments,
                       const QString &workingFolder = QString()) override;
};

// For the quiet command-line conversion: messages go to stderr as "title: text", every question
// is declined, dialogs are cancelled, nothing is opened or started. Never waits.
class QuietServices : public AppServices
{
public:
    int messageBox(const QString &text, int flags, const QString &title) override;
    FileDialogResult openFileDialog(const FileDialogRequest &request) override;
    FileDialogResult saveFileDialog(const FileDialogRequest &request) override;
    bool shellOpen(const QString &target) override;
    bool launchProgram(const QString &program, const QStringList &arguments,
                       const QString &workingFolder = QString()) override;
};

// Turns a "description|patterns|..." filter into the form QFileDialog takes
// ("description (patterns);;..."), each pattern shown once: a description that already ends with
// its patterns in brackets ("All Files (*.*)") is taken as it stands.
QString QtFileDialogFilter(const QString &pipeFilter);
// The Qt filter entry for a 1-based index of a pipe filter (empty when out of range).
QString QtFileDialogFilterEntry(const QString &pipeFilter, int index);
// Puts a request into a dialog: title, filter (its patterns match names in either case),
// selected entry, folder, proposed name and default extension.
class QFileDialog;
void SetupFileDialog(QFileDialog &dialog, const FileDialogRequest &request);
