#pragma once
// Copying a file over another one that may be a running program: the copy is written beside
// the destination and then renamed over it (a running executable cannot be opened for writing,
// but it can be replaced by a rename). The copy keeps the source's permissions, so an
// executable stays executable.

#include <QString>

// True when destination now holds a copy of source. A failed copy leaves destination as it was.
bool CopyFileReplacing(const QString &source, const QString &destination);
