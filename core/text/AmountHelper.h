#pragma once
// Money as statement files write it: currency marks and codes, parentheses and debit/credit
// markers for the sign, a decimal point or comma, thousands grouped by points, commas, blanks
// or apostrophes. Depends only on the arguments and the system decimal separator
// (RegionalSettings::current().decimalSeparator).

#include <QString>

// Number mask with n decimals (at most 13) for positive and negative numbers: "0.00;-0.00".
QString AmountFormatMask(int n);
// The text with currency marks removed and sign markers turned into a minus sign.
QString NormalizeAmountText(const QString &text);
// Whether text is an amount, and its value (0 when it is not). Without strict, stray
// characters before and after the number are dropped.
bool TryParseAmount(const QString &text, double &value, bool strict);
// The value of the text read without strict, or 0 when it is no amount.
double StrToAmount(const QString &text);
double StrToAmount(QStringView text);
// False for an empty text; otherwise a strict TryParseAmount.
bool IsAmount(const QString &text);
// A number in exponent notation above 999999999999.99 (a long id a spreadsheet showed).
bool IsExponentAmount(const QString &text);
