#include "core/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;

inline bool IsBlank(QChar c) { return c.unicode() <= 0x20; }
inline bool IsDigit(char16_t u) { return u >= '0' && u <= '9'; }

// The common short case read directly: an optional sign, at most 15 digits in all and at
// most one decimal separator, nothing else. The digits as an integer and the power of ten
// are both exact in a double, so one division gives the correctly rounded value, the same
// one the general reader gives. False (value untouched) for anything else.
bool ReadShortDecimal(QStringView text, QChar decimalSeparator, double &value)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype n = text.size();
    if (n == 0 || n > 17)
        return false;
    qsizetype i = 0;
    bool negative = false;
    const char16_t first = text.at(0).unicode();
    if (first == '-' || first == '+') {
        negative = first == '-';
        i = 1;
    }
    quint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (IsDigit(u)) {
            mantissa = mantissa * 10 + (u - '0');
            ++digits;
            if (point)
                ++decimals;
        } else if (u == decimalSeparator.unicode() && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > kSignificantDigits)
        return false;
    const double v = double(mantissa) / kPow10[decimals];
    value = negative ? -v : v;
    return true;
}

// Shared strict scanner; writes an ASCII copy with '.' as decimal point into buf.
bool ParseStrict(QStringView text, QChar decimalSeparator, bool allowExponent, double &value)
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

    if (ReadShortDecimal(text.sliced(i, e - i), decimalSeparator, value))
        return true;

    std::string buf;
    buf.reserve(size_t(e - i) + 1);
    const char16_t first = text.at(i).unicode();
    if (first == '-' || first == '+') {
        if (first == '-')
            buf.push_back('-');
        ++i;
    }
    int digits = 0;
    bool point = false;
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

// A magnitude as decimal digits: value = 0.d1d2d3... x 10^exponent, without trailing zeros;
// no digits means zero.
struct DecimalDigits {
    char digits[40];
    int count = 0;
    int exponent = 0;
};

// Rounds to keep digits, halves away from zero.
void RoundDigitsAt(DecimalDigits &d, int keep)
{
    if (keep < 0) {
        d.count = 0;
        d.exponent = 0;
        return;
    }
    if (keep >= d.count)
        return;
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[k] == '9') {
            d.digits[k] = '0';
            --k;
        }
        if (k >= 0) {
            ++d.digits[k];
        } else {
            std::memmove(d.digits + 1, d.digits, size_t(d.count));
            d.digits[0] = '1';
            ++d.count;
            ++d.exponent;
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    if (d.count == 0)
        d.exponent = 0;
}

// Reads the digits and exponent of a number in scientific notation ("1.25e+02").
void ReadScientific(const char *begin, const char *end, DecimalDigits &d)
{
    d.count = 0;
    const char *p = begin;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    int exponent = 0;
    if (p != end)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    d.exponent = exponent + 1;
}

// Most amounts are whole cents. When the magnitude is the double nearest to cents / 100 and
// below 1e11 (where doubles are more than a thousand times finer than a cent, so no other
// decimal of as few digits reads back as the same double), its shortest decimal text is the
// digits of cents: they are read off the integer without the general conversion.
bool CentDigits(double magnitude, DecimalDigits &d)
{
    if (!(magnitude < 1e11))
        return false;
    const double cents = std::nearbyint(magnitude * 100);
    if (cents == 0 || cents / 100 != magnitude)
        return false;
    char reversed[20];
    int n = 0;
    quint64 c = quint64(cents);
    do {
        reversed[n++] = char('0' + c % 10);
        c /= 10;
    } while (c != 0);
    d.exponent = n - 2;
    int skip = 0; // trailing zeros; the first digit is not 0
    while (skip < n - 1 && reversed[skip] == '0')
        ++skip;
    d.count = 0;
    for (int k = n - 1; k >= skip; --k)
        d.digits[d.count++] = reversed[k];
    return true;
}

// The magnitude's decimal text at 15 significant digits (the way Pascal-style formatting sees it).
DecimalDigits ToDecimal(double magnitude)
{
    DecimalDigits d;
    if (magnitude == 0 || CentDigits(magnitude, d))
        return d;
    char buf[64];
    // The shortest text that reads back as the same double. When it has at most 15 digits it
    // is already the 15-digit rounding: doubles are more than six times finer than 15-digit
    // steps, so the exact binary value lies well inside the same step.
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    ReadScientific(buf, res.ptr, d);
    if (d.count <= kSignificantDigits) {
        while (d.count > 0 && d.digits[d.count - 1] == '0')
            --d.count;
        return d;
    }
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 30);
    ReadScientific(buf, res.ptr, d);
    RoundDigitsAt(d, kSignificantDigits);
    return d;
}

using MaskSection = TFloatMask::Section;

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

// The digits rounded to the section's decimals.
DecimalDigits RoundedFor(const MaskSection &s, const DecimalDigits &d)
{
    DecimalDigits r = d;
    if (r.count > 0)
        RoundDigitsAt(r, r.exponent + s.fracMax);
    return r;
}

// Whether the section shows the value as zero (rounded: the digits after RoundedFor).
bool ShowsZero(const MaskSection &s, const DecimalDigits &d, const DecimalDigits &rounded)
{
    if (d.count == 0)
        return true;
    if (!s.hasDigits)
        return false;
    return rounded.count == 0;
}

// The lengths of the parts of a section's text for already rounded digits.
struct RenderLayout {
    qsizetype intDigits = 0; // integer digits of the value
    qsizetype intLen = 0;    // integer digits written (with padding zeros)
    qsizetype groups = 0;    // group separators
    qsizetype fracLen = 0;   // decimals written
    qsizetype size = 0;      // the whole text
};

RenderLayout Layout(const MaskSection &s, const DecimalDigits &r, bool minus)
{
    RenderLayout l;
    if (s.hasDigits) {
        l.intDigits = r.count > 0 ? std::max(r.exponent, 0) : 0;
        l.intLen = std::max<qsizetype>(l.intDigits, s.intMin);
        if (s.grouping && l.intLen > 0)
            l.groups = (l.intLen - 1) / 3;
        const qsizetype shownFrac = r.count > r.exponent ? qsizetype(r.count - r.exponent) : 0;
        l.fracLen = std::max<qsizetype>(s.fracMin, std::min<qsizetype>(s.fracMax, shownFrac));
    }
    l.size = (minus ? 1 : 0) + s.prefix.size() + l.intLen + l.groups + (l.fracLen > 0 ? 1 + l.fracLen : 0) +
             s.suffix.size();
    return l;
}

// Writes the section's text laid out by l at w; returns the end.
QChar *RenderTo(QChar *w, const MaskSection &s, const DecimalDigits &r, const RenderLayout &l, QChar decimalSeparator,
                QChar groupSeparator, bool minus)
{
    if (minus)
        *w++ = QLatin1Char('-');
    w = std::copy(s.prefix.cbegin(), s.prefix.cend(), w);
    for (qsizetype k = 0; k < l.intLen; ++k) {
        if (l.groups > 0 && k > 0 && (l.intLen - k) % 3 == 0)
            *w++ = groupSeparator;
        const qsizetype j = k - (l.intLen - l.intDigits); // index into the digits, < 0 for padding
        *w++ = QLatin1Char(j >= 0 && j < r.count ? r.digits[j] : '0');
    }
    if (l.fracLen > 0) {
        *w++ = decimalSeparator;
        for (qsizetype k = 0; k < l.fracLen; ++k) {
            const qsizetype j = r.exponent + k;
            *w++ = QLatin1Char(j >= 0 && j < r.count ? r.digits[j] : '0');
        }
    }
    return std::copy(s.suffix.cbegin(), s.suffix.cend(), w);
}

// Appends the section's text to out (grown once).
void Render(QString &out, const MaskSection &s, const DecimalDigits &r, QChar decimalSeparator, QChar groupSeparator,
            bool minus)
{
    const RenderLayout l = Layout(s, r, minus);
    const qsizetype start = out.size();
    out.resize(start + l.size);
    RenderTo(out.data() + start, s, r, l, decimalSeparator, groupSeparator, minus);
}

// Writes the section's text at w; returns the end.
QChar *Render(QChar *w, const MaskSection &s, const DecimalDigits &r, QChar decimalSeparator, QChar groupSeparator,
              bool minus)
{
    return RenderTo(w, s, r, Layout(s, r, minus), decimalSeparator, groupSeparator, minus);
}

// The longest text a section gives for a finite value: the largest double has 309 integer digits.
qsizetype MaxSectionLength(const MaskSection &s)
{
    const qsizetype intLen = std::max<qsizetype>(309, s.intMin);
    return 1 + s.prefix.size() + intLen + intLen / 3 + 1 + std::max(s.fracMin, s.fracMax) + s.suffix.size();
}

QString Render(const MaskSection &s, const DecimalDigits &r, QChar decimalSeparator, QChar groupSeparator, bool minus)
{
    QString out;
    Render(out, s, r, decimalSeparator, groupSeparator, minus);
    return out;
}

} // namespace

TFloatMask::TFloatMask(const QString &mask)
{
    // Up to three sections: zero and above; negative; zero. Quoted text may hold ';'.
    QStringView sections[3];
    int count = 0;
    const QStringView m(mask);
    qsizetype start = 0;
    QChar quote;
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
    FPositive = ParseSection(sections[0]);
    FHasNegative = count >= 2 && !sections[1].isEmpty();
    if (FHasNegative)
        FNegative = ParseSection(sections[1]);
    FHasZero = count >= 3 && !sections[2].isEmpty();
    if (FHasZero)
        FZero = ParseSection(sections[2]);
    FMaxLength = std::max<qsizetype>(4, MaxSectionLength(FPositive)); // 4: "-INF"
    if (FHasNegative)
        FMaxLength = std::max(FMaxLength, MaxSectionLength(FNegative));
    if (FHasZero)
        FMaxLength = std::max(FMaxLength, MaxSectionLength(FZero));

    // "0.00;-0.00" and its like: fixed decimals, no grouping, no other text.
    auto plain = [](const Section &x, const char16_t *prefix) {
        return x.hasDigits && x.prefix == prefix && x.suffix.isEmpty() && !x.grouping && x.intMin == 1 &&
               x.fracMin == x.fracMax && x.fracMax <= 4;
    };
    if (plain(FPositive, u"") && !FHasZero && (!FHasNegative || (plain(FNegative, u"-") &&
                                                                  FNegative.fracMax == FPositive.fracMax)))
        FFixedDecimals = FPositive.fracMax;
}

// The fixed-decimals form written straight from the value scaled to an integer, when that
// integer is certain: far enough from a half that the 15-digit decimal text of the value
// rounds to it too (that text and the scaled double are both within 0.01 of the exact value
// below 1e13). Otherwise false, and the general way decides.
bool TFloatMask::WriteFixed(QChar *&out, double value, QChar decimalSeparator) const
{
    static constexpr double kPow10[] = {1, 10, 100, 1000, 10000};
    static constexpr quint64 kIntPow10[] = {1, 10, 100, 1000, 10000};
    const int k = FFixedDecimals;
    const double scaled = std::fabs(value) * kPow10[k];
    if (!(scaled < 1e13))
        return false;
    const double rounded = std::nearbyint(scaled);
    if (std::fabs(scaled - rounded) > 0.49)
        return false;
    const quint64 units = quint64(rounded);
    QChar *w = out;
    if (units != 0 && value < 0)
        *w++ = QLatin1Char('-');
    char digits[24];
    int n = 0;
    quint64 whole = units / kIntPow10[k];
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0)
        *w++ = QLatin1Char(digits[--n]);
    if (k > 0) {
        *w++ = decimalSeparator;
        quint64 frac = units % kIntPow10[k];
        for (int i = k - 1; i >= 0; --i) {
            w[i] = QLatin1Char(char('0' + frac % 10));
            frac /= 10;
        }
        w += k;
    }
    out = w;
    return true;
}

template <class Use>
auto TFloatMask::Write(double value, Use &&use) const
{
    const DecimalDigits digits = ToDecimal(std::fabs(value));
    // The section is chosen after rounding, so a tiny negative value never prints as "-0.00".
    if (value < 0 && FHasNegative) {
        const DecimalDigits r = RoundedFor(FNegative, digits);
        if (!ShowsZero(FNegative, digits, r))
            return use(FNegative, r, false);
    } else {
        const DecimalDigits r = RoundedFor(FPositive, digits);
        if (!ShowsZero(FPositive, digits, r))
            return use(FPositive, r, value < 0);
    }
    return use(FHasZero ? FZero : FPositive, DecimalDigits(), false);
}

QString TFloatMask::Format(double value, QChar decimalSeparator, QChar groupSeparator, QStringView before) const
{
    QString out;
    out.reserve(before.size() + 24);
    out.append(before);
    AppendTo(out, value, decimalSeparator, groupSeparator);
    return out;
}

void TFloatMask::AppendTo(QString &out, double value, QChar decimalSeparator, QChar groupSeparator) const
{
    if (FFixedDecimals >= 0) {
        QChar buffer[32];
        QChar *end = buffer;
        if (WriteFixed(end, value, decimalSeparator)) {
            out.append(buffer, end - buffer);
            return;
        }
    }
    if (std::isnan(value)) {
        out.append(QLatin1String("NAN"));
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? QLatin1String("-INF") : QLatin1String("INF"));
        return;
    }

    Write(value, [&](const Section &s, const DecimalDigits &r, bool minus) {
        Render(out, s, r, decimalSeparator, groupSeparator, minus);
    });
}

QChar *TFloatMask::WriteTo(QChar *out, double value, QChar decimalSeparator, QChar groupSeparator) const
{
    if (FFixedDecimals >= 0 && WriteFixed(out, value, decimalSeparator))
        return out;
    if (std::isnan(value))
        return std::copy_n(u"NAN", 3, out);
    if (std::isinf(value))
        return value < 0 ? std::copy_n(u"-INF", 4, out) : std::copy_n(u"INF", 3, out);
    return Write(value, [&](const Section &s, const DecimalDigits &r, bool minus) {
        return Render(out, s, r, decimalSeparator, groupSeparator, minus);
    });
}

bool TryParseShortDecimal(QStringView text, QChar decimalSeparator, double &value)
{
    return ReadShortDecimal(text, decimalSeparator, value);
}

bool TryParseNumber(const QString &text, QChar decimalSeparator, double &value)
{
    return ParseStrict(text, decimalSeparator, false, value);
}

bool TryParseNumber(QStringView text, QChar decimalSeparator, double &value)
{
    return ParseStrict(text, decimalSeparator, false, value);
}

bool TryParseNumberWithExponent(const QString &text, QChar decimalSeparator, double &value)
{
    return ParseStrict(text, decimalSeparator, true, value);
}

QString FormatFloatMask(const QString &mask, double value, QChar decimalSeparator, QChar groupSeparator)
{
    return TFloatMask(mask).Format(value, decimalSeparator, groupSeparator);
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
    s.fracMin = s.fracMax = qBound(0, decimals, 30);
    const DecimalDigits digits = ToDecimal(std::fabs(value));
    const DecimalDigits r = RoundedFor(s, digits);
    if (ShowsZero(s, digits, r))
        return Render(s, DecimalDigits(), decimalSeparator, QChar(), false);
    return Render(s, r, decimalSeparator, QChar(), value < 0);
}

QString FormatFixedExact(double value, int decimals, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return FormatFixed(value, decimals, decimalSeparator);
    decimals = qBound(0, decimals, 30);
    // A double is an integer times 2^(exponent - 53): its exact decimal text has at most
    // 53 - exponent decimals, which std::to_chars writes without rounding.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int exact = qBound(0, 53 - exponent, 1100);
    const int precision = std::max(exact, decimals + 1);
    std::string text(size_t(330 + precision), '\0');
    const auto res = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                   std::chars_format::fixed, precision);
    text.resize(size_t(res.ptr - text.data()));
    const size_t point = text.find('.');
    // Halves away from zero: the first dropped digit decides.
    const bool up = text[point + 1 + size_t(decimals)] >= '5';
    text.resize(decimals > 0 ? point + 1 + size_t(decimals) : point);
    if (up) {
        size_t k = text.size();
        while (k > 0) {
            --k;
            if (text[k] == '.')
                continue;
            if (text[k] != '9') {
                ++text[k];
                break;
            }
            text[k] = '0';
            if (k == 0)
                text.insert(text.begin(), '1');
        }
    }
    const bool zero = text.find_first_of("123456789") == std::string::npos;
    QString out;
    out.reserve(qsizetype(text.size()) + 1);
    if (value < 0 && !zero)
        out += QLatin1Char('-');
    for (const char c : text)
        out += c == '.' ? decimalSeparator : QLatin1Char(c);
    return out;
}

double BankersRound(double value)
{
    return std::nearbyint(value);
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}
