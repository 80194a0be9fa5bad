// Whether the OFX reader calls a text whole: a file cut anywhere (between statements, inside the
// sign-on, inside a security list, inside a tag) is not, whatever it still holds; a file that
// ends after its last message set is; an amount in a transaction list outside any transaction
// tells of a damaged start tag. Every real statement of the shared corpus, cut at many places,
// is never called whole when the cut took a transaction, a statement or a security away.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

#include "core/model/ParsedTransaction.h"
#include "core/ofx/OFXReader.h"
#include "core/text/CodePage.h"
#include "tests/support/CoreState.h"
#include "tests/support/Corpus.h"

namespace {

using OFXCompletenessTest = CoreStateTest;

struct Reading {
    int transactions = 0;
    int accounts = 0;
    int securities = 0;
    StatementReadOutcome outcome;
};

// Reads lines, counts what the read left behind, and frees it.
Reading ReadLines(const QStringList &lines, const QString &fileName = QStringLiteral("s.ofx"))
{
    Reading r;
    r.transactions = TOFXParser::ParseStrings(
        lines, fileName, [](int, int) { return true; }, [](TParsedTransaction *) {}, &r.outcome);
    r.accounts = AccountList().Count();
    r.securities = SecurityListIfExists() ? SecurityListIfExists()->Count() : 0;
    FreeProcessWideLists();
    return r;
}

Reading ReadText(const QString &text)
{
    return ReadLines(SplitLines(text));
}

const char kSignOn[] = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
                       "<SEVERITY>INFO</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n";
const char kBankStatement[] =
    "<STMTTRNRS><TRNUID>1<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>%1<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240101<DTEND>20240105\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240103<TRNAMT>7.50<FITID>2<NAME>Refund</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20240105</LEDGERBAL>"
    "<AVAILBAL><BALAMT>90.00<DTASOF>20240105</AVAILBAL></STMTRS></STMTTRNRS>\n";

QString Bank(const char *account)
{
    return QString::fromLatin1(kBankStatement).arg(QLatin1String(account));
}

QString BankFile(const QString &statements)
{
    return QString::fromLatin1(kSignOn) + QStringLiteral("<BANKMSGSRSV1>\n") + statements +
           QStringLiteral("</BANKMSGSRSV1>\n");
}

const char kInvestment[] =
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20240105<CURDEF>USD"
    "<INVACCTFROM><BROKERID>b.com<ACCTID>X-1</INVACCTFROM>\n"
    "<INVTRANLIST><DTSTART>20240101<DTEND>20240105\n"
    "<BUYSTOCK><INVBUY><INVTRAN><FITID>T1<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP"
    "</SECID><UNITS>10<UNITPRICE>50<COMMISSION>5<TOTAL>-505<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY>"
    "<BUYTYPE>BUY</BUYSTOCK>\n"
    "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240104<TRNAMT>1000<FITID>T2</STMTTRN>"
    "<SUBACCTFUND>CASH</INVBANKTRAN>\n"
    "</INVTRANLIST>\n"
    "<INVPOSLIST><POSSTOCK><INVPOS><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><HELDINACCT>CASH<POSTYPE>LONG"
    "<UNITS>10<UNITPRICE>51<MKTVAL>510<DTPRICEASOF>20240105</INVPOS></POSSTOCK></INVPOSLIST>\n"
    "<INVBAL><AVAILCASH>495<MARGINBALANCE>0<SHORTBALANCE>0</INVBAL>\n"
    "<INV401KBAL><CASHBAL>1<PRETAX>2<TOTAL>3</INV401KBAL>\n"
    "</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\n";
const char kSecurities[] = "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP"
                           "</SECID><SECNAME>Acme<TICKER>ACME</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1>\n";

TEST_F(OFXCompletenessTest, AFileIsWholeOnlyWhenItsStructureHasClosed)
{
    const QString twoStatements = BankFile(Bank("1") + Bank("2"));
    const QString investment = QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities);
    // The same statements in the XML form, whose root always closes.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" "
                                       "VERSION=\"211\" SECURITY=\"NONE\"?>\n") +
                        twoStatements.mid(twoStatements.indexOf(QLatin1String("<OFX>")));
    const struct {
        const char *name;
        QString text;
        int transactions;
        bool complete;
    } cases[] = {
        {"root closed", twoStatements + QStringLiteral("</OFX>\n"), 4, true},
        {"no root close after the last message set", twoStatements, 4, true},
        {"no root close, no line break at the end", twoStatements.chopped(1), 4, true},
        {"cut after the first statement", QString::fromLatin1(kSignOn) + QStringLiteral("<BANKMSGSRSV1>\n") + Bank("1"),
         2, false},
        {"cut inside the sign-on", QString::fromLatin1(kSignOn).left(120), 0, false},
        {"cut after the sign-on", QString::fromLatin1(kSignOn), 0, false},
        {"cut inside the last closing tag", twoStatements.left(twoStatements.size() - 5), 4, false},
        {"cut inside the root's closing tag", twoStatements + QStringLiteral("</OF"), 4, false},
        {"investment statement with its securities, root closed", investment + QStringLiteral("</OFX>"), 2, true},
        {"investment statement with its securities, no root close", investment, 2, true},
        {"investment statement cut before its security list",
         QString::fromLatin1(kSignOn) + QLatin1String(kInvestment), 2, false},
        {"investment statement cut inside its security list", investment.left(investment.indexOf("<SECNAME>")), 2,
         false},
        {"security list before the statement, no root close",
         QString::fromLatin1(kSignOn) + QLatin1String(kSecurities) + QLatin1String(kInvestment), 2, true},
        {"OFC closed", QStringLiteral("<OFC><ACCTSTMT><STMTRS><STMTTRN><DTPOSTED>20240102<TRNAMT>2</STMTTRN></STMTRS>"
                                      "</ACCTSTMT></OFC>"),
         1, true},
        {"OFC cut", QStringLiteral("<OFC><ACCTSTMT><STMTRS><STMTTRN><DTPOSTED>20240102<TRNAMT>2</STMTTRN></STMTRS>"), 1,
         false},
        {"XML form, root closed", xml + QStringLiteral("</OFX>\n"), 4, true},
        {"XML form cut after its last message set", xml, 4, false},
        {"two roots, both closed", twoStatements + QStringLiteral("</OFX>\n<OFX><BANKMSGSRSV1>") + Bank("3") +
                                       QStringLiteral("</BANKMSGSRSV1></OFX>"),
         6, true},
        {"two roots, the second cut", twoStatements + QStringLiteral("</OFX>\n<OFX><BANKMSGSRSV1>") + Bank("3"), 6,
         false},
        {"two roots, the second cut after its sign-on",
         twoStatements + QStringLiteral("</OFX>\n") + QString::fromLatin1(kSignOn).mid(QString::fromLatin1(kSignOn).indexOf("<OFX>")), 4,
         false},
        {"two roots, the second cut right after it opens", twoStatements + QStringLiteral("</OFX>\n<OFX>\n"), 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadText(c.text);
        EXPECT_TRUE(r.outcome.statementFound);
        EXPECT_EQ(r.transactions, c.transactions);
        EXPECT_EQ(r.outcome.complete, c.complete);
        EXPECT_FALSE(r.outcome.damaged);
    }
}

TEST_F(OFXCompletenessTest, AnAmountOutsideAnyTransactionTellsOfDamage)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    auto damaged = [](QString text, const char *from, const char *to) {
        const qsizetype at = text.indexOf(QLatin1String(from));
        EXPECT_GE(at, 0) << from;
        return text.replace(at, qsizetype(qstrlen(from)), QLatin1String(to));
    };
    const struct {
        const char *name;
        QString text;
        int transactions;
        bool damaged;
    } cases[] = {
        // Balances, positions and 401(k) totals stand outside transactions by right.
        {"bank statement with balances", bank, 2, false},
        {"investment statement with positions and balances", investment, 2, false},
        {"pending transactions beside the list",
         damaged(bank, "</BANKTRANLIST>",
                 "</BANKTRANLIST><BANKTRANLISTP><DTASOF>20240105<STMTTRNP><TRNTYPE>DEBIT<DTTRAN>20240105"
                 "<TRNAMT>-1.00<NAME>Pending</STMTTRNP></BANKTRANLISTP>"),
         2, false},
        {"bank transaction start damaged", damaged(bank, "<STMTTRN>", "<STMTTRX>"), 1, true},
        {"bank transaction start with a stray letter", damaged(bank, "<STMTTRN>", "<STMTTRNX>"), 1,
         true},
        {"investment purchase start damaged", damaged(investment, "<BUYSTOCK>", "<BUYSTOCX>"), 1, true},
        {"bank transaction end damaged: nothing lost", damaged(bank, "</STMTTRN>", "</STMTTRX>"), 2, false},
        {"bank transaction amount tag damaged", damaged(bank, "<TRNAMT>", "<TRNAMX>"), 2, true},
        {"bank transaction amount damaged", damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5X00"), 2, true},
        {"next tag's bracket damaged into the amount", damaged(bank, "-5.00<FITID>", "-5.00XFITID>"), 2, true},
        {"bank transaction end and the next start run together", damaged(bank, "</STMTTRN>\n", "</STMTTRNX\n"), 1,
         true},
        {"date and amount tags run together", damaged(bank, "<DTPOSTED>20240102<TRNAMT>", "<DTPOSTEDX20240102<TRNAMT>"),
         1, true},
        {"investment statement start damaged", damaged(investment, "<INVSTMTRS>", "<INVSTMTRX>"), 0, true},
        {"security list start damaged", damaged(investment, "<SECLIST>", "<SECLISX>"), 2, true},
        {"security id tag damaged", damaged(investment, "<SECINFO><SECID><UNIQUEID>", "<SECINFO><SECID><UNIQUEIX>"), 2,
         true},
        {"investment total tag damaged: other transactions have no total either",
         damaged(investment, "<TOTAL>-505", "<TOTAX>-505"), 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadText(c.text);
        EXPECT_EQ(r.transactions, c.transactions);
        EXPECT_EQ(r.outcome.damaged, c.damaged);
        EXPECT_EQ(r.outcome.complete, !c.damaged);
    }
}

TEST_F(OFXCompletenessTest, NoCorpusStatementCutShortIsCalledWhole)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    const QStringList files = StatementCorpusFiles(
        {QStringLiteral("ofx"), QStringLiteral("qfx"), QStringLiteral("qbo"), QStringLiteral("ofc")});
    ASSERT_GE(files.size(), 80) << "corpus not found at " << StatementCorpusDir().toStdString();
    std::mt19937 random(20241212u); // fixed: every run cuts at the same places
    int wholeFiles = 0;
    int lossyCuts = 0;
    for (const QString &path : files) {
        SCOPED_TRACE(QDir(StatementCorpusDir()).relativeFilePath(path).toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const Reading whole = ReadLines(SplitLines(DecodeStatementBytes(bytes)), path);
        if (!whole.outcome.statementFound || !whole.outcome.complete || bytes.size() < 2)
            continue; // the damaged fuzz regressions are not whole to begin with
        ++wholeFiles;
        for (int i = 0; i < 20; ++i) {
            const qsizetype at = 1 + qsizetype(random() % quint32(bytes.size() - 1));
            const Reading cut = ReadLines(SplitLines(DecodeStatementBytes(bytes.left(at))), path);
            if (cut.transactions < whole.transactions || cut.accounts < whole.accounts ||
                cut.securities < whole.securities) {
                ++lossyCuts;
                EXPECT_FALSE(cut.outcome.complete && cut.outcome.statementFound)
                    << "cut at byte " << at << " of " << bytes.size() << ": " << cut.transactions << "/"
                    << whole.transactions << " transactions, " << cut.accounts << "/" << whole.accounts
                    << " accounts, " << cut.securities << "/" << whole.securities << " securities";
            }
        }
    }
    EXPECT_GE(wholeFiles, 75);
    EXPECT_GT(lossyCuts, 1000);
}

} // namespace
