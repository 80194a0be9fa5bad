// QIF writer: the target table, account headers, transaction records and the file layout.

#include "tests/core/qif/QIFTestSupport.h"

#include "core/text/AmountHelper.h"

namespace {

// Fixture for the writer tests. The TQIFParser setters used below (date format, limits, passing
// transaction IDs) keep their effect after the call, as later writes show. Each test therefore
// relies on QifTest's per-test reset rather than undoing its own settings.
class QifWriterTest : public QifTest {
protected:
    void SetUp() override
    {
        QifTest::SetUp();
        // Fills the target table before any test writes a line. Passing nullptr asks for no copy
        // of the names; TargetListAndIndexVariables passes a list instead to read them back.
        FillQIFTargets(nullptr);
    }

    // Sets both the raw type word and the type derived from it by TParsedAccount::GetAccountType.
    // Checks that go by either value then see the same account.
    static TParsedAccount *Account(const QString &name, const QString &rawType)
    {
        auto *a = new TParsedAccount(QStringLiteral("in.qif"));
        a->SetAccountName(name);
        a->SetAccountRawType(rawType);
        a->SetAccountType(TParsedAccount::GetAccountType(rawType));
        return a;
    }

    // A bank transaction of 31 January 2020 with an amount.
    static TParsedTransaction *Tx(TParsedAccount *a, double amount = -12.5)
    {
        // The time is 13:00, but every expected D line carries only the day, so the hour never
        // shows in the output.
        auto *t = new TParsedTransaction(a);
        t->SetDate(At13(2020, 1, 31));
        t->SetAmount(amount);
        return t;
    }

    // Wraps TransactionToQIF with the defaults most tests want: target 0, a dot separator, 2
    // amount and 6 share decimals, and each record's own cleared mark.
    static QStringList Write(const TParsedTransaction *t, int target = 0, bool comma = false, int amountDecimals = 2,
                             int sharesDecimals = 6, bool cleared = false)
    {
        // Seeded with a stray line. Every expected result begins with the record's D line, which
        // shows that the writer replaces what the list held rather than appending to it.
        QStringList lines{QStringLiteral("left over")};
        TQIFParser::TransactionToQIF(t, lines, comma, quint8(amountDecimals), quint8(sharesDecimals), cleared,
                                     TQIFTarget(target));
        return lines;
    }

    // The lines of l that begin with tag.
    static QStringList Tagged(const QStringList &l, const QString &tag)
    {
        // Keeps the order of matches, so a record with two N lines (a check number, then REMINDER)
        // compares as an ordered list.
        QStringList r;
        for (const QString &s : l)
            if (s.startsWith(tag))
                r << s;
        return r;
    }
};

// The 17 display names in table order: entry i must be target i, as TargetListAndIndexVariables
// checks. The other tests use the table only to label SCOPED_TRACE output.
const char *const kTargetNames[17] = {"Quicken 2018+ Win",
                                      "Quicken 2017 Win",
                                      "Quicken 2015-16 Win",
                                      "Quicken 2014 or earlier",
                                      "Banktivity",
                                      "MS Money or other",
                                      "NetSuite",
                                      "MYOB",
                                      "Reckon",
                                      "YNAB",
                                      "Quicken 2007 for Mac",
                                      "Quicken UK",
                                      "AccountEdge",
                                      "old MS Money non US",
                                      "Quicken 4",
                                      "Quicken French 2015-16",
                                      "Quicken French before 2015-16"};

} // namespace

TEST_F(QifWriterTest, TargetListAndIndexVariables)
{
    // The stale entry shows that FillQIFTargets replaces the list's contents: the result has 17
    // names, not 18.
    QStringList names{QStringLiteral("stale entry")};
    FillQIFTargets(&names);
    ASSERT_EQ(names.size(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(names.at(i), QString::fromUtf8(kTargetNames[i]));
    // The static list returned afterwards equals the one just filled, entry for entry.
    EXPECT_EQ(TQIFParser::QIFTargetList(), names);
    // Each named target constant must equal its position in the table. A test that writes with
    // TQIFTarget(i) then hits the same target as code using the constant.
    const int indices[17] = {TQIFParser::TargetQuicken2018Win,   TQIFParser::TargetQuicken2017Win,
                             TQIFParser::TargetQuicken2015Win,   TQIFParser::TargetQuicken2014,
                             TQIFParser::TargetBanktivity,       TQIFParser::TargetMSMoney,
                             TQIFParser::TargetNetSuite,         TQIFParser::TargetMYOB,
                             TQIFParser::TargetReckon,           TQIFParser::TargetYNAB,
                             TQIFParser::TargetQuicken2007Mac,   TQIFParser::TargetQuickenUK,
                             TQIFParser::TargetAccountEdge,      TQIFParser::TargetOldMSMoneyNonUS,
                             TQIFParser::TargetQuicken4,         TQIFParser::TargetQuickenFrench2015,
                             TQIFParser::TargetQuickenFrenchBefore2015};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(indices[i], i) << kTargetNames[i];
    // Only two targets are probed for the encoding choice: target 9 writes UTF-8 and target 0 does
    // not.
    EXPECT_TRUE(TQIFParser::TargetWritesUtf8(9));
    EXPECT_FALSE(TQIFParser::TargetWritesUtf8(0));
}

// Per target: fixed date format, the D line of 31 January 2020 (user format "MM/DD'YYYY"),
// the C line with "mark all cleared", and the check number 123456.
TEST_F(QifWriterTest, PerTargetDateClearedAndCheckLines)
{
    struct Case {
        int target;
        const char *fixedFormat;
        const char *dateLine;
        bool writesCleared;
        const char *checkLine;
    };
    // Targets 6, 7, 12 and 13 never write a C line. Target 14 keeps only the last four characters
    // of a check number, so 123456 becomes 3456. Targets 4, 5 and 9 have no fixed format and
    // follow the user's format, here the default MM/DD'YYYY.
    const Case cases[] = {
        {0, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},  {1, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},
        {2, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},  {3, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},
        {4, "", "D01/31'2020", true, "N123456"},            {5, "", "D01/31'2020", true, "N123456"},
        {6, "DD/MM/YYYY", "D31/01/2020", false, "N123456"}, {7, "DD/MM/YY", "D31/01/20", false, "N123456"},
        {8, "DD/MM/YYYY", "D31/01/2020", true, "N123456"},  {9, "", "D01/31'2020", true, "N123456"},
        {10, "MM/DD'YYYY", "D01/31'2020", true, "N123456"}, {11, "DD/MM/YYYY", "D31/01/2020", true, "N123456"},
        {12, "DD/MM/YYYY", "D31/01/2020", false, "N123456"}, {13, "DD/MM/YYYY", "D31/01/2020", false, "N123456"},
        {14, "MM/DD/YY", "D01/31/20", true, "N3456"},       {15, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},
        {16, "MM/DD'YYYY", "D01/31'2020", true, "N123456"},
    };
    TParsedTransaction *t = Tx(Account("Checking", "Bank"));
    t->SetCheckNum(QStringLiteral("123456"));
    // The record's own mark X makes the two writes distinguishable: "mark all cleared" gives C*,
    // while the plain write gives CX.
    t->SetCleared(QStringLiteral("X"));
    for (const Case &c : cases) {
        SCOPED_TRACE(kTargetNames[c.target]);
        EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(TQIFTarget(c.target)), c.fixedFormat);
        // The last argument is "mark all cleared". Amount decimals 2 and share decimals 6 match
        // the defaults.
        const QStringList l = Write(t, c.target, false, 2, 6, true);
        EXPECT_EQ(l.first(), c.dateLine);
        EXPECT_EQ(Tagged(l, "C"), c.writesCleared ? QStringList{"C*"} : QStringList{});
        EXPECT_EQ(Tagged(l, "N"), QStringList{c.checkLine});
        // Without "mark all cleared" the record's own mark is written.
        EXPECT_EQ(Tagged(Write(t, c.target), "C"), c.writesCleared ? QStringList{"CX"} : QStringList{});
    }
    // Out-of-range target numbers, 17 and 255, give an empty fixed format rather than failing.
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(17), "");
    EXPECT_EQ(TQIFParser::OutputDateFormatForTarget(255), "");
    // A short check number stays whole for Quicken 4.
    t->SetCheckNum(QStringLiteral("12"));
    // Cutting to the last four characters leaves a two-character check number as it is.
    EXPECT_EQ(Tagged(Write(t, 14), "N"), QStringList{"N12"});
}

TEST_F(QifWriterTest, UserDateFormatWritesItsSeparatorsAsTheyStand)
{
    struct Case {
        const char *format;
        const char *line;
    };
    // Each separator in the format is copied literally: dots, dashes, spaces, slashes and
    // apostrophes. Single-letter D and M give no leading zero (31/1), YY gives two digits, and
    // lower-case codes are read the same as upper-case.
    const Case cases[] = {
        {"DD.MM.YYYY", "D31.01.2020"},       {"YYYY-MM-DD", "D2020-01-31"}, {"MM/DD/YYYY", "D01/31/2020"},
        {"D/M'YY", "D31/1'20"},              {"\"DD\"/MM/YYYY", "D31/01/2020"}, // quotes are dropped first
        {"dd mm yyyy", "D31 01 2020"},
    };
    // Even a regional date separator other than "/" must not leak into the file.
    RegionalSettings rs = RegionalSettings::enUS();
    // The regional separator is set to a dash. No expected line has a dash where its format has
    // "/", so the written separator comes from the format alone.
    rs.dateSeparator = u'-';
    RegionalSettings::set(rs);
    TParsedTransaction *t = Tx(Account("Checking", "Bank"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // The user format is static state, so it is set for each case before writing.
        TQIFParser::SetDateFormat(QString::fromUtf8(c.format));
        // These are the three targets whose fixed format is empty in the per-target table, so only
        // they follow the user format.
        for (int target : {4, 5, 9})
            EXPECT_EQ(Write(t, target).first(), c.line);
        // Target 0 has the fixed format MM/DD'YYYY and writes 01/31'2020 whatever user format is
        // set.
        EXPECT_EQ(Write(t, 0).first(), "D01/31'2020"); // fixed formats ignore it
    }
}

TEST_F(QifWriterTest, NumbersUseTheGivenSeparatorAndDecimals)
{
    struct Case {
        double amount;
        bool comma;
        int decimals;
        const char *line;
    };
    // -12.5 at 0 decimals gives -13, away from zero, while 12.4 gives 12. The double 2.675 lies
    // just below 2.675 in binary yet still writes 2.68. -0.001 rounds to zero and has no minus
    // sign. Six decimals pad 1.5 to 1.500000, and thousands are never grouped, so 1234567.891
    // gives 1234567.89.
    const Case cases[] = {
        {-12.5, true, 2, "T-12,50"},      {-12.5, false, 2, "T-12.50"},   {1234567.891, false, 2, "T1234567.89"},
        {1234567.891, true, 2, "T1234567,89"}, {-12.5, false, 0, "T-13"},  {12.4, true, 0, "T12"},
        {2.675, false, 2, "T2.68"},       {-0.001, false, 2, "T0.00"},    {0, false, 2, "T0.00"},
        {1.5, false, 6, "T1.500000"},
    };
    // Saved to show that the comma choice reaches the written number only through the argument;
    // the shared regional setting is left as it was.
    const QChar before = RegionalSettings::current().decimalSeparator;
    TParsedAccount *a = Account("Checking", "Bank");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tagged(Write(Tx(a, c.amount), 0, c.comma, c.decimals), "T"), QStringList{c.line});
    }
    EXPECT_EQ(RegionalSettings::current().decimalSeparator, before);
}

TEST_F(QifWriterTest, WholeBankRecordInOrder)
{
    // Every optional field of a bank record is set, so the expected list fixes the field order:
    // date, check number, amount, address, category, cleared, reimbursed flag, memo, payee, then
    // the end mark.
    TParsedTransaction *t = Tx(Account("Checking", "Bank"), -1234.5);
    t->SetCheckNum(QStringLiteral("1001"));
    t->SetAddress(QStringLiteral("12 Main St"));
    t->SetPayee(QStringLiteral("Corner Cafe"));
    t->SetMemo(QStringLiteral("Lunch"));
    t->SetRawCategory(QStringLiteral("Food:Dining"));
    t->SetCleared(QStringLiteral("X"));
    t->SetReimbursed(QStringLiteral("R"));
    EXPECT_EQ(Write(t), (QStringList{"D01/31'2020", "N1001", "T-1234.50", "A12 Main St", "LFood:Dining", "CX", "FR",
                                     "MLunch", "PCorner Cafe", "^"}));
    // An empty record still writes its date, amount and end.
    auto *empty = new TParsedTransaction(nullptr);
    // A record with no account and default fields: date value 0 writes as 30 December 1899 and
    // amount 0 as 0.00. Every other field is empty, so nothing else is written.
    EXPECT_EQ(Write(empty), (QStringList{"D12/30'1899", "T0.00", "^"}));
    delete empty;
}

TEST_F(QifWriterTest, InvestmentRecords)
{
    TParsedAccount *a = Account("Brokerage", "Invst");
    struct Case {
        const char *action;
        double amount, quantity, commission;
        const char *memo, *payee;
        QStringList lines;
    };
    const Case cases[] = {
        // BuyX keeps its action and the amount's sign.
        {"BuyX", -100, 10, 0, "Buy", "Acme",
         {"D01/31'2020", "T-100.00", "CX", "YAcme Corp", "NBUYX", "I10.000000", "Q10.000000", "MBuy", "PAcme", "^"}},
        // BuyMF is a purchase: BUY and the amount without its sign; commission written.
        {"BuyMF", -100, 10, 1.5, "Acme", "Acme",
         {"D01/31'2020", "T100.00", "CX", "YAcme Corp", "NBUY", "I9.850000", "Q10.000000", "O1.500000", "PAcme", "^"}},
        {"Buy", 0, 10, 0, "Change in market value", "Acme",
         {"D01/31'2020", "T0.00", "CX", "YAcme Corp", "NReinvDiv", "I0.000000", "Q10.000000",
          "MChange in market value", "PAcme", "^"}},
        // Without shares too, the investment register's only "N" line is the action.
        {"interest income", 5, 0, 0, "", "Bank",
         {"D01/31'2020", "T5.00", "CX", "YAcme Corp", "NINTINC", "I0.000000", "Q0.000000", "PBank", "^"}},
        {" sellx ", 50, 2, 0, "", "",
         {"D01/31'2020", "T50.00", "CX", "YAcme Corp", "NSELLX", "I25.000000", "Q2.000000", "^"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        TParsedTransaction *t = Tx(a, c.amount);
        // The check number 77 never appears in the expected lines: in the investment register the
        // N line holds the action.
        t->SetCheckNum(QStringLiteral("77"));
        t->SetInvestmentAction(QString::fromUtf8(c.action));
        // The padded security name is written trimmed as YAcme Corp. The padded action " sellx "
        // is likewise trimmed and upper-cased to NSELLX.
        t->SetSecurityName(QStringLiteral(" Acme Corp "));
        t->SetQuantity(c.quantity);
        t->SetCommission(c.commission);
        t->SetMemo(QString::fromUtf8(c.memo));
        t->SetPayee(QString::fromUtf8(c.payee));
        // The cleared mark comes right after the T line in investment records, unlike the bank
        // order above.
        t->SetCleared(QStringLiteral("X"));
        EXPECT_EQ(Write(t), c.lines);
    }
}

// OFX names an investment record by its aggregate and gives a sale negative units; QIF's
// importers know only QIF's actions, whose name says which way shares and money go.
TEST_F(QifWriterTest, OfxInvestmentRecordsGetQifActionsAndUnsignedShares)
{
    TParsedAccount *a = Account("Brokerage", "INVESTMENT");
    struct Case {
        const char *action, *incomeType, *transferAction;
        double amount, quantity;
        const char *n, *t, *q;
    };
    // Sales with negative units write unsigned Q lines, and purchases write their amount unsigned
    // (-700 gives T700.00). INCOME picks its action from the income type regardless of letter
    // case; an empty or MISC type gives MiscInc. REINVEST of MISC gives ReinvDiv. TRANSFER takes
    // IN or OUT from its transfer action or, when that is empty, from the sign of the units.
    // Expenses and margin interest keep their minus sign.
    const Case cases[] = {
        {"SELLSTOCK", "", "", 600, -10, "NSELL", "T600.00", "Q10.000000"},
        {"SELLMF", "", "", 60, -2.5, "NSELL", "T60.00", "Q2.500000"},
        {"BUYSTOCK", "", "", -700, 14, "NBUY", "T700.00", "Q14.000000"},
        {"SellX", "", "", 50, -2, "NSELLX", "T50.00", "Q2.000000"},
        {"INCOME", "DIV", "", 7, 0, "NDiv", "T7.00", ""},
        {"INCOME", "interest", "", 3, 0, "NIntInc", "T3.00", "Q0.000000"},
        {"INCOME", "CGLONG", "", 40, 0, "NCGLong", "T40.00", "Q0.000000"},
        {"INCOME", "CGSHORT", "", 4, 0, "NCGShort", "T4.00", "Q0.000000"},
        {"INCOME", "MISC", "", 1, 0, "NMiscInc", "T1.00", "Q0.000000"},
        {"INCOME", "", "", 1, 0, "NMiscInc", "T1.00", "Q0.000000"},
        {"REINVEST", "DIV", "", -20, 2, "NReinvDiv", "T20.00", "Q2.000000"},
        {"REINVEST", "INTEREST", "", -20, 2, "NReinvInt", "T20.00", "Q2.000000"},
        {"REINVEST", "CGLONG", "", -20, 2, "NReinvLg", "T20.00", "Q2.000000"},
        {"REINVEST", "CGSHORT", "", -20, 2, "NReinvSh", "T20.00", "Q2.000000"},
        {"REINVEST", "MISC", "", -20, 2, "NReinvDiv", "T20.00", "Q2.000000"},
        {"TRANSFER", "", "OUT", 0, -5, "NShrsOut", "T0.00", "Q5.000000"},
        {"TRANSFER", "", "IN", 0, 5, "NShrsIn", "T0.00", "Q5.000000"},
        {"TRANSFER", "", "", 0, -5, "NShrsOut", "T0.00", "Q5.000000"},
        {"TRANSFER", "", "", 0, 5, "NShrsIn", "T0.00", "Q5.000000"},
        {"JRNLSEC", "", "", 0, -3, "NShrsOut", "T0.00", "Q3.000000"},
        {"CLOSUREOPT", "", "", 0, -1, "NShrsOut", "T0.00", "Q1.000000"},
        {"INVEXPENSE", "", "", -21.89, 0, "NMiscExp", "T-21.89", "Q0.000000"},
        {"MARGININTEREST", "", "", -3, 0, "NMargInt", "T-3.00", "Q0.000000"},
        {"RETOFCAP", "", "", 12, 0, "NRtrnCap", "T12.00", "Q0.000000"},
        {"SPLIT", "", "", 0, 10, "NStkSplit", "T0.00", "Q10.000000"},
        // QIF's own actions stay as read; a split's ratio is no direction and keeps its sign.
        {"ShrsOut", "", "", 0, -5, "NSHRSOUT", "T0.00", "Q5.000000"},
        {"StkSplit", "", "", 0, -2, "NSTKSPLIT", "T0.00", "Q-2.000000"},
        {"Div", "", "", 7, 0, "NDIV", "T7.00", ""},
    };
    // Only the N, T and Q lines are compared here. Full records, including line order, are covered
    // by the dividend test below.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.incomeType + c.transferAction);
        TParsedTransaction *t = Tx(a, c.amount);
        t->SetInvestmentAction(QString::fromUtf8(c.action));
        t->SetIncomeType(QString::fromUtf8(c.incomeType));
        t->SetTransferAction(QString::fromUtf8(c.transferAction));
        t->SetSecurityName(QStringLiteral("Acme"));
        t->SetQuantity(c.quantity);
        const QStringList l = Write(t);
        EXPECT_EQ(Tagged(l, "N"), QStringList{c.n});
        EXPECT_EQ(Tagged(l, "T"), QStringList{c.t});
        // An empty expected string stands for "no Q line at all", which happens only for dividends
        // with zero shares.
        EXPECT_EQ(Tagged(l, "Q"), *c.q ? QStringList{c.q} : QStringList{}) << "a dividend has no quantity line";
        // The record's quantity is still negative after writing, so the sign is dropped only in
        // the written text.
        EXPECT_EQ(t->Quantity(), c.quantity) << "writing changes nothing in the record";
    }
}

// A dividend is written as Quicken writes one: its action before the security and no zero price
// or quantity. Importers read a dividend written security first, or with "Q0", as shares bought
// or as cash paid out. Every other record with a security keeps its lines as they were.
TEST_F(QifWriterTest, DividendRecordsNameTheActionBeforeTheSecurity)
{
    TParsedAccount *a = Account("Brokerage", "Invst");
    struct Case {
        const char *action, *incomeType;
        double amount, quantity;
        QStringList lines;
    };
    const Case cases[] = {
        {"INCOME", "DIV", 7, 0, {"D01/31'2020", "T7.00", "NDiv", "YAcme Corp", "PDividend", "^"}},
        {"Div", "", 7, 0, {"D01/31'2020", "T7.00", "NDIV", "YAcme Corp", "PDividend", "^"}},
        // Shares given with a dividend are kept: nothing the record holds is dropped.
        {"Div", "", 7, 2, {"D01/31'2020", "T7.00", "NDIV", "YAcme Corp", "I3.500000", "Q2.000000", "PDividend", "^"}},
        {"INCOME", "INTEREST", 3, 0,
         {"D01/31'2020", "T3.00", "YAcme Corp", "NIntInc", "I0.000000", "Q0.000000", "PDividend", "^"}},
        {"INVEXPENSE", "", -2, 0,
         {"D01/31'2020", "T-2.00", "YAcme Corp", "NMiscExp", "I0.000000", "Q0.000000", "PDividend", "^"}},
        {"REINVEST", "DIV", -20, 2,
         {"D01/31'2020", "T20.00", "YAcme Corp", "NReinvDiv", "I10.000000", "Q2.000000", "PDividend", "^"}},
        {"TRANSFER", "", 0, -5, {"D01/31'2020", "T0.00", "YAcme Corp", "NShrsOut", "I0.000000", "Q5.000000", "PDividend", "^"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.incomeType);
        TParsedTransaction *t = Tx(a, c.amount);
        t->SetInvestmentAction(QString::fromUtf8(c.action));
        t->SetIncomeType(QString::fromUtf8(c.incomeType));
        t->SetSecurityName(QStringLiteral("Acme Corp"));
        t->SetQuantity(c.quantity);
        t->SetPayee(QStringLiteral("Dividend"));
        // No cleared mark is set, so unlike the earlier investment records these expected lists
        // have no C line.
        EXPECT_EQ(Write(t), c.lines);
    }
}

// A record of an investment account without a security (a bank transaction inside an investment
// statement) is written in the "!Type:Invst" register, where "N" is the action: cash comes in
// or goes out, and its check number is no action.
TEST_F(QifWriterTest, CashRecordsOfAnInvestmentAccountGetCashActions)
{
    struct Case {
        const char *accountType, *action;
        double amount;
        QStringList n;
    };
    // With no action, the sign of the amount decides: a negative amount gives XOut, and zero or
    // positive gives XIn. An action the record has is folded the QIF way (IntInc to INTINC, XOut
    // to XOUT), while OFX cash aggregates map to QIF names (JRNLFUND to XOut, MARGININTEREST to
    // MargInt). Bank and liability accounts keep the check number.
    const Case cases[] = {
        {"INVESTMENT", "", -250, {"NXOut"}},
        {"Invst", "", 1000, {"NXIn"}},
        {"Invst", "", 0, {"NXIn"}},
        // Its own action when it has one: QIF's, or OFX's cash aggregates named the QIF way.
        {"Invst", "IntInc", 3, {"NINTINC"}},
        {"Invst", "XOut", -5, {"NXOUT"}},
        {"Invst", "JRNLFUND", -5, {"NXOut"}},
        {"Invst", "MARGININTEREST", -5, {"NMargInt"}},
        // Elsewhere the check number stays the "N" line.
        {"Bank", "", -250, {"N1001"}},
        {"Oth L", "", -250, {"N1001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.accountType) + " " + c.action);
        TParsedAccount *a = Account("Brokerage", QString::fromUtf8(c.accountType));
        TParsedTransaction *t = Tx(a, c.amount);
        t->SetCheckNum(QStringLiteral("1001"));
        t->SetInvestmentAction(QString::fromUtf8(c.action));
        EXPECT_EQ(Tagged(Write(t), "N"), c.n);
        // The file writes it the same way.
        const QStringList file = QIFFileLines({t}, TQIFTarget(1), false, 2, 6, false);
        const qsizetype header = file.indexOf(QStringLiteral("!Type:") +
                                              TQIFParser::QIFAccountType(QString::fromUtf8(c.accountType)));
        ASSERT_GE(header, 0) << file.join('|').toStdString();
        EXPECT_EQ(Tagged(file.mid(header), "N"), c.n);
    }
    // An account the user made an investment account writes in its register too.
    TParsedAccount *bank = Account("Everyday", "Bank");
    // The user's target type turns the bank account into an investment one for writing. A positive
    // amount of 10 then gives NXIn, and check number 7 is not written.
    bank->SetTargetAccountRawType(QStringLiteral("Invst"));
    TParsedTransaction *t = Tx(bank, 10);
    t->SetCheckNum(QStringLiteral("7"));
    EXPECT_EQ(Tagged(Write(t), "N"), QStringList{"NXIn"});
}

TEST_F(QifWriterTest, ReminderActionOutsideInvestments)
{
    TParsedTransaction *t = Tx(Account("Checking", "Bank"));
    t->SetCheckNum(QStringLiteral("9"));
    t->SetInvestmentAction(QStringLiteral("Reminder"));
    // Outside an investment register, a Reminder action adds a second N line after the check
    // number. An investment action such as Div is dropped.
    EXPECT_EQ(Tagged(Write(t), "N"), (QStringList{"N9", "NREMINDER"}));
    t->SetInvestmentAction(QStringLiteral("Div"));
    EXPECT_EQ(Tagged(Write(t), "N"), (QStringList{"N9"}));
}

TEST_F(QifWriterTest, CategoryLines)
{
    struct Case {
        const char *rawCategory;
        const char *rawTag; // written after the category when not null
        const char *mapped;
        const char *payee;
        bool limit;
        QStringList lines;
    };
    // Text after "/" is the tag list: it is split at commas and each tag is written after " /"
    // with its own spaces kept, and an empty tag between two commas still gets " /". Commas and
    // periods are removed from the category itself, and bracketed transfer names are kept. A
    // Transfer category takes its account from the payee after "to" or "from", or writes no L
    // line. A mapped category replaces the raw one but keeps the raw tags. The 32-character limits
    // are counted on the written text: ABCD...012345 is 32 characters, and " /" plus the tag is
    // also 32.
    const Case cases[] = {
        {"Food/a, b", nullptr, "", "", false, {"LFood /a /b"}},
        {"Food", "a, b", "", "", false, {"LFood /a /b"}},
        {"Food/ x,y ,z", nullptr, "", "", false, {"LFood / x /y  /z"}},
        {"Food/a,, b", nullptr, "", "", false, {"LFood /a / /b"}},
        {"Food, drinks", nullptr, "", "", false, {"LFood drinks"}},
        {"Auto.Fuel:Gas", nullptr, "", "", false, {"LAutoFuel:Gas"}},
        {"[Savings]", nullptr, "", "", false, {"L[Savings]"}},
        {"", nullptr, "", "", false, {}},
        {"transfer", nullptr, "", "Transfer to Savings", false, {"LSavings"}},
        {"TRANSFER", nullptr, "", "Online transfer from Checking", false, {"LChecking"}},
        {"Transfer", nullptr, "", "Move money", false, {}},
        // The user's mapping reaches the file, with the record's tags.
        {"Food/trip", nullptr, "Groceries", "", false, {"LGroceries /trip"}},
        {"Transfer", nullptr, "[Savings]", "Transfer to Other", false, {"L[Savings]"}},
        {"Food", nullptr, "Food", "", false, {"LFood"}},
        // LimitCategory keeps 32 characters of the category; tags are cut to 32 in any case.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/t", nullptr, "", "", true, {"LABCDEFGHIJKLMNOPQRSTUVWXYZ012345 /t"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", nullptr, "", "", false, {"LABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}},
        {"C/abcdefghijklmnopqrstuvwxyz0123456789", nullptr, "", "", false, {"LC /abcdefghijklmnopqrstuvwxyz0123"}},
    };
    TParsedAccount *a = Account("Checking", "Bank");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rawCategory);
        // The limit is static state, so it is set for every case, including the cases that turn it
        // off.
        TQIFParser::SetLimitCategory(c.limit);
        TParsedTransaction *t = Tx(a);
        // An empty raw category is left unset, and its expected list has no L line.
        if (*c.rawCategory)
            t->SetRawCategory(QString::fromUtf8(c.rawCategory));
        if (c.rawTag)
            t->SetRawTag(QString::fromUtf8(c.rawTag));
        t->SetMappedCategory(QString::fromUtf8(c.mapped));
        t->SetPayee(QString::fromUtf8(c.payee));
        EXPECT_EQ(Tagged(Write(t), "L"), c.lines);
    }
}

TEST_F(QifWriterTest, PayeeAndMemoCleanupAndLimits)
{
    struct Case {
        const char *text;
        bool limit;
        const char *written;
    };
    const QString long300 = QString(300, u'x');
    // Cleanup turns an apostrophe into a space, "*" into "-", "!" and the ellipsis into ".". Empty
    // text writes neither a P nor an M line.
    const Case cases[] = {
        {"Joe's *Cafe*!", false, "Joe s -Cafe-."},
        {"Wait\u2026 what!", false, "Wait. what."},
        {"", false, nullptr},
    };
    TParsedAccount *a = Account("Checking", "Bank");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TParsedTransaction *t = Tx(a);
        t->SetPayee(QString::fromUtf8(c.text));
        t->SetMemo(QString::fromUtf8(c.text));
        const QStringList want = c.written ? QStringList{u'P' + QString::fromUtf8(c.written)} : QStringList{};
        EXPECT_EQ(Tagged(Write(t), "P"), want);
        EXPECT_EQ(Tagged(Write(t), "M"), c.written ? QStringList{u'M' + QString::fromUtf8(c.written)} : QStringList{});
    }
    TParsedTransaction *t = Tx(a);
    // The 300-character payee is cut to 255 by default. With the memo limit on, payee and memo are
    // both cut to 64; the default memo length is not checked here.
    t->SetPayee(long300);
    t->SetMemo(long300);
    EXPECT_EQ(Tagged(Write(t), "P").first().size(), 1 + 255);
    TQIFParser::SetLimitMemo(true);
    EXPECT_EQ(Tagged(Write(t), "P").first().size(), 1 + 64);
    EXPECT_EQ(Tagged(Write(t), "M").first().size(), 1 + 64);
    // The writer's payee is the mapped one.
    t->SetMappedPayee(QStringLiteral("Mapped Name"));
    EXPECT_EQ(Tagged(Write(t), "P"), QStringList{"PMapped Name"});
}

TEST_F(QifWriterTest, SplitLinesOnlyForTwoOrMoreNonZeroParts)
{
    TParsedAccount *a = Account("Checking", "Bank");
    // Builds a parent of -30 with one part per amount. The part categories carry a "/tag", so the
    // tag rule also applies on S lines, and the part memos contain characters that Cleanup
    // changes.
    auto split = [&](std::initializer_list<double> amounts) {
        TParsedTransaction *t = Tx(a, -30);
        t->SetRawCategory(QStringLiteral("Mixed"));
        int i = 0;
        for (double v : amounts) {
            auto *p = new TParsedTransaction(a);
            p->SetRawCategory(QStringLiteral("Cat %1/tag").arg(++i));
            p->SetMemo(QStringLiteral("Part's *%1*").arg(i));
            p->SetSplitAmount(v);
            t->AddSplitTransaction(p);
        }
        return t;
    };
    // Two of the three parts are nonzero, so all three are written, the zero part as $0.00. Each
    // part is written as E, S, then $, after the parent's L line.
    EXPECT_EQ(Write(split({-10, 0, -20})),
              (QStringList{"D01/31'2020", "T-30.00", "LMixed", "EPart s -1-", "SCat 1 /tag", "$-10.00",
                           "EPart s -2-", "SCat 2 /tag", "$0.00", "EPart s -3-", "SCat 3 /tag", "$-20.00", "^"}));
    // Only one part is nonzero, so no split lines are written at all, not even for the zero part.
    const QStringList one = Write(split({-30, 0}));
    EXPECT_TRUE(Tagged(one, "S").isEmpty());
    EXPECT_TRUE(Tagged(one, "$").isEmpty());
    EXPECT_TRUE(Tagged(one, "E").isEmpty());
    // Split memos and categories are cut before the clean-up.
    TParsedTransaction *longParts = split({-1, -2});
    // Only the first part gets the long memo (70) and category (50). The first E and S lines show
    // the cuts to 64 and 40.
    auto *p = longParts->Split().first();
    p->SetMemo(QString(70, u'm'));
    p->SetRawCategory(QString(50, u'c'));
    const QStringList l = Write(longParts);
    EXPECT_EQ(Tagged(l, "E").first().size(), 1 + 64);
    EXPECT_EQ(Tagged(l, "S").first().size(), 1 + 40);
    // A transfer names its account whole: cut, it would lose its closing "]".
    p->SetRawCategory(QStringLiteral("[Fidelity Investments Rollover IRA Brokerage Account]"));
    EXPECT_EQ(Tagged(Write(longParts), "S").first(), "S[Fidelity Investments Rollover IRA Brokerage Account]");
}

// A category is named by one rule on its "L" line and on a split's "S" line, or importers make
// two categories of one; an account of a transfer keeps its name exactly as its account block
// writes it, whole.
TEST_F(QifWriterTest, CategoryAndSplitLinesNameACategoryAlike)
{
    TParsedAccount *a = Account("Checking", "Bank");
    struct Case {
        const char *category, *line;
    };
    // The L and S lines must be equal. Comma and period are removed from plain categories ("Taxes,
    // Federal" becomes "Taxes Federal"), while bracketed transfer names keep commas, periods and
    // apostrophes exactly.
    const Case cases[] = {
        {"Taxes, Federal", "Taxes Federal"},
        {"Fees.Bank", "FeesBank"},
        {"Food:Dining", "Food:Dining"},
        {"[Dave's 401.K, old]", "[Dave's 401.K, old]"},
        {"[Fidelity Investments Rollover IRA Brokerage Account]",
         "[Fidelity Investments Rollover IRA Brokerage Account]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        TParsedTransaction *t = Tx(a, -30);
        t->SetRawCategory(QString::fromUtf8(c.category));
        // Two nonzero parts, so the split lines are written. Both name the parent's category.
        for (double v : {-10.0, -20.0}) {
            auto *p = new TParsedTransaction(a);
            p->SetRawCategory(QString::fromUtf8(c.category));
            p->SetSplitAmount(v);
            t->AddSplitTransaction(p);
        }
        const QString line = QString::fromUtf8(c.line);
        const QStringList l = Write(t);
        EXPECT_EQ(Tagged(l, "L"), QStringList{u'L' + line});
        EXPECT_EQ(Tagged(l, "S"), (QStringList{u'S' + line, u'S' + line}));
    }
}

TEST_F(QifWriterTest, ReferenceAsCheckNumberLeavesTheTransactionAlone)
{
    TParsedTransaction *t = Tx(Account("Checking", "Bank"));
    // The reference is not written by default. When passing transaction IDs, its plus signs are
    // dropped, giving 12345678, and target 14 keeps the last four characters, 5678. The record's
    // own reference stays unchanged. Once a check number is set, it takes the N line instead.
    t->SetReference(QStringLiteral("+12+345678"));
    EXPECT_TRUE(Tagged(Write(t), "N").isEmpty());
    TQIFParser::SetPassTransactionID(true);
    EXPECT_EQ(Tagged(Write(t), "N"), QStringList{"N12345678"});
    EXPECT_EQ(Tagged(Write(t, 14), "N"), QStringList{"N5678"});
    EXPECT_EQ(t->Reference(), "+12+345678");
    t->SetCheckNum(QStringLiteral("55"));
    EXPECT_EQ(Tagged(Write(t), "N"), QStringList{"N55"});
}

TEST_F(QifWriterTest, AccountTypeWords)
{
    struct Case {
        const char *raw, *word;
    };
    // QIF's own words are kept with their letter case normalised ("oth l" becomes "Oth L").
    // Statement type names map to QIF words: ASSET to Oth A, SAVING and CREDITLINE to Bank. An
    // empty or unrecognised word falls back to Bank.
    const Case cases[] = {
        {"Bank", "Bank"},         {"CCard", "CCard"},       {"Cash", "Cash"},       {"Invst", "Invst"},
        {"Oth A", "Oth A"},       {"oth l", "Oth L"},       {"ASSET", "Oth A"},     {"LIABILITY", "Oth L"},
        {"CHEQUING", "Bank"},     {"CREDITCARD", "CCard"},  {"INVESTMENT", "Invst"}, {"SAVING", "Bank"},
        {"CREDITLINE", "Bank"},   {"", "Bank"},             {"MasterCard Debit", "Bank"}, {"Visa", "CCard"},
        {"Mutual", "Bank"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQIFParser::QIFAccountType(QString::fromUtf8(c.raw)), c.word) << c.raw;
}

TEST_F(QifWriterTest, InvestmentActionFolding)
{
    struct Case {
        const char *raw, *action;
    };
    // The MF suffix is dropped (BuyMF to BUY, SellMF to SELL), while the X form is kept (BuyX to
    // BUYX). BUYXX is not an X action and folds to BUY. Spaces are trimmed and an empty action
    // stays empty.
    const Case cases[] = {{"BuyMF", "BUY"}, {"buy", "BUY"},   {"BuyX", "BUYX"},   {" SellX ", "SELLX"},
                          {"SellMF", "SELL"}, {"Div", "DIV"}, {"ShrsIn", "SHRSIN"}, {"", ""},
                          {"BUYXX", "BUY"}};
    for (const Case &c : cases)
        EXPECT_EQ(TQIFParser::GetInvestmentAction(QString::fromUtf8(c.raw)), c.action) << c.raw;
    // Cleanup on its own: "*" becomes "-", the ellipsis and "!" become ".", and the apostrophe
    // becomes a space.
    EXPECT_EQ(TQIFParser::Cleanup("a*b\u2026c!d'e"), "a-b.c.d e");
}

TEST_F(QifWriterTest, AccountHeaderLinesPerTarget)
{
    TParsedAccount *bank = Account("Everyday", "Bank");
    TParsedAccount *invst = Account("Broker", "Invst");
    const QStringList bankBlock{"!ACCOUNT", "NEveryday", "TBank", "^"};
    const QStringList invstBlock{"!ACCOUNT", "NBroker", "TInvst", "^"};
    // Per target: account block for a bank account alone / among two / an investment account.
    struct Case {
        int target;
        bool bankAlone, bankOfTwo, invstAlone;
    };
    // Target 0 writes the account block only when there are two accounts. Targets 2 and 15 write
    // it only for investment accounts. Targets 1, 3, 4, 10 and 16 always write it, and all the
    // others never do.
    const Case cases[] = {
        {0, false, true, false},  {1, true, true, true},    {2, false, false, true},  {3, true, true, true},
        {4, true, true, true},    {5, false, false, false}, {6, false, false, false}, {7, false, false, false},
        {8, false, false, false}, {9, false, false, false}, {10, true, true, true},   {11, false, false, false},
        {12, false, false, false}, {13, false, false, false}, {14, false, false, false}, {15, false, false, true},
        {16, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(kTargetNames[c.target]);
        auto check = [&](TParsedAccount *a, int count, bool wanted, const QStringList &block, const char *type) {
            QStringList lines{"junk"}, accountLines{"kept"};
            // The junk line is gone afterwards, so lines is replaced by the block (if any) and the
            // type line. accountLines keeps "kept" and gains the block at its end.
            TQIFParser::QIFAccountInfo(a, lines, accountLines, TQIFTarget(c.target), count);
            const QStringList typeLine{QStringLiteral("!Type:") + type};
            EXPECT_EQ(lines, wanted ? block + typeLine : typeLine);
            EXPECT_EQ(accountLines, wanted ? QStringList{"kept"} + block : QStringList{"kept"});
        };
        check(bank, 1, c.bankAlone, bankBlock, "Bank");
        check(bank, 2, c.bankOfTwo, bankBlock, "Bank");
        check(invst, 1, c.invstAlone, invstBlock, "Invst");
    }
    // The names and types chosen by the user win.
    bank->SetTargetAccountName(QStringLiteral("House Card"));
    bank->SetTargetAccountRawType(QStringLiteral("CREDITCARD"));
    QStringList lines, accountLines;
    // Target 1 with one account writes the block. The user's name replaces the parsed one, and the
    // type CREDITCARD becomes CCard in both the T and the !Type lines.
    TQIFParser::QIFAccountInfo(bank, lines, accountLines, 1, 1);
    EXPECT_EQ(lines, (QStringList{"!ACCOUNT", "NHouse Card", "TCCard", "^", "!Type:CCard"}));
}

TEST_F(QifWriterTest, AccountListBlock)
{
    QStringList lines{"body"};
    // The null entry is skipped. The list block goes ahead of what lines held, so "body" stays
    // last, and each account gives N, T and ^.
    TQIFParser::QIFAccountListInfo({Account("A", "Bank"), nullptr, Account("B", "Oth L")}, lines);
    EXPECT_EQ(lines, (QStringList{"!OPTION:AUTOSWITCH", "NA", "TBank", "^", "NB", "TOth L", "^", "!CLEAR:AUTOSWITCH",
                                  "!OPTION:AUTOSWITCH", "body"}));
}

TEST_F(QifWriterTest, FileLayoutWithOneAndTwoAccounts)
{
    TParsedAccount *a = Account("Everyday", "Bank");
    QList<TParsedTransaction *> list{Tx(a, -1), Tx(a, -2)};
    // With one account at target 0 there is no account block: only the type line, then the records
    // in order.
    QStringList file = QIFFileLines(list, 0, false, 2, 6, false);
    EXPECT_EQ(file, (QStringList{"!Type:Bank", "D01/31'2020", "T-1.00", "^", "D01/31'2020", "T-2.00", "^"}));

    TParsedAccount *b = Account("Visa", "CCard");
    list.append(Tx(b, -3));
    // With two accounts, all accounts are listed between !Option:AutoSwitch and !Clear:AutoSwitch.
    // Then each run of one account's records gets its own account block and type line.
    file = QIFFileLines(list, 0, false, 2, 6, false);
    EXPECT_EQ(file, (QStringList{"!Option:AutoSwitch", "!ACCOUNT", "NEveryday", "TBank", "^", "!ACCOUNT", "NVisa",
                                 "TCCard", "^", "!Clear:AutoSwitch", "!ACCOUNT", "NEveryday", "TBank", "^",
                                 "!Type:Bank", "D01/31'2020", "T-1.00", "^", "D01/31'2020", "T-2.00", "^", "!ACCOUNT",
                                 "NVisa", "TCCard", "^", "!Type:CCard", "D01/31'2020", "T-3.00", "^"}));

    // Two accounts of the same name are two runs; coming back to an account starts a new run.
    TParsedAccount *a2 = Account("Everyday", "Bank");
    // Runs follow the account objects, not their names. The sequence a, a2, a therefore gives
    // three type lines, and the file still opens with the list block.
    file = QIFFileLines({Tx(a, -1), Tx(a2, -2), Tx(a, -3)}, 0, false, 2, 6, false);
    EXPECT_EQ(file.count("!Type:Bank"), 3);
    EXPECT_EQ(file.first(), "!Option:AutoSwitch");

    // An empty list gives an empty file, with no header lines either.
    EXPECT_TRUE(QIFFileLines({}, 0, false, 2, 6, false).isEmpty());
}

TEST_F(QifWriterTest, NetSuiteWritesTheTypeLineBeforeEveryRecord)
{
    TParsedAccount *a = Account("Everyday", "Bank");
    // Target 6 repeats the type line before every record and writes DD/MM/YYYY. It also writes no
    // C line, even with "mark all cleared" on.
    const QStringList file = QIFFileLines({Tx(a, -1), Tx(a, -2), Tx(a, -3)}, 6, false, 2, 6, true);
    EXPECT_EQ(file, (QStringList{"!Type:Bank", "D31/01/2020", "T-1.00", "^", "!Type:Bank", "D31/01/2020", "T-2.00",
                                 "^", "!Type:Bank", "D31/01/2020", "T-3.00", "^"}));
}

TEST_F(QifWriterTest, SecurityBlocksOncePerSecurityWithTicker)
{
    TParsedAccount *a = Account("Broker", "Invst");
    auto buy = [&](const char *name, const char *ticker) {
        TParsedTransaction *t = Tx(a, -10);
        t->SetSecurityName(QString::fromUtf8(name));
        t->SetTicker(QString::fromUtf8(ticker));
        t->SetQuantity(1);
        t->SetInvestmentAction(QStringLiteral("Buy"));
        return t;
    };
    // Written at target 5 with 2 share decimals. Security blocks head the file, one per security
    // with a ticker. The second Acme record shares the ticker, differs only in letter case, and
    // adds no block. The fund without a ticker gets no block, but its Y line is still written
    // once. Two blocks of four lines put the register header at index 8.
    const QStringList file =
        QIFFileLines({buy("Acme Corp", "ACME"), buy("ACME CORP", "ACME"), buy("No Ticker Fund", ""),
                      buy("Beta Inc", "BETA")},
                     5, false, 2, 2, false);
    const qsizetype body = file.indexOf("!Type:Invst");
    ASSERT_EQ(body, 8);
    EXPECT_EQ(file.mid(0, 8), (QStringList{"!Type:Security", "NAcme Corp", "SACME", "^", "!Type:Security",
                                           "NBeta Inc", "SBETA", "^"}));
    EXPECT_EQ(file.count("YNo Ticker Fund"), 1);
}

TEST_F(QifWriterTest, WritingChangesNoTransaction)
{
    TParsedTransaction *t = Tx(Account("Checking", "Bank"));
    t->SetReference(QStringLiteral("+1"));
    t->SetPayee(QStringLiteral("A*B"));
    t->SetCheckNum(QStringLiteral("123456"));
    TQIFParser::SetPassTransactionID(true);
    // Every option here would change a field if it were applied to the record: target 14 cuts the
    // check number, passing IDs strips the plus sign, and Cleanup changes "*". The checks below
    // show the record keeps all three.
    QIFFileLines({t}, 14, true, 0, 0, true);
    EXPECT_EQ(t->Reference(), "+1");
    EXPECT_EQ(t->MappedPayee(), "A*B");
    EXPECT_EQ(t->CheckNum(), "123456");
    // The amount mask for 2 decimals is unchanged after a write with 0 decimals and a comma
    // separator.
    EXPECT_EQ(AmountFormatMask(2), "0.00;-0.00");
}
