// Every QIF file of the shared statement corpus is read without crash or hang, and the number
// of transactions read equals the number of records in its transaction lists, counted here
// independently of the reader.

#include "tests/core/qif/QIFTestSupport.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include "core/text/CodePage.h"

namespace {

// Records of the transaction and memorised lists: every group of value lines ended by "^", by
// a header or by the end of the text. Account blocks, category, security and the other named
// lists hold no transactions; a "!Type:Payee" list (finance-qif/test.qif has one) holds payee
// definitions, not transactions.
int CountTransactionRecords(const QStringList &lines)
{
    static const QStringList kNoTransactions{"CAT",    "CLASS",   "TAG",      "PRICES", "BUDGET",
                                             "INVITEM", "TEMPLATE", "SECURITY", "PAYEE"};
    bool inTransactions = false;
    bool open = false;
    int count = 0;
    auto endRecord = [&] {
        if (inTransactions && open)
            ++count;
        open = false;
    };
    for (const QString &raw : lines) {
        QString s = raw.trimmed();
        while (s.startsWith(u'^')) { // "^" may share its line with the next record's first line
            endRecord();
            s = s.mid(1).trimmed();
        }
        if (s.isEmpty())
            continue;
        if (s.startsWith(u'!')) {
            const QString header = s.mid(1).toUpper();
            if (header.startsWith(QStringLiteral("TYPE:"))) {
                endRecord();
                inTransactions = !kNoTransactions.contains(header.mid(5).trimmed());
            } else if (header == u"ACCOUNT" || header.startsWith(QStringLiteral("OPTION:")) ||
                       header.startsWith(QStringLiteral("CLEAR:"))) {
                endRecord();
                inTransactions = false;
            }
            continue;
        }
        if (inTransactions)
            open = true;
    }
    endRecord();
    return count;
}

// Files where the reader's count legitimately differs from the plain record count, with the
// reason.
const QMap<QString, QPair<int, QString>> kKnownDifferences{
    {QStringLiteral("moneyguru/autoswitch_none.qif"),
     {1, QStringLiteral("the last account's register follows its block without a type header")}},
    {QStringLiteral("moneyguru/quicken_split_duplicate.qif"),
     {2, QStringLiteral("the liability account's register follows its block without a type header")}},
    {QStringLiteral("moneyguru/missing_fields.qif"),
     {5, QStringLiteral("the register after the first block has no type header; the record after the second, "
                        "empty, block is not read")}},
};

// Files whose dates show two day/month orders, with how many records keep no date: one file is
// read in one order, and a date that cannot be read in it is none.
const QMap<QString, int> kUndatedRecords{
    {QStringLiteral("qifparse/date_format_error_02.qif"), 1}, // 13/01/2016, then 01/14/2016
    {QStringLiteral("moneyguru/missing_fields.qif"), 1},      // its record "No Date"
};

QStringList CorpusQifFiles()
{
    QStringList files;
    QDirIterator it(StatementCorpusDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QStringLiteral(".qif"), Qt::CaseInsensitive))
            files << f;
    }
    files.sort();
    return files;
}

class QifCorpusTest : public QifTest {};

} // namespace

TEST(QifCorpusCounterTest, CountsRecordsOfTransactionListsOnly)
{
    EXPECT_EQ(CountTransactionRecords(Lines("!Type:Cat\nNFood\n^\n!Account\nNA\nTBank\n^\n!Type:Bank\nD1/1/20\nT1\n^"
                                            "D1/2/20\nT2\n^\n\n^\n!Type:Memorized\nT3\n!Type:Prices\n\"X\",1\n^\n")),
              3);
}

TEST_F(QifCorpusTest, EveryCorpusFileIsReadWithEveryRecord)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    const QStringList files = CorpusQifFiles();
    ASSERT_FALSE(files.isEmpty()) << "no QIF statement in " << StatementCorpusDir().toStdString();
    for (const QString &path : files) {
        const QString name = QDir(StatementCorpusDir()).relativeFilePath(path);
        SCOPED_TRACE(name.toStdString());
        FreeProcessWideLists();
        TDateHelper::Reset();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = SplitLines(DecodeStatementBytes(f.readAll()));
        const QifReadResult r = ReadQif(lines, QifReadOptions().Currency("USD"));
        EXPECT_EQ(r.items.size() + r.memorized.size(), r.result);
        EXPECT_EQ(r.loads.last(), qMakePair(lmFinish, r.result));
        const int expected = kKnownDifferences.contains(name) ? kKnownDifferences.value(name).first
                                                               : CountTransactionRecords(lines);
        EXPECT_EQ(r.result, expected);
        RecordProperty(name.toStdString(), r.result);
        int undated = 0;
        for (const TParsedTransaction *t : r.items) {
            EXPECT_NE(t->Account(), nullptr);
            if (t->Date() <= 0) {
                EXPECT_TRUE(t->DateUnreadable());
                ++undated;
            }
        }
        EXPECT_EQ(undated, kUndatedRecords.value(name, 0));
        // Whatever was read can be written for every target.
        for (int target = 0; target < 17; ++target)
            EXPECT_FALSE(QIFFileLines(r.items, TQIFTarget(target), false, 2, 6, false).isEmpty() && !r.items.isEmpty());
    }
}

TEST_F(QifCorpusTest, DayFirstFilesAreReadDayFirstThroughout)
{
    // Each of these real files shows its day-first order in one date only, or in a few (a day
    // above 12 with a two-digit year); every other date of the file is read in that order as well.
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Case {
        const char *file;
        QList<TDateTime> dates;
    };
    const Case cases[] = {
        {"oca-bank-statement-import/test_qif_dmy.qif",
         {At13(2013, 8, 12), At13(2013, 8, 15), At13(2013, 3, 3), At13(2013, 3, 4), At13(2013, 3, 3)}},
        {"qif-ruby/3_records_dmyy.qif", {At13(2010, 1, 1), At13(2010, 6, 1), At13(2010, 12, 29)}},
        {"qifparse/date_format_05.qif", {At13(2016, 1, 2), At13(2015, 12, 13)}},
        {"rust-qif-parser/cic.qif",
         {At13(2020, 5, 19), At13(2020, 5, 26), At13(2020, 6, 2), At13(2020, 6, 5), At13(2020, 6, 9),
          At13(2020, 6, 9), At13(2020, 6, 15), At13(2020, 7, 2), At13(2020, 7, 7), At13(2020, 7, 9),
          At13(2020, 7, 9), At13(2020, 7, 13)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        FreeProcessWideLists();
        TDateHelper::Reset();
        QFile f(QDir(StatementCorpusDir()).filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QifReadResult r = ReadQif(SplitLines(DecodeStatementBytes(f.readAll())));
        ASSERT_EQ(r.items.size(), c.dates.size());
        for (int i = 0; i < r.items.size(); ++i)
            EXPECT_DOUBLE_EQ(r.items.at(i)->Date(), c.dates.at(i)) << "record " << i + 1;
    }
}
