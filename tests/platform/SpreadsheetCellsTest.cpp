// Cell numbers shown in their number format, as XLS and XLSX workbooks both use it, and the
// limits of a sheet's cells.

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/SpreadsheetCells.h"

namespace {

TEST(SpreadsheetCells, NumbersAreShownInTheirCellsFormat)
{
    // Whatever the machine's locale: English names, "." and ",".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double value;
        const char *code;
        const char *shown;
    } cases[] = {
        // General and the plain built-ins.
        {45306, "", "45306"},
        {-12.5, "General", "-12.5"},
        {0.1, "", "0.1"},
        {3, "0.00", "3.00"},
        {-12.5, "0.00", "-12.50"},
        {2.675, "0.00", "2.68"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567, "#,##0", "1,234,567"},
        {0.25, "0%", "25%"},
        {0.125, "0.00%", "12.50%"},
        {-0.5, "0%", "-50%"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {0.00012, "0.00E+00", "1.20E-04"},
        // Sections: negative values without their sign, zero, and text around the number.
        {-1234.5, "#,##0.00_);(#,##0.00)", "(1,234.50)"},
        {1234.5, "#,##0.00_);(#,##0.00)", "1,234.50 "},
        {0, "0.00;-0.00;\"nil\"", "nil"},
        {0, "\"TRUE\";\"TRUE\";\"FALSE\"", "FALSE"},
        {5, "\"TRUE\";\"TRUE\";\"FALSE\"", "TRUE"},
        {-5, "0;;", ""},
        {12.5, "[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 12.50"},
        {12.5, "[Red]0.0\\ \"kg\"", "12.5 kg"},
        {1500000, "#,##0.0,,\"M\"", "1.5M"},
        {0.75, "# ?/?", "0.75"},
        // Only a bare "/" makes a fraction: quoted or escaped it is text like any other.
        {1500, "#,##0 \"\xE2\x82\xAC/m\"", "1,500 \xE2\x82\xAC/m"},
        {1.5, "0.00 \"a/b\"", "1.50 a/b"},
        {1.5, "\"x/y \"0.00", "x/y 1.50"},
        {12, "0\"/\"0", "1/2"},
        {12, "0\\/0", "1/2"},
        // Dates and times.
        {45306, "m/d/yyyy", "1/15/2024"},
        {45306, "yyyy\\-mm\\-dd", "2024-01-15"},
        {45306, "dd/mm/yy", "15/01/24"},
        {45306, "d-mmm-yy", "15-Jan-24"},
        {45306, "dddd, mmmm d, yyyy", "Monday, January 15, 2024"},
        {45306, "ddd mmmmm", "Mon J"},
        {45306.5729166667, "mm/dd/yyyy\\ hh:mm", "01/15/2024 13:45"},
        {45306.5729166667, "m/d/yyyy h:mm", "1/15/2024 13:45"},
        {0.573263888888889, "hh:mm:ss", "13:45:30"},
        {0.573263888888889, "h:mm AM/PM", "1:45 PM"},
        {0.0416666666666667, "h:mm:ss a/p", "1:00:00 a"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        // A time without a date never rounds into the next day; with a date it does.
        {0.99999999, "hh:mm:ss", "23:59:59"},
        {0.999999, "hh:mm:ss", "23:59:59"},
        {0.9999999, "h:mm", "23:59"},
        {0.99999999, "ss.00", "59.99"},
        {0.99999999, "h:mm AM/PM", "11:59 PM"},
        {45306.9999999, "yyyy-mm-dd hh:mm", "2024-01-16 00:00"},
        {0.99999999, "[h]:mm:ss", "24:00:00"},
        // An elapsed time may be negative; a date or a clock time may not.
        {-0.5, "[h]:mm:ss", "-12:00:00"},
        {-0.01, "[mm]:ss", "-14:24"},
        {-1.5, "[h]:mm\" h\"", "-36:00 h"},
        {-0.25, "h:mm", "-0.25"},
        {0.000011574, "mm:ss.0", "00:01.0"},
        {45306.99999999, "yyyy-mm-dd hh:mm:ss", "2024-01-16 00:00:00"},
        {0, "yyyy-mm-dd", "1900-01-00"},
        {60, "yyyy-mm-dd", "1900-02-29"},
        {61, "yyyy-mm-dd", "1900-03-01"},
        {1, "yyyy-mm-dd", "1900-01-01"},
        {-1, "yyyy-mm-dd", "-1"}, // no date: the number
        {3000000, "m/d/yyyy", "3000000"},
        // Twelve-hour clocks: noon is PM and midnight AM, both as 12.
        {0.5, "h:mm AM/PM", "12:00 PM"},
        {0, "h:mm AM/PM", "12:00 AM"},
        {0.5208333333333334, "h:mm AM/PM", "12:30 PM"},
        {0.020833333333333332, "h:mm AM/PM", "12:30 AM"},
        {0.9993055555555556, "h:mm AM/PM", "11:59 PM"},
        {0.5, "hh:mm:ss a/p", "12:00:00 p"},
        // A text format shows a number as General; a locale prefix is no text, a currency one is.
        {1234.5, "[$-409]@", "1234.5"},
        {-7, "[$-407]@", "-7"},
        {12.5, "\"T:\"@", "12.5"},
        {12.5, "[$USD] 0.00", "USD 12.50"},
        {1.5, "[$-409]0.00", "1.50"},
        {45306, "[$-F800]dddd, mmmm dd, yyyy", "Monday, January 15, 2024"},
        // Conditions choose the section: the first that holds, else the second when it has none
        // or its own holds, else the third. Only the first section writes a minus, unless it is
        // the one for negatives ("[<0]"); no section left shows the number without its sign.
        {999, "[>=1000]#,##0,\"K\";0", "999"},
        {1500, "[>=1000]#,##0,\"K\";0", "2K"},
        {-5, "[>=1000]#,##0,\"K\";0", "5"},
        {-5, "[Red][<=100]0.00;[Blue][>100]0.00", "-5.00"},
        {150, "[Red][<=100]0.00;[Blue][>100]0.00", "150.00"},
        {-5, "[<0]\"neg\";[>1000]\"big\";0", "neg"},
        {500, "[<0]\"neg\";[>1000]\"big\";0", "500"},
        {2000, "[<0]\"neg\";[>1000]\"big\";0", "big"},
        {0, "[<0]\"neg\";[>1000]\"big\";0", "0"},
        {700, "[>1000]\"big\";[>500]\"mid\"", "mid"},
        {-3, "[>1000]\"big\";[>500]\"mid\"", "3"},
        {-3, "[>1000]0.0;[>500]0.00;", ""},
        {-5, "[<0]0.0;0", "5.0"},
        {0, "[<=0]0.0;0", "0.0"},
        {-500, "[>100]0;[<-100]0;0.0", "500"},
        {-5, "[>100]0;[<-100]0;0.0", "5.0"},
        {-3, "[=0]\"zero\";0.0", "3.0"},
        {-3, "[<>0]0.0;\"zero\"", "-3.0"},
        {0, "[<>0]0.0;\"zero\"", "zero"},
        {-7, "[<-5]0.0;0.00;\"z\"", "-7.0"},
        {-3, "[<-5]0.0;0.00;\"z\"", "3.00"},
        {3, "[<-5]0.0;0.00;\"z\"", "z"},
        // Text between digit placeholders stays where it stands; the minus goes in front of all.
        {123456789, "000-00-0000", "123-45-6789"},
        {12, "000-00-0000", "000-00-0012"},
        {1234567890, "000-00-0000", "1234-56-7890"},
        {5551234567, "(###) ###-####", "(555) 123-4567"},
        {1234567, "(###) ###-####", "() 123-4567"},
        {0, "(###) ###-####", "() -"},
        {-123, "00-00", "-01-23"},
        {12345, "0\" \"0", "1234 5"},
        {1.2345, "0.00\" x \"0", "1.23 x 5"},
        {1.234, "0.0-0", "1.2-3"},
        {-5, "\"$\"0.00", "-$5.00"},
        {-1234.5, "#,##0 \"kr\"", "-1,235 kr"},
        {1234567, "0,000", "1,234,567"},
        {5, "#.##", "5"},
        {0.5, "#.##", ".5"},
        // A "?" shows a blank where it has no digit, as does a group separator beside it.
        {5, "???", "  5"},
        {0, "???", "   "},
        {12345, "???", "12345"},
        {1.25, "0.0??", "1.25 "},
        {1, "0.??", "1.  "},
        {0, "#.??", ".  "},
        {5, "?,??0", "    5"},
        {1234, "?,??0", "1,234"},
        {123, "??-??", " 1-23"},
        {-1.5, "0.00?;-0.00?", "-1.50 "},
        {12, "? ??0.00", "   12.00"},
        {-0.001, "0.00", "0.00"},
        {-12345, "0.00E+00", "-1.23E+04"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCellNumber(c.value, QString::fromUtf8(c.code), false), QString::fromUtf8(c.shown))
            << c.code << " " << c.value;
    // The 1904 date system counts from 1904-01-01.
    EXPECT_EQ(FormatCellNumber(43844, QStringLiteral("yyyy-mm-dd"), true), QStringLiteral("2024-01-15"));
    QLocale::setDefault(before);
}

TEST(SpreadsheetCells, BuiltInFormatsAndTheWorkbooksOwn)
{
    TNumberFormats formats;
    formats.AddCellFormat(0);   // 0: General
    formats.AddCellFormat(14);  // 1: the built-in date
    formats.AddCellFormat(22);  // 2: date and time
    formats.AddCellFormat(10);  // 3: percent with decimals
    formats.AddCellFormat(164); // 4: the workbook's own
    formats.AddCellFormat(999); // 5: an id nobody defines
    formats.AddCode(164, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(formats.Format(45306, 0), QStringLiteral("45306"));
    EXPECT_EQ(formats.Format(45306, 1), QStringLiteral("1/15/2024"));
    EXPECT_EQ(formats.Format(45306.5729166667, 2), QStringLiteral("1/15/2024 13:45"));
    EXPECT_EQ(formats.Format(0.0125, 3), QStringLiteral("1.25%"));
    EXPECT_EQ(formats.Format(45306, 4), QStringLiteral("2024-01-15"));
    EXPECT_EQ(formats.Format(45306, 5), QStringLiteral("45306"));
    EXPECT_EQ(formats.Format(45306, 6), QStringLiteral("45306")); // no such cell format
    EXPECT_EQ(formats.Format(45306, -1), QStringLiteral("45306"));
    formats.SetDate1904(true);
    EXPECT_EQ(formats.Format(43844, 4), QStringLiteral("2024-01-15"));

    for (int id = 14; id <= 22; ++id)
        EXPECT_FALSE(BuiltInNumberFormat(id).isEmpty()) << id;
    // The East Asian ids, as an English spreadsheet shows them: dates, and 32-35 times.
    for (int id = 27; id <= 58; id = id == 36 ? 50 : id + 1) {
        TNumberFormats east;
        east.AddCellFormat(id);
        EXPECT_EQ(east.Format(45306.25, 0), id >= 32 && id <= 35 ? QStringLiteral("6:00:00") : QStringLiteral("1/15/2024"))
            << id;
    }
    EXPECT_TRUE(BuiltInNumberFormat(0).isEmpty());
}

// A code is read only as far as its fourth section, and a code longer than the 255 characters a
// spreadsheet writes is General, however its length is made up (placeholders, sections, text):
// no cell is worked through a thousand parts of a format.
TEST(SpreadsheetCells, HugeFormatsAreBounded)
{
    QString many = QStringLiteral("0.00;(0.00);\"zero\";@");
    while (many.size() + 2 <= 255)
        many += QStringLiteral(";0");
    TNumberFormats formats;
    formats.AddCode(164, many);
    formats.AddCellFormat(164);
    const struct {
        double value;
        const char *shown;
    } cases[] = {{3, "3.00"}, {-2, "(2.00)"}, {0, "zero"}};
    for (const auto &c : cases)
        EXPECT_EQ(formats.Format(c.value, 0), QLatin1String(c.shown)) << c.value;

    // The longest code is read; one character more is General.
    const QString longest = QStringLiteral("0.00 \"") + QString(248, QLatin1Char('x')) + QLatin1Char('"');
    ASSERT_EQ(longest.size(), 255);
    EXPECT_EQ(FormatCellNumber(1, longest, false), QStringLiteral("1.00 ") + QString(248, QLatin1Char('x')));
    const QString tooLong = QStringLiteral("0.00 \"") + QString(249, QLatin1Char('x')) + QLatin1Char('"');
    EXPECT_EQ(FormatCellNumber(1, tooLong, false), QStringLiteral("1"));

    const QString placeholders(5000, QLatin1Char('0'));
    const QString text = QStringLiteral("0 \"") + QString(60000, QLatin1Char('x')) + QLatin1Char('"');
    const QString dashes = QStringLiteral("0-").repeated(500); // about a thousand parts
    for (const QString &code : {placeholders, QStringLiteral("0;") + placeholders, text, dashes, many + QStringLiteral(";0")})
        EXPECT_EQ(FormatCellNumber(-12.5, code, false), QStringLiteral("-12.5")) << code.size();
    TNumberFormats withHuge;
    withHuge.AddCode(165, dashes);
    withHuge.AddCode(166, QStringLiteral("yyyy-mm-dd") + QString(250, QLatin1Char(' ')));
    withHuge.AddCellFormat(0);
    withHuge.AddCellFormat(165);
    withHuge.AddCellFormat(166);
    EXPECT_EQ(withHuge.Format(7, 0), QStringLiteral("7"));
    EXPECT_EQ(withHuge.Format(7, 1), QStringLiteral("7"));
    // A date cell in a format read as General shows as a date.
    EXPECT_EQ(withHuge.FormatDate(45306, 2), QStringLiteral("1/15/2024"));
}

TEST(SpreadsheetCells, SheetCellsStayWithinTheirLimits)
{
    TSheetCells cells(100, 100, 50, 12);
    cells.Put(2, 1, QStringLiteral("b3"));
    cells.Put(0, 0, QStringLiteral("a1"));
    cells.Put(2, 3, QString());
    EXPECT_THROW(cells.Put(100, 0, QStringLiteral("x")), std::runtime_error);
    EXPECT_THROW(cells.Put(0, 100, QStringLiteral("x")), std::runtime_error);
    EXPECT_THROW(cells.Put(-1, 0, QStringLiteral("x")), std::runtime_error);
    // A far cell counts the empty ones before it in its row: refused before they are made.
    EXPECT_THROW(cells.Put(3, 60, QStringLiteral("x")), std::runtime_error);
    // The characters of all cells together: a cell written again gives back its old ones.
    cells.Put(5, 0, QStringLiteral("12345678"));
    cells.Put(5, 0, QString());
    EXPECT_THROW(cells.Put(4, 0, QStringLiteral("123456789")), std::runtime_error);
    EXPECT_EQ(cells.TakeRows(), QList<QStringList>({{"a1"}, {}, {"", "b3"}}));

    // The cap counts cells, not rows: two rows of two cells fill a cap of four.
    TSheetCells four(100, 10, 4, 100);
    for (int row = 0; row < 2; ++row) {
        four.Put(row, 0, QStringLiteral("a"));
        four.Put(row, 1, QStringLiteral("b"));
    }
    four.Put(40, 9, QString()); // an empty cell beyond the rest makes nothing
    EXPECT_THROW(four.Put(2, 0, QStringLiteral("c")), std::runtime_error);
    EXPECT_EQ(four.TakeRows(), QList<QStringList>({{"a", "b"}, {"a", "b"}}));
}

} // namespace
