/*
 * Fills a pattern's placeholders from typed arguments in one pass, copying plain characters, "%%"
 * as "%" and any "%" that fails to parse unchanged. Each placeholder is parsed by hand, takes its
 * argument by explicit index or else the one after the last used, is converted by NumberText and
 * then padded to a bounded width.
 */
#include "core/text/FormatText.h"

namespace {

constexpr int MaxWidth = 4096;

QString NumberText(const std::variant<qint64, double, QString> &v, QChar type, int precision)
{
    if (const qint64 *i = std::get_if<qint64>(&v)) {
        switch (type.toLower().unicode()) {
        case 'x': return QString::number(*i, 16).toUpper();
        // Integers under "f" or "n" get two decimals by default, at most 18; e.g. 5 with "%.1f"
        // gives "5.0".
        case 'f': return QString::number(double(*i), 'f', precision < 0 ? 2 : qMin(precision, 18));
        case 'n': return QString::number(double(*i), 'f', precision < 0 ? 2 : qMin(precision, 18));
        default: return QString::number(*i);
        }
    }
    if (const double *d = std::get_if<double>(&v)) {
        switch (type.toLower().unicode()) {
        case 'd':
        case 'u':
        // Doubles under integer types are truncated toward zero, so 2.7 with "%d" gives "2".
        case 'x': return QString::number(qint64(*d));
        case 's': return QString::number(*d, 'g', 15);
        default: return QString::number(*d, 'f', precision < 0 ? 2 : qMin(precision, 18));
        }
    }
    const QString &s = std::get<QString>(v);
    // Precision only shortens texts under "s": "abcdef" with "%.3s" gives "abc".
    if (type.toLower() == QLatin1Char('s') && precision >= 0)
        return s.left(precision);
    return s;
}

int ReadNumber(const QString &p, qsizetype &i)
{
    int n = 0;
    while (i < p.size() && p.at(i).unicode() >= '0' && p.at(i).unicode() <= '9') {
        // Further digits are still consumed but no longer added, so the int cannot overflow; seven
        // nines read as 999999.
        if (n < 100000)
            n = n * 10 + (p.at(i).unicode() - '0');
        ++i;
    }
    return n;
}

} // namespace

QString FormatText(const QString &pattern, std::initializer_list<FormatArg> args)
{
    const FormatArg *argv = args.begin();
    const qsizetype argc = qsizetype(args.size());
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // Parse [index:][-][width][.precision]type; on any mismatch copy the "%" as it stands.
        qsizetype j = i + 1;
        qsizetype argIndex = next;
        const qsizetype digitsStart = j;
        int number = ReadNumber(pattern, j);
        // Digits are an index only when ':' follows, as in "%1:s" for argument 1 (0-based);
        // otherwise j rewinds so they are read as a width.
        if (j > digitsStart && j < pattern.size() && pattern.at(j) == QLatin1Char(':')) {
            argIndex = number;
            ++j;
        } else {
            j = digitsStart;
        }
        bool left = false;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        const int width = ReadNumber(pattern, j);
        int precision = -1;
        if (j < pattern.size() && pattern.at(j) == QLatin1Char('.')) {
            ++j;
            precision = ReadNumber(pattern, j);
        }
        if (j >= pattern.size() || !QStringLiteral("dusxfnDUSXFN").contains(pattern.at(j))) {
            out += c;
            ++i;
            continue;
        }
        const QChar type = pattern.at(j);
        ++j;
        // The placeholder text is kept whole and next is not advanced.
        if (argIndex >= argc) {
            out += pattern.mid(i, j - i);
            i = j;
            continue;
        }
        QString text = NumberText(argv[argIndex].value(), type, precision);
        // A width typed wrongly in a catalog must not allocate without bound.
        const int boundedWidth = qMin(width, MaxWidth);
        if (text.size() < boundedWidth)
            text = left ? text.leftJustified(boundedWidth) : text.rightJustified(boundedWidth);
        out += text;
        // Numbering continues after an explicit index: "%1:s %s" uses arguments 1 and 2.
        next = argIndex + 1;
        i = j;
    }
    return out;
}
