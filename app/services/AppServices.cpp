/*
 * Sends message boxes, file dialogs, opening with the associated application, and starting
 * programs through whichever AppServices object is installed, falling back to a function-static
 * DesktopServices. DesktopServices turns the pipe-style filter into Qt's filter text for the
 * dialogs. It maps MsgBox flags to QMessageBox buttons and back, so every answer is a MsgBox id.
 * Closing a box or hitting an unmapped button gives the flags' declining answer. QuietServices
 * answers without waiting: it prints messages to stderr, declines every question and cancels every
 * dialog. SetCurrent only swaps a pointer, so the installed object must outlive its use.
 */
#include "app/services/AppServices.h"
#include "app/services/DesktopHelpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

#include "core/text/TextUtils.h"


namespace {

AppServices *g_current = nullptr;

DesktopServices &Desktop()
{
    static DesktopServices desktop;
    return desktop;
}

struct FilterEntry {
    QString description;
    QStringList patterns;
};

// Splits on '|' and takes the parts in pairs (description, then patterns), dropping a trailing
// unpaired description. Patterns split on ';' and are trimmed. A pattern already present in any
// letter case is dropped, and an entry left with no patterns gets "*". Example:
// "Text|*.txt;*.TXT|All|" gives Text ["*.txt"] and All ["*"].
QList<FilterEntry> ParsePipeFilter(const QString &pipeFilter)
{
    QList<FilterEntry> entries;
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry;
        entry.description = Trim(parts.at(i));
        for (const QString &p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = Trim(p);
            if (!pattern.isEmpty() && !entry.patterns.contains(pattern, Qt::CaseInsensitive))
                entry.patterns.append(pattern);
        }
        if (entry.patterns.isEmpty())
            entry.patterns.append(QStringLiteral("*"));
        entries.append(entry);
    }
    return entries;
}

// True when the description already ends with its patterns in brackets, as "All Files (*.*)"
// and "(*.qif)" do (blanks or ";" between them, any letter case).
bool ShowsItsPatterns(const FilterEntry &entry)
{
    const QString &d = entry.description;
    if (!d.endsWith(QLatin1Char(')')))
        return false;
    const qsizetype open = d.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    // The text between the last '(' and the closing ')': for "A (*.a)" (size 7, '(' at 2) this is
    // mid(3, 3), "*.a". It is then split on runs of blanks or ';'.
    const QStringList shown = d.mid(open + 1, d.size() - open - 2).split(separators, Qt::SkipEmptyParts);
    // The pattern count must match, so a description bracketing other words, such as "(Quicken,
    // MSMoney QIF)" (three words against two patterns), is not taken as showing its patterns.
    if (shown.size() != entry.patterns.size())
        return false;
    for (const QString &p : shown)
        if (!entry.patterns.contains(p, Qt::CaseInsensitive))
            return false;
    return true;
}

// "description (patterns)", each pattern shown once; the dialog takes its patterns from the
// last brackets.
QString QtEntry(const FilterEntry &entry)
{
    if (ShowsItsPatterns(entry))
        return entry.description;
    const QString patterns = QLatin1Char('(') + entry.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // An empty description yields only the bracketed patterns, e.g. "(*.qif *.ofx)".
    return entry.description.isEmpty() ? patterns : entry.description + QLatin1Char(' ') + patterns;
}

// Returns the 1-based position of the first entry whose Qt text equals the dialog's selected
// filter exactly. It returns 0 when nothing matches, which includes an empty pipe filter.
int IndexOfQtEntry(const QString &pipeFilter, const QString &selected)
{
    const QList<FilterEntry> entries = ParsePipeFilter(pipeFilter);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (QtEntry(entries.at(i)) == selected)
            return int(i + 1);
    return 0;
}

// Fills order with the buttons in the MsgBox left-to-right order, so the DefaultButton2 and
// DefaultButton3 flags can index into it. The same buttons are OR-ed into the set the box shows.
// Any unknown button code falls back to Ok alone.
QMessageBox::StandardButtons ButtonsOf(int flags, QList<QMessageBox::StandardButton> &order)
{
    switch (flags & MsgBox::ButtonsMask) {
    case MsgBox::OkCancel:
        order = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
    case MsgBox::AbortRetryIgnore:
        order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        break;
    case MsgBox::YesNoCancel:
        order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    case MsgBox::YesNo:
        order = {QMessageBox::Yes, QMessageBox::No};
        break;
    case MsgBox::RetryCancel:
        order = {QMessageBox::Retry, QMessageBox::Cancel};
        break;
    default:
        order = {QMessageBox::Ok};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (auto b : order)
        buttons |= b;
    return buttons;
}

// Maps a Qt standard button to its MsgBox id. Any button outside the seven known ones counts as
// the declining answer for these flags.
int IdOf(int button, int flags)
{
    switch (button) {
    case QMessageBox::Ok: return MsgBox::IdOk;
    case QMessageBox::Cancel: return MsgBox::IdCancel;
    case QMessageBox::Abort: return MsgBox::IdAbort;
    case QMessageBox::Retry: return MsgBox::IdRetry;
    case QMessageBox::Ignore: return MsgBox::IdIgnore;
    case QMessageBox::Yes: return MsgBox::IdYes;
    case QMessageBox::No: return MsgBox::IdNo;
    default: return MsgBox::DecliningAnswer(flags);
    }
}

QUrl UrlOf(const QString &target)
{
    const QString t = Trim(target);
    // Strict parsing rejects text with characters that are not allowed in a URL, so such text is
    // handled as a local path below.
    const QUrl url(t, QUrl::StrictMode);
    // A scheme of one letter is a drive ("C:\..."), not a scheme.
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(t))
        return url;
    // Anything else is a local path: native separators become '/' before the file URL is made. The
    // same happens when the text names an existing file even though it parses as a URL.
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(t));
}

// The names in a file dialog's name box: each name in double quotes when there are quotes
// ("a.qif" "b.ofx"), else the whole text.
QStringList TypedFileNames(const QString &text)
{
    QStringList names;
    if (!text.contains(QLatin1Char('"'))) {
        if (!Trim(text).isEmpty())
            names.append(Trim(text));
        return names;
    }
    qsizetype i = text.indexOf(QLatin1Char('"'));
    while (i >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
        // A quote with no closing partner takes the rest of the text, so "\"a.qif\" \"b" gives
        // [a.qif, b]. Text outside quotes is ignored, and exact duplicates are kept once.
        const QString name = Trim(text.mid(i + 1, end < 0 ? -1 : end - i - 1));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
        i = end < 0 ? -1 : text.indexOf(QLatin1Char('"'), end + 1);
    }
    return names;
}

} // namespace

void SetupFileDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The patterns match names in either case (statement.qif and STATEMENT.QIF), as on Windows:
    // Qt's own dialog filters without regard to case; the desktop's dialogs may not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Clears CaseSensitive from the dialog's directory filter flags, keeping the other flags it
    // already has.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setWindowTitle(request.title);
    if (!request.filter.isEmpty()) {
        dialog.setNameFilter(QtFileDialogFilter(request.filter));
        // When filterIndex is outside 1..entry count this is empty, and the dialog keeps its own
        // initial selection.
        const QString selected = QtFileDialogFilterEntry(request.filter, request.filterIndex);
        if (!selected.isEmpty())
            dialog.selectNameFilter(selected);
    }
    if (!request.initialFolder.isEmpty())
        dialog.setDirectory(request.initialFolder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
}

AppServices::~AppServices() = default;

AppServices &AppServices::current()
{
    // The desktop implementation is created on first use and lives until the program exits.
    return g_current ? *g_current : Desktop();
}

AppServices *AppServices::setCurrent(AppServices *services)
{
    AppServices *previous = g_current;
    // Only the pointer is stored: the caller keeps ownership and must reinstall the previous
    // value, as ScopedAppServices does on scope exit.
    g_current = services;
    return previous;
}

QString QtFileDialogFilter(const QString &pipeFilter)
{
    QStringList out;
    for (const FilterEntry &entry : ParsePipeFilter(pipeFilter))
        out.append(QtEntry(entry));
    // Worked example: "(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*" becomes "(Quicken,
    // MSMoney QIF) (*.QIF *.QMTF);;All Files (*.*)". The first description's bracket does not list
    // its patterns; the second's does.
    return out.join(QStringLiteral(";;"));
}

QString QtFileDialogFilterEntry(const QString &pipeFilter, int index)
{
    const QList<FilterEntry> entries = ParsePipeFilter(pipeFilter);
    // The index is 1-based to match FileDialogRequest::filterIndex, so 0 and negatives are out of
    // range.
    if (index < 1 || index > entries.size())
        return QString();
    return QtEntry(entries.at(index - 1));
}

// ---- desktop ----

int DesktopServices::messageBox(const QString &text, int flags, const QString &title)
{
    // Parented to the active window, which is null when no window of this application is active.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (flags & MsgBox::IconMask) {
    case MsgBox::IconError: box.setIcon(QMessageBox::Critical); break;
    case MsgBox::IconQuestion: box.setIcon(QMessageBox::Question); break;
    case MsgBox::IconWarning: box.setIcon(QMessageBox::Warning); break;
    case MsgBox::IconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QMessageBox::StandardButton> order;
    box.setStandardButtons(ButtonsOf(flags, order));
    int defaultIndex = 0;
    if ((flags & MsgBox::DefaultButtonMask) == MsgBox::DefaultButton2)
        defaultIndex = 1;
    else if ((flags & MsgBox::DefaultButtonMask) == MsgBox::DefaultButton3)
        defaultIndex = 2;
    // A default button beyond the shown row, such as DefaultButton3 with OkCancel, is ignored, and
    // the box keeps its own default.
    if (defaultIndex < order.size())
        box.setDefaultButton(order.at(defaultIndex));
    // Closing the box without a button counts as its declining answer.
    const int declining = MsgBox::DecliningAnswer(flags);
    // The escape button is the one whose id equals the declining answer. When no shown button has
    // that id, none is set.
    for (auto b : order)
        if (IdOf(b, flags) == declining)
            box.setEscapeButton(b);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return declining;
    // The clicked button's standard role is mapped back to a MsgBox id.
    return IdOf(box.standardButton(clicked), flags);
}

FileDialogResult DesktopServices::openFileDialog(const FileDialogRequest &request)
{
    FileDialogResult result;
    QFileDialog dialog(request.parent ? request.parent : QApplication::activeWindow());
    SetupFileDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Cancelling returns the empty result: accepted false, no files, filterIndex 0.
    if (dialog.exec() != QDialog::Accepted)
        return result;
    // The dialog answers with the names its list could select, which are only those the filter
    // shows: every name typed in the name box counts, in the order typed.
    const auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // When no child line edit of that name is found, only the dialog's selected files are used.
    const QStringList typed = nameBox ? TypedFileNames(nameBox->text()) : QStringList();
    const QDir folder = dialog.directory();
    for (const QString &name : typed) {
        // A relative name is resolved against the folder the dialog was in when it closed; an
        // absolute name stays as typed.
        QString path = folder.absoluteFilePath(name);
        // The default extension is tried only for a name that is not a file as typed and has no
        // suffix. With defaultExtension "qif", typing "jan" picks "jan.qif" when that file exists.
        if (!QFileInfo(path).isFile() && QFileInfo(name).suffix().isEmpty() && !request.defaultExtension.isEmpty() &&
            QFileInfo(path + QLatin1Char('.') + request.defaultExtension).isFile())
            path += QLatin1Char('.') + request.defaultExtension;
        // Unfound names are reported as typed, not as full paths.
        if (!QFileInfo(path).isFile())
            result.unfound.append(name);
        else if (!result.files.contains(QFileInfo(path).absoluteFilePath()))
            result.files.append(QFileInfo(path).absoluteFilePath());
    }
    // Selected files come after the typed names and are added only when they exist and are not
    // already listed by absolute path.
    for (const QString &file : dialog.selectedFiles())
        if (QFileInfo(file).isFile() && !result.files.contains(QFileInfo(file).absoluteFilePath()))
            result.files.append(QFileInfo(file).absoluteFilePath());
    // An accepted dialog that yields neither a found nor an unfound name is reported as not
    // accepted.
    result.accepted = !result.files.isEmpty() || !result.unfound.isEmpty();
    result.filterIndex = IndexOfQtEntry(request.filter, dialog.selectedNameFilter());
    return result;
}

FileDialogResult DesktopServices::saveFileDialog(const FileDialogRequest &request)
{
    FileDialogResult result;
    QFileDialog dialog(request.parent ? request.parent : QApplication::activeWindow());
    SetupFileDialog(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With overwritePrompt false the dialog does not ask before choosing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted)
        return result;
    // At most the first selected name is kept. It need not exist yet, since this is a save.
    result.files = dialog.selectedFiles().mid(0, 1);
    result.accepted = !result.files.isEmpty();
    result.filterIndex = IndexOfQtEntry(request.filter, dialog.selectedNameFilter());
    return result;
}

bool DesktopServices::shellOpen(const QString &target)
{
    // A blank or whitespace-only target fails before any URL is built.
    if (Trim(target).isEmpty())
        return false;
    return QDesktopServices::openUrl(UrlOf(target));
}

bool DesktopServices::launchProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (program.isEmpty())
        return false;
    // False when the program name is empty or the process could not be started; the started
    // program's exit is not awaited.
    return QProcess::startDetached(program, arguments, workingFolder);
}

// ---- quiet ----

int QuietServices::messageBox(const QString &text, int flags, const QString &title)
{
    // One message, one line: a break inside it (a file name may hold one) would cut it apart.
    const QString line = OneLineText(title.isEmpty() ? text : title + QStringLiteral(": ") + text) + QLatin1Char('\n');
    // Converted to the local 8-bit encoding for the console, and flushed so each message appears
    // at once.
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Whatever buttons the flags ask for, the answer is the one the flags treat as declining.
    return MsgBox::DecliningAnswer(flags);
}

FileDialogResult QuietServices::openFileDialog(const FileDialogRequest &)
{
    // The default result: accepted false, no files, filterIndex 0.
    return {};
}

FileDialogResult QuietServices::saveFileDialog(const FileDialogRequest &)
{
    return {};
}

bool QuietServices::shellOpen(const QString &)
{
    return false;
}

bool QuietServices::launchProgram(const QString &, const QStringList &, const QString &)
{
    return false;
}
