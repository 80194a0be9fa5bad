#pragma once
// Replacing a program's file: the new copy is written to a fresh file beside the program and
// renamed over it (a running executable cannot be opened for writing, but it can be replaced by a
// rename), the old one keeps a backup name.

#include <QString>

#include <functional>

// True when destination now holds a copy of source. A failed copy leaves destination as it was.
// The copy keeps the source's permissions and lands by a rename (ReplacingFile): a link at
// destination is refused, never written through.
bool CopyFileReplacing(const QString &source, const QString &destination);

struct ProgramReplacement {
    bool replaced = false;
    // Why not (empty when replaced).
    QString reason;
    // The failure may pass (the source not readable yet, a write that failed); a link, a changed
    // program or a folder that others may write never does.
    bool worthRetrying = false;
};

// Replaces the program file at program by a copy of source and moves the old one to backupName
// (a name in the same folder, replacing an earlier backup). Nothing is written through a link:
// the program is opened without following one and checked, the copy goes to a fresh file that
// nothing else can have made, gets the old program's mode (and, for root, its owner), and two
// renames (which replace names, never follow them) put the old program at the backup name and the
// copy at the program's name, once the program at that name is still the one that was checked.
// The new program is opened once (its folder reached as a write reaches it, the name never
// through a link), must be a regular file of the asking user's (Elevation::AskingUserId) and is
// copied from that descriptor; the program replaced must be root's or the asking user's.
// Refused, touching nothing, when the program is not a regular file, either name holds a link or
// something other than a regular file, or the folder is one that ProgramFolderProblem refuses
// (also when the folder's path leads elsewhere by then). On Windows: CopyFileReplacing.
ProgramReplacement ReplaceProgramFile(const QString &source, const QString &program, const QString &backupName);

// Why folder is no place to replace a program owned by programOwner ("" when it is one): a
// folder that its group or others may write (sticky or not), owned by someone other than root
// and the program's owner, or on a way that others may change (FolderWayProblem).
QString ProgramFolderProblem(const QString &folder, uint programOwner);

// Why someone other than root and owner could change what folder's path leads to ("" when
// nobody can): every folder on the way (links followed, as the system follows them) must belong
// to root or owner, and one that its group or others may write must be sticky with the next name
// on the way belonging to root or owner. Otherwise they could move a folder on the way, or a link,
// and put one of theirs at its name. The folder's own mode is not looked at.
QString FolderWayProblem(const QString &folder, uint owner);

// Tests: runs between the check of the program and the first write (empty: nothing).
void SetProgramReplaceHook(std::function<void()> hook);
