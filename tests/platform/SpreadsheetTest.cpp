// Spreadsheet workbooks: XLSX files read with the zip reader and XML, XLS files (BIFF8 and
// BIFF5) read by the program's own record reader, the format told by content, rows written as
// tab-delimited ANSI lines.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>
#include <functional>
#include <utility>

#include "platform/Spreadsheet.h"
#include "platform/zip/ZipArchive.h"
#include "tests/platform/zip/ZipFixture.h"
#include "tests/support/NameExchange.h"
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

// The rows as text, one line per row and cells between "|", for readable comparisons.
std::string Text(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n')).toStdString();
}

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

// The rows of a CSV text as LibreOffice writes it: "," between cells, quoted cells with doubled
// quotes and line breaks inside; the empty cells at the end of a row left out.
QList<QStringList> CsvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                cell += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u'\n') {
            row.append(cell);
            cell.clear();
            if (c == u'\n') {
                while (!row.isEmpty() && row.last().isEmpty())
                    row.removeLast();
                rows.append(row);
                row.clear();
            }
        } else {
            cell += c;
        }
    }
    return rows;
}

// Number formats as LibreOffice shows them (tests/platform/fixtures/make-libreoffice-formats.py):
// a hand-made XLSX with text formats under locale prefixes, conditions and colours, text
// between digit placeholders, twelve-hour times, the built-in East Asian formats and escaped
// characters, and the XLSX and XLS that LibreOffice wrote from it; beside each, the CSV of its
// cells as LibreOffice shows them.
TEST_F(SpreadsheetTest, NumberFormatsAsLibreOfficeShowsThem)
{
    const QString fixtures = QStringLiteral(CORVATEL_SOURCE_DIR "/tests/platform/fixtures/");
    const struct {
        const char *book, *shown;
    } cases[] = {
        {"libreoffice-formats-seed.xlsx", "libreoffice-formats.csv"},
        {"libreoffice-formats.xlsx", "libreoffice-formats.csv"},
        {"libreoffice-formats.xls", "libreoffice-formats.xls.csv"},
    };
    for (const auto &c : cases) {
        const QList<QStringList> expected = CsvRows(QString::fromUtf8(Read(fixtures + QLatin1String(c.shown))));
        ASSERT_GT(expected.size(), 90) << c.shown;
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(fixtures + QLatin1String(c.book))) << c.book << ": " << book.Error().toStdString();
        ASSERT_EQ(book.Rows().size(), expected.size()) << c.book;
        for (qsizetype r = 0; r < expected.size(); ++r) {
            QStringList row = book.Rows().at(r);
            // LibreOffice shows a carriage return kept in an XLS string as a line feed; the XLS
            // reader gives the character stored.
            if (QByteArray(c.book).endsWith(".xls"))
                row.replaceInStrings(QStringLiteral("\r"), QStringLiteral("\n"));
            EXPECT_EQ(row, expected.at(r)) << c.book << " row " << r + 1;
        }
    }
}

// Excel 5/95 workbooks written by Gnumeric (fixtures/make-biff5-books.sh), read as LibreOffice
// shows them: the active sheet behind a hidden one, number formats, formula results, and 8-bit
// text in the workbook's code page. An active sheet marked as a chart sheet is passed over for
// the first visible worksheet.
TEST_F(SpreadsheetTest, Biff5WorkbooksReadAsLibreOfficeShowsThem)
{
    const auto active = [](const char *memo) {
        return QList<QStringList>{
            {"!TRNS", "DATE", "AMOUNT", "MEMO", "RATE"},
            {"TRNS", "2024-01-15", "-12.50", QString::fromUtf8(memo), "12.5%"},
            {"SPL", "-25", "TRNS-x", "TRUE", "#DIV/0!"},
            {"1,234,567.89", "3", "0.1", "0", "TRUE"},
            {},
            {"ENDTRNS"},
        };
    };
    const struct {
        const char *file;
        QList<QStringList> expected;
    } cases[] = {
        {"biff5-book.xls", active("Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF""c\xC3\xB8""d\xC3\xA9 \xC2\xA3 \xE2\x82\xAC")},
        {"biff5-cp1251.xls", active("Caf\xD0\xB9 \xD0\xACn\xD0\xBF""c\xD1\x88""d\xD0\xB9 \xD0\x88 \xD0\x82")},
        {"biff5-cp1200.xls", active("Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF""c\xC3\xB8""d\xC3\xA9 \xC2\xA3 \xE2\x82\xAC")},
        {"biff5-chart-active.xls", {{"not the active one"}}},
    };
    const QString fixtures = QStringLiteral(CORVATEL_SOURCE_DIR "/tests/platform/fixtures/");
    for (const auto &c : cases) {
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(fixtures + QLatin1String(c.file))) << c.file << ": " << book.Error().toStdString();
        EXPECT_EQ(Text(book.Rows()), Text(c.expected)) << c.file;
    }

    // Every damaged byte of it either still reads or is refused, never read past its records.
    QFile real(fixtures + QStringLiteral("biff5-book.xls"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    for (qsizetype i = 0; i < bytes.size(); i += 7) {
        QByteArray bad = bytes;
        bad[i] = char(bad[i] ^ 0x5A);
        TSpreadsheet book;
        if (!book.Open(Write(QStringLiteral("fuzz5.xls"), bad))) {
            EXPECT_FALSE(book.Error().isEmpty());
        }
    }

    // A text whose count runs past its record is damage, never cut to what the record holds.
    QByteArray longer = bytes;
    const qsizetype endText = longer.indexOf("ENDTRNS");
    ASSERT_GT(endText, 2);
    ASSERT_EQ(longer.at(endText - 2), 7); // the text's count
    longer[endText - 2] = 30;
    TSpreadsheet cut;
    EXPECT_FALSE(cut.Open(Write(QStringLiteral("longer5.xls"), longer)));
    EXPECT_TRUE(cut.Error().contains(QLatin1String("a string runs past its records"))) << cut.Error().toStdString();
}

// Workbooks made here hold each kind of cell in both formats; the active sheet is the third.
TEST_F(SpreadsheetTest, EveryKindOfCellGivesTheSameTextAsXlsAndXlsx)
{
    using WorkbookFixtures::Formatted;
    using WorkbookFixtures::Formula;
    const Sheet active = {
        {QStringLiteral("!TRNS"), QStringLiteral("DATE"), QStringLiteral("AMOUNT"), QStringLiteral("CLEAR")},
        {QStringLiteral("TRNS"), Formatted{45306, QStringLiteral("yyyy-mm-dd")}, Formula{QStringLiteral("D1*2"), 25.0},
         true},
        {QStringLiteral("SPL"), Formatted{45306.5729166667, QStringLiteral("m/d/yyyy h:mm")},
         Formatted{-12.5, QStringLiteral("0.00")}, false},
        {QStringLiteral("SPL"), Formula{QStringLiteral("A1&\"x\""), QStringLiteral("!TRNSx")},
         Formula{QStringLiteral("1>0"), true}, Formatted{0.25, QStringLiteral("0%")}, Formula{QStringLiteral("2>3"), false}},
        // Line breaks stay the characters stored (LibreOffice shows an XLS carriage return as a
        // line feed; the delimited text quotes the cell either way and line readers break there).
        {QStringLiteral("a\rb"), QStringLiteral("c\nd"), QStringLiteral("e\r\nf")},
    };
    const QList<QStringList> expected = {
        {"!TRNS", "DATE", "AMOUNT", "CLEAR"},
        {"TRNS", "2024-01-15", "25", "TRUE"},
        {"SPL", "1/15/2024 13:45", "-12.50", "FALSE"},
        {"SPL", "!TRNSx", "TRUE", "25%", "FALSE"},
        {"a\rb", "c\nd", "e\r\nf"},
    };
    const Sheet other = {{QStringLiteral("not this one")}};
    TSpreadsheet xls, xlsx;
    ASSERT_TRUE(xls.Open(Write(QStringLiteral("book.xls"), WorkbookFixtures::XlsBook({other, other, active}, 2))))
        << xls.Error().toStdString();
    ASSERT_TRUE(xlsx.OpenXlsxBytes(WorkbookFixtures::XlsxFile({other, other, active}, 2))) << xlsx.Error().toStdString();
    EXPECT_EQ(Text(xls.Rows()), Text(expected));
    EXPECT_EQ(Text(xlsx.Rows()), Text(expected));

    // Many shared strings run on through CONTINUE records, some split inside their characters.
    Sheet many;
    QList<QStringList> manyExpected;
    for (int r = 0; r < 600; ++r) {
        const QString text = QStringLiteral("Payee %1 ").arg(r, 4, 10, QLatin1Char('0')) + QString::fromUtf8(r % 3 ? "caf\xC3\xA9" : "\xE2\x82\xAC");
        many.append({QStringLiteral("TRNS"), text});
        manyExpected.append({"TRNS", text});
    }
    ASSERT_TRUE(xls.Open(Write(QStringLiteral("many.xls"), WorkbookFixtures::XlsBook({many}))))
        << xls.Error().toStdString();
    EXPECT_EQ(Text(xls.Rows()), Text(manyExpected));

    // A workbook larger than the reader's window (256 KB): its shared strings, a long string's
    // CONTINUE records, the sheet's cells and the text results of formulas fall across the
    // window's edges wherever they happen to.
    Sheet large;
    QList<QStringList> largeExpected;
    const QString filler = QString::fromUtf8("\xE2\x82\xAC caf\xC3\xA9 ").repeated(6);
    for (int r = 0; r < 4000; ++r) {
        const QString payee = QStringLiteral("Payee %1 ").arg(r, 4, 10, QLatin1Char('0')) + filler;
        const QString memo = QStringLiteral("Memo %1").arg(r);
        large.append({payee, r + 0.25, WorkbookFixtures::Formula{QStringLiteral("A1"), memo}});
        largeExpected.append({payee, QString::number(r + 0.25), memo});
    }
    const QString longText = QString(20000, QChar(0xE9)) + QStringLiteral("end");
    large.append({longText});
    largeExpected.append({longText});
    const QByteArray largeBook = WorkbookFixtures::XlsBook({many, large}, 1);
    ASSERT_GT(largeBook.size(), 3 * 256 * 1024);
    ASSERT_TRUE(xls.Open(Write(QStringLiteral("large.xls"), largeBook))) << xls.Error().toStdString();
    EXPECT_EQ(Text(xls.Rows()), Text(largeExpected));

    // A window naming no sheet there is opens the first one.
    ASSERT_TRUE(xls.Open(Write(QStringLiteral("far.xls"), WorkbookFixtures::XlsBook({other, active}, 9))));
    EXPECT_EQ(Text(xls.Rows()), "not this one");
    // An active tab that is a chart (or macro) sheet has no cells to convert: the first
    // worksheet is read.
    QByteArray chart = WorkbookFixtures::XlsBook({other, active}, 1);
    const QByteArray boundSheet("\x85\x00\x14\x00", 4);
    chart[chart.indexOf(boundSheet, chart.indexOf(boundSheet, 1024) + 1) + 9] = 2;
    ASSERT_TRUE(xls.Open(Write(QStringLiteral("chart.xls"), chart))) << xls.Error().toStdString();
    EXPECT_EQ(Text(xls.Rows()), "not this one");
}

// Damaged compound files and records are refused with a reason; they never crash or hang.
TEST_F(SpreadsheetTest, DamagedXlsIsRefused)
{
    const QByteArray good = WorkbookFixtures::XlsFile(IifSheet());
    auto put32 = [](QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    const quint32 dirSector = qFromLittleEndian<quint32>(good.constData() + 0x30);
    // Two sheets, the second active and long enough that the stream's last sector lies in it.
    Sheet second;
    for (int r = 0; r < 30; ++r)
        second.append({QStringLiteral("SPL"), double(r), QStringLiteral("Memo %1").arg(r)});
    const QByteArray twoSheets = WorkbookFixtures::XlsBook({IifSheet(), second}, 1);
    const quint32 twoSheetsDir = qFromLittleEndian<quint32>(twoSheets.constData() + 0x30);
    const struct {
        const char *what;
        std::function<void(QByteArray &)> damage;
        const char *reason = ""; // what the error must name, when one check alone should find it
        const QByteArray *book = nullptr; // the workbook damaged, when not the one-sheet one
    } cases[] = {
        {"the directory's chain runs in a circle", [&](QByteArray &b) { put32(b, 512 + 4 * dirSector, dirSector); }},
        {"a bad byte-order mark", [&](QByteArray &b) { put32(b, 0x1C, 0x0009FEFF); }, "the compound file is damaged: header"},
        // The stream's chain ends one sector before its size, inside the second sheet.
        // The sheet's offset points back at the workbook's own records, which would be read
        // again as a sheet (a small file of many empty records read as sound).
        {"a sheet inside the workbook's own records",
         [&](QByteArray &b) { put32(b, b.indexOf(QByteArray("\x85\x00\x14\x00", 4), 1024) + 4, 0); },
         "the sheet lies inside the workbook's own records"},
        {"a sheet without its end record",
         [&](QByteArray &b) { b[b.lastIndexOf(QByteArray("\x0A\x00\x00\x00", 4), (dirSector + 1) * 512)] = 0x68; },
         "the sheet ends without its end record"},
        {"a chain that ends early inside the active sheet",
         [&](QByteArray &b) { put32(b, 512 + 4 * (twoSheetsDir - 2), 0xFFFFFFFE); }, "stream ends early", &twoSheets},
        {"the sector table lies outside the file", [&](QByteArray &b) { put32(b, 0x4C, 5000); }},
        {"more sector tables than sectors", [&](QByteArray &b) { put32(b, 0x2C, 0x10000000); }},
        {"a list of sector tables that runs in a circle",
         [&](QByteArray &b) {
             put32(b, 0x2C, 200);
             put32(b, 0x44, 1);
             for (int i = 0; i < 128; ++i)
                 put32(b, 1024 + 4 * i, 1);
         }},
        {"a stream larger than the file", [&](QByteArray &b) { put32(b, (dirSector + 1) * 512 + 128 + 120, 0x7FFFFFFF); }},
        {"a stream that ends early", [&](QByteArray &b) { put32(b, 512 + 4 * 2, 0xFFFFFFFE); }},
        {"no workbook stream", [&](QByteArray &b) { b[(dirSector + 1) * 512 + 128] = 'X'; }},
        {"a small stream without a mini stream", [&](QByteArray &b) { put32(b, (dirSector + 1) * 512 + 128 + 120, 100); }},
        {"a bad sector size", [&](QByteArray &b) { b[0x1E] = 20; }},
        {"a record running past the stream", [&](QByteArray &b) { b[1024 + 2] = char(0xFF), b[1024 + 3] = char(0x7F); }},
    };
    for (const auto &c : cases) {
        QByteArray bad = c.book ? *c.book : good;
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(Write(QStringLiteral("bad.xls"), bad))) << c.what << ": " << book.Error().toStdString();
        c.damage(bad);
        EXPECT_FALSE(book.Open(Write(QStringLiteral("bad.xls"), bad))) << c.what;
        EXPECT_FALSE(book.Error().isEmpty()) << c.what;
        EXPECT_TRUE(book.Error().contains(QLatin1String(c.reason))) << c.what << ": " << book.Error().toStdString();
    }

    // A damaged workbook is refused by the record reader whatever its stream is called or
    // marked as: a format text longer than its record is never read past the record.
    const QByteArray formatted = WorkbookFixtures::XlsFile({{WorkbookFixtures::Formatted{1.5, QStringLiteral("0.00")}}});
    const qsizetype formatRecord = formatted.indexOf(QByteArray("\x1E\x04", 2), 1024);
    ASSERT_GT(formatRecord, 0);
    const qsizetype streamEntry = formatted.indexOf(QByteArray::fromRawData(reinterpret_cast<const char *>(u"Workbook"), 16));
    ASSERT_GT(streamEntry, 0);
    const struct {
        const char *what;
        std::function<void(QByteArray &)> damage;
        bool readsUndamaged;
    } unmarked[] = {
        {"a stream that is not marked as one", [&](QByteArray &b) { b[streamEntry + 66] = 0; }, false},
        {"a stream named as Excel 95 names it",
         [&](QByteArray &b) {
             b.replace(streamEntry, 16, QByteArray::fromRawData(reinterpret_cast<const char *>(u"Book\0\0\0\0"), 16));
             b[streamEntry + 64] = 10;
         },
         true},
    };
    for (const auto &c : unmarked) {
        QByteArray bad = formatted;
        TSpreadsheet book;
        c.damage(bad);
        EXPECT_EQ(book.Open(Write(QStringLiteral("renamed.xls"), bad)), c.readsUndamaged) << c.what << ": " << book.Error().toStdString();
        bad[formatRecord + 7] = char(0xC6); // the format text's length
        EXPECT_FALSE(book.Open(Write(QStringLiteral("renamed.xls"), bad))) << c.what;
        EXPECT_FALSE(book.Error().isEmpty()) << c.what;
    }

    // Every damaged byte of a real workbook either still reads or is refused.
    QFile real(QStringLiteral(CORVATEL_SOURCE_DIR "/tests/platform/fixtures/libreoffice-book.xls"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    for (qsizetype i = 0; i < bytes.size(); i += 11) {
        QByteArray bad = bytes;
        bad[i] = char(bad[i] ^ 0xA5);
        TSpreadsheet book;
        if (!book.Open(Write(QStringLiteral("fuzz.xls"), bad))) {
            EXPECT_FALSE(book.Error().isEmpty());
        }
    }
}

// An XLSX archive built byte by byte: the workbook, its relationships, the given sheet XML and
// shared strings, each stored (method 0) or deflated.
ZipFixture::Archive XlsxArchive(const QByteArray &sheetData, const QByteArray &strings = QByteArray(), quint16 method = 8)
{
    ZipFixture::Archive a;
    a.add("xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>", method);
    a.add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>",
          method);
    if (!strings.isEmpty())
        a.add("xl/sharedStrings.xml", "<sst>" + strings + "</sst>", method);
    a.add("xl/s.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>", method);
    return a;
}

QByteArray Repeated(const char *piece, int times)
{
    QByteArray out;
    out.reserve(qsizetype(std::strlen(piece)) * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A small file that unpacks to a lot, or holds too many cells, is refused before it takes the
// memory; so is a workbook whose stored bytes were damaged.
TEST_F(SpreadsheetTest, ZipBombsAndDamagedWorkbooksAreRefused)
{
    const QByteArray row = "<row><c><v>1</v></c><c><v>2</v></c></row>";
    const QByteArray rows = Repeated(row, 2000); // 2000 rows of 2 cells, 84 KB of sheet
    const QByteArray strings = Repeated("<si><t>x</t></si>", 3000);
    // One long string named by every cell: small on disk and unpacked, huge once in the cells.
    const QByteArray longString = "<si><t>" + QByteArray(10000, 'x') + "</t></si>";
    const QByteArray repeats = Repeated("<row><c t=\"s\"><v>0</v></c></row>", 2000);
    const struct {
        const char *what;
        QByteArray archive;
        qint64 maxBytes, maxCells;
        const char *reason; // "" when the workbook reads
    } cases[] = {
        {"within its limits", XlsxArchive(rows, strings).bytes(), 200000, 6000, ""},
        {"a sheet that unpacks beyond the workbook's size", XlsxArchive(rows).bytes(), 50000, 6000,
         "the workbook unpacks to more than"},
        {"parts that together unpack beyond it", XlsxArchive(rows, strings).bytes(), 100000, 6000,
         "the workbook unpacks to more than"},
        {"as many cells as the cap", XlsxArchive(rows).bytes(), 200000, 4000, ""},
        {"too many cells", XlsxArchive(rows).bytes(), 200000, 3999, "the sheet holds more than 3999 cells"},
        {"too many strings", XlsxArchive(row, strings).bytes(), 200000, 2999, "the workbook holds more than 2999 strings"},
        {"one long string in every cell", XlsxArchive(repeats, longString).bytes(), 200000, 6000,
         "the sheet's cells hold more than 200000 characters"},
        // The zip directory is charged to the same budget, before its names are read.
        {"1000 directory entries naming one long local name",
         ZipFixture::SharedLocalNameBomb(XlsxArchive(rows, strings), 1000, 65535), 200000, 6000,
         "The zip directory needs more than 200000 bytes"},
        {"a directory and parts that together pass it", ZipFixture::SharedLocalNameBomb(XlsxArchive(rows, strings), 150, 65535),
         200000, 6000, "the workbook unpacks to more than"},
    };
    for (const auto &c : cases) {
        TSpreadsheet book;
        book.SetLimits(c.maxBytes, c.maxCells);
        const bool read = book.OpenXlsxBytes(c.archive);
        EXPECT_EQ(read, *c.reason == 0) << c.what << ": " << book.Error().toStdString();
        EXPECT_TRUE(book.Error().contains(QLatin1String(c.reason))) << c.what << ": " << book.Error().toStdString();
        if (!read) {
            EXPECT_TRUE(book.Rows().isEmpty());
        }
    }

    // A bomb that claims a small size stops at that size.
    ZipFixture::Archive lying = XlsxArchive(rows);
    lying.entries.back().declaredSize = 1000;
    TSpreadsheet book;
    EXPECT_FALSE(book.OpenXlsxBytes(lying.bytes()));
    EXPECT_TRUE(book.Error().contains(QLatin1String("unpacks to more bytes than its size says"))) << book.Error().toStdString();

    // One changed byte in a stored sheet: "-12.5" would read as "-92.5".
    QByteArray damaged = XlsxArchive("<row><c><v>-12.5</v></c></row>", QByteArray(), 0).bytes();
    ASSERT_TRUE(book.OpenXlsxBytes(damaged));
    EXPECT_EQ(book.Rows(), QList<QStringList>({{"-12.5"}}));
    damaged[damaged.indexOf("-12.5") + 1] = '9';
    EXPECT_FALSE(book.OpenXlsxBytes(damaged));
    EXPECT_TRUE(book.Error().contains(QLatin1String("The data of xl/s.xml is damaged (CRC-32 mismatch)")))
        << book.Error().toStdString();
    EXPECT_TRUE(book.Rows().isEmpty());

    // An XLS workbook is held to the same limits.
    TSpreadsheet xls;
    const QString path = Write(QStringLiteral("big.xls"), WorkbookFixtures::XlsFile(IifSheet()));
    xls.SetLimits(TSpreadsheet::MaxWorkbookBytes, 10);
    EXPECT_FALSE(xls.Open(path));
    EXPECT_TRUE(xls.Error().contains(QLatin1String("more than 10 cells"))) << xls.Error().toStdString();
    xls.SetLimits(1000, TSpreadsheet::MaxCells);
    EXPECT_FALSE(xls.Open(path));
    EXPECT_TRUE(xls.Error().contains(QLatin1String("larger than"))) << xls.Error().toStdString();
    Sheet repeated;
    for (int r = 0; r < 200; ++r)
        repeated.append({QString(5000, QLatin1Char('x'))});
    const QString repeatedPath = Write(QStringLiteral("repeated.xls"), WorkbookFixtures::XlsFile(repeated));
    xls.SetLimits(100000, TSpreadsheet::MaxCells);
    EXPECT_FALSE(xls.Open(repeatedPath));
    EXPECT_TRUE(xls.Error().contains(QLatin1String("the sheet's cells hold more than 100000 characters")))
        << xls.Error().toStdString();
}

// Characters XML cannot hold are written as _xHHHH_ (a carriage return as _x000D_), and _x005F_
// is the underscore that keeps such a text literal. Other characters so written stay as they
// are, as LibreOffice reads them (and writes the text "_x0041_" as "_x005F_x0041_").
TEST_F(SpreadsheetTest, EscapedCharactersInXlsxText)
{
    const QByteArray strings = "<si><t>a_x000D__x000A_b</t></si>"
                               "<si><t>_x005F_x000D_</t></si>"
                               "<si><r><t>lower_x000d_</t></r><r><t>_x0009_tab</t></r></si>"
                               "<si><t>_x0041_ _x00e9_ _x0020_ _x2028_ _X0041_ _x00G1_ _x000D</t></si>"
                               "<si><t>_xD83D__xDE00_ m_x005F_x005F_x000D_</t></si>";
    const QByteArray sheet = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
                             "<row><c t=\"s\"><v>3</v></c><c t=\"s\"><v>4</v></c>"
                             "<c t=\"inlineStr\"><is><t>in_x000A_line</t></is></c></row>";
    TSpreadsheet book;
    ASSERT_TRUE(book.OpenXlsxBytes(XlsxArchive(sheet, strings).bytes())) << book.Error().toStdString();
    const QList<QStringList> expected = {
        {"a\r\nb", "_x000D_", "lower\r\ttab"},
        {"_x0041_ _x00e9_ _x0020_ _x2028_ _X0041_ _x00G1_ _x000D",
         QString::fromUtf8("\xF0\x9F\x98\x80 m_x005F\r"), "in\nline"},
    };
    EXPECT_EQ(book.Rows(), expected);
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

// An Excel 5/95 workbook ("Book" stream, BIFF5 records, windows-1252) of one row of numbers, each
// in a number format of its own.
QByteArray Biff5Row(const QList<WorkbookFixtures::Formatted> &cells)
{
    using namespace WorkbookFixtures::detail;
    const auto bof = [](quint16 kind) {
        QByteArray d;
        U16(d, 0x0500);
        U16(d, kind);
        U16(d, 0x0DBB);
        U16(d, 0x07CC);
        return d;
    };
    QByteArray globals;
    Record(globals, 0x0809, bof(0x0005));
    {
        QByteArray d;
        U16(d, 1252);
        Record(globals, 0x0042, d); // CODEPAGE
    }
    for (int i = 0; i < cells.size(); ++i) {
        QByteArray d; // FORMAT: id, 8-bit count, the code
        U16(d, quint16(164 + i));
        const QByteArray code = cells.at(i).code.toLatin1();
        d.append(char(code.size()));
        d.append(code);
        Record(globals, 0x041E, d);
    }
    for (int i = 0; i < cells.size(); ++i) {
        QByteArray d; // XF: font, number format, the rest
        U16(d, 0);
        U16(d, quint16(164 + i));
        d.append(QByteArray(12, '\0'));
        Record(globals, 0x00E0, d);
    }
    const QByteArray name("Sheet1");
    const quint32 sheetAt = quint32(globals.size() + 4 + 7 + name.size() + 4);
    {
        QByteArray d; // BOUNDSHEET: where the sheet begins, visible worksheet, its name
        U32(d, sheetAt);
        U16(d, 0);
        d.append(char(name.size()));
        d.append(name);
        Record(globals, 0x0085, d);
    }
    Record(globals, 0x000A, QByteArray());
    QByteArray sheet;
    Record(sheet, 0x0809, bof(0x0010));
    for (int i = 0; i < cells.size(); ++i) {
        QByteArray d; // NUMBER: row, column, cell format, the value
        U16(d, 0);
        U16(d, quint16(i));
        U16(d, quint16(i));
        F64(d, cells.at(i).value);
        Record(sheet, 0x0203, d);
    }
    Record(sheet, 0x000A, QByteArray());
    // A stream below 4096 bytes would belong in the mini stream: padded past it.
    QByteArray stream = globals + sheet;
    stream.append(QByteArray(qMax<qsizetype>(0, 4096 - stream.size()), '\0'));
    return WorkbookFixtures::CompoundFile(stream, QStringLiteral("Book"));
}

// A value in the last moments of a day shows that day under a format without a time, and is
// rounded only where the format shows a time: XLSX, XLS and Excel 5/95 alike.
TEST_F(SpreadsheetTest, TheLastMomentsOfADayStayOnThatDayInEveryFormat)
{
    using WorkbookFixtures::Formatted;
    const double endOfDay = 45306 + 86399.999 / 86400; // 2024-01-15 23:59:59.999
    const double lastHalfSecond = 45306 + 86399.5 / 86400;
    const QList<Formatted> row = {
        {endOfDay, QStringLiteral("m/d/yyyy")},
        {endOfDay, QStringLiteral("yyyy-mm-dd")},
        {lastHalfSecond, QStringLiteral("dd/mm/yyyy")},
        {lastHalfSecond, QStringLiteral("d-mmm-yy")},
        {endOfDay, QStringLiteral("m/d/yyyy h:mm:ss")},
        {endOfDay, QStringLiteral("yyyy-mm-dd hh:mm:ss.000")},
        {lastHalfSecond, QStringLiteral("h:mm:ss")},
    };
    const QStringList shown = {"1/15/2024", "2024-01-15", "15/01/2024", "15-Jan-24",
                               "1/16/2024 0:00:00", "2024-01-15 23:59:59.999", "23:59:59"};
    Sheet sheet = {{}};
    for (const Formatted &f : row)
        sheet[0].append(f);
    const struct {
        const char *kind;
        QByteArray file;
    } books[] = {
        {"xlsx", WorkbookFixtures::XlsxFile({sheet})},
        {"xls", WorkbookFixtures::XlsFile(sheet)},
        {"biff5", Biff5Row(row)},
    };
    for (const auto &b : books) {
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(Write(QStringLiteral("day.%1").arg(QLatin1String(b.kind)), b.file)))
            << b.kind << ": " << book.Error().toStdString();
        EXPECT_EQ(Text(book.Rows()), Text({shown})) << b.kind;
    }
}

// A zip package with the given parts, in order.
QByteArray Package(const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    ZipFixture::Archive a;
    for (const auto &[name, data] : parts)
        a.add(name, data);
    return a.bytes();
}

const QByteArray RelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray OfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray Relationships(const QList<std::pair<const char *, QByteArray>> &typeAndTarget)
{
    QByteArray xml = "<Relationships xmlns=\"" + RelationshipsNs + "\">";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget)
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) + "\" Type=\"" + OfficeRel + type + "\" Target=\""
               + target + "\"/>";
    return xml + "</Relationships>";
}

QByteArray Styles(const QByteArray &ownFormats, const QList<int> &cellFormats)
{
    QByteArray xml = "<styleSheet><numFmts>" + ownFormats + "</numFmts><cellXfs>";
    for (int id : cellFormats)
        xml += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    return xml + "</cellXfs></styleSheet>";
}

// The workbook, its sheet, shared strings and styles are the parts the package's relationships
// name, wherever they lie and however the targets are written; the usual names stand in only
// for a relationship that is missing.
TEST_F(SpreadsheetTest, PartsAreFoundThroughTheirRelationships)
{
    const QByteArray workbook =
        "<workbook xmlns:r=\"" + OfficeRel.chopped(1) + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                             "<c r=\"B1\" s=\"1\"><v>45306</v></c><c r=\"C1\" s=\"2\"><v>3.14159</v></c></row></sheetData></worksheet>";
    const QByteArray styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"0.00\"/>", {0, 14, 164});
    const QByteArray strings = "<sst><si><t>hello</t></si></sst>";
    // Parts under the usual names that the relationships pass over.
    const QList<std::pair<QByteArray, QByteArray>> decoys = {
        {"xl/styles.xml", Styles("", {0, 0, 0})},
        {"xl/sharedStrings.xml", "<sst><si><t>decoy</t></si></sst>"},
    };
    const QList<QStringList> expected = {{"hello", "1/15/2024", "3.14"}};

    const struct {
        const char *what;
        QList<std::pair<QByteArray, QByteArray>> parts;
        QList<QStringList> rows;
    } cases[] = {
        {"relative targets",
         {{"_rels/.rels", Relationships({{"officeDocument", "xl/workbook2.xml"}})},
          {"xl/workbook2.xml", workbook},
          {"xl/_rels/workbook2.xml.rels",
           Relationships({{"worksheet", "sheets/../worksheets/data.xml"}, {"styles", "styles2.xml"}, {"sharedStrings", "./sst1.xml"}})},
          {"xl/worksheets/data.xml", sheet},
          {"xl/styles2.xml", styles},
          {"xl/sst1.xml", strings}},
         expected},
        {"absolute targets",
         {{"_rels/.rels", Relationships({{"officeDocument", "/book/main%20part.xml"}})},
          {"book/main part.xml", workbook},
          {"book/_rels/main part.xml.rels",
           Relationships({{"worksheet", "/xl/worksheets/data.xml"}, {"styles", "/xl/styles2.xml"}, {"sharedStrings", "/xl/sst1.xml"}})},
          {"xl/worksheets/data.xml", sheet},
          {"xl/styles2.xml", styles},
          {"xl/sst1.xml", strings}},
         expected},
        {"no relationships for styles and strings: the usual names",
         {{"xl/workbook.xml", workbook},
          {"xl/_rels/workbook.xml.rels", Relationships({{"worksheet", "worksheets/data.xml"}})},
          {"xl/worksheets/data.xml", sheet}},
         {{"decoy", "45306", "3.14159"}}},
    };
    for (const auto &c : cases) {
        TSpreadsheet book;
        ASSERT_TRUE(book.OpenXlsxBytes(Package(c.parts + decoys))) << c.what << ": " << book.Error().toStdString();
        EXPECT_EQ(Text(book.Rows()), Text(c.rows)) << c.what;
    }

    // A relationship that names a part the package lacks is damage, not a reason to guess.
    TSpreadsheet book;
    EXPECT_FALSE(book.OpenXlsxBytes(Package({{"_rels/.rels", Relationships({{"officeDocument", "xl/workbook2.xml"}})},
                                             {"xl/workbook.xml", workbook},
                                             {"xl/_rels/workbook.xml.rels", Relationships({{"worksheet", "worksheets/data.xml"}})},
                                             {"xl/worksheets/data.xml", sheet}})));
    EXPECT_TRUE(book.Error().contains(QLatin1String("xl/workbook2.xml"))) << book.Error().toStdString();
}

// Elements nested deeper than any workbook needs are refused as soon as they are seen, in every
// part, before the reader's own stack takes the memory.
TEST_F(SpreadsheetTest, DeeplyNestedMarkupIsRefused)
{
    const QByteArray cell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const QByteArray deep = Repeated("<a>", 200000);
    const QByteArray fine = Repeated("<a>", 100) + Repeated("</a>", 100);
    const struct {
        const char *what;
        QByteArray archive;
        bool read;
    } cases[] = {
        {"unclosed elements after the sheet data", XlsxArchive(cell + "</sheetData>" + deep + "<sheetData>").bytes(), false},
        {"nested runs in a shared string", XlsxArchive(cell, "<si>" + Repeated("<r>", 200000) + "</si>").bytes(), false},
        {"nesting in a cell", XlsxArchive("<row r=\"1\"><c r=\"A1\"><v>" + deep + "</v></c></row>").bytes(), false},
        {"a hundred levels", XlsxArchive(cell + "</sheetData>" + fine + "<sheetData>").bytes(), true},
    };
    for (const auto &c : cases) {
        TSpreadsheet book;
        EXPECT_EQ(book.OpenXlsxBytes(c.archive), c.read) << c.what << ": " << book.Error().toStdString();
        if (!c.read) {
            EXPECT_TRUE(book.Error().contains(QLatin1String("nests elements deeper than"))) << c.what << ": " << book.Error().toStdString();
        }
    }
}

// A cell holds at most 32,767 characters, so one run of text between two tags that no cell could
// hold (more than ten bytes a character) is damage in any part, refused at once rather than kept
// whole by the XML reader; so is a tag too long or with too many attributes for any workbook.
// Texts a cell can hold, however they are written, are read.
TEST_F(SpreadsheetTest, TextsAndTagsNoWorkbookHoldsAreRefused)
{
    const QByteArray cell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    const QByteArray number = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const QByteArray longest(32767, 'x');
    const QByteArray tooLong(32767 * 10 + 1, 'x');
    const QByteArray workbook = "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets>";
    const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>";
    auto withWorkbook = [&](const QByteArray &workbookTail) {
        return Package({{"xl/workbook.xml", workbook + workbookTail + "</workbook>"},
                        {"xl/_rels/workbook.xml.rels", rels},
                        {"xl/s.xml", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>"}});
    };
    auto withStyles = [&](const QByteArray &styles) {
        return Package({{"xl/workbook.xml", workbook + "</workbook>"},
                        {"xl/_rels/workbook.xml.rels", rels},
                        {"xl/styles.xml", styles},
                        {"xl/s.xml", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>"}});
    };
    // Parts may be written in UTF-16, where a character of the text takes two bytes and may hold
    // a byte that reads as a quote or a bracket.
    auto utf16Strings = [&](const QString &strings) {
        QByteArray xml("\xFF\xFE", 2);
        for (const QChar ch : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + strings)
            xml += QByteArray(1, char(ch.unicode() & 0xFF)) + char(ch.unicode() >> 8);
        return Package({{"xl/workbook.xml", workbook + "</workbook>"},
                        {"xl/_rels/workbook.xml.rels", rels},
                        {"xl/sharedStrings.xml", xml},
                        {"xl/s.xml", "<worksheet><sheetData>" + cell + "</sheetData></worksheet>"}});
    };
    const QString quoteBytes = QString(QChar(0x4E22)) + QChar(0x3C3E) + QChar(0x223D); // 22 4E, 3E 3C, 3D 22
    QByteArray attributes;
    for (int i = 0; i < 256; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"a=b\"";
    const struct {
        const char *what;
        QByteArray archive;
        const char *shown; // the first cell when read
        const char *reason; // "" when the workbook reads
    } cases[] = {
        {"a shared string of 32,767 characters", XlsxArchive(cell, "<si><t>" + longest + "</t></si>").bytes(), "", ""},
        {"32,767 characters each written as an escape",
         XlsxArchive(cell, "<si><t>" + Repeated("_x000D_", 32767) + "</t></si>").bytes(), "", ""},
        {"32,767 characters each written in ten bytes",
         XlsxArchive(cell, "<si><t>" + Repeated("&#x000041;", 32767) + "</t></si>").bytes(), "", ""},
        {"a UTF-16 part: 32,767 characters each written in ten",
         utf16Strings("<sst><si><t a=\"" + quoteBytes + "\">" + QString::fromLatin1(Repeated("&#x000041;", 32767)) + "</t></si></sst>"),
         "", ""},
        {"a UTF-16 part: text too long for any cell",
         utf16Strings("<sst><si><t a=\"" + quoteBytes + "\">" + QString(32767 * 10 + 1, quoteBytes.at(0)) + "</t></si></sst>"), "",
         "xl/sharedStrings.xml holds a text"},
        {"long runs of a rich string, each within a cell's length",
         XlsxArchive(cell, "<si><r><t>" + longest + "</t></r><r><t>" + longest + "</t></r></si>").bytes(), "", ""},
        {"quotes and brackets in comments, instructions and values before a long text",
         XlsxArchive(cell, "<!-- it's \"a\" > --><?note don't ' \"?><si><t a=\"'>\"><![CDATA[ ' \" ]]>" + tooLong + "</t></si>")
             .bytes(),
         "", "xl/sharedStrings.xml holds a text"},
        {"an unused shared string too long for any cell", XlsxArchive(cell, "<si><t>" + tooLong + "</t></si>").bytes(), "",
         "xl/sharedStrings.xml holds a text"},
        {"a value in the sheet", XlsxArchive("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + tooLong + "</v></c></row>").bytes(), "",
         "xl/s.xml holds a text"},
        {"an inline string", XlsxArchive("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + tooLong + "</t></is></c></row>").bytes(),
         "", "xl/s.xml holds a text"},
        {"text in a section the reader passes over", XlsxArchive(number + "</sheetData><x>" + tooLong + "</x><sheetData>").bytes(),
         "", "xl/s.xml holds a text"},
        {"a CDATA section", XlsxArchive(cell, "<si><t><![CDATA[" + tooLong + "]]></t></si>").bytes(), "",
         "xl/sharedStrings.xml holds a text"},
        {"text in the workbook part", withWorkbook("<definedNames><definedName>" + tooLong + "</definedName></definedNames>"), "",
         "xl/workbook.xml holds a text"},
        {"a number format of 4 MB", withStyles("<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00;"
                                               + QByteArray(4 << 20, '0') + "\"/></numFmts></styleSheet>"),
         "1", ""},
        {"a number format longer than any tag",
         withStyles("<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"" + QByteArray((8 << 20) + 1, '0')
                    + "\"/></numFmts></styleSheet>"),
         "", "xl/styles.xml holds a tag"},
        {"a comment longer than any tag", XlsxArchive(number + "<!--" + QByteArray(8 << 20, 'c') + "-->").bytes(), "",
         "xl/s.xml holds a tag"},
        {"256 attributes", XlsxArchive("<row r=\"1\"><c" + attributes + "><v>1</v></c></row>").bytes(), "1", ""},
        {"257 attributes", XlsxArchive("<row r=\"1\"><c" + attributes + " b=\"1\"><v>1</v></c></row>").bytes(), "",
         "xl/s.xml holds an element with more than 256 attributes"},
    };
    for (const auto &c : cases) {
        TSpreadsheet book;
        const bool read = book.OpenXlsxBytes(c.archive);
        EXPECT_EQ(read, *c.reason == 0) << c.what << ": " << book.Error().toStdString();
        EXPECT_TRUE(book.Error().contains(QLatin1String(c.reason))) << c.what << ": " << book.Error().toStdString();
        if (read) {
            ASSERT_FALSE(book.Rows().isEmpty()) << c.what;
            if (*c.shown != 0) {
                EXPECT_EQ(book.Rows().at(0).value(0).toStdString(), c.shown) << c.what;
            }
        }
    }

    // The longest string a cell holds reaches the cell whole.
    TSpreadsheet book;
    ASSERT_TRUE(book.OpenXlsxBytes(XlsxArchive(cell, "<si><t>" + longest + "</t></si>").bytes())) << book.Error().toStdString();
    EXPECT_EQ(book.Rows(), QList<QStringList>({{QString::fromLatin1(longest)}}));
}

// A date cell (t="d") holds an ISO 8601 date and time: it is shown in its cell's number format
// (a built-in date form when the cell has none), and text that is no date stays as it is written.
TEST_F(SpreadsheetTest, DateCellsAreShownInTheirFormat)
{
    const QByteArray sheet =
        "<worksheet><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"d\" s=\"1\"><v>2024-01-15T00:00:00</v></c>"
        "<c r=\"B1\" t=\"d\" s=\"2\"><v>2024-01-15T13:45:00Z</v></c>"
        "<c r=\"C1\" t=\"d\" s=\"1\"><v>2024-01-15</v></c>"
        "<c r=\"D1\" t=\"d\" s=\"2\"><v>2024-01-15T23:59:59.999</v></c>"
        "<c r=\"E1\" t=\"d\"><v>2024-01-15T00:00:00</v></c>"
        "<c r=\"F1\" t=\"d\" s=\"0\"><v>2024-01-15T06:30:00</v></c>"
        "<c r=\"G1\" t=\"d\" s=\"2\"><v>15.01.2024</v></c>"
        "<c r=\"H1\" t=\"d\" s=\"3\"><v>2024-01-15T12:00:00</v></c>"
        "<c r=\"I1\" t=\"d\"><v>13:45:10</v></c>"
        "<c r=\"J1\" t=\"d\" s=\"1\"><v>2024-02-30</v></c>"
        "</row></sheetData></worksheet>";
    const QByteArray styles = Styles("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm\"/>"
                                     "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/>",
                                     {0, 14, 164, 165});
    for (bool date1904 : {false, true}) {
        const QByteArray workbook = "<workbook xmlns:r=\"urn:r\"><workbookPr date1904=\"" + QByteArray(date1904 ? "1" : "0")
                                    + "\"/><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
        TSpreadsheet book;
        ASSERT_TRUE(book.OpenXlsxBytes(Package({{"xl/workbook.xml", workbook},
                                                {"xl/_rels/workbook.xml.rels", Relationships({{"worksheet", "s.xml"}})},
                                                {"xl/styles.xml", styles},
                                                {"xl/s.xml", sheet}})))
            << book.Error().toStdString();
        // The date shown is the same in both date systems; the number behind it is not.
        EXPECT_EQ(Text(book.Rows()), Text({{"1/15/2024", "2024-01-15 13:45", "1/15/2024", "2024-01-16 00:00",
                                                    "1/15/2024", "1/15/2024 6:30", "15.01.2024",
                                                    date1904 ? "43844.50" : "45306.50", "13:45:10", "2024-02-30"}}))
            << date1904;
    }
}

// The calendar ends on 9999-12-31 in either date system. A serial past it (in the 1904 system
// counted from 1904, so 2,958,465 lies four years past it) shows its number in every date format,
// those naming months and days too; the last day itself is a date.
TEST_F(SpreadsheetTest, DatesPastTheCalendarsEndShowTheirNumber)
{
    using WorkbookFixtures::Formatted;
    const QStringList codes{QStringLiteral("mmmmm"), QStringLiteral("mmm"), QStringLiteral("mmmm"),
                            QStringLiteral("dddd, mmmm d, yyyy"), QStringLiteral("ddd d-mmm-yy"), QStringLiteral("yyyy-mm-dd")};
    auto row = [&codes](double value) {
        QList<Cell> cells;
        for (const QString &code : codes)
            cells.append(Formatted{value, code});
        return cells;
    };
    auto shown = [&codes](const char *text) { return QStringList(codes.size(), QString::fromLatin1(text)); };
    const QStringList lastDay{"D", "Dec", "December", "Friday, December 31, 9999", "Fri 31-Dec-99", "9999-12-31"};
    for (bool date1904 : {false, true}) {
        const double last = date1904 ? 2957003 : 2958465;
        const Sheet sheet{row(last), row(last + 1), row(2958465), row(2958465.75), row(1e9)};
        const QList<QStringList> expected{lastDay,
                                          shown(date1904 ? "2957004" : "2958466"),
                                          date1904 ? shown("2958465") : lastDay,
                                          date1904 ? shown("2958465.75") : lastDay,
                                          shown("1000000000")};
        TSpreadsheet xls, xlsx;
        ASSERT_TRUE(xls.Open(Write(QStringLiteral("far.xls"), WorkbookFixtures::XlsBook({sheet}, 0, date1904))))
            << xls.Error().toStdString();
        ASSERT_TRUE(xlsx.OpenXlsxBytes(WorkbookFixtures::XlsxFile({sheet}, 0, true, date1904))) << xlsx.Error().toStdString();
        EXPECT_EQ(Text(xls.Rows()), Text(expected)) << date1904;
        EXPECT_EQ(Text(xlsx.Rows()), Text(expected)) << date1904;
    }
}

// A formula cell shows the result stored with it. One written without a result (as a library
// writes formulas it does not work out) has nothing to show: its row cannot be read, and the
// workbook is not read whole rather than read with an empty cell where an amount stood. An empty
// text result is a result.
TEST_F(SpreadsheetTest, AFormulaWithoutItsStoredResultMakesItsRowUnreadable)
{
    using WorkbookFixtures::Formula;
    using WorkbookFixtures::NoResult;
    const Sheet sheet = {
        {QStringLiteral("!TRNS"), QStringLiteral("DATE"), QStringLiteral("AMOUNT")},
        {QStringLiteral("TRNS"), QStringLiteral("1/15/2024"), Formula{QStringLiteral("-12.5"), NoResult{}}},
        {QStringLiteral("SPL"), QStringLiteral("1/15/2024"), Formula{QStringLiteral("C2*2"), NoResult{}}},
    };
    TSpreadsheet xls, xlsx;
    EXPECT_FALSE(xlsx.OpenXlsxBytes(WorkbookFixtures::XlsxFile({sheet})));
    EXPECT_FALSE(xls.Open(Write(QStringLiteral("formulas.xls"), WorkbookFixtures::XlsFile(sheet))));
    for (const TSpreadsheet *book : {&xlsx, &xls}) {
        EXPECT_EQ(book->Damage().toStdString(),
                  "row 2 cannot be read: cell C2 holds a formula without a stored value (2 rows cannot be read)");
        EXPECT_TRUE(book->Error().contains(book->Damage())) << book->Error().toStdString();
        EXPECT_TRUE(book->Rows().isEmpty());
    }

    // Cells of an XLSX sheet, each in a row of its own after a readable first row.
    const struct {
        const char *cell;
        const char *shown; // nullptr: the row cannot be read
    } cases[] = {
        {"<c r=\"B2\"><f>C2*2</f></c>", nullptr},
        {"<c r=\"B2\"><f>C2*2</f><v/></c>", nullptr},
        {"<c r=\"B2\" t=\"n\"><f t=\"shared\" si=\"0\"/></c>", nullptr},
        {"<c r=\"B2\" t=\"b\"><f>1&gt;0</f><v></v></c>", nullptr},
        {"<c r=\"B2\" t=\"str\"><f>A1&amp;\"x\"</f></c>", nullptr},
        {"<c r=\"B2\" t=\"str\"><f>IF(1,\"\",\"x\")</f><v></v></c>", "TRNS"}, // (the row ends at its last text)
        {"<c r=\"B2\"><f>C2*2</f><v>-25</v></c>", "TRNS|-25"},
        {"<c r=\"B2\" t=\"b\"><f>1&gt;0</f><v>1</v></c>", "TRNS|TRUE"},
        {"<c r=\"B2\"><v></v></c>", "TRNS"}, // an empty cell without a formula is only empty
    };
    for (const auto &c : cases) {
        const QByteArray sheetXml = QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>!TRNS</t>"
                                               "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>TRNS</t></is></c>")
                                    + c.cell + "</row></sheetData></worksheet>";
        TSpreadsheet book;
        const bool read = book.OpenXlsxBytes(Package({{"xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/>"
                                                                         "</sheets></workbook>"},
                                                      {"xl/_rels/workbook.xml.rels", Relationships({{"worksheet", "s.xml"}})},
                                                      {"xl/s.xml", sheetXml}}));
        if (c.shown) {
            EXPECT_TRUE(read) << c.cell << ": " << book.Error().toStdString();
            EXPECT_EQ(Text(book.Rows()), std::string("!TRNS\n") + c.shown) << c.cell;
        } else {
            EXPECT_FALSE(read) << c.cell;
            EXPECT_EQ(book.Damage().toStdString(), "row 2 cannot be read: cell B2 holds a formula without a stored value")
                << c.cell;
        }
    }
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
    // Never through a link, whether it leads to a file or nowhere yet.
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.txt"));
    for (const QString &target : {out, nowhere}) {
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_FALSE(SaveAnsiLines(link, {QStringLiteral("x")}));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(Read(out), QByteArray("\x80 ?\r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// The IIF text goes to a name that another user keeps exchanging between a regular file and a
// link to a file of the writer's: it lands at the name or not at all, never at the link's target.
TEST_F(SpreadsheetTest, AnIifNameExchangedWithALinkMeanwhileNeverLeadsTheTextElsewhere)
{
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = Write(QStringLiteral("profile.sh"), "echo mine\n");
    const QString out = shared + QStringLiteral("/book.IIF");
    const QString bait = shared + QStringLiteral("/bait.IIF");
    ASSERT_TRUE(QFile::link(victim, bait));
    Write(QStringLiteral("shared/book.IIF"), "old");

    int written = 0;
    int attempts = 0;
    {
        const NameExchanger other(out, bait, victim);
        attempts = RunRacedAttempts(
            2000, 20000, [&] { written += SaveAnsiLines(out, {QStringLiteral("!TRNS\tDATE"), QStringLiteral("x;touch p;#")}); },
            [&] { return Read(victim) != QByteArray("echo mine\n"); });
        EXPECT_EQ(other.firstError(), 0);
    }
    EXPECT_EQ(Read(victim), QByteArray("echo mine\n")) << "after " << attempts << " writes";
    EXPECT_GT(written, 0);
    for (const QString &name : {out, bait}) {
        if (QFileInfo(name).isSymLink())
            EXPECT_EQ(QFileInfo(name).symLinkTarget(), victim);
        else
            EXPECT_TRUE(Read(name) == "old" || Read(name) == "!TRNS\tDATE\r\nx;touch p;#\r\n") << Read(name).constData();
    }
}

// A formula's text result comes in a STRING record after the formula's shared or array formula
// record, if it has one: the text is the formula's all the same.
TEST_F(SpreadsheetTest, AFormulasTextAfterItsSharedOrArrayFormulaIsKept)
{
    using WorkbookFixtures::Formula;
    const Sheet sheet = {{QStringLiteral("TRNS"), Formula{QStringLiteral("A1&\"x\""), QStringLiteral("TRNSx")}, 2.0}};
    const QByteArray plain = WorkbookFixtures::detail::WorkbookStream({sheet}, 0);
    QByteArray result; // the formula's STRING record
    WorkbookFixtures::detail::Record(result, 0x0207,
                                     WorkbookFixtures::detail::UnicodeString(QStringLiteral("TRNSx"), false));
    const qsizetype string = plain.indexOf(result);
    ASSERT_GT(string, 0);
    const struct {
        const char *what;
        QList<std::pair<quint16, int>> between; // record type, size
    } cases[] = {
        {"shared formula (SHRFMLA)", {{0x04BC, 10}}},
        {"array formula (ARRAY)", {{0x0221, 14}}},
    };
    for (const auto &c : cases) {
        QByteArray record;
        for (const auto &[type, size] : c.between)
            WorkbookFixtures::detail::Record(record, type, QByteArray(size, '\0'));
        QByteArray stream = plain;
        stream.insert(string, record);
        TSpreadsheet book;
        ASSERT_TRUE(book.Open(Write(QStringLiteral("formula.xls"), WorkbookFixtures::CompoundFile(stream))))
            << c.what << ": " << book.Error().toStdString();
        EXPECT_EQ(Text(book.Rows()), "TRNS|TRNSx|2") << c.what;
    }
}

// A stream's sectors need not follow each other in the file: sectors in rising order with others
// between them are read one by one, never as one run over what lies between.
TEST_F(SpreadsheetTest, AStreamWhoseSectorsLieApartReadsTheSame)
{
    const QByteArray book = WorkbookFixtures::XlsFile(IifSheet());
    const auto u32 = [](const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    const quint32 fatSectors = u32(book, 0x2C);
    const quint32 dirSector = u32(book, 0x30);
    const quint32 streamSectors = dirSector - fatSectors;
    const auto sector = [&](quint32 k) { return book.mid(512 * qsizetype(k + 1), 512); };
    // The stream's sector k moves to fatSectors + 2k, a sector of other bytes after each.
    const quint32 newDir = fatSectors + 2 * streamSectors;
    ASSERT_LE(newDir + 1, fatSectors * 128);
    QByteArray header = book.left(512);
    qToLittleEndian(newDir, header.data() + 0x30);
    QByteArray fat;
    for (quint32 k = 0; k < fatSectors * 128; ++k) {
        quint32 next = 0xFFFFFFFF; // free
        if (k < fatSectors)
            next = 0xFFFFFFFD; // the table's own
        else if (k < newDir && (k - fatSectors) % 2 == 0)
            next = k + 2 < newDir ? k + 2 : 0xFFFFFFFE;
        else if (k == newDir)
            next = 0xFFFFFFFE;
        char raw[4];
        qToLittleEndian(next, raw);
        fat.append(raw, 4);
    }
    QByteArray spread = header + fat;
    for (quint32 k = 0; k < streamSectors; ++k)
        spread += sector(fatSectors + k) + QByteArray(512, char(0xFF));
    spread += sector(dirSector);

    TSpreadsheet adjacent, apart;
    ASSERT_TRUE(adjacent.Open(Write(QStringLiteral("adjacent.xls"), book))) << adjacent.Error().toStdString();
    ASSERT_TRUE(apart.Open(Write(QStringLiteral("apart.xls"), spread))) << apart.Error().toStdString();
    EXPECT_EQ(Text(apart.Rows()), Text(adjacent.Rows()));
}

} // namespace
