// The element names the OFX reader knows and what it does with a name it does not know: the
// elements of OFX 2.1 to 2.3 read with their values, a name one edit from an element's is a
// damaged one, any other unknown name (a bank's own) is passed over with its value; the root tag
// in its XML writings; a bank's error answer in place of a statement; and the damage named where
// it stands.

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "core/model/ParsedTransaction.h"
#include "core/ofx/OFXElements.h"
#include "core/ofx/OFXReader.h"
#include "tests/support/CoreState.h"

namespace {

using OFXElementNamesTest = CoreStateTest;

// Holds one handed transaction's payee, memo, amount and balance as values taken at hand-over. The
// checks read these after Read has called FreeProcessWideLists, never the transaction objects
// themselves.
struct Row {
    QString payee;
    QString memo;
    double amount = 0;
    double balance = 0;
};

// Rows are kept in the order the reader hands them over. The outcome carries what each test
// checks: statementFound, damaged with its damage text, complete and bankError.
struct Reading {
    std::vector<Row> rows;
    StatementReadOutcome outcome;
};

// The text is split on '\n' alone, so the line numbers in damage messages count from the first
// line of the given text. The file name is always "s.ofx", and the progress callback always
// returns true, so no step bound guards this read.
Reading Read(const QString &text)
{
    Reading r;
    // The outcome pointer passed last is what fills r.outcome. The count the call returns is
    // dropped, and r.rows.size() stands in for it in the checks.
    TOFXParser::ParseStrings(
        text.split(QLatin1Char('\n')), QStringLiteral("s.ofx"), [](int, int) { return true; },
        [&](TParsedTransaction *T) { r.rows.push_back({T->Payee(), T->Memo(), T->Amount(), T->Balance()}); },
        &r.outcome);
    // Freeing the process-wide lists after each read means no case starts with the accounts of the
    // case before it.
    FreeProcessWideLists();
    // The rows were already copied into r by the hand-over callback, so they outlive the freed
    // lists.
    return r;
}

// A sign-on, then a statement; %1 stands in the sign-on response, %2 in the statement before its
// transactions, %3 inside the first transaction, %4 after the ledger balance.
const char kFile[] =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n"
    "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240105<LANGUAGE>ENG%1"
    "</SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM>%2\n"
    "<BANKTRANLIST><DTSTART>20240101<DTEND>20240105\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>Coffee%3<MEMO>cup</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240103<TRNAMT>7.50<FITID>2<NAME>Refund</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20240105</LEDGERBAL>%4</STMTRS></STMTTRNRS>"
    "</BANKMSGSRSV1>\n</OFX>\n";

QString File(const char *signOn, const char *statement, const char *transaction, const char *afterBalance)
{
    return QString::fromLatin1(kFile).arg(QLatin1String(signOn), QLatin1String(statement),
                                          QLatin1String(transaction), QLatin1String(afterBalance));
}

// Each case must leave the reading exactly as the plain file gives it: a statement found,
// undamaged and complete, no bank error, the same two rows and the same values. The XML extended
// payee case puts EXTDNAME after NAME, and the payee must still be "Coffee", so EXTDNAME never
// replaces NAME here.
TEST_F(OFXElementNamesTest, NewerStandardElementsAndBanksOwnNamesReadWithTheirValues)
{
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"extended payee", File("", "", "<EXTDNAME>PIX RECEBIDO JOAO DA SILVA", "")},
        {"XML extended payee", File("", "", "</NAME><EXTDNAME>Joao</EXTDNAME>", "")},
        {"sign-on access key", File("<ACCESSKEY>9f8e7d", "", "", "")},
        {"multi-factor sign-on elements", File("<ACCESSTOKEN>t<AUTHTOKEN>a<CLIENTUID>c", "", "", "")},
        {"bank statement rate and cash advance balance", File("", "", "", "<CASHADVBALAMT>20.00<INTRATE>1.25")},
        {"card rates and rewards",
         File("", "", "",
              "<CASHADVBALAMT>0<INTRATEPURCH>19.99<INTRATECASH>24.99<INTRATEXFER>3<REWARDINFO><NAME>Points"
              "<REWARDBAL>1200<REWARDEARNED>35</REWARDINFO>")},
        {"pending transactions", File("", "", "", "<BANKTRANLISTP><DTASOF>20240105<STMTTRNP><TRNTYPE>DEBIT"
                                                  "<DTTRAN>20240105<TRNAMT>-1.00<NAME>Pending</STMTTRNP></BANKTRANLISTP>")},
        {"a stop-check's check number in a transaction", File("", "", "<CHKNUM>1034", "")},
        {"a bank's own transaction type text", File("", "", "<TRNTYPEDESC>Compra com cartao", "")},
        {"a bank's own date in the sign-on", File("<DTUSERUP>20240101", "", "", "")},
        {"a bank's own aggregate in the statement", File("", "<BANKINFO><BRANCHNAME>Centro</BANKINFO>", "", "")},
        {"an extension", File("", "<INTU.BID>3000", "<INTU.XID>77", "")},
        {"root tag with a blank", File("", "", "", "").replace(QLatin1String("<OFX>"), QLatin1String("<OFX >"))},
        {"root tag with attributes",
         File("", "", "", "").replace(QLatin1String("<OFX>"), QLatin1String("<OFX VERSION=\"220\" lang = 'en'>"))},
        {"element with an attribute",
         File("", "", "</NAME>", "")
             .replace(QLatin1String("<MEMO>cup"), QLatin1String("<MEMO xml:space=\"preserve\">cup</MEMO>"))},
        // A name with an XML namespace's prefix is an extension's.
        {"namespaced extensions", File("<ns:SESSION>1", "<ns:BANKREF>7", "<ns:EXT>1", "")},
        {"XML namespaced extension", File("", "", "</NAME><bank:EXT>1</bank:EXT>", "")},
        // The dotted extensions of real banks' statements.
        {"extensions of real banks",
         File("<INTU.USERID>u1<INTU.TIMEOUT>300", "<INTU.BROKERID>b.com<DOWNLOAD.FLAG>false<DOWNLOAD.TYPE>D"
                                                  "<AMEX.BASICACCT>1<AMEX.ROLE>B<AMEX.UNIVID>9<CYCLECUT.INDICATOR>F"
                                                  "<PURGE.INDICATOR>F<INTL.INDICATOR>F<OLD.CYCLES>1<OLD.CYCLESCOUNT>2",
              "<ORIGIN.ID>FMPWeb<START.TIME>1<DAYS.NINTY>0<DAYS.SINCE>3<ERROR.CODE>0<INTU.DATEMODEL>2", "")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        EXPECT_TRUE(r.outcome.statementFound);
        EXPECT_FALSE(r.outcome.damaged) << r.outcome.damage.toStdString();
        EXPECT_TRUE(r.outcome.complete);
        EXPECT_TRUE(r.outcome.bankError.isEmpty());
        // ASSERT stops the case here if the count is wrong, before rows[0] and rows[1] are
        // indexed.
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[0].payee, QStringLiteral("Coffee"));
        EXPECT_EQ(r.rows[0].memo, QStringLiteral("cup"));
        EXPECT_DOUBLE_EQ(r.rows[0].amount, -5.0);
        EXPECT_EQ(r.rows[1].payee, QStringLiteral("Refund"));
        EXPECT_DOUBLE_EQ(r.rows[1].amount, 7.5);
        // Refund, posted 20240103, is newer than Coffee, posted 20240102, so the BALAMT of 100.00
        // goes on rows[1]. The Coffee row's balance is not checked.
        EXPECT_DOUBLE_EQ(r.rows[1].balance, 100.0) << "the ledger balance lands on the newest transaction";
    }
}

// Every case changes one element name by a single edit and expects the file to be damaged and
// incomplete. The damage text must quote the tag and carry the phrase "damaged element name". The
// second half checks the name tests directly.
TEST_F(OFXElementNamesTest, ANameOneEditFromAnElementsIsDamaged)
{
    // Each in place of "<NAME>" in the first transaction, or as written where noted.
    const struct {
        const char *name;
        QString text;
        // This is the tag the damage message must quote. In the lower-case case it is "<NAMF>",
        // not "<namf>", so the message writes the name upper-cased.
        const char *tag;
    } cases[] = {
        {"a letter replaced", File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<NAMF>Coffee")),
         "<NAMF>"},
        {"a letter inserted", File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<NAMEE>Coffee")),
         "<NAMEE>"},
        {"a letter deleted", File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<NAM>Coffee")),
         "<NAM>"},
        {"neighbours swapped", File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<NMAE>Coffee")),
         "<NMAE>"},
        {"lower case and a letter replaced",
         File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<namf>Coffee")), "<NAMF>"},
        {"a symbol in place of a letter",
         File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<N#ME>Coffee")), "<N#ME>"},
        {"a newer element's name damaged", File("", "", "<EXTDNAMF>Joao", ""), "<EXTDNAMF>"},
        {"a closing tag", File("", "", "", "").replace(QLatin1String("</LEDGERBAL>"), QLatin1String("</LEDGERBAK>")),
         "</LEDGERBAK>"},
        {"a sign-on element", File("<ACCESSKEX>9f", "", "", ""), "<ACCESSKEX>"},
        {"a slash inside a name",
         File("", "", "", "").replace(QLatin1String("</LEDGERBAL>"), QLatin1String("<R/LEDGERBAL>")), "<R/LEDGERBAL>"},
        // A dot is one more character: a name with one is no extension when it is one edit from
        // an element's.
        {"a dot in place of a letter",
         File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<NAM.>Coffee")), "<NAM.>"},
        {"a dot put before a name",
         File("", "", "", "").replace(QLatin1String("<NAME>Coffee"), QLatin1String("<.NAME>Coffee")), "<.NAME>"},
        {"a dot in place of a memo's letter",
         File("", "", "", "").replace(QLatin1String("<MEMO>cup"), QLatin1String("<MEM.>cup")), "<MEM.>"},
        {"a dot inside a closing tag",
         File("", "", "", "").replace(QLatin1String("</LEDGERBAL>"), QLatin1String("</LEDGER.BAL>")), "</LEDGER.BAL>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        EXPECT_TRUE(r.outcome.damaged);
        EXPECT_FALSE(r.outcome.complete);
        // Only the prefix up to "on line " is matched, because the edited tags stand on different
        // lines (10, 12 or 6) from case to case.
        EXPECT_TRUE(r.outcome.damage.contains(QStringLiteral("the tag %1 on line ").arg(QLatin1String(c.tag))))
            << r.outcome.damage.toStdString();
        EXPECT_TRUE(r.outcome.damage.contains(QLatin1String("damaged element name"))) << r.outcome.damage.toStdString();
    }
    // The names themselves: standard ones are known, their near misses are not, and a bank's own
    // name is neither.
    for (const char *known : {"EXTDNAME", "ACCESSKEY", "CASHADVBALAMT", "INTRATE", "INTRATEPURCH", "INTRATECASH",
                              "REWARDINFO", "REWARDBAL", "REWARDEARNED", "CHKNUM", "MFACHALLENGE", "OFXEXTENSION"}) {
        EXPECT_TRUE(IsOfxElementName(QString::fromLatin1(known))) << known;
        // A standard name must never count as near, so the near test excludes exact element names.
        EXPECT_FALSE(IsNearOfxElementName(QString::fromLatin1(known))) << known;
    }
    // Names with a dot added, moved in or put in place of a letter, such as "NAM." and
    // "DT.POSTED", must count as near. A dot alone therefore does not make a name an extension.
    for (const char *near : {"EXTDNAM", "ACCESKEY", "INTRATEPRUCH", "REWARDBALL", "TRNAMTT", "STMTRN", "NAM.", ".NAME",
                             "UNIT.", "UNITS.", "DT.POSTED", "ITA.CAUSALX"})
        EXPECT_TRUE(IsNearOfxElementName(QString::fromLatin1(near))) << near;
    // A bank's own names, including the dotted extension "INTU.BID", must not count as near, since
    // the reading test passes them over.
    for (const char *own : {"TRNTYPEDESC", "DTUSERUP", "BRANCHNAME", "CATEGORIA", "INTU.BID"})
        EXPECT_FALSE(IsNearOfxElementName(QString::fromLatin1(own))) << own;
}

// Only statementFound and an empty bankError are checked. A sign-on alone or a profile gives
// false. A transfer answer with no transaction, and a text cut off after its sign-on, both give
// true.
TEST_F(OFXElementNamesTest, AnAnswerToASignOnOrAProfileRequestAloneHoldsNoStatement)
{
    // The head has no closing </OFX>, so on its own it is the cut-off case.
    const QString head = QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n"
                                        "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                                        "<DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n");
    const struct {
        const char *name;
        QString text;
        // This is the value statementFound must take for the case.
        bool statement;
    } cases[] = {
        {"a sign-on alone", head + QStringLiteral("</OFX>\n"), false},
        {"a profile", head + QStringLiteral("<PROFMSGSRSV1><PROFTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                                            "<PROFRS><DTPROFUP>20240101</PROFRS></PROFTRNRS></PROFMSGSRSV1>\n</OFX>\n"),
         false},
        // Another message set may answer with no transaction at all (a transfer, an account list).
        {"a transfer", head + QStringLiteral("<BANKMSGSRSV1><INTRATRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                                             "</INTRATRNRS></BANKMSGSRSV1>\n</OFX>\n"),
         true},
        {"a statement", File("", "", "", ""), true},
        // Cut off after its sign-on: the statement it held is lost, which is said as such.
        {"cut after the sign-on", head, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        EXPECT_EQ(r.outcome.statementFound, c.statement);
        EXPECT_TRUE(r.outcome.bankError.isEmpty());
    }
}

// Each damage message must quote the bad value or tag together with the line it stands on. Only
// damaged and the message substring are checked here, not complete.
TEST_F(OFXElementNamesTest, DamageIsNamedWhereItStands)
{
    const QString file = File("", "", "", "");
    const struct {
        const char *name;
        QString text;
        // This is a substring of the expected damage text. For the TRNAMX case, only the tag and
        // its line are required, not the wording around them.
        const char *damage;
    } cases[] = {
        {"a ledger balance that is no number",
         QString(file).replace(QLatin1String("<BALAMT>100.00"), QLatin1String("<BALAMT>1.2.3")),
         "the balance \"1.2.3\" in <BALAMT> on line 12 is no number"},
        {"an amount that is no number",
         QString(file).replace(QLatin1String("<TRNAMT>7.50"), QLatin1String("<TRNAMT>7.5x")),
         "the amount \"7.5x\" in <TRNAMT> on line 11 is no number"},
        {"a transaction without its amount tag",
         QString(file).replace(QLatin1String("<TRNAMT>7.50"), QLatin1String("<TRNAMX>7.50")), "<TRNAMX> on line 11"},
        {"an element no transaction holds", File("", "", "<LEDGERBAL>", ""),
         "the element <LEDGERBAL> on line 10 cannot stand in a transaction"},
        {"an element repeated without a value",
         QString(file).replace(QLatin1String("<NAME>Refund"), QLatin1String("<NAME>Refund<NAME>")),
         "the element <NAME> on line 11 is repeated without a value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        EXPECT_TRUE(r.outcome.damaged);
        EXPECT_TRUE(r.outcome.damage.contains(QLatin1String(c.damage))) << r.outcome.damage.toStdString();
    }
}

// An error status is kept as the code and the message joined by a space, or as the code alone when
// there is no MESSAGE (2003). It is kept only where no statement stands beside it: an error or
// warning next to a statement leaves bankError empty. With two failed statement responses, the
// first one's text is kept. A failed statement response wins over a failed sign-on. Another
// account's error is kept even beside a good statement.
TEST_F(OFXElementNamesTest, ABanksErrorAnswerInPlaceOfAStatementIsKept)
{
    // The successful sign-on is built without newlines, so every text built from it is a single
    // line.
    const QString signOnOk = QStringLiteral(
        "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS>"
        "</SIGNONMSGSRSV1>");
    // A one-transaction bank statement with no TRNTYPE or FITID, placed beside error statuses to
    // show they leave its transaction readable.
    const QString statement = QStringLiteral(
        "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
        "<STMTTRN><DTPOSTED>20240102<TRNAMT>-5<NAME>Coffee</STMTTRN></BANKTRANLIST></STMTRS>");
    // The status goes straight after TRNUID inside one STMTTRNRS. Whatever follows the status sits
    // inside that same response.
    const auto response = [&](const QString &status, const QString &inside) {
        return signOnOk + QStringLiteral("<BANKMSGSRSV1><STMTTRNRS><TRNUID>1") + status + inside +
               QStringLiteral("</STMTTRNRS></BANKMSGSRSV1></OFX>");
    };
    const struct {
        const char *name;
        QString text;
        const char *answer; // empty: no error answer
        // This is the number of transactions that must be handed over.
        int transactions;
    } cases[] = {
        {"SGML statement response", response("<STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>General error</STATUS>", ""),
         "2000 General error", 0},
        {"XML statement response",
         QStringLiteral("<?xml version=\"1.0\"?>\n") +
             response("<STATUS><CODE>2000</CODE><SEVERITY>ERROR</SEVERITY><MESSAGE>General error</MESSAGE></STATUS>",
                      ""),
         "2000 General error", 0},
        {"card statement response without a message",
         signOnOk + QStringLiteral("<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>2003<SEVERITY>ERROR"
                                   "</STATUS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>"),
         "2003", 0},
        {"sign-on error, no statement",
         QStringLiteral("<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15500<SEVERITY>ERROR<MESSAGE>Signon invalid"
                        "</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1></OFX>"),
         "15500 Signon invalid", 0},
        {"error status beside its statement", response("<STATUS><CODE>2000<SEVERITY>ERROR</STATUS>", statement), "",
         1},
        {"a warning", response("<STATUS><CODE>2000<SEVERITY>WARN<MESSAGE>Late</STATUS>", statement), "", 1},
        // The sign-on answered with an error, and the statement is there all the same.
        {"sign-on error beside a statement",
         QStringLiteral("<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15500<SEVERITY>ERROR<MESSAGE>Signon invalid"
                        "</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
                        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>") +
             statement + QStringLiteral("</STMTTRNRS></BANKMSGSRSV1></OFX>"),
         "", 1},
        {"two failed statement responses",
         signOnOk + QStringLiteral("<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>"
                                   "General error</STATUS></STMTTRNRS><STMTTRNRS><TRNUID>2<STATUS><CODE>2003"
                                   "<SEVERITY>ERROR<MESSAGE>Account not found</STATUS></STMTTRNRS></BANKMSGSRSV1>"
                                   "</OFX>"),
         "2000 General error", 0},
        {"a failed sign-on and a failed statement response",
         QStringLiteral("<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15500<SEVERITY>ERROR<MESSAGE>Signon invalid"
                        "</STATUS><DTSERVER>20240105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
                        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>2003<SEVERITY>ERROR<MESSAGE>Account not "
                        "found</STATUS></STMTTRNRS></BANKMSGSRSV1></OFX>"),
         "2003 Account not found", 0},
        {"a statement and another account's error",
         signOnOk + QStringLiteral("<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>") +
             statement +
             QStringLiteral("</STMTTRNRS><STMTTRNRS><TRNUID>2<STATUS><CODE>2002<SEVERITY>ERROR<MESSAGE>Account in "
                            "error</STATUS></STMTTRNRS></BANKMSGSRSV1></OFX>"),
         "2002 Account in error", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        // The comparison is exact, so an empty answer in the case demands an empty bankError.
        EXPECT_EQ(r.outcome.bankError, QLatin1String(c.answer));
        EXPECT_EQ(int(r.rows.size()), c.transactions);
        // A bank's error answer must never be reported as damage.
        EXPECT_FALSE(r.outcome.damaged) << r.outcome.damage.toStdString();
    }
}

} // namespace
