// Date orders, the order protocol between readers and the loader, separators, and date masks.

#include "tests/core/dates/DateTestFixture.h"

#include "core/dates/DateMask.h"

namespace {

class DateHelperTest : public DateFixture
{
};

TEST_F(DateHelperTest, StartUpOrderFollowsSystemShortDateFormat)
{
    struct Case {
        const char *systemFormat;
        const char *expected;
    };
    const Case cases[] = {
        {"yyyy-MM-dd", "m/d/y"}, // year-first systems read month/day/year, never year-first
        {"dd/MM/yyyy", "d/m/y"},
        {"M/d/yyyy", "m/d/y"},
        {"dd.MM.yyyy", "d/m/y"},
        {"", "m/d/y"},
    };
    for (const Case &c : cases) {
        RegionalSettings rs = RegionalSettings::enUS();
        rs.shortDateFormat = QString::fromLatin1(c.systemFormat);
        RegionalSettings::set(rs);
        TDateHelper::Reset();
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), QString::fromLatin1(c.expected)) << c.systemFormat;
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QString::fromLatin1(c.expected)) << c.systemFormat;
        EXPECT_FALSE(TDateHelper::RescanNeeded());
    }
}

TEST_F(DateHelperTest, ResetTakesYearsFromTheClockAndEnablesDots)
{
    Clock::SetFixed(EncodeDate(2031, 7, 1));
    TDateHelper::ConsiderDotAsSeparator(false);
    TDateHelper::Reset();
    EXPECT_EQ(TDateHelper::CurrentYear(), 2031);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2031);
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());

    TDateHelper::SetCurrentYear(1999);
    EXPECT_EQ(TDateHelper::CurrentYear(), 1999);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2031) << "the reference year and the default year are separate";
    TDateHelper::InitCurrentYear();
    EXPECT_EQ(TDateHelper::CurrentYear(), 2031);
}

TEST_F(DateHelperTest, SetPreferredMapsByFirstLetterAndResetsConfirmed)
{
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {"D/M/Y", "d/m/y"}, {"Y/M/D", "y/m/d"},      {"M/d/yyyy", "m/d/y"}, {"dd.MM.yyyy", "d/m/y"},
        {"Day", "d/m/y"},   {"xyz", "m/d/y"},        {"m/d/y", "m/d/y"},
    };
    for (const Case &c : cases) {
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("y/m/d"));
        TDateHelper::SetPreferredDateFormat(QString::fromLatin1(c.input));
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), QString::fromLatin1(c.expected)) << c.input;
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QString::fromLatin1(c.expected)) << c.input;
        EXPECT_FALSE(TDateHelper::RescanNeeded()) << c.input;
    }

    // The empty text keeps the preferred order and resets the confirmed order to it.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("D/M/Y"));
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("m/d/y"));
    TDateHelper::SetPreferredDateFormat(QString());
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));
}

TEST_F(DateHelperTest, ConfirmedOrderBecomesPreferredAfterRescan)
{
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("d/m/y"));
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("m/d/y"));
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("d/m/y"));

    // Orders are compared by first letter only: an upper-case text is the same order.
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("D/M/Y"));
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("D/M/Y")) << "stored unchanged";
}

TEST_F(DateHelperTest, FormatIndexAndEntryLookups)
{
    EXPECT_EQ(TDateHelper::GetDefaultDateFormats(), (QStringList{"m/d/y", "d/m/y", "y/m/d"}));
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("Day")), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("yyyy-MM-dd")), 2);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QStringLiteral("x")), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QString()), 0) << "empty text stands for the preferred order";

    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-5), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), QStringLiteral("y/m/d"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), QString());
    const QStringList other{"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &other), QStringLiteral("b"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2, &other), QString());
}

TEST_F(DateHelperTest, SeparatorsFollowSystemSeparatorAndDotSetting)
{
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", ".", "'"}));
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"/", "-", "'"})) << "list rebuilt after the switch";

    RegionalSettings rs = RegionalSettings::enUS();
    rs.dateSeparator = QLatin1Char('.');
    RegionalSettings::set(rs);
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{".", "/", "-", "'"}))
        << "a system separator comes first whatever the dot setting";

    rs.dateSeparator = QLatin1Char('-');
    RegionalSettings::set(rs);
    TDateHelper::ConsiderDotAsSeparator(true);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"-", "/", ".", "'"}));
}

TEST_F(DateHelperTest, NormalizeDateFormatQuotesEverySeparatorOnce)
{
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QString()), QString());
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD/YYYY")), QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD'YYYY")), QStringLiteral("MM\"/\"DD\"'\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM\"/\"DD\"/\"YYYY")),
              QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("d.m.y")), QStringLiteral("d\".\"m\".\"y"));
}

TEST_F(DateHelperTest, DateMaskTokensAndLiterals)
{
    const TDateTime jan5 = At13(2020, 1, 5);
    const TDateTime dec25 = EncodeDate(2003, 12, 25);
    struct Case {
        const char *mask;
        TDateTime value;
        const char *expected;
    };
    const Case cases[] = {
        {"MM/DD/YYYY", jan5, "01/05/2020"},
        {"mm/dd/yyyy", jan5, "01/05/2020"}, // lower case "mm" is the month here, never minutes
        {"M/D/YY", jan5, "1/5/20"},
        {"MM/DD'YYYY", jan5, "01/05'2020"}, // the apostrophe is a plain character
        {"DD.MM.YYYY", dec25, "25.12.2003"},
        {"YYYY-MM-DD", dec25, "2003-12-25"},
        {"D-M-Y", jan5, "5-1-20"},
        {"\"Date: \"DD/MM", jan5, "Date: 05/01"},
        {"MM\"/\"DD\"/\"YYYY", jan5, "01/05/2020"},
        {"\"MM\"", jan5, "MM"},          // quoted letters are text
        {"DD \"open", jan5, "05 open"},  // an unterminated quote runs to the end
        {"YYYY hh:nn", jan5, "2020 hh:nn"},
        {"", jan5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateMask(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected)) << c.mask;
}

TEST_F(DateHelperTest, NormalizedUserFormatFormatsAsTheUserWroteIt)
{
    const QString mask = TDateHelper::NormalizeDateFormat(QStringLiteral("DD-MM-YYYY"));
    EXPECT_EQ(FormatDateMask(mask, At13(1999, 8, 7)), QStringLiteral("07-08-1999"));
    EXPECT_EQ(FormatDateMask(TDateHelper::NormalizeDateFormat(QStringLiteral("yy/m/d")), At13(2009, 11, 3)),
              QStringLiteral("09/11/3"));
}

} // namespace
