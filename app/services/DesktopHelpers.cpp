/*
 * Wraps the installed AppServices in free functions that never throw: a failing message box
 * returns the declining answer, and a failing open or launch returns false. It keeps a
 * process-wide default message title, used when a caller passes none. It also resolves well-known
 * folders into paths ending in a delimiter, with fallbacks when a folder is missing. It escapes
 * breaks, controls and direction marks so a text shows on one line, and it keeps a combo box's
 * recent-entries list.
 */
#include "app/services/DesktopHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

#include "core/files/OwnFiles.h"

#include "core/text/TextUtils.h"
#include "app/application/SettingsStores.h"

namespace {

QString &Title()
{
    static QString title;
    return title;
}

bool IsDelimiter(QChar c)
{
#ifdef Q_OS_WIN
    // On Windows a backslash also counts as a path delimiter, so a native path is not given a
    // second delimiter.
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

} // namespace

QString MessageTitle()
{
    return Title();
}

void SetMessageTitle(const QString &title)
{
    Title() = title;
}

int AppMessageBox(const QString &text, int flags, const QString &title)
{
    try {
        // An empty title falls back to the title set by SetMessageTitle, which is itself empty
        // until one is set.
        return AppServices::current().messageBox(text, flags, title.isEmpty() ? MessageTitle() : title);
    } catch (...) {
        return MsgBox::DecliningAnswer(flags);
    }
}

bool AskYesNo(const QString &question)
{
    // A declined, closed or failed box all count as No.
    return AppMessageBox(question, MsgBox::YesNo | MsgBox::IconQuestion) == MsgBox::IdYes;
}

bool ShellOpen(const QString &target)
{
    try {
        return AppServices::current().shellOpen(target);
    } catch (...) {
        return false;
    }
}

void ShellOpenOrSay(const QString &target)
{
    if (!ShellOpen(target))
        AppMessageBox(QStringLiteral("Could not open %1\nNo program on this computer opened it.").arg(target),
                      MsgBox::Ok | MsgBox::IconWarning);
}

void ShellOpenDocument(const QString &fileName)
{
    ShellOpenOrSay(fileName);
}

bool LaunchProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    try {
        return AppServices::current().launchProgram(program, arguments, workingFolder);
    } catch (...) {
        return false;
    }
}

// Unknown folder ids give an empty string, and so does a RoamingAppData location that resolves to
// the root "/".
QString SpecialFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case SpecialFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case SpecialFolder::RoamingAppData:
        path = RoamingAppDataFolder();
        if (path == QLatin1String("/"))
            return QString();
        break;
    case SpecialFolder::Profile:
        path = QDir::homePath();
        break;
    default:
        return QString();
    }
    // Trailing slashes are dropped, but the root "/" is kept: "/home/u/Documents/" becomes
    // "/home/u/Documents".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

namespace {

// Characters that change the direction of the text around them (marks, embeddings, overrides,
// isolates): shown raw, they make a name read as another ("exe.qif" turned around).
bool IsDirectionControl(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString OneLineText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Breaks and tabs become their backslash escapes, so "a\nb" becomes the four characters a,
        // \, n, b.
        case u'\n': shown += QLatin1String("\\n"); break;
        case u'\r': shown += QLatin1String("\\r"); break;
        case u'\t': shown += QLatin1String("\\t"); break;
        default:
            if (c.category() == QChar::Other_Control)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
                     || IsDirectionControl(c.unicode()))
                shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                shown += c;
        }
    }
    return shown;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    // An empty path stays empty rather than becoming "/".
    if (path.isEmpty() || IsDelimiter(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString TempFolderPath()
{
    return IncludeTrailingPathDelimiter(QDir::tempPath());
}

QString DocumentsFolderPath()
{
    const QString path = SpecialFolderPath(SpecialFolder::Documents);
    // Without a Documents location this falls back to the root "/".
    return path.isEmpty() ? QStringLiteral("/") : IncludeTrailingPathDelimiter(path);
}

QString DownloadsFolderPath()
{
    const QString profile = SpecialFolderPath(SpecialFolder::Profile);
    if (!profile.isEmpty()) {
        // The first choice is the profile's "Downloads" folder, used only when it exists.
        const QString downloads = IncludeTrailingPathDelimiter(profile) + QStringLiteral("Downloads/");
        if (QFileInfo(downloads).isDir())
            return downloads;
    }
    // Without Documents either (common on Linux) the profile folder: a dialog sent to a folder
    // that does not exist would open in the process's working folder.
    const QString documents = SpecialFolderPath(SpecialFolder::Documents);
    if ((documents.isEmpty() || !QFileInfo(documents).isDir()) && !profile.isEmpty() && QFileInfo(profile).isDir())
        return IncludeTrailingPathDelimiter(profile);
    // Otherwise this is Documents with a trailing delimiter, or "/" when there is none.
    return DocumentsFolderPath();
}

QString EnsureFolder(const QString &name, const QString &base)
{
    try {
        // An empty base places the folder under Documents. The result always ends in a delimiter,
        // and any exception while making it gives an empty string.
        const QString root = base.isEmpty() ? DocumentsFolderPath() : base;
        const QString path = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(root) + name);
        // Made one folder at a time: another user's link on the way is not followed.
        MakeFolderPath(path);
        return path;
    } catch (...) {
        return QString();
    }
}

void AddToRecentList(QComboBox *combo)
{
    if (!combo)
        return;
    try {
        const QString s = Trim(combo->currentText());
        if (s.isEmpty())
            return;
        // Qt::MatchFixedString without Qt::MatchCaseSensitive ignores case.
        if (combo->findText(s, Qt::MatchFixedString) >= 0)
            return;
        const bool editable = combo->isEditable();
        combo->insertItem(0, s);
        // The list keeps at most ten entries, dropping the oldest ones from the bottom.
        while (combo->count() > 10)
            combo->removeItem(combo->count() - 1);
        // An editable box is given the trimmed text again after the insert, so its edit field
        // shows the entry just added.
        if (editable)
            combo->setEditText(s);
    } catch (...) {
    }
}
