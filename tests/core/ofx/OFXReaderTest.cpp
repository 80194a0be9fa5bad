// The OFX-family reader: tokenizer, statements, transactions, securities, balances and the
// hand-over, on small statements written in SGML and XML.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/support/CoreState.h"
#include "core/dates/DateTimeValue.h"
#include "core/ofx/OFXReader.h"
#include "core/qif/QIFParser.h"
#include "core/model/ParsedTransaction.h"
#include "core/dates/RegionalSettings.h"

namespace {

struct ReadResult {
    int result = 0;
    std::vector<TParsedTransaction *> handed;
    std::vector<std::pair<int, int>> loads;
};

// Reads text (split into lines at '\n') and records every callback.
ReadResult Read(const QString &text, const QString &fileName = QStringLiteral("/home/u/stmt.ofx"),
                std::function<bool(int, int)> answer = nullptr)
{
    ReadResult r;
    const QStringList lines = text.split(QLatin1Char('\n'));
    r.result = TOFXParser::ParseStrings(
        lines, fileName,
        [&](int mode, int progress) {
            r.loads.emplace_back(mode, progress);
            return answer ? answer(mode, progress) : true;
        },
        [&](TParsedTransaction *T) { r.handed.push_back(T); });
    return r;
}

using OFXReaderTest = CoreStateTest;

// Reads text (split into lines at '\n') as "s.ofx"; the transactions handed over, and how whole
// the text was in outcome.
std::vector<TParsedTransaction *> ReadWithOutcome(const QString &text, StatementReadOutcome &outcome)
{
    std::vector<TParsedTransaction *> handed;
    TOFXParser::ParseStrings(
        text.split(QLatin1Char('\n')), QStringLiteral("s.ofx"), [](int, int) { return true; },
        [&](TParsedTransaction *T) { handed.push_back(T); }, &outcome);
    return handed;
}

TDateTime DT(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, m, d, h, mi, s, ms, v));
    return v;
}

const char kHeader[] = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n";

// One bank statement in OFX 1.x SGML (no closing tags on elements).
const char kSgmlBank[] = R"(OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240105120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>
<STMTRS><CURDEF>USD
<BANKACCTFROM><BANKID>121000248<ACCTID>12345678<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><DTSTART>20240101<DTEND>20240105
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102120000[-5:EST]<DTUSER>20240101<TRNAMT>-12.50<FITID>F1<NAME>Joe's Diner<MEMO>Lunch &amp; tip</STMTTRN>
<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240103<TRNAMT>-100.00<FITID>F2<CHECKNUM>1001<REFNUM>R2<NAME>Landlord</STMTTRN>
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240104083000.250<TRNAMT>2500.00<FITID>F3<NAME>ACME PAYROLL</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>1000.00<DTASOF>20240105</LEDGERBAL>
<AVAILBAL><BALAMT>900.00<DTASOF>20240105</AVAILBAL>
</STMTRS></STMTTRNRS></BANKMSGSRSV1>
</OFX>
)";

// The same statement in OFX 2.x XML, with closing tags, other indentation and line breaks.
const char kXmlBank[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<?OFX OFXHEADER="200" VERSION="211" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>
<OFX>
  <SIGNONMSGSRSV1>
    <SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20240105120000</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS>
  </SIGNONMSGSRSV1>
  <BANKMSGSRSV1>
    <STMTTRNRS>
      <TRNUID>1</TRNUID>
      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
      <STMTRS>
        <CURDEF>USD</CURDEF>
        <BANKACCTFROM>
          <BANKID>121000248</BANKID>
          <ACCTID>12345678</ACCTID>
          <ACCTTYPE>CHECKING</ACCTTYPE>
        </BANKACCTFROM>
        <BANKTRANLIST>
          <DTSTART>20240101</DTSTART><DTEND>20240105</DTEND>
          <STMTTRN>
            <TRNTYPE>DEBIT</TRNTYPE>
            <DTPOSTED>20240102120000[-5:EST]</DTPOSTED>
            <DTUSER>20240101</DTUSER>
            <TRNAMT>-12.50</TRNAMT>
            <FITID>F1</FITID>
            <NAME>Joe's Diner</NAME>
            <MEMO>Lunch &amp; tip</MEMO>
          </STMTTRN>
          <STMTTRN>
            <TRNTYPE>CHECK</TRNTYPE><DTPOSTED>20240103</DTPOSTED><TRNAMT>-100.00</TRNAMT>
            <FITID>F2</FITID><CHECKNUM>1001</CHECKNUM><REFNUM>R2</REFNUM><NAME>Landlord</NAME>
          </STMTTRN>
          <STMTTRN>
            <TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240104083000.250</DTPOSTED><TRNAMT>2500.00</TRNAMT>
            <FITID>F3</FITID><NAME>ACME PAYROLL
            </NAME>
          </STMTTRN>
        </BANKTRANLIST>
        <LEDGERBAL><BALAMT>1000.00</BALAMT><DTASOF>20240105</DTASOF></LEDGERBAL>
        <AVAILBAL><BALAMT>900.00</BALAMT><DTASOF>20240105</DTASOF></AVAILBAL>
      </STMTRS>
    </STMTTRNRS>
  </BANKMSGSRSV1>
</OFX>
)";

// Everything a reader fills, as one comparable text per transaction.
QString Describe(const TParsedTransaction *T)
{
    const TParsedAccount *a = T->Account();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14|%15|%16|%17|%18|%19")
        .arg(T->Row())
        .arg(T->Date(), 0, 'f', 9)
        .arg(T->InitiatedDate(), 0, 'f', 9)
        .arg(T->SettleDate(), 0, 'f', 9)
        .arg(T->TradeDate(), 0, 'f', 9)
        .arg(T->Amount(), 0, 'f', 4)
        .arg(T->Payee(), T->Memo(), T->RawName(), T->RawMemo(), T->Reference(), T->Reference2(),
             T->CheckNum(), T->TransType(), T->InvestmentAction())
        .arg(T->Balance(), 0, 'f', 4)
        .arg(a ? a->GetAccountID() + ":" + a->BankID() + ":" + a->AccountRawType() + ":" + a->Currency()
                   + ":" + QString::number(a->AccountType())
               : QString());
}

TEST_F(OFXReaderTest, SgmlAndXmlFormsOfOneStatementGiveTheSameTransactions)
{
    const ReadResult sgml = Read(QString::fromUtf8(kSgmlBank));
    QStringList sgmlRows;
    for (const TParsedTransaction *T : sgml.handed)
        sgmlRows << Describe(T);
    FreeProcessWideLists();
    const ReadResult xml = Read(QString::fromUtf8(kXmlBank));
    QStringList xmlRows;
    for (const TParsedTransaction *T : xml.handed)
        xmlRows << Describe(T);

    ASSERT_EQ(sgml.result, 3);
    EXPECT_EQ(xml.result, 3);
    EXPECT_EQ(sgmlRows, xmlRows);
}

TEST_F(OFXReaderTest, BankStatementFillsAccountAndTransactions)
{
    const ReadResult r = Read(QString::fromUtf8(kSgmlBank));
    ASSERT_EQ(r.result, 3);
    ASSERT_EQ(r.handed.size(), 3u);
    ASSERT_EQ(AccountList().Count(), 1);

    const TParsedAccount *a = AccountList().Items(0);
    EXPECT_EQ(a->AccountID(), "12345678");
    EXPECT_EQ(a->BankID(), "121000248");
    EXPECT_EQ(a->Currency(), "USD");
    EXPECT_EQ(a->AccountRawType(), "CHECKING");
    EXPECT_EQ(a->AccountType(), atcBank);
    EXPECT_EQ(a->FileName(), "stmt.ofx");
    EXPECT_EQ(a->RawBalance(), "1000.00"); // the available balance is not read

    const TParsedTransaction *t1 = r.handed[0];
    EXPECT_EQ(t1->Row(), 1);
    EXPECT_DOUBLE_EQ(t1->Date(), DT(2024, 1, 2, 12)); // the zone is ignored
    EXPECT_DOUBLE_EQ(t1->InitiatedDate(), DT(2024, 1, 1));
    EXPECT_DOUBLE_EQ(t1->SettleDate(), t1->Date());
    EXPECT_DOUBLE_EQ(t1->Amount(), -12.5);
    EXPECT_EQ(t1->Payee(), "Joe's Diner");
    EXPECT_EQ(t1->Memo(), "Lunch & tip");
    EXPECT_EQ(t1->Reference(), "F1");
    EXPECT_EQ(t1->TransType(), "DEBIT");
    EXPECT_TRUE(t1->InvestmentAction().isEmpty());

    const TParsedTransaction *t2 = r.handed[1];
    EXPECT_EQ(t2->CheckNum(), "1001");
    EXPECT_EQ(t2->Reference2(), "R2");
    // No DTUSER here although the one before had it: the posted date, not a leftover.
    EXPECT_DOUBLE_EQ(t2->InitiatedDate(), DT(2024, 1, 3));

    EXPECT_DOUBLE_EQ(r.handed[2]->Date(), DT(2024, 1, 4, 8, 30, 0, 250));

    // Oldest first: the ledger balance lands on the last (newest) transaction.
    EXPECT_DOUBLE_EQ(r.handed[2]->Balance(), 1000.0);
    EXPECT_DOUBLE_EQ(r.handed[1]->Balance(), -1500.0);
    EXPECT_DOUBLE_EQ(r.handed[0]->Balance(), -1400.0);
}

TEST_F(OFXReaderTest, CallbackOrderFollowsTheReadingProtocol)
{
    const ReadResult r = Read(QString::fromUtf8(kSgmlBank));
    ASSERT_GE(r.loads.size(), 5u);
    EXPECT_EQ(r.loads.front(), std::make_pair(0, 0));
    EXPECT_EQ(r.loads.back(), std::make_pair(2, 0));
    // The last three mode-1 calls follow the three hand-overs: positions 0, 1, 2.
    const size_t n = r.loads.size();
    EXPECT_EQ(r.loads[n - 4], std::make_pair(1, 0));
    EXPECT_EQ(r.loads[n - 3], std::make_pair(1, 1));
    EXPECT_EQ(r.loads[n - 2], std::make_pair(1, 2));
    // During the read, progress is the number of transactions made so far, never falling.
    int last = 0;
    for (size_t i = 1; i + 4 < n; ++i) {
        EXPECT_EQ(r.loads[i].first, 1);
        EXPECT_GE(r.loads[i].second, last);
        last = r.loads[i].second;
    }
    EXPECT_EQ(last, 3);
}

TEST_F(OFXReaderTest, ReadEndsWithTheTextEvenWhenTheLastTokenAsksToBeHandledAgain)
{
    // The second "<STMTTRN>" commits the first transaction and would start the next one in a
    // further step, but the text is used up: the read loop ends there, the open transaction
    // is not committed, and progress during the read never reaches 1.
    const ReadResult r = Read(QStringLiteral("<OFX><STMTRS><STMTTRN><TRNAMT>1<STMTTRN>x"));
    EXPECT_EQ(r.result, 1);
    std::vector<std::pair<int, int>> expected = {{0, 0}};
    for (int i = 0; i < 8; ++i) // eight tokenizer steps: four tags and their values
        expected.emplace_back(1, 0);
    expected.emplace_back(1, 0); // after handing over the transaction at position 0
    expected.emplace_back(2, 0);
    EXPECT_EQ(r.loads, expected);
}

TEST_F(OFXReaderTest, NewestFirstStatementGetsItsBalanceOnTheFirstTransaction)
{
    const QString text = QString::fromLatin1(kHeader) + R"(<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>
<BANKACCTFROM><ACCTID>1</BANKACCTFROM><BANKTRANLIST>
<STMTTRN><DTPOSTED>20240110<TRNAMT>-5</STMTTRN>
<STMTTRN><DTPOSTED>20240105<TRNAMT>10</STMTTRN>
</BANKTRANLIST><LEDGERBAL><BALAMT>100<DTASOF>20240110</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.handed.size(), 2u);
    EXPECT_DOUBLE_EQ(r.handed[0]->Balance(), 100.0);
    EXPECT_DOUBLE_EQ(r.handed[1]->Balance(), 105.0);
    EXPECT_DOUBLE_EQ(AccountList().Items(0)->Balance(), 100.0);
}

TEST_F(OFXReaderTest, OneStatementPerAccountAndEmptyStatementsLeaveNoAccount)
{
    const QString text = QString::fromLatin1(kHeader) + R"(<OFX>
<BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>111<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><STMTTRN><DTPOSTED>20240101<TRNAMT>-1<NAME>A</STMTTRN><STMTTRN><DTPOSTED>20240102<TRNAMT>-2<NAME>B</STMTTRN></BANKTRANLIST>
</STMTRS></STMTTRNRS>
<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>999<ACCTTYPE>SAVINGS</BANKACCTFROM>
<BANKTRANLIST></BANKTRANLIST><LEDGERBAL><BALAMT>5<DTASOF>20240102</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1>
<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>CAD<CCACCTFROM><ACCTID>4111</CCACCTFROM>
<BANKTRANLIST><STMTTRN><DTPOSTED>20240103<TRNAMT>-3<NAME>C</STMTTRN></BANKTRANLIST>
</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>
<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><BROKERID>b.com<ACCTID>777</INVACCTFROM>
<INVTRANLIST><INVBANKTRAN><STMTTRN><TRNTYPE>INT<DTPOSTED>20240104<TRNAMT>4<NAME>D</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN></INVTRANLIST>
</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
</OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, 4);
    ASSERT_EQ(AccountList().Count(), 3); // the savings statement without transactions is gone

    struct Expect {
        const char *id;
        quint8 type;
        const char *rawType;
        const char *currency;
        int count;
    };
    const Expect expected[] = {
        {"111", atcBank, "CHECKING", "USD", 2},
        {"4111", atcCreditCard, "CREDITCARD", "CAD", 1},
        {"777", atcInvestment, "INVESTMENT", "USD", 1},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TParsedAccount *a = AccountList().Items(i);
        EXPECT_EQ(a->AccountID(), expected[i].id);
        EXPECT_EQ(a->AccountType(), expected[i].type);
        EXPECT_EQ(a->AccountRawType(), expected[i].rawType);
        EXPECT_EQ(a->Currency(), expected[i].currency);
        EXPECT_EQ(a->TransactionCount(), expected[i].count);
    }
    // Hand-over goes account by account, rows count across the whole file.
    QStringList payees;
    for (const TParsedTransaction *T : r.handed)
        payees << T->Payee() + QString::number(T->Row());
    EXPECT_EQ(payees, QStringList({"A1", "B2", "C3", "D4"}));
}

TEST_F(OFXReaderTest, StatementWithoutTransactionsLeavesNothing)
{
    const QString text = QString::fromLatin1(kHeader)
                         + "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM>"
                           "<LEDGERBAL><BALAMT>10</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    const ReadResult r = Read(text);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.handed.empty());
    EXPECT_EQ(AccountList().Count(), 0);
}

TEST_F(OFXReaderTest, TextsWithoutStartMarkerOrTruncatedGiveNothingAndEnd)
{
    // Each must end (no hang), call (0,0) first and (2,0) last, and create nothing.
    const char *const cases[] = {
        "",
        "plain text, no statement",
        "<ofx><stmtrs><stmttrn><trnamt>1</stmttrn></stmtrs></ofx>", // the marker is case-sensitive
        "<OFX>",
        "<OFX>text without any bracket",
        "<OFX>>>>>",
        "<OFX><<<<",
        "<OFX><STMTRS><BANKTRANLIST",
        "<OFX><STMTRS><STMTTRN><TRNAMT>",
        "<OFX>\n\n\n\nabc\n\n",
        "<OFX><></><></>",
        "<OFX><STMTTRN><TRNAMT>5</STMTTRN>", // a transaction outside any statement is not read
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        FreeProcessWideLists();
        const ReadResult r = Read(QString::fromLatin1(c));
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.handed.empty());
        EXPECT_EQ(AccountList().Count(), 0);
        ASSERT_FALSE(r.loads.empty());
        EXPECT_EQ(r.loads.front(), std::make_pair(0, 0));
        EXPECT_EQ(r.loads.back(), std::make_pair(2, 0));
    }
}

TEST_F(OFXReaderTest, TokenizerJoinsBrokenValuesAndTakesTheLastValueWithoutClosingTag)
{
    // The value is broken over lines; the final value has no tag after it.
    const ReadResult r = Read(QStringLiteral("<OFX><STMTRS><STMTTRN><NAME>GROCER\n  A & Z\n<MEMO>m1<TRNAMT>-7.25</STMTTRN><STMTTRN><TRNAMT>\n3"));
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.handed[0]->Payee(), "GROCERA & Z");
    EXPECT_EQ(r.handed[0]->Memo(), "m1");
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), -7.25);
    // The second transaction is never closed: it holds an amount, so the end of the text keeps it.
    EXPECT_DOUBLE_EQ(r.handed[1]->Amount(), 3);
    EXPECT_EQ(AccountList().Count(), 1);
    EXPECT_EQ(AccountList().Items(0)->TransactionCount(), 2);
}

TEST_F(OFXReaderTest, MarkerInTheMiddleOfALineAndOfcMarker)
{
    const ReadResult a = Read(QStringLiteral("CHARSET:1252COMPRESSION:NONE<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>"));
    EXPECT_EQ(a.result, 1);
    FreeProcessWideLists();
    const ReadResult b = Read(QStringLiteral("<OFC>\n<ACCTSTMT><STMTRS><STMTTRN><TRNAMT>2</STMTTRN></STMTRS></ACCTSTMT>\n</OFC>"),
                              QStringLiteral("old.ofc"));
    ASSERT_EQ(b.result, 1);
    EXPECT_DOUBLE_EQ(b.handed[0]->Amount(), 2.0);
}

TEST_F(OFXReaderTest, CharacterEntitiesAreDecodedOnceInEveryValue)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"A &amp; B", "A & B"},
        {"A &AMP; B", "A & B"},
        {"A &Amp; B &amp;", "A & B &"},
        {"TPAY &amp;lt;DEFTPYMT&amp;gt;", "TPAY &lt;DEFTPYMT&gt;"},
        {"no entity & raw", "no entity & raw"},
        {"&amp", "&amp"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeAmpersands(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    const Case entities[] = {
        {"S&amp;P 500", "S&P 500"},
        {"A &AMP; B &Amp; C", "A & B & C"},
        {"&lt;b&gt; &quot;q&quot; &apos;a&apos;", "<b> \"q\" 'a'"},
        {"TPAY &amp;lt;DEFTPYMT&amp;gt;", "TPAY &lt;DEFTPYMT&gt;"}, // decoded once, not twice
        {"&amp;amp;", "&amp;"},
        {"&#38; &#x26; &#X41;&#66;", "& & AB"},
        {"no entity & raw; &unknown; &amp", "no entity & raw; &unknown; &amp"},
        {"&#0; &#xD800; &#x110000; &#; &#x; &#12a;", "&#0; &#xD800; &#x110000; &#; &#x; &#12a;"},
        {"&&amp;&", "&&&"},
        {"A&#10;T-999.00&#13;&#x0A;^&#9;&#x85;&#127;B", "A T-999.00  ^   B"}, // no line breaks, no controls
        {"", ""},
    };
    for (const Case &c : entities)
        EXPECT_EQ(DecodeCharacterEntities(QString::fromLatin1(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(DecodeCharacterEntities(QStringLiteral("&#233;t&#xE9; &#x1F600;")), QStringLiteral("été \U0001F600"));

    // Every value a statement carries, once: payee, memo, references, the account's own values
    // and the securities' names and tickers.
    const ReadResult r = Read(QStringLiteral(
        "<OFX><INVSTMTMSGSRSV1><INVSTMTRS><INVACCTFROM><BROKERID>b<ACCTID>A&amp;B 1</INVACCTFROM><CURDEF>US&#68;"
        "<INVTRANLIST><INVBANKTRAN><STMTTRN><TRNAMT>1<NAME>Tom &AMP; Jerry<MEMO>x &amp;lt; y<FITID>a&amp;b"
        "<CHECKNUM>1&amp;2</STMTTRN></INVBANKTRAN>"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>t</INVTRAN><DTTRADE>20240103<SECID><UNIQUEID>1&amp;2<UNIQUEIDTYPE>CUSIP"
        "</SECID><TOTAL>-5</INVBUY></BUYSTOCK></INVTRANLIST></INVSTMTRS></INVSTMTMSGSRSV1>"
        "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>1&amp;2<UNIQUEIDTYPE>CUSIP</SECID>"
        "<SECNAME>S&amp;P 500<TICKER>S&amp;P</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>"));
    ASSERT_EQ(r.handed.size(), 2u);
    EXPECT_EQ(r.handed[0]->Payee(), "Tom & Jerry");
    EXPECT_EQ(r.handed[0]->Memo(), "x &lt; y");
    EXPECT_EQ(r.handed[0]->Reference(), "a&b");
    EXPECT_EQ(r.handed[0]->CheckNum(), "1&2");
    EXPECT_EQ(r.handed[0]->Account()->AccountID(), "A&B 1");
    EXPECT_EQ(r.handed[0]->Account()->Currency(), "USD");
    EXPECT_EQ(r.handed[1]->SecurityID(), "1&2");
    EXPECT_EQ(r.handed[1]->SecurityName(), "S&P 500");
    EXPECT_EQ(r.handed[1]->Ticker(), "S&P");
}

TEST_F(OFXReaderTest, CDataSectionsAreValuesKeptVerbatim)
{
    // A value, or part of one, written as a CDATA section is kept as written: no entity decoded,
    // its "<" and ">" and inner blanks kept; the text around it is read as any other value. A
    // section that never closes leaves the value unknown: the file is damaged.
    const struct {
        const char *name;
        const char *value; // stands after "<NAME>", before "<MEMO>m" (SGML) or "</NAME>" (XML)
        const char *payee;
        bool damaged;
    } cases[] = {
        {"whole value", "<![CDATA[EFTPOS WDL HANDYWAY ALDI STORE  ]]>", "EFTPOS WDL HANDYWAY ALDI STORE  ", false},
        {"entities and brackets stay", "<![CDATA[A &amp; B <NAME> C>D]]>", "A &amp; B <NAME> C>D", false},
        {"text around a section", "Tom &amp; <![CDATA[&amp;]]> Jerry", "Tom & &amp; Jerry", false},
        {"two sections", "<![CDATA[a]]><![CDATA[]]]]><![CDATA[>b]]>", "a]]>b", false},
        {"over two lines", "<![CDATA[GROCER\n  A]]>", "GROCERA", false},
        {"a second section over two lines", "<![CDATA[a]]> b <![CDATA[c\nd]]>", "a b cd", false},
        {"text over lines after a section", "<![CDATA[a]]> b\nc\n<![CDATA[d\ne]]>", "a bcde", false},
        {"empty section", "<![CDATA[]]>", "", false},
        {"never closed", "<![CDATA[ALDI", "", true},
        {"never closed, cut inside its opening", "<![CDA", "", true},
        // Its end damaged ("]]>" into "]>"), a section runs on to the end of the next one.
        {"runs into the next section", "<![CDATA[ALDI]><MEMO><![CDATA[x]]>", "", true},
        // Its start damaged ("<![CDATA[" into "![CDATA["), the section's text and end are read as text.
        {"start lost its \"<\"", "![CDATA[EFTPOS WDL]]>", "", true},
        {"start's \"<\" replaced", "V![CDATA[EFTPOS WDL]]>", "", true},
    };
    for (const auto &c : cases) {
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (xml ? " (XML)" : " (SGML)"));
            const QString value = QString::fromUtf8(c.value);
            const QString text =
                xml ? QStringLiteral("<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN>"
                                     "<DTPOSTED>20240102</DTPOSTED><TRNAMT>-1.00</TRNAMT><NAME>%1</NAME><MEMO>m</MEMO>"
                                     "</STMTTRN></BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>")
                          .arg(value)
                    : QStringLiteral("<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20240102"
                                     "<TRNAMT>-1.00<NAME>%1<MEMO>m</STMTTRN></BANKTRANLIST></STMTRS>"
                                     "</BANKMSGSRSV1></OFX>")
                          .arg(value);
            StatementReadOutcome outcome;
            const std::vector<TParsedTransaction *> handed = ReadWithOutcome(text, outcome);
            EXPECT_EQ(outcome.damaged, c.damaged);
            EXPECT_EQ(outcome.complete, !c.damaged);
            if (!c.damaged) {
                ASSERT_EQ(handed.size(), 1u);
                EXPECT_EQ(handed[0]->RawName(), QString::fromUtf8(c.payee));
                EXPECT_EQ(handed[0]->RawMemo(), "m");
            }
            FreeProcessWideLists();
        }
    }
}

TEST_F(OFXReaderTest, CommentsAreSkippedWhole)
{
    // A comment ("<!-- ... -->") is no data, whatever it holds and however many lines it spans: a
    // tag inside it is not read, and a ">" inside it does not end it. One that never ends leaves
    // the rest of the text unknown: the file is damaged.
    const struct {
        const char *name;
        const char *inside; // stands in the transaction, between the amount and the payee
        const char *payee;
        bool damaged;
    } cases[] = {
        {"after a value", "<!-- posted -->", "Coffee", false},
        {"holding tags", "<!-- <TRNAMT>-90</TRNAMT> <FITID>219379</FITID> -->", "Coffee", false},
        {"over lines, holding a damaged tag", "<!-- <FITID>1<FITID>\n  <NAME>old -->", "Coffee", false},
        {"a \">\" inside", "<!-- a > b -> c -->", "Coffee", false},
        {"never ended", "<!-- <NAME>x</NAME>", "", true},
        {"its end damaged", "<!-- <DTUSER>20240101 --", "", true},
        // Its end damaged, a comment runs on over the elements after it to the next comment's end.
        {"its end damaged before another comment", "<!-- FI ID -> <NAME>Other <!-- next -->", "", true},
        {"its end cut before another comment", "<!-- FI ID -- <NAME>Other <!-- next -->", "", true},
    };
    for (const auto &c : cases) {
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (xml ? " (XML)" : " (SGML)"));
            const QString inside = QString::fromUtf8(c.inside).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            const QString text =
                xml ? QStringLiteral("<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN>"
                                     "<DTPOSTED>20240102</DTPOSTED><TRNAMT>-1.00</TRNAMT>%1<NAME>Coffee</NAME>"
                                     "</STMTTRN></BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>")
                          .arg(inside)
                    : QStringLiteral("<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20240102"
                                     "<TRNAMT>-1.00 %1\n<NAME>Coffee</STMTTRN></BANKTRANLIST></STMTRS>"
                                     "</BANKMSGSRSV1></OFX>")
                          .arg(inside);
            StatementReadOutcome outcome;
            const std::vector<TParsedTransaction *> handed = ReadWithOutcome(text, outcome);
            EXPECT_EQ(outcome.damaged, c.damaged);
            EXPECT_EQ(outcome.complete, !c.damaged);
            if (!c.damaged) {
                ASSERT_EQ(handed.size(), 1u);
                EXPECT_EQ(handed[0]->RawName(), QString::fromUtf8(c.payee));
                EXPECT_DOUBLE_EQ(handed[0]->Amount(), -1.0);
                EXPECT_TRUE(handed[0]->Reference().isEmpty()) << handed[0]->Reference().toStdString();
            }
            FreeProcessWideLists();
        }
    }
}

TEST_F(OFXReaderTest, XmlTagWritingsKeepTheirValues)
{
    // Blanks before a tag's ">", empty elements and processing instructions are XML as any other:
    // the values around them are read as written.
    const ReadResult r = Read(QStringLiteral(
        "<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN >"
        "<DTPOSTED >20240102</DTPOSTED><TRNAMT\t>-1.00</TRNAMT ><CHECKNUM/><NAME >Coffee</NAME\n>"
        "<?note x?><MEMO>m</MEMO></STMTTRN ></BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>"));
    ASSERT_EQ(r.handed.size(), 1u);
    EXPECT_EQ(r.handed[0]->RawName(), "Coffee");
    EXPECT_EQ(r.handed[0]->RawMemo(), "m");
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), -1.0);
    EXPECT_DOUBLE_EQ(r.handed[0]->Date(), DT(2024, 1, 2));
}

TEST_F(OFXReaderTest, OfxDatesAreReadAsWritten)
{
    struct Case {
        const char *text;
        TDateTime expected;
    };
    const Case cases[] = {
        {"20240115", DT(2024, 1, 15)},
        {"202401151230", DT(2024, 1, 15, 12, 30)},
        {"20240115123045", DT(2024, 1, 15, 12, 30, 45)},
        {"20240115123045.123", DT(2024, 1, 15, 12, 30, 45, 123)},
        {"20240115123045.123[-5:EST]", DT(2024, 1, 15, 12, 30, 45, 123)},
        {"20240115123045.1239", DT(2024, 1, 15, 12, 30, 45, 123)},        // truncated, not rounded
        {"20240115123045.9999999999", DT(2024, 1, 15, 12, 30, 45, 999)},  // never 1000 ms
        {"20240115123045.x", DT(2024, 1, 15, 12, 30, 45)},                // a fraction that does not read
        {"20240115235959[+9:JST]", DT(2024, 1, 15, 23, 59, 59)},
        {"20240115000000[-12]", DT(2024, 1, 15)},
        {"20240229", DT(2024, 2, 29)},
        {"19991231", DT(1999, 12, 31)},
        {"20120231", 0},        // 31 February
        {"201120000000", 0},    // month 20
        {"20240115250000", 0},  // hour 25
        {"2024", 0},            // no month or day
        {"2024013", 0},         // a day cut to one digit ("20240131" cut short)
        {"2024013[0:GMT]", 0},
        {"2024013.5", 0},
        {"2024 113", 0},        // a blank where a digit was
        {"+2024011", 0},
        {"", 0},
        {"****", 0},
        {"[0:GMT]", 0},
        {"ABCDEFGH", 0},
        {"202401+5", 0},        // the day's two digits are checked like the others
        {"202401 5", 0},
        {"2024010x", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TOFXParser::OFXStrToDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(OFXReaderTest, DatesDoNotMoveWithTheMachineTimeZone)
{
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    for (const char *zone : {"UTC", "America/New_York", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        FreeProcessWideLists();
        const ReadResult r = Read(QStringLiteral(
            "<OFX><STMTRS><STMTTRN><DTPOSTED>20240310023000[-5:EST]<DTUSER>20241103013000<TRNAMT>1</STMTTRN></STMTRS>"));
        ASSERT_EQ(r.handed.size(), 1u);
        EXPECT_DOUBLE_EQ(r.handed[0]->Date(), DT(2024, 3, 10, 2, 30));
        EXPECT_DOUBLE_EQ(r.handed[0]->InitiatedDate(), DT(2024, 11, 3, 1, 30));
    }
    if (hadTz)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(OFXReaderTest, TransactionValuesAndSharedAmountSlot)
{
    const ReadResult r = Read(QStringLiteral(
        "<OFX><STMTRS><STMTTRN><TRNTYPE>XFER<DTUSER>20240102<DTSETTLE>20240103<DTTRADE>20240104"
        "<TRNAMT>-10<TOTAL>-20<CURSYM>EUR<CURRATE>1.25<NAME>n<NAME>n2<OPTSELLTYPE>SELLTOCLOSE<OPTBUYTYPE>BUYTOOPEN"
        "<FEES>1.5<MARKUP>0.5<COMMISSION>2</STMTTRN>"
        "<STMTTRN><DTTRADE>20240105<CURRATE>0<TOTAL>1</STMTTRN>"
        "<STMTTRN><CURRATE>-2<TRNAMT>junk</STMTTRN></STMTRS>"));
    ASSERT_EQ(r.result, 3);
    const TParsedTransaction *a = r.handed[0];
    EXPECT_DOUBLE_EQ(a->Date(), DT(2024, 1, 2)); // DTUSER when DTPOSTED is absent
    EXPECT_DOUBLE_EQ(a->InitiatedDate(), DT(2024, 1, 2));
    EXPECT_DOUBLE_EQ(a->SettleDate(), DT(2024, 1, 3));
    EXPECT_DOUBLE_EQ(a->TradeDate(), DT(2024, 1, 4));
    EXPECT_DOUBLE_EQ(a->Amount(), -20.0); // the later of TRNAMT and TOTAL
    EXPECT_EQ(a->Currency(), "EUR");
    EXPECT_DOUBLE_EQ(a->Rate(), 1.25);
    EXPECT_EQ(a->Payee(), "n2"); // a repeated tag keeps its last value
    EXPECT_EQ(a->OptionSellType(), "SELLTOCLOSE");
    EXPECT_EQ(a->OptionBuyType(), "BUYTOOPEN");
    EXPECT_DOUBLE_EQ(a->Fees(), 1.5);
    EXPECT_DOUBLE_EQ(a->Markup(), 0.5);
    EXPECT_DOUBLE_EQ(a->Commission(), 2.0);

    const TParsedTransaction *b = r.handed[1];
    EXPECT_DOUBLE_EQ(b->Date(), DT(2024, 1, 5)); // DTTRADE as the last resort
    EXPECT_DOUBLE_EQ(b->Rate(), 1.0);             // a rate of 0 is not taken
    EXPECT_TRUE(b->Payee().isEmpty());           // nothing carried over from the one before

    const TParsedTransaction *c = r.handed[2];
    EXPECT_DOUBLE_EQ(c->Date(), 0.0); // no date at all, still kept
    EXPECT_TRUE(c->isTouched());
    EXPECT_DOUBLE_EQ(c->Rate(), 1.0);
    EXPECT_DOUBLE_EQ(c->Amount(), 0.0);
}

TEST_F(OFXReaderTest, UnclosedAggregatesCloseWhenTheNextOneStarts)
{
    // SGML without the closing tags of transactions and statements.
    const ReadResult r = Read(QStringLiteral(
        "<OFX><INVSTMTRS><INVACCTFROM><ACCTID>A1</INVACCTFROM><INVTRANLIST>"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>1<DTTRADE>20240102</INVTRAN><TOTAL>-100"
        "<SELLSTOCK><INVSELL><INVTRAN><FITID>2<DTTRADE>20240103</INVTRAN><TOTAL>90"
        "<STMTRS><BANKACCTFROM><ACCTID>B1</BANKACCTFROM><STMTTRN><TRNAMT>5<NAME>x<STMTTRN><TRNAMT>6</STMTRS></OFX>"));
    ASSERT_EQ(r.result, 4);
    ASSERT_EQ(AccountList().Count(), 2);
    EXPECT_EQ(r.handed[0]->InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(r.handed[0]->Reference(), "1");
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), -100.0);
    EXPECT_EQ(r.handed[1]->InvestmentAction(), "SELLSTOCK");
    EXPECT_EQ(r.handed[1]->Reference(), "2");
    EXPECT_EQ(r.handed[0]->Account()->AccountID(), "A1");
    EXPECT_EQ(r.handed[1]->Account()->AccountID(), "A1");
    EXPECT_EQ(r.handed[2]->Account()->AccountID(), "B1");
    EXPECT_EQ(r.handed[2]->Payee(), "x");
    EXPECT_TRUE(r.handed[3]->Payee().isEmpty());
    EXPECT_DOUBLE_EQ(r.handed[3]->Amount(), 6.0);
}

TEST_F(OFXReaderTest, EmptyTagNameIsNoInvestmentAggregate)
{
    const ReadResult r = Read(QStringLiteral(
        "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><>x</><TRNAMT>2<BUYSTOCK><TOTAL>3</BUYSTOCK></STMTRS>"));
    ASSERT_EQ(r.result, 2);
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), 1.0);
    EXPECT_DOUBLE_EQ(r.handed[1]->Amount(), 3.0);
}

TEST_F(OFXReaderTest, AnAggregateWithNeitherAmountNorDateIsNoTransaction)
{
    // Aggregates whose content was removed (empty, or only a name or an id) would become rows
    // of 0.00 dated 12/30/1899; one with an amount or any of the four dates stays.
    const ReadResult r = Read(QStringLiteral(
        "<OFX><STMTRS><BANKACCTFROM><ACCTID>B1</BANKACCTFROM><BANKTRANLIST>"
        "<STMTTRN></STMTTRN>"
        "<STMTTRN><TRNTYPE>DEBIT<FITID>9<NAME>Removed</STMTTRN>"
        "<STMTTRN><TRNAMT>-5<NAME>Amount only</STMTTRN>"
        "<STMTTRN><DTUSER>20240102<NAME>Date only</STMTTRN>"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>7</INVTRAN></BUYSTOCK>"
        "<SELLSTOCK><INVSELL><INVTRAN><DTTRADE>20240103</INVTRAN></SELLSTOCK>"
        "<STMTTRN>"
        "</BANKTRANLIST></STMTRS></OFX>"));
    ASSERT_EQ(r.result, 3);
    ASSERT_EQ(r.handed.size(), 3u);
    EXPECT_EQ(r.handed[0]->Payee(), "Amount only");
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), -5.0);
    EXPECT_EQ(r.handed[1]->Payee(), "Date only");
    EXPECT_DOUBLE_EQ(r.handed[1]->Date(), DT(2024, 1, 2));
    EXPECT_EQ(r.handed[2]->InvestmentAction(), "SELLSTOCK");
    EXPECT_EQ(r.handed[0]->Row(), 1);
    EXPECT_EQ(r.handed[2]->Row(), 3) << "rows count the transactions kept";

    // A statement of nothing but emptied aggregates leaves no account.
    const ReadResult empty = Read(QStringLiteral("<OFX><STMTRS><STMTTRN></STMTTRN><STMTTRN><NAME>x</STMTTRN></STMTRS></OFX>"));
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.handed.empty());
}

TEST_F(OFXReaderTest, EveryInvestmentAggregateHoldsOneTransaction)
{
    const char *const names[] = {
        "BUYDEBT",  "BUYMF",    "BUYOPT",   "BUYOTHER", "BUYSTOCK",  "CLOSUREOPT", "INCOME",
        "INVEXPENSE", "JRNLFUND", "JRNLSEC", "MARGININTEREST", "REINVEST", "RETOFCAP", "SELLDEBT",
        "SELLMF",   "SELLOPT",  "SELLOTHER", "SELLSTOCK", "SPLIT",   "TRANSFER",
    };
    QString text = QStringLiteral("<OFX><INVSTMTRS><INVTRANLIST>");
    for (int i = 0; i < int(std::size(names)); ++i)
        text += QStringLiteral("<%1><INVTRAN><FITID>%2</INVTRAN><TOTAL>%2</%1>").arg(QLatin1String(names[i])).arg(i + 1);
    text += QStringLiteral("</INVTRANLIST></INVSTMTRS></OFX>");
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, int(std::size(names)));
    for (int i = 0; i < int(std::size(names)); ++i) {
        EXPECT_EQ(r.handed[i]->InvestmentAction(), QLatin1String(names[i]));
        EXPECT_DOUBLE_EQ(r.handed[i]->Amount(), i + 1.0) << names[i];
    }
}

TEST_F(OFXReaderTest, EveryAccountTagInsideAStatementFillsItsField)
{
    struct Case {
        const char *tag;
        QString (*field)(const TParsedAccount *);
    };
    const Case cases[] = {
        {"BANKID", [](const TParsedAccount *a) { return a->BankID(); }},
        {"BRANCHID", [](const TParsedAccount *a) { return a->BranchID(); }},
        {"INTU.BID", [](const TParsedAccount *a) { return a->IntuBID(); }},
        {"ORG", [](const TParsedAccount *a) { return a->FinancialOrganization(); }},
        {"FID", [](const TParsedAccount *a) { return a->FinancialOrganizationID(); }},
        {"CURDEF", [](const TParsedAccount *a) { return a->Currency(); }},
        {"ACCTID", [](const TParsedAccount *a) { return a->AccountID(); }},
        {"ACCTTYPE", [](const TParsedAccount *a) { return a->AccountRawType(); }},
    };
    QString text = QStringLiteral("<OFX><STMTRS>");
    for (const Case &c : cases)
        text += QStringLiteral("<%1>v-%1").arg(QLatin1String(c.tag));
    text += QStringLiteral("<STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>");
    ASSERT_EQ(Read(text).result, 1);
    const TParsedAccount *a = AccountList().Items(0);
    for (const Case &c : cases)
        EXPECT_EQ(c.field(a), QStringLiteral("v-") + QLatin1String(c.tag)) << c.tag;

    // A value's closing tag damaged into an opening one repeats the element without a value: the
    // value read stays, and the text is damaged.
    for (const Case &c : cases) {
        const QLatin1String tag(c.tag);
        if (tag != QLatin1String("ACCTID") && tag != QLatin1String("BANKID") && tag != QLatin1String("BRANCHID") &&
            tag != QLatin1String("CURDEF"))
            continue;
        FreeProcessWideLists();
        StatementReadOutcome outcome;
        const auto handed = ReadWithOutcome(
            QStringLiteral("<OFX><STMTRS><%1>v-%1<%1><STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>").arg(tag), outcome);
        ASSERT_EQ(handed.size(), 1u) << c.tag;
        EXPECT_EQ(c.field(handed[0]->Account()), QStringLiteral("v-") + tag) << c.tag;
        EXPECT_TRUE(outcome.damaged) << c.tag;
    }
}

TEST_F(OFXReaderTest, InvestmentPurchaseGetsItsSecurityFromTheSecurityList)
{
    const QString text = QString::fromLatin1(kHeader) + R"(<OFX>
<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20240105<CURDEF>USD
<INVACCTFROM><BROKERID>broker.com<ACCTID>X-1</INVACCTFROM>
<INVTRANLIST><DTSTART>20240101<DTEND>20240105
<BUYSTOCK><INVBUY><INVTRAN><FITID>T1<DTTRADE>20240103<DTSETTLE>20240105<MEMO>Buy</INVTRAN>
<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>50.25<COMMISSION>4.95<TOTAL>-507.45<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>
<INCOME><INVTRAN><FITID>T2<DTTRADE>20240104</INVTRAN><SECID><UNIQUEID>999<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>12.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INCOME>
</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
<SECLISTMSGSRSV1><SECLIST>
<STOCKINFO><SECINFO><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme &amp; Co<TICKER>ACME</SECINFO></STOCKINFO>
<MFINFO><SECINFO><SECID><UNIQUEID>999<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Some Fund<TICKER>SFND</SECINFO></MFINFO>
</SECLIST></SECLISTMSGSRSV1>
</OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, 2);
    const TParsedTransaction *buy = r.handed[0];
    EXPECT_EQ(buy->InvestmentAction(), "BUYSTOCK");
    EXPECT_DOUBLE_EQ(buy->Amount(), -507.45);
    EXPECT_DOUBLE_EQ(buy->Quantity(), 10.0);
    EXPECT_DOUBLE_EQ(buy->Price(), 50.25);
    EXPECT_DOUBLE_EQ(buy->Commission(), 4.95);
    EXPECT_DOUBLE_EQ(buy->Date(), DT(2024, 1, 5)); // DTSETTLE comes before DTTRADE
    EXPECT_DOUBLE_EQ(buy->TradeDate(), DT(2024, 1, 3));
    EXPECT_EQ(buy->SecurityID(), "123456789");
    EXPECT_EQ(buy->SecurityType(), "CUSIP");
    EXPECT_EQ(buy->SecurityName(), "Acme & Co");
    EXPECT_EQ(buy->Ticker(), "ACME");
    EXPECT_EQ(buy->Account()->AccountType(), atcInvestment);
    EXPECT_EQ(r.handed[1]->InvestmentAction(), "INCOME");
    EXPECT_EQ(r.handed[1]->SecurityName(), "Some Fund");
    EXPECT_EQ(r.handed[1]->Ticker(), "SFND");
    ASSERT_NE(SecurityListIfExists(), nullptr);
    EXPECT_EQ(SecurityList().Count(), 2);
}

TEST_F(OFXReaderTest, AmountsAsBanksWriteThemAreReadWithTheirValues)
{
    // Every amount element of a bank and an investment statement holds the same text; each
    // reads with the value the text holds, whatever the user's decimal separator. A lone comma is
    // the decimal mark, as OFX has it.
    const QString bank = QStringLiteral(
        "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>1<ACCTID>1<ACCTTYPE>CHECKING"
        "</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>%1<FITID>1<NAME>Pix"
        "<ORIGCURRENCY><CURRATE>%1<CURSYM>EUR</ORIGCURRENCY></STMTTRN>"
        "</BANKTRANLIST><LEDGERBAL><BALAMT>%1<DTASOF>20240105</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    const QString investment = QStringLiteral(
        "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20240105<CURDEF>USD<INVACCTFROM><BROKERID>b"
        "<ACCTID>X</INVACCTFROM><INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>T1<DTTRADE>20240103</INVTRAN>"
        "<SECID><UNIQUEID>1<UNIQUEIDTYPE>CUSIP</SECID><UNITS>%1<UNITPRICE>%1<MARKUP>%1<COMMISSION>%1<TAXES>%1"
        "<FEES>%1<LOAD>%1<TOTAL>%1<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK></INVTRANLIST>"
        "<INVPOSLIST><POSSTOCK><INVPOS><SECID><UNIQUEID>1<UNIQUEIDTYPE>CUSIP</SECID><HELDINACCT>CASH<POSTYPE>LONG"
        "<UNITS>%1<UNITPRICE>%1<MKTVAL>%1<DTPRICEASOF>20240105</INVPOS></POSSTOCK></INVPOSLIST>"
        "<INVBAL><AVAILCASH>%1<MARGINBALANCE>%1<SHORTBALANCE>%1<BUYPOWER>%1</INVBAL></INVSTMTRS></INVSTMTTRNRS>"
        "</INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>1<UNIQUEIDTYPE>CUSIP"
        "</SECID><SECNAME>Acme<TICKER>ACME<UNITPRICE>%1</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>");
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"-12.50", -12.5},
        {"1,234.56", 1234.56},
        {"$12.00", 12},
        {"12.50-", -12.5},
        {"-1.234,56", -1234.56},
        {"-1 234,56", -1234.56},
        {"R$\xc2\xa0" "5.326,43", 5326.43},
        {"(5.00)", -5},
        {"USD 7.25", 7.25},
        {"-12,500", -12.5},
        {"-1,234", -1.234},
        {"250,000", 250},
        {"12,345", 12.345},
        {"+00000000000115.8331", 115.8331},
    };
    for (const char separator : {'.', ','}) {
        RegionalSettings rs = RegionalSettings::enUS();
        rs.decimalSeparator = QLatin1Char(separator);
        rs.thousandSeparator = QLatin1Char(separator == ',' ? '.' : ',');
        RegionalSettings::set(rs);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(1, separator) + " " + c.text);
            const QString value = QString::fromUtf8(c.text);
            FreeProcessWideLists();
            StatementReadOutcome outcome;
            std::vector<TParsedTransaction *> handed = ReadWithOutcome(bank.arg(value), outcome);
            EXPECT_TRUE(outcome.complete);
            EXPECT_FALSE(outcome.damaged);
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_DOUBLE_EQ(handed[0]->Amount(), c.value);
            EXPECT_DOUBLE_EQ(handed[0]->Account()->Balance(), c.value);
            EXPECT_DOUBLE_EQ(handed[0]->Balance(), c.value);
            EXPECT_DOUBLE_EQ(handed[0]->Rate(), c.value > 0 ? c.value : 1.0) << "a rate of 0 or less is not taken";

            FreeProcessWideLists();
            outcome = StatementReadOutcome();
            handed = ReadWithOutcome(investment.arg(value), outcome);
            EXPECT_TRUE(outcome.complete);
            EXPECT_FALSE(outcome.damaged);
            ASSERT_EQ(handed.size(), 1u);
            const TParsedTransaction *buy = handed[0];
            EXPECT_DOUBLE_EQ(buy->Amount(), c.value);
            EXPECT_DOUBLE_EQ(buy->Quantity(), c.value);
            EXPECT_DOUBLE_EQ(buy->Price(), c.value);
            EXPECT_DOUBLE_EQ(buy->Commission(), c.value);
            EXPECT_DOUBLE_EQ(buy->Fees(), c.value);
            EXPECT_DOUBLE_EQ(buy->Markup(), c.value);
        }
    }
    RegionalSettings::set(RegionalSettings::enUS());
}

TEST_F(OFXReaderTest, AnInvestmentRecordWhoseSecurityIsNotListedKeepsItsActionSharesAndSign)
{
    // Brokers leave securities out of the list, or send no list at all: the purchase and the sale
    // stay what they are, named by their security's id, and the purchase is written as one
    // (its total as a positive amount), never as a withdrawal without shares. So do a
    // reinvestment and a transfer of shares, never a cash record. A listed security keeps its own
    // name.
    const QString body = R"(<OFX>
<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20240105<CURDEF>USD
<INVACCTFROM><BROKERID>broker.com<ACCTID>X-1</INVACCTFROM>
<INVTRANLIST><DTSTART>20240101<DTEND>20240105
<BUYMF><INVBUY><INVTRAN><FITID>T1<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>922908710<UNIQUEIDTYPE>CUSIP</SECID><UNITS>14<UNITPRICE>50<TOTAL>-700.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYMF>
<SELLSTOCK><INVSELL><INVTRAN><FITID>T2<DTTRADE>20240104</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>-2<UNITPRICE>30<TOTAL>60.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVSELL><SELLTYPE>SELL</SELLSTOCK>
<REINVEST><INVTRAN><FITID>T3<DTTRADE>20240104</INVTRAN><SECID><UNIQUEID>555<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>-25.00<SUBACCTSEC>CASH<UNITS>2.5<UNITPRICE>10</REINVEST>
<TRANSFER><INVTRAN><FITID>T4<DTTRADE>20240105</INVTRAN><SECID><UNIQUEID>777<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<UNITS>5<TFERACTION>IN<POSTYPE>LONG</TRANSFER>
</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
%1</OFX>)";
    const QString listed =
        QStringLiteral("<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID>"
                       "<SECNAME>Acme<TICKER>ACME</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1>\n");
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList ? "a list without the fund" : "no security list");
        StatementReadOutcome outcome;
        const std::vector<TParsedTransaction *> handed =
            ReadWithOutcome(QString::fromLatin1(kHeader) + body.arg(withList ? listed : QString()), outcome);
        EXPECT_TRUE(outcome.complete);
        ASSERT_EQ(handed.size(), 4u);
        EXPECT_EQ(handed[0]->InvestmentAction(), "BUYMF");
        EXPECT_EQ(handed[0]->SecurityName(), "922908710");
        EXPECT_EQ(handed[1]->SecurityName(), withList ? "Acme" : "123");
        EXPECT_EQ(handed[2]->SecurityName(), "555");
        EXPECT_EQ(handed[3]->SecurityName(), "777");
        const QStringList lines = QIFFileLines({handed[0], handed[1], handed[2], handed[3]}, 0, false, 2, 6, false);
        // The record that holds a line, from its first line to its "^".
        const auto recordOf = [&lines](const QString &line) {
            const qsizetype at = lines.indexOf(line);
            if (at < 0)
                return QStringList();
            const qsizetype from = lines.lastIndexOf(QStringLiteral("^"), at) + 1;
            return lines.mid(from, lines.indexOf(QStringLiteral("^"), at) - from);
        };
        for (const QString &id : {QStringLiteral("Y555"), QStringLiteral("Y777")})
            EXPECT_FALSE(recordOf(id).isEmpty()) << id.toStdString() << ": " << lines.join('|').toStdString();
        EXPECT_TRUE(recordOf(QStringLiteral("Y555")).contains(QStringLiteral("Q2.500000")));
        EXPECT_TRUE(recordOf(QStringLiteral("Y777")).contains(QStringLiteral("Q5.000000")));
        const qsizetype buy = lines.indexOf(QStringLiteral("T700.00"));
        ASSERT_GE(buy, 0) << lines.join(QLatin1Char('|')).toStdString();
        const QStringList buyLines = lines.mid(buy, lines.indexOf(QStringLiteral("^"), buy) - buy);
        for (const char *line : {"Y922908710", "NBUY", "I50.000000", "Q14.000000"})
            EXPECT_TRUE(buyLines.contains(QLatin1String(line))) << line << ": " << buyLines.join('|').toStdString();
        const qsizetype sell = lines.indexOf(QStringLiteral("T60.00"));
        ASSERT_GE(sell, 0) << lines.join(QLatin1Char('|')).toStdString();
        const QStringList sellLines = lines.mid(sell, lines.indexOf(QStringLiteral("^"), sell) - sell);
        EXPECT_TRUE(sellLines.contains(withList ? QStringLiteral("YAcme") : QStringLiteral("Y123")));
        EXPECT_TRUE(sellLines.contains(QStringLiteral("NSELL")));
        FreeProcessWideLists();
    }
}

// An investment statement as QIF's importers book it: a sale's shares as a count, each income,
// reinvestment and transfer of shares by its QIF action (read from INCOMETYPE and TFERACTION), and a
// bank transaction of the investment account as cash going out, its check number no action.
TEST_F(OFXReaderTest, InvestmentStatementIsWrittenWithQifActions)
{
    const QString text = QString::fromLatin1(kHeader) + R"(<OFX>
<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20240110<CURDEF>USD
<INVACCTFROM><BROKERID>broker.com<ACCTID>X-1</INVACCTFROM>
<INVTRANLIST><DTSTART>20240101<DTEND>20240110
<SELLSTOCK><INVSELL><INVTRAN><FITID>T1<DTTRADE>20240102</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><UNITS>-10<UNITPRICE>60<TOTAL>600.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVSELL><SELLTYPE>SELL</SELLSTOCK>
<INCOME><INVTRAN><FITID>T2<DTTRADE>20240103</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>7.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INCOME>
<REINVEST><INVTRAN><FITID>T3<DTTRADE>20240104</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>CGLONG<TOTAL>-20.00<SUBACCTSEC>CASH<UNITS>0.5<UNITPRICE>40</REINVEST>
<TRANSFER><INVTRAN><FITID>T4<DTTRADE>20240105</INVTRAN><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<UNITS>5<TFERACTION>OUT<POSTYPE>LONG</TRANSFER>
<INVBANKTRAN><STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240106<TRNAMT>-250.00<FITID>T5<CHECKNUM>0000001001<NAME>Rent</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>
</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>123<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme<TICKER>ACME</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1>
</OFX>)";
    StatementReadOutcome outcome;
    const std::vector<TParsedTransaction *> handed = ReadWithOutcome(text, outcome);
    EXPECT_TRUE(outcome.complete);
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[1]->IncomeType(), "DIV");
    EXPECT_EQ(handed[2]->IncomeType(), "CGLONG");
    EXPECT_EQ(handed[3]->TransferAction(), "OUT");
    const QStringList lines =
        QIFFileLines({handed[0], handed[1], handed[2], handed[3], handed[4]}, 0, false, 2, 6, false);
    // Each record's lines after its date, tags of the investment register only.
    QList<QStringList> records;
    QStringList record;
    for (qsizetype i = lines.indexOf(QStringLiteral("!Type:Invst")) + 1; i < lines.size(); ++i) {
        if (lines[i] == u"^") {
            records.append(record);
            record.clear();
        } else if (QStringView(u"NTQYI").contains(lines[i].front())) {
            record.append(lines[i]);
        }
    }
    const QList<QStringList> expected = {
        {"T600.00", "YAcme", "NSELL", "I60.000000", "Q10.000000"},
        {"T7.00", "NDiv", "YAcme"},
        {"T20.00", "YAcme", "NReinvLg", "I40.000000", "Q0.500000"},
        {"T0.00", "YAcme", "NShrsOut", "I0.000000", "Q5.000000"},
        {"T-250.00", "NXOut"},
    };
    EXPECT_EQ(records, expected) << lines.join('|').toStdString();
    FreeProcessWideLists();
}

TEST_F(OFXReaderTest, ACommentInsideAValueIsPassedOver)
{
    // The value is read around the comment, in either form and over lines; blanks next to the
    // comment at the value's ends are no part of it.
    const struct {
        const char *name;
        const char *value; // between "<NAME>" and the next tag
        const char *payee;
    } cases[] = {
        {"inside a word", "Be<!-- x -->ta", "Beta"},
        {"holding a tag", "Be<!-- <MEMO>m -->ta", "Beta"},
        {"two comments", "B<!-- 1 -->e<!-- 2 -->ta", "Beta"},
        {"at the start and the end", " <!-- a --> Beta <!-- b --> ", "Beta"},
        {"over lines", "Be<!-- a\n b -->ta", "Beta"},
        {"beside a CDATA section", "Be<!-- x --><![CDATA[t<a]]>", "Bet<a"},
    };
    for (const auto &c : cases) {
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (xml ? " (XML)" : " (SGML)"));
            const QString text =
                QStringLiteral("<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20240102<TRNAMT>-1.00"
                               "<NAME>%1%2<MEMO>m</STMTTRN></BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>")
                    .arg(QString::fromUtf8(c.value), xml ? QStringLiteral("</NAME>") : QString());
            StatementReadOutcome outcome;
            const std::vector<TParsedTransaction *> handed = ReadWithOutcome(text, outcome);
            EXPECT_FALSE(outcome.damaged);
            EXPECT_TRUE(outcome.complete);
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0]->RawName(), QString::fromUtf8(c.payee));
            EXPECT_EQ(handed[0]->RawMemo(), "m");
            FreeProcessWideLists();
        }
    }
}

TEST_F(OFXReaderTest, CreditCardDestinationsSplitACreditCardStatement)
{
    const QString text = R"(<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>CAD
<CCACCTFROM><ACCTID>4000<BANKID>B</CCACCTFROM><BANKTRANLIST>
<STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>9001</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID>9001</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-3<CCACCTTO><ACCTID>9002</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-4</STMTTRN>
</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, 4);
    ASSERT_EQ(AccountList().Count(), 2);
    const TParsedAccount *first = AccountList().Items(0);
    const TParsedAccount *second = AccountList().Items(1);
    EXPECT_EQ(first->GetAccountID(), "4000-9001");
    EXPECT_EQ(first->TransactionCount(), 2);
    EXPECT_EQ(second->AccountID(), "4000");
    EXPECT_EQ(second->SubAccountID(), "9002");
    EXPECT_EQ(second->BankID(), "B");
    EXPECT_EQ(second->Currency(), "CAD");
    EXPECT_EQ(second->AccountType(), atcCreditCard);
    EXPECT_EQ(second->AccountRawType(), "CREDITCARD");
    EXPECT_EQ(second->TransactionCount(), 2);
}

TEST_F(OFXReaderTest, EmptyCreditCardDestinationIdDiffersFromTheNamedOne)
{
    // An empty id is a different destination too: what follows it goes to an account of its
    // own, which then takes the next id named.
    const QString text = R"(<OFX><CCSTMTRS><CCACCTFROM><ACCTID>4000</CCACCTFROM>
<STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>9001</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID></ACCTID></CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-3<CCACCTTO><ACCTID>9003</CCACCTTO></STMTTRN>
</CCSTMTRS></OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, 3);
    ASSERT_EQ(AccountList().Count(), 2);
    EXPECT_EQ(AccountList().Items(0)->GetAccountID(), "4000-9001");
    EXPECT_EQ(AccountList().Items(0)->TransactionCount(), 1);
    EXPECT_EQ(AccountList().Items(1)->GetAccountID(), "4000-9003");
    EXPECT_EQ(AccountList().Items(1)->TransactionCount(), 2);
}

TEST_F(OFXReaderTest, TransferDestinationsNeverChangeTheStatementAccount)
{
    // A bank statement paying a card and moving money to another bank account: the destination
    // ids belong to the other side and everything stays in the statement's own account.
    const QString text = R"(<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD
<BANKACCTFROM><BANKID>111<BRANCHID>01<ACCTID>5555<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>
<STMTTRN><TRNAMT>-50<NAME>card<CCACCTTO><ACCTID>4111</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-60<NAME>card2<CCACCTTO><ACCTID>4222</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-70<NAME>savings<BANKACCTTO><BANKID>222<BRANCHID>02<ACCTID>7777<ACCTTYPE>SAVINGS</BANKACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-80<NAME>after</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>)";
    const ReadResult r = Read(text);
    ASSERT_EQ(r.result, 4);
    ASSERT_EQ(AccountList().Count(), 1);
    const TParsedAccount *a = AccountList().Items(0);
    EXPECT_EQ(a->GetAccountID(), "5555");
    EXPECT_TRUE(a->SubAccountID().isEmpty());
    EXPECT_EQ(a->BankID(), "111");
    EXPECT_EQ(a->BranchID(), "01");
    EXPECT_EQ(a->AccountRawType(), "CHECKING");
    EXPECT_EQ(a->AccountType(), atcBank);
    EXPECT_EQ(a->TransactionCount(), 4);
}

TEST_F(OFXReaderTest, AccountTypeWordAndBalanceUnderADecimalComma)
{
    RegionalSettings rs = RegionalSettings::enUS();
    rs.decimalSeparator = QLatin1Char(',');
    rs.thousandSeparator = QLatin1Char('.');
    RegionalSettings::set(rs);
    const ReadResult r = Read(QStringLiteral(
        "<OFX><STMTRS><BANKACCTFROM><ACCTID>1<ACCTTYPE>SAVINGS</BANKACCTFROM>"
        "<STMTTRN><DTPOSTED>20240101<TRNAMT>-2.50</STMTTRN>"
        "<LEDGERBAL><BALAMT>12.50</LEDGERBAL><AVAILBAL><BALAMT>99.00</AVAILBAL></STMTRS>"));
    ASSERT_EQ(r.result, 1);
    const TParsedAccount *a = AccountList().Items(0);
    EXPECT_EQ(a->AccountRawType(), "SAVINGS");
    EXPECT_EQ(a->AccountType(), atcSaving);
    EXPECT_EQ(a->RawBalance(), "12,50");
    EXPECT_DOUBLE_EQ(a->Balance(), 12.5);
    EXPECT_DOUBLE_EQ(r.handed[0]->Balance(), 12.5);
    // Fractions of a second are read with the user's number settings: ".250" is no number here.
    EXPECT_DOUBLE_EQ(TOFXParser::OFXStrToDate(QStringLiteral("20240104083000.250")), DT(2024, 1, 4, 8, 30));
    EXPECT_DOUBLE_EQ(TOFXParser::OFXStrToDate(QStringLiteral("20240104083000,250")), DT(2024, 1, 4, 8, 30));
}

TEST_F(OFXReaderTest, LedgerBalanceWithEitherDecimalMarkReadsUnderEitherLocale)
{
    // OFX writes its decimal mark as "." or ","; the balance text is kept with the user's
    // separator so that the running balances come out right. Only the ledger balance counts,
    // even when its aggregate is left open before the available balance.
    struct Case {
        char localeSeparator;
        const char *balances;
        const char *raw;
        double balance;
    };
    const Case cases[] = {
        {'.', "<LEDGERBAL><BALAMT>12.50</LEDGERBAL>", "12.50", 12.5},
        {',', "<LEDGERBAL><BALAMT>12.50</LEDGERBAL>", "12,50", 12.5},
        {'.', "<LEDGERBAL><BALAMT>12,50</LEDGERBAL>", "12.50", 12.5},
        {',', "<LEDGERBAL><BALAMT>12,50</LEDGERBAL>", "12,50", 12.5},
        {'.', "<LEDGERBAL><BALAMT>-7</LEDGERBAL>", "-7", -7.0},
        {'.', "<LEDGERBAL><BALAMT>12.50<DTASOF>20240105<AVAILBAL><BALAMT>99.00<DTASOF>20240105</AVAILBAL>",
         "12.50", 12.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.localeSeparator) + " " + c.balances);
        FreeProcessWideLists();
        RegionalSettings rs = RegionalSettings::enUS();
        rs.decimalSeparator = QLatin1Char(c.localeSeparator);
        rs.thousandSeparator = QLatin1Char(c.localeSeparator == ',' ? '.' : ',');
        RegionalSettings::set(rs);
        const ReadResult r = Read(QStringLiteral("<OFX><STMTRS><STMTTRN><DTPOSTED>20240101<TRNAMT>-2.50</STMTTRN>"
                                                 "%1</STMTRS>")
                                      .arg(QString::fromLatin1(c.balances)));
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(AccountList().Items(0)->RawBalance(), QString::fromLatin1(c.raw));
        EXPECT_DOUBLE_EQ(r.handed[0]->Balance(), c.balance);
    }
    RegionalSettings::set(RegionalSettings::enUS());
}

TEST_F(OFXReaderTest, BankTransactionListWithoutStatementOpensABankAccount)
{
    const ReadResult r = Read(QStringLiteral(
        "<OFX><BANKTRANLIST><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN></BANKTRANLIST></OFX>"));
    ASSERT_EQ(r.result, 2);
    ASSERT_EQ(AccountList().Count(), 1);
    EXPECT_EQ(AccountList().Items(0)->AccountType(), atcBank);
    EXPECT_EQ(AccountList().Items(0)->AccountRawType(), "CHECKING");
    EXPECT_EQ(AccountList().Items(0)->TransactionCount(), 2);
}

TEST_F(OFXReaderTest, MemoIsEnhancedAtHandOver)
{
    const ReadResult r = Read(QStringLiteral(
        "<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>DEBIT PURCHASE<MEMO>ACME STORE 12</STMTTRN>"
        "<STMTTRN><TRNAMT>1<NAME>POS PURCHASE 4411 ACME<MEMO>ACME</STMTTRN></STMTRS>"));
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.handed[0]->Payee(), "ACME STORE 12");
    EXPECT_EQ(r.handed[0]->Memo(), "ACME STORE 12");
    EXPECT_EQ(r.handed[1]->Payee(), "ACME");
    EXPECT_EQ(r.handed[1]->Memo(), "ACME POS PURCHASE 4411 ACME");
    EXPECT_EQ(r.handed[1]->RawName(), "POS PURCHASE 4411 ACME");
}

TEST_F(OFXReaderTest, StopRequests)
{
    const QString twoAccounts = QStringLiteral(
        "<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN></STMTRS>"
        "<STMTRS><STMTTRN><TRNAMT>3</STMTTRN><STMTTRN><TRNAMT>4</STMTTRN></STMTRS></OFX>");

    // A stop during the hand-over ends that account's hand-over only; the next account still
    // gives its first transaction.
    bool handing = false;
    int view = 0;
    ReadResult r;
    const QStringList lines = {twoAccounts};
    r.result = TOFXParser::ParseStrings(
        lines, QStringLiteral("x.ofx"),
        [&](int mode, int progress) {
            r.loads.emplace_back(mode, progress);
            return !(handing && mode == lmProgress);
        },
        [&](TParsedTransaction *T) {
            handing = true;
            ++view;
            r.handed.push_back(T);
        });
    EXPECT_EQ(r.result, 4);
    ASSERT_EQ(view, 2);
    EXPECT_DOUBLE_EQ(r.handed[0]->Amount(), 1.0);
    EXPECT_DOUBLE_EQ(r.handed[1]->Amount(), 3.0);
    EXPECT_EQ(r.loads.back(), std::make_pair(2, 0));

    // A stop at the first read step: nothing is made or handed over; the final call follows.
    FreeProcessWideLists();
    const ReadResult s = Read(twoAccounts, QStringLiteral("x.ofx"), [](int, int) { return false; });
    EXPECT_EQ(s.result, 0);
    EXPECT_TRUE(s.handed.empty());
    EXPECT_EQ(AccountList().Count(), 0);
    EXPECT_EQ(s.loads, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));

    // A stop in the middle of a statement: what was read is still finished and handed over.
    FreeProcessWideLists();
    const ReadResult m = Read(twoAccounts, QStringLiteral("x.ofx"),
                              [](int mode, int progress) { return !(mode == lmProgress && progress >= 1); });
    EXPECT_EQ(m.result, 1);
    ASSERT_EQ(m.handed.size(), 1u);
    EXPECT_DOUBLE_EQ(m.handed[0]->Amount(), 1.0);
    EXPECT_EQ(AccountList().Count(), 1);
}

TEST_F(OFXReaderTest, ErrorInACallbackReachesTheCallerAfterTheFinalCall)
{
    std::vector<int> modes;
    const QStringList lines = {QStringLiteral("<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS>"
                                              "<STMTRS><BANKACCTFROM><ACCTID>2</BANKACCTFROM>")};
    EXPECT_THROW(TOFXParser::ParseStrings(
                     lines, QStringLiteral("x.ofx"),
                     [&](int mode, int) {
                         modes.push_back(mode);
                         return true;
                     },
                     [&](TParsedTransaction *) { throw std::runtime_error("view failed"); }),
                 std::runtime_error);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), lmFinish);
    // The empty statement that was current at the end is freed; the first account stays.
    EXPECT_EQ(AccountList().Count(), 1);
}

QByteArray Utf16LeWithMark(const char16_t *text)
{
    QByteArray bytes("\xFF\xFE");
    for (const char16_t *c = text; *c; ++c) {
        bytes.append(char(*c & 0xFF));
        bytes.append(char(*c >> 8));
    }
    return bytes;
}

TEST_F(OFXReaderTest, ParseFileReadsUtf8AndAnsiFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *payee;
    };
    const Case cases[] = {
        {"utf8.qfx", QByteArray("\xEF\xBB\xBF<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>Caf\xC3\xA9</STMTTRN></STMTRS></OFX>"), "Caf\u00e9"},
        {"plain.ofx", QByteArray("OFXHEADER:100\r\n\r\n<OFX>\r\n<STMTRS><STMTTRN><TRNAMT>1<NAME>Shop\r\n</STMTTRN></STMTRS>\r\n</OFX>\r\n"), "Shop"},
        // Not valid UTF-8: read again as ANSI rather than with replacement characters.
        {"ansi.ofx", QByteArray("<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>Caf\xE9 \x80</STMTTRN></STMTRS></OFX>"), "Caf\u00e9 \u20ac"},
        {"utf16.qbo", Utf16LeWithMark(u"<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>\u00e9\u4e2d</STMTTRN></STMTRS>"), "\u00e9\u4e2d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreeProcessWideLists();
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        std::vector<TParsedTransaction *> handed;
        const int n = TOFXParser::ParseFile(
            f.fileName(), [](int, int) { return true; }, [&](TParsedTransaction *T) { handed.push_back(T); });
        ASSERT_EQ(n, 1);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0]->Payee(), QString::fromUtf8(c.payee));
        EXPECT_EQ(handed[0]->Account()->FileName(), QString::fromLatin1(c.name));
    }
    // A file that cannot be read is reported, not taken for an empty statement.
    FreeProcessWideLists();
    EXPECT_THROW(TOFXParser::ParseFile(dir.filePath("missing.ofx"), [](int, int) { return true; },
                                       [](TParsedTransaction *) {}),
                 std::runtime_error);
}

TEST_F(OFXReaderTest, LimitMemoSetterStoresBothValues)
{
    EXPECT_TRUE(TOFXParser::LimitMemo);
    EXPECT_EQ(TOFXParser::MemoLimit, 255);
    TOFXParser::SetLimitMemo(false, 64);
    EXPECT_FALSE(TOFXParser::LimitMemo);
    EXPECT_EQ(TOFXParser::MemoLimit, 64);
    TOFXParser::SetLimitMemo(true, 255);
}

} // namespace
