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
    // Turns a QLocale date format ("dd.MM.yy", "yyyy. MM. dd.") into the Windows-style mask
    // ("dd.MM.yy", "yyyy.MM.dd"): only d, dd, M, MM, yy, yyyy joined by the date separator,
    // which is returned through separator.
    static QString windowsDateMask(const QString &qtFormat, QChar *separator = nullptr);
    static RegionalSettings enUS();

    static const RegionalSettings &current();
    static void set(const RegionalSettings &settings);
    static void resetFromSystem();
};
