// The forms of the number helpers that the QIF reader and writer use in their loops must give
// exactly what the plain forms give.

#include "core/text/AmountHelper.h"
#include "core/text/NumberText.h"
#include "core/text/TextUtils.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(NumberViewsTest, ReadOnceMaskFormatsAsTheMaskText)
{
    // Values whose shortest text has more than 15 digits take the long way to their digits;
    // the others the short one. Both must round the same way.
    const double values[] = {0,
                             0.1 + 0.2,
                             1.005,
                             2.675,
                             -0.004,
                             -0.005,
                             123456.785,
                             999999999999.995,
                             1000000000000000.25,
                             1e300,
                             -1e-300,
                             5e-324,
                             std::nextafter(1.0, 2.0),
                             -1234567.891,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::infinity()};
    const char *masks[] = {"0.00;-0.00", "0;-0", "0.0000", "#,##0.00;(#,##0.00);\"zero\"", "0.###", "\"$\"0.00"};
    for (const char *m : masks) {
        const QString mask = QString::fromUtf8(m);
        const TFloatMask compiled(mask);
        for (double v : values) {
            const QString expected = FormatFloatMask(mask, v, QChar(u','), QChar(u'.'));
            EXPECT_EQ(compiled.Format(v, QChar(u','), QChar(u'.')), expected) << m << " " << v;
            EXPECT_EQ(compiled.Format(v, QChar(u','), QChar(u'.'), u"T"), u'T' + expected) << m << " " << v;
        }
    }
    // Spot checks of the rounding itself: 15 significant digits first, then halves away from zero.
    const TFloatMask amount(QStringLiteral("0.00;-0.00"));
    EXPECT_EQ(amount.Format(0.1 + 0.2, QChar(u'.'), QChar(u',')), QStringLiteral("0.30"));
    EXPECT_EQ(amount.Format(1.005, QChar(u'.'), QChar(u',')), QStringLiteral("1.01"));
    EXPECT_EQ(amount.Format(-0.004, QChar(u'.'), QChar(u',')), QStringLiteral("0.00"));
    EXPECT_EQ(amount.Format(-0.005, QChar(u'.'), QChar(u',')), QStringLiteral("-0.01"));
    EXPECT_EQ(amount.Format(1000000000000000.25, QChar(u'.'), QChar(u',')), QStringLiteral("1000000000000000.00"));
}

TEST(NumberViewsTest, AmountFromAViewReadsAsFromAString)
{
    const char *texts[] = {"-123.45", "1234", ".5", "5.", "-", "", "1.2.3", "$1,234.56", "(12.00)", "12.50 DR",
                           "1.234,56", "abc", "999999999999.99", "1000000000000", " 12 "};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(StrToAmount(QStringView(text)), StrToAmount(text)) << t;
    }
    // Beyond the longest amount text, both give 0.
    const QString longText(130, QChar(u'1'));
    EXPECT_EQ(StrToAmount(QStringView(longText)), 0.0);
    EXPECT_EQ(StrToAmount(longText), 0.0);
}

TEST(NumberViewsTest, TrimViewTrimsAsTrim)
{
    const char *texts[] = {"", " ", "\t x \r", "x", " a b ", "\x01y\x1f"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(TrimView(text).toString(), Trim(text)) << t;
    }
    // Equal texts hash alike whatever holds them.
    const QString a = QStringLiteral("Corner Cafe");
    const QString b = QStringLiteral("Corner Cafe x").left(11);
    EXPECT_EQ(QuickTextHash(a, 7), QuickTextHash(b, 7));
}

} // namespace
