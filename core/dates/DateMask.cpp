/*
 * FormatDateMask decodes the value once into year, month and day, then scans the mask from left to
 * right. At each position it takes a quoted run, a run of Y, or one or two M or D letters as a
 * token and writes the matching field; any other character is copied. Padded and Is supply the
 * zero padding and the letter matching in either case.
 */
#include "core/dates/DateMask.h"

namespace {

QString Padded(int value, int width)
{
    const bool negative = value < 0;
    // The value is widened before negating so that the lowest int cannot overflow; the sign goes
    // in front of the padding, so Padded(-5, 3) gives "-005".
    QString digits = QString::number(negative ? -static_cast<qint64>(value) : value);
    while (digits.size() < width)
        digits.prepend(QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

bool Is(QChar c, char letter)
{
    const char16_t u = c.unicode();
    // letter must be given in upper case; the lower-case form is derived from it by offset.
    return u == static_cast<char16_t>(letter) || u == static_cast<char16_t>(letter - 'A' + 'a');
}

} // namespace

QString FormatDateMask(const QString &mask, TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);

    QString out;
    const qsizetype n = mask.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('"')) {
            // Quoted text is copied as it stands; an unterminated quote runs to the end.
            qsizetype j = i + 1;
            while (j < n && mask.at(j) != QLatin1Char('"'))
                ++j;
            out += mask.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
        } else if (Is(c, 'Y')) {
            qsizetype run = 1;
            while (i + run < n && Is(mask.at(i + run), 'Y'))
                ++run;
            // The double modulo keeps a two-digit year non-negative; 2024 gives "24" and year 5
            // gives "05". A value that decodes to nothing has year 0 and prints "0000" or "00".
            out += run >= 3 ? Padded(year, 4) : Padded(((year % 100) + 100) % 100, 2);
            i += run;
        } else if (Is(c, 'M') || Is(c, 'D')) {
            const char letter = Is(c, 'M') ? 'M' : 'D';
            const int v = letter == 'M' ? month : day;
            // Runs longer than two are taken two letters at a time, so "MMM" for March writes "03"
            // then "3", giving "033".
            if (i + 1 < n && Is(mask.at(i + 1), letter)) {
                out += Padded(v, 2);
                i += 2;
            } else {
                out += QString::number(v);
                i += 1;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
