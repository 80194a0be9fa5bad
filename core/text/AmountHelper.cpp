#include "core/text/AmountHelper.h"

#include "core/text/NumberText.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

#include <cstring>

namespace {

constexpr double kMaxAmount = 999999999999.99;
constexpr qsizetype kMaxAmountText = 120;

inline bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Removes every occurrence of what (no detach when absent).
inline void RemoveAll(QString &s, QStringView what)
{
    if (s.indexOf(what) >= 0)
        s.remove(what.toString());
}

// 1-based position of the first c in s, 0 when absent.
inline qsizetype PosOf(const QString &s, QChar c) { return s.indexOf(c) + 1; }

// Plain numbers ("1234.56", "-12") read the same through every step below; they skip them.
bool IsPlainNumber(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > kMaxAmountText)
        return false;
    bool point = false, digit = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (IsDigit(c))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else if (!(c == QLatin1Char('-') && i == 0))
            return false;
    }
    return digit;
}

// True for a plain number; ok and value are then what TryParseAmount gives for it.
bool ReadPlainNumber(QStringView text, double &value, bool &ok)
{
    if (!IsPlainNumber(text))
        return false;
    double v = 0;
    ok = TryParseNumber(text, QLatin1Char('.'), v) && v <= kMaxAmount;
    value = ok ? v : 0;
    return true;
}

} // namespace

QString AmountFormatMask(int n)
{
    const int decimals = qBound(0, n, 13);
    const QString m = QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
    return m + QStringLiteral(";-") + m;
}

QString NormalizeAmountText(const QString &text)
{
    QString s = UpperAscii(Trim(text));

    // Parentheses mark a negative amount.
    if (s.contains(QLatin1Char('(')) && s.contains(QLatin1Char(')'))) {
        s.remove(s.indexOf(QLatin1Char(')')), 1);
        s.remove(s.indexOf(QLatin1Char('(')), 1);
        s.prepend(QLatin1Char('-'));
    }

    s = ReplaceAll(s, QStringLiteral("\u00AF$"), QStringLiteral("-"));
    s = ReplaceAll(s, QStringLiteral("_$"), QStringLiteral("-"));
    s = ReplaceAll(s, QStringLiteral("\u0096"), QStringLiteral("-"));

    static const char16_t *const removed[] = {
        u"--", u"+", u"#", u"(", u")", u"US$", u"USD", u"GBP", u"EUR", u"AED",
        u"\u00E2\u201A\u00AC", // the UTF-8 euro sign read as Windows-1252
        u"$", u"\u20AC", u"\u00A3", u"\u00A5", u"\u00C2", u"\u00A8", u"\u00A4", u"POS",
    };
    for (const char16_t *r : removed)
        RemoveAll(s, QStringView(r));

    // Debit and credit markers at the end.
    if (s.endsWith(QStringLiteral(" DR")))
        s = ReplaceAll(s, QStringLiteral(" DR"), QStringLiteral("-"));
    if (s.endsWith(QStringLiteral("OD")))
        s = ReplaceAll(s, QStringLiteral("OD"), QStringLiteral("-"));
    if (s.endsWith(QStringLiteral(" D")))
        s = ReplaceAll(s, QStringLiteral(" D"), QStringLiteral("-"));
    if (!s.isEmpty() && s.back() == QLatin1Char('D')) {
        s.chop(1);
        s.prepend(QLatin1Char('-'));
    }
    if (!s.isEmpty() && s.back() == QLatin1Char('C'))
        s.chop(1);
    s = ReplaceFirst(s, QStringLiteral(" CR"), QStringLiteral("-"));
    s = ReplaceFirst(s, QStringLiteral("CR "), QStringLiteral("-"));
    if (s.endsWith(QStringLiteral("CR")))
        s = ReplaceFirst(s, QStringLiteral("CR"), QStringLiteral("-"));
    if (s.endsWith(QStringLiteral("DB")))
        s = ReplaceFirst(s, QStringLiteral("DB"), QStringLiteral("-"));

    RemoveAll(s, u"R");
    RemoveAll(s, u"KT");
    RemoveAll(s, u"\u00A0");
    RemoveAll(s, u"'");

    // A decimal comma with two decimals after point-grouped thousands.
    if (s.size() >= 3 && s.at(s.size() - 3) == QLatin1Char(',')) {
        s.remove(QLatin1Char('.'));
        if (s.size() >= 3)
            s[s.size() - 3] = QLatin1Char('.');
    }
    return s;
}

bool TryParseAmount(const QString &text, double &value, bool strict)
{
    value = 0;
    if (text.size() > kMaxAmountText)
        return false;
    const QChar sysDec = RegionalSettings::current().decimalSeparator;

    bool plainOk = false;
    if (ReadPlainNumber(text, value, plainOk))
        return plainOk;

    QString s = NormalizeAmountText(text);

    // "1.234.56": points on both sides of what would be the decimal point.
    if (s.size() >= 3 && s.at(s.size() - 3) == QLatin1Char('.')) {
        const qsizetype pointPos = s.size() - 2; // 1-based
        if (PosOf(s, QLatin1Char(',')) < pointPos && PosOf(s, QLatin1Char('.')) < pointPos)
            return false;
    }

    // A trailing minus moves to the front.
    if (s.size() >= 1 && s.size() <= 119 && s.back() == QLatin1Char('-')) {
        s.chop(1);
        s.prepend(QLatin1Char('-'));
    }

    if (!strict) {
        qsizetype k = 0;
        while (k < s.size()) {
            const QChar c = s.at(k);
            if (IsDigit(c) || c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('-')
                || c == QLatin1Char('.'))
                break;
            ++k;
        }
        if (k > 0)
            s.remove(0, k);
    }
    s = Trim(s);

    // Which of point, comma and blank separates thousands and which marks the decimals.
    const qsizetype d = PosOf(s, QLatin1Char('.'));
    const qsizetype e = PosOf(s, QLatin1Char(','));
    const qsizetype f = PosOf(s, QLatin1Char(' '));
    if (d > 0 && e > 0 && e < d) {
        s.remove(QLatin1Char(','));
    } else if (d > 0 && e > 0 && d < e) {
        s.remove(QLatin1Char('.'));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (f > 0 && e > 0 && f < e) {
        s.remove(QLatin1Char(' '));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (e > 0 && d == 0 && (s.size() == e + 1 || s.size() == e + 2 || s.size() == e + 4)) {
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    }

    if (sysDec != QLatin1Char(' '))
        s.remove(QLatin1Char(' '));
    if (sysDec != QLatin1Char(','))
        s.remove(QLatin1Char(','));
    if (sysDec != QLatin1Char('.')) {
        const qsizetype p = s.indexOf(QLatin1Char('.'));
        if (p >= 0)
            s[p] = sysDec;
    }

    if (!strict) {
        qsizetype end = s.size();
        while (end > 0) {
            const QChar c = s.at(end - 1);
            if (IsDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char('e') || c == sysDec)
                break;
            --end;
        }
        s.truncate(end);
    }

    if (s.isEmpty() || (s.size() == 1 && s.at(0) == sysDec))
        return false;
    if (s.contains(QLatin1Char('E')) || s.contains(QLatin1Char('e')))
        return false;
    double v = 0;
    if (!TryParseNumber(s, sysDec, v) || v > kMaxAmount)
        return false;
    value = v;
    return true;
}

double StrToAmount(const QString &text)
{
    double v = 0;
    return TryParseAmount(text, v, false) ? v : 0;
}

double StrToAmount(QStringView text)
{
    // Plain numbers, the usual case, are read in place; anything else takes the full way.
    double v = 0;
    // The shortest road first: a sign (never "+", which the full way reads differently), up
    // to 15 digits and a decimal point.
    if (!text.isEmpty() && text.front() != u'+' && TryParseShortDecimal(text, QLatin1Char('.'), v))
        return v <= kMaxAmount ? v : 0;
    bool ok = false;
    if (ReadPlainNumber(text, v, ok))
        return ok ? v : 0;
    return StrToAmount(text.toString());
}

bool IsAmount(const QString &text)
{
    if (text.isEmpty())
        return false;
    double v = 0;
    return TryParseAmount(text, v, true);
}

bool IsExponentAmount(const QString &text)
{
    if (!text.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return false;
    double v = 0;
    if (!TryParseNumberWithExponent(text, RegionalSettings::current().decimalSeparator, v))
        return false;
    return v > kMaxAmount;
}

// ---------------------------------------------------------------------------------------
// Statement amounts
// ---------------------------------------------------------------------------------------

namespace {

inline bool IsAsciiLetter(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }

// A blank inside an amount: a space or a no-break space (also the narrow one French writes).
inline bool IsAmountBlank(char16_t u) { return u == ' ' || u == 0x00A0 || u == 0x202F; }

// A minus sign: the hyphen, the en dash (also as Windows-1252 read as Latin-1) and the minus.
inline bool IsMinus(char16_t u) { return u == '-' || u == 0x0096 || u == 0x2013 || u == 0x2212; }

// The currency marks NormalizeAmountText drops (one character each).
inline bool IsCurrencyMark(char16_t u)
{
    return u == '$' || u == '#' || u == 0x20AC || u == 0x00A3 || u == 0x00A5 || u == 0x00C2 || u == 0x00A8
           || u == 0x00A4;
}

// Whether the ASCII letters word (upper case compared) is one of the given words.
bool WordIs(QStringView word, const char *upper)
{
    const qsizetype n = qsizetype(std::strlen(upper));
    if (word.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t u = word.at(i).unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        if (u != char16_t(upper[i]))
            return false;
    }
    return true;
}

// Whether the separators of an integer part group its digits: first 1 to 3 digits, then groups
// of 3; or the Indian way, first 1 or 2, then groups of 2 and a last group of 3. groups holds
// the digit count of each group, in order.
bool GroupsAreThousands(const int *groups, int count)
{
    if (count < 2)
        return count == 1 && groups[0] > 0;
    if (groups[count - 1] != 3 || groups[0] < 1 || groups[0] > 3)
        return false;
    bool threes = true, indian = groups[0] <= 2;
    for (int g = 1; g < count - 1; ++g) {
        threes = threes && groups[g] == 3;
        indian = indian && groups[g] == 2;
    }
    return threes || indian;
}

// The number of a statement amount, body being the text from its first to its last digit or
// separator: digits and separators checked, written to out as sign, digits and one '.'.
// Returns the length written, 0 when the separators do not make a number.
qsizetype PlainNumberOf(QStringView body, bool negative, LoneComma loneComma, char16_t *out)
{
    // Where each kind of separator stands.
    qsizetype points = 0, commas = 0, others = 0;
    qsizetype firstPoint = -1, firstComma = -1, firstOther = -1, lastPoint = -1, lastComma = -1, lastOther = -1;
    char16_t other = 0; // the blank or apostrophe kind used
    for (qsizetype k = 0; k < body.size(); ++k) {
        const char16_t u = body.at(k).unicode();
        if (u >= '0' && u <= '9')
            continue;
        if (u == '.') {
            ++points;
            if (firstPoint < 0)
                firstPoint = k;
            lastPoint = k;
        } else if (u == ',') {
            ++commas;
            if (firstComma < 0)
                firstComma = k;
            lastComma = k;
        } else {
            const char16_t kind = IsAmountBlank(u) ? char16_t(' ') : u;
            if (other != 0 && kind != other)
                return 0; // blanks and apostrophes mixed
            other = kind;
            ++others;
            if (firstOther < 0)
                firstOther = k;
            lastOther = k;
        }
    }

    // Which separator is the decimal mark (none: -1), and which one groups thousands.
    char16_t thousands = other != 0 ? other : 0;
    qsizetype decimal = -1;
    if (points > 0 && commas > 0) {
        if (others > 0)
            return 0;
        const bool commaFirst = firstComma < firstPoint;
        thousands = commaFirst ? ',' : '.';
        decimal = commaFirst ? firstPoint : firstComma;
        if ((commaFirst ? points : commas) != 1 || (commaFirst ? lastComma : lastPoint) > decimal)
            return 0;
    } else if (points > 0 || commas > 0) {
        const bool point = points > 0;
        const qsizetype count = point ? points : commas;
        const qsizetype at = point ? firstPoint : firstComma;
        if (count > 1) {
            if (others > 0)
                return 0;
            thousands = point ? '.' : ',';
        } else if (others > 0) {
            // Blank or apostrophe thousands before a decimal mark.
            if (lastOther > at)
                return 0;
            decimal = at;
        } else if (point || loneComma == LoneComma::Decimal) {
            decimal = at;
        } else {
            const qsizetype before = at, after = body.size() - at - 1;
            const bool groups = before >= 1 && before <= 3 && after == 3;
            if (groups && RegionalSettings::current().decimalSeparator != QLatin1Char(','))
                thousands = ',';
            else
                decimal = at;
        }
    }

    // A thousands mark with no digit before it (",300.00", "-,109.59": a bank's export of an
    // amount under a thousand) is read as if absent.
    qsizetype intStart = 0;
    if (thousands != 0 && body.at(0).unicode() == thousands)
        intStart = 1;

    // The integer part's groups, then the decimals.
    const qsizetype intEnd = decimal >= 0 ? decimal : body.size();
    int groups[kMaxAmountText + 1];
    int groupCount = 0;
    int digits = 0;
    qsizetype n = 0;
    if (negative)
        out[n++] = u'-';
    groups[0] = 0;
    for (qsizetype k = intStart; k < intEnd; ++k) {
        const char16_t u = body.at(k).unicode();
        if (u >= '0' && u <= '9') {
            out[n++] = u;
            ++groups[groupCount];
            ++digits;
        } else if (thousands != 0 && (u == thousands || (thousands == ' ' && IsAmountBlank(u)))) {
            groups[++groupCount] = 0;
        } else {
            return 0;
        }
    }
    ++groupCount;
    if (groupCount > 1 && !GroupsAreThousands(groups, groupCount))
        return 0;
    if (decimal >= 0) {
        out[n++] = u'.';
        for (qsizetype k = decimal + 1; k < body.size(); ++k) {
            const char16_t u = body.at(k).unicode();
            if (u < '0' || u > '9')
                return 0;
            out[n++] = u;
            ++digits;
        }
    }
    return digits > 0 ? n : 0;
}

} // namespace

bool ReadStatementAmount(QStringView text, LoneComma loneComma, double &value, QString *plain)
{
    value = 0;
    if (text.size() > kMaxAmountText)
        return false;
    // The usual amount, a plain number, is read at once.
    double v = 0;
    if (!text.isEmpty() && TryParseShortDecimal(text, QLatin1Char('.'), v)) {
        if (v > kMaxAmount)
            return false;
        value = v;
        if (plain)
            *plain = text.toString();
        return true;
    }

    qsizetype i = 0, e = text.size();
    while (i < e && text.at(i).unicode() <= 0x20)
        ++i;
    while (e > i && text.at(e - 1).unicode() <= 0x20)
        --e;

    // One walk over the text: what stands before the number, the number, what stands after.
    enum { Before, Number, After } phase = Before;
    qsizetype numberFrom = -1, numberTo = -1;
    int signs = 0;
    bool negative = false, open = false, close = false;
    for (qsizetype k = i; k < e;) {
        const char16_t u = text.at(k).unicode();
        const char16_t next = k + 1 < e ? text.at(k + 1).unicode() : 0;
        const bool nextDigit = next >= '0' && next <= '9';
        if (u >= '0' && u <= '9') {
            if (phase == After)
                return false; // a second number
            if (phase == Before)
                numberFrom = k;
            phase = Number;
            numberTo = ++k;
            continue;
        }
        // A separator belongs to the number when a digit follows it; a point or a comma also
        // starts one (".50") or ends one ("12.").
        if ((u == '.' || u == ',') && (phase == Number || (phase == Before && nextDigit))) {
            if (phase == Before)
                numberFrom = k;
            phase = Number;
            numberTo = ++k;
            continue;
        }
        if ((IsAmountBlank(u) || u == '\'') && phase == Number && nextDigit) {
            ++k;
            continue;
        }
        if (phase == Number)
            phase = After;
        if (IsAmountBlank(u)) {
            ++k;
        } else if (IsMinus(u) || u == '+') {
            ++signs;
            negative = negative || u != '+';
            ++k;
        } else if ((u == 0x00AF || u == '_') && next == '$') {
            ++signs; // "¯$" and "_$" stand for a minus
            negative = true;
            k += 2;
        } else if (u == '(' && phase == Before && !open) {
            open = true;
            ++k;
        } else if (u == ')' && phase == After && open && !close) {
            close = true;
            ++k;
        } else if (IsCurrencyMark(u)) {
            ++k;
        } else if (u == 0x00E2 && next == 0x201A && k + 2 < e && text.at(k + 2).unicode() == 0x00AC) {
            k += 3; // the UTF-8 euro sign read as Windows-1252
        } else if (IsAsciiLetter(u)) {
            qsizetype m = k;
            while (m < e && IsAsciiLetter(text.at(m).unicode()))
                ++m;
            const QStringView word = text.sliced(k, m - k);
            const bool dollar = m < e && text.at(m).unicode() == '$';
            const bool blankBefore = k > i && IsAmountBlank(text.at(k - 1).unicode());
            const bool blankAfter = m < e && IsAmountBlank(text.at(m).unicode());
            if ((WordIs(word, "US") || WordIs(word, "R")) && dollar) {
                ++m; // "US$", "R$"
            } else if (WordIs(word, "USD") || WordIs(word, "GBP") || WordIs(word, "EUR") || WordIs(word, "AED")
                       || WordIs(word, "POS") || WordIs(word, "KT") || WordIs(word, "R")) {
            } else if (phase == After && ((WordIs(word, "DR") && blankBefore) || WordIs(word, "CR")
                                          || WordIs(word, "DB") || WordIs(word, "OD") || WordIs(word, "D"))) {
                ++signs; // a debit
                negative = true;
            } else if (phase == After && WordIs(word, "C")) {
                ++signs; // a credit
            } else if (phase == Before && WordIs(word, "CR") && blankAfter) {
                ++signs;
                negative = true;
            } else {
                return false;
            }
            k = m;
        } else {
            return false;
        }
    }
    if (numberFrom < 0 || open != close || signs > (open ? 0 : 1))
        return false;
    negative = negative || open;

    char16_t digits[kMaxAmountText + 2];
    const qsizetype n = PlainNumberOf(text.sliced(numberFrom, numberTo - numberFrom), negative, loneComma, digits);
    if (n == 0)
        return false;
    const QStringView number(digits, n);
    if (!TryParseNumber(number, QLatin1Char('.'), v) || v > kMaxAmount)
        return false;
    value = v;
    if (plain)
        *plain = number.toString();
    return true;
}
