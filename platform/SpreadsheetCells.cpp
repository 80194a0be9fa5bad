#include "platform/SpreadsheetCells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>

#include "core/dates/DateTimeValue.h"
#include "core/text/NumberText.h"
#include "platform/Spreadsheet.h"

namespace {

// The longest number format code a spreadsheet writes (and Excel takes): a longer one is read as
// General. Every character of a code may be work for every cell shown in it.
constexpr qsizetype MaxFormatCodeLength = 255;

// One piece of a number format section.
struct Token {
    enum Kind {
        Literal,
        Zero,      // "0"
        Hash,      // "#", or "?" (text "?"): a blank where it shows no digit
        Point,     // "."
        Comma,     // ","
        Percent,   // "%": written, and the value times 100
        Exponent,  // "E+" / "E-"
        General,   // "General"
        Year,
        Month,     // or minutes, told by what stands around it
        Minute,
        Day,
        Hour,
        Second,
        Fraction,  // ".0", ".00" after seconds
        AmPm,      // "AM/PM" or "A/P", as written
        ElapsedHours,
        ElapsedMinutes,
        ElapsedSeconds,
        Text,      // "@": where a text cell's text goes
    };
    Token(Kind k, QString t = QString(), int n = 1) : kind(k), text(std::move(t)), length(n) {}
    Kind kind;
    QString text; // Literal: the text; AmPm: the marker as written; Exponent: "+" or "-"
    int length = 1;
    bool fractionBar = false; // Literal: holds a "/" written bare (not quoted or escaped)
};

bool IsDatePart(Token::Kind k)
{
    return k >= Token::Year && k <= Token::ElapsedSeconds;
}

bool StartsWithNoCase(QStringView s, qsizetype at, QLatin1StringView word)
{
    return s.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The tokens of one section; colours, conditions and locale marks in brackets are dropped, the
// currency text of "[$€-407]" is kept ("[$-409]" names only a locale: nothing is written).
QList<Token> Tokenize(QStringView s)
{
    QList<Token> tokens;
    auto literal = [&tokens](const QString &text, bool bare = false) {
        if (tokens.isEmpty() || tokens.last().kind != Token::Literal)
            tokens.append(Token{Token::Literal});
        tokens.last().text += text;
        tokens.last().fractionBar = tokens.last().fractionBar || (bare && text == QLatin1String("/"));
    };
    auto run = [&s](qsizetype i, QChar letter) {
        qsizetype j = i;
        while (j < s.size() && s.at(j).toLower() == letter)
            ++j;
        return int(j - i);
    };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        const QChar lower = c.toLower();
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1).toString());
            i = stop + 1;
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                literal(s.at(i + 1));
            i += 2;
        } else if (c == u'_') {
            literal(QStringLiteral(" ")); // room as wide as the next character
            i += 2;
        } else if (c == u'*') {
            i += 2; // fill to the column's width: nothing in text
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            const QStringView inside = s.mid(i + 1, stop - i - 1);
            const QChar first = inside.isEmpty() ? QChar() : inside.at(0).toLower();
            const bool same = !inside.isEmpty() && inside.count(inside.at(0)) == inside.size();
            if (same && first == u'h')
                tokens.append(Token{Token::ElapsedHours, {}, int(inside.size())});
            else if (same && first == u'm')
                tokens.append(Token{Token::ElapsedMinutes, {}, int(inside.size())});
            else if (same && first == u's')
                tokens.append(Token{Token::ElapsedSeconds, {}, int(inside.size())});
            else if (first == u'$') {
                const qsizetype dash = inside.indexOf(u'-');
                const QStringView currency = inside.mid(1, dash < 0 ? inside.size() - 1 : dash - 1);
                if (!currency.isEmpty())
                    literal(currency.toString());
            }
            i = stop + 1;
        } else if (StartsWithNoCase(s, i, QLatin1StringView("General"))) {
            tokens.append(Token{Token::General});
            i += 7;
        } else if (StartsWithNoCase(s, i, QLatin1StringView("AM/PM"))) {
            tokens.append(Token{Token::AmPm, s.mid(i, 5).toString(), 5});
            i += 5;
        } else if (StartsWithNoCase(s, i, QLatin1StringView("A/P"))) {
            tokens.append(Token{Token::AmPm, s.mid(i, 3).toString(), 3});
            i += 3;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            const int n = run(i, lower);
            const Token::Kind kind = lower == u'y' ? Token::Year
                                     : lower == u'm' ? Token::Month
                                     : lower == u'd' ? Token::Day
                                     : lower == u'h' ? Token::Hour
                                                     : Token::Second;
            tokens.append(Token{kind, {}, n});
            i += n;
        } else if (lower == u'e' && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')) {
            tokens.append(Token{Token::Exponent, s.at(i + 1)});
            i += 2;
        } else if (c == u'0') {
            tokens.append(Token{Token::Zero});
            ++i;
        } else if (c == u'#' || c == u'?') {
            tokens.append(Token{Token::Hash, c == u'?' ? QStringLiteral("?") : QString()});
            ++i;
        } else if (c == u'.') {
            tokens.append(Token{Token::Point});
            ++i;
        } else if (c == u',') {
            tokens.append(Token{Token::Comma});
            ++i;
        } else if (c == u'%') {
            tokens.append(Token{Token::Percent});
            ++i;
        } else if (c == u'@') {
            tokens.append(Token{Token::Text});
            ++i;
        } else {
            literal(c, true);
            ++i;
        }
    }
    return tokens;
}

// Splits a format code into its sections at ";" outside quotes, brackets and escapes. A code has
// at most four (positive, negative, zero, text): what follows the fourth is never read.
QList<QStringView> Sections(QStringView code)
{
    QList<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'"' || c == u'[') {
            const qsizetype end = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u';') {
            sections.append(code.mid(start, i - start));
            start = i + 1;
            if (sections.size() == 4)
                return sections;
        }
    }
    sections.append(code.mid(qMin(start, code.size())));
    return sections;
}

// The condition in brackets at the head of a section ("[>=1000]", "[<>0]").
struct Condition {
    enum Op { None, Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };
    Op op = None;
    double limit = 0;
    bool Holds(double value) const
    {
        switch (op) {
        case Less: return value < limit;
        case LessOrEqual: return value <= limit;
        case Greater: return value > limit;
        case GreaterOrEqual: return value >= limit;
        case Equal: return value == limit;
        case NotEqual: return value != limit;
        case None: break;
        }
        return true;
    }
};

// The first condition of a section, found among its brackets outside quotes and escapes.
Condition SectionCondition(QStringView section)
{
    Condition condition;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            i = end < 0 ? section.size() : end;
        } else if (c == u'[') {
            const qsizetype end = section.indexOf(u']', i + 1);
            const QStringView inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
            qsizetype n = 0;
            if (inside.startsWith(QLatin1StringView("<=")))
                condition.op = Condition::LessOrEqual, n = 2;
            else if (inside.startsWith(QLatin1StringView(">=")))
                condition.op = Condition::GreaterOrEqual, n = 2;
            else if (inside.startsWith(QLatin1StringView("<>")))
                condition.op = Condition::NotEqual, n = 2;
            else if (inside.startsWith(u'<'))
                condition.op = Condition::Less, n = 1;
            else if (inside.startsWith(u'>'))
                condition.op = Condition::Greater, n = 1;
            else if (inside.startsWith(u'='))
                condition.op = Condition::Equal, n = 1;
            else
                continue;
            double limit = 0;
            if (!TryParseNumberWithExponent(inside.mid(n).trimmed().toString(), QLatin1Char('.'), limit)) {
                condition.op = Condition::None; // no number to compare with: no condition
                continue;
            }
            condition.limit = limit;
            return condition;
        }
    }
    return condition;
}

QString Padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The name at index of a table of names; nothing outside the table.
template <std::size_t N>
QLatin1StringView NameAt(const char *const (&names)[N], qint64 index)
{
    return index >= 0 && index < qint64(N) ? QLatin1StringView(names[index]) : QLatin1StringView();
}

// The largest serial a spreadsheet shows as a date (9999-12-31), in the 1900 date system.
constexpr double LastDateSerial = 2958465.999;
// Days from the 1900 date system's day 0 to the 1904 system's (1904-01-01).
constexpr qint64 Days1904 = 1462;

// A date or time section taken apart: its tokens with minutes and fractions of seconds told,
// and what it shows.
struct DateSection {
    QList<Token> tokens;
    int decimals = 0;       // of the seconds
    bool twelveHours = false;
    bool elapsed = false;   // "[h]", "[m]" or "[s]"
    bool hasDate = false;   // year, month or day
    bool hasTime = false;   // hours, minutes, seconds or AM/PM
};

DateSection PrepareDate(QList<Token> tokens)
{
    DateSection d;
    // "m" right after hours or right before seconds is minutes; ".0" after seconds its fractions.
    int &decimals = d.decimals;
    bool &twelveHours = d.twelveHours;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token &t = tokens[i];
        if (t.kind == Token::AmPm)
            twelveHours = true;
        if (t.kind == Token::Month && t.length <= 2) {
            qsizetype before = i - 1, after = i + 1;
            while (before >= 0 && !IsDatePart(tokens.at(before).kind))
                --before;
            while (after < tokens.size() && !IsDatePart(tokens.at(after).kind))
                ++after;
            if ((before >= 0 && (tokens.at(before).kind == Token::Hour || tokens.at(before).kind == Token::ElapsedHours))
                || (after < tokens.size()
                    && (tokens.at(after).kind == Token::Second || tokens.at(after).kind == Token::ElapsedSeconds)))
                t.kind = Token::Minute;
        }
        if (t.kind == Token::Point && i > 0
            && (tokens.at(i - 1).kind == Token::Second || tokens.at(i - 1).kind == Token::ElapsedSeconds)) {
            int n = 0;
            while (i + 1 + n < tokens.size() && tokens.at(i + 1 + n).kind == Token::Zero)
                ++n;
            if (n > 0) {
                t = {Token::Fraction, {}, qMin(n, 3)};
                tokens.remove(i + 1, n);
                decimals = qMax(decimals, t.length);
            }
        }
    }
    for (const Token &t : std::as_const(tokens)) {
        d.hasDate = d.hasDate || t.kind == Token::Year || t.kind == Token::Month || t.kind == Token::Day;
        d.elapsed = d.elapsed || t.kind == Token::ElapsedHours || t.kind == Token::ElapsedMinutes
                    || t.kind == Token::ElapsedSeconds;
        d.hasTime = d.hasTime || t.kind == Token::Hour || t.kind == Token::Minute || t.kind == Token::Second
                    || t.kind == Token::Fraction || t.kind == Token::AmPm;
    }
    d.tokens = std::move(tokens);
    return d;
}

// A date or time section; false when the value is no date it can show.
bool FormatDate(const DateSection &section, double value, bool date1904, QString &out)
{
    const QList<Token> &tokens = section.tokens;
    const int decimals = section.decimals;
    const bool twelveHours = section.twelveHours;
    const bool elapsed = section.elapsed;
    // An elapsed time may be negative: its minus goes in front. A date or a clock time may not.
    const bool negative = elapsed && value < 0;
    if (negative)
        value = -value;
    // The calendar ends on 9999-12-31 in either date system: a later serial is no date (its
    // number is shown, as for a serial past the end in the 1900 system).
    if (!(value >= 0 && value <= LastDateSerial - (date1904 && section.hasDate ? Days1904 : 0)))
        return false;
    // Rounded to what is shown (whole seconds, or their fractions), then taken apart. A clock
    // time without a date stays within its day: 23:59:59.7 shows 23:59:59, never 00:00:00. A
    // date without a time shows the day the value falls in (to the millisecond, as a calendar
    // holds it): 23:59:59.999 is still that day, never the next.
    const qint64 perSecond = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    qint64 units = 0;
    if (!section.hasTime && !elapsed)
        units = std::llround(value * 86400000.0) / 1000 * perSecond;
    else
        units = qint64(std::llround(value * 86400.0 * double(perSecond)));
    if (!section.hasDate && !elapsed)
        units = qMin(units, (qint64(std::floor(value)) + 1) * 86400 * perSecond - 1);
    if (negative && units > 0)
        out += QLatin1Char('-');
    const qint64 totalSeconds = units / perSecond;
    const qint64 fraction = units % perSecond;
    const qint64 serial = totalSeconds / 86400;
    const qint64 daySeconds = totalSeconds % 86400;
    const int hour = int(daySeconds / 3600), minute = int(daySeconds / 60 % 60), second = int(daySeconds % 60);

    int year = 1900, month = 1, day = 0;
    int weekday = 6; // day 0 of 1900 was a Saturday
    if (date1904) {
        DecodeDate(TDateTime(serial + Days1904), year, month, day);
        weekday = int((serial + Days1904 + 6) % 7);
    } else if (serial == 60) {
        month = 2, day = 29; // the leap day that 1900 never had, as spreadsheets count
        weekday = 3;
    } else if (serial > 0) {
        const qint64 days = serial < 60 ? serial + 1 : serial;
        DecodeDate(TDateTime(days), year, month, day);
        weekday = int((days + 6) % 7);
    }
    if (section.hasDate && (month < 1 || month > 12))
        return false; // a day the calendar does not hold

    for (const Token &t : std::as_const(tokens)) {
        switch (t.kind) {
        case Token::Year: out += t.length <= 2 ? Padded(year % 100, 2) : Padded(year, 4); break;
        case Token::Month:
            if (t.length <= 2)
                out += Padded(month, t.length);
            else if (t.length == 3)
                out += NameAt(MonthNames, month - 1).left(3);
            else if (t.length == 5)
                out += NameAt(MonthNames, month - 1).left(1);
            else
                out += NameAt(MonthNames, month - 1);
            break;
        case Token::Day:
            if (t.length <= 2)
                out += Padded(day, t.length);
            else
                out += t.length == 3 ? NameAt(DayNames, weekday).left(3) : NameAt(DayNames, weekday);
            break;
        case Token::Hour:
            out += Padded(twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour, qMin(t.length, 2));
            break;
        case Token::Minute: out += Padded(minute, qMin(t.length, 2)); break;
        case Token::Second: out += Padded(second, qMin(t.length, 2)); break;
        case Token::Fraction: out += QLatin1Char('.') + Padded(fraction, decimals).left(t.length); break;
        case Token::AmPm: {
            const bool pm = hour >= 12;
            if (t.length == 5)
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else
                out += t.text.at(pm ? 2 : 0);
            break;
        }
        case Token::ElapsedHours: out += Padded(totalSeconds / 3600, t.length); break;
        case Token::ElapsedMinutes: out += Padded(totalSeconds / 60, t.length); break;
        case Token::ElapsedSeconds: out += Padded(totalSeconds, t.length); break;
        case Token::Literal: out += t.text; break;
        // Number signs stand for themselves in a date.
        case Token::Comma: out += QLatin1Char(','); break;
        case Token::Point: out += QLatin1Char('.'); break;
        case Token::Zero: out += QLatin1Char('0'); break;
        case Token::Percent: out += QLatin1Char('%'); break;
        default: break;
        }
    }
    return true;
}

// A mask for FormatFloatMask from number tokens: digits, point and grouping as they stand,
// everything else quoted.
QString MaskOf(const QList<Token> &tokens, qsizetype from, qsizetype to)
{
    QString mask;
    for (qsizetype i = from; i < to; ++i) {
        const Token &t = tokens.at(i);
        switch (t.kind) {
        case Token::Zero: mask += QLatin1Char('0'); break;
        case Token::Hash: mask += QLatin1Char('#'); break;
        case Token::Point: mask += QLatin1Char('.'); break;
        case Token::Comma: mask += QLatin1Char(','); break;
        case Token::Percent: mask += QStringLiteral("\"%\""); break;
        case Token::Literal: {
            const QChar quote = t.text.contains(u'"') ? QLatin1Char('\'') : QLatin1Char('"');
            mask += quote + t.text + quote;
            break;
        }
        default: break;
        }
    }
    return mask;
}

// Where the digits of a number section without exponent go, worked out once for the section:
// the integer placeholders are filled from the right (what is left over goes to the first) and
// the decimals from the left, while the text between them stays where it stands: "000-00-0000"
// writes 123456789 as 123-45-6789. A "," among the integer placeholders groups the digits.
struct DigitLayout {
    QString mask;              // for FormatFloatMask: rounding and the digits themselves
    qsizetype point = -1;      // the decimal point's token
    qsizetype first = -1;      // the first integer placeholder's token
    int integerPlaces = 0;
    bool grouping = false;
    int lastBlankDecimal = -1; // the place among the decimals of the last "?"
    QList<int> place;          // per token: a placeholder's place (integer: from the right; decimal: from the left)
    qsizetype textSize = 0;    // characters of the literal text
};

DigitLayout PrepareDigits(const QList<Token> &parts)
{
    DigitLayout l;
    for (qsizetype i = 0; i < parts.size() && l.point < 0; ++i)
        l.point = parts.at(i).kind == Token::Point ? i : -1;
    const qsizetype intEnd = l.point < 0 ? parts.size() : l.point;
    QString intMask, fracMask;
    l.place.fill(-1, parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Token &t = parts.at(i);
        if (t.kind == Token::Zero || t.kind == Token::Hash) {
            if (i < intEnd) {
                intMask += QLatin1Char(t.kind == Token::Zero ? '0' : '#');
            } else {
                l.place[i] = int(fracMask.size());
                if (!t.text.isEmpty())
                    l.lastBlankDecimal = l.place[i];
                fracMask += QLatin1Char(t.kind == Token::Zero ? '0' : '#');
            }
        } else if (t.kind == Token::Comma && i < intEnd) {
            l.grouping = true;
        } else if (t.kind == Token::Literal) {
            l.textSize += t.text.size();
        }
    }
    for (qsizetype i = intEnd - 1; i >= 0; --i) {
        if (parts.at(i).kind == Token::Zero || parts.at(i).kind == Token::Hash) {
            l.place[i] = l.integerPlaces++;
            l.first = i;
        }
    }
    l.mask = (l.grouping ? QStringLiteral(",") : QString()) + intMask;
    if (!fracMask.isEmpty())
        l.mask += QLatin1Char('.') + fracMask;
    return l;
}

// A number section without exponent: the digits of the value (not negative) in their places.
QString LayOutDigits(const QList<Token> &parts, const DigitLayout &l, double magnitude, bool &nonZero)
{
    const QString digits = FormatFloatMask(l.mask, magnitude, QLatin1Char('.'), QChar());
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    intDigits.remove(QChar()); // no group separators: they are placed here
    const QStringView fracDigits = dot < 0 ? QStringView() : QStringView(digits).mid(dot + 1);
    nonZero = false;
    for (const QChar c : digits)
        nonZero = nonZero || (c >= u'1' && c <= u'9');
    const bool blankDecimals = l.lastBlankDecimal >= fracDigits.size();

    // Written straight into a buffer long enough for the most the tokens can write (two
    // characters a placeholder, the digits beyond the placeholders with their separators): a
    // long format costs a few characters a token, nothing more.
    QString out(l.textSize + 2 * (parts.size() + intDigits.size()) + 1, Qt::Uninitialized);
    QChar *w = out.data();
    // An integer digit with the group separator that follows it.
    auto integerDigit = [&](qsizetype fromRight) {
        *w++ = intDigits.at(intDigits.size() - 1 - fromRight);
        if (l.grouping && fromRight > 0 && fromRight % 3 == 0)
            *w++ = QLatin1Char(',');
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Token &t = parts.at(i);
        switch (t.kind) {
        case Token::Zero:
        case Token::Hash: {
            const int place = l.place.at(i);
            if (l.point >= 0 && i > l.point) {
                if (place < fracDigits.size())
                    *w++ = fracDigits.at(place);
                else if (!t.text.isEmpty())
                    *w++ = QLatin1Char(' ');
                break;
            }
            if (i == l.first) {
                for (qsizetype k = intDigits.size() - 1; k >= l.integerPlaces; --k)
                    integerDigit(k);
            }
            if (place < intDigits.size()) {
                integerDigit(place);
            } else if (!t.text.isEmpty()) { // a "?" without a digit is a blank, and so is the group separator after it
                *w++ = QLatin1Char(' ');
                if (l.grouping && place > 0 && place % 3 == 0)
                    *w++ = QLatin1Char(' ');
            }
            break;
        }
        case Token::Point:
            if (i == l.point && (!fracDigits.isEmpty() || blankDecimals))
                *w++ = QLatin1Char('.');
            break;
        case Token::Percent: *w++ = QLatin1Char('%'); break;
        case Token::Literal:
            std::copy(t.text.cbegin(), t.text.cend(), w);
            w += t.text.size();
            break;
        default: break;
        }
    }
    out.truncate(w - out.constData());
    return out;
}

// A number section taken apart: where its digits, exponent and "General" stand, how often it
// scales the value (percent signs, commas right behind the last digit), and its tokens without
// those commas.
struct NumberSection {
    QList<Token> tokens;
    QList<Token> parts;
    qsizetype lastDigit = -1, exponent = -1, general = -1;
    bool fraction = false;
    int percents = 0;
    int thousands = 0;
    DigitLayout digits;    // without exponent
    QString mantissaMask;  // with exponent: the mask of what stands before it
};

NumberSection PrepareNumber(QList<Token> tokens)
{
    NumberSection n;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token::Kind k = tokens.at(i).kind;
        if (k == Token::Percent)
            ++n.percents;
        else if ((k == Token::Zero || k == Token::Hash) && n.exponent < 0)
            n.lastDigit = i;
        else if (k == Token::Exponent && n.exponent < 0)
            n.exponent = i;
        else if (k == Token::General)
            n.general = i;
        else if (k == Token::Literal && tokens.at(i).fractionBar)
            n.fraction = true;
    }
    if (n.lastDigit >= 0) {
        n.parts = tokens;
        for (qsizetype i = n.lastDigit + 1; i < n.parts.size() && n.parts.at(i).kind == Token::Comma;) {
            ++n.thousands;
            n.parts.remove(i);
        }
        if (n.exponent < 0)
            n.digits = PrepareDigits(n.parts);
        else
            n.mantissaMask = MaskOf(n.parts, 0, n.exponent);
    }
    n.tokens = std::move(tokens);
    return n;
}

// value is the one the section shows: a minus is written in front of all for a negative one
// (unless it rounds to zero).
QString FormatNumber(const NumberSection &section, double value)
{
    const QList<Token> &tokens = section.tokens;
    const qsizetype lastDigit = section.lastDigit, exponent = section.exponent, general = section.general;
    for (int i = 0; i < section.percents; ++i)
        value *= 100;
    if (section.fraction && lastDigit >= 0)
        return TSpreadsheet::NumberText(value); // "# ?/?": shown as its decimal text
    if (general >= 0 || lastDigit < 0) {
        QString out;
        for (const Token &t : tokens) {
            if (t.kind == Token::Literal)
                out += t.text;
            else if (t.kind == Token::Percent)
                out += QLatin1Char('%');
            else if (t.kind == Token::General)
                out += TSpreadsheet::NumberText(value);
        }
        return out;
    }
    // Commas right behind the last digit divide by a thousand each.
    const QList<Token> &parts = section.parts;
    for (int i = 0; i < section.thousands; ++i)
        value /= 1000;
    const bool negative = value < 0;
    value = std::fabs(value);
    if (exponent < 0) {
        bool nonZero = false;
        const QString shown = LayOutDigits(parts, section.digits, value, nonZero);
        return negative && nonZero ? QLatin1Char('-') + shown : shown;
    }

    // Scientific: the mantissa keeps as many integer digits as the format has before its point.
    int intPlaces = 0;
    for (qsizetype i = 0; i < exponent && parts.at(i).kind != Token::Point; ++i)
        intPlaces += (parts.at(i).kind == Token::Zero || parts.at(i).kind == Token::Hash) ? 1 : 0;
    intPlaces = qMax(intPlaces, 1);
    int power = 0;
    if (value != 0) {
        power = int(std::floor(std::log10(std::fabs(value))));
        power = int(std::floor(double(power) / intPlaces)) * intPlaces;
        if (intPlaces > 1 && power < 0 && power % intPlaces != 0)
            power -= intPlaces;
    }
    int expDigits = 0;
    qsizetype after = exponent + 1;
    while (after < parts.size() && (parts.at(after).kind == Token::Zero || parts.at(after).kind == Token::Hash)) {
        ++expDigits;
        ++after;
    }
    const QString mantissa = FormatFloatMask(section.mantissaMask, value / std::pow(10.0, power), QLatin1Char('.'),
                                             QLatin1Char(','));
    const QString sign = power < 0 ? QStringLiteral("-") : parts.at(exponent).text == QLatin1String("+") ? QStringLiteral("+") : QString();
    QString out = (negative ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('E') + sign
                  + Padded(std::abs(power), qMax(expDigits, 1));
    for (qsizetype i = after; i < parts.size(); ++i)
        out += parts.at(i).kind == Token::Literal ? parts.at(i).text : QString();
    return out;
}

} // namespace

// A number format code taken apart once: the conditions that choose among its sections, and
// the sections a number can be shown in (the first three).
struct TParsedFormat {
    struct Section {
        enum Kind { Empty, Text, Date, Number } kind = Empty;
        DateSection date;
        NumberSection number;
    };
    qsizetype count = 1; // sections in the code, at most four
    Condition first, second;
    bool firstForNegatives = false;
    QList<Section> sections;
};

namespace {

// A code no spreadsheet writes (longer than MaxFormatCodeLength) is General.
bool IsGeneralCode(const QString &code)
{
    return code.isEmpty() || code.size() > MaxFormatCodeLength || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

TParsedFormat ParseFormat(const QString &formatCode)
{
    TParsedFormat f;
    const QString code = formatCode.size() > MaxFormatCodeLength ? QString() : formatCode;
    const QList<QStringView> sections = Sections(code);
    f.count = sections.size();
    // Which section shows the value, as LibreOffice and Excel choose it: the first when its
    // condition holds, else the second when it has none or its own holds, else the third (the
    // fourth is for text). Without conditions of their own, two sections are ">= 0" and the rest,
    // three are "> 0", "< 0" and the rest (zero).
    Condition first = SectionCondition(sections.at(0));
    Condition second = sections.size() >= 2 ? SectionCondition(sections.at(1)) : Condition();
    if (sections.size() >= 2 && first.op == Condition::None)
        first = {Condition::Greater, 0};
    if (sections.size() >= 3 && second.op == Condition::None)
        second = {Condition::Less, 0};
    if (sections.size() == 2 && first.op == Condition::Greater && first.limit == 0 && second.op == Condition::None)
        first.op = Condition::GreaterOrEqual;
    f.first = first;
    f.second = second;
    // Only the first section writes a minus, and not when it is the one for negative values
    // ("[<0]" or "[<=0]" before the rest).
    f.firstForNegatives = first.limit == 0 && second.limit == 0
                          && ((first.op == Condition::Less
                               && (second.op == Condition::Greater || second.op == Condition::Equal
                                   || second.op == Condition::GreaterOrEqual || second.op == Condition::None))
                              || (first.op == Condition::LessOrEqual
                                  && (second.op == Condition::None || second.op == Condition::Greater)));
    for (qsizetype i = 0; i < qMin<qsizetype>(sections.size(), 3); ++i) {
        QList<Token> tokens = Tokenize(sections.at(i));
        TParsedFormat::Section section;
        bool date = false, text = false;
        for (const Token &t : std::as_const(tokens)) {
            text = text || t.kind == Token::Text;
            date = date || IsDatePart(t.kind);
        }
        if (tokens.isEmpty())
            section.kind = TParsedFormat::Section::Empty;
        else if (text) // a text format shows a number as it is
            section.kind = TParsedFormat::Section::Text;
        else if (date)
            section.kind = TParsedFormat::Section::Date, section.date = PrepareDate(std::move(tokens));
        else
            section.kind = TParsedFormat::Section::Number, section.number = PrepareNumber(std::move(tokens));
        f.sections.append(std::move(section));
    }
    return f;
}

QString FormatParsed(double value, const TParsedFormat &f, bool date1904)
{
    if (!std::isfinite(value))
        return QString();
    const qsizetype index = f.first.Holds(value) ? 0 : f.second.Holds(value) ? 1 : 2;
    const double shown = index == 0 && !f.firstForNegatives ? value : std::fabs(value);
    if (index >= qMin<qsizetype>(f.count, 3))
        return TSpreadsheet::NumberText(shown); // no section for it: the number itself
    const TParsedFormat::Section &section = f.sections.at(index);
    switch (section.kind) {
    case TParsedFormat::Section::Empty: return f.count >= 2 ? QString() : TSpreadsheet::NumberText(value);
    case TParsedFormat::Section::Text: return TSpreadsheet::NumberText(shown);
    case TParsedFormat::Section::Date: {
        QString out;
        if (FormatDate(section.date, shown, date1904, out))
            return out;
        return TSpreadsheet::NumberText(value);
    }
    case TParsedFormat::Section::Number: break;
    }
    return FormatNumber(section.number, shown);
}

} // namespace

QString FormatCellNumber(double value, const QString &formatCode, bool date1904)
{
    if (!std::isfinite(value))
        return QString();
    return FormatParsed(value, ParseFormat(formatCode), date1904);
}

QString BuiltInNumberFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("m/d/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yyyy h:mm");
    // The East Asian dates and times, as an English spreadsheet shows them.
    case 27: case 28: case 29: case 30: case 31: case 36:
    case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58:
        return QStringLiteral("m/d/yyyy");
    case 32: case 33: case 34: case 35: return QStringLiteral("h:mm:ss");
    case 37: return QStringLiteral("#,##0_);(#,##0)");
    case 38: return QStringLiteral("#,##0_);[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00_);(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
    case 41: return QStringLiteral("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    default: return QString();
    }
}

int TNumberFormats::FormatId(int cellFormat) const
{
    return cellFormat >= 0 && cellFormat < FCellFormats.size() ? FCellFormats.at(cellFormat) : 0;
}

const TParsedFormat *TNumberFormats::Parsed(int id, int key) const
{
    auto found = FParsed.constFind(key);
    if (found == FParsed.cend()) {
        const auto own = FCodes.constFind(id);
        found = FParsed.insert(key, std::make_shared<const TParsedFormat>(
                                        ParseFormat(own != FCodes.cend() ? own.value() : BuiltInNumberFormat(id))));
    }
    return found.value().get();
}

bool TNumberFormats::IsGeneral(int id) const
{
    const auto own = FCodes.constFind(id);
    return IsGeneralCode(own != FCodes.cend() ? own.value() : BuiltInNumberFormat(id));
}

QString TNumberFormats::Format(double value, int cellFormat) const
{
    const int id = FormatId(cellFormat);
    if (id == 0 && !FCodes.contains(0))
        return TSpreadsheet::NumberText(value); // General, the commonest by far
    return FormatParsed(value, *Parsed(id, id), FDate1904);
}

QString TNumberFormats::FormatDate(double value, int cellFormat) const
{
    const int id = FormatId(cellFormat);
    if (!IsGeneral(id))
        return FormatParsed(value, *Parsed(id, id), FDate1904);
    // Kept apart from the workbook's own ids, which any number may be.
    const int builtIn = value >= 0 && value < 1 ? 21 : value != std::floor(value) ? 22 : 14;
    return FormatParsed(value, *Parsed(builtIn, BuiltInKey - builtIn), FDate1904);
}

TSheetCells::TSheetCells(int maxRows, int maxColumns, qint64 maxCells, qint64 maxChars)
    : FMaxRows(maxRows), FMaxColumns(maxColumns), FMaxCells(maxCells), FMaxChars(maxChars)
{
}

void TSheetCells::Put(int row, int column, const QString &text)
{
    if (row < 0 || row >= FMaxRows || column < 0 || column >= FMaxColumns)
        throw std::runtime_error("a cell lies outside the sheet");
    const qsizetype have = FRows.size() > row ? FRows.at(row).size() : 0;
    // An empty cell beyond a row's last one changes nothing (the rows end at their last used
    // cell): styled empty cells far away make nothing.
    if (have <= column && text.isEmpty())
        return;
    // Cells count, the empty ones before a cell in its row too; rows are held to the sheet's
    // size only.
    const qint64 added = have <= column ? column + 1 - have : 0;
    // A cell written again gives back the characters of its old text.
    const qsizetype replaced = have > column ? FRows.at(row).at(column).size() : 0;
    if (FChars - replaced + text.size() > FMaxChars)
        throw std::runtime_error(QStringLiteral("the sheet's cells hold more than %1 characters").arg(FMaxChars).toStdString());
    if (added > 0) {
        // Checked before anything is made: far-apart cells would otherwise fill the memory with
        // empty ones.
        if (FCells + added > FMaxCells)
            throw std::runtime_error(QStringLiteral("the sheet holds more than %1 cells").arg(FMaxCells).toStdString());
        FCells += added;
        while (FRows.size() <= row)
            FRows.append(QStringList());
        QStringList &cells = FRows[row];
        while (cells.size() <= column)
            cells.append(QString());
    }
    FRows[row][column] = text;
    FChars += text.size() - replaced;
}

void TSheetCells::PutUnreadable(int row, int column, const char *what)
{
    Put(row, column, QString()); // within the sheet, like any cell
    if (FUnreadableRows.contains(row))
        return;
    if (FUnreadableRows.isEmpty())
        FFirstUnreadable = QStringLiteral("row %1 cannot be read: cell %2 %3")
                               .arg(QString::number(row + 1), CellName(row, column), QLatin1String(what));
    FUnreadableRows.insert(row);
}

QString TSheetCells::Damage() const
{
    if (FUnreadableRows.size() <= 1)
        return FFirstUnreadable;
    return FFirstUnreadable + QStringLiteral(" (%1 rows cannot be read)").arg(FUnreadableRows.size());
}

QString CellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

QList<QStringList> TSheetCells::TakeRows()
{
    QList<QStringList> rows = std::move(FRows);
    FRows.clear();
    FCells = 0;
    FChars = 0;
    for (QStringList &row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}
