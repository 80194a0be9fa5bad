#pragma once
// Text helpers used across the program. Positions are 1-based with 0 for "absent",
// and an empty substring is never found.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

// Strips characters <= U+0020 (and nothing else) from both ends / one end.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// Every run of blanks (U+0020) becomes one blank, in one pass.
QString CollapseBlankRuns(const QString &s);
// The same trimming on a view (no copy). Inline: readers call it for every line.
inline QStringView TrimView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.sliced(b, e - b);
}

// Index of the first c in s, -1 when absent. A plain loop: for the short texts of statement
// lines it costs less than the library's vectorised search and its call.
inline qsizetype IndexOfChar(QStringView s, char16_t c)
{
    const char16_t *p = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i)
        if (p[i] == c)
            return i;
    return -1;
}

// Equality of two texts, inline: the length first, then the characters.
inline bool SameChars(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
}

// The characters [start, start + length) of whole as a string that shares whole's buffer
// instead of copying it (a copy when whole has no buffer of its own, or when the part is
// empty). The part keeps the whole buffer alive; changing it later detaches as any shared
// string does. For readers that keep millions of small parts of one large text.
QString SharedSlice(const QString &whole, qsizetype start, qsizetype length);
// The same for a view that lies inside whole; a view outside whole is copied.
QString SharedSlice(const QString &whole, QStringView part);

// A quick hash of a short text for lookup tables that live within one operation; the seed
// (QHashSeed::globalSeed(), say) keeps collisions unpredictable from run to run.
size_t QuickTextHash(QStringView text, size_t seed);

// Hash and equality for std::unordered_map/set keyed by QString, with look-ups by view.
struct QuickTextHasher {
    using is_transparent = void;
    size_t operator()(QStringView text) const;
};
struct TextViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// ASCII-only case mapping: only 'a'..'z' / 'A'..'Z' change.
QString UpperAscii(const QString &s);
QString LowerAscii(const QString &s);
// Full per-character case mapping; keeps the length ("ß" stays "ß").
QString UpperChars(const QString &s);
// UpperChars on s itself: no new buffer unless s shares its own.
void UpperCharsInPlace(QString &s);
QString LowerChars(const QString &s);
// Comparison without regard to ASCII case.
bool SameTextAscii(const QString &a, const QString &b);

// Integer text: optional blanks and sign, decimal digits, 32-bit range.
// With allowHex, "$1F" and "0x1F" are read as hexadecimal.
bool TryStrToInt(const QString &s, int &value, bool allowHex = false);
int StrToIntDef(const QString &s, int def, bool allowHex = false);
bool IsIntegerText(const QString &s);

// Comma text: items separated by commas, optionally double-quoted with doubled quotes inside;
// blanks outside quotes also separate unquoted items only when strictDelimiter is false.
// A trailing comma yields an empty last item.
QStringList SplitCommaText(const QString &text, bool strictDelimiter = false);
// Items holding blanks, control characters, quotes or commas are quoted; a single empty item is "".
QString JoinCommaText(const QStringList &items);

// 1-based position of sub in s, searching from 1-based offset; 0 when absent or sub is empty.
int Pos(const QString &sub, const QString &s, int offset = 1);
// Like Pos but without regard to ASCII case.
int PosText(const QString &sub, const QString &s, int offset = 1);
// Last 1-based position of sub in s, 0 when absent or empty.
int LastPos(const QString &sub, const QString &s);
// Substring from a 1-based index, clamped like a Pascal-style Copy.
QString Copy(const QString &s, int index, int count);
// Everything from a 1-based index to the end.
QString CopyFrom(const QString &s, int index);
// True when sub is non-empty and occurs in s.
bool ContainsStr(const QString &s, const QString &sub);
// Replaces every occurrence of from (unchanged when from is empty).
QString ReplaceAll(const QString &s, const QString &from, const QString &to);
QString ReplaceAllText(const QString &s, const QString &from, const QString &to); // ASCII case-insensitive
// Replaces the first occurrence of from (unchanged when from is empty or absent).
QString ReplaceFirst(const QString &s, const QString &from, const QString &to,
                     Qt::CaseSensitivity cs = Qt::CaseSensitive);
bool StartsWithStr(const QString &s, const QString &prefix); // false for empty prefix
bool EndsWithStr(const QString &s, const QString &suffix);   // false for empty suffix

// File paths in text, with "/" and "\" both taken as folder delimiters.
// Position just after the last folder delimiter of path, 0 when there is none.
inline qsizetype FileNameStart(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// The folder part of a path, delimiter included ("" for a bare name).
inline QString FolderPart(const QString &path)
{
    return path.left(FileNameStart(path));
}

// The name part of a path (after the last delimiter).
inline QString NamePart(const QString &path)
{
    return path.mid(FileNameStart(path));
}

// path with its extension (from the last dot of the name part on) replaced by ext; ext may be
// empty.
inline QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype start = FileNameStart(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= start)
        return path.left(dot) + ext;
    return path + ext;
}
