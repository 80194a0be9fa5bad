#pragma once
// Reading CSV statements with a mapping profile: splitting lines into fields, naming the
// columns, and turning every data row into a transaction with its account, split parts and
// investment fields. Callers may watch the column names and every row through callbacks (the
// main window's source table and the mapping dialog's preview do).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/csv/CSVConfig.h"

class TParsedTransaction;

// Receives the column names once, before any row.
using TCSVHeaderCallback = std::function<void(const QStringList &Header)>;
// Receives every data row: the 0-based line index (after leading blank lines were removed), the
// column names, the row's fields padded to the number of names, the profile and the reader's
// label. The reader ignores the answer.
using TCSVRowCallback = std::function<bool(unsigned RowNumber, const QStringList &Header, const QStringList &Row,
                                           const TCSVConfig &CSVConfig, const QString &aLabel)>;
// Where the reader logs the raw and recognised date of every kept row (nothing when unset).
using TCSVLogProc = std::function<void(const QString &text)>;
void SetCSVLog(const TCSVLogProc &log);

// The rows of a CSV text: split at line breaks (CR LF, CR or LF) except inside a quoted field,
// which may hold up to MaxLineBreaksInCSVField of them. A quote opens a field only at the row's
// start or after a separator ("," ";" tab "|"), blanks between; anywhere else it is part of
// the text, as in 12" for inches. A quote that is not closed by the end of the text or within
// that many line breaks was a stray one: its row ends at its own line break. No trailing empty
// row is invented.
inline constexpr int MaxLineBreaksInCSVField = 100;
QStringList SplitCSVRows(const QString &text);
// Fields := the fields of Line split at Separator (double quotes group, doubled quotes escape).
// Separator characters at the line's ends are never trimmed away. A line break inside quotes
// (a row of several lines) becomes one blank.
void SplitCSVLine(const QString &Line, QStringList &Fields, QChar Separator);
// Names := the column names of the text under Config; false (Names empty) when Lines has fewer
// lines than Config.StartLine.
bool GetCSVColumnNames(const QStringList &Lines, QStringList &Names, const TCSVConfig &Config);
// Renames repeated column names (equal when trimmed, ignoring case): each later column of a
// name gets its 0-based position appended, or the next free number after it.
void RenameRepeatedCSVColumns(QStringList &Names);
// Deletes the first line while it is blank.
void RemoveLeadingEmptyLines(QStringList &Lines);
// Index of the first data line under Config: after the header line when there is one.
qsizetype CSVFirstDataIndex(const TCSVConfig &Config);
// Splits Line and pads the fields with empty ones up to count.
void SplitCSVRow(const QString &Line, QStringList &Row, QChar Separator, qsizetype count);
// True when every field is empty (also for no fields).
bool AllCSVFieldsEmpty(const QStringList &Fields);

// Reads the rows of Lines (leading blank lines are removed from it) under Config. HeaderList,
// when given, receives the column names. Each usable row becomes a transaction appended to
// Transactions when that is given. Answers the number of transactions added.
int ParseCSVStatement(QStringList &Lines, const TCSVConfig &Config, QStringList *HeaderList,
                      QList<TParsedTransaction *> *Transactions, const TCSVHeaderCallback &OnHeader,
                      const TCSVRowCallback &OnRow, const QString &aLabel);

// Fills the fresh transaction T from one row; true when T is worth keeping (touched and with a
// date, an amount or a quantity).
bool CSVRowToTransaction(int RowNumber, const QStringList &Header, const QStringList &Row, const TCSVConfig &Config,
                         const QString &aLabel, TParsedTransaction *T);

// The phrases that open a balance or total row rather than a transaction.
const QString &CSVBalancePhrases();
