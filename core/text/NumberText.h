#pragma once
// Strict number parsing and mask formatting. Never QLocale/QString::toDouble or strtod:
// they accept group separators, "inf", "nan" and hexadecimal.

#include <QChar>
#include <QString>
#include <QStringView>

// Strict parser: optional blanks, optional sign, digits, at most one decimal separator, digits,
// optional blanks. At least one digit. Nothing else (no exponent, no group separators).
bool TryParseNumber(const QString &text, QChar decimalSeparator, double &value);
bool TryParseNumber(QStringView text, QChar decimalSeparator, double &value);
// The commonest number text read quickly: an optional sign, at most 15 digits in all and at
// most one decimal separator, nothing else (not even blanks). False, value untouched, for any
// other text; for these it gives exactly what TryParseNumber gives.
bool TryParseShortDecimal(QStringView text, QChar decimalSeparator, double &value);
// The same, followed by an optional exponent ("E" or "e", optional sign, digits), as a
// locale number conversion reads it. Overflow to infinity is refused.
bool TryParseNumberWithExponent(const QString &text, QChar decimalSeparator, double &value);

// Formats value with a mask such as "0.00", "0.00;-0.00" or ",0.00;-,0.00" (a "," in the
// integer part asks for group separators). The mask's '.' and ',' stand for the decimal and
// group separators passed in. Rounding works on the decimal text at 15 significant digits,
// halves away from zero; the section (positive/negative) is chosen after rounding, so "-0.00"
// is never printed. A mask with no decimals prints no decimal separator.
QString FormatFloatMask(const QString &mask, double value, QChar decimalSeparator, QChar groupSeparator);

// A mask read once, for formatting many values with it; Format gives what FormatFloatMask
// gives for the same mask.
class TFloatMask {
public:
    explicit TFloatMask(const QString &mask);
    // before is written in front of the number (the tag of an output line, say), so that the
    // whole text is built at once.
    QString Format(double value, QChar decimalSeparator, QChar groupSeparator, QStringView before = {}) const;
    // Appends what Format gives (without before) to out.
    void AppendTo(QString &out, double value, QChar decimalSeparator, QChar groupSeparator) const;
    // The most characters Format can give for any value (without before).
    qsizetype MaxLength() const { return FMaxLength; }
    // Writes what Format gives (without before) at out, which has room for MaxLength()
    // characters, and returns the end of the text written.
    QChar *WriteTo(QChar *out, double value, QChar decimalSeparator, QChar groupSeparator) const;

    // One section of a mask: text before and after the number and its digit placeholders.
    struct Section {
        QString prefix, suffix;
        int intMin = 0;  // integer digits always written
        int fracMin = 0; // decimals always written
        int fracMax = 0; // decimals rounded to
        bool grouping = false;
        bool hasDigits = false;
    };

private:
    // Chooses the section and rounded digits for value (finite) and hands them to use.
    template <class Use>
    auto Write(double value, Use &&use) const;

    bool WriteFixed(QChar *&out, double value, QChar decimalSeparator) const;

    Section FPositive, FNegative, FZero;
    bool FHasNegative = false;
    bool FHasZero = false;
    qsizetype FMaxLength = 0;
    int FFixedDecimals = -1; // the decimals of a "0.00;-0.00" kind of mask, else -1
};

// Plain fixed-point text with the given decimals (same rounding rules), "-" in front of
// negative values, no group separators.
QString FormatFixed(double value, int decimals, QChar decimalSeparator);

// The same text rounded (halves away from zero) from the value's exact binary value instead of
// its decimal text at 15 significant digits, so that values of 10^13 and more keep their
// decimals: 12345678901234.57 gives "12345678901234.57", where FormatFixed gives
// "12345678901234.60". For small values prefer FormatFixed: 2.675 gives "2.67" here.
QString FormatFixedExact(double value, int decimals, QChar decimalSeparator);

// Banker's rounding (halves to even).
double BankersRound(double value);

// Integer to text.
QString IntToStr(qint64 value);
