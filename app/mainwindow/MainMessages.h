#pragma once
// The main window's replaceable texts: shown in message boxes, dialog filters, tab captions and
// placeholders, referred to by index, replaceable by a catalog through their ids.

#include <QString>
#include <QStringList>

inline constexpr int MainMessageCount = 25;

// Named indexes of the entries the program uses.
namespace MainMsg {
inline constexpr int SelectFolder = 0;
inline constexpr int Transactions = 1;
inline constexpr int FileNamePlaceholder = 5;
inline constexpr int AutoProfile = 6;
inline constexpr int CannotOpenExcel = 7;
inline constexpr int NoTransactionsInFile = 10;
inline constexpr int CannotSaveFile = 15;
inline constexpr int AllFiles = 18;
inline constexpr int LoadedNoTransactions = 20;
inline constexpr int LoadedTransactions = 21; // holds "%d"
} // namespace MainMsg

// The table (25 entries, built-in English until replaced).
QStringList &MainMessages();
// Entry index, or an empty text for an index out of range.
QString MainMessage(int index);
// Replaces an entry; an index out of range is ignored.
void SetMainMessage(int index, const QString &text);
// Puts every built-in text back.
void ResetMainMessages();

// The built-in text of an entry (empty out of range).
QString MainMessageBuiltIn(int index);
// The catalog id that replaces an entry; 0 for entries without one or out of range.
int MainMessageId(int index);
// The entry replaced by a catalog id; -1 when none.
int MainMessageIndexOfId(int id);
