#pragma once
// The user's regional settings, read once from QLocale() and settable by tests.
// Under the C/POSIX locale it answers as en-US.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct RegionalSettings {
    QString shortDateFormat = "M/d/yyyy"; // Windows-style mask: d, dd, M, MM, yy, yyyy
    QChar dateSeparator = '/';
    QChar decimalSeparator = '.';
    QChar thousandSeparator = ',';
    QChar listSeparator = ',';
    QStringList shortMonthNames; // 12 entries
    QStringList longMonthNames;  // 12 entries

    static RegionalSettings fromLocale(const QLocale &locale);
    static RegionalSettings enUS();

    static const RegionalSettings &current();
    static void set(const RegionalSettings &settings);
    static void resetFromSystem();
};
