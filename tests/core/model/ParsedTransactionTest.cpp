// The transaction record, accounts, the security registry, the account list and the write
// order. Leaks are caught by AddressSanitizer at the end of the run: every test leaves the
// process-wide lists empty through the fixture.

#include "tests/support/CoreState.h"
#include "core/model/ParsedTransaction.h"
#include "core/dates/RegionalSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using ParsedModel = CoreStateTest;

using ParsedTransactionRecord = ParsedModel;
using ParsedAccountModel = ParsedModel;
using ParsedSecurityRegistry = ParsedModel;
using ParsedWriteOrder = ParsedModel;

// ---------------------------------------------------------------------------------------
// Transaction record
// ---------------------------------------------------------------------------------------

TEST_F(ParsedTransactionRecord, NewTransactionHasDefaultsAndIsUntouched)
{
    // A new record has rate 1, zero amount and date, no account, no split parts, and is not
    // touched.
    TParsedTransaction t;
    EXPECT_FALSE(t.isTouched());
    EXPECT_EQ(t.Rate(), 1.0);
    EXPECT_EQ(t.Amount(), 0);
    EXPECT_EQ(t.Date(), 0);
    EXPECT_EQ(t.Account(), nullptr);
    EXPECT_TRUE(t.Split().isEmpty());
    EXPECT_FALSE(t.HasAmount());
    EXPECT_FALSE(t.HasCategory());
    EXPECT_FALSE(t.HasMemo());

    // Account values read as empty without an account.
    EXPECT_EQ(t.AccountName(), QString());
    EXPECT_EQ(t.AccountID(), QString());
    EXPECT_EQ(t.AccountType(), 0);
    EXPECT_EQ(t.AccountOrderId(), 0);
    EXPECT_EQ(t.AccountBalance(), 0);
    EXPECT_EQ(t.ParentAccountName(), QString());
    EXPECT_EQ(t.Currency(), QString());
}

TEST_F(ParsedTransactionRecord, EveryWriteMarksTouchedExceptRawInvestmentAction)
{
    // Each write stores a value equal to the default (0 or empty), so touched must follow the
    // write itself and not a change in value.
    const std::vector<std::pair<const char *, std::function<void(TParsedTransaction &)>>> writes = {
        {"Row", [](TParsedTransaction &t) { t.SetRow(1); }},
        {"Date", [](TParsedTransaction &t) { t.SetDate(45000); }},
        {"Amount", [](TParsedTransaction &t) { t.SetAmount(0); }},
        {"AmountIn", [](TParsedTransaction &t) { t.SetAmountIn(0); }},
        {"Payee", [](TParsedTransaction &t) { t.SetPayee(QString()); }},
        {"Memo", [](TParsedTransaction &t) { t.SetMemo(QString()); }},
        {"RawCategory", [](TParsedTransaction &t) { t.SetRawCategory(QString()); }},
        {"RawTag", [](TParsedTransaction &t) { t.SetRawTag(QString()); }},
        {"Currency", [](TParsedTransaction &t) { t.SetCurrency(QString()); }},
        {"Price", [](TParsedTransaction &t) { t.SetPrice(0); }},
        {"SplitAmount", [](TParsedTransaction &t) { t.SetSplitAmount(0); }},
        {"Balance", [](TParsedTransaction &t) { t.SetBalance(0); }},
        {"CheckNum", [](TParsedTransaction &t) { t.SetCheckNum(QString()); }},
        {"InvestmentAction", [](TParsedTransaction &t) { t.SetInvestmentAction("Buy"); }},
        {"SplitPart", [](TParsedTransaction &t) { t.SetSplitPart(false); }},
    };
    // A fresh record for each write keeps one setter from hiding another.
    for (const auto &[name, write] : writes) {
        TParsedTransaction t;
        write(t);
        EXPECT_TRUE(t.isTouched()) << name;
    }

    TParsedTransaction t;
    // Only the raw investment action is stored without marking the record touched;
    // SetInvestmentAction does mark it.
    t.SetRawInvestmentAction("BuyX");
    EXPECT_EQ(t.RawInvestmentAction(), "BuyX");
    EXPECT_FALSE(t.isTouched());
}

TEST_F(ParsedTransactionRecord, AmountSplitsIntoInAndOut)
{
    struct Case {
        double written;
        double in, out;
    };
    const Case cases[] = {
        {0, 0, 0},
        {-12.5, 0, 12.5},
        {7.25, 7.25, 0},
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        // Both sides start at 99 to show that SetAmount overwrites both. A negative amount goes to
        // out as a positive number and a positive amount goes to in, and the other side becomes 0:
        // -12.5 gives in 0 and out 12.5.
        t.SetAmountIn(99);
        t.SetAmountOut(99);
        t.SetAmount(c.written);
        EXPECT_EQ(t.AmountIn(), c.in) << c.written;
        EXPECT_EQ(t.AmountOut(), c.out) << c.written;
        EXPECT_EQ(t.Amount(), c.written) << c.written;
        EXPECT_TRUE(t.HasAmount());
        EXPECT_TRUE(t.isTouched());
    }

    // In and out written separately are both kept, unsigned.
    TParsedTransaction t;
    t.SetAmountOut(4);
    t.SetAmountIn(10);
    // Amount reads as in minus out: 10 - 4 = 6.
    EXPECT_EQ(t.Amount(), 6);
    // Out is stored with its sign as given, so Amount becomes 10 - (-3) = 13.
    t.SetAmountOut(-3);
    EXPECT_EQ(t.AmountOut(), -3);
    EXPECT_EQ(t.Amount(), 13);
}

TEST_F(ParsedTransactionRecord, CleanPropertiesNormalisePunctuationPlainOnesDoNot)
{
    // The raw text holds a middle dot and a left single quotation mark, which cleaning turns into
    // '-' and an apostrophe.
    const QString raw = QStringLiteral("A\u00B7B \u2018x");
    const QString clean = QStringLiteral("A-B 'x");

    TParsedTransaction t;
    t.SetPayee(raw);
    t.SetMemo(raw);
    t.SetRawName(raw);
    t.SetRawMemo(raw);
    t.SetReference(raw);
    t.SetReference2(raw);
    t.SetCheckNum(raw);
    t.SetAddress(raw);
    t.SetAddress2(raw);
    t.SetCurrency(raw);
    t.SetTransType(raw);
    t.SetSecurityName(raw);
    t.SetMappedCategory(raw);

    EXPECT_EQ(t.Payee(), clean);
    EXPECT_EQ(t.MappedPayee(), clean); // the payee also sets the mapped payee
    EXPECT_EQ(t.Memo(), clean);
    EXPECT_TRUE(t.HasMemo());
    EXPECT_EQ(t.RawName(), clean);
    EXPECT_EQ(t.RawMemo(), clean);
    EXPECT_EQ(t.Reference(), clean);
    EXPECT_EQ(t.Reference2(), clean);
    EXPECT_EQ(t.CheckNum(), clean);
    EXPECT_EQ(t.Address(), clean);
    EXPECT_EQ(t.Address2(), clean);
    EXPECT_EQ(t.Currency(), clean);
    // TransType, SecurityName and MappedCategory keep the raw text uncleaned.
    EXPECT_EQ(t.TransType(), raw);
    EXPECT_EQ(t.SecurityName(), raw);
    EXPECT_EQ(t.MappedCategory(), raw);

    // A later mapping of the payee leaves the payee alone.
    t.SetMappedPayee("Mapped");
    EXPECT_EQ(t.Payee(), clean);
    EXPECT_EQ(t.MappedPayee(), "Mapped");
}

// The mapped category, the tags and the split fields are kept apart from the rest; what is
// read back must not depend on that.
TEST_F(ParsedTransactionRecord, MappedCategoryTagsAndSplitFieldsReadBackAsWritten)
{
    TParsedTransaction t;
    EXPECT_TRUE(t.MappedCategory().isNull());
    // The raw category is split at the first '/': "Food:Dining" is the category and "/trip", slash
    // included, is the tag.
    t.SetRawCategory("Food:Dining/trip");
    EXPECT_EQ(t.RawJustCategory(), "Food:Dining");
    EXPECT_EQ(t.RawTag(), "/trip");

    // Mapped to the raw category itself, then the raw category changes: the mapping stays.
    t.SetMappedCategory(t.RawJustCategory());
    EXPECT_EQ(t.MappedCategory(), "Food:Dining");
    t.SetRawCategory("Travel");
    // A new raw category without '/' leaves the tag empty.
    EXPECT_EQ(t.RawTag(), "");
    EXPECT_EQ(t.MappedCategory(), "Food:Dining");
    t.SetMappedCategory("Travel");
    EXPECT_EQ(t.MappedCategory(), "Travel");
    t.SetMappedCategory("Holidays");
    EXPECT_EQ(t.MappedCategory(), "Holidays");
    t.SetRawCategory("Other");
    EXPECT_EQ(t.MappedCategory(), "Holidays");
    t.SetMappedCategory(QString());
    // Writing a null string returns the mapping to null.
    EXPECT_TRUE(t.MappedCategory().isNull());

    // An empty mapping of a record without category stays empty, not null.
    TParsedTransaction u;
    u.SetMappedCategory(QStringLiteral(""));
    EXPECT_FALSE(u.MappedCategory().isNull());
    EXPECT_TRUE(u.MappedCategory().isEmpty());

    // Split parts: amounts (minus zero kept), owner and order.
    auto *p1 = new TParsedTransaction();
    auto *p2 = new TParsedTransaction();
    // Minus zero is stored with its sign bit intact.
    p1->SetSplitAmount(-0.0);
    p2->SetSplitAmount(12.5);
    // AddSplitTransaction returns the index of the part in the parent's list.
    EXPECT_EQ(t.AddSplitTransaction(p1), 0);
    EXPECT_EQ(t.AddSplitTransaction(p2), 1);
    EXPECT_TRUE(std::signbit(p1->SplitAmount()));
    EXPECT_EQ(t.GetSplitAmounts(1), 12.5);
    // Index 2 is past the two parts, so it reads 0.
    EXPECT_EQ(t.GetSplitAmounts(2), 0);
    // Moving a part to another parent takes it out of the first one's list.
    TParsedTransaction other;
    other.AddSplitTransaction(p1);
    EXPECT_EQ(t.Split(), QList<TParsedTransaction *>({p2}));
    EXPECT_EQ(other.Split(), QList<TParsedTransaction *>({p1}));
    // Deleting a part takes it out of its parent's list.
    delete p2; // leaves t's list
    EXPECT_TRUE(t.Split().isEmpty());
}

TEST_F(ParsedTransactionRecord, DateFillsInitiatedDateOnlyOnce)
{
    TParsedTransaction t;
    // Only the first SetDate also fills the initiated date, so 45000.5 stays initiated while the
    // date moves to 45010.5.
    t.SetDate(45000.5);
    t.SetDate(45010.5);
    EXPECT_EQ(t.Date(), 45010.5);
    EXPECT_EQ(t.InitiatedDate(), 45000.5);

    TParsedTransaction u;
    // An initiated date set beforehand is not overwritten by SetDate.
    u.SetInitiatedDate(44000);
    u.SetDate(45000);
    EXPECT_EQ(u.InitiatedDate(), 44000);
}

TEST_F(ParsedTransactionRecord, SettleAndTradeDatesKeepTheirValueWhenTheDateChanges)
{
    // Set to the date (as the OFX reader does when a statement names none), to another day,
    // to nothing; then the date changes, as when a file proves another day/month order.
    TParsedTransaction t;
    t.SetDate(45000.5);
    t.SetSettleDate(t.Date());
    t.SetTradeDate(44990.5);
    EXPECT_EQ(t.SettleDate(), 45000.5);
    EXPECT_EQ(t.TradeDate(), 44990.5);
    t.SetDate(45100.5);
    EXPECT_EQ(t.SettleDate(), 45000.5);
    EXPECT_EQ(t.TradeDate(), 44990.5);
    t.SetTradeDate(t.Date());
    t.SetSettleDate(0);
    t.SetDate(45200.5);
    // Settle and trade dates are stored values, not links to the date: settle stays 0 and trade
    // stays 45100.5 after the date moves to 45200.5.
    EXPECT_EQ(t.SettleDate(), 0);
    EXPECT_EQ(t.TradeDate(), 45100.5);

    // Before any date, a settle date of 0 is the (empty) date; it stays 0 once there is one.
    TParsedTransaction u;
    // Writing 0 before any date still counts as a write.
    u.SetSettleDate(0);
    EXPECT_TRUE(u.isTouched());
    u.SetDate(45000.5);
    EXPECT_EQ(u.SettleDate(), 0);
    EXPECT_EQ(u.TradeDate(), 0);
}

TEST_F(ParsedTransactionRecord, RawCategoryAndTags)
{
    struct Case {
        QString category;  // written to RawCategory (null: not written)
        QString tag;       // written to RawTag afterwards (null: not written)
        // just is the expected RawJustCategory, storedTag the expected RawTag, and read the
        // expected RawCategory.
        QString just, storedTag, read;
    };
    // A comma list of tags is trimmed and joined with " /", and RawCategory reads the category, a
    // space and the tag. A blank-only tag is stored as given but not added to the read text, and
    // an empty tag replaces the tag from the category text.
    const Case cases[] = {
        {"Food", QString(), "Food", "", "Food"},
        {"Food/Dining:Out", QString(), "Food", "/Dining:Out", "Food /Dining:Out"},
        {"Groceries/Vacation", QString(), "Groceries", "/Vacation", "Groceries /Vacation"},
        {"Transfer", QString(), "Transfer", "", "Transfer"},
        {"A/B/C", QString(), "A", "/B/C", "A /B/C"},
        {"/OnlyTag", QString(), "", "/OnlyTag", " /OnlyTag"},
        {"Food", "a, b", "Food", "a /b", "Food /a /b"},
        {"Food", "x , y,z", "Food", "x /y /z", "Food /x /y /z"},
        {"Food", "a, b ,c", "Food", "a /b /c", "Food /a /b /c"},
        {"Food", "   ", "Food", "   ", "Food"},
        {"Food/old", "", "Food", "", "Food"},
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        t.SetRawCategory(c.category);
        if (!c.tag.isNull())
            t.SetRawTag(c.tag);
        EXPECT_EQ(t.RawJustCategory(), c.just) << qPrintable(c.category) << " " << qPrintable(c.tag);
        EXPECT_EQ(t.RawTag(), c.storedTag) << qPrintable(c.category) << " " << qPrintable(c.tag);
        EXPECT_EQ(t.RawCategory(), c.read) << qPrintable(c.category) << " " << qPrintable(c.tag);
        EXPECT_TRUE(t.HasCategory());
    }

    // Writing only the tags does not count as a category.
    TParsedTransaction t;
    t.SetRawTag("a");
    // Tags alone do not make HasCategory true, although the "/OnlyTag" case above, with an empty
    // category, does.
    EXPECT_FALSE(t.HasCategory());
}

TEST_F(ParsedTransactionRecord, PriceDerivedWhenNotGiven)
{
    struct Case {
        double price, quantity, amount, commission, expected;
    };
    // 10 shares with amount -1005 and commission 5 give 100, so the commission comes off the 1005
    // paid. Signs are dropped: amount 10 over -3 shares gives 3.3333.
    const Case cases[] = {
        {0, 10, -1005, 5, 100},
        {0, 0, -1005, 5, 0},          // no quantity
        {0, 10, 0, 5, 0},             // no amount
        {12.5, 10, -1005, 5, 12.5},   // a given price wins
        {0, -3, 10, 0, 3.3333},       // rounded to 4 decimals
        {0, 8, 1, 0, 0.125},          // exact
        {0, 4000, 1, 0, 0.0002},      // 2.5 ten-thousandths go to the even neighbour
        {0, 4000, 3, 0, 0.0008},      // 7.5 go to 8
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        // The price is written only when it is not 0, so 0 exercises the derived path.
        if (c.price != 0)
            t.SetPrice(c.price);
        t.SetQuantity(c.quantity);
        t.SetAmount(c.amount);
        t.SetCommission(c.commission);
        // The 1e-12 tolerance absorbs the binary form of the 4-decimal results.
        EXPECT_NEAR(t.Price(), c.expected, 1e-12) << c.price << " " << c.quantity << " " << c.amount;
    }
}

TEST_F(ParsedTransactionRecord, SplitAmountByRole)
{
    TParsedTransaction plain;
    plain.SetAmount(-20);
    plain.SetSplitAmount(3);
    // A record with no split role reports its amount as both split and output amount, and the
    // written split amount (3) is ignored.
    EXPECT_EQ(plain.SplitAmount(), -20);
    EXPECT_EQ(plain.OutputAmount(), -20);

    auto *parent = new TParsedTransaction;
    parent->SetAmount(-30);
    auto *part = new TParsedTransaction;
    part->SetAmount(-99);
    part->SetSplitAmount(-10);
    part->SetRawCategory("Food/Tag");
    // A null part is refused with -1 and does not make the record a split parent.
    EXPECT_EQ(parent->AddSplitTransaction(nullptr), -1);
    EXPECT_FALSE(parent->SplitParent());
    EXPECT_EQ(parent->AddSplitTransaction(part), 0);
    parent->SetSplitAmount(5);

    EXPECT_TRUE(parent->SplitParent());
    EXPECT_TRUE(part->SplitPart());
    EXPECT_TRUE(part->isTouched());
    // A split parent's SplitAmount reads 0 even after a split amount was written, while
    // OutputAmount still gives its amount of -30.
    EXPECT_EQ(parent->SplitAmount(), 0);
    EXPECT_EQ(parent->OutputAmount(), -30);
    EXPECT_EQ(part->SplitAmount(), -10);
    // A part reports its split amount, -10, and not its own amount of -99.
    EXPECT_EQ(part->OutputAmount(), -10);

    EXPECT_EQ(parent->GetSplitAmounts(0), -10);
    // The split category reads like RawCategory, with the tag after a space: "Food /Tag".
    EXPECT_EQ(parent->GetSplitCategory(0), "Food /Tag");
    // Any index outside the parts list gives 0 and a null string.
    for (int bad : {-1, 1, 1000}) {
        EXPECT_EQ(parent->GetSplitAmounts(bad), 0) << bad;
        EXPECT_EQ(parent->GetSplitCategory(bad), QString()) << bad;
    }
    delete parent; // takes the part without account with it
}

TEST_F(ParsedTransactionRecord, DescriptionNotesAndClassTag)
{
    struct Case {
        QString payee, memo, ref2;
        QString description, notes, notesWithoutCategory;
    };
    // Description is the payee, or the memo when the payee is empty. Notes joins memo and
    // reference 2 with a space, and NotesWithoutCategory joins payee and memo with ": ".
    const Case cases[] = {
        {"Shop", "Milk", "R2", "Shop", "Milk R2", "Shop: Milk"},
        {"", "Milk", "", "Milk", "Milk", "Milk"},
        {"Shop", "", "", "Shop", "", "Shop"},
        {"", "", "R2", "", "R2", ""},
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        t.SetReference2(c.ref2);
        EXPECT_EQ(t.Description(), c.description);
        EXPECT_EQ(t.DescriptionOriginal(), c.description);
        EXPECT_EQ(t.Notes(), c.notes);
        EXPECT_EQ(t.NotesWithoutCategory(), c.notesWithoutCategory);
    }

    TParsedTransaction t;
    t.SetRawTag("a,b");
    EXPECT_EQ(t.ClassTag(), "a /b");
    // A raw class takes precedence over the tags in ClassTag.
    t.SetRawClass("Cls");
    EXPECT_EQ(t.ClassTag(), "Cls");
}

TEST_F(ParsedTransactionRecord, AccountValuesReadThroughTheTransaction)
{
    // The parent account is registered in AccountList, which is how AssignParentAccount finds it
    // by name later.
    auto *parent = new TParsedAccount("p.qif");
    parent->SetAccountName("Parent");
    auto *account = new TParsedAccount("dir-less.ofx");
    account->SetAccountName("Checking");
    account->SetAccountID("111");
    account->SetSubAccountID("222");
    account->SetAccountRawType("CHECKING");
    account->SetAccountType(atcBank);
    account->SetOrderID(3);
    account->SetBankID("B");
    account->SetCurrency("EUR");
    account->SetBalance(55);

    // The transaction is made on the account, which owns it; the fixture frees both.
    auto *t = new TParsedTransaction(account);
    EXPECT_FALSE(t->isTouched());
    EXPECT_EQ(t->Account(), account);
    EXPECT_EQ(t->AccountName(), "Checking");
    // The account id and sub id are joined with '-'.
    EXPECT_EQ(t->AccountID(), "111-222");
    EXPECT_EQ(t->AccountRawType(), "CHECKING");
    EXPECT_EQ(t->AccountType(), atcBank);
    EXPECT_EQ(t->AccountOrderId(), 3);
    EXPECT_EQ(t->BankID(), "B");
    EXPECT_EQ(t->FileName(), "dir-less.ofx");
    EXPECT_EQ(t->AccountBalance(), 55);
    EXPECT_EQ(t->Currency(), "EUR");
    // A currency set on the transaction takes precedence over the account's EUR.
    t->SetCurrency("USD");
    EXPECT_EQ(t->Currency(), "USD");
    EXPECT_EQ(t->ParentAccountName(), QString());

    EXPECT_EQ(account->AssignParentAccount("Parent", "x"), parent);
    EXPECT_EQ(t->ParentAccountName(), "Parent");
}

TEST_F(ParsedTransactionRecord, EnhanceMemoMovesBankPhrases)
{
    struct Case {
        QString payee, memo, newPayee, newMemo;
    };
    // A bank phrase in the payee is replaced by the memo: "POS PURCHASE 4411 ACME" with memo
    // "ACME" gives payee "ACME", and the old payee is appended to the memo. A phrase in the memo
    // takes the payee in front. Runs of spaces collapse to one, ends included, while tabs stay as
    // they are.
    const Case cases[] = {
        {"Debit Purchase", "ACME STORE 12", "ACME STORE 12", "ACME STORE 12"},
        {"POS PURCHASE 4411 ACME", "ACME", "ACME", "ACME POS PURCHASE 4411 ACME"},
        {"POS PURCHASE 4411", "", "POS PURCHASE 4411", ""},          // no memo to take
        {"ACME", "BILL PAYMENT 77", "ACME", "ACME BILL PAYMENT 77"}, // phrase in the memo
        {"Corner  Shop", "Milk   and  eggs", "Corner Shop", "Milk and eggs"},
        {"  Lead", "tail     ", " Lead", "tail "}, // runs at either end, odd and even lengths
        {QString(1000, u' ') + "X" + QString(999, u' '), "a \t  b", " X ", "a \t b"},
        {"BILL PAYMENT", "BILL PAYMENT", "BILL PAYMENT", "BILL PAYMENT"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        // The mapped payee and the touched flag are set up here so the checks can show that
        // EnhanceMemo changes neither.
        t.SetMappedPayee("mapped");
        t.SetNotTouched();
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.newPayee) << qPrintable(c.payee) << " | " << qPrintable(c.memo);
        EXPECT_EQ(t.Memo(), c.newMemo) << qPrintable(c.payee) << " | " << qPrintable(c.memo);
        EXPECT_EQ(t.MappedPayee(), "mapped");
        EXPECT_FALSE(t.isTouched());
    }
}

TEST_F(ParsedTransactionRecord, NeedReverseVotes)
{
    struct Case {
        QString payee;
        double amount;
        int vote;
    };
    // The vote is 1, -1 or 0. A small coffee-shop amount votes by sign, while 250 or 0 gives 0,
    // and a payee saying payment and thank you votes against the sign of the amount.
    const Case cases[] = {
        {"Starbucks #12", 4.5, 1},
        {"Starbucks #12", -4.5, -1},
        {"Starbucks #12", 250, 0},   // too large to be a coffee
        {"Starbucks #12", 0, 0},
        {"Payment - Thank you", -100, 1},
        {"Payment - Thank you", 100, -1},
        {"Shell payment thank you", 50, -1}, // the payment rule overrides
        {"Grocer", 10, 0},
    };
    for (const Case &c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetAmount(c.amount);
        EXPECT_EQ(t.NeedReverse(), c.vote) << qPrintable(c.payee) << " " << c.amount;
    }
}

// ---------------------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------------------

TEST_F(ParsedAccountModel, AccountTypeFromText)
{
    // Case does not matter ("checking", "visa"). "cash saving" gives cash and not saving,
    // "MasterCard Debit" gives bank, and "ASSET" and "LIABILITY" give unknown, although codes
    // exist for them.
    const std::pair<QString, quint8> cases[] = {
        {"MasterCard Debit", atcBank}, {"Savings", atcSaving}, {"Line of credit", atcUnknown},
        {"CREDIT CARD", atcCreditCard}, {"ASSET", atcUnknown}, {"checking", atcBank},
        {"CreditUnion", atcBank}, {"Petty cash", atcCash}, {"CREDITLINE", atcCreditLine},
        {"Invst", atcInvestment}, {"Investment", atcInvestment}, {"visa", atcCreditCard},
        {"American Express", atcCreditCard}, {"CCard", atcCreditCard}, {"", atcUnknown},
        {"cash saving", atcCash}, {"LIABILITY", atcUnknown},
        // The remaining words of each type, one row each.
        {"Bank", atcBank}, {"Chequing", atcBank}, {"MasterCard", atcCreditCard}, {"CREDITCARD", atcCreditCard},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(TParsedAccount::GetAccountType(text), code) << qPrintable(text);
}

TEST_F(ParsedAccountModel, TypeWordOfCode)
{
    // Codes 0 to 8 each have a word, code 1 reads "CHEQUING", and any other code reads "UNKNOWN".
    const std::pair<int, const char *> cases[] = {
        {0, "UNKNOWN"}, {1, "CHEQUING"}, {2, "CREDITCARD"}, {3, "CASH"}, {4, "INVESTMENT"},
        {5, "ASSET"}, {6, "LIABILITY"}, {7, "CREDITLINE"}, {8, "SAVING"}, {9, "UNKNOWN"}, {255, "UNKNOWN"},
    };
    for (const auto &[code, word] : cases)
        EXPECT_EQ(TParsedAccount::GetAccountRawType(quint8(code)), word) << code;
}

TEST_F(ParsedAccountModel, LabelsIdsAndFinalNames)
{
    struct LabelCase {
        QString name, id, type, label;
    };
    // The label is name:id. With only one of the two present the label is that one, with neither
    // it is the raw type, and with nothing at all it is "Default".
    const LabelCase labels[] = {
        {"Visa", "1234", "CREDITCARD", "Visa:1234"},
        {"", "", "BANK", "BANK"},
        {"", "", "", "Default"},
        {"Visa", "", "CREDITCARD", "Visa"},
        {"", "1234", "CREDITCARD", "1234"},
    };
    for (const LabelCase &c : labels)
        EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.type), c.label);

    struct IdCase {
        QString id, sub, combined;
    };
    // An equal id and sub id collapse to one, and different ones are joined with '-'.
    const IdCase ids[] = {{"111", "111", "111"}, {"111", "222", "111-222"}, {"", "222", "222"},
                          {"111", "", "111"}, {"", "", ""}};
    TParsedAccount a("f.ofx");
    for (const IdCase &c : ids) {
        a.SetAccountID(c.id);
        a.SetSubAccountID(c.sub);
        EXPECT_EQ(a.GetAccountID(), c.combined) << qPrintable(c.id) << "/" << qPrintable(c.sub);
    }

    a.SetAccountName("Chk");
    a.SetAccountID("9");
    a.SetAccountRawType("BANK");
    a.SetAccountType(atcBank);
    EXPECT_EQ(a.AccountLabel(), "Chk:9");
    EXPECT_EQ(a.FinalAccountName(), "Chk");
    EXPECT_EQ(a.FinalAccountRawType(), "BANK");
    EXPECT_EQ(a.FinalAccountID(), "9");
    EXPECT_EQ(a.FinalAccountType(), atcBank);
    // The name is upper-cased and followed by '#' and the id; with an empty id the suffix is
    // dropped.
    EXPECT_EQ(a.QBJAccountName(), "CHK#9");
    // Target values take precedence over the Final* reads, and the final type follows the target
    // raw type, so "Visa" gives credit card.
    a.SetTargetAccountName("Out");
    a.SetTargetAccountRawType("Visa");
    a.SetTargetAccountID("T");
    EXPECT_EQ(a.FinalAccountName(), "Out");
    EXPECT_EQ(a.FinalAccountRawType(), "Visa");
    EXPECT_EQ(a.FinalAccountID(), "T");
    EXPECT_EQ(a.FinalAccountType(), atcCreditCard);
    a.SetAccountID("");
    EXPECT_EQ(a.QBJAccountName(), "CHK");
}

TEST_F(ParsedAccountModel, ListIdAndAccountListRegistration)
{
    auto *a = new TParsedAccount("a.qif");
    auto *b = new TParsedAccount("b.qif");
    // ListID carries a running count in creation order, starting at 1.
    EXPECT_TRUE(a->ListID().startsWith("A1-")) << qPrintable(a->ListID());
    EXPECT_TRUE(b->ListID().startsWith("A2-")) << qPrintable(b->ListID());
    EXPECT_EQ(a->FileName(), "a.qif");
    ASSERT_EQ(AccountList().Count(), 2);
    EXPECT_EQ(AccountList()[0], a);
    EXPECT_EQ(AccountList()[1], b);
    // Indexes outside the list give nullptr instead of failing.
    EXPECT_EQ(AccountList().Items(2), nullptr);
    EXPECT_EQ(AccountList().Items(-1), nullptr);

    // Deleting an account takes it out of AccountList.
    delete a;
    ASSERT_EQ(AccountList().Count(), 1);
    EXPECT_EQ(AccountList()[0], b);
    EXPECT_EQ(AccountList().IndexOf(a), -1);
}

TEST_F(ParsedAccountModel, DestroyingAnAccountFreesItsTransactionsAndNotifies)
{
    auto *a = new TParsedAccount("a.qif");
    auto *other = new TParsedAccount("b.qif");
    for (int i = 0; i < 5; ++i)
        new TParsedTransaction(a);
    auto *survivor = new TParsedTransaction(other);

    std::vector<int> calls;
    TParsedAccount *sender = nullptr;
    // The notifications run in the order they were added, receive the account being destroyed, and
    // run after it has left the list.
    a->AddViewNotify([&](TParsedAccount *s) { calls.push_back(1); sender = s; });
    a->AddViewNotify([&](TParsedAccount *) {
        calls.push_back(2);
        EXPECT_EQ(AccountList().IndexOf(a), -1); // already left the list
    });

    delete a; // ASan reports the five transactions if they are not freed
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(sender, a);
    ASSERT_EQ(AccountList().Count(), 1);
    EXPECT_EQ(other->TransactionCount(), 1);
    EXPECT_EQ(other->FirstTransaction(), survivor);
}

TEST_F(ParsedAccountModel, TransactionListKeepsOrderThroughRemovals)
{
    auto *a = new TParsedAccount("a.qif");
    std::vector<TParsedTransaction *> ts;
    for (int i = 0; i < 6; ++i) {
        ts.push_back(new TParsedTransaction(a));
        ts.back()->SetRow(i + 1);
    }
    // A transaction already listed is not added a second time.
    a->AddTransaction(ts[2]); // already listed: nothing
    EXPECT_EQ(a->TransactionCount(), 6);

    // Deleting transactions unlinks them, and PrevInAccount follows the order that remains.
    delete ts[0];
    delete ts[3];
    delete ts[5];
    const QList<TParsedTransaction *> expected = {ts[1], ts[2], ts[4]};
    EXPECT_EQ(a->Transactions(), expected);
    EXPECT_EQ(a->FirstTransaction(), ts[1]);
    EXPECT_EQ(a->LastTransaction(), ts[4]);
    EXPECT_EQ(ts[4]->PrevInAccount(), ts[2]);
    EXPECT_EQ(ts[1]->PrevInAccount(), nullptr);
    EXPECT_TRUE(a->HasTransactions());

    // Removal keeps the transaction's account reference; re-adding appends at the end.
    a->RemoveTransaction(ts[1]);
    EXPECT_EQ(ts[1]->Account(), a);
    EXPECT_EQ(a->TransactionCount(), 2);
    a->RemoveTransaction(ts[1]); // not listed: nothing
    EXPECT_EQ(a->TransactionCount(), 2);
    a->AddTransaction(ts[1]);
    const QList<TParsedTransaction *> reordered = {ts[2], ts[4], ts[1]};
    EXPECT_EQ(a->Transactions(), reordered);
}

TEST_F(ParsedAccountModel, DateRangeWidensAndIsRecomputedAfterRemovals)
{
    auto *a = new TParsedAccount("a.qif");
    auto make = [a](double date) {
        auto *t = new TParsedTransaction(a);
        t->SetDate(date);
        return t;
    };
    TParsedTransaction *mid = make(45010);
    TParsedTransaction *low = make(45000);
    TParsedTransaction *high = make(45020);
    EXPECT_EQ(a->MinDate(), 45000);
    EXPECT_EQ(a->MaxDate(), 45020);

    // An undated record never resets the range.
    TParsedTransaction *undated = make(0);
    undated->SetDate(-5);
    EXPECT_EQ(a->MinDate(), 45000);
    EXPECT_EQ(a->MaxDate(), 45020);

    // Removing the earliest one recomputes from the rest: 45010, with the undated record still
    // ignored.
    delete low;
    EXPECT_EQ(a->MinDate(), 45010);
    delete high;
    EXPECT_EQ(a->MaxDate(), 45010);

    // Later additions widen the recomputed range.
    TParsedTransaction *later = make(45100);
    EXPECT_EQ(a->MinDate(), 45010);
    EXPECT_EQ(a->MaxDate(), 45100);

    // When the last one leaves, the range as it stood with that one alone is kept.
    delete undated;
    delete later;
    EXPECT_EQ(a->MinDate(), 45010);
    delete mid;
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(a->MinDate(), 45010);
    EXPECT_EQ(a->MaxDate(), 45010);

    // Removing the only transaction without a pending recompute keeps the values too.
    TParsedTransaction *solo = make(45500);
    delete solo;
    EXPECT_EQ(a->MinDate(), 45010);
    EXPECT_EQ(a->MaxDate(), 45500);
}

TEST_F(ParsedAccountModel, ApplyBalanceWalks)
{
    // Two transactions, +10 then -5; rate is the first one's rate.
    struct Case {
        const char *name;
        QString raw;
        double stored;
        bool fromBeginning, backwards;
        double rate;
        double first, second, accountBalance;
    };
    // From the start going forwards, t1 gets 100 and t2 gets 100 + 10 (t1's amount) = 110, while
    // backwards subtracts to give 90. From the end, t2 gets 100 and t1 gets 100 - (-5) = 105. With
    // rate 2 the step is doubled to 20. Raw text that is not a plain number, such as "1e3", falls
    // back to the stored 50, and surrounding blanks are trimmed.
    const Case cases[] = {
        {"from end, forwards", "100", 0, false, false, 1, 105, 100, 100},
        {"from start, backwards", "100", 0, true, true, 1, 100, 90, 100},
        {"from start, forwards", "100", 0, true, false, 1, 100, 110, 100},
        {"from end, backwards", "100", 0, false, true, 1, 95, 100, 100},
        {"rate 2 moves by 20", "100", 0, true, true, 2, 100, 80, 100},
        {"no raw balance: stored one", "", 50, true, false, 1, 50, 60, 50},
        {"raw balance no number", "1e3", 50, true, false, 1, 50, 60, 50},
        {"raw balance with blanks", " -7.5 ", 0, true, false, 1, -7.5, 2.5, -7.5},
    };
    for (const Case &c : cases) {
        auto *a = new TParsedAccount("a.ofx");
        a->SetRawBalance(c.raw);
        a->SetBalance(c.stored);
        auto *t1 = new TParsedTransaction(a);
        auto *t2 = new TParsedTransaction(a);
        t1->SetAmount(10);
        t1->SetRate(c.rate);
        t2->SetAmount(-5);
        // t1 is cleared first so the check can show that ApplyBalance marks it touched.
        t1->SetNotTouched();
        a->ApplyBalance(c.fromBeginning, c.backwards);
        EXPECT_DOUBLE_EQ(t1->Balance(), c.first) << c.name;
        EXPECT_DOUBLE_EQ(t2->Balance(), c.second) << c.name;
        EXPECT_DOUBLE_EQ(a->Balance(), c.accountBalance) << c.name;
        EXPECT_TRUE(t1->isTouched()) << c.name;
        delete a;
    }
}

TEST_F(ParsedAccountModel, ApplyBalanceReadsTheUsersDecimalSeparator)
{
    // With a decimal comma, "12,5" reads as 12.5.
    RegionalSettings rs = RegionalSettings::enUS();
    rs.decimalSeparator = ',';
    rs.thousandSeparator = '.';
    RegionalSettings::set(rs);

    // The account is on the stack, so t, which it owns, is freed when the account goes out of
    // scope.
    TParsedAccount a("a.ofx");
    a.SetRawBalance("12,5");
    auto *t = new TParsedTransaction(&a);
    t->SetAmount(1);
    a.ApplyBalance(false, false);
    EXPECT_EQ(a.Balance(), 12.5);
    EXPECT_EQ(t->Balance(), 12.5);

    a.SetRawBalance("1.234,5"); // group separators are no number: stored balance stays
    a.ApplyBalance(false, false);
    EXPECT_EQ(a.Balance(), 12.5);
}

TEST_F(ParsedAccountModel, SwitchAndAssignAccount)
{
    auto *a = new TParsedAccount("a.csv");
    a->SetAccountName("Alpha");
    auto *b = new TParsedAccount("b.csv");
    b->SetAccountName("Beta");
    b->SetAccountID("7");

    auto *t = new TParsedTransaction(a);
    t->SetDate(45000);
    // Switching to null returns nullptr and keeps the current account.
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t->Account(), a);

    auto *fresh = new TParsedTransaction(a);
    EXPECT_EQ(fresh->SwitchAccount(a), a); // same account: only touched
    EXPECT_TRUE(fresh->isTouched());
    EXPECT_EQ(a->TransactionCount(), 2);

    EXPECT_EQ(t->SwitchAccount(b), b);
    EXPECT_EQ(t->Account(), b);
    EXPECT_EQ(a->Transactions(), QList<TParsedTransaction *>{fresh});
    EXPECT_EQ(b->Transactions(), QList<TParsedTransaction *>{t});
    // The moved transaction widens the new account's date range.
    EXPECT_EQ(b->MinDate(), 45000);

    // Found by exact label; a label that matches nothing makes a new account.
    EXPECT_EQ(fresh->AssignAccount("Beta:7", "x.csv"), b);
    EXPECT_EQ(b->TransactionCount(), 2);
    EXPECT_FALSE(a->HasTransactions());
    TParsedAccount *made = fresh->AssignAccount("beta:7", "x.csv");
    EXPECT_NE(made, b);
    EXPECT_EQ(made->FileName(), "x.csv");
    EXPECT_EQ(AccountList().Count(), 3);

    // Constructing from a label assigns the account "Alpha" (a's label, since it has no id) and
    // marks the record touched.
    auto *byLabel = new TParsedTransaction("Alpha", "y.csv");
    EXPECT_TRUE(byLabel->isTouched());
    EXPECT_EQ(byLabel->Account(), a);
}

TEST_F(ParsedAccountModel, SplitPartsAreFreedExactlyOnce)
{
    // Parts made without an account belong to the parent.
    {
        auto *parent = new TParsedTransaction;
        parent->AddSplitTransaction(new TParsedTransaction);
        parent->AddSplitTransaction(new TParsedTransaction);
        delete parent;
    }
    // Parts on the parent's account go with the account, whichever is freed first.
    {
        auto *a = new TParsedAccount("a.qif");
        auto *parent = new TParsedTransaction(a);
        auto *p1 = new TParsedTransaction(a);
        auto *p2 = new TParsedTransaction(a);
        parent->AddSplitTransaction(p1);
        parent->AddSplitTransaction(p2);
        delete a;
    }
    {
        auto *a = new TParsedAccount("a.qif");
        auto *parent = new TParsedTransaction(a);
        auto *part = new TParsedTransaction(a);
        parent->AddSplitTransaction(part);
        delete parent;
        EXPECT_EQ(a->Transactions(), QList<TParsedTransaction *>{part});
        delete a;
    }
    // A part freed on its own leaves its parent's split list.
    {
        auto *a = new TParsedAccount("a.qif");
        auto *parent = new TParsedTransaction(a);
        auto *part = new TParsedTransaction(a);
        auto *loose = new TParsedTransaction;
        parent->AddSplitTransaction(part);
        parent->AddSplitTransaction(loose);
        delete part;
        ASSERT_EQ(parent->Split().size(), 1);
        EXPECT_EQ(parent->Split().first(), loose);
        delete a;
    }
    // The same loose part added twice is still freed once.
    {
        auto *parent = new TParsedTransaction;
        auto *part = new TParsedTransaction;
        // The same part can be listed twice, at indexes 0 and 1, yet deleting the parent frees it
        // only once.
        EXPECT_EQ(parent->AddSplitTransaction(part), 0);
        EXPECT_EQ(parent->AddSplitTransaction(part), 1);
        delete parent;
    }
    // A part moved to another parent is freed by the new one only.
    {
        auto *first = new TParsedTransaction;
        auto *second = new TParsedTransaction;
        auto *part = new TParsedTransaction;
        first->AddSplitTransaction(part);
        second->AddSplitTransaction(part);
        EXPECT_TRUE(first->Split().isEmpty());
        delete first;
        delete second;
    }
}

TEST_F(ParsedAccountModel, DestroyButKeepAccountLeavesTheListSound)
{
    auto *a = new TParsedAccount("a.qif");
    auto *t1 = new TParsedTransaction(a);
    auto *t2 = new TParsedTransaction(a);
    t1->SetDate(45000);
    t2->SetDate(45010);
    // The transaction leaves the account's list, and the account's date range is recomputed
    // without it.
    t1->DestroyButKeepAccount();
    EXPECT_EQ(a->Transactions(), QList<TParsedTransaction *>{t2});
    EXPECT_EQ(a->MinDate(), 45010);
    delete a;
}

TEST_F(ParsedAccountModel, ResetFreesAccountsWithTheirTransactions)
{
    for (int i = 0; i < 3; ++i) {
        auto *a = new TParsedAccount("a.qif");
        for (int j = 0; j < 4; ++j)
            new TParsedTransaction(a);
    }
    // Calling SecurityList creates the registry. ResetAccountList clears only the accounts, while
    // FreeProcessWideLists also frees the registry and restarts the ListID count.
    SecurityList();
    ResetAccountList();
    EXPECT_TRUE(AccountList().IsEmpty());
    EXPECT_NE(SecurityListIfExists(), nullptr);
    new TParsedAccount("b.qif");
    FreeProcessWideLists();
    EXPECT_TRUE(AccountList().IsEmpty());
    EXPECT_EQ(SecurityListIfExists(), nullptr);
    // The next account made counts from one again.
    auto *c = new TParsedAccount("c.qif");
    EXPECT_TRUE(c->ListID().startsWith("A1-"));
}

TEST_F(ParsedAccountModel, CategoryDefaults)
{
    TParsedCategory c;
    // A new category has type "E", no tax flag, budget 0 and row 0.
    EXPECT_EQ(c.CategoryType(), "E");
    EXPECT_FALSE(c.Tax());
    EXPECT_EQ(c.Budget(), 0);
    EXPECT_EQ(c.Row(), 0);
    c.SetTaxSchedule("S");
    EXPECT_EQ(c.TaxSchedule(), "S");
}

// ---------------------------------------------------------------------------------------
// Security registry
// ---------------------------------------------------------------------------------------

TEST_F(ParsedSecurityRegistry, RegistrationByName)
{
    EXPECT_EQ(SecurityListIfExists(), nullptr);
    // The key is the name trimmed and upper-cased, so "ACME CORP " matches. IDs count from "1" in
    // registration order.
    AddSecurityByName("Acme Corp", "ACM", "");
    AddSecurityByName("ACME CORP ", "", "STOCK");
    TSecurityList &r = SecurityList();
    ASSERT_EQ(r.Count(), 1);
    const TSecurity *s = r.Item(0);
    EXPECT_EQ(r.Key(0), "ACME CORP");
    EXPECT_EQ(s->ID, "1");
    EXPECT_EQ(s->Name, "ACME CORP "); // the latest name, unchanged
    EXPECT_EQ(s->Ticker, "ACM");      // kept: the second had none
    EXPECT_EQ(s->TypeID, "STOCK");    // always overwritten
    AddSecurityByName("acme corp", "", "");
    EXPECT_EQ(s->TypeID, "");

    // An empty name gets key and id like any other name.
    AddSecurityByName("", "", "");
    EXPECT_EQ(r.Count(), 2); // an empty key is registered like any other
    EXPECT_EQ(r.Item(1)->ID, "2");
    // Indexes outside the registry give nullptr and an empty string.
    EXPECT_EQ(r.Item(5), nullptr);
    EXPECT_EQ(r.Key(-1), QString());
}

TEST_F(ParsedSecurityRegistry, RegistrationByUniqueId)
{
    // The key is the type upper-cased, ':' and the id as first given, and an empty type becomes
    // "INTERNAL". "AB1" under "CUSIP" matches the earlier entry, so name and ticker are updated
    // while the key keeps "ab1".
    AddSecurityByUniqueID("123456789", "", "Fund", "FND");
    AddSecurityByUniqueID("ab1", "cusip", "Bond", "");
    AddSecurityByUniqueID("AB1", "CUSIP", "Bond 2", "BB");
    TSecurityList &r = SecurityList();
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Key(0), "INTERNAL:123456789");
    EXPECT_EQ(r.Item(0)->TypeID, "INTERNAL");
    EXPECT_EQ(r.Key(1), "CUSIP:ab1");
    EXPECT_EQ(r.Item(1)->TypeID, "cusip");   // as given, not upper-cased
    EXPECT_EQ(r.Item(1)->Name, "Bond 2");    // keys ignore case
    EXPECT_EQ(r.Item(1)->Ticker, "BB");
    EXPECT_EQ(r.Item(1)->ID, "2");
}

TEST_F(ParsedSecurityRegistry, TransactionRegistersAndPopulates)
{
    // Nothing happens while the registry does not exist.
    TParsedTransaction none;
    // Populating does nothing while no registry exists, and registering an empty name does not
    // create one.
    none.SetSecurityName("X");
    none.PopulateSecurityByName();
    EXPECT_EQ(none.SecurityID(), QString());
    EXPECT_EQ(SecurityListIfExists(), nullptr);

    TParsedTransaction empty;
    empty.RegisterSecurityByName();
    EXPECT_EQ(SecurityListIfExists(), nullptr);

    TParsedTransaction a;
    a.SetSecurityName("Widget Inc");
    a.SetTicker("WID");
    // The first registration creates the registry and gives id "1" with type "INTERNAL".
    a.RegisterSecurityByName();
    EXPECT_EQ(a.SecurityID(), "1");
    EXPECT_EQ(a.SecurityType(), "INTERNAL");
    EXPECT_EQ(SecurityList().Item(0)->Name, "Widget Inc");

    TParsedTransaction b; // no ticker: takes the registry's
    // The lookup ignores case and the leading blank.
    b.SetSecurityName(" widget inc");
    b.RegisterSecurityByName();
    EXPECT_EQ(b.Ticker(), "WID");
    EXPECT_EQ(b.SecurityID(), "1");

    TParsedTransaction c; // a ticker overwrites the registry's
    c.SetSecurityName("WIDGET INC");
    c.SetTicker("WDG");
    c.RegisterSecurityByName();
    EXPECT_EQ(SecurityList().Item(0)->Ticker, "WDG");

    TParsedTransaction d;
    d.SetSecurityName("Widget Inc");
    d.SetSecurityID("old");
    // Populating overwrites the id, type and ticker with the registry's values.
    d.PopulateSecurityByName();
    EXPECT_EQ(d.SecurityID(), "1");
    EXPECT_EQ(d.SecurityType(), "INTERNAL");
    EXPECT_EQ(d.Ticker(), "WDG");

    TParsedTransaction e; // no name: the id is emptied, nothing touched
    // Without a name, id and type are emptied and the record stays untouched.
    e.SetSecurityID("old");
    e.SetSecurityType("T");
    e.SetNotTouched();
    e.PopulateSecurityByName();
    EXPECT_EQ(e.SecurityID(), QString());
    EXPECT_EQ(e.SecurityType(), QString());
    EXPECT_FALSE(e.isTouched());

    TParsedTransaction f; // unknown name: unchanged
    f.SetSecurityName("Unknown");
    f.SetSecurityID("keep");
    f.PopulateSecurityByName();
    EXPECT_EQ(f.SecurityID(), "keep");
}

TEST_F(ParsedSecurityRegistry, AccountPopulatesByUniqueId)
{
    auto *a = new TParsedAccount("a.ofx");
    auto *t = new TParsedTransaction(a);
    t->SetSecurityID("999");
    t->SetSecurityType("CUSIP");
    // PopulateSecurities looks up each transaction of the account by unique id and does not mark
    // them touched.
    a->PopulateSecurities(); // no registry yet: nothing
    EXPECT_EQ(t->SecurityName(), QString());

    AddSecurityByUniqueID("999", "cusip", "Fund A", "FA");
    t->SetNotTouched();
    a->PopulateSecurities();
    EXPECT_EQ(t->SecurityName(), "Fund A");
    EXPECT_EQ(t->Ticker(), "FA");
    EXPECT_FALSE(t->isTouched());

    auto *u = new TParsedTransaction(a); // no id: unchanged
    u->SetSecurityName("Keep");
    u->PopulateSecurityById();
    EXPECT_EQ(u->SecurityName(), "Keep");
}

// ---------------------------------------------------------------------------------------
// Write order
// ---------------------------------------------------------------------------------------

TEST_F(ParsedWriteOrder, SortsByOrderIdNameDateRow)
{
    // The order is account order id, then account name, then date, then row.
    auto *first = new TParsedAccount("a");
    first->SetOrderID(0);
    first->SetAccountName("Zulu");
    auto *second = new TParsedAccount("b");
    second->SetOrderID(1);
    second->SetAccountName("Alpha");
    auto *third = new TParsedAccount("c");
    third->SetOrderID(1);
    third->SetAccountName("Bravo");

    auto make = [](TParsedAccount *acc, double date, int row) {
        auto *t = new TParsedTransaction(acc);
        t->SetDate(date);
        t->SetRow(row);
        return t;
    };
    TParsedTransaction *z1 = make(first, 45100, 9);
    TParsedTransaction *a1 = make(second, 45000, 1);
    TParsedTransaction *a2 = make(second, 45000, 2);
    TParsedTransaction *a0 = make(second, 44000, 3);
    TParsedTransaction *b1 = make(third, 40000, 4);
    TParsedTransaction loose;

    QList<TParsedTransaction *> list = {b1, a2, &loose, z1, a1, a0};
    const TParsedTransactionComparer cmp = ParsedTransactionByAccount();
    std::sort(list.begin(), list.end(),
              [&cmp](const TParsedTransaction *l, const TParsedTransaction *r) { return cmp(l, r) < 0; });
    // A record without an account sorts first. z1 comes next on order id 0 despite its name, a0
    // precedes a1 by date, a1 precedes a2 by row, and b1 is last despite the earliest date because
    // "Bravo" follows "Alpha".
    const QList<TParsedTransaction *> expected = {&loose, z1, a0, a1, a2, b1};
    EXPECT_EQ(list, expected);

    // The save flow's sort gives the same order.
    QList<TParsedTransaction *> sorted = {b1, a2, &loose, z1, a1, a0};
    SortTransactionsByAccount(sorted);
    EXPECT_EQ(sorted, expected);

    // The comparer returns a negative number, 0 or a positive number, like a three-way compare.
    EXPECT_EQ(cmp(&loose, &loose), 0);
    EXPECT_LT(cmp(&loose, z1), 0);
    EXPECT_GT(cmp(z1, &loose), 0);
    EXPECT_EQ(cmp(a1, a1), 0);
}

} // namespace
