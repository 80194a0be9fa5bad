// Spreadsheet workbooks: XLS files read through FreeXL, format told by content, rows written as
// tab-delimited ANSI lines.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Spreadsheet.h"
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
    EXPECT_EQ(Read(out), QByteArray("!TRNS\tDATE\tACCNT\tAMOUNT\r\n"
                                    "TRNS\t1/15/2024\tCaf\xE9\t-12.5\r\n"
                                    "SPL\t\t\"Food, \"\"fresh\"\"\"\t12.5\r\n"
                                    "\r\n"
                                    "ENDTRNS\t3\t1e+20\r\n"));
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
