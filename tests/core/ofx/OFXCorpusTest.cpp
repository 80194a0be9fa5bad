// Every OFX-family file of the shared corpus of real statements: read without crash or hang,
// and the transactions read equal the transaction aggregates of the file, counted here on the
// raw text independently of the reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <vector>

#include "tests/support/CoreState.h"
#include "tests/support/Corpus.h"
#include "core/text/CodePage.h"
#include "core/ofx/OFXReader.h"
#include "core/model/ParsedTransaction.h"
#include "core/dates/RegionalSettings.h"

namespace {

QString CorpusDir()
{
    return StatementCorpusDir();
}

QStringList OfxFamilyFiles()
{
    return StatementCorpusFiles({QStringLiteral("ofx"), QStringLiteral("qfx"), QStringLiteral("ofc")});
}

QString Relative(const QString &path)
{
    return QDir(CorpusDir()).relativeFilePath(path);
}

QStringList LinesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return SplitLines(DecodeStatementBytes(f.readAll()));
}

// The transaction aggregates written in the file after its start marker: bank and card
// transactions (<STMTTRN>, also inside <INVBANKTRAN>) and the investment transactions.
int CountTransactionAggregates(const QStringList &lines)
{
    const QString text = lines.join(QLatin1Char('\n'));
    qsizetype start = text.indexOf(QLatin1String("<OFX>"));
    if (start < 0)
        start = text.indexOf(QLatin1String("<OFC>"));
    if (start < 0)
        return 0;
    static const QRegularExpression aggregate(
        QStringLiteral("<(STMTTRN|BUYDEBT|BUYMF|BUYOPT|BUYOTHER|BUYSTOCK|CLOSUREOPT|INCOME|INVEXPENSE|"
                       "JRNLFUND|JRNLSEC|MARGININTEREST|REINVEST|RETOFCAP|SELLDEBT|SELLMF|SELLOPT|"
                       "SELLOTHER|SELLSTOCK|SPLIT|TRANSFER)>"),
        QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    auto it = aggregate.globalMatch(text, start);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

struct Read {
    int result = 0;
    bool hung = false;
    std::vector<TParsedTransaction *> handed;
};

Read ReadFile(const QStringList &lines, const QString &path)
{
    Read r;
    qint64 chars = 0;
    for (const QString &l : lines)
        chars += l.size() + 1;
    // Each read step consumes text, a line or a token: far fewer steps than this mean progress.
    const qint64 bound = 4 * chars + 4 * lines.size() + 1000;
    qint64 steps = 0;
    r.result = TOFXParser::ParseStrings(
        lines, path,
        [&](int mode, int) {
            if (mode != lmProgress)
                return true;
            if (++steps > bound) {
                r.hung = true;
                return false;
            }
            return true;
        },
        [&](TParsedTransaction *T) { r.handed.push_back(T); });
    return r;
}

class OFXCorpusTest : public CoreStateTest
{
protected:
    void SetUp() override
    {
        CoreStateTest::SetUp();
        if (const std::string missing = MissingCorpusReason(); !missing.empty())
            GTEST_SKIP() << missing;
    }
};

// Files whose reading legitimately differs from the aggregate count, with the reason.
struct Difference {
    int read;
    const char *reason;
};

const QHash<QString, Difference> &KnownDifferences()
{
    static const QHash<QString, Difference> table = {
        {QStringLiteral("libofx/null-ptr-deref-1.ofx"),
         {0, "malformed fragment: its STMTTRN stands outside any statement, where nothing is read"}},
        {QStringLiteral("libofx/use-after-free.ofx"),
         {0, "malformed fragment: the one STMTTRN is cut off before it ends"}},
        {QStringLiteral("oca-bank-statement-import/test_ofx_wrong.ofx"),
         {3, "a test file whose second STMTTRN has its date, amount and id inside a comment: without an "
             "amount it is damage, never a transaction"}},
    };
    return table;
}

TEST_F(OFXCorpusTest, EveryFileIsReadAndEveryTransactionAggregateGivesOneTransaction)
{
    const QStringList files = OfxFamilyFiles();
    ASSERT_GE(files.size(), 80) << "corpus not found at " << CorpusDir().toStdString();
    int total = 0;
    QSet<QString> seenDifferences;
    for (const QString &path : files) {
        const QString name = Relative(path);
        SCOPED_TRACE(name.toStdString());
        FreeProcessWideLists();
        const QStringList lines = LinesOf(path);
        const int expected = CountTransactionAggregates(lines);
        const Read r = ReadFile(lines, path);
        EXPECT_FALSE(r.hung);

        const auto known = KnownDifferences().constFind(name);
        if (known != KnownDifferences().constEnd()) {
            seenDifferences.insert(name);
            EXPECT_NE(known->read, expected) << "listed as a difference but reads as counted";
            EXPECT_EQ(r.result, known->read) << known->reason;
        } else {
            EXPECT_EQ(r.result, expected);
        }

        // Every transaction is handed over once, each with its own row, each on a live account
        // that came from this file.
        EXPECT_EQ(int(r.handed.size()), r.result);
        QSet<int> rows;
        for (const TParsedTransaction *T : r.handed) {
            rows.insert(T->Row());
            ASSERT_NE(T->Account(), nullptr);
            EXPECT_GE(AccountList().IndexOf(T->Account()), 0);
            EXPECT_EQ(T->Account()->FileName(), QFileInfo(path).fileName());
        }
        EXPECT_EQ(rows.size(), r.result);
        for (int i = 1; i <= r.result; ++i)
            EXPECT_TRUE(rows.contains(i)) << "row " << i;
        // No account is left behind empty.
        for (const TParsedAccount *a : AccountList())
            EXPECT_TRUE(a->HasTransactions());
        total += r.result;
    }
    EXPECT_EQ(seenDifferences.size(), KnownDifferences().size());
    EXPECT_GT(total, 300);
}

// A few files whose content is described in the corpus manifest.
TEST_F(OFXCorpusTest, SelectedFilesGiveTheirAccounts)
{
    struct Case {
        const char *file;
        int transactions;
        int accounts;
    };
    const Case cases[] = {
        {"libofx/ofx-2.1.1-sect-16.5.3.2.ofx", -1, 2}, // bank and card statement in one file
        {"ofxsharp/not-an-ofx-file.ofx", 0, 0},
        {"ofxparse/error_message.ofx", 0, 0},
        {"ofxparse/signon_fail.ofx", 0, 0},
        {"ofxparse/multiple_accounts.ofx", 0, 0},      // two statements without transactions
        {"ofxparse/td_ameritrade.ofx", 0, 0},          // positions only
        {"ofxparse/bank_small.ofx", 0, 0},
        {"jgnash/bank2.ofx", -1, 1},                  // transfer destinations stay in the account
        {"ofx-kit/bank_multi_currency.ofx", 2, 2},    // a dollar and a pound statement in one file
        {"beangulp/example.qbo", 23, 3},              // two bank statements and a card statement
        // 18 statements, five of them without transactions: those leave no account behind.
        {"ofx2ledger/AllMACUAccounts_2022.ofx", 3141, 13},
        {"ofx-parser-panteleyev/credit_no_bank.ofx", 0, 0}, // pending records (STMTTRNP) only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        FreeProcessWideLists();
        const QString path = CorpusDir() + "/" + c.file;
        ASSERT_TRUE(QFileInfo::exists(path));
        const QStringList lines = LinesOf(path);
        const Read r = ReadFile(lines, path);
        if (c.transactions >= 0)
            EXPECT_EQ(r.result, c.transactions);
        else
            EXPECT_GT(r.result, 0);
        EXPECT_EQ(AccountList().Count(), c.accounts);
    }
}

// Pairs of files holding one statement in two notations.
TEST_F(OFXCorpusTest, OneStatementInTwoNotationsReadsAlike)
{
    auto describe = [](const QString &file, bool withAmounts) {
        FreeProcessWideLists();
        const QString path = CorpusDir() + "/" + file;
        const Read r = ReadFile(LinesOf(path), path);
        QStringList rows;
        for (const TParsedTransaction *T : r.handed)
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(T->Date(), 0, 'f', 9)
                        .arg(withAmounts ? T->Amount() : 0.0, 0, 'f', 4)
                        .arg(T->Payee(), T->TransType(), T->AccountRawType())
                        .arg(T->AccountType());
        return rows;
    };
    // The same money-market statement as OFX 1.03 SGML and OFX 2.0.3 XML (generated amounts
    // and ids differ between the two, dates, names and types do not).
    const QStringList sgml = describe(QStringLiteral("ofxgo/moneymrkt1_v103.ofx"), false);
    EXPECT_EQ(sgml.size(), 3);
    EXPECT_EQ(sgml, describe(QStringLiteral("ofxgo/moneymrkt1_v203.ofx"), false));
    // The same XML statement with decimal points and with decimal commas.
    const QStringList points = describe(QStringLiteral("ofxtools/stmtrs.ofx"), true);
    EXPECT_FALSE(points.isEmpty());
    EXPECT_EQ(points, describe(QStringLiteral("ofxtools/stmtrs_euro.ofx"), true));
}

} // namespace
