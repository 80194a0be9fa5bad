/*
 * Reads numbers from text with a chosen decimal separator, and writes them through format masks of
 * up to three ';'-separated sections or at a fixed count of decimals. Both writers first turn the
 * magnitude into 15 significant decimal digits, round those half away from zero to the section's
 * decimals, then lay them out with padding, grouping and literal text. The sign stays outside the
 * digits: it comes from a negative section or a leading '-', and a value that rounds to nothing is
 * written as an unsigned zero.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;

// Any code unit up to 0x20, including tabs and line breaks, counts as blank and is trimmed from
// both ends.
inline bool IsBlank(QChar c) { return c.unicode() <= 0x20; }
inline bool IsDigit(char16_t u) { return u >= '0' && u <= '9'; }

// Shared strict scanner; writes an ASCII copy with '.' as decimal point into buf.
bool ParseStrict(const QString &text, QChar decimalSeparator, bool allowExponent, double &value)
{
    value = 0;
    const qsizetype n = text.size();
    qsizetype i = 0, e = n;
    while (i < e && IsBlank(text.at(i)))
        ++i;
    while (e > i && IsBlank(text.at(e - 1)))
        --e;
    if (i >= e)
        return false;

    std::string buf;
    buf.reserve(size_t(e - i) + 1);
    const char16_t first = text.at(i).unicode();
    // A '+' is accepted and dropped; a lone sign has no digits and fails below.
    if (first == '-' || first == '+') {
        if (first == '-')
            buf.push_back('-');
        ++i;
    }
    int digits = 0;
    bool point = false;
    // A separator may lead or trail the digits, so ".5" and "5." both read; a second separator, a
    // group separator or any other character ends the scan.
    for (; i < e; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (IsDigit(u)) {
            buf.push_back(char(u));
            ++digits;
        } else if (c == decimalSeparator && !point) {
            buf.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    // Whatever follows the digits must be a complete exponent, and only when one is allowed;
    // otherwise the whole text fails rather than reading a prefix.
    if (i < e) {
        const char16_t u = text.at(i).unicode();
        if (!allowExponent || (u != 'e' && u != 'E'))
            return false;
        buf.push_back('e');
        ++i;
        if (i < e && (text.at(i).unicode() == '-' || text.at(i).unicode() == '+')) {
            if (text.at(i).unicode() == '-')
                buf.push_back('-');
            ++i;
        }
        int expDigits = 0;
        for (; i < e && IsDigit(text.at(i).unicode()); ++i) {
            buf.push_back(char(text.at(i).unicode()));
            ++expDigits;
        }
        if (expDigits == 0 || i < e)
            return false;
    }
    double v = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is no number. The decimal magnitude decides.
        const size_t epos = buf.find('e');
        const std::string mantissa = buf.substr(0, epos);
        long long magnitude = 0;
        const size_t dot = mantissa.find('.');
        const size_t intEnd = dot == std::string::npos ? mantissa.size() : dot;
        const size_t firstNonZero = mantissa.find_first_of("123456789");
        if (firstNonZero == std::string::npos)
            return false;
        // The magnitude is the power of ten just above the first nonzero digit: "0.0001e-400" has
        // intEnd 1 and first nonzero at 5, giving -3, then -403 with the exponent, so it reads as
        // 0; "1e400" gives 1 + 400 = 401 and fails.
        if (firstNonZero < intEnd)
            magnitude = (long long)(intEnd - firstNonZero);
        else
            magnitude = -(long long)(firstNonZero - intEnd - 1);
        if (epos != std::string::npos) {
            const std::string ex = buf.substr(epos + 1);
            // Exponents beyond any double range only need their sign and size.
            const long long capped = ex.size() > 12 ? (ex[0] == '-' ? -1000000000LL : 1000000000LL) : std::stoll(ex);
            magnitude += capped;
        }
        if (magnitude > 0)
            return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// A magnitude as decimal digits: value = 0.d1d2d3... x 10^exponent; no digits means zero.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

// Rounds digits to keep digits, halves away from zero; keep <= 0 is handled by the caller.
void RoundDigitsAt(DecimalDigits &d, int keep)
{
    // A negative keep means the value is below half of the first kept place, e.g. 0.0004 at two
    // decimals (exponent -3, keep -1), so it becomes zero; keep 0 still rounds, turning "6" at
    // exponent 0 (0.6) into "1" at exponent 1.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    if (size_t(keep) >= d.digits.size())
        return;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    // The carry runs left over nines: "1995" at exponent 2 (19.95) kept to 3 becomes "200",
    // trimmed to "2" at exponent 2, i.e. 20; if every digit was a nine, a leading '1' is added and
    // the exponent rises.
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[size_t(k)] == '9') {
            d.digits[size_t(k)] = '0';
            --k;
        }
        if (k >= 0) {
            ++d.digits[size_t(k)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

// The magnitude's decimal text at 15 significant digits (the way Pascal-style formatting sees it).
DecimalDigits ToDecimal(double magnitude)
{
    DecimalDigits d;
    if (magnitude == 0)
        return d;
    char buf[64];
    // Scientific text is "d.ddd…e±xx"; the leading digit and the 30 after the point form the
    // digits, and the exponent gains one for the 0.d form, so 123.45 gives exponent 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 30);
    const std::string text(buf, res.ptr);
    const auto epos = text.find('e');
    d.digits.push_back(text[0]);
    d.digits.append(text, 2, epos - 2);
    d.exponent = std::stoi(text.substr(epos + 1)) + 1;
    // Rounding to 15 significant digits drops binary noise, so 0.1 becomes digits "1" at exponent
    // 0.
    RoundDigitsAt(d, kSignificantDigits);
    return d;
}

// Integer and fraction digits of a magnitude rounded to `decimals` places.
void SplitDigits(const DecimalDigits &src, int decimals, std::string &intPart, std::string &fracPart)
{
    DecimalDigits d = src;
    if (!d.digits.empty())
        RoundDigitsAt(d, d.exponent + decimals);
    intPart.clear();
    fracPart.assign(size_t(decimals), '0');
    if (d.digits.empty())
        return;
    // intPart stays empty unless the exponent is positive, and Render pads it; fraction places
    // before the first digit stay '0', so 0.05 (digits "5", exponent -1) at two decimals gives
    // fracPart "05".
    for (int k = 0; k < d.exponent; ++k)
        intPart.push_back(size_t(k) < d.digits.size() ? d.digits[size_t(k)] : '0');
    for (int k = 0; k < decimals; ++k) {
        const int idx = d.exponent + k;
        if (idx >= 0 && size_t(idx) < d.digits.size())
            fracPart[size_t(k)] = d.digits[size_t(idx)];
    }
}

struct MaskSection {
    QString prefix, suffix;
    int intMin = 0;      // integer digits always written
    int fracMin = 0;     // decimals always written
    int fracMax = 0;     // decimals rounded to
    bool grouping = false;
    bool hasDigits = false;
};

MaskSection ParseSection(QStringView mask)
{
    MaskSection s;
    bool point = false;
    bool zeroSeen = false;
    int fracCount = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < mask.size() && mask.at(j) != c)
                ++j;
            // Quoted text before any placeholder or point becomes prefix, otherwise suffix; an
            // unclosed quote takes the rest of the mask.
            QString &target = (s.hasDigits || point) ? s.suffix : s.prefix;
            target.append(mask.mid(i + 1, j - i - 1));
            i = j; // the closing quote (or the end)
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            s.hasDigits = true;
            if (point) {
                ++fracCount;
                if (c == QLatin1Char('0'))
                    s.fracMin = fracCount;
            } else {
                if (c == QLatin1Char('0'))
                    zeroSeen = true;
                // intMin counts placeholders from the first '0' on, so "#,##0" needs one integer
                // digit and "0#" two; fracMin is the place of the last '0' after the point, so
                // "0.0#" gives fracMin 1 and fracMax 2.
                if (zeroSeen)
                    ++s.intMin;
            }
            continue;
        }
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c == QLatin1Char(',') && !point) {
            s.grouping = true;
            continue;
        }
        if (c == QLatin1Char(','))
            continue;
        // Literal text between or after the placeholders is written behind the number.
        (s.hasDigits || point) ? s.suffix.append(c) : s.prefix.append(c);
    }
    s.fracMax = fracCount;
    return s;
}

QString Render(const MaskSection &s, const DecimalDigits &d, QChar decimalSeparator, QChar groupSeparator)
{
    QString out = s.prefix;
    if (s.hasDigits) {
        std::string intPart, fracPart;
        SplitDigits(d, s.fracMax, intPart, fracPart);
        // Zeros pad the integer part to intMin; trailing fraction zeros are trimmed down to
        // fracMin, and the separator appears only if a fraction digit remains.
        while (int(intPart.size()) < s.intMin)
            intPart.insert(intPart.begin(), '0');
        while (int(fracPart.size()) > s.fracMin && fracPart.back() == '0')
            fracPart.pop_back();
        const int n = int(intPart.size());
        for (int k = 0; k < n; ++k) {
            // A group separator goes before each digit that has a multiple of three digits after
            // it, so seven digits give "1,234,567".
            if (s.grouping && k > 0 && (n - k) % 3 == 0)
                out.append(groupSeparator);
            out.append(QLatin1Char(intPart[size_t(k)]));
        }
        if (!fracPart.empty()) {
            out.append(decimalSeparator);
            out.append(QLatin1String(fracPart.data(), qsizetype(fracPart.size())));
        }
    }
    out.append(s.suffix);
    return out;
}

bool RoundsToZero(const MaskSection &s, const DecimalDigits &d)
{
    if (d.digits.empty())
        return true;
    // A section without placeholders prints only its literals, so any nonzero value counts as
    // nonzero for it.
    if (!s.hasDigits)
        return false;
    std::string intPart, fracPart;
    SplitDigits(d, s.fracMax, intPart, fracPart);
    return intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
}

} // namespace

bool TryParseNumber(const QString &text, QChar decimalSeparator, double &value)
{
    return ParseStrict(text, decimalSeparator, false, value);
}

bool TryParseNumberWithExponent(const QString &text, QChar decimalSeparator, double &value)
{
    return ParseStrict(text, decimalSeparator, true, value);
}

QString FormatFloatMask(const QString &mask, double value, QChar decimalSeparator, QChar groupSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // Up to three sections: zero and above; negative; zero. Quoted text may hold ';'.
    QStringView sections[3];
    int count = 0;
    {
        const QStringView m(mask);
        qsizetype start = 0;
        QChar quote;
        // The loop runs one past the end to emit the last section; ';' inside quotes does not
        // split, and text after a third ';' is ignored.
        for (qsizetype i = 0; i <= m.size() && count < 3; ++i) {
            if (i < m.size()) {
                const QChar c = m.at(i);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                    continue;
                }
                if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                    continue;
                }
                if (c != QLatin1Char(';'))
                    continue;
            }
            sections[count++] = m.mid(start, i - start);
            start = i + 1;
        }
    }

    const DecimalDigits digits = ToDecimal(std::fabs(value));
    const MaskSection positive = ParseSection(sections[0]);
    // An empty section counts as absent, so with "0.00;" negatives go through the positive section
    // with a leading '-'.
    const bool hasNegative = count >= 2 && !sections[1].isEmpty();
    const bool hasZero = count >= 3 && !sections[2].isEmpty();

    // The section is chosen after rounding, so a tiny negative value never prints as "-0.00".
    if (value < 0 && hasNegative) {
        const MaskSection negative = ParseSection(sections[1]);
        // The negative section is rendered from the magnitude alone; any sign or brackets come
        // from its own literals.
        if (!RoundsToZero(negative, digits))
            return Render(negative, digits, decimalSeparator, groupSeparator);
    } else if (value < 0) {
        if (!RoundsToZero(positive, digits))
            return QLatin1Char('-') + Render(positive, digits, decimalSeparator, groupSeparator);
    } else if (!RoundsToZero(positive, digits)) {
        return Render(positive, digits, decimalSeparator, groupSeparator);
    }
    // A value that rounds to zero is written without digits through the zero section if present,
    // else the positive one: -0.001 with "0.00" gives "0.00".
    if (hasZero)
        return Render(ParseSection(sections[2]), DecimalDigits(), decimalSeparator, groupSeparator);
    return Render(positive, DecimalDigits(), decimalSeparator, groupSeparator);
}

QString FormatFixed(double value, int decimals, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    MaskSection s;
    s.hasDigits = true;
    s.intMin = 1;
    // Decimals are clamped to 0..30; intMin 1 keeps a leading zero, as in "0.50", and no grouping
    // is applied.
    s.fracMin = s.fracMax = qBound(0, decimals, 30);
    const DecimalDigits digits = ToDecimal(std::fabs(value));
    // A negative value that rounds to zero gets no sign, so -0.004 at two decimals is "0.00".
    if (RoundsToZero(s, digits))
        return Render(s, DecimalDigits(), decimalSeparator, QChar());
    const QString body = Render(s, digits, decimalSeparator, QChar());
    return value < 0 ? QLatin1Char('-') + body : body;
}

double BankersRound(double value)
{
    // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(value);
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}
