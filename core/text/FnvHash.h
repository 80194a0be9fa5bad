#pragma once
// The FNV-1a hash of a text (installation ids, deterministic keys) and two tiny choice helpers.

#include <QString>

// 32-bit FNV-1a hash of the text's UTF-8 bytes, as unsigned decimal text.
QString FnvHashText(const QString &text);
// The larger of a and b.
inline int IntMax(int a, int b) { return a < b ? b : a; }
// ifTrue when condition holds, else ifFalse.
inline QString IfThenStr(bool condition, const QString &ifTrue, const QString &ifFalse)
{
    return condition ? ifTrue : ifFalse;
}
