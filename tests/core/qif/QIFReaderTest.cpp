// QIF reader: tag splitting, list kinds, records, splits, categories, securities, callbacks.

#include "tests/core/qif/QIFTestSupport.h"

#include <cstring>

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

// Tests the QIF reader at three levels: SplitTagValue on single lines, whole statements read
// through the ReadQif helper, and TQIFParser::ParseStrings and ParseFile called directly. The
// checks cover records, split parts, accounts, categories, memorized records, securities, date
// order and the calls made to the load callback. The reader keeps process-wide state: the account
// list, the security list, and the day/month order that TDateHelper confirms. For that reason a
// test that reads more than once calls FreeProcessWideLists between reads, so that the counts and
// names of one case do not include accounts or securities left over from the one before. Each
// QifReadResult gathers what the callbacks were given (items, memorized, categories, loads) next
// to the returned count, and the tests compare these with values worked out by hand.
class QifReaderTest : public QifTest {};

// Returns Items(0) of the process-wide account list after checking that the list holds exactly one
// account. The check is an EXPECT, not an ASSERT, so the helper still returns and the caller's own
// checks of name and type run and report too.
TParsedAccount *OnlyAccount()
{
    EXPECT_EQ(AccountList().Count(), 1);
    return AccountList().Items(0);
}

} // namespace

// Each case gives one raw line and the four fields SplitTagValue must fill. Outer blanks and a
// leading or surrounding quote are dropped, and "KC" and "XA" are read as two-letter tags. A colon
// splits SubTag from Value in "!Type:Bank" and "MNote: a: b" but not in "PA:B". FullValue keeps
// everything after the tag.
TEST(QifTagValueTest, SplitsLinesIntoTagAndValues)
{
    struct Case {
        const char *line;
        const char *tag, *subTag, *value, *fullValue;
    };
    const Case cases[] = {
        {"PCoffee", "P", "", "Coffee", "Coffee"},
        {"  D1/2/2020  ", "D", "", "1/2/2020", "1/2/2020"},
        {"\"PCoffee\"", "P", "", "Coffee", "Coffee"},
        {"\"PCoffee", "P", "", "Coffee", "Coffee"},
        {"\"", "\"", "", "", ""},
        {"\"\"", "", "", "", ""},
        {"", "", "", "", ""},
        {"KC", "KC", "", "", ""},
        {"K", "K", "", "", ""},
        {"XAStreet 1", "XA", "", "Street 1", "Street 1"},
        {"!Type:Bank", "!", "Type", "Bank", "Type:Bank"},
        {"!Type : CCard ", "!", "Type", "CCard", "Type : CCard"},
        {"!Account", "!", "", "Account", "Account"},
        {"MNote: a: b", "M", "Note", "a: b", "Note: a: b"},
        {"PA:B", "P", "", "A:B", "A:B"},
        {"dlower", "d", "", "lower", "lower"},
        {"^", "^", "", "", ""},
    };
    for (const Case &c : cases) {
        TagValue tv;
        // The field is pre-set to a non-empty value to show that SplitTagValue overwrites Tag
        // rather than keeping it. Without this, the empty-line case would pass even if nothing
        // were written.
        tv.Tag = QStringLiteral("stale");
        SplitTagValue(QString::fromUtf8(c.line), tv);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(tv.Tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(tv.SubTag, QString::fromUtf8(c.subTag));
        EXPECT_EQ(tv.Value, QString::fromUtf8(c.value));
        EXPECT_EQ(tv.FullValue, QString::fromUtf8(c.fullValue));
    }
}

// Covers text with no record: empty text, headers only, an account block followed by an empty
// register, and memorized carets with nothing between them. None hands over a record or leaves an
// account. The load callback is still bracketed by a start call and a finish call, each carrying
// the count 0.
TEST_F(QifReaderTest, EmptyOrHeaderOnlyTextHandsOverNothingAndLeavesNoAccount)
{
    for (const char *text : {"", "!Type:Bank\n", "!Account\nNChecking\nTBank\n^\n!Type:Bank\n\n",
                             "!Type:Memorized\n^\n^\n"}) {
        SCOPED_TRACE(text);
        const QifReadResult r = ReadQif(Lines(text));
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_EQ(AccountList().Count(), 0);
        ASSERT_GE(r.loads.size(), 2);
        EXPECT_EQ(r.loads.first(), qMakePair(lmStart, 0));
        EXPECT_EQ(r.loads.last(), qMakePair(lmFinish, 0));
    }
}

TEST_F(QifReaderTest, ReadsABankRecordAndReportsProgressBeforeEveryLine)
{
    // One record carries every bank field. The amount has a thousands comma, the address comes as
    // two A lines and two XA lines, and KC gives the transaction type. The options set the
    // currency that the new account takes.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\n"
                                          "D01/31/2020\n"
                                          "T-1,234.50\n"
                                          "N1001\n"
                                          "PCorner Cafe\n"
                                          "MLunch: team\n"
                                          "LFood:Dining/Trip, Work\n"
                                          "CX\n"
                                          "FY\n"
                                          "A12 Main St\n"
                                          "ASpringfield\n"
                                          "XAFloor 2\n"
                                          "XAOffice 5\n"
                                          "KC\n"
                                          "^\n"),
                                    QifReadOptions().Currency("EUR"));
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.items.size(), 1);
    const TParsedTransaction *t = r.items.first();
    EXPECT_EQ(t->Row(), 1);
    EXPECT_EQ(t->RawDate(), "01/31/2020");
    EXPECT_DOUBLE_EQ(t->Date(), At13(2020, 1, 31));
    EXPECT_DOUBLE_EQ(t->Amount(), -1234.5);
    EXPECT_DOUBLE_EQ(t->AmountOut(), 1234.5);
    EXPECT_EQ(t->CheckNum(), "1001");
    EXPECT_EQ(t->Payee(), "Corner Cafe");
    EXPECT_EQ(t->RawName(), "Corner Cafe");
    EXPECT_EQ(t->Memo(), "Lunch: team"); // the memo keeps its colon
    // Given "Food:Dining/Trip, Work", the just-category stops at the "/", so the tag text after it
    // is not part of it.
    EXPECT_EQ(t->RawJustCategory(), "Food:Dining");
    EXPECT_EQ(t->Cleared(), "X");
    EXPECT_EQ(t->Reimbursed(), "Y");
    // A second address line is joined to the first with one blank. The two XA lines build Address2
    // the same way: "Floor 2 Office 5".
    EXPECT_EQ(t->Address(), "12 Main St Springfield");
    EXPECT_EQ(t->Address2(), "Floor 2 Office 5");
    EXPECT_EQ(t->TransType(), "Check transaction");
    // There is only one record, so the running balance equals its amount, -1234.5.
    EXPECT_DOUBLE_EQ(t->Balance(), -1234.5);

    const TParsedAccount *a = OnlyAccount();
    // With no !Account block, the account takes its name and raw type from the header's word
    // "Bank" and gets type 1.
    EXPECT_EQ(a->AccountName(), "Bank");
    EXPECT_EQ(a->AccountRawType(), "Bank");
    EXPECT_EQ(a->AccountType(), 1);
    EXPECT_EQ(a->FileName(), "test.qif");
    EXPECT_EQ(a->Currency(), "EUR");

    // (0,0), one (1,n) per line (15 lines), then (2,1).
    ASSERT_EQ(r.loads.size(), 17);
    EXPECT_EQ(r.loads.at(0), qMakePair(0, 0));
    // Indexes 1 to 15 are the progress calls for the 15 text lines. Each comes before its line is
    // read, so the call for the "^" line still reports 0 records done.
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(r.loads.at(i).first, 1);
    EXPECT_EQ(r.loads.at(15), qMakePair(1, 0)); // before the "^" line
    // The finish call has mode 2 and carries the number of records handed over, here 1.
    EXPECT_EQ(r.loads.at(16), qMakePair(2, 1));
}

TEST_F(QifReaderTest, HeadersAreRecognisedInAnyCaseAndLowerCaseTagsAreIgnored)
{
    // Each header must be recognised whatever its case and even inside quotes. The lower-case
    // "d01/05/2020" and "t99" must set nothing, so the record keeps 01/02/2020 and T5.
    for (const char *header : {"!Type:Bank", "!TYPE:BANK", "!type:bank", "\"!Type:Bank\""}) {
        SCOPED_TRACE(header);
        // Each header gets a fresh read so that OnlyAccount sees only the account made by this
        // read.
        FreeProcessWideLists();
        const QifReadResult r = ReadQif(QStringList{QString::fromUtf8(header), "D01/02/2020", "d01/05/2020",
                                                    "t99", "T5", "^"});
        ASSERT_EQ(r.result, 1);
        EXPECT_DOUBLE_EQ(r.items.first()->Date(), At13(2020, 1, 2));
        EXPECT_DOUBLE_EQ(r.items.first()->Amount(), 5);
        EXPECT_EQ(OnlyAccount()->AccountType(), 1);
    }
}

TEST_F(QifReaderTest, CaretGluedToTheNextDateStartsTheNextRecord)
{
    // Builds 2000 records, each starting with a line such as "^D01/02/2020", whose caret closes
    // the record before it. The expression i % 28 + 2 keeps the day between 02 and 29, padded to
    // two digits.
    QStringList lines{"!Type:Bank", "D01/01/2020", "T1"};
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("^D01/%1/2020").arg(i % 28 + 2, 2, 10, QLatin1Char('0')) << QStringLiteral("T%1").arg(i + 2);
    lines << "^";
    const QStringList copy = lines;
    const QifReadResult r = ReadQif(lines);
    // The first record plus one record per glued caret: n + 1 = 2001.
    ASSERT_EQ(r.result, n + 1);
    EXPECT_DOUBLE_EQ(r.items.at(1)->Date(), At13(2020, 1, 2));
    EXPECT_DOUBLE_EQ(r.items.at(1)->Amount(), 2);
    // Record k, counting from 0, has amount k + 1. The first glued record therefore has 2, and the
    // last has n + 1 = 2001.
    EXPECT_DOUBLE_EQ(r.items.last()->Amount(), n + 1);
    EXPECT_EQ(lines, copy); // the caller's lines are read, not rewritten
    // A glued pair counts as two lines for the progress report.
    int progressCalls = 0;
    for (const auto &l : r.loads)
        progressCalls += l.first == lmProgress;
    // The text has 3 + 2n + 1 = 4004 lines. Each of the n glued lines is reported twice, so the
    // expected count is 4004 + 2000 = 6004 progress calls.
    EXPECT_EQ(progressCalls, lines.size() + n);
}

TEST_F(QifReaderTest, CaretGluedToASplitLineStartsTheNextRecordWithASplit)
{
    // The text after a glued "^" is a line of its own, however short: a lone "S" (a split part
    // without a category) as much as "SFood".
    struct Case {
        const char *glued;
        QList<QPair<const char *, double>> parts; // category and amount of each part
    };
    // In every case the glued line closes the first record (T-1), and what follows the caret opens
    // the second record's first split part. In "^ S" the blank after the caret does not stop the
    // "S" being read as a split tag, so that part also has an empty category.
    const Case cases[] = {
        {"^SFood", {{"Food", -2}, {"Rent", -3}}},
        {"^S", {{"", -2}, {"Rent", -3}}},
        {"^ S", {{"", -2}, {"Rent", -3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glued);
        FreeProcessWideLists();
        // The second record's own date and amount come after its split parts. The test expects
        // them to set the record itself, not a part.
        const QifReadResult r = ReadQif(QStringList{"!Type:Bank", "D01/02/2024", "T-1", QString::fromUtf8(c.glued), "$-2",
                                                    "SRent", "$-3", "D01/03/2024", "T-5", "^"});
        ASSERT_EQ(r.result, 2);
        const TParsedTransaction *second = r.items.at(1);
        EXPECT_DOUBLE_EQ(second->Amount(), -5);
        EXPECT_DOUBLE_EQ(second->Date(), At13(2024, 1, 3));
        ASSERT_TRUE(second->SplitParent());
        ASSERT_EQ(second->Split().size(), c.parts.size());
        for (int i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(second->Split().at(i)->RawCategory(), QString::fromUtf8(c.parts.at(i).first)) << "part " << i + 1;
            EXPECT_DOUBLE_EQ(second->Split().at(i)->SplitAmount(), c.parts.at(i).second) << "part " << i + 1;
        }
    }
}

TEST_F(QifReaderTest, AmountTagsTUAndDollar)
{
    struct Case {
        const char *lines;
        double amount, transferred;
    };
    const Case cases[] = {
        {"T-10.00\nU-20.00", -10, 0},   // T wins over a later U
        {"U-20.00", -20, 0},            // U alone sets the amount
        {"U-20.00\nT-30.00", -30, 0},   // T always sets
        {"$15.00", 15, 0},              // $ without split lines: the amount
        {"T-10.00\n$-10.00", -10, -10}, // $ after an amount: the amount transferred
        {"T0\nU7", 7, 0},               // a zero T leaves room for U
        {"Tabc", 0, 0},                 // no number: 0
        {"T  1.234,56", 1234.56, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        FreeProcessWideLists();
        // Every case puts its lines into one bank record after the same date line, so only the
        // amount tags change from case to case.
        const QifReadResult r = ReadQif(Lines((QByteArray("!Type:Bank\nD01/02/2020\n") + c.lines + "\n^\n").constData()));
        ASSERT_EQ(r.result, 1);
        EXPECT_DOUBLE_EQ(r.items.first()->Amount(), c.amount);
        EXPECT_DOUBLE_EQ(r.items.first()->AmountTransferred(), c.transferred);
        // Whatever the sign of Amount, AmountIn and AmountOut must both stay zero or above. For
        // example, -1234.5 gave AmountOut 1234.5 in the bank-record test.
        EXPECT_GE(r.items.first()->AmountIn(), 0);
        EXPECT_GE(r.items.first()->AmountOut(), 0);
    }
}

TEST_F(QifReaderTest, AmountFieldsAreReadStrictlyAndTextTheyCannotHoldIsDamage)
{
    // The second record of a bank or an investment statement holds the line; the first is sound.
    const auto read = [](const char *header, const char *line, StatementReadOutcome &outcome) {
        FreeProcessWideLists();
        QList<TParsedTransaction *> items;
        const QByteArray text = QByteArray(header) + "\nD01/02/2020\nT-1.00\nPFirst\n^\nD01/03/2020\nPSecond\n" + line + "\n^\n";
        // ParseStrings is called directly because it takes the StatementReadOutcome pointer that
        // reports completeness and damage. The load callback always returns true, so no case is
        // stopped early, and the path is only a file name.
        TQIFParser::ParseStrings(Lines(text.constData()), QStringLiteral("/tmp/s.qif"), [](int, int) { return true; },
                                 [&](TParsedTransaction *t) { items.append(t); }, nullptr, nullptr,
                                 TImportResetCallback(), QString(), QString(), &outcome);
        return items;
    };
    // Sound amounts, each with the value it holds.
    const struct {
        const char *line;
        double amount, price, quantity, commission;
        const char *cleared;
    } sound[] = {
        {"T5.00-", -5, 0, 0, 0, ""},
        {"T-1,234.56", -1234.56, 0, 0, 0, ""},
        {"T-1.234,56", -1234.56, 0, 0, 0, ""},
        {"T-1 234,56", -1234.56, 0, 0, 0, ""},
        {"T-1234,56", -1234.56, 0, 0, 0, ""},
        {"T1,000", 1000, 0, 0, 0, ""}, // a US file's thousands
        {"T(12.00)", -12, 0, 0, 0, ""},
        {"T$12.00", 12, 0, 0, 0, ""},
        {"T     30.00", 30, 0, 0, 0, ""},
        {"U3,500.00", 3500, 0, 0, 0, ""},
        {"T-5.00\nU-5.00", -5, 0, 0, 0, ""},
        {"$-1,000.00", -1000, 0, 0, 0, ""},
        {"T-2.00\nQ6,33735\nI1,5\nO0,25", -2, 1.5, 6.33735, 0.25, ""},
        {"T-2.00\nQ1234,567\nI22.096936", -2, 22.096936, 1234.567, 0, ""},
        {"T-2.00\nO\nI\nQ", -2, 0, 0, 0, ""}, // empty lines hold nothing
        {"T-2.00\nSFood\n$-2.00\n%100", -2, 0, 0, 0, ""},
        {"T-2.00\nSFood\n$-2.00\n%100.00%", -2, 0, 0, 0, ""},
        // A cleared mark run into the amount (a lost line break) is the record's cleared mark.
        {"T42.32CX", 42.32, 0, 0, 0, "X"},
        {"T42.32C*", 42.32, 0, 0, 0, "*"},
    };
    for (const auto &c : sound) {
        SCOPED_TRACE(c.line);
        StatementReadOutcome outcome;
        // Prices, shares and commissions are an investment register's.
        const bool shares = std::strstr(c.line, "\nQ") || std::strstr(c.line, "\nI") || std::strstr(c.line, "\nO");
        const QList<TParsedTransaction *> items = read(shares ? "!Type:Invst" : "!Type:Bank", c.line, outcome);
        EXPECT_TRUE(outcome.complete);
        EXPECT_FALSE(outcome.damaged);
        ASSERT_EQ(items.size(), 2);
        EXPECT_DOUBLE_EQ(items[1]->Amount(), c.amount);
        EXPECT_DOUBLE_EQ(items[1]->Price(), c.price);
        EXPECT_DOUBLE_EQ(items[1]->Quantity(), c.quantity);
        EXPECT_DOUBLE_EQ(items[1]->Commission(), c.commission);
        EXPECT_EQ(items[1]->Cleared(), QString::fromLatin1(c.cleared));
    }
    // Text an amount line cannot hold: the file is damaged, and the message names the line and
    // its transaction; the records are still handed over.
    const struct {
        // "T42.32CX" and "T42.32C*" are sound, but "T42.32CQ" and a price line "I42.32CX" are
        // damage, as are a quantity in exponent form ("Q1e5") and "QNaN". Each entry's named
        // phrase is the part of the message that must appear, quoting the bad line.
        const char *header;
        const char *line;
        const char *named;
    } damaged[] = {
        {"!Type:Bank", "T1.2.3", "an amount that cannot be read (\"T1.2.3\")"},
        {"!Type:Bank", "T--7.00", "an amount that cannot be read (\"T--7.00\")"},
        {"!Type:Bank", "T12a", "\"T12a\""},
        {"!Type:Bank", "T-", "\"T-\""},
        {"!Type:Bank", "TI3.77", "\"TI3.77\""},
        {"!Type:Bank", "T-5.00\nU--5.00", "an amount that cannot be read (\"U--5.00\")"},
        {"!Type:Bank", "U1,2,3", "\"U1,2,3\""},
        {"!Type:Bank", "T-5.00\nSFood\n$=5.00", "a split amount that cannot be read (\"$=5.00\")"},
        {"!Type:Bank", "T-5.00\nSFood\n$-5.00\n%5O", "a split percentage that cannot be read (\"%5O\")"},
        {"!Type:Bank", "T42.32CQ", "\"T42.32CQ\""},
        {"!Type:Invst", "NBuy\nT-5.00\nOO-Sicav Plus", "a commission that cannot be read (\"OO-Sicav Plus\")"},
        {"!Type:Invst", "NBuy\nT-5.00\nI1.2.3", "a price that cannot be read (\"I1.2.3\")"},
        {"!Type:Invst", "NBuy\nT-5.00\nQNaN", "a quantity that cannot be read (\"QNaN\")"},
        {"!Type:Invst", "NBuy\nT-5.00\nQ1e5", "\"Q1e5\""},
        {"!Type:Invst", "NBuy\nT-5.00\nI42.32CX", "\"I42.32CX\""},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.line);
        StatementReadOutcome outcome;
        const QList<TParsedTransaction *> items = read(c.header, c.line, outcome);
        EXPECT_FALSE(outcome.complete);
        EXPECT_TRUE(outcome.damaged);
        // The message counts transactions from 1, and the first record is sound, so the bad line
        // is always in transaction 2.
        EXPECT_TRUE(outcome.damage.startsWith(QStringLiteral("transaction 2 of the file has "))) << outcome.damage.toStdString();
        EXPECT_TRUE(outcome.damage.contains(QString::fromLatin1(c.named))) << outcome.damage.toStdString();
        // Damage does not drop records: both the sound record and the damaged one still reach the
        // item callback.
        EXPECT_EQ(items.size(), 2);
    }
}

TEST_F(QifReaderTest, SplitLinesBuildPartsOfTheRecord)
{
    // In record 1 the "EInterest" line opens a second part, because the part from "S[steve]"
    // already has the memo "Cash". "SMort Int" then sets that new part's category. Record 2 has
    // parts with no $ line and must come out as a plain record. Record 3 has a single part with
    // $23, and its T75.00 comes after the split lines.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\n"
                                          "D6/1/94\n"
                                          "T-1,000.00\n"
                                          "PBank Of Mortgage\n"
                                          "L[linda]\n"
                                          "S[steve]\n"
                                          "ECash\n"
                                          "$-253.64\n"
                                          "EInterest\n" // the part has a memo already: a new part
                                          "SMort Int\n"
                                          "$-746.36\n"
                                          "SThird\n"
                                          "$-0.50\n"
                                          "^\n"
                                          // all parts without amount: a plain record
                                          "D6/2/94\n"
                                          "T-5\n"
                                          "SFood\n"
                                          "SFuel\n"
                                          "^\n"
                                          // exactly one non-zero part: still a split
                                          "D6/3/94\n"
                                          "Scategory 1\n"
                                          "$23\n"
                                          "T75.00\n"
                                          "^\n"));
    ASSERT_EQ(r.result, 3);
    const TParsedTransaction *t = r.items.at(0);
    EXPECT_TRUE(t->SplitParent());
    ASSERT_EQ(t->Split().size(), 3);
    const TParsedTransaction *p0 = t->Split().at(0);
    EXPECT_TRUE(p0->SplitPart());
    EXPECT_EQ(p0->RawCategory(), "[steve]");
    EXPECT_EQ(p0->Memo(), "Cash");
    EXPECT_DOUBLE_EQ(p0->SplitAmount(), -253.64);
    // A split part takes its record's date, payee and account, even though the S, E and $ lines
    // give none of them.
    EXPECT_DOUBLE_EQ(p0->Date(), t->Date());
    EXPECT_EQ(p0->Payee(), "Bank Of Mortgage");
    EXPECT_EQ(p0->Account(), t->Account());
    EXPECT_EQ(t->Split().at(1)->RawCategory(), "Mort Int");
    EXPECT_EQ(t->Split().at(1)->Memo(), "Interest");
    EXPECT_DOUBLE_EQ(t->Split().at(1)->SplitAmount(), -746.36);
    EXPECT_EQ(t->Split().at(2)->RawCategory(), "Third");
    EXPECT_DOUBLE_EQ(t->Split().at(2)->SplitAmount(), -0.5);
    EXPECT_DOUBLE_EQ(t->Amount(), -1000); // the split amounts leave the record's amount alone

    EXPECT_FALSE(r.items.at(1)->SplitParent());
    EXPECT_TRUE(r.items.at(1)->Split().isEmpty());

    // One part that has an amount is enough to make a split parent, and the T line after the parts
    // still sets the record's amount to 75.
    EXPECT_TRUE(r.items.at(2)->SplitParent());
    EXPECT_EQ(r.items.at(2)->Split().size(), 1);
    EXPECT_DOUBLE_EQ(r.items.at(2)->Amount(), 75);
    // Running balance in text order; split parts do not count.
    EXPECT_DOUBLE_EQ(r.items.at(2)->Balance(), -1000 - 5 + 75);
    // Split parts are handed to nobody.
    for (const TParsedTransaction *item : r.items)
        EXPECT_FALSE(item->SplitPart());
}

TEST_F(QifReaderTest, SplitLinesAloneMakeARecord)
{
    // A record whose only lines are split lines is still a record.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\nSFood\n$-3\nSFuel\n$-4\n^\n"));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.items.first()->Split().size(), 2);
}

TEST_F(QifReaderTest, TypeHeaderKeepsANamedAccountsName)
{
    struct Case {
        const char *text;
        const char *name, *rawType;
        int type;
    };
    // The expected type numbers are Bank 1, CCard 2, Cash 3, Invst 4, Oth A 5 and Oth L 6, and 0
    // for any other word. The raw type keeps the word exactly, so "!Type:bank" gives "bank" and
    // still type 1.
    const Case cases[] = {
        // A named account block without a type line keeps its name; the header gives the type.
        {"!Account\nNChecking\n^\n!Type:Bank\nD01/02/2020\nT1\n^\n", "Checking", "Bank", 1},
        // Without a name the header's word becomes the name.
        {"!Type:CCard\nD01/02/2020\nT1\n^\n", "CCard", "CCard", 2},
        {"!Type:Oth L\nD01/02/2020\nT1\n^\n", "Oth L", "Oth L", 6},
        {"!Type:Oth A\nD01/02/2020\nT1\n^\n", "Oth A", "Oth A", 5},
        {"!Type:Cash\nD01/02/2020\nT1\n^\n", "Cash", "Cash", 3},
        {"!Type:bank\nD01/02/2020\nT1\n^\n", "bank", "bank", 1},
        {"!Type:Invst\nD01/02/2020\nT1\n^\n", "Invst", "Invst", 4},
        {"!Type:Weird\nD01/02/2020\nT1\n^\n", "Weird", "Weird", 0},
        // A block type wins over the header's word.
        {"!Account\nNVisa\nTCCard\n^\n!Type:Bank\nD01/02/2020\nT1\n^\n", "Visa", "CCard", 2},
        // "!Type:Bank" before "!Account": the empty first account is dropped.
        {"!Type:Bank\n!Account\nNTest account\nDTest account\nTBank\n$1234.56\n/31/12/2025\n^\n"
         "!Type:Bank\nD30/12/2025\nT100.00\n^\n",
         "Test account", "Bank", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is read on its own so that OnlyAccount finds just the account that case
        // produced.
        FreeProcessWideLists();
        const QifReadResult r = ReadQif(Lines(c.text));
        ASSERT_EQ(r.result, 1);
        const TParsedAccount *a = OnlyAccount();
        EXPECT_EQ(a->AccountName(), c.name);
        EXPECT_EQ(a->AccountRawType(), c.rawType);
        EXPECT_EQ(a->AccountType(), c.type);
    }
}

TEST_F(QifReaderTest, AccountListKeepsOnlyItsFirstBlock)
{
    // Under !Option:AutoSwitch the !Account list holds two blocks, "First" and "Second". The test
    // expects only "First" to become an account, with its Bank type.
    const QifReadResult r = ReadQif(Lines("!Option:AutoSwitch\n"
                                          "!Account\n"
                                          "NFirst\nTBank\n^\n"
                                          "NSecond\nTCCard\n^\n"
                                          "!Clear:AutoSwitch\n"
                                          "!Type:Bank\nD01/02/2020\nT1\n^\n"));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(OnlyAccount()->AccountName(), "First");
    EXPECT_EQ(OnlyAccount()->AccountType(), 1);
}

TEST_F(QifReaderTest, TwoAccountsGetTheirOwnTransactionsAndBalances)
{
    const QifReadResult r = ReadQif(Lines("!Account\nNChecking\nTBank\n^\n"
                                          "!Type:Bank\n"
                                          "D01/02/2020\nT10\n^\n"
                                          "D01/03/2020\nT-5\n^\n"
                                          "!Account\nNVisa\nTCCard\n^\n"
                                          "!Type:CCard\n"
                                          "D01/04/2020\nT-7\n^\n"
                                          "D01/05/2020\nT-3\n^\n"));
    ASSERT_EQ(r.result, 4);
    ASSERT_EQ(AccountList().Count(), 2);
    const TParsedAccount *checking = AccountList().Items(0);
    const TParsedAccount *visa = AccountList().Items(1);
    EXPECT_EQ(checking->AccountName(), "Checking");
    EXPECT_EQ(visa->AccountName(), "Visa");
    // Records 1 and 2 belong to Checking, and records 3 and 4 to Visa, the account whose block
    // came before their header.
    EXPECT_EQ(r.items.at(0)->Account(), checking);
    EXPECT_EQ(r.items.at(2)->Account(), visa);
    // The first account was walked from its start when the second header came.
    EXPECT_DOUBLE_EQ(r.items.at(0)->Balance(), 5);
    EXPECT_DOUBLE_EQ(r.items.at(1)->Balance(), 15);
    // The last account keeps its running balances.
    EXPECT_DOUBLE_EQ(r.items.at(2)->Balance(), -7);
    EXPECT_DOUBLE_EQ(r.items.at(3)->Balance(), -10);
    // Row counts records across the whole file rather than per account, so Visa's second record is
    // row 4.
    EXPECT_EQ(r.items.at(3)->Row(), 4);
}

TEST_F(QifReaderTest, ARecordWithoutCaretEndsAtTheNextHeader)
{
    // No record here ends with a caret before the next header, so each header must close the
    // record still open. "First" goes to Checking, "Second" to Visa and "Rent" to the memorized
    // list, and the second "!Type:Cat" closes the "Food" category.
    const QifReadResult r = ReadQif(Lines("!Account\nNChecking\nTBank\n^\n"
                                          "!Type:Bank\n"
                                          "D01/02/2020\nT10\nPFirst\n"
                                          "!Account\nNVisa\nTCCard\n^\n"
                                          "!Type:CCard\n"
                                          "D01/04/2020\nT-7\nPSecond\n"
                                          "!Type:Memorized\n"
                                          "T-50\nPRent\n"
                                          "!Type:Cat\nNFood\n"
                                          "!Type:Cat\nNFuel\n^\n"));
    // The result counts the two register records and the memorized one. The two categories are
    // delivered separately and are not counted.
    ASSERT_EQ(r.result, 3);
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items.at(0)->Payee(), "First");
    EXPECT_DOUBLE_EQ(r.items.at(0)->Amount(), 10);
    EXPECT_EQ(r.items.at(0)->AccountName(), "Checking");
    EXPECT_EQ(r.items.at(1)->Payee(), "Second");
    EXPECT_EQ(r.items.at(1)->AccountName(), "Visa");
    ASSERT_EQ(r.memorized.size(), 1);
    EXPECT_EQ(r.memorized.first()->Payee(), "Rent");
    ASSERT_EQ(r.categories.size(), 2u);
    EXPECT_EQ(r.categories.at(0)->Name(), "Food");
    EXPECT_EQ(r.categories.at(1)->Name(), "Fuel");
}

TEST_F(QifReaderTest, BlankLineBeforeAClearedMarkEndsTheRecord)
{
    // A blank line followed by a C line ends the record before it, so T1 stands alone and "CX"
    // with T2 forms record 2. After T3 the blank line is followed by a P line, so it is skipped
    // and "PNext" stays in the same record.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\nD01/02/2020\nT1\n\nCX\nT2\n^\n"
                                          "D01/03/2020\nT3\n\nPNext\n^\n"));
    ASSERT_EQ(r.result, 3);
    EXPECT_DOUBLE_EQ(r.items.at(0)->Amount(), 1);
    EXPECT_EQ(r.items.at(1)->Cleared(), "X");
    EXPECT_DOUBLE_EQ(r.items.at(1)->Amount(), 2);
    EXPECT_EQ(r.items.at(2)->Payee(), "Next"); // no cleared mark: the blank line is skipped
}

TEST_F(QifReaderTest, DatesThatCannotBeReadStayEmpty)
{
    // A record whose date is missing or no date keeps no date at all: nothing is made up.
    struct Case {
        const char *lines;
        TDateTime date;
        const char *rawDate;
    };
    const Case cases[] = {
        {"D 6/ 1/94\nT1", At13(1994, 6, 1), " 6/ 1/94"}, // blanks inside are removed
        {"D02/29/2021\nT1", 0, "02/29/2021"},            // no such day
        {"D2024/13/01\nT1", 0, "2024/13/01"},
        {"Dgarbage\nT1", 0, "garbage"},
        {"D\nT1", 0, ""},
        {"T1\nD01/0", 0, "01/0"}, // a record cut inside its date
        {"T1\nPNo date line", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        FreeProcessWideLists();
        // The case lines are wrapped in a bank header and a closing caret, so each case makes
        // exactly one record.
        const QifReadResult r = ReadQif(QStringList{"!Type:Bank"} + Lines(c.lines) + QStringList{"^"});
        ASSERT_EQ(r.result, 1);
        EXPECT_DOUBLE_EQ(r.items.first()->Date(), c.date);
        EXPECT_EQ(r.items.first()->RawDate(), QString::fromUtf8(c.rawDate));
    }
}

TEST_F(QifReaderTest, DateOrderArgumentAndConfirmation)
{
    // Day-first text read with the month-first preference: the deciding date confirms d/m/y,
    // and the dates before it are read in that order too.
    QifReadResult r = ReadQif(Lines("!Type:Bank\nD02/01/2016\nT1\n^\nD13/12/2015\nT2\n^\nD02/01/2016\nT3\n^\n"));
    ASSERT_EQ(r.result, 3);
    EXPECT_DOUBLE_EQ(r.items.at(0)->Date(), At13(2016, 1, 2));
    EXPECT_DOUBLE_EQ(r.items.at(1)->Date(), At13(2015, 12, 13));
    EXPECT_DOUBLE_EQ(r.items.at(2)->Date(), At13(2016, 1, 2));
    // The read began with the month-first preference and changed to d/m/y during the read, and
    // RescanNeeded reports that. Further down, where the order is given as an argument, it stays
    // false.
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");

    // Repeated texts confirm again, in text order: the last deciding text wins.
    FreeProcessWideLists();
    r = ReadQif(Lines("!Type:Bank\nD13/12/2015\nT1\n^\nD12/13/2015\nT2\n^\nD13/12/2015\nT3\n^\n"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");
    FreeProcessWideLists();
    // Confirmation is traced in text order. In the first text, 13/12 decides d/m/y, 12/13 decides
    // m/d/y, and the final 13/12 decides d/m/y again. Without that third record, 12/13/2015 is the
    // last deciding date, so m/d/y stays.
    r = ReadQif(Lines("!Type:Bank\nD13/12/2015\nT1\n^\nD12/13/2015\nT2\n^\n"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y");

    // The order argument is used for the read.
    FreeProcessWideLists();
    // With "d/m/y" passed in, 02/01/2016 is read as 2 January straight away, with no deciding date
    // and no second reading.
    r = ReadQif(Lines("!Type:Bank\nD02/01/2016\nT1\n^\n"), QifReadOptions().DateFormat("d/m/y"));
    EXPECT_DOUBLE_EQ(r.items.at(0)->Date(), At13(2016, 1, 2));
    EXPECT_FALSE(TDateHelper::RescanNeeded());
}

TEST_F(QifReaderTest, OneStatementIsReadInOneDayMonthOrder)
{
    // A date that can only be read in another order than the one in force makes that order the
    // file's: every date of the file is read in it, the earlier ones again, whatever the year's
    // length. A file that never shows its order stays in the one it was read in.
    struct Case {
        const char *name;
        const char *dates; // the date lines' values, one record each
        const char *format; // the read's order argument
        QList<TDateTime> expected;
        const char *confirmed;
    };
    // Each expected list has one date per record, and 0 means the date was dropped. In "nothing
    // decides", 12/8/13 and 4/3/13 are valid in either order, so the month-first preference holds:
    // 8 December and 3 April.
    const Case cases[] = {
        {"day first, two-digit year", "15/8/13 12/8/13", "", {At13(2013, 8, 15), At13(2013, 8, 12)}, "d/m/y"},
        {"earlier dates read again", "12/8/13 4/3/13 15/8/13",
         "", {At13(2013, 8, 12), At13(2013, 3, 4), At13(2013, 8, 15)}, "d/m/y"},
        {"four-digit years", "12/8/2013 15/8/2013", "", {At13(2013, 8, 12), At13(2013, 8, 15)}, "d/m/y"},
        {"an apostrophe before the year", "2/1'16 13/12'15", "", {At13(2016, 1, 2), At13(2015, 12, 13)}, "d/m/y"},
        {"month first after a day-first preference", "5/8/13 8/15/13", "d/m/y", {At13(2013, 5, 8), At13(2013, 8, 15)},
         "m/d/y"},
        {"nothing decides", "12/8/13 4/3/13", "", {At13(2013, 12, 8), At13(2013, 4, 3)}, "m/d/y"},
        {"unreadable dates stay empty", "12/8/13 2013/13/45 15/8/13", "", {At13(2013, 8, 12), 0, At13(2013, 8, 15)},
         "d/m/y"},
        // Dates that can only be read in two different orders: the file ends in the last one
        // shown, and a date that cannot be read in it is no date of this file.
        {"day first, then month first", "15/8/13 8/15/13", "", {0, At13(2013, 8, 15)}, "m/d/y"},
        {"month first, then day first", "8/15/13 15/8/13", "", {0, At13(2013, 8, 15)}, "d/m/y"},
        {"four-digit years in two orders", "25/12/2013 12/25/2013 3/4/2013", "",
         {0, At13(2013, 12, 25), At13(2013, 3, 4)}, "m/d/y"},
        // A year written first in four digits tells nothing of the day/month order of the others.
        {"a year-first date beside day-first ones", "15/8/13 2013-08-20 4/3/13", "",
         {At13(2013, 8, 15), At13(2013, 8, 20), At13(2013, 3, 4)}, "d/m/y"},
        {"a year-first date beside undecided ones", "12/8/13 2013/8/15", "", {At13(2013, 12, 8), At13(2013, 8, 15)},
         "y/m/d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreeProcessWideLists();
        // Every case starts from the month-first preference, so a case's own format argument and
        // its dates are the only things that move the order.
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        QStringList lines{"!Type:Bank"};
        int amount = 0;
        for (const QString &date : QString::fromUtf8(c.dates).split(u' '))
            lines << QStringLiteral("D") + date << QStringLiteral("T%1").arg(++amount) << QStringLiteral("^");
        const QifReadResult r = ReadQif(lines, QifReadOptions().DateFormat(QString::fromUtf8(c.format)));
        ASSERT_EQ(r.items.size(), c.expected.size());
        for (int i = 0; i < r.items.size(); ++i)
            EXPECT_DOUBLE_EQ(r.items.at(i)->Date(), c.expected.at(i)) << "record " << i + 1;
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), c.confirmed);
    }

    // Split parts and every account of the file follow the file's order as well.
    FreeProcessWideLists();
    // The first account's 4/3/13 is valid in either order. Only the second account's 25/3/13
    // forces day-first, yet the first record, both of its parts and its account's MaxDate must all
    // hold 4 March.
    const QifReadResult r = ReadQif(Lines("!Account\nNOne\nTBank\n^\n!Type:Bank\nD4/3/13\nT-3\nSA\n$-1\nSB\n$-2\n^\n"
                                          "!Account\nNTwo\nTBank\n^\n!Type:Bank\nD25/3/13\nT1\n^\n"));
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_DOUBLE_EQ(r.items.at(0)->Date(), At13(2013, 3, 4));
    ASSERT_EQ(r.items.at(0)->Split().size(), 2);
    for (const TParsedTransaction *part : r.items.at(0)->Split())
        EXPECT_DOUBLE_EQ(part->Date(), At13(2013, 3, 4));
    EXPECT_DOUBLE_EQ(r.items.at(0)->Account()->MaxDate(), At13(2013, 3, 4));
}

TEST_F(QifReaderTest, InvestmentRecordsAndSecurities)
{
    // Three security entries: Acme with a ticker and a type, a fund with a type but no ticker, and
    // an entry that has a ticker but no name. The test expects exactly one registered security
    // afterwards, and the fund's record to get no ticker or ID.
    const QifReadResult r = ReadQif(Lines("!Type:Security\n"
                                          "NAcme Corp\nSACME\nTStock\n^\n"
                                          "NNo Ticker Fund\nTMutual Fund\n^\n"
                                          "SORPHAN\n^\n"
                                          "!Type:Invst\n"
                                          "D8/25/93\nNBuyX\nYacme corp\nI11.030\nQ9.066\nO1.50\nT100.00\nL[CHECKING]\n$100.00\n^\n"
                                          "D8/26/93\nNShrsIn\nYNo Ticker Fund\nQ5\n^\n"));
    ASSERT_EQ(r.result, 2);
    const TParsedTransaction *t = r.items.at(0);
    EXPECT_EQ(t->InvestmentAction(), "BuyX");
    EXPECT_EQ(t->RawInvestmentAction(), "BuyX");
    EXPECT_TRUE(t->CheckNum().isEmpty());
    EXPECT_DOUBLE_EQ(t->Price(), 11.03);
    EXPECT_DOUBLE_EQ(t->Quantity(), 9.066);
    EXPECT_DOUBLE_EQ(t->Commission(), 1.5);
    EXPECT_DOUBLE_EQ(t->Amount(), 100);
    // The $100.00 line after L[CHECKING] is not a split here; it becomes the amount transferred,
    // next to the T amount of 100.
    EXPECT_DOUBLE_EQ(t->AmountTransferred(), 100);
    // The record's Y line "acme corp" differs in case from the listed "Acme Corp" and still picks
    // up ticker ACME, ID "1" and type Stock.
    EXPECT_EQ(t->Ticker(), "ACME");
    EXPECT_EQ(t->SecurityID(), "1");
    EXPECT_EQ(t->SecurityType(), "Stock");
    // Records without ticker register nothing and inherit nothing.
    ASSERT_NE(SecurityListIfExists(), nullptr);
    EXPECT_EQ(SecurityList().Count(), 1);
    EXPECT_TRUE(r.items.at(1)->Ticker().isEmpty());
    EXPECT_TRUE(r.items.at(1)->SecurityID().isEmpty());

    // A later read still knows the security.
    FreeProcessWideLists();
    // After the lists are freed, the security is added again by hand. The later read matches "ACME
    // CORP " to it despite the case and the trailing blank.
    AddSecurityByName("Acme Corp", "ACME", "Stock");
    const QifReadResult r2 = ReadQif(Lines("!Type:Invst\nD8/25/93\nNBuy\nYACME CORP \nQ1\nT-5\n^\n"));
    EXPECT_EQ(r2.items.first()->Ticker(), "ACME");
}

TEST_F(QifReaderTest, CategoryListHandsOverEveryCategory)
{
    QifReadResult r = ReadQif(Lines("!Type:Cat\n"
                                    "NFood\nDGroceries and dining\nE\nB1,200.50\nTx\nRSchedule C\n^\n"
                                    "NSalary\nI\n^\n"
                                    "^\n"
                                    "!Type:Bank\nD01/02/2020\nT1\n^\n"));
    // The result counts only the bank record; the two categories reach their own callback and are
    // not counted.
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.categories.size(), 2u);
    const TParsedCategory *food = r.categories.at(0).get();
    EXPECT_EQ(food->Row(), 1);
    EXPECT_EQ(food->Name(), "Food");
    EXPECT_EQ(food->Description(), "Groceries and dining");
    EXPECT_EQ(food->CategoryType(), "E");
    EXPECT_DOUBLE_EQ(food->Budget(), 1200.5);
    EXPECT_TRUE(food->Tax());
    EXPECT_EQ(food->TaxSchedule(), "Schedule C");
    EXPECT_EQ(r.categories.at(1)->Row(), 2);
    EXPECT_EQ(r.categories.at(1)->CategoryType(), "I");
    EXPECT_FALSE(r.categories.at(1)->Tax());

    // Without a category callback the categories are simply dropped.
    FreeProcessWideLists();
    // Without a category callback the same list yields nothing and counts nothing, so the result
    // is 0.
    r = ReadQif(Lines("!Type:Cat\nNFood\n^\n"), QifReadOptions().NoCategories());
    EXPECT_EQ(r.result, 0);
}

TEST_F(QifReaderTest, MemorizedRecordsCountWithoutTheItemCallback)
{
    // The second memorized record repeats its T line and still counts as a single record. KC and
    // KP give its transaction type.
    const char *text = "!Type:Memorized\nT-50.00\nPJoe Hayes\nKC\n^\nT-25.00\nT-25.00\nLTelephone\nKP\n^\n";
    QifReadResult r = ReadQif(Lines(text));
    ASSERT_EQ(r.result, 2);
    EXPECT_TRUE(r.items.isEmpty());
    ASSERT_EQ(r.memorized.size(), 2);
    EXPECT_EQ(r.memorized.at(0)->TransType(), "Check transaction");
    EXPECT_EQ(r.memorized.at(1)->TransType(), "Payment transaction");
    EXPECT_EQ(r.memorized.at(1)->Row(), 2);
    // Memorized records sit in an account whose file name is set to "Memorized(Internal)", not the
    // name of the file being read.
    EXPECT_EQ(OnlyAccount()->FileName(), "Memorized(Internal)");

    FreeProcessWideLists();
    // Without the memorized callback the two records are still counted and still added to the
    // account, but none reaches the item callback.
    r = ReadQif(Lines(text), QifReadOptions().NoMemorized());
    EXPECT_EQ(r.result, 2);
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_EQ(OnlyAccount()->TransactionCount(), 2); // kept by the account only
}

TEST_F(QifReaderTest, IgnoredListsAreSkipped)
{
    // Payee, class, price, budget, tag, template and InvItem lists, and the AutoSwitch option and
    // clear blocks, must produce neither records nor an account. This holds even though several of
    // them contain T lines, which would be amounts in a register.
    const QifReadResult r = ReadQif(Lines("!Type:Payee\nPSafeway\nA0Safeway Address\nCCity\n^\n"
                                          "!Type:Class\nNmy class\nDexample\n^\n"
                                          "!Type:Prices\n\"INTU\",55.400,\"12/12/05\"\n^\n"
                                          "!Type:Budget\nNAuto\nB100\n^\n"
                                          "!Type:Tag\nNtrip\n^\n"
                                          "!Type:Template\nT5\n^\n"
                                          "!Type:InvItem\nNx\n^\n"
                                          "!Option:AutoSwitch\nT5\n^\n"
                                          "!Clear:AutoSwitch\nT5\n^\n"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(AccountList().Count(), 0);
}

TEST_F(QifReaderTest, UnknownHeaderKeepsTheListKind)
{
    // An unknown header inside a record neither closes the record nor changes the list kind: the
    // T4 line after it still sets the bank record's amount.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\nD01/02/2020\n!Whatever\nT4\n^\n"));
    ASSERT_EQ(r.result, 1);
    EXPECT_DOUBLE_EQ(r.items.first()->Amount(), 4);
}

TEST_F(QifReaderTest, RecordWithoutValuesIsFreedAndNotCounted)
{
    // The middle record holds only an unknown Z line and so has no values. It is freed without
    // being numbered or kept, so the T2 record is row 2 and the account holds two records.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\nD01/02/2020\nT1\n^\nZunknown\n^\nT2\n^\n"));
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.items.at(1)->Row(), 2);
    EXPECT_EQ(OnlyAccount()->TransactionCount(), 2);
}

TEST_F(QifReaderTest, RecordOpenAtTheEndIsHandedOver)
{
    // The last record has no caret and the text has no final newline; the reader still hands it
    // over when the lines run out.
    const QifReadResult r = ReadQif(Lines("!Type:Bank\nD01/02/2020\nT1\n^\nPLast one\nT2"));
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.items.at(1)->Payee(), "Last one");
}

TEST_F(QifReaderTest, StoppingThroughTheLoadCallback)
{
    // Stop at the first progress call: nothing read, the final call still comes.
    QifReadResult r = ReadQif(Lines("!Type:Bank\nD01/02/2020\nT1\n^\n"), QifReadOptions().StopAt(1));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.loads.last(), qMakePair(lmFinish, 0));
    EXPECT_EQ(AccountList().Count(), 0);

    // Stop in the middle of a record: the record is handed over.
    FreeProcessWideLists();
    // Stopping part way through the record still hands it over with the fields read so far: T1 is
    // set but the payee from PHalf is not, and the finish call reports 1.
    r = ReadQif(Lines("!Type:Bank\nD01/02/2020\nT1\nPHalf\n^\n"), QifReadOptions().StopAt(4));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.items.first()->Payee(), "");
    EXPECT_DOUBLE_EQ(r.items.first()->Amount(), 1);
    EXPECT_EQ(r.loads.last(), qMakePair(lmFinish, 1));
}

TEST_F(QifReaderTest, ErrorsFromACallbackPassOnAfterTheFinalCall)
{
    int finishCalls = 0;
    TLoadCallback load = [&](int mode, int) {
        finishCalls += mode == lmFinish;
        return true;
    };
    // The item callback throws on the first record. ParseStrings lets the exception out, and the
    // test checks that the load callback got exactly one finish call first.
    TImportItemCallback view = [](TParsedTransaction *) { throw std::runtime_error("grid full"); };
    const QStringList lines = Lines("!Type:Bank\nD01/02/2020\nT1\n^\nD01/03/2020\nT2\n^\n");
    EXPECT_THROW(TQIFParser::ParseStrings(lines, "x.qif", load, view, {}, {}, {}, QString(), QString()),
                 std::runtime_error);
    EXPECT_EQ(finishCalls, 1);
}

TEST_F(QifReaderTest, MalformedInputNeverHangsOrCrashes)
{
    // A deterministic jumble of QIF fragments.
    const QStringList pieces{"!Type:Bank", "!Account", "^", "^^", "^D1/2/3", "\"", "\"\"", "S", "E", "$",
                             "$x",         "K",        "X",  "!",  "!:",      "!Type:", "D", "T", "U-",
                             "L/",         "!Type:Cat", "N", "!Type:Security", "!Type:Memorized", "!Type:Invst",
                             "Q1e400",     "I(5)",     "",   "   ", "MMemo:", "^ ^", "\t^\t"};
    // A fixed-seed linear congruential step chooses among the pieces, so every run reads the same
    // 20000 lines. The index is taken from the bits above the lowest eight.
    quint32 seed = 12345;
    QStringList lines;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        lines << pieces.at(int((seed >> 8) % pieces.size()));
    }
    const QifReadResult r = ReadQif(lines);
    EXPECT_GE(r.result, 0);
    EXPECT_EQ(r.loads.last().first, lmFinish);
    // For any input, the finish call carries the returned count, and every counted record reached
    // either the item list or the memorized list.
    EXPECT_EQ(r.loads.last().second, r.result);
    EXPECT_EQ(r.items.size() + r.memorized.size(), r.result);
}

TEST_F(QifReaderTest, ParseFileReadsUtf8AndAnsiFiles)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/corvatel-qif-reader");
    QDir().mkpath(dir);
    struct Case {
        QByteArray bytes;
        QString payee;
    };
    // One file is UTF-8 with a byte-order mark and LF endings. The other has CRLF endings and the
    // single bytes 0xA3 and 0x80, which are not valid UTF-8; the test expects them to read as the
    // pound and euro signs.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF!Type:Bank\nD01/02/2020\nP\xC2\xA3 caf\xC3\xA9\nT1\n^\n"), QStringLiteral("£ café")},
        {QByteArray("!Type:Bank\r\nD01/02/2020\r\nP\xA3 \x80\r\nT1\r\n^\r\n"), QStringLiteral("£ €")},
    };
    for (const Case &c : cases) {
        FreeProcessWideLists();
        QFile f(dir + QStringLiteral("/in.qif"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QList<TParsedTransaction *> got;
        const int n = TQIFParser::ParseFile(f.fileName(), [](int, int) { return true; },
                                            [&](TParsedTransaction *t) { got.append(t); }, {}, {}, {}, QString(),
                                            QString());
        ASSERT_EQ(n, 1);
        EXPECT_EQ(got.first()->Payee(), c.payee);
    }
    // A path that cannot be opened gives a count of 0, the same as a file with no records.
    EXPECT_EQ(TQIFParser::ParseFile(dir + QStringLiteral("/missing.qif"), [](int, int) { return true; },
                                    [](TParsedTransaction *) {}, {}, {}, {}, QString(), QString()),
              0);
}
