// Spreadsheet workbooks: XLSX files read with the zip reader and XML, XLS files read through
// FreeXL, the format told by content, rows written as tab-delimited ANSI lines.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Spreadsheet.h"
#include "selfupdate/zip/ZipArchive.h"
#include "tests/support/WorkbookFixtures.h"

namespace {

using WorkbookFixtures::Cell;
using WorkbookFixtures::Sheet;

class SpreadsheetTest : public ::testing::Test
{
protected:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

Sheet IifSheet()
{
    return {
        {QStringLiteral("!TRNS"), QStringLiteral("DATE"), QStringLiteral("ACCNT"), QStringLiteral("AMOUNT")},
        {QStringLiteral("TRNS"), QStringLiteral("1/15/2024"), QString::fromUtf8("Caf\xC3\xA9"), -12.5},
        {QStringLiteral("SPL"), Cell(), QStringLiteral("Food, \"fresh\""), 12.5},
        {},
        {QStringLiteral("ENDTRNS"), 3.0, 1e20, Cell()},
    };
}

const QByteArray IifLines("!TRNS\tDATE\tACCNT\tAMOUNT\r\n"
                          "TRNS\t1/15/2024\tCaf\xE9\t-12.5\r\n"
                          "SPL\t\t\"Food, \"\"fresh\"\"\"\t12.5\r\n"
                          "\r\n"
                          "ENDTRNS\t3\t1e+20\r\n");

TEST_F(SpreadsheetTest, XlsSheetBecomesTabDelimitedAnsiLines)
{
    // The extension says nothing: the content decides.
    const QString path = Write(QStringLiteral("export.dat"), WorkbookFixtures::XlsFile(IifSheet()));
    TSpreadsheet book;
    ASSERT_TRUE(book.Open(path)) << book.Error().toStdString();
    ASSERT_EQ(book.Rows().size(), 5);
    EXPECT_EQ(book.Rows().at(1), QStringList({"TRNS", "1/15/2024", QString::fromUtf8("Caf\xC3\xA9"), "-12.5"}));
    EXPECT_EQ(book.Rows().at(2), QStringList({"SPL", "", "Food, \"fresh\"", "12.5"}));
    EXPECT_TRUE(book.Rows().at(3).isEmpty());
    EXPECT_EQ(book.Rows().at(4), QStringList({"ENDTRNS", "3", "1e+20"}));

    const QString out = dir.filePath(QStringLiteral("export.IIF"));
    ASSERT_TRUE(book.SaveAsDelimitedText(out, QLatin1Char('\t')));
    EXPECT_EQ(Read(out), IifLines);
}

TEST_F(SpreadsheetTest, XlsxActiveSheetBecomesTheSameLines)
{
    using WorkbookFixtures::Inline;
    Sheet sheet = IifSheet();
    sheet[1][1] = Inline{QStringLiteral("1/15/2024")};
    const Sheet other = {{QStringLiteral("not"), QStringLiteral("this one")}};
    for (bool positions : {true, false}) {
        const QString path = Write(QStringLiteral("book.bin"), WorkbookFixtures::XlsxFile({other, sheet}, 1, positions));
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(path)) << book.Error().toStdString();
        if (positions) {
            ASSERT_EQ(book.Rows().size(), 5);
            EXPECT_EQ(book.Rows().at(2), QStringList({"SPL", "", "Food, \"fresh\"", "12.5"}));
            const QString out = dir.filePath(QStringLiteral("book.IIF"));
            ASSERT_TRUE(book.SaveAsDelimitedText(out, QLatin1Char('\t')));
            EXPECT_EQ(Read(out), IifLines);
        } else {
            // Without positions, cells and rows follow one another.
            ASSERT_EQ(book.Rows().size(), 4);
            EXPECT_EQ(book.Rows().at(3), QStringList({"ENDTRNS", "3", "1e+20"}));
        }
    }
    // Without a view the first sheet is the active one.
    TSpreadsheet first;
    ASSERT_TRUE(first.OpenXlsxBytes(WorkbookFixtures::XlsxFile({other, sheet}, 7)));
    EXPECT_EQ(first.Rows(), QList<QStringList>({QStringList({"not", "this one"})}));
}

TEST_F(SpreadsheetTest, DamagedXlsxIsRefused)
{
    const QByteArray good = WorkbookFixtures::XlsxFile({IifSheet()});
    TSpreadsheet book;
    ASSERT_TRUE(book.OpenXlsxBytes(good));

    // A zip archive without a workbook.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TZipArchive zip;
        zip.CreateArchive(&buffer);
        zip.CreateFile(QStringLiteral("readme.txt"))->write("hello");
        zip.Close();
    }
    EXPECT_FALSE(book.OpenXlsxBytes(buffer.data()));
    EXPECT_FALSE(book.Error().isEmpty());

    // Every single damaged byte of the archive either still reads or is refused; it never crashes.
    for (qsizetype i = 0; i < good.size(); i += 7) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x5A);
        book.OpenXlsxBytes(bad);
    }
    EXPECT_FALSE(book.OpenXlsxBytes(good.left(good.size() / 2)));

    // Sheets that point outside themselves, and one whose cells lie so far apart that its rows
    // would fill the memory with empty cells.
    QByteArray farApart;
    for (int r = 1; r <= 4000; ++r)
        farApart += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r).toLatin1();
    const struct {
        QByteArray cells;
    } sheets[] = {{"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"},
                  {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"},
                  {"<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"},
                  {"<row r=\"1\"><c r=\"A1\"><v>1</v></row>"},
                  {farApart},
                  {"<row r=\"1\"><c r=\"B1\"><v>7</v></c></row>"}};
    for (const auto &sheet : sheets) {
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        {
            TZipArchive zip;
            zip.CreateArchive(&b);
            WorkbookFixtures::detail::AddPart(
                zip, QStringLiteral("xl/workbook.xml"),
                "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>");
            WorkbookFixtures::detail::AddPart(
                zip, QStringLiteral("xl/_rels/workbook.xml.rels"),
                "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>");
            WorkbookFixtures::detail::AddPart(zip, QStringLiteral("xl/s.xml"),
                                              QByteArray("<worksheet><sheetData>") + sheet.cells
                                                  + "</sheetData></worksheet>");
            zip.Close();
        }
        if (&sheet == &sheets[std::size(sheets) - 1]) {
            // The frame itself is sound: a sheet inside its limits reads.
            ASSERT_TRUE(book.OpenXlsxBytes(b.data())) << book.Error().toStdString();
            EXPECT_EQ(book.Rows(), QList<QStringList>({{QString(), QStringLiteral("7")}}));
            continue;
        }
        EXPECT_FALSE(book.OpenXlsxBytes(b.data())) << sheet.cells.left(80).constData();
        EXPECT_TRUE(book.Rows().isEmpty());
    }
}

// The rows as text, one line per row and cells between "|", for readable comparisons.
std::string Text(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// One workbook made by LibreOffice Calc, saved as XLS and as XLSX (from libreoffice-book.fods by
// fixtures/make-libreoffice-book.sh): two sheets, the second active, with dates and times in
// several formats, formulas, true/false cells, percentages, fixed decimals and unicode text.
TEST_F(SpreadsheetTest, LibreOfficeWorkbooksGiveTheSameTextAsXlsAndXlsx)
{
    const QList<QStringList> expected = {
        {"!TRNS", "DATE", "ACCNT", "AMOUNT", "DOUBLE", "CLEAR", "RATE", "MEMO"},
        {"TRNS", "2024-01-15", QString::fromUtf8("Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF""c\xC3\xB8""d\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"),
         "12.5", "25", "TRUE", "25%", "TRNS-12.5"},
        {"SPL", "2/3/2024", "Food, \"fresh\"", "-12.50", "FALSE", "FALSE", "12.50%", "1,234.50"},
        {"SPL", "01/15/2024 13:45", "13:45:30", "5-Dec-2024", "#DIV/0!", "0.1", "-3"},
        {},
        {"ENDTRNS"},
    };
    const QString fixtures = QStringLiteral(CORVATEL_SOURCE_DIR "/tests/platform/fixtures/");
    for (const char *name : {"libreoffice-book.xls", "libreoffice-book.xlsx"}) {
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(fixtures + QLatin1String(name))) << name << ": " << book.Error().toStdString();
        EXPECT_EQ(Text(book.Rows()), Text(expected)) << name;
    }
}

TEST_F(SpreadsheetTest, NoWorkbookIsRefused)
{
    TSpreadsheet book;
    EXPECT_FALSE(book.Open(Write(QStringLiteral("text.xls"), "!TRNS,DATE\r\n")));
    EXPECT_FALSE(book.Error().isEmpty());
    EXPECT_TRUE(book.Rows().isEmpty());
    EXPECT_FALSE(book.Open(dir.filePath(QStringLiteral("missing.xlsx"))));
    EXPECT_FALSE(book.Open(Write(QStringLiteral("empty.xls"), QByteArray())));
    // A compound file cut short after its header.
    EXPECT_FALSE(book.Open(Write(QStringLiteral("cut.xls"), WorkbookFixtures::XlsFile(IifSheet()).left(700))));
}

TEST_F(SpreadsheetTest, NumbersAndAnsiOutput)
{
    EXPECT_EQ(TSpreadsheet::NumberText(0), QStringLiteral("0"));
    EXPECT_EQ(TSpreadsheet::NumberText(-42), QStringLiteral("-42"));
    EXPECT_EQ(TSpreadsheet::NumberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(TSpreadsheet::NumberText(1234.5678), QStringLiteral("1234.5678"));

    const QString out = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(SaveAnsiLines(out, {QString::fromUtf8("\xE2\x82\xAC \xE6\x97\xA5"), QString()}));
    EXPECT_EQ(Read(out), QByteArray("\x80 ?\r\n\r\n"));
    EXPECT_FALSE(SaveAnsiLines(dir.filePath(QStringLiteral("no/such/folder/a.txt")), {QStringLiteral("x")}));
}

} // namespace
