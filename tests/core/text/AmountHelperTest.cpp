#include "core/text/AmountHelper.h"
#include "core/dates/RegionalSettings.h"

#include <gtest/gtest.h>

namespace {

// The table runs under a "." and a "," system decimal separator.
class AmountHelperTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        saved_ = RegionalSettings::current();
        RegionalSettings s = RegionalSettings::enUS();
        s.decimalSeparator = QLatin1Char(GetParam());
        s.thousandSeparator = QLatin1Char(GetParam() == '.' ? ',' : '.');
        RegionalSettings::set(s);
    }
    void TearDown() override { RegionalSettings::set(saved_); }
    RegionalSettings saved_;
};

struct AmountCase {
    QString text;
    bool strictOk;     // TryParseAmount with strict
    double strictValue;
    bool looseOk;      // TryParseAmount without strict (StrToAmount)
    double looseValue;
};

// Cases that read the same whatever the system decimal separator.
const AmountCase kCommonCases[] = {
    {"(1,234.56)", true, -1234.56, true, -1234.56},
    {"$1,000.00", true, 1000, true, 1000},
    {"USD 45.10", true, 45.1, true, 45.1},
    {"1.234,56", true, 1234.56, true, 1234.56},
    {"1 234,56", true, 1234.56, true, 1234.56},
    // Blank thousands with a decimal comma and other than two decimals.
    {"1 234,5", true, 1234.5, true, 1234.5},
    {"1 234,567", true, 1234.567, true, 1234.567},
    {"12,50", true, 12.5, true, 12.5},
    {"1,5", true, 1.5, true, 1.5},
    {"1,2345", true, 1.2345, true, 1.2345},
    {"12.50 DR", true, -12.5, true, -12.5},
    {"12.50 CR", true, -12.5, true, -12.5},
    {"12.50CR", true, -12.5, true, -12.5},
    {"12.50DB", true, -12.5, true, -12.5},
    {"12.50D", true, -12.5, true, -12.5},
    {"12.50C", true, 12.5, true, 12.5},
    {"12.50-", true, -12.5, true, -12.5},
    {"12.50 OD", true, -12.5, true, -12.5},
    {"12.50DR", false, 0, true, 12.5},
    {"1.234.56", false, 0, false, 0},
    {"1E5", false, 0, false, 0},
    {"999999999999.99", true, 999999999999.99, true, 999999999999.99},
    {"1234567890123", false, 0, false, 0},
    {"-1234567890123", true, -1234567890123.0, true, -1234567890123.0},
    {"abc12.5xyz", false, 0, true, 12.5},
    {"-", false, 0, false, 0},
    {"", false, 0, false, 0},
    {".", false, 0, false, 0},
    {"1'234.50", true, 1234.5, true, 1234.5},
    {QString::fromUtf8("€ 12,50"), true, 12.5, true, 12.5},
    {QString::fromUtf8("\u00e2\u201a\u00ac12.50"), true, 12.5, true, 12.5},
    {QString::fromUtf8("1\u00a0234,56"), true, 1234.56, true, 1234.56},
    {QString::fromUtf8("\u00af$12.00"), true, -12, true, -12},
    {"_$12.00", true, -12, true, -12},
    {"CR 12.50", true, -12.5, true, -12.5},
    // Every currency mark and code that is dropped.
    {"#12.50", true, 12.5, true, 12.5},
    {"US$12.50", true, 12.5, true, 12.5},
    {"GBP 12.50", true, 12.5, true, 12.5},
    {"EUR 12.50", true, 12.5, true, 12.5},
    {"AED 12.50", true, 12.5, true, 12.5},
    {"POS 12.50", true, 12.5, true, 12.5},
    {QString::fromUtf8("\u00a312.50"), true, 12.5, true, 12.5},
    {QString::fromUtf8("\u00a51250"), true, 1250, true, 1250},
    {QString::fromUtf8("\u00c2\u00a312.50"), true, 12.5, true, 12.5},
    {QString::fromUtf8("\u00a812.50"), true, 12.5, true, 12.5},
    {QString::fromUtf8("\u00a412.50"), true, 12.5, true, 12.5},
    {QString("  -0.5  "), true, -0.5, true, -0.5},
    {"+7", true, 7, true, 7},
    {"1234.5", true, 1234.5, true, 1234.5},
    {"-17", true, -17, true, -17},
    // Texts that are no amounts, whatever a locale parser would say.
    {"NaN", false, 0, false, 0},
    {"-inf", false, 0, false, 0},
    {"1e400", false, 0, false, 0},
    // Not hexadecimal: loosely read, the stray "F" after the digit is dropped.
    {"$1F", false, 0, true, 1},
    {"0x1F", false, 0, false, 0},
    {QString(121, QLatin1Char('1')), false, 0, false, 0},
    {"-" + QString(119, QLatin1Char('1')), true, -1.1111111111111111e118, true, -1.1111111111111111e118},
};

void CheckCase(const AmountCase &c)
{
    double v = 42;
    EXPECT_EQ(TryParseAmount(c.text, v, true), c.strictOk) << c.text.toStdString();
    EXPECT_DOUBLE_EQ(v, c.strictValue) << c.text.toStdString();
    v = 42;
    EXPECT_EQ(TryParseAmount(c.text, v, false), c.looseOk) << c.text.toStdString();
    EXPECT_DOUBLE_EQ(v, c.looseValue) << c.text.toStdString();
    EXPECT_DOUBLE_EQ(StrToAmount(c.text), c.looseValue) << c.text.toStdString();
    EXPECT_EQ(IsAmount(c.text), c.strictOk) << c.text.toStdString();
}

TEST_P(AmountHelperTest, ReadsAmountsWhateverTheDecimalSeparator)
{
    for (const AmountCase &c : kCommonCases)
        CheckCase(c);
}

TEST_P(AmountHelperTest, CommaWithThreeDigitsDependsOnTheSystemSeparator)
{
    // With a decimal comma system "1,234" keeps its comma as the decimal separator.
    const double expected = GetParam() == '.' ? 1234 : 1.234;
    CheckCase({"1,234", true, expected, true, expected});
    CheckCase({"1,234.56", true, 1234.56, true, 1234.56});
}

TEST_P(AmountHelperTest, ExponentAmountsAreLongIds)
{
    const bool point = GetParam() == '.';
    EXPECT_EQ(IsExponentAmount("4.53E+15"), point);
    EXPECT_EQ(IsExponentAmount("4,53E+15"), !point);
    EXPECT_TRUE(IsExponentAmount("5e15"));
    EXPECT_FALSE(IsExponentAmount("1E5"));
    EXPECT_FALSE(IsExponentAmount("1e400"));
    EXPECT_FALSE(IsExponentAmount("4530000000000000"));
    EXPECT_FALSE(IsExponentAmount("E"));
    EXPECT_FALSE(IsExponentAmount(""));
    EXPECT_FALSE(IsExponentAmount("-5E15"));
}

INSTANTIATE_TEST_SUITE_P(DecimalSeparators, AmountHelperTest, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char> &info) {
                             return std::string(info.param == '.' ? "Point" : "Comma");
                         });

TEST(AmountHelperMaskTest, MaskAndNormalizedText)
{
    EXPECT_EQ(AmountFormatMask(2), QString("0.00;-0.00"));
    EXPECT_EQ(AmountFormatMask(0), QString("0.;-0."));
    EXPECT_EQ(AmountFormatMask(4), QString("0.0000;-0.0000"));
    EXPECT_EQ(AmountFormatMask(20), QString("0.0000000000000;-0.0000000000000"));

    struct Case { QString in, out; };
    const Case cases[] = {
        {"(1,234.56)", "-1,234.56"},
        {" usd 5 ", " 5"},
        {"12.50 dr", "12.50-"},
        {"12.50DR", "12.50D"},
        {"1.234,56", "1234.56"},
        {"5 KT", "5 "},
        {QString(QChar(0x96)) + "5", "-5"},
        {",5.", ",5"},
        {"1,.5", ".,5"},
        {",.5", ",5"},
        {"--5", "5"},
        {"D", "-"},
        {"C", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeAmountText(c.in), c.out) << c.in.toStdString();
}

} // namespace

namespace {

// Statement amounts, read strictly: every shape the amount reading accounts for gives its value,
// under either comma rule and either system separator; anything it does not account for is no
// amount.
class StatementAmountTest : public AmountHelperTest {};

struct StatementCase {
    QString text;
    bool ok;
    double value;
    const char *plain; // the number as plain text
};

const StatementCase kStatementCases[] = {
    {"-12.50", true, -12.5, "-12.50"},
    {"+00000000000115.8331", true, 115.8331, "00000000000115.8331"},
    {"  7 ", true, 7, "7"},
    {".50", true, 0.5, ".50"},
    {"12.", true, 12, "12."},
    {"$12.00", true, 12, "12.00"},
    {"12.50-", true, -12.5, "-12.50"},
    {"12.50 -", true, -12.5, "-12.50"},
    {"- 12.50", true, -12.5, "-12.50"},
    {"-$12.00", true, -12, "-12.00"},
    {"$-12.00", true, -12, "-12.00"},
    {"(1,234.56)", true, -1234.56, "-1234.56"},
    {"($ 5.00) USD", true, -5, "-5.00"},
    {"1,234.56", true, 1234.56, "1234.56"},
    {"-1.234,56", true, -1234.56, "-1234.56"},
    {"-1 234,56", true, -1234.56, "-1234.56"},
    {QString::fromUtf8("R$\u00a05.326,43"), true, 5326.43, "5326.43"},
    {QString::fromUtf8("R$ 5.326,43"), true, 5326.43, "5326.43"},
    {QString::fromUtf8("1\u202f234,5"), true, 1234.5, "1234.5"},
    {QString::fromUtf8("-1\u00a0234\u00a0567"), true, -1234567, "-1234567"},
    {"1 234.56", true, 1234.56, "1234.56"},
    {"1'234.50", true, 1234.5, "1234.50"},
    {"1,234,567.89", true, 1234567.89, "1234567.89"},
    {"1.234.567", true, 1234567, "1234567"},
    {"1,23,456.78", true, 123456.78, "123456.78"}, // Indian grouping
    // A group mark in front of an amount under a thousand, as a French bank writes it.
    {",300.00", true, 300, "300.00"},
    {"-,109.59", true, -109.59, "-109.59"},
    {"$,300.00", true, 300, "300.00"},
    {",300,000.00", true, 300000, "300000.00"},
    {".300,00", true, 300, "300.00"},
    {"USD 45.10", true, 45.1, "45.10"},
    {"US$12.50", true, 12.5, "12.50"},
    {"12.50 EUR", true, 12.5, "12.50"},
    {"GBP12", true, 12, "12"},
    {QString::fromUtf8("€ 12.50"), true, 12.5, "12.50"},
    {QString::fromUtf8("\u00e2\u201a\u00ac12.50"), true, 12.5, "12.50"},
    {QString::fromUtf8("\u00a312.50"), true, 12.5, "12.50"},
    {QString::fromUtf8("\u00af$12.00"), true, -12, "-12.00"},
    {"_$12.00", true, -12, "-12.00"},
    {QString::fromUtf8("\u221212.00"), true, -12, "-12.00"},
    {QString(QChar(0x96)) + "5", true, -5, "-5"},
    {"12.50 DR", true, -12.5, "-12.50"},
    {"12.50 dr", true, -12.5, "-12.50"},
    {"12.50CR", true, -12.5, "-12.50"},
    {"12.50 DB", true, -12.5, "-12.50"},
    {"12.50OD", true, -12.5, "-12.50"},
    {"12.50D", true, -12.5, "-12.50"},
    {"12.50C", true, 12.5, "12.50"},
    {"CR 12.50", true, -12.5, "-12.50"},
    {"999999999999.99", true, 999999999999.99, "999999999999.99"},
    {"-1234567890123", true, -1234567890123.0, "-1234567890123"},
    // Damage: what the amount reading does not account for.
    {"", false, 0, ""},
    {"   ", false, 0, ""},
    {"-", false, 0, ""},
    {".", false, 0, ""},
    {"$", false, 0, ""},
    {"I3.77", false, 0, ""},
    {"--7", false, 0, ""},
    {"--7.00", false, 0, ""},
    {"-7.00-", false, 0, ""},
    {"+-7", false, 0, ""},
    {"(-7)", false, 0, ""},
    {"-12.50 CR", false, 0, ""},
    {"(12.50", false, 0, ""},
    {"12.50)", false, 0, ""},
    {")12.50(", false, 0, ""},
    {"1.2.3", false, 0, ""},
    {"1,2,3", false, 0, ""},
    {"1.234.56", false, 0, ""},
    {"1,234.56.78", false, 0, ""},
    {"1.234,56,78", false, 0, ""},
    {"1,234 567", false, 0, ""},
    {"1234,567.00", false, 0, ""}, // four digits before a group
    {"123,45,678.00", false, 0, ""}, // groups of two that do not start the Indian way
    {"1,,300.00", false, 0, ""},
    {",,300.00", false, 0, ""},
    {",30,0.00", false, 0, ""},
    {"1,300,.00", false, 0, ""},
    {"12 50", false, 0, ""},
    {"1 234'567", false, 0, ""},
    {"12.50 3", false, 0, ""},
    {"12-50", false, 0, ""},
    {"12a", false, 0, ""},
    {"a12", false, 0, ""},
    {"12.50DR", false, 0, ""},
    {"12.50 XYZ", false, 0, ""},
    {"US12.50", false, 0, ""},
    {"D 12.50", false, 0, ""},
    {"O-Sicav Plus", false, 0, ""},
    {"=746.36", false, 0, ""},
    {"42.32CX", false, 0, ""},
    {"12\t50", false, 0, ""},
    {"NaN", false, 0, ""},
    {"inf", false, 0, ""},
    {"-Infinity", false, 0, ""},
    {"0x1F", false, 0, ""},
    {"$1F", false, 0, ""},
    {"1E5", false, 0, ""},
    {"1.5e3", false, 0, ""},
    {"1234567890123", false, 0, ""},
    {QString(121, QLatin1Char('1')), false, 0, ""},
};

TEST_P(StatementAmountTest, ReadsWhatTheAmountReadingAccountsForAndNothingElse)
{
    for (const LoneComma rule : {LoneComma::Decimal, LoneComma::Grouping}) {
        for (const StatementCase &c : kStatementCases) {
            SCOPED_TRACE(c.text.toStdString() + (rule == LoneComma::Decimal ? " decimal" : " grouping"));
            double v = 42;
            QString plain = QStringLiteral("old");
            EXPECT_EQ(ReadStatementAmount(c.text, rule, v, &plain), c.ok);
            EXPECT_DOUBLE_EQ(v, c.value);
            if (c.ok) {
                EXPECT_EQ(plain, QString::fromLatin1(c.plain));
                // Where the amount reading reads the text too, it reads the same value.
                double loose = 0;
                if (TryParseAmount(c.text, loose, true)) {
                    EXPECT_DOUBLE_EQ(loose, c.value);
                }
            }
        }
    }
}

TEST_P(StatementAmountTest, ALoneCommaIsTheDecimalMarkInOfxAndWhereItCannotGroupInQif)
{
    const bool commaSystem = GetParam() == ',';
    struct Case {
        const char *text;
        double ofx;
        double qif; // under a "." system separator; under a "," one as StrToAmount reads it
    };
    const Case cases[] = {
        {"-12,500", -12.5, commaSystem ? -12.5 : -12500.0},
        {"12,345", 12.345, commaSystem ? 12.345 : 12345.0},
        {"250,000", 250, commaSystem ? 250.0 : 250000.0},
        {"-1,234", -1.234, commaSystem ? -1.234 : -1234.0},
        {"12,50", 12.5, 12.5},
        {"-1234,56", -1234.56, -1234.56},
        {"1,5", 1.5, 1.5},
        {"1,2345", 1.2345, 1.2345},
        {"6,33735", 6.33735, 6.33735},
        {"1234,567", 1234.567, 1234.567},
        {",5", 0.5, 0.5},
        {"1,234,567", 1234567, 1234567},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        EXPECT_TRUE(ReadStatementAmount(QString::fromLatin1(c.text), LoneComma::Decimal, v));
        EXPECT_DOUBLE_EQ(v, c.ofx);
        EXPECT_TRUE(ReadStatementAmount(QString::fromLatin1(c.text), LoneComma::Grouping, v));
        EXPECT_DOUBLE_EQ(v, c.qif);
    }
}

INSTANTIATE_TEST_SUITE_P(DecimalSeparators, StatementAmountTest, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char> &info) {
                             return std::string(info.param == '.' ? "Point" : "Comma");
                         });

} // namespace
