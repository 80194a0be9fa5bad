// Small CSV statements in several languages and layouts, run from detection through reading to
// the written QIF, which reads back with the same count and sum.

#include <gtest/gtest.h>

#include <cmath>

#include "core/csv/CSVParser.h"
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "tests/core/csv/CSVTestSupport.h"

namespace {

// Expectations for one sample file: the separator, start line, header flag and review flag that
// detection must find, the column captions it must map, and the count, signed sum and first date
// that reading must give.
struct Fixture {
    const char *file;
    QChar separator;
    int startLine;
    bool hasHeader;
    // Expected value of ReadyWithoutReview; in the table below it is false only for the headerless
    // file, whose columns get generated names.
    bool ready;
    // Expected captions ("" = not mapped).
    const char *date, *memo, *amount, *in, *out, *name, *check, *balance, *type;
    int count;
    double sum;
    TDateTime firstDate; // date of the first transaction, without the time of day
};

// Captions are UTF-8 literals turned into QString with fromUtf8, so accented captions such as the
// French ones compare exactly. The French file's start line is 4 because its header follows a
// preamble, and the headerless file maps the generated names Field1 to Field3.
const Fixture Fixtures[] = {
    {"us_bank_comma.csv", ',', 1, true, true, "Date", "Description", "Amount", "", "", "", "", "Balance", "", 5, 2225.15,
     EncodeDate(2024, 1, 3)},
    {"de_bank_semicolon.csv", ';', 1, true, true, "Valutadatum", "Buchungstext", "Betrag", "", "", "", "", "", "", 4,
     2122.05, EncodeDate(2024, 1, 2)},
    {"fr_bank_preamble.csv", ';', 4, true, true, "Date", "Libellé", "", "Crédit", "Débit", "", "", "", "", 4, 2004.35,
     EncodeDate(2024, 1, 3)},
    {"uk_paid_out_in.csv", ',', 1, true, true, "Date", "Description", "", "Paid In", "Paid Out", "", "", "Balance", "", 5,
     1022.59, EncodeDate(2024, 1, 2)},
    {"tab_separated.tsv", '\t', 1, true, true, "Posted Date", "", "Amount", "", "", "Payee", "Check Number", "", "", 4,
     -279.58, EncodeDate(2024, 1, 4)},
    {"credit_card.csv", ',', 1, true, true, "Transaction Date", "Description", "Amount", "", "", "", "", "", "", 5, 420.32,
     EncodeDate(2024, 1, 2)},
    {"es_pipe.csv", '|', 1, true, true, "Fecha", "Concepto", "Importe", "", "", "", "", "Saldo", "", 4, 1077.91,
     EncodeDate(2024, 1, 5)},
    {"headerless_leading_blank.csv", ',', 1, false, false, "Field1", "Field2", "Field3", "", "", "", "", "", "", 4,
     1214.51, EncodeDate(2024, 1, 5)},
};

// Adds the signed Amount of each transaction; the test compares this sum within 0.005, so
// floating-point drift below half a cent still passes.
double Sum(const QList<TParsedTransaction *> &list)
{
    double sum = 0;
    for (const TParsedTransaction *t : list)
        sum += t->Amount();
    return sum;
}

// Empty subclass of the shared CSVTest base; it only gives these tests their suite name.
class CSVFixturesTest : public CSVTest
{
};

TEST_F(CSVFixturesTest, DetectReadWriteAndReadBack)
{
    // Called once, before any fixture is written as QIF with a TQIFTarget.
    FillQIFTargets(nullptr);
    for (const Fixture &f : Fixtures) {
        // All fixtures run inside one test, so each failure message is labelled with the file it
        // came from.
        SCOPED_TRACE(f.file);
        // Both resets run for every fixture, so nothing that detecting or reading the previous
        // file left behind can change how the next one is detected or read.
        ResetCoreState();
        ResetCSVSeparators();
        QStringList lines = CSVFixtureLines(QString::fromUtf8(f.file));
        // An unreadable or empty fixture ends the whole test here, not only this iteration.
        ASSERT_FALSE(lines.isEmpty());

        TCSVConfig c;
        // Detection fills c from the text alone, given the current date format; nothing is set in
        // c beforehand.
        DetectCSVConfig(lines, TDateHelper::GetCurrentDateFormat(), c);
        EXPECT_EQ(c.CFieldSeparator, f.separator);
        EXPECT_EQ(c.StartLine, f.startLine);
        EXPECT_EQ(c.CHasHeader, f.hasHeader);
        EXPECT_EQ(c.ReadyWithoutReview, f.ready);
        EXPECT_EQ(c.DateField, QString::fromUtf8(f.date));
        EXPECT_EQ(c.MemoField, QString::fromUtf8(f.memo));
        EXPECT_EQ(c.AmountField, QString::fromUtf8(f.amount));
        EXPECT_EQ(c.AmountInField, QString::fromUtf8(f.in));
        EXPECT_EQ(c.AmountOutField, QString::fromUtf8(f.out));
        EXPECT_EQ(c.NameField, QString::fromUtf8(f.name));
        EXPECT_EQ(c.CheckField, QString::fromUtf8(f.check));
        EXPECT_EQ(c.BalanceField, QString::fromUtf8(f.balance));
        EXPECT_EQ(c.ColumnTypeField, QString::fromUtf8(f.type));

        QList<TParsedTransaction *> list;
        const int count = ParseCSVStatement(lines, c, nullptr, &list, nullptr, nullptr, QString());
        EXPECT_EQ(count, f.count);
        // ASSERT rather than EXPECT, so list.first() below is never called on an empty list.
        ASSERT_EQ(list.size(), f.count);
        EXPECT_NEAR(Sum(list), f.sum, 0.005);
        // DateOf drops the time of day that reading attaches to each date, so only the calendar
        // day is compared.
        EXPECT_EQ(DateOf(list.first()->Date()), f.firstDate);

        // The QIF text is built in memory for one named target and is never written to disk.
        const QStringList qif = QIFFileLines(list, TQIFTarget(TQIFParser::TargetQuicken2018Win), false, 2, 6, false);
        QList<TParsedTransaction *> back;
        // The progress callback always answers true, and every transaction read back is collected
        // in back.
        TQIFParser::ParseStrings(qif, QStringLiteral("out.qif"), [](int, int) { return true; },
                                 [&](TParsedTransaction *t) { back.append(t); }, nullptr, nullptr, nullptr, QString(),
                                 QString());
        // The round trip must keep both the number of transactions and their signed total.
        EXPECT_EQ(back.size(), f.count);
        EXPECT_NEAR(Sum(back), f.sum, 0.005);
    }
}

// Two blank lines and two preamble lines come before the header. StartLine is expected to be 3 and
// not 5, so detection counts lines only after the leading blanks are skipped, as the reader does.
TEST_F(CSVFixturesTest, DetectionSkipsLeadingBlankLinesLikeTheReader)
{
    QStringList lines{QString(), QStringLiteral("  "), QStringLiteral("Statement"), QStringLiteral("Period January"),
                      QStringLiteral("Date,Description,Amount"), QStringLiteral("01/02/2024,Coffee,-3.00"),
                      QStringLiteral("01/03/2024,Book,-12.00")};
    const QStringList original = lines;
    TCSVConfig c;
    DetectCSVConfig(lines, TDateHelper::GetCurrentDateFormat(), c);
    // Detection takes the lines by reference but must leave them unchanged; ParseCSVStatement, by
    // contrast, removes blank lines in place.
    EXPECT_EQ(lines, original); // the caller's text is left alone
    EXPECT_EQ(c.StartLine, 3);
    EXPECT_TRUE(c.CHasHeader);
    QList<TParsedTransaction *> list;
    // With the same StartLine the reader skips the same blanks, reads the two data rows and takes
    // "Coffee" from the first one.
    EXPECT_EQ(ParseCSVStatement(lines, c, nullptr, &list, nullptr, nullptr, QString()), 2);
    EXPECT_EQ(list.first()->Memo(), QStringLiteral("Coffee"));
}

} // namespace
