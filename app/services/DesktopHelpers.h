#pragma once
// Helpers shared by every window: message boxes titled with the product name, opening documents
// and addresses, the user's folders, sub-folders made on demand and short recent lists.
// Everything that waits for the user or starts something goes through AppServices. None of these
// functions lets an exception escape.

#include <QString>

#include "app/services/AppServices.h"

class QComboBox;

// Title of message boxes shown without one ("Corvatel" once the product definition has run).
QString MessageTitle();
void SetMessageTitle(const QString &title);

// Shows a modal message box; an empty title means MessageTitle(). Returns the pressed button's id
// (MsgBox::IdYes = 6, ...), or MsgBox::DecliningAnswer(flags) when the box could not be shown.
int AppMessageBox(const QString &text, int flags = MsgBox::Ok | MsgBox::IconInformation,
                  const QString &title = QString());
// Yes/No question with the question icon (flags 36); true for Yes.
bool AskYesNo(const QString &question);

// Opens a file, folder or web address with its associated application; true when a program
// took it.
bool ShellOpen(const QString &target);
// ShellOpen, and when no program took the target a message box that says so.
void ShellOpenOrSay(const QString &target);
// ShellOpenOrSay, for "Open After Save" of the save flow.
void ShellOpenDocument(const QString &fileName);
// Starts a program detached; false when it could not be started.
bool LaunchProgram(const QString &program, const QStringList &arguments, const QString &workingFolder = QString());

// Special folder numbers this program uses.
namespace SpecialFolder {
inline constexpr int Documents = 5;
inline constexpr int RoamingAppData = 26;
inline constexpr int Profile = 40;
} // namespace SpecialFolder

// The path of a special folder as the system gives it (no trailing "/"); empty when unknown.
QString SpecialFolderPath(int csidl);
// The following end with "/".
QString TempFolderPath();
QString DocumentsFolderPath();  // "/" when there is no Documents folder
QString DownloadsFolderPath();  // profile + "Downloads/", else Documents, else the profile folder

// Text (a file name, a message) written on one line: line breaks, tabs and other control
// characters become the escapes "\n", "\r", "\t" and "\xHH", the Unicode line and paragraph
// separators "\u2028" and "\u2029", and the characters that turn the direction of the text (the
// marks U+200E, U+200F and U+061C, embeddings and overrides U+202A-U+202E, isolates
// U+2066-U+2069) "\uHHHH"; everything else stays as it is.
QString OneLineText(const QString &text);

// path with a trailing "/" added when it has none (on Windows "\" also counts); empty stays empty.
QString IncludeTrailingPathDelimiter(const QString &path);

// The sub-folder name of base (base empty: the Documents folder), created with every missing
// parent; always ends with "/". A failure to create is not reported.
QString EnsureFolder(const QString &name, const QString &base = QString());

// Puts the combo's trimmed text at the top of its items unless an item already holds it
// (ignoring case); keeps at most 10 items, newest first. An empty text is not added.
void AddToRecentList(QComboBox *combo);
