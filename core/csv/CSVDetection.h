#pragma once
// Working out a CSV mapping profile from the statement text alone: the separator, the caption
// line (or first data line), whether it is a header, and which column feeds which field, first
// by caption keywords in several languages and then by the cells' contents.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/csv/CSVConfig.h"

// The whole detection; Config is rebuilt from its defaults. Leading blank lines of Lines are
// skipped (as the reader skips them), Lines itself is left as it is.
void DetectCSVConfig(const QStringList &Lines, const QString &aDateFormat, TCSVConfig &Config);
// The candidate separator giving the most fields over the first 20 lines (Default wins ties).
QChar DetectCSVSeparator(const QStringList &Lines, QChar Default);
// The separator candidates: ",", tab, ";" and "|" at first. Process-wide; a preference moves a
// character to the front for the rest of the run.
const QList<QChar> &CSVSeparators();
const QList<QChar> &CSVSeparatorsPreferring(QChar Separator);
// Puts the candidates back in their first order (test fixtures).
void ResetCSVSeparators();
// 0-based index of the caption line (or the first data line).
int FindCSVHeaderLine(const QStringList &Lines, QChar Separator);
// Whether line number StartLine (1-based) holds captions rather than data.
bool CSVHasHeader(const QStringList &Lines, QChar Separator, int StartLine);
// One letter per field: "D" date, "F" number with a fraction, "N" whole number, "S" other text,
// Filler for an empty field.
void CSVRowSignature(const QStringList &Row, const QString &Filler, QString &Signature);
// Maps columns by their captions' keywords.
void DetectCSVColumnsByHeader(const QStringList &Lines, TCSVConfig &Config);
// Maps the columns the captions left open by their cells; true when every column got a field.
bool DetectCSVColumnsByContent(const QStringList &Lines, TCSVConfig &Config);
