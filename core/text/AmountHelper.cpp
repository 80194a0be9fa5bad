#include "core/text/AmountHelper.h"

#include "core/text/NumberText.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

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
