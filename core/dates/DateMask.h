#pragma once
// The one formatter of date masks used for output (QIF dates, the review grid).
//
// Tokens, in either letter case: YYYY (four-digit year; any run of three or more Y), YY or a
// single Y (two-digit year), MM (two-digit month), M (month), DD (two-digit day), D (day). Text inside double quotes is
// copied as it stands (without the quotes); every other character ("-", ".", "/", "'", blanks)
// is written as it stands. QDate::toString never sees a user's mask.

#include <QString>

#include "core/dates/DateTimeValue.h"

QString FormatDateMask(const QString &mask, TDateTime value);
