#pragma once
// Code pages: "ANSI" is windows-1252 everywhere. Characters a code page lacks are written as "?".

#include <QByteArray>
#include <QString>
#include <QStringList>

QString DecodeCodePage(const QByteArray &bytes, const char *codePage);
QByteArray EncodeCodePage(const QString &text, const char *codePage);
inline QString DecodeAnsi(const QByteArray &bytes) { return DecodeCodePage(bytes, "windows-1252"); }
inline QByteArray EncodeAnsi(const QString &text) { return EncodeCodePage(text, "windows-1252"); }
// How many characters of text (code points) EncodeCodePage would write as "?" because the code
// page lacks them; 0 for UTF-8, which holds every character.
qsizetype CountUnencodable(QStringView text, const char *codePage);

// Statement text: by byte-order mark (UTF-8, UTF-16 LE/BE) first; without one, as UTF-8 when
// the bytes are valid UTF-8 holding at least one multi-byte sequence, else ANSI.
// The mark itself never reaches the text.
QString DecodeStatementBytes(const QByteArray &bytes);
// Lines split at CR LF, CR or LF; no trailing empty line is invented.
QStringList SplitLines(const QString &text);
// The lines of a statement file's bytes as the readers take them: first as UTF-8 (a leading
// mark is skipped); text that is not valid UTF-8, or gives no line, is decoded again by
// DecodeStatementBytes.
QStringList StatementFileLines(const QByteArray &bytes);
