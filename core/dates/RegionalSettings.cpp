/*
 * Builds RegionalSettings either from fixed en-US values or from a QLocale, and keeps one
 * process-wide instance behind current, set and resetFromSystem. Storage creates that instance
 * from the system locale on first use. set and resetFromSystem overwrite it in place, so a
 * reference taken from current() sees the new values. windowsDateMask reduces a Qt short date
 * format to d, M and y tokens joined by a single separator.
 */
#include "core/dates/RegionalSettings.h"

namespace {

RegionalSettings &Storage()
{
    // The function-local static is built on the first call, so the system locale is read only
    // then, unless resetFromSystem reads it again.
    static RegionalSettings settings = RegionalSettings::fromLocale(QLocale());
    return settings;
}

bool IsCLocale(const QLocale &locale)
{
    // Both the C locale and an unspecified language get the en-US answers.
    return locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage;
}

} // namespace

RegionalSettings RegionalSettings::enUS()
{
    RegionalSettings r;
    r.shortDateFormat = QStringLiteral("M/d/yyyy");
    r.dateSeparator = QLatin1Char('/');
    r.decimalSeparator = QLatin1Char('.');
    r.thousandSeparator = QLatin1Char(',');
    r.listSeparator = QLatin1Char(',');
    r.shortMonthNames = QStringList{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    r.longMonthNames = QStringList{QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                                   QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                                   QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                                   QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return r;
}

QString RegionalSettings::windowsDateMask(const QString &qtFormat, QChar *separator)
{
    QStringList tokens;
    QChar sep;
    bool pendingSeparator = false;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text ("'г'") is no part of the mask.
            qsizetype j = qtFormat.indexOf(QLatin1Char('\''), i + 1);
            // An unterminated quote skips the rest of the format.
            i = j < 0 ? qtFormat.size() : j + 1;
            continue;
        }
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            qsizetype j = i;
            while (j < qtFormat.size() && qtFormat.at(j) == c)
                ++j;
            const qsizetype run = j - i;
            i = j;
            QString token;
            if (c == QLatin1Char('d')) {
                // Skipping here leaves pendingSeparator as it was, so the separators around a
                // weekday name still split the fields next to it.
                if (run > 2)
                    continue; // weekday names have no place in a short date
                token = run == 1 ? QStringLiteral("d") : QStringLiteral("dd");
            } else if (c == QLatin1Char('M')) {
                token = run == 1 ? QStringLiteral("M") : QStringLiteral("MM");
            } else {
                // Any y run other than two (one, three, four or more) becomes yyyy.
                token = run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            }
            // In "yyyy. MM. dd." the first "." becomes the separator, each "." or blank sets
            // pendingSeparator, and the trailing "." is dropped because no field follows it,
            // giving "yyyy.MM.dd".
            if (pendingSeparator || tokens.isEmpty())
                tokens.append(token);
            else
                tokens.last() += token; // no separator between two fields: keep them together
            pendingSeparator = false;
            continue;
        }
        // Characters before the first field are ignored. Only the first punctuation character
        // becomes the separator; later, different ones still split fields but are replaced by it
        // in the join. Letters and digits neither split nor join.
        if (!tokens.isEmpty() && !c.isLetterOrNumber() && c != QLatin1Char(' ')) {
            if (sep.isNull())
                sep = c;
            pendingSeparator = true;
        } else if (!tokens.isEmpty() && c == QLatin1Char(' ')) {
            pendingSeparator = true;
        }
        ++i;
    }
    if (sep.isNull())
        sep = QLatin1Char('/');
    if (separator)
        *separator = sep;
    if (tokens.isEmpty())
        return QStringLiteral("M/d/yyyy");
    return tokens.join(sep);
}

RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    if (IsCLocale(locale))
        return enUS();
    RegionalSettings r;
    QChar sep;
    r.shortDateFormat = windowsDateMask(locale.dateFormat(QLocale::ShortFormat), &sep);
    r.dateSeparator = sep;
    const QString decimal = locale.decimalPoint();
    // QLocale returns these as strings; anything other than one character falls back to the en-US
    // character.
    r.decimalSeparator = decimal.size() == 1 ? decimal.at(0) : QLatin1Char('.');
    const QString group = locale.groupSeparator();
    r.thousandSeparator = group.size() == 1 ? group.at(0) : QLatin1Char(',');
    // Where the comma is the decimal separator, lists use ";" so that numbers in a list do not run
    // together.
    r.listSeparator = r.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    r.shortMonthNames.clear();
    r.longMonthNames.clear();
    // Months 1 to 12 fill exactly 12 entries in each list, in month order.
    for (int m = 1; m <= 12; ++m) {
        r.shortMonthNames.append(locale.monthName(m, QLocale::ShortFormat));
        r.longMonthNames.append(locale.monthName(m, QLocale::LongFormat));
    }
    return r;
}

const RegionalSettings &RegionalSettings::current()
{
    return Storage();
}

void RegionalSettings::set(const RegionalSettings &settings)
{
    // Plain assignment to the stored instance; any reference already taken from current() keeps
    // pointing at it.
    Storage() = settings;
}

void RegionalSettings::resetFromSystem()
{
    Storage() = fromLocale(QLocale());
}
