// Whether the OFX reader calls a text whole: a file cut anywhere (between statements, inside the
// sign-on, inside a security list, inside a tag) is not, whatever it still holds; a file that
// ends after its last message set is; an amount in a transaction list outside any transaction
// tells of a damaged start tag. Every real statement of the shared corpus, cut at many places,
// is never called whole when the cut took a transaction, a statement or a security away.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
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

QString Damaged(QString text, const char *from, const char *to)
{
    const qsizetype at = text.indexOf(QLatin1String(from));
    EXPECT_GE(at, 0) << from;
    return at < 0 ? text : text.replace(at, qsizetype(qstrlen(from)), QLatin1String(to));
}


// A statement of a table of cases: how many transactions it must give, and whether it must
// tell of damage (and so not pass as whole).
struct ReadAsCase {
    const char *name;
    QString text;
    int transactions;
    bool damaged;
};

void ExpectReadAs(const ReadAsCase &c, bool statementFound = false)
{
    SCOPED_TRACE(c.name);
    const Reading r = ReadText(c.text);
    if (statementFound)
        EXPECT_TRUE(r.outcome.statementFound);
    EXPECT_EQ(r.transactions, c.transactions);
    EXPECT_EQ(r.outcome.damaged, c.damaged);
    EXPECT_EQ(r.outcome.complete, !c.damaged);
}

TEST_F(OFXCompletenessTest, AnAmountOutsideAnyTransactionTellsOfDamage)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    const ReadAsCase cases[] = {
        // Balances, positions and 401(k) totals stand outside transactions by right.
        {"bank statement with balances", bank, 2, false},
        {"investment statement with positions and balances", investment, 2, false},
        {"pending transactions beside the list",
         Damaged(bank, "</BANKTRANLIST>",
                 "</BANKTRANLIST><BANKTRANLISTP><DTASOF>20240105<STMTTRNP><TRNTYPE>DEBIT<DTTRAN>20240105"
                 "<TRNAMT>-1.00<NAME>Pending</STMTTRNP></BANKTRANLISTP>"),
         2, false},
        {"bank transaction start damaged", Damaged(bank, "<STMTTRN>", "<STMTTRX>"), 1, true},
        {"bank transaction start with a stray letter", Damaged(bank, "<STMTTRN>", "<STMTTRNX>"), 1,
         true},
        {"investment purchase start damaged", Damaged(investment, "<BUYSTOCK>", "<BUYSTOCX>"), 1, true},
        {"bank transaction end damaged, though nothing is lost", Damaged(bank, "</STMTTRN>", "</STMTTRX>"), 2, true},
        {"bank transaction amount tag damaged", Damaged(bank, "<TRNAMT>", "<TRNAMX>"), 2, true},
        {"bank transaction amount damaged", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5X00"), 2, true},
        {"next tag's bracket damaged into the amount", Damaged(bank, "-5.00<FITID>", "-5.00XFITID>"), 2, true},
        {"bank transaction end and the next start run together", Damaged(bank, "</STMTTRN>\n", "</STMTTRNX\n"), 1,
         true},
        {"date and amount tags run together", Damaged(bank, "<DTPOSTED>20240102<TRNAMT>", "<DTPOSTEDX20240102<TRNAMT>"),
         1, true},
        {"investment statement start damaged", Damaged(investment, "<INVSTMTRS>", "<INVSTMTRX>"), 0, true},
        {"security list start damaged", Damaged(investment, "<SECLIST>", "<SECLISX>"), 2, true},
        {"security id tag damaged", Damaged(investment, "<SECINFO><SECID><UNIQUEID>", "<SECINFO><SECID><UNIQUEIX>"), 2,
         true},
        {"investment total tag damaged", Damaged(investment, "<TOTAL>-505", "<TOTAX>-505"), 2, true},
        // A balance's amount closed after its date, as a bank writes it, and that closing tag
        // damaged into an opening one: a second, empty amount in the balance.
        {"balance amount closed after its date",
         Damaged(bank, "<BALAMT>100.00<DTASOF>20240105</LEDGERBAL>",
                 "<BALAMT>100.00\n<DTASOF>20240105\n</DTASOF>\n</BALAMT>\n</LEDGERBAL>"),
         2, false},
        {"balance amount's closing tag turned into a start",
         Damaged(bank, "<BALAMT>100.00<DTASOF>20240105</LEDGERBAL>",
                 "<BALAMT>100.00\n<DTASOF>20240105\n</DTASOF>\n<BALAMT>\n</LEDGERBAL>"),
         2, true},
        // A security's closing tag damaged into an opening one: a security inside another.
        {"security end turned into a start", Damaged(investment, "</SECINFO>", "<SECINFO>"), 2, true},
        {"security end turned into a start before another security",
         Damaged(investment, "</SECINFO></STOCKINFO>",
                 "<SECINFO></STOCKINFO><STOCKINFO><SECINFO><SECID><UNIQUEID>456<UNIQUEIDTYPE>CUSIP</SECID>"
                 "<SECNAME>Beta</SECINFO></STOCKINFO>"),
         2, true},
        {"two securities", Damaged(investment, "</STOCKINFO>", "</STOCKINFO><STOCKINFO><SECINFO><SECID><UNIQUEID>456"
                                                               "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Beta</SECINFO>"
                                                               "</STOCKINFO>"),
         2, false},
        // The end of one transaction and the start of the next both lost: two amounts in one.
        {"two transactions run together", Damaged(bank, "</STMTTRN>\n<STMTTRN>", ""), 1, true},
    };
    for (const auto &c : cases)
        ExpectReadAs(c);
}

TEST_F(OFXCompletenessTest, AnAmountIsASignDigitsAndOneDecimalMark)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    // Where each kind of amount stands in the two statements; %1 is the value.
    const struct {
        const char *field;
        QString text;
    } fields[] = {
        {"TRNAMT", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>%1")},
        {"ledger BALAMT", Damaged(bank, "<BALAMT>100.00", "<BALAMT>%1")},
        {"available BALAMT", Damaged(bank, "<BALAMT>90.00", "<BALAMT>%1")},
        {"TOTAL", Damaged(investment, "<TOTAL>-505", "<TOTAL>%1")},
        {"UNITS", Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNITS>%1<UNITPRICE>50")},
        {"UNITPRICE", Damaged(investment, "<UNITPRICE>50<", "<UNITPRICE>%1<")},
        {"COMMISSION", Damaged(investment, "<COMMISSION>5", "<COMMISSION>%1")},
        {"FEES", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<FEES>%1")},
        {"MARKUP", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<MARKUP>%1")},
        {"MARKDOWN", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<MARKDOWN>%1")},
        {"TAXES", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<TAXES>%1")},
        {"WITHHOLDING", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<WITHHOLDING>%1")},
        {"LOAD", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<LOAD>%1")},
        {"CURRATE", Damaged(bank, "<NAME>Coffee", "<NAME>Coffee<CURRENCY><CURRATE>%1<CURSYM>EUR</CURRENCY>")},
        // Outside any transaction: positions, balances and the security list.
        {"position UNITS", Damaged(investment, "<UNITS>10<UNITPRICE>51", "<UNITS>%1<UNITPRICE>51")},
        {"position UNITPRICE", Damaged(investment, "<UNITPRICE>51<", "<UNITPRICE>%1<")},
        {"AVAILCASH", Damaged(investment, "<AVAILCASH>495", "<AVAILCASH>%1")},
        {"MARGINBALANCE", Damaged(investment, "<MARGINBALANCE>0", "<MARGINBALANCE>%1")},
        {"SHORTBALANCE", Damaged(investment, "<SHORTBALANCE>0", "<SHORTBALANCE>%1")},
        {"BUYPOWER", Damaged(investment, "<SHORTBALANCE>0", "<SHORTBALANCE>0<BUYPOWER>%1")},
        {"401(k) TOTAL", Damaged(investment, "<TOTAL>3<", "<TOTAL>%1<")},
        {"security UNITPRICE", Damaged(investment, "<TICKER>ACME", "<TICKER>ACME<UNITPRICE>%1")},
        {"amount in a CDATA section", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT><![CDATA[%1]]>")},
    };
    // Plain numbers, and amounts as banks write them: thousands, currency marks, signs after.
    const char *const numbers[] = {"-5.00", "+5", "5", " 7.25 ", "1234,56", "-.5", "5.", "0", "-0012.300",
                                   "1,234.56", "$120", "- 5", "5-", "-1.234,56", "(7.00)", "-12,500"};
    // Damaged minus signs, doubled signs, stray letters, blanks that group nothing, more than one
    // mark, no digit.
    const char *const damaged[] = {"I3.77", "--5.00", "--7", "-58.7z", "Z130.00", "12 34", "-1,2,3", "1.2.3", "12%",
                                   "290J.746", "12a", "+-5", ".", "-", "1e5", "0x1F", "NaN", "-5.00-", "(5.00"};
    for (const auto &f : fields) {
        for (const char *n : numbers) {
            SCOPED_TRACE(std::string(f.field) + " = '" + n + "'");
            const Reading r = ReadText(f.text.arg(QLatin1String(n)));
            EXPECT_FALSE(r.outcome.damaged);
            EXPECT_TRUE(r.outcome.complete);
            EXPECT_EQ(r.transactions, 2);
        }
        for (const char *n : damaged) {
            SCOPED_TRACE(std::string(f.field) + " = '" + n + "'");
            const Reading r = ReadText(f.text.arg(QLatin1String(n)));
            EXPECT_TRUE(r.outcome.damaged);
            EXPECT_FALSE(r.outcome.complete);
        }
    }
}

TEST_F(OFXCompletenessTest, ADamagedTagNameOrBracketIsDamage)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString card = Damaged(Damaged(Damaged(Damaged(bank, "<STMTRS>", "<CCSTMTRS>"), "</STMTRS>", "</CCSTMTRS>"),
                                         "<BANKACCTFROM><BANKID>1<ACCTID>1<ACCTTYPE>CHECKING</BANKACCTFROM>",
                                         "<CCACCTFROM><ACCTID>1</CCACCTFROM>"),
                                 "<BANKMSGSRSV1>", "<CREDITCARDMSGSRSV1>")
                             .replace(QStringLiteral("</BANKMSGSRSV1>"), QStringLiteral("</CREDITCARDMSGSRSV1>"));
    // A statement whose transactions stand without a transaction list.
    const QString noList = Damaged(Damaged(bank, "<BANKTRANLIST><DTSTART>20240101<DTEND>20240105\n", ""),
                                   "</BANKTRANLIST>", "");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    const QString transfer = Damaged(investment, "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240104<TRNAMT>1000"
                                                 "<FITID>T2</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>",
                                     "<TRANSFER><INVTRAN><FITID>T2<DTTRADE>20240104</INVTRAN><SECID><UNIQUEID>123"
                                     "<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<UNITS>4<TFERACTION>IN"
                                     "<POSTYPE>LONG</TRANSFER>");
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n") +
                        QString(bank).replace(QStringLiteral("<NAME>Coffee"), QStringLiteral("<NAME>Coffee</NAME>"));
    const struct {
        const char *name;
        QString text;
        bool damaged;
    } cases[] = {
        {"bank statement", bank, false},
        {"credit-card statement", card, false},
        {"investment statement with a transfer", transfer, false},
        {"XML statement", xml, false},
        // XML allows blanks before a tag's ">", empty elements and processing instructions.
        {"XML tags with blanks before their '>'",
         Damaged(xml, "<NAME>Coffee</NAME>", "<NAME >Coffee</NAME\t><MEMO  >m</MEMO >"), false},
        {"XML empty element", Damaged(xml, "<NAME>Coffee</NAME>", "<NAME>Coffee</NAME><MEMO/><CHECKNUM />"), false},
        {"XML processing instruction", Damaged(xml, "<NAME>Coffee</NAME>", "<NAME>Coffee</NAME><?note a?>"), false},
        {"extensions, lower case and brackets that break no tag",
         Damaged(Damaged(bank, "<NAME>Coffee", "<name>Coffee > tea<INTU.XID>1<ACME.NOTE>a->b<MEMO>1>2 N>3 TO>4"),
                 "<FITID>2<NAME>Refund", "<FITID>2<NAME>Refund >> NAME"),
         false},
        {"check image in a transaction",
         Damaged(bank, "<FITID>1<NAME>",
                 "<FITID>1<CHECKNUM>101<IMAGEDATA><IMAGETYPE>STATEMENT<IMAGEREF>a1<IMAGEREFTYPE>OPAQUE<CHECKSUM>9f"
                 "</IMAGEDATA><NAME>"),
         false},
        {"check number tag turned into a check image's checksum",
         Damaged(bank, "<FITID>1<NAME>", "<FITID>1<CHECKSUM>101<NAME>"), true},
        {"an extension's tag that lost its '<' after a value",
         Damaged(bank, "<ACCTID>", "<ACCTID>4441DOWNLOAD.FLAG>true"), true},
        {"a value with a dotted abbreviation before a '>'", Damaged(bank, "<NAME>Coffee", "<NAME>U.S.A> 1.2> Coffee"),
         false},
        {"payee tag", Damaged(bank, "<NAME>Coffee", "<NAMF>Coffee"), true},
        {"account id tag", Damaged(bank, "<ACCTID>", "<ACCTIX>"), true},
        {"a stray letter in a tag", Damaged(bank, "<FITID>1", "<FITIDX>1"), true},
        {"XML closing tag", Damaged(xml, "</NAME>", "</NAMX>"), true},
        {"XML closing tag turned into an opening one", Damaged(xml, "Coffee</NAME>", "Coffee<NAME>"), true},
        {"an account value's XML closing tag turned into an opening one",
         Damaged(Damaged(xml, "<BANKID>1", "<BANKID>1</BANKID>"), "</BANKID>", "<BANKID>"), true},
        {"a security value's XML closing tag turned into an opening one",
         Damaged(investment, "<TICKER>ACME</SECINFO>", "<TICKER>ACME<TICKER>\n</SECINFO>"), true},
        {"an extension's XML closing tag turned into an opening one",
         Damaged(xml, "<NAME>Coffee</NAME>", "<NAME>Coffee</NAME><INTU.XID>7<INTU.XID>"), true},
        {"credit-card statement tag", Damaged(card, "<CCSTMTRS>", "<CCSTMTRX>"), true},
        {"transaction in a statement without a list", Damaged(noList, "<STMTTRN>", "<STMTRN>"), true},
        {"investment purchase tag, the first letter gone", Damaged(investment, "<BUYSTOCK>", "<UYSTOCK>"), true},
        {"investment transfer tag", Damaged(transfer, "<TRANSFER>", "<TRRNSFER>"), true},
        {"security id type tag", Damaged(investment, "<UNIQUEIDTYPE>", "<UNIQUEIDTYPF>"), true},
        {"ticker tag in the security list", Damaged(investment, "<TICKER>", "<TICKEX>"), true},
        {"sign-on tag", Damaged(bank, "<SONRS>", "<SONRX>"), true},
        {"'<' gone before a tag", Damaged(bank, "<FITID>1<NAME>", "<FITID>1NAME>"), true},
        {"'<' gone before an XML closing tag", Damaged(xml, "Coffee</NAME>", "Coffee/NAME>"), true},
        {"'<' gone before a tag after a blank", Damaged(bank, "<FITID>1<NAME>", "<FITID>1 NAME>"), true},
        {"'>' gone after a tag", Damaged(bank, "<NAME>Coffee", "<NAMECoffee"), true},
        {"'<' turned into a letter", Damaged(bank, "<FITID>1<NAME>", "<FITID>1MNAME>"), true},
        // A request's aggregate inside the one message set of a response.
        {"statement tag damaged into a request's", Damaged(bank, "<STMTRS>", "<STMTRQ>"), true},
        {"an account id's XML closing tag turned into an opening one",
         Damaged(Damaged(xml, "<ACCTID>1", "<ACCTID>1</ACCTID>"), "</ACCTID>", "<ACCTID>"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = ReadText(c.text);
        EXPECT_TRUE(r.outcome.statementFound);
        EXPECT_EQ(r.outcome.damaged, c.damaged);
        EXPECT_EQ(r.outcome.complete, !c.damaged);
    }
}

TEST_F(OFXCompletenessTest, InvestmentTransactionsOutsideAnyStatementAreDamage)
{
    // The statement's start tag damaged into a name that is no damage of its own (an extension's,
    // or a request's where no message set makes it out of place): only the investment aggregates
    // left outside any statement tell that its transactions are lost, whether or not a bank
    // transaction stands beside them.
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    const QString purchasesOnly = Damaged(investment, "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240104"
                                                      "<TRNAMT>1000<FITID>T2</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>",
                                          "");
    const QString noMessageSet = Damaged(Damaged(purchasesOnly, "<INVSTMTMSGSRSV1>", ""), "</INVSTMTMSGSRSV1>", "");
    const struct {
        const char *name;
        QString text;
        const char *damagedName;
    } cases[] = {
        {"purchase only", purchasesOnly, "<INVSTMT.X>"},
        {"purchase only, XML closing tags",
         Damaged(purchasesOnly, "</INVBUY><BUYTYPE>BUY</BUYSTOCK>", "</INVBUY><BUYTYPE>BUY</BUYTYPE></BUYSTOCK>"),
         "<INVSTMT.X>"},
        {"purchase only, no message set", noMessageSet, "<INVSTMTRQ>"},
        {"purchase beside a bank transaction", investment, "<INVSTMT.X>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading whole = ReadText(c.text);
        EXPECT_TRUE(whole.outcome.complete);
        EXPECT_GE(whole.transactions, 1);
        const Reading r = ReadText(Damaged(c.text, "<INVSTMTRS>", c.damagedName));
        EXPECT_EQ(r.transactions, 0);
        EXPECT_TRUE(r.outcome.damaged);
        EXPECT_FALSE(r.outcome.complete);
    }
}

// The text between the end of after and the start of before removed: what a lost run of lines
// takes away.
QString Cut(QString text, const char *after, const char *before)
{
    const qsizetype from = text.indexOf(QLatin1String(after));
    EXPECT_GE(from, 0) << after;
    const qsizetype begin = from + qsizetype(qstrlen(after));
    const qsizetype end = text.indexOf(QLatin1String(before), begin);
    EXPECT_GE(end, 0) << before;
    return from < 0 || end < 0 ? text : text.remove(begin, end - begin);
}

TEST_F(OFXCompletenessTest, AggregatesLeftOpenContinuedValuesAndLostTotalsAreDamage)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n") +
                        Damaged(Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5.00</TRNAMT>"), "<NAME>Coffee",
                                "<NAME>Coffee</NAME>");
    // A credit-card statement whose transactions stand without a transaction list.
    const QString card =
        Damaged(Damaged(Damaged(Damaged(Damaged(Damaged(bank, "<STMTRS>", "<CCSTMTRS>"), "</STMTRS>", "</CCSTMTRS>"),
                                        "<BANKACCTFROM><BANKID>1<ACCTID>1<ACCTTYPE>CHECKING</BANKACCTFROM>",
                                        "<CCACCTFROM><ACCTID>1</CCACCTFROM>"),
                                "<BANKTRANLIST><DTSTART>20240101<DTEND>20240105\n", ""),
                        "</BANKTRANLIST>", ""),
                "<BANKMSGSRSV1>", "<CREDITCARDMSGSRSV1>")
            .replace(QStringLiteral("</BANKMSGSRSV1>"), QStringLiteral("</CREDITCARDMSGSRSV1>"));
    const QString sell = Damaged(Damaged(Damaged(investment, "<BUYSTOCK><INVBUY>", "<SELLSTOCK><INVSELL>"),
                                         "</INVBUY><BUYTYPE>BUY</BUYSTOCK>", "</INVSELL><SELLTYPE>SELL</SELLSTOCK>"),
                                 "<TOTAL>-505", "<TOTAL>495");
    // The purchase turned into another investment record: income, a reinvestment, an expense,
    // margin interest, a return of capital, a move of cash between sub-accounts (each carries its
    // total in OFX), or a transfer of shares (which carries none).
    const auto record = [&investment](const char *name, bool total) {
        const QByteArray open = "<" + QByteArray(name) + ">", close = "</" + QByteArray(name) + ">";
        const QString text = Damaged(Damaged(Damaged(investment, "<BUYSTOCK><INVBUY>", open.constData()),
                                             "</INVBUY><BUYTYPE>BUY</BUYSTOCK>", close.constData()),
                                     "<UNITS>10<UNITPRICE>50<COMMISSION>5", "");
        return total ? text : Damaged(text, "<TOTAL>-505", "");
    };
    const ReadAsCase cases[] = {
        // Sound: every list closed, values followed by blanks, blank lines or their closing tag on
        // the next line, a value on the line after its tag, a name continued on the next line.
        {"bank statement", bank, 2, false},
        {"investment statement", investment, 2, false},
        {"credit-card statement without a list", card, 2, false},
        {"XML statement", xml, 2, false},
        {"amount followed by blank lines", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5.00 \n   \n\n"), 2, false},
        {"amount's closing tag on the next line", Damaged(xml, "-5.00</TRNAMT>", "-5.00\n  </TRNAMT>"), 2, false},
        {"amount on the line after its tag", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>\n  -5.00\n"), 2, false},
        {"date, id and units each on a line of their own",
         Damaged(Damaged(investment, "<DTTRADE>20240103", "<DTTRADE>\n20240103\n"), "<UNITS>10", "\n<UNITS>10 \n"), 2,
         false},
        {"name continued on the next line", Damaged(bank, "<NAME>Coffee", "<NAME>Coffee\n  shop"), 2, false},
        {"transaction id over two lines, as a bank writes a long one", Damaged(bank, "<FITID>1", "<FITID>1\n7"), 2,
         false},
        {"list end left out before the balances", Damaged(bank, "</BANKTRANLIST>", ""), 2, false},
        {"list end left out before the positions", Damaged(investment, "</INVTRANLIST>", ""), 2, false},
        {"comment after an amount", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5.00 <!-- posted -->"), 2, false},
        {"pending transactions beside the list",
         Damaged(bank, "</BANKTRANLIST>",
                 "</BANKTRANLIST><BANKTRANLISTP><DTASOF>20240105<STMTTRNP><TRNTYPE>DEBIT<DTTRAN>20240105"
                 "<TRNAMT>-1.00<NAME>Pending</STMTTRNP></BANKTRANLISTP>"),
         2, false},
        {"sale", sell, 2, false},
        // Open when the statement closes: the rest of the list was lost.
        {"transaction and list open", Cut(bank, "<NAME>Refund", "</STMTRS>"), 2, true},
        {"transaction list open", Cut(bank, "<NAME>Refund</STMTTRN>", "</STMTRS>"), 2, true},
        {"credit-card transaction open", Cut(card, "<NAME>Refund", "</CCSTMTRS>"), 2, true},
        {"investment list open", Cut(investment, "<SUBACCTFUND>CASH</INVBANKTRAN>\n", "</INVSTMTRS>"), 2, true},
        {"purchase and investment list open", Cut(investment, "<TOTAL>-505", "</INVSTMTRS>"), 1, true},
        {"XML transaction open", Cut(xml, "<NAME>Refund", "</STMTRS>"), 2, true},
        {"transaction end lost before the list's end, the balances read into it",
         Damaged(bank, "<NAME>Refund</STMTTRN>", "<NAME>Refund"), 2, true},
        // A transaction's elements outside any transaction: its start was lost.
        {"credit-card transaction start lost", Damaged(card, "<STMTTRN><TRNTYPE>CREDIT", "<TRNTYPE>CREDIT"), 1, true},
        {"credit-card transaction start and end lost",
         Damaged(card, "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240103<TRNAMT>7.50<FITID>2<NAME>Refund</STMTTRN>",
                 "<TRNTYPE>CREDIT<DTPOSTED>20240103<TRNAMT>7.50<FITID>2<NAME>Refund"),
         1, true},
        {"transfer start lost in an investment list",
         Damaged(investment, "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT", "<INVBANKTRAN><TRNTYPE>CREDIT"), 1, true},
        // An amount, a date or an id continued on another line.
        {"amount continued", Damaged(bank, "<TRNAMT>-5.00", "<TRNAMT>-5.00\n   5"), 2, true},
        {"amount continued before its closing tag", Damaged(xml, "-5.00</TRNAMT>", "-5.00\n5</TRNAMT>"), 2, true},
        {"units continued", Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNITS>1\n0<UNITPRICE>50"), 2, true},
        {"price continued", Damaged(investment, "<UNITPRICE>50<", "<UNITPRICE>5\n0<"), 2, true},
        {"total continued", Damaged(investment, "<TOTAL>-505", "<TOTAL>-50\n5"), 2, true},
        {"date continued", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>202401\n02"), 2, true},
        {"trade date continued", Damaged(investment, "<DTTRADE>20240103", "<DTTRADE>2024\n0103"), 2, true},
        {"account id continued", Damaged(bank, "<ACCTID>1", "<ACCTID>1\n2"), 2, true},
        {"security id continued", Damaged(investment, "<UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>",
                                          "<UNIQUEID>12\n3<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>"),
         2, true},
        {"ledger balance continued", Damaged(bank, "<BALAMT>100.00", "<BALAMT>100\n.00"), 2, true},
        // A purchase or a sale without its total.
        {"purchase without its total", Damaged(investment, "<TOTAL>-505", ""), 2, true},
        {"sale without its total", Damaged(sell, "<TOTAL>495", ""), 2, true},
        {"income with its total", record("INCOME", true), 2, false},
        {"transfer of shares, which has no total",
         Damaged(record("TRANSFER", false), "<SUBACCTSEC>CASH", "<SUBACCTSEC>CASH<UNITS>10"), 2, false},
        {"income without its total", record("INCOME", false), 2, true},
        {"reinvestment without its total", record("REINVEST", false), 2, true},
        {"expense without its total", record("INVEXPENSE", false), 2, true},
        {"margin interest without its total", record("MARGININTEREST", false), 2, true},
        {"return of capital without its total", record("RETOFCAP", false), 2, true},
        {"cash moved between sub-accounts without its total", record("JRNLFUND", false), 2, true},
    };
    for (const auto &c : cases)
        ExpectReadAs(c, true);
}

// A date that is no date, a purchase or a sale without its shares, a value given twice in one
// transaction: each was damaged, and the transaction would take another date, no shares or the
// second value unnoticed.
TEST_F(OFXCompletenessTest, DatesThatAreNoneSharesLostAndValuesGivenTwiceAreDamage)
{
    const QString bank = Damaged(BankFile(Bank("1")) + QStringLiteral("</OFX>\n"), "<DTPOSTED>20240102",
                                 "<DTPOSTED>20240102<DTUSER>20240101");
    const QString investment = Damaged(QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) +
                                           QLatin1String(kSecurities) + QStringLiteral("</OFX>"),
                                       "<DTTRADE>20240103", "<DTTRADE>20240103<DTSETTLE>20240105");
    const QString sell = Damaged(Damaged(Damaged(investment, "<BUYSTOCK><INVBUY>", "<SELLSTOCK><INVSELL>"),
                                         "</INVBUY><BUYTYPE>BUY</BUYSTOCK>", "</INVSELL><SELLTYPE>SELL</SELLSTOCK>"),
                                 "<TOTAL>-505", "<TOTAL>495");
    const QString option = Damaged(Damaged(investment, "<BUYSTOCK><INVBUY>", "<BUYOPT><INVBUY>"),
                                   "</INVBUY><BUYTYPE>BUY</BUYSTOCK>", "</INVBUY><OPTBUYTYPE>BUYTOOPEN</BUYOPT>");
    const QString payee =
        Damaged(bank, "<NAME>Coffee", "<NAME>Coffee<PAYEE><NAME>Coffee Shop<ADDR1>Main St<CITY>A<STATE>B"
                                      "<POSTALCODE>1<PHONE>2</PAYEE>");
    const ReadAsCase cases[] = {
        // Dates as banks write them, and what a bank leaves empty or writes as zeros where the
        // reader takes no date.
        {"bank statement with initiated dates", bank, 2, false},
        {"investment statement with trade and settlement dates", investment, 2, false},
        {"date with time, fraction and zone",
         Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102120000.000[-5:EST]"), 2, false},
        {"date with hours and minutes", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>202401021200"), 2, false},
        {"date with a zone and no fraction", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102120000 [0:GMT]"),
         2, false},
        {"fraction after a colon", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102093914:014"), 2, false},
        {"empty initiated date", Damaged(bank, "<DTUSER>20240101", "<DTUSER>"), 2, false},
        {"balance dated with zeros", Damaged(bank, "<DTASOF>20240105</LEDGERBAL>", "<DTASOF>00000000</LEDGERBAL>"), 2,
         false},
        {"server's clock as zeros", Damaged(bank, "<DTSERVER>20240105", "<DTSERVER>00000000000000"), 2, false},
        // No date: a day or month that does not exist, a value shortened or with a stray character.
        {"posted date with no such day beside an initiated date",
         Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240132"), 2, true},
        {"initiated date with no such month", Damaged(bank, "<DTUSER>20240101", "<DTUSER>20241301"), 2, true},
        {"settlement date with no such day beside the trade date",
         Damaged(investment, "<DTSETTLE>20240105", "<DTSETTLE>20240163"), 2, true},
        {"trade date shortened beside the settlement date",
         Damaged(investment, "<DTTRADE>20240103", "<DTTRADE>2024013"), 2, true},
        {"time shortened", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>2024010212345"), 2, true},
        {"a letter after the date", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102X"), 2, true},
        {"a letter in the fraction", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102120000.0O0"), 2, true},
        {"list start that is no date", Damaged(bank, "<DTSTART>20240101", "<DTSTART>20240001"), 2, true},
        {"position price date that is no date", Damaged(investment, "<DTPRICEASOF>20240105", "<DTPRICEASOF>2024015"), 2,
         true},
        // Shares.
        {"sale", sell, 2, false},
        {"option purchase", option, 2, false},
        {"purchase without its units", Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNITPRICE>50"), 2, true},
        {"sale without its units", Damaged(sell, "<UNITS>10<UNITPRICE>50", "<UNITPRICE>50"), 2, true},
        {"option purchase without its units", Damaged(option, "<UNITS>10<UNITPRICE>50", "<UNITPRICE>50"), 2, true},
        {"purchase with empty units", Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNITS><UNITPRICE>50"), 2, true},
        {"purchase whose units tag lost a letter to a dot",
         Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNIT.>10<UNITPRICE>50"), 2, true},
        // Values given twice.
        {"payee aggregate's name beside the transaction's", payee, 2, false},
        {"second units", Damaged(investment, "<UNITS>10<UNITPRICE>50", "<UNITS>10<UNITS>100<UNITPRICE>50"), 2, true},
        {"second unit price", Damaged(investment, "<UNITPRICE>50<", "<UNITPRICE>50<UNITPRICE>5<"), 2, true},
        {"second commission", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<COMMISSION>7"), 2, true},
        {"second name", Damaged(bank, "<NAME>Coffee", "<NAME>Coffee<NAME>Tea"), 2, true},
        {"second memo", Damaged(bank, "<NAME>Coffee", "<NAME>Coffee<MEMO>a<MEMO>b"), 2, true},
        {"second posted date", Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED>20240102<DTPOSTED>20240104"), 2, true},
        {"second transaction id", Damaged(bank, "<FITID>1", "<FITID>1<FITID>9"), 2, true},
        {"second check number", Damaged(bank, "<FITID>1", "<FITID>1<CHECKNUM>5<CHECKNUM>6"), 2, true},
        {"second tax", Damaged(investment, "<COMMISSION>5", "<COMMISSION>5<TAXES>1<TAXES>2"), 2, true},
        {"second name in the payee aggregate",
         Damaged(payee, "<NAME>Coffee Shop", "<NAME>Coffee Shop<NAME>Tea House"), 2, true},
    };
    for (const auto &c : cases)
        ExpectReadAs(c, true);
}

// What a lost or moved tag leaves behind: a value outside its transaction, text after an end
// tag, an id that runs on into a payee, an empty amount, a statement closed by another kind's tag.
TEST_F(OFXCompletenessTest, WhatALostOrMovedTagLeavesIsDamage)
{
    const QString bank = BankFile(Bank("1")) + QStringLiteral("</OFX>\n");
    const QString lines = Damaged(Damaged(bank, "<FITID>1<NAME>Coffee</STMTTRN>", "<FITID>1\n<NAME>Coffee\n</STMTTRN>"),
                                  "<FITID>2<NAME>Refund", "<FITID>2\n<NAME>Refund\n<MEMO>Shop\n");
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n") +
                        Damaged(Damaged(bank, "<NAME>Coffee", "<NAME>Coffee</NAME><MEMO>Cup</MEMO>"), "<FITID>1",
                                "<FITID>1</FITID>");
    const QString card = Damaged(Damaged(Damaged(bank, "<STMTRS>", "<CCSTMTRS>"), "</STMTRS>", "</CCSTMTRS>"),
                                 "<BANKACCTFROM><BANKID>1<ACCTID>1<ACCTTYPE>CHECKING</BANKACCTFROM>",
                                 "<CCACCTFROM><ACCTID>1</CCACCTFROM>");
    const QString investment =
        QString::fromLatin1(kSignOn) + QLatin1String(kInvestment) + QLatin1String(kSecurities) + QStringLiteral("</OFX>");
    const ReadAsCase cases[] = {
        {"bank statement, one element a line", lines, 2, false},
        {"XML statement", xml, 2, false},
        {"credit card statement", card, 2, false},
        {"investment statement", investment, 2, false},
        // A long id wrapped over two lines by a bank is digits; text after it is a payee whose tag
        // was lost.
        {"id wrapped over two lines", Damaged(lines, "<FITID>1\n", "<FITID>123456123456\n   323\n"), 2, false},
        {"payee's start tag lost after the id", Damaged(lines, "<FITID>1\n<NAME>Coffee", "<FITID>1\nCoffee"), 2, true},
        // A transaction's value moved out of it (lines swapped with its end tag).
        {"memo after the transaction's end", Damaged(lines, "<MEMO>Shop\n</STMTTRN>", "</STMTTRN>\n<MEMO>Shop"), 2,
         true},
        {"payee after the transaction's end", Damaged(lines, "<NAME>Coffee\n</STMTTRN>", "</STMTTRN>\n<NAME>Coffee"),
         2, true},
        {"check number between transactions",
         Damaged(bank, "</STMTTRN>\n<STMTTRN>", "</STMTTRN>\n<CHECKNUM>12<STMTTRN>"), 2, true},
        {"unit price after the purchase",
         Damaged(investment, "<BUYTYPE>BUY</BUYSTOCK>", "<BUYTYPE>BUY</BUYSTOCK><UNITPRICE>50"), 2, true},
        // Text after an end tag: its own start tag was lost.
        {"memo's start tag lost", Damaged(xml, "<MEMO>Cup</MEMO>", "Cup</MEMO>"), 2, true},
        {"id's start tag lost", Damaged(xml, "<FITID>1</FITID>", "1</FITID>"), 2, true},
        {"text after the root's end", xml + QStringLiteral("trailing\n"), 2, false},
        {"end tag naming another value of the transaction",
         Damaged(xml, "<DTPOSTED>20240102", "<DTPOSTED>20240102<DTUSER>20240101</DTPOSTED>"), 2, false},
        // An empty amount of a transaction (a balance's may be empty).
        {"empty balance", Damaged(bank, "<BALAMT>100.00", "<BALAMT>"), 2, false},
        {"empty unit price", Damaged(investment, "<UNITPRICE>50<", "<UNITPRICE><"), 2, true},
        {"empty commission", Damaged(investment, "<COMMISSION>5", "<COMMISSION>"), 2, true},
        // An empty posting or trade date: the date read would be another one.
        {"empty settlement date beside the trade date",
         Damaged(investment, "<DTTRADE>20240103", "<DTTRADE>20240103<DTSETTLE>"), 2, false},
        {"empty posted date beside the initiated date",
         Damaged(bank, "<DTPOSTED>20240102", "<DTPOSTED><DTUSER>20240101"), 2, true},
        {"empty trade date beside the settlement date",
         Damaged(investment, "<DTTRADE>20240103", "<DTTRADE><DTSETTLE>20240105"), 2, true},
        // A security named by its id without the id's type, or the other way round.
        {"security id lost", Damaged(investment, "<SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>",
                                     "<SECID><UNIQUEIDTYPE>CUSIP</SECID><UNITS>"), 2, true},
        {"security id emptied", Damaged(investment, "<SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>",
                                        "<SECID><UNIQUEID><UNIQUEIDTYPE>CUSIP</SECID><UNITS>"), 2, true},
        {"security id type emptied", Damaged(investment, "<SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>",
                                             "<SECID><UNIQUEID>123<UNIQUEIDTYPE></SECID><UNITS>"), 2, true},
        {"stray line in the security id type",
         Damaged(investment, "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>", "<UNIQUEIDTYPE>CUSIP\n5</SECID><UNITS>"), 2, true},
        // Shares moved without their units; a transaction type that goes on over another line
        // (the posted date whose tag was lost).
        {"reinvestment without its units",
         Damaged(Damaged(investment, "<BUYSTOCK><INVBUY>", "<REINVEST>"),
                 "<UNITS>10<UNITPRICE>50<COMMISSION>5<TOTAL>-505<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY>"
                 "<BUYTYPE>BUY</BUYSTOCK>",
                 "<INCOMETYPE>DIV<TOTAL>-505<SUBACCTSEC>CASH<UNITPRICE>50</REINVEST>"),
         2, true},
        {"transfer of shares without its units",
         Damaged(investment, "<BUYSTOCK><INVBUY><INVTRAN><FITID>T1<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>123"
                             "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>50<COMMISSION>5<TOTAL>-505"
                             "<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>",
                 "<TRANSFER><INVTRAN><FITID>T1<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>123"
                 "<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<TFERACTION>IN<POSTYPE>LONG</TRANSFER>"),
         2, true},
        {"posted date's tag lost after the type",
         Damaged(lines, "<TRNTYPE>DEBIT<DTPOSTED>20240102", "<TRNTYPE>DEBIT\n20240102<DTUSER>20240102"), 2, true},
        // A statement closed by another kind's end tag, or one its list opened: its start tag was lost.
        {"credit card statement's start tag lost", Damaged(card, "<CCSTMTRS>", ""), 2, true},
        {"statement closed by another kind's end tag", Damaged(card, "</CCSTMTRS>", "</STMTRS>"), 2, true},
    };
    for (const auto &c : cases)
        ExpectReadAs(c, true);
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

namespace {

// Everything a read gives, one line per transaction, for comparing two reads of one file.
// A transaction without a date that can be read is refused when it is handed over, whatever the
// outcome says; unreadableDate tells of one.
QStringList DescribeRead(const QStringList &lines, const QString &fileName, StatementReadOutcome &outcome,
                         bool *unreadableDate = nullptr)
{
    QStringList rows;
    TOFXParser::ParseStrings(
        lines, fileName, [](int, int) { return true; },
        [&](TParsedTransaction *T) {
            if (unreadableDate && T->DateUnreadable())
                *unreadableDate = true;
            const TParsedAccount *a = T->Account();
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14|%15|%16|%17|%18|%19|%20")
                        .arg(a ? a->GetAccountID() + ':' + a->SubAccountID() + ':' + a->BankID() + ':' +
                                     a->AccountRawType() + ':' + a->Currency() + ':' +
                                     QString::number(a->AccountType())
                               : QString())
                        .arg(T->Date(), 0, 'f', 9)
                        .arg(T->Amount(), 0, 'f', 4)
                        .arg(T->RawName(), T->RawMemo(), T->CheckNum(), T->Reference(), T->Reference2(),
                             T->TransType(), T->InvestmentAction())
                        .arg(T->SecurityID(), T->SecurityType(), T->SecurityName(), T->Ticker())
                        .arg(T->Quantity(), 0, 'f', 4)
                        .arg(T->Price(), 0, 'f', 4)
                        .arg(T->Commission(), 0, 'f', 4)
                        .arg(T->Fees() + T->Markup(), 0, 'f', 4)
                        .arg(T->Balance(), 0, 'f', 4)
                 + QStringLiteral("|%1|%2|%3")
                       .arg(T->InitiatedDate(), 0, 'f', 9)
                       .arg(T->SettleDate(), 0, 'f', 9)
                       .arg(T->TradeDate(), 0, 'f', 9);
        },
        &outcome);
    FreeProcessWideLists();
    return rows;
}

// An element of a statement's text: where its start tag stands, its name (upper case), where its
// value stands without the blanks at either end, and whether it stands in a purchase or a sale.
struct ElementAt {
    qsizetype tagStart = 0;
    qsizetype tagEnd = 0; // the position of its ">"
    QByteArray name;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    bool inPurchaseOrSale = false;
};

// The start tags of bytes from from on, with their values (the text up to the next "<").
std::vector<ElementAt> ElementsOf(const QByteArray &bytes, qsizetype from)
{
    std::vector<ElementAt> elements;
    QByteArray trade; // the purchase or sale open, upper case
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (qsizetype p = bytes.indexOf('<', from); p >= 0; p = bytes.indexOf('<', p + 1)) {
        const qsizetype gt = bytes.indexOf('>', p);
        if (gt < 0)
            break;
        if (p + 1 >= gt || bytes[p + 1] == '!' || bytes[p + 1] == '?' || bytes.mid(p + 1, gt - p - 1).contains('<'))
            continue;
        const bool closing = bytes[p + 1] == '/';
        const QByteArray name = bytes.mid(p + (closing ? 2 : 1), gt - p - (closing ? 2 : 1)).toUpper().trimmed();
        static const QList<QByteArray> trades = {"BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK",
                                                 "SELLDEBT", "SELLMF", "SELLOPT", "SELLOTHER", "SELLSTOCK"};
        if (trades.contains(name)) {
            if (!closing)
                trade = name;
            else if (name == trade)
                trade.clear();
            continue;
        }
        if (closing)
            continue;
        ElementAt e;
        e.tagStart = p;
        e.tagEnd = gt;
        e.name = name;
        e.inPurchaseOrSale = !trade.isEmpty();
        qsizetype b = gt + 1;
        qsizetype end = bytes.indexOf('<', b);
        if (end < 0)
            end = bytes.size();
        while (b < end && blank(bytes[b]))
            ++b;
        while (end > b && blank(bytes[end - 1]))
            --end;
        e.valueStart = b;
        e.valueEnd = end;
        elements.push_back(e);
    }
    return elements;
}

// Small changes inside the tags of every whole corpus statement: a letter replaced, inserted or
// put in the other case, two neighbouring letters of a name swapped, a character deleted (the
// brackets included), a closing tag's name damaged; and in the header before the body, a letter
// of its keys and values replaced, a digit of a number changed, a character deleted; a stray line
// inside or after an amount or a date; a date made no date, the shares of a purchase or a sale
// lost, a dot put into a name, a transaction's value given twice, a start tag lost after an end
// tag, a transaction's value moved past its end, an amount emptied. A read that still calls the
// file whole (and has a date for every transaction) must give exactly what the undamaged file
// gives. A damaged tag that
// loses or changes data unnoticed would let a quiet conversion succeed with that data gone.
TEST_F(OFXCompletenessTest, ADamagedTagNeverPassesForAWholeFileWithOtherData)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    const QStringList files = StatementCorpusFiles(
        {QStringLiteral("ofx"), QStringLiteral("qfx"), QStringLiteral("qbo"), QStringLiteral("ofc")});
    ASSERT_GE(files.size(), 80) << "corpus not found at " << StatementCorpusDir().toStdString();
    std::mt19937 random(20250131u); // fixed: every run makes the same changes
    std::mt19937 splitRandom(20250613u); // the stray lines in values, apart from the changes above
    std::mt19937 valueRandom(20261213u); // dates, shares, dotted names and values given twice
    std::mt19937 movedRandom(20261214u); // start tags lost, values moved out and amounts emptied
    int trials = 0;
    QStringList slipped;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (const QString &path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        StatementReadOutcome wholeOutcome;
        const QStringList whole = DescribeRead(SplitLines(DecodeStatementBytes(bytes)), path, wholeOutcome);
        if (!wholeOutcome.statementFound || !wholeOutcome.complete)
            continue;
        // The byte positions inside tags, from "<" to ">", after the start marker; the letters of
        // tag names; the letters of closing tags' names; the header's bytes.
        std::vector<qsizetype> inTags, nameLetters, closingLetters, inHeader, inAmountsAndDates;
        QByteArray lastTag; // the name of the last start tag, upper case
        qsizetype start = bytes.indexOf("<OFX>");
        if (start < 0)
            start = bytes.indexOf("<OFC>");
        for (qsizetype i = 0; i < qMax<qsizetype>(start, 0); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n')
                inHeader.push_back(i);
        }
        for (qsizetype i = qMax<qsizetype>(start, 0), open = -1; i < bytes.size(); ++i) {
            // A CDATA section's content is a value: only its markers count as tag bytes.
            if (bytes.mid(i, 9) == "<![CDATA[") {
                const qsizetype end = bytes.indexOf("]]>", i + 9);
                for (qsizetype k = i; k < i + 9; ++k)
                    inTags.push_back(k);
                if (end < 0)
                    break;
                for (qsizetype k = end; k < end + 3; ++k)
                    inTags.push_back(k);
                i = end + 2;
                continue;
            }
            // Inside an amount or a date, or right after it: after one of its characters.
            static const QList<QByteArray> amountsAndDates = {"TRNAMT", "TOTAL", "UNITS", "UNITPRICE", "BALAMT",
                                                              "DTPOSTED", "DTUSER", "DTTRADE", "DTSETTLE"};
            const auto visible = [](char c) { return c > ' ' && c < 0x7F && c != '<' && c != '>'; };
            if (open < 0 && i > 0 && visible(bytes[i - 1]) && amountsAndDates.contains(lastTag))
                inAmountsAndDates.push_back(i);
            if (bytes[i] == '>' && open >= 0)
                lastTag = bytes.mid(open + 1, i - open - 1).toUpper();
            if (bytes[i] == '<')
                open = i;
            if (open >= 0) {
                inTags.push_back(i);
                if (isLetter(bytes[i])) {
                    nameLetters.push_back(i);
                    if (bytes[open + 1] == '/')
                        closingLetters.push_back(i);
                }
            }
            if (bytes[i] == '>')
                open = -1;
        }
        if (inTags.empty())
            continue;
        const auto pick = [&](const std::vector<qsizetype> &from) { return from[random() % from.size()]; };
        for (int i = 0; i < 90; ++i) {
            QByteArray changed = bytes;
            const char letter = char('A' + random() % 26);
            qsizetype at = 0;
            switch (random() % 9) {
            case 0: // a character of a tag deleted
            case 1:
                at = pick(inTags);
                changed.remove(at, 1);
                break;
            case 2: // a letter put in its place
            case 3:
                at = pick(inTags);
                changed[at] = letter;
                break;
            case 4: // a letter inserted inside a tag (before its "<" it would be a value's)
                at = pick(inTags);
                if (changed[at] == '<')
                    continue;
                changed.insert(at, letter);
                break;
            case 5: { // two neighbouring letters of a name swapped
                if (nameLetters.empty())
                    continue;
                at = pick(nameLetters);
                if (at + 1 >= changed.size() || !isLetter(changed[at + 1]))
                    continue;
                std::swap(changed[at], changed[at + 1]);
                break;
            }
            case 6: // one letter in the other case
                if (nameLetters.empty())
                    continue;
                at = pick(nameLetters);
                changed[at] = char(changed[at] ^ 0x20);
                break;
            case 7: // a closing tag's name damaged
                if (closingLetters.empty())
                    continue;
                at = pick(closingLetters);
                changed[at] = letter;
                break;
            case 8: { // the header: a letter replaced, a digit changed or a character deleted
                if (inHeader.empty())
                    continue;
                at = pick(inHeader);
                const char c = changed[at];
                if (c >= '0' && c <= '9')
                    changed[at] = char('0' + (c - '0' + 1 + random() % 9) % 10);
                else if (isLetter(c))
                    changed[at] = letter;
                else
                    changed.remove(at, 1);
                break;
            }
            }
            if (changed == bytes)
                continue;
            ++trials;
            StatementReadOutcome outcome;
            const QStringList read = DescribeRead(SplitLines(DecodeStatementBytes(changed)), path, outcome);
            if (!outcome.statementFound || !outcome.complete)
                continue;
            if (read != whole) {
                const qsizetype from = qMax<qsizetype>(0, at - 20);
                auto excerpt = [&](const QByteArray &b) {
                    return QString::fromLatin1(b.mid(from, 40)).replace(QLatin1Char('\n'), QLatin1Char(' '));
                };
                slipped << QStringLiteral("%1 at byte %2: \"%3\" became \"%4\"")
                               .arg(QDir(StatementCorpusDir()).relativeFilePath(path))
                               .arg(at)
                               .arg(excerpt(bytes), excerpt(changed));
            }
        }
        // A stray line inside an amount or a date, or right after it ("-7.00" and a line "5"): the
        // value would be read with the stray text joined to it.
        for (int i = 0; i < 15 && !inAmountsAndDates.empty(); ++i) {
            const qsizetype at = inAmountsAndDates[splitRandom() % inAmountsAndDates.size()];
            QByteArray changed = bytes;
            changed.insert(at, QByteArray("\n") + char('0' + splitRandom() % 10));
            ++trials;
            StatementReadOutcome outcome;
            const QStringList read = DescribeRead(SplitLines(DecodeStatementBytes(changed)), path, outcome);
            if (outcome.statementFound && outcome.complete && read != whole) {
                slipped << QStringLiteral("%1, a stray line at byte %2: \"%3\"")
                               .arg(QDir(StatementCorpusDir()).relativeFilePath(path))
                               .arg(at)
                               .arg(QString::fromLatin1(bytes.mid(qMax<qsizetype>(0, at - 20), 40)));
            }
        }
        // Changes to values: a date made no date (cut short, a letter put in, a day or a month
        // that does not exist), the shares of a purchase or a sale lost (the element removed or
        // emptied, its tag's letter turned into a dot), a dot put into a tag's name, a
        // transaction's value element given a second time with another value; a start tag lost
        // after an end tag, a transaction's value moved past the transaction's end, a price, a
        // fee or a security id of a purchase or a sale emptied.
        const std::vector<ElementAt> elements = ElementsOf(bytes, qMax<qsizetype>(start, 0));
        std::vector<const ElementAt *> dates, shares, repeatable, closed, tradeValues;
        static const QList<QByteArray> transactionValues = {"NAME", "MEMO", "CHECKNUM", "REFNUM", "FITID", "TRNTYPE",
                                                            "DTUSER", "DTPOSTED", "TRNAMT", "UNITS", "UNITPRICE"};
        for (const ElementAt &e : elements) {
            // An element that follows an end tag and is closed by its own: its start tag lost
            // leaves its value after that end tag.
            qsizetype before = e.tagStart;
            while (before > 0 && std::strchr(" \t\r\n", bytes[before - 1]))
                --before;
            const qsizetype previous = bytes.lastIndexOf('<', before - 1);
            if (e.valueEnd > e.valueStart && before > 0 && bytes[before - 1] == '>' && previous >= 0
                && bytes[previous + 1] == '/'
                && bytes.mid(e.valueEnd, e.name.size() + 3).toUpper() == "</" + e.name + ">")
                closed.push_back(&e);
            static const QList<QByteArray> tradeAmounts = {"UNITPRICE", "COMMISSION", "FEES", "TAXES", "UNIQUEID",
                                                           "UNIQUEIDTYPE"};
            if (e.inPurchaseOrSale && e.valueEnd > e.valueStart && tradeAmounts.contains(e.name))
                tradeValues.push_back(&e);
            if (e.name.startsWith("DT") && e.name != "DTASOF" && e.name != "DTSERVER" && e.valueEnd > e.valueStart)
                dates.push_back(&e);
            if (e.name == "UNITS" && e.inPurchaseOrSale)
                shares.push_back(&e);
            static const QList<QByteArray> values = {"NAME", "MEMO", "UNITS", "UNITPRICE", "COMMISSION", "FEES",
                                                     "FITID", "CHECKNUM", "REFNUM", "DTPOSTED", "DTTRADE", "TRNTYPE"};
            if (values.contains(e.name))
                repeatable.push_back(&e);
        }
        for (int i = 0; i < 24; ++i) {
            QByteArray changed = bytes;
            qsizetype at = 0;
            const auto pickOf = [&](const std::vector<const ElementAt *> &from) {
                return from.empty() ? nullptr : from[valueRandom() % from.size()];
            };
            switch (i % 6) {
            case 0: { // a date cut short, or a letter put into it
                const ElementAt *e = pickOf(dates);
                if (!e)
                    continue;
                if (valueRandom() % 2) {
                    at = e->valueEnd - 1;
                    changed.remove(at, 1);
                } else {
                    const qsizetype span = qMin<qsizetype>(15, e->valueEnd - e->valueStart);
                    at = e->valueStart + qsizetype(valueRandom() % quint32(span));
                    changed.insert(at, char('A' + valueRandom() % 26));
                }
                break;
            }
            case 1: { // a day or a month that does not exist
                const ElementAt *e = pickOf(dates);
                if (!e || e->valueEnd - e->valueStart < 8)
                    continue;
                at = e->valueStart + (valueRandom() % 2 ? 6 : 4);
                changed[at] = at == e->valueStart + 6 ? '3' : '1';
                changed[at + 1] = char('3' + valueRandom() % 7);
                break;
            }
            case 2: { // the shares of a purchase or a sale lost
                const ElementAt *e = pickOf(shares);
                if (!e)
                    continue;
                at = e->tagStart;
                switch (valueRandom() % 3) {
                case 0: changed.remove(at, e->valueEnd - at); break;
                case 1: changed.remove(e->valueStart, e->valueEnd - e->valueStart); break;
                default: changed[at + 1 + qsizetype(valueRandom() % 5)] = '.'; break;
                }
                break;
            }
            case 3: // a dot in place of a name's letter, or put into a name
                if (nameLetters.empty())
                    continue;
                at = nameLetters[valueRandom() % nameLetters.size()];
                if (valueRandom() % 2)
                    changed[at] = '.';
                else
                    changed.insert(at, '.');
                break;
            case 5: { // a start tag lost, a transaction's value moved after its end, an amount emptied
                const quint32 kind = movedRandom() % 3;
                if (kind == 0 && !closed.empty()) {
                    const ElementAt *e = closed[movedRandom() % closed.size()];
                    at = e->tagStart;
                    changed.remove(at, e->tagEnd + 1 - at);
                } else if (kind == 1) {
                    // The line before a transaction's end, when it holds one of its values alone.
                    std::vector<qsizetype> ends;
                    for (qsizetype k = bytes.indexOf("</STMTTRN>"); k >= 0; k = bytes.indexOf("</STMTTRN>", k + 1))
                        ends.push_back(k);
                    if (ends.empty())
                        continue;
                    const qsizetype end = ends[movedRandom() % ends.size()];
                    const qsizetype lineStart = bytes.lastIndexOf('\n', end - 1) + 1;
                    if (lineStart <= 0 || !bytes.mid(lineStart, end - lineStart).trimmed().isEmpty())
                        continue;
                    const qsizetype valueLine = bytes.lastIndexOf('\n', lineStart - 2) + 1;
                    const QByteArray line = bytes.mid(valueLine, lineStart - valueLine);
                    const qsizetype open = line.indexOf('<');
                    const QByteArray name = open >= 0 ? line.mid(open + 1, line.indexOf('>', open) - open - 1) : "";
                    if (!transactionValues.contains(name) || line.count('<') > 2)
                        continue;
                    const qsizetype lineEnd = bytes.indexOf('\n', end);
                    if (lineEnd < 0)
                        continue;
                    at = valueLine;
                    changed = bytes.left(valueLine) + bytes.mid(lineStart, lineEnd + 1 - lineStart) + line +
                              bytes.mid(lineEnd + 1);
                } else if (!tradeValues.empty()) {
                    const ElementAt *e = tradeValues[movedRandom() % tradeValues.size()];
                    at = e->valueStart;
                    changed.remove(at, e->valueEnd - at);
                }
                break;
            }
            case 4: { // a value element given twice
                const ElementAt *e = pickOf(repeatable);
                if (!e)
                    continue;
                const QByteArray tag = bytes.mid(e->tagStart + 1, e->tagEnd - e->tagStart - 1);
                const QByteArray value = e->name.startsWith("DT")
                                             ? QByteArray("20010101")
                                             : bytes.mid(e->valueStart, e->valueEnd - e->valueStart) + "7";
                const QByteArray closing = "</" + tag + ">";
                at = e->valueEnd;
                while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at]) && bytes[at] != '\0')
                    ++at;
                const bool closed = bytes.mid(at, closing.size()).toUpper() == closing.toUpper();
                if (closed)
                    at += closing.size();
                else
                    at = e->valueEnd;
                changed.insert(at, "<" + tag + ">" + value + (closed ? closing : QByteArray()));
                break;
            }
            }
            if (changed == bytes)
                continue;
            ++trials;
            StatementReadOutcome outcome;
            bool unreadableDate = false;
            const QStringList read =
                DescribeRead(SplitLines(DecodeStatementBytes(changed)), path, outcome, &unreadableDate);
            if (outcome.statementFound && outcome.complete && !unreadableDate && read != whole) {
                const qsizetype from = qMax<qsizetype>(0, at - 20);
                const auto excerpt = [from](const QByteArray &b, qsizetype length) {
                    return QString::fromLatin1(b.mid(from, length)).replace(QLatin1Char('\n'), QLatin1Char(' '));
                };
                slipped << QStringLiteral("%1, a changed value at byte %2: \"%3\" became \"%4\"")
                               .arg(QDir(StatementCorpusDir()).relativeFilePath(path))
                               .arg(at)
                               .arg(excerpt(bytes, 40), excerpt(changed, 50));
            }
        }
    }
    EXPECT_TRUE(slipped.isEmpty()) << slipped.size() << " of " << trials << " changes passed:\n"
                                   << slipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(trials, 5000);
}

} // namespace
