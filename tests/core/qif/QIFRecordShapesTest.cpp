// QIF records as real programs write them and as damage leaves them: amounts only in split
// lines, splits of one part, other programs' list letters, letters no register has, records
// without an amount, investment records without their security, account blocks and the
// register after them.

#include "tests/core/qif/QIFTestSupport.h"

#include "core/model/StatementReadOutcome.h"

namespace {

class QifRecordShapesTest : public QifTest {};

struct ShapeRead {
    QList<TParsedTransaction *> items;
    StatementReadOutcome outcome;
    int categories = 0;
};

ShapeRead ReadShape(const char *text)
{
    FreeProcessWideLists();
    TDateHelper::Reset();
    ShapeRead r;
    TQIFParser::ParseStrings(
        Lines(text), QStringLiteral("/tmp/s.qif"), [](int, int) { return true; },
        [&](TParsedTransaction *t) { r.items.append(t); },
        [&](TParsedCategory *c) {
            ++r.categories;
            delete c;
        },
        nullptr, TImportResetCallback(), QString(), QString(), &r.outcome);
    return r;
}

// The lines the QIF writer writes for the records (Quicken 2018, two decimals).
QStringList Written(const QList<TParsedTransaction *> &items)
{
    return QIFFileLines(items, TQIFTarget(TQIFParser::TargetQuicken2018Win), false, 2, 6, false);
}

} // namespace

TEST_F(QifRecordShapesTest, ARecordWithAmountsOnlyInItsSplitLinesHasTheirSum)
{
    // A phone finance app writes no "T" line at all.
    ShapeRead r = ReadShape("!Type:Cash\n"
                            "D2025/3/14\nPCorner Bakery\nSExpenses:Food\n$12.40\n^\n"
                            "D2025/3/15\nPHome store\nSFood\n$-60.00\nSHousehold\n$-40.00\n^\n");
    ASSERT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_DOUBLE_EQ(r.items[0]->Amount(), 12.40);
    EXPECT_EQ(r.items[0]->RawCategory(), "Expenses:Food");
    EXPECT_DOUBLE_EQ(r.items[1]->Amount(), -100);
    ASSERT_EQ(r.items[1]->Split().size(), 2);
    EXPECT_DOUBLE_EQ(r.items[1]->Split()[1]->SplitAmount(), -40);
    const QStringList lines = Written(r.items);
    for (const char *line : {"T12.40", "LExpenses:Food", "T-100.00", "SFood", "$-60.00", "SHousehold", "$-40.00"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << "\n" << lines.join(u'\n').toStdString();

    // Beside records with a "T" line such a record has its amount too.
    r = ReadShape("!Type:Bank\nD01/02/2020\nT-5.00\n^\nD01/03/2020\nSFood\n$-3.00\nSFuel\n$-4.00\n^\n");
    EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_DOUBLE_EQ(r.items[1]->Amount(), -7);
}

TEST_F(QifRecordShapesTest, ASplitOfOnePartGivesTheRecordItsCategoryAndKeepsWhatDiffers)
{
    const struct {
        const char *record;
        const char *category, *memo;
        double amount;
        int parts; // parts the record keeps
    } cases[] = {
        {"T2000.00\nSSavings\n$2000.00", "Savings", "", 2000, 0},
        {"SSavings\nEMonthly\n$-25.00", "Savings", "Monthly", -25, 0},
        {"T-25.00\nMOwn memo\nSSavings\nEMonthly\n$-25.00", "Savings", "Own memo", -25, 1},
        {"T-25.00\nMMonthly\nSSavings\nEMonthly\n$-25.00", "Savings", "Monthly", -25, 0},
        // A part of another amount than the record's stays beside the category it gave.
        {"Scategory 1\n$23\nT75.00", "category 1", "", 75, 1},
        // A record with a category of its own keeps it, and the part.
        {"LFood\nSGroceries\n$-5.00\nT-5.00", "Food", "", -5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        const QByteArray text = QByteArray("!Type:Bank\nD01/02/2020\nPShop\n") + c.record + "\n^\n";
        const ShapeRead r = ReadShape(text.constData());
        ASSERT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
        ASSERT_EQ(r.items.size(), 1);
        const TParsedTransaction *t = r.items[0];
        EXPECT_EQ(t->RawCategory(), c.category);
        EXPECT_EQ(t->Memo(), c.memo);
        EXPECT_DOUBLE_EQ(t->Amount(), c.amount);
        EXPECT_EQ(t->Split().size(), c.parts);
        EXPECT_EQ(t->SplitParent(), c.parts > 0);
        const QStringList lines = Written(r.items);
        EXPECT_TRUE(lines.contains(QStringLiteral("L") + QString::fromLatin1(c.category))) << lines.join(u'\n').toStdString();
        if (*c.memo) {
            EXPECT_TRUE(lines.contains(QStringLiteral("M") + QString::fromLatin1(c.memo)));
        }
    }
}

TEST_F(QifRecordShapesTest, AnAmountWithItsGroupMarkInFrontIsRead)
{
    // A French bank writes amounts under a thousand with the group mark in front.
    const ShapeRead r = ReadShape("!Type:Bank\nD01/02/2020\nT,300.00\n^\nD01/03/2020\nT-,109.59\n^\n");
    ASSERT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_DOUBLE_EQ(r.items[0]->Amount(), 300);
    EXPECT_DOUBLE_EQ(r.items[1]->Amount(), -109.59);
    for (const char *amount : {"T1234,567.00", "T123,45,678.00", "T1,,300.00", "T,,300.00"}) {
        const QByteArray text = QByteArray("!Type:Bank\nD01/02/2020\n") + amount + "\n^\n";
        const ShapeRead bad = ReadShape(text.constData());
        EXPECT_TRUE(bad.outcome.damaged) << amount;
        EXPECT_TRUE(bad.outcome.damage.contains(QString::fromLatin1(amount))) << bad.outcome.damage.toStdString();
    }
}

TEST_F(QifRecordShapesTest, ListsPassOverOtherProgramsLettersButNotATransaction)
{
    // A German finance program gives its categories and classes a group line.
    ShapeRead r = ReadShape("!Type:Class\nNRent\nDHousing costs\nE\nSHousing\n^\n"
                            "!Type:Cat\nNRent\nDHousing costs\nE\nSHousing\n^\nNSalary\nI\nSIncome\n^\n"
                            "!Type:Bank\nD01/02/2020\nT-5.00\nLRent\n^\n");
    EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    EXPECT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.categories, 2);

    // A register whose header was lost reads as records of the list before it.
    for (const char *list : {"!Type:Cat\nNFood\n^\n", "!Type:Class\nNHome\n^\n", "!Type:Security\nNAcme\nSACME\n^\n",
                             "!Type:Budget\nNAuto\nB100\n^\n"}) {
        const QByteArray text = QByteArray(list) + "D01/02/2020\nT-5.00\nPShop\n^\n";
        r = ReadShape(text.constData());
        EXPECT_TRUE(r.outcome.damaged) << list;
        EXPECT_TRUE(r.outcome.damage.contains(QStringLiteral("a header is damaged or lost"))) << r.outcome.damage.toStdString();
    }
}

TEST_F(QifRecordShapesTest, DamageARegisterCannotHold)
{
    const struct {
        const char *text;
        const char *named; // in the damage's words
    } cases[] = {
        // Letters no record of the register has: a tag lower-cased, a letter put before one, the
        // rest of a line cut by a break.
        {"!Type:Bank\nD01/02/2020\nT-5.00\npAlpha Store\n^\n", "(\"pAlpha Store\") holds a line that no transaction"},
        {"!Type:Bank\nD01/02/2020\nT-5.00\nHLGas\n^\n", "(\"HLGas\")"},
        {"!Type:Bank\nD01/02/2020\nT-28\n9.00\n^\n", "(\"9.00\")"},
        {"!Type:Bank\nD01/02/2020\nT-2\n15.00\n^\n", "(\"15.00\")"},
        {"!Type:Bank\nD01/02/2020\nT-5.00\nYAcme\n^\n", "(\"YAcme\")"},
        {"!Type:Invst\nD01/02/2020\nNBuy\nYAcme\nI10\n9.066\nT-90.66\n^\n", "(\"9.066\")"},
        {"!Type:Invst\nD01/02/2020\nNBuy\nYAcme\nQ1\nT-5.00\nSFood\n^\n", "(\"SFood\")"},
        // A record without any amount, also with an empty amount line.
        {"!Type:Bank\nD01/02/2020\nPShop\n^\n", "transaction 1 of the file has no amount"},
        {"!Type:Bank\nD01/02/2020\nPShop\nT\n^\n", "transaction 1 of the file has no amount"},
        {"!Type:Bank\nD01/02/2020\nPShop\nT-1.00\n^\nD01/03/2020\nT", "transaction 2 of the file has no amount"},
        {"!Type:Bank\nD01/02/2020\nPShop\nU\n^\n", "transaction 1 of the file has no amount"},
        {"!Type:Bank\nD01/02/2020\nT-5.00\n^\nD01/03/2020\nSFood\n$\nSFuel\n$-4.00\n^\n", "lost its amount"},
        // An action that deals in a security, without its security.
        {"!Type:Invst\nD01/02/2020\nNBuyX\nI10\nQ5\nT50.00\n^\n", "(\"BuyX\") names no security"},
        {"!Type:Invst\nD01/02/2020\nNShrsIn\nQ5\n^\n", "(\"ShrsIn\") names no security"},
        {"!Type:Invst\nD01/02/2020\nNDiv\nY\nT5.00\n^\n", "(\"Div\") names no security"},
        // The "^" between two records lost: a second date, the first record would take it.
        {"!Type:Bank\nD01/02/2020\nT-5.00\nPShop\nD01/03/2020\nMNote\n^\n",
         "(\"D01/03/2020\") repeats a line that a transaction holds once"},
        // A letter put before a memo's tag, or a memo's tag put before the amount.
        {"!Type:Bank\nD01/02/2020\nT-5.00\nMNote\nMOther\n^\n", "(\"MOther\") repeats a line"},
        {"!Type:Bank\nD01/02/2020\nMNote\nMT-5.00\nSFood\n$-5.00\n^\n", "(\"MT-5.00\") repeats a line"},
        // A letter put before a line gives a transaction type no program writes.
        {"!Type:Bank\nD01/02/2020\nT-5.00\nKLFood\n^\n", "(\"KLFood\") holds a line that no transaction"},
        // A line of no register's letter between two records ("^" and the memo's text, the
        // memo's tag damaged into a "^").
        {"!Type:Bank\nD01/02/2020\nT-5.00\n^Reference\n^\nD01/03/2020\nT-6.00\n^\n", "(\"Reference\")"},
        // A year cut short among years of four digits.
        {"!Type:Bank\nD4/10/2008\nT-5.00\n^\nD4/11/2\nT-6.00\n^\n", "dated \"4/11/2\", with a shorter year"},
        {"!Type:Bank\nD4/10/2008\nT-5.00\n^\nD4/11/20\nT-6.00\n^\n", "dated \"4/11/20\""},
        // Shares dealt in without an action: the action line lost, damaged or run together
        // with the next line.
        {"!Type:Invst\nD01/02/2020\nYAcme\nI10\nQ5\nT-50.00\n^\n", "deals in shares without an action"},
        {"!Type:Invst\nD01/02/2020\nNShrsInabc\nYAcme\nQ5\n^\n", "(\"ShrsInabc\") deals in shares"},
        {"!Type:Invst\nD01/02/2020\nNBuyXYAcme\nI10\nQ5\nT50.00\n^\n", "(\"BuyXYAcme\") deals in shares"},
        // A buy, a sale or shares moved without the number of shares.
        {"!Type:Invst\nD01/02/2020\nNBuyX\nYAcme\nI11.03\nT100.00\nL[Checking]\n$100.00\n^\n", "(\"BuyX\") has no number"},
        {"!Type:Invst\nD01/02/2020\nNShrsIn\nYAcme\nQ\n^\n", "(\"ShrsIn\") has no number"},
        // A cleared mark with the next line run into it.
        {"!Type:Bank\nD01/02/2020\nT600.00\nCXPPay day\n^\n", "(\"CXPPay day\") holds a cleared mark"},
        // A number cut short inside its groups, in a file whose amounts group with commas.
        {"!Type:Bank\nD01/02/2020\nT-1,010.00\n^\nD01/03/2020\nT17,03\n^\n", "the amount \"17,03\", whose comma"},
        {"!Type:Bank\nD01/02/2020\nT-30,\n^\nD01/03/2020\nT-1,010.00\n^\n", "the amount \"-30,\""},
        // A second price or quantity (an empty one would wipe the first).
        {"!Type:Invst\nD01/02/2020\nNBuy\nYAcme\nI10\nQ5\nT-50.00\nQ\n^\n", "(\"Q\") repeats a line"},
        {"!Type:Invst\nD01/02/2020\nNBuy\nYAcme\nI10\nQ5\nI11\nT-50.00\n^\n", "(\"I11\") repeats a line"},
        // A letter put before a header's "!".
        {"!Account\nNAlpha\nTBank\n^\nA!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"A!Type:Bank\") is a damaged header"},
        // A list's kind cut short or left empty (a file cut in its last header).
        {"!Type:Bank\nD01/02/2020\nT-5.00\n^\n!Type:Cla", "(\"!Type:Cla\") is a damaged header"},
        {"!Type:", "(\"!Type:\") is a damaged header"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ShapeRead r = ReadShape(c.text);
        EXPECT_TRUE(r.outcome.damaged);
        EXPECT_FALSE(r.outcome.complete);
        EXPECT_TRUE(r.outcome.damage.contains(QString::fromUtf8(c.named))) << r.outcome.damage.toStdString();
    }

    // What sound registers hold.
    const char *sound[] = {
        // A file that writes no amounts at all (dates and categories of several records).
        "!Type:Bank\nD02/01/2016\nLfood:lunch\nMtest\n^\nD12/13/2015\nLfood:lunch\nMtest\n^\n",
        // Actions that need no security, or move no cash.
        "!Type:Invst\nD01/02/2020\nNIntInc\nT5.00\n^\nD01/03/2020\nNShrsIn\nYAcme\nQ5\n^\n",
        // The address and transaction-type lines.
        "!Type:Bank\nD01/02/2020\nT-5.00\nA1 Main St\nKC\nXA\n^\n",
        // Dates without a year (read in the year the user sets), also beside dates with one,
        // and Quicken's years of two digits, and of one digit after an apostrophe.
        "!Type:Bank\nD4/11\nT-5.00\n^\nD4/12/2008\nT-6.00\n^\n",
        "!Type:Bank\nD12/31/99\nT-5.00\n^\nD1/ 2' 2\nT-6.00\n^\nD2019-03-31\nT-7.00\n^\n",
        // Amounts with a decimal comma, and thousands grouped with a comma, each in its own file.
        "!Type:Bank\nD01/02/2020\nT-1.234,56\n^\nD01/03/2020\nT17,03\n^\n",
        "!Type:Bank\nD01/02/2020\nT-1,234.56\n^\nD01/03/2020\nT1,000\n^\n",
        // Cleared marks, and a record's type after its "K".
        "!Type:Bank\nD01/02/2020\nT-5.00\nC*\n^\nD01/03/2020\nT-5.00\nCX\nKC\n^\nD01/04/2020\nT-5.00\nC\n^\n",
        // Dealings in options and short sales.
        "!Type:Invst\nD01/02/2020\nNGrant\nYAcme\nQ5\n^\nD01/03/2020\nNShtSell\nYAcme\nI10\nQ5\nT50.00\n^\n",
    };
    for (const char *text : sound) {
        SCOPED_TRACE(text);
        const ShapeRead r = ReadShape(text);
        EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
        EXPECT_FALSE(r.items.isEmpty());
    }
}

TEST_F(QifRecordShapesTest, SplitPartsWithoutTheirOwnCategoryLineAsAFinanceManagerWritesThem)
{
    // Parts of a memo and an amount only; a first part of a bare amount after the record's
    // amount, also in an investment register; a first part whose category is the record's
    // "L" line, the next parts with their own.
    ShapeRead r = ReadShape("!Type:Invst\n"
                            "D2020-05-22\nT825.98\nMSELL\nC\nESELL\n$826.98\nECommission\n$-1\n^\n"
                            "D2005-08-25\nT-5025\nC\n$-5000\nECommission\n$-25\n^\n"
                            "!Type:Bank\n"
                            "D1994-01-06\nT-1000\nPBank Of Mortgage\nC\nL[linda]\n$-253.64\nSMort Int\n$-746.36\n^\n"
                            "D2019-01-01\nT-1376.8\nPMortgage Lender\nCR\nL[Mortgage Lender]\nEMortgage Lender\n"
                            "$-709.85\nSLoan:Interest\nEMortgage Lender\n$-351.26\nSLoan:Escrow\nEMortgage Lender\n"
                            "$-315.69\n^\n");
    ASSERT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    ASSERT_EQ(r.items.size(), 4);
    const struct {
        double amount;
        QList<std::pair<const char *, double>> parts; // category, amount
        QStringList memos;
    } expected[] = {
        {825.98, {{"", 826.98}, {"", -1}}, {"SELL", "Commission"}},
        {-5025, {{"", -5000}, {"", -25}}, {"", "Commission"}},
        {-1000, {{"[linda]", -253.64}, {"Mort Int", -746.36}}, {"", ""}},
        {-1376.8,
         {{"[Mortgage Lender]", -709.85}, {"Loan:Interest", -351.26}, {"Loan:Escrow", -315.69}},
         {"Mortgage Lender", "Mortgage Lender", "Mortgage Lender"}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TParsedTransaction *t = r.items[i];
        EXPECT_DOUBLE_EQ(t->Amount(), expected[i].amount);
        EXPECT_DOUBLE_EQ(t->AmountTransferred(), 0);
        ASSERT_EQ(t->Split().size(), expected[i].parts.size());
        for (int p = 0; p < t->Split().size(); ++p) {
            EXPECT_EQ(t->Split()[p]->RawCategory(), QString::fromUtf8(expected[i].parts[p].first));
            EXPECT_DOUBLE_EQ(t->Split()[p]->SplitAmount(), expected[i].parts[p].second);
            EXPECT_EQ(t->Split()[p]->Memo(), expected[i].memos[p]);
        }
    }

    // A part that lost its category line stays damage: beside parts with one, alone, or with
    // parts that do not add up to the record's amount; so does a bare amount before the first
    // part that the record's amount does not precede.
    const char *damaged[] = {
        "!Type:Bank\nD01/02/2020\nT-100\nSFood\nEProduce\n$-60\nEPaper\n$-40\n^\n",
        "!Type:Bank\nD01/02/2020\nT-100\nEPaper\n$-40\nSFood\n$-60\n^\n",
        "!Type:Bank\nD01/02/2020\nT-100\nEPaper\n$-100\n^\n",
        "!Type:Bank\nD01/02/2020\nT-100\nEProduce\n$-60\nEPaper\n$-30\n^\n",
        "!Type:Bank\nD01/02/2020\nT-100\nLFood\n$-60\nSPaper\n$-30\n^\n",
        "!Type:Bank\nD01/02/2020\n$-60\nSPaper\n$-40\nT-100\n^\n",
        "!Type:Invst\nD01/02/2020\nNSell\nYAcme\nQ5\nT50\nECommission\n^\n",
    };
    for (const char *text : damaged) {
        SCOPED_TRACE(text);
        const ShapeRead d = ReadShape(text);
        EXPECT_TRUE(d.outcome.damaged);
        EXPECT_FALSE(d.outcome.complete);
    }
}

TEST_F(QifRecordShapesTest, AnAccountBlockHoldsAnAccountAndTheRegisterAfterItIsReadWhole)
{
    // Quicken writes an account's register right after its block: its first record may hold
    // only lines an account entry holds too.
    ShapeRead r = ReadShape("!Account\nNAlpha\nTBank\n^\n"
                            "D01/02/2020\nT-5.00\nLFood\n^\nD01/03/2020\nPBeta\nT-6.00\n^\n");
    ASSERT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0]->RawCategory(), "Food");
    EXPECT_EQ(r.items[1]->Payee(), "Beta");
    EXPECT_EQ(r.items[1]->Account()->AccountName(), "Alpha");
    // ... also when its only record ends at a header or at the end of the text.
    r = ReadShape("!Account\nNAlpha\nTBank\n^\nD01/02/2020\nT-5.00\nLFood\n");
    EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    EXPECT_EQ(r.items.size(), 1);
    // An account entry whose description reads as a date is still an entry.
    r = ReadShape("!Account\nNEmpty 1\nTBank\n^\nNEmpty 2\nTBank\nD01/01/01\n^\n");
    EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    EXPECT_TRUE(r.items.isEmpty());
    // Another program's own letter in an entry is the entry's.
    r = ReadShape("!Account\nNAlpha\nTBank\nGGroup\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n");
    EXPECT_TRUE(r.outcome.complete) << r.outcome.damage.toStdString();
    EXPECT_EQ(r.items.size(), 1);

    const struct {
        const char *text;
        const char *named;
    } damaged[] = {
        // The block's "^" lost: the first record would be read as the block's lines.
        {"!Account\nNAlpha\nTBank\nD01/02/2020\nT-5.00\nPShop\n^\nD01/03/2020\nT-6.00\n^\n",
         "(\"T-5.00\") holds a transaction's amount in an account entry"},
        {"!Account\nNAlpha\nTBank\nD01/02/2020\nT-5.00\nLFood\n^\n", "(\"T-5.00\")"},
        {"!Account\nNAlpha\nNBeta\nTBank\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"NBeta\") is a second name"},
        {"!Account\nNAlpha\nTBank\nQ5\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"Q5\") holds a transaction's line in an account entry"},
        {"!Account\nNAlpha\nLBank\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"LBank\") holds an account's limit"},
        // An entry's type line damaged into a cleared mark: no transaction is made of it (its
        // mark is no cleared mark either).
        {"!Account\nNAlpha\nTBank\n^\nNBeta\nCBank\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"CBank\")"},
        {"!Account\nNAlpha\nTBank\n^\nNBeta\nC*\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "has no amount"},
        // In an account list a register is never read right after a block: its header was lost.
        {"!Option:AutoSwitch\n!Account\nNAlpha\nTBank\n^\nD01/02/2020\nT-5.00\nPShop\n^\n!Clear:AutoSwitch\n",
         "line 7 (\"T-5.00\")"},
        {"!Option:AutoSwitch\n!Account\nNAlpha\nTBank\n^\nD01/02/2020\nPShop\n^\n!Clear:AutoSwitch\n",
         "line 7 (\"PShop\") stands where only a header can"},
        {"!Option:AutoSwitch\n!Account\nNAlpha\nTBank\n^\nNBeta\nTBank\nT-5.00\n^\n!Clear:AutoSwitch\n",
         "(\"T-5.00\") holds a transaction's amount in an account entry"},
        // An entry's name or type line damaged: the name or the type would be lost.
        {"!Account\nnAlpha\nTBank\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "(\"nAlpha\") holds a letter in lower case"},
        {"!Account\nJAlpha\nTBank\n^\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n", "without the account's name"},
        {"!Account\nNAlpha\nHBank\n^\n!Type:CCard\nD01/02/2020\nT-5.00\n^\n", "without the account's type"},
        {"!Option:AutoSwitch\n!Account\nNAlpha\nTBank\n^\nTBeta\nTBank\n^\n!Clear:AutoSwitch\n",
         "without the account's name"},
        // A register's line swapped with its header falls after the block: neither an entry
        // nor a record.
        {"!Account\nNAlpha\nTBank\n^\nNA0123\n!Type:Bank\nD01/02/2020\nT-5.00\n^\n",
         "(\"!Type:Bank\") ends lines after an account block"},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.text);
        r = ReadShape(c.text);
        EXPECT_TRUE(r.outcome.damaged);
        EXPECT_TRUE(r.outcome.damage.contains(QString::fromUtf8(c.named))) << r.outcome.damage.toStdString();
    }
}
