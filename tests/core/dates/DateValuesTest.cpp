/*
 * Checks the date and text helpers against fixed expectations. Dates are day counts held in a
 * double, with 1899-12-30 as day 0 and the time of day as the fraction, and they are converted to
 * and from Qt dates. The tests also cover the fixed clock, regional settings read from Qt locales,
 * and code-page decoding, statement decoding and line splitting. Every test builds its own inputs,
 * and the regional-settings fixture saves and restores the process-wide settings around each test.
 */
#include "core/dates/Clock.h"
#include "core/text/CodePage.h"
#include "core/dates/DateTimeValue.h"
#include "core/dates/RegionalSettings.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(DateTimeValueTest, EncodesAndDecodesDayCounts)
{
    // When ok is false, value 0 is both what TryEncodeDate must leave in its output and what
    // EncodeDate must return.
    struct Case { int y, m, d; bool ok; double value; };
    // Counting from day 0 on 1899-12-30 makes 1900-01-01 day 2 and 2000-02-29 day 36585. Years 1
    // to 9999 are the accepted range, and 1900-02-29 fails because 1900 is not a leap year.
    const Case cases[] = {
        {1899, 12, 30, true, 0},
        {1899, 12, 31, true, 1},
        {1900, 1, 1, true, 2},
        {1899, 12, 29, true, -1},
        {2000, 2, 29, true, 36585},
        {2020, 1, 31, true, 43861},
        {9999, 12, 31, true, 2958465},
        {1, 1, 1, true, -693593},
        {1900, 2, 29, false, 0},
        {2021, 2, 29, false, 0},
        {2020, 13, 1, false, 0},
        {2020, 0, 1, false, 0},
        {2020, 4, 31, false, 0},
        {0, 1, 1, false, 0},
        {10000, 1, 1, false, 0},
    };
    for (const Case &c : cases) {
        // The output starts at 123, so the next check proves that a failed encode writes 0 over it
        // instead of leaving it alone.
        double v = 123;
        EXPECT_EQ(TryEncodeDate(c.y, c.m, c.d, v), c.ok) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(v, c.value) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
        if (c.ok) {
            int y, m, d;
            // The fraction is the time of day on either side of zero.
            DecodeDate(c.value < 0 ? c.value - 0.75 : c.value + 0.75, y, m, d);
            // The date is packed into one number, for example 20200131, so that a single
            // comparison reports the whole date.
            EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
            EXPECT_EQ(QDateFromDateTime(c.value), QDate(c.y, c.m, c.d));
            EXPECT_EQ(DateTimeFromQDate(QDate(c.y, c.m, c.d)), c.value);
        }
    }

    // 13:00 on 2020-01-31 and the time parts.
    double dt = 0;
    // 13:00 is 13/24 of a day, so the value is 43861 plus about 0.5417.
    ASSERT_TRUE(TryEncodeDateTime(2020, 1, 31, 13, 0, 0, 0, dt));
    EXPECT_DOUBLE_EQ(dt, 43861 + 13.0 / 24);
    int h, mi, s, ms;
    DecodeTime(dt, h, mi, s, ms);
    // Hours, minutes and seconds are packed as 130000 for 13:00:00.
    EXPECT_EQ(h * 10000 + mi * 100 + s, 130000);
    EXPECT_EQ(ms, 0);
    // DateOf drops the time fraction, so 43861.5417 gives 43861.
    EXPECT_EQ(DateOf(dt), 43861);
    EXPECT_EQ(YearOf(dt), 2020);
    EXPECT_EQ(MonthOf(dt), 1);
    EXPECT_EQ(DayOf(dt), 31);
    EXPECT_EQ(QDateTimeFromDateTime(dt), QDateTime(QDate(2020, 1, 31), QTime(13, 0)));
    EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(QDateTime(QDate(2020, 1, 31), QTime(13, 0))), dt);
    // Hour 24 is refused, and EncodeTime with hour 25 gives 0 instead of carrying into the next
    // day.
    EXPECT_FALSE(TryEncodeDateTime(2020, 1, 31, 24, 0, 0, 0, dt));
    EXPECT_EQ(EncodeTime(25, 0, 0, 0), 0);

    // Negative values carry the time of day as a positive fraction.
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, dt));
    // Day -1 at 6:00 is -1 - 0.25, because the quarter day is counted away from zero.
    EXPECT_DOUBLE_EQ(dt, -1.25);
    EXPECT_EQ(QDateTimeFromDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));

    // A value a hair below midnight rounds to the next day, never to 24:00.
    EXPECT_EQ(QDateTimeFromDateTime(43861.9999999999), QDateTime(QDate(2020, 2, 1), QTime(0, 0)));

    // Values outside the calendar decode to nothing instead of overflowing.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        // The outputs start at 1, so a sum of 0 proves that each of the three was set to 0.
        int y = 1, m = 1, d = 1;
        DecodeDate(bad, y, m, d);
        EXPECT_EQ(y + m + d, 0) << bad;
        EXPECT_FALSE(QDateFromDateTime(bad).isValid());
        EXPECT_EQ(DateOf(bad), 0);
    }
    // An invalid QDate maps to 0, the same value as 1899-12-30.
    EXPECT_EQ(DateTimeFromQDate(QDate()), 0);

    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    // An impossible month gives 0 days instead of failing.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(ClockTest, FixedClockAndReset)
{
    // The clock is fixed at noon, and Today drops the 0.5.
    Clock::SetFixed(EncodeDate(2021, 7, 4) + 0.5);
    EXPECT_EQ(Clock::Now(), EncodeDate(2021, 7, 4) + 0.5);
    EXPECT_EQ(Clock::Today(), EncodeDate(2021, 7, 4));
    EXPECT_EQ(Clock::CurrentYear(), 2021);
    // After Reset the clock follows system time, and the check allows up to one hour (1/24 of a
    // day) between the two readings.
    Clock::Reset();
    const double now = Clock::Now();
    const double expected = DateTimeFromQDateTime(QDateTime::currentDateTime());
    EXPECT_NEAR(now, expected, 1.0 / 24);
    EXPECT_EQ(Clock::CurrentYear(), QDate::currentDate().year());
}

class RegionalSettingsTest : public ::testing::Test {
protected:
    // The settings are process-wide, so they are saved here and put back in TearDown to keep one
    // test's set from reaching later tests.
    void SetUp() override { saved_ = RegionalSettings::current(); }
    void TearDown() override { RegionalSettings::set(saved_); }
    RegionalSettings saved_;
};

TEST_F(RegionalSettingsTest, CLocaleAnswersAsUnitedStates)
{
    const RegionalSettings c = RegionalSettings::fromLocale(QLocale::c());
    EXPECT_EQ(c.shortDateFormat, QString("M/d/yyyy"));
    EXPECT_EQ(c.dateSeparator, QChar('/'));
    EXPECT_EQ(c.decimalSeparator, QChar('.'));
    EXPECT_EQ(c.thousandSeparator, QChar(','));
    EXPECT_EQ(c.listSeparator, QChar(','));
    ASSERT_EQ(c.shortMonthNames.size(), 12);
    ASSERT_EQ(c.longMonthNames.size(), 12);
    EXPECT_EQ(c.shortMonthNames.at(0), QString("Jan"));
    // Month lists are indexed from 0, so index 8 is the ninth month.
    EXPECT_EQ(c.longMonthNames.at(8), QString("September"));

    const RegionalSettings us = RegionalSettings::enUS();
    EXPECT_EQ(us.shortMonthNames, c.shortMonthNames);
    EXPECT_EQ(us.longMonthNames, c.longMonthNames);
}

TEST_F(RegionalSettingsTest, LocaleFormatsBecomeWindowsStyleMasks)
{
    // qt is a Qt date format, mask is the expected Windows-style mask, and sep is the separator
    // reported through the pointer.
    struct Case { const char *qt; const char *mask; char sep; };
    const Case cases[] = {
        {"dd.MM.yy", "dd.MM.yy", '.'},
        {"M/d/yy", "M/d/yy", '/'},
        {"yyyy/MM/dd", "yyyy/MM/dd", '/'},
        {"dd-MM-yyyy", "dd-MM-yyyy", '-'},
        {"yyyy. MM. dd.", "yyyy.MM.dd", '.'},
        {"d.MM.yy 'г'.", "d.MM.yy", '.'},
        // Weekday names go, month names become numbers, blanks alone give the default separator.
        {"dddd, d MMMM yyyy", "d/MM/yyyy", '/'},
        {"", "M/d/yyyy", '/'},
    };
    for (const Case &c : cases) {
        QChar sep;
        // Quoted literals, blanks and trailing dots are dropped, so "yyyy. MM. dd." becomes
        // "yyyy.MM.dd". An empty format falls back to "M/d/yyyy" with '/'.
        const QString mask = RegionalSettings::windowsDateMask(QString::fromUtf8(c.qt), &sep);
        EXPECT_EQ(mask, QString(c.mask)) << c.qt;
        EXPECT_EQ(sep, QChar(c.sep)) << c.qt;
    }

    const RegionalSettings de = RegionalSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.shortDateFormat, QString("dd.MM.yy"));
    EXPECT_EQ(de.dateSeparator, QChar('.'));
    EXPECT_EQ(de.decimalSeparator, QChar(','));
    EXPECT_EQ(de.thousandSeparator, QChar('.'));
    EXPECT_EQ(de.listSeparator, QChar(';'));
    EXPECT_EQ(de.longMonthNames.at(2), QString::fromUtf8("März"));

    RegionalSettings custom = RegionalSettings::enUS();
    custom.decimalSeparator = ',';
    // set replaces the process-wide settings, and current reads them back.
    RegionalSettings::set(custom);
    EXPECT_EQ(RegionalSettings::current().decimalSeparator, QChar(','));
}

TEST(CodePageTest, AnsiIsWindows1252AsIcuReadsIt)
{
    // Our own table must read and write every byte exactly as ICU's windows-1252 does.
    QByteArray all;
    // The buffer holds each byte value from 0 to 255 exactly once.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Qt's own windows-1252 decoder is the reference, and the test stops if it is not available.
    QStringDecoder icu("windows-1252");
    ASSERT_TRUE(icu.isValid());
    const QString decoded = DecodeAnsi(all);
    EXPECT_EQ(decoded, icu.decode(all));
    // Encoding the decoded text must give back all 256 bytes, including unassigned ones such as
    // 0x81, which decode to the code point of the same number.
    EXPECT_EQ(EncodeAnsi(decoded), all);
    EXPECT_EQ(decoded.at(0x80), QChar(0x20AC));
    EXPECT_EQ(decoded.at(0x81), QChar(0x81));

    // A character with no place in the page becomes one '?'. This holds even for a character
    // outside the BMP that takes two UTF-16 units, so "a", that character and "b" encode to "a?b".
    struct Case { QString text; const char *codePage; QByteArray bytes; };
    const Case cases[] = {
        {QString::fromUtf8("Café €5"), "windows-1252", QByteArray("Caf\xE9 \x80" "5")},
        {QString::fromUtf8("日本 ש"), "windows-1252", QByteArray("?? ?")},
        {QString::fromUtf8("a\U0001F600b"), "windows-1252", QByteArray("a?b")},
        {QString::fromUtf8("שלום ₪"), "windows-1255", QByteArray("\xF9\xEC\xE5\xED \xA4")},
        {QString::fromUtf8("€日"), "windows-1255", QByteArray("\x80?")},
        {QString::fromUtf8("日本\\~"), "windows-31j", QByteArray("\x93\xFA\x96\x7B\\~")},
        {QString::fromUtf8("€あ"), "windows-31j", QByteArray("?\x82\xA0")},
        {QString::fromUtf8("\u25EF\u20AC"), "windows-31j", QByteArray("\x81\xFC?")},
        {QString("a") + QChar(0x1A) + QString::fromUtf8("€"), "windows-1255", QByteArray("a\x1A\x80")},
        {QString("x") + QChar(0x1A) + QString::fromUtf8("ψ"), "windows-1252", QByteArray("x\x1A?")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.codePage << " " << c.text.toStdString();
        // Decoding is checked only where no '?' was produced, because a '?' cannot be turned back
        // into the character it replaced.
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage), c.text) << c.codePage;
        }
    }
    // Empty bytes decode to an empty string.
    EXPECT_EQ(DecodeCodePage(QByteArray(), "windows-31j"), QString());
    // A lone lead byte at the end is not swallowed.
    EXPECT_EQ(DecodeCodePage(QByteArray("\x82\xA0\x81"), "windows-31j"),
              QString::fromUtf8("あ") + QChar(QChar::ReplacementCharacter));
}

TEST(CodePageTest, StatementBytesByMarkThenAnsi)
{
    struct Case { QByteArray bytes; QString text; };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9"), QString::fromUtf8("Café")},
        {QByteArray("\xFF\xFE" "A\0\xE9\0", 6), QString::fromUtf8("Aé")},
        {QByteArray("\xFE\xFF\0A\0\xE9", 6), QString::fromUtf8("Aé")},
        {QByteArray("Caf\xE9 \x80"), QString::fromUtf8("Café €")},
        {QByteArray("\xEF\xBB\xBF"), QString()},
        {QByteArray(), QString()},
        // Without a mark, valid UTF-8 with a multi-byte sequence is UTF-8; other bytes are ANSI.
        {QByteArray("\xC3\xA9"), QString::fromUtf8("é")},
        {QByteArray("\xC3\xA9\xE9"), QString::fromUtf8("Ã©é")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeStatementBytes(c.bytes), c.text) << c.bytes.toHex().constData();
    // The leading mark is consumed, so the text starts at '!' and not with U+FEFF.
    EXPECT_NE(DecodeStatementBytes(QByteArray("\xEF\xBB\xBF!TYPE")).at(0), QChar(0xFEFF));
}

TEST(CodePageTest, SplitLinesAtEveryLineBreak)
{
    // Each of CRLF, a lone CR and a lone LF ends one line, and a break at the very end adds no
    // empty line. LF followed by CR counts as two breaks, so "a\n\r" gives "a" and "".
    struct Case { QString text; QStringList lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\r", {""}},
        {"a\n\r", {"a", ""}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const Case &c : cases) {
        const QStringList lines = SplitLines(c.text);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        // The list is made at its final size, without room to spare.
        EXPECT_EQ(lines.capacity(), lines.size()) << c.text.toStdString();
    }
}

} // namespace
