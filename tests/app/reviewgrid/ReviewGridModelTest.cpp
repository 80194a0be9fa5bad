// The review grid's layout, cell texts and model: rows owning their transactions, derived
// payee/memo/category values, sorting, sign flips, check states, "Show Dates:" and the year box.
#include "app/reviewgrid/ParsedTransactionView.h"
#include "app/reviewgrid/ReviewGridModel.h"

#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "core/qif/QIFParser.h"
#include "core/dates/RegionalSettings.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// 13/24 of a day is 1 pm. Dates built with it carry a time of day, so the tests can see that the
// time survives a change of year.
constexpr double kOnePm = 13.0 / 24.0;

double day(int y, int m, int d)
{
    // EncodeDate gives midnight of the day, and adding kOnePm moves it to 1 pm of the same day.
    return EncodeDate(y, m, d) + kOnePm;
}

int col(int caption)
{
    // Header() is built first because it assigns the column ids that TransactionColumnId looks up.
    TParsedTransactionView::Header();
    return TransactionColumnId(caption);
}

class ReviewGridTest : public ::testing::Test {
protected:
    // Resets the process-wide state (regional settings to en-US, captions, formats, date helper)
    // so that each test starts alike, and gives the test a fresh model.
    void SetUp() override
    {
        RegionalSettings::set(RegionalSettings::enUS());
        ResetCaptionTexts();
        TParsedTransactionView::ResetFormats();
        TDateHelper::Reset();
        model = std::make_unique<ReviewGridModel>();
    }

    void TearDown() override
    {
        model.reset(); // frees the transactions before their accounts go
        // The process-wide lists, the accounts among them, are freed only after the model has
        // freed its transactions.
        FreeProcessWideLists();
        ResetCaptionTexts();
        TParsedTransactionView::ResetFormats();
        TDateHelper::Reset();
    }

    // A transaction as a reader hands it over.
    TParsedTransaction *tx(double amount, const QString &name = QString(), const QString &memo = QString(),
                           double date = 0)
    {
        // The transaction has no account. An empty name or memo, or a zero date, means the field
        // is left unset.
        auto *T = new TParsedTransaction();
        T->SetAmount(amount);
        if (!name.isEmpty())
            T->SetRawName(name);
        if (!memo.isEmpty())
            T->SetRawMemo(memo);
        if (date != 0)
            T->SetDate(date);
        return T;
    }

    QString cell(int row, int caption) const
    {
        // The cell's display text at the column that the caption maps to.
        return model->data(model->index(row, col(caption))).toString();
    }

    QStringList payees() const
    {
        // Payees in display order, so sorting shows up as a changed list.
        QStringList list;
        for (int r = 0; r < model->rowCount(); ++r)
            list << cell(r, tcPayee);
        return list;
    }

    std::unique_ptr<ReviewGridModel> model;
};

// ---------------------------------------------------------------------------------------
// Layout and cell texts
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, HeaderHasTheThirtyNineColumnsInOrderAndAssignsIds)
{
    // The 39 captions in display order: 23 fields, then amount and category for each of 8 split
    // parts.
    const QStringList expected = {
        "Row #", "Date", "Amount", "Deposit", "Withdrawal", "Name (Payee/r)", "Category", "Tags", "Memo",
        "Doc/Check #", "Address", "Cleared", "Reimburse", "Investment Action", "Security ID", "Security Name",
        "Ticker", "Price", "Quantity of Shares", "Commission", "DEBIT/CREDIT", "Account Name", "Account Type",
        "Split 1", "Split Category 1", "Split 2", "Split Category 2", "Split 3", "Split Category 3",
        "Split 4", "Split Category 4", "Split 5", "Split Category 5", "Split 6", "Split Category 6",
        "Split 7", "Split Category 7", "Split 8", "Split Category 8"};
    EXPECT_EQ(TParsedTransactionView::Header(), expected);
    EXPECT_EQ(TParsedTransactionView::ColumnCount(), 39);
    EXPECT_EQ(model->columnCount(), 39);

    EXPECT_EQ(TransactionColumnId(tcRowNumber), 0);
    EXPECT_EQ(TransactionColumnId(tcDate), 1);
    EXPECT_EQ(TransactionColumnId(tcWithdrawal), 4);
    EXPECT_EQ(TransactionColumnId(tcAccountType), 22);
    // The split columns run from 23 to 38, an amount and a category for each part: part 0's amount
    // is 23 and part 7's category is 38.
    EXPECT_EQ(SplitColumnId(SplitAmountCaption(0)), 23);
    EXPECT_EQ(SplitColumnId(SplitCategoryCaption(7)), 38);
    // Fields outside the layout have no column.
    EXPECT_EQ(TransactionColumnId(tcNotes), NoColumnId);
    EXPECT_EQ(TransactionColumnId(tcBalance), NoColumnId);
}

TEST_F(ReviewGridTest, CellTextsOfMoneyInMoneyOutAndInvestments)
{
    auto *account = new TParsedAccount("file.qif");
    account->SetAccountName("Checking");
    account->SetAccountRawType("CHECKING");

    // `in` has a date and `out` has none. `inv` is a purchase of 10 shares for 1005 including 5 of
    // commission.
    auto *in = new TParsedTransaction(account);
    in->SetAmount(1234.5);
    in->SetDate(day(2024, 3, 5));
    auto *out = new TParsedTransaction(account);
    out->SetAmount(-12.5);
    auto *inv = new TParsedTransaction(account);
    inv->SetAmount(-1005);
    inv->SetCommission(5);
    inv->SetQuantity(10);
    inv->SetTransType("BUY");
    model->Fill({in, out, inv});

    struct Case {
        int row;
        int caption;
        const char *text;
    };
    // A positive amount fills Deposit and a negative one fills Withdrawal without its sign,
    // leaving the other column empty. The price 100.000000 matches (1005 - 5) / 10, shown with six
    // decimals like the quantity.
    const Case cases[] = {
        {0, tcRowNumber, "1"},      {0, tcDate, "03/05/2024"},    {0, tcAmount, "1,234.50"},
        {0, tcDeposit, "1,234.50"}, {0, tcWithdrawal, ""},        {0, tcAccountName, "Checking"},
        {0, tcAccountType, "CHECKING"},
        {1, tcRowNumber, "2"},      {1, tcAmount, "-12.50"},      {1, tcDeposit, ""},
        {1, tcWithdrawal, "12.50"},
        {2, tcPrice, "100.000000"}, {2, tcQuantity, "10.000000"}, {2, tcCommission, "5.00"},
        {2, tcDebitCredit, "BUY"},  {2, tcAmount, "-1,005.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(c.row, c.caption), QString::fromLatin1(c.text)) << "row " << c.row << " caption " << c.caption;

    // Without split parts the amounts show 0.00 and the categories are empty.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(model->data(model->index(0, SplitColumnId(SplitAmountCaption(k)))).toString(), "0.00");
        EXPECT_TRUE(model->data(model->index(0, SplitColumnId(SplitCategoryCaption(k)))).toString().isEmpty());
    }
}

TEST_F(ReviewGridTest, EightSplitPartsFillAllSixteenSplitColumns)
{
    // The parts' amounts (-1 to -8) do not need to add up to the parent's -80; each part fills its
    // own pair of split columns.
    TParsedTransaction *T = tx(-80);
    for (int k = 0; k < 8; ++k) {
        auto *part = new TParsedTransaction();
        part->SetSplitAmount(-(k + 1));
        part->SetRawCategory(QStringLiteral("Cat%1").arg(k + 1));
        T->AddSplitTransaction(part);
    }
    model->Fill({T});
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(model->data(model->index(0, SplitColumnId(SplitAmountCaption(k)))).toString(),
                  QStringLiteral("-%1.00").arg(k + 1));
        EXPECT_EQ(model->data(model->index(0, SplitColumnId(SplitCategoryCaption(k)))).toString(),
                  QStringLiteral("Cat%1").arg(k + 1));
    }
}

TEST_F(ReviewGridTest, RowReusesAGivenListAndFollowsTheChosenFormats)
{
    // Builds the header first so the column ids exist before Row and ColumnValue use them.
    TParsedTransactionView::Header();
    TParsedTransaction T;
    T.SetAmount(1234.5);

    QStringList existing = {"old", "texts", "left", "over"};
    // Row resizes the list it is given to 39 entries and overwrites the old texts.
    TParsedTransactionView::Row(T, false, existing);
    ASSERT_EQ(existing.size(), 39);
    EXPECT_EQ(existing.at(2), "1,234.50");
    EXPECT_NE(existing.at(0), "old");

    // With true, Row uses the output formats: no thousands separator, so 1234.50 instead of
    // 1,234.50.
    const QStringList output = TParsedTransactionView::Row(T, true);
    ASSERT_EQ(output.size(), 39);
    EXPECT_EQ(output.at(2), "1234.50");
    EXPECT_EQ(TParsedTransactionView::ColumnValue(T, 2), "1234.50"); // output formats now active
    // The grid's cells always use the view formats.
    EXPECT_EQ(TParsedTransactionView::ViewColumnValue(T, 2), "1,234.50");
    // A column that shows no field gives the empty text.
    EXPECT_TRUE(TParsedTransactionView::ColumnValue(T, 39).isEmpty());
    // Index -1 gives an empty text, as index 39 does.
    EXPECT_TRUE(TParsedTransactionView::ColumnValue(T, -1).isEmpty());

    // The regional separators are used.
    RegionalSettings rs = RegionalSettings::enUS();
    rs.decimalSeparator = ',';
    rs.thousandSeparator = '.';
    RegionalSettings::set(rs);
    // With the separators swapped, 1234.5 is shown as 1.234,50.
    EXPECT_EQ(TParsedTransactionView::ViewColumnValue(T, 2), "1.234,50");
}

TEST_F(ReviewGridTest, TranslatedCaptionsShowAndKeepAlignmentAndNumericSorting)
{
    // Amounts 10, -2 and 3 with payees B, A and C, so a numeric sort and a text sort give
    // different orders.
    model->Fill({tx(10, "B"), tx(-2, "A"), tx(3, "C")});
    const int amountColumn = col(tcAmount);
    // The renaming must succeed; RefreshHeader then puts the new caption into the model's header.
    ASSERT_TRUE(SetCaptionByTextId(10022, "Betrag"));
    model->RefreshHeader();

    EXPECT_EQ(TParsedTransactionView::Header().at(amountColumn), "Betrag");
    EXPECT_EQ(model->headerData(amountColumn, Qt::Horizontal).toString(), "Betrag");
    // RightColumns holds captions, so the translated caption must be in it for the amount cells to
    // stay right-aligned.
    EXPECT_TRUE(TParsedTransactionView::RightColumns().contains("Betrag"));
    EXPECT_TRUE(model->data(model->index(0, amountColumn), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
    EXPECT_FALSE(model->data(model->index(0, col(tcPayee)), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignRight);
    // The column ids do not change when a caption is renamed.
    EXPECT_EQ(col(tcAmount), amountColumn);

    model->SortByColumn(amountColumn, Qt::AscendingOrder);
    EXPECT_EQ(payees(), (QStringList{"A", "C", "B"})); // -2, 3, 10: numbers, not texts
}

TEST_F(ReviewGridTest, OtherLayoutsAndMintCleanup)
{
    // MintCleanup turns accented letters and the euro sign into plain ASCII letters.
    EXPECT_EQ(TParsedTransactionView::MintCleanup(QString::fromUtf8("€5 Café Ñandú ÝÁÂ")), "E5 Cafe Nandu YAA");

    TParsedTransaction T;
    T.SetDate(day(2024, 3, 5));
    T.SetAmount(-1234.5);
    T.SetMemo(QString::fromUtf8("Café"));
    // In the Mint row the month has no leading zero, the cleaned memo also stands in for the
    // missing payee, and a negative amount is written without its sign and marked "debit".
    EXPECT_EQ(TParsedTransactionView::MintRow(T),
              (QStringList{"3/05/2024", "Cafe", "Cafe", "1234.50", "debit", "", "", "", "Cafe"}));
    // The POSH row puts the day first, keeps the sign and leaves the memo's accent as it is.
    EXPECT_EQ(TParsedTransactionView::POSHRow(T), (QStringList{"05/03/2024", "-1234.50", QString::fromUtf8("Café")}));
    EXPECT_EQ(TParsedTransactionView::QBRow(T).at(0), "03/05/2024");
    EXPECT_EQ(TParsedTransactionView::MintHeader().size(), TParsedTransactionView::MintRow(T).size());
    EXPECT_EQ(TParsedTransactionView::XeroHeader().size(), TParsedTransactionView::XeroRow(T).size());
    // DateAmountColumns holds 23 entries; the check counts them only.
    EXPECT_EQ(TParsedTransactionView::DateAmountColumns().size(), 23);
}

// ---------------------------------------------------------------------------------------
// Derived row values
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, PayeeMemoAndMappedValuesFollowTheOptions)
{
    struct Case {
        const char *what;
        const char *rawName, *rawMemo, *reference2, *rawCategory;
        bool switchPayeeMemo, duplicate;
        QStringList payeeRules, payeeCategoryRules, categoryRules;
        const char *payee, *memo, *mappedPayee, *mappedCategory;
    };
    // Traced cases: an empty memo becomes "Reference 123" from reference2. With duplicate on, an
    // empty payee is taken from the memo without "POS PURCHASE 1234" and "#0553"; with duplicate
    // off it stays empty. "ACME=Shopping" without a star still gives ACME STORE its category. A
    // category rule (Misc=Household) wins over the payee's category, and when no rule matches, the
    // raw category stays.
    const Case cases[] = {
        {"plain", "ACME", "Groceries", "", "Food", false, true, {}, {}, {}, "ACME", "Groceries", "ACME", "Food"},
        {"switched", "ACME", "Groceries", "", "", true, true, {}, {}, {}, "Groceries", "ACME", "Groceries", ""},
        {"memo from reference", "ACME", "", "123", "", false, true, {}, {}, {}, "ACME", "Reference 123", "ACME", ""},
        {"payee from memo", "", "POS PURCHASE 1234 CORNER CAFE #0553 SPRINGFIELD", "", "", false, true, {}, {}, {},
         "CORNER CAFE SPRINGFIELD", "POS PURCHASE 1234 CORNER CAFE #0553 SPRINGFIELD", "CORNER CAFE SPRINGFIELD", ""},
        {"no payee without duplicate", "", "Groceries", "", "", false, false, {}, {}, {}, "", "Groceries", "", ""},
        {"payee mapped", "ACME STORE 12", "", "", "", false, true, {"ACME*=Acme"}, {}, {}, "ACME STORE 12", "",
         "Acme", ""},
        {"category by payee", "ACME STORE", "", "", "Misc", false, true, {}, {"ACME*=Shopping"}, {}, "ACME STORE",
         "", "ACME STORE", "Shopping"},
        {"payee rule gives its category whole", "ACME STORE", "", "", "Misc", false, true, {}, {"ACME=Shopping"}, {},
         "ACME STORE", "", "ACME STORE", "Shopping"},
        {"category grid wins", "ACME STORE", "", "", "Misc", false, true, {}, {"ACME*=Shopping"}, {"Misc=Household"},
         "ACME STORE", "", "ACME STORE", "Household"},
        {"raw category stands", "OTHER", "", "", "Misc", false, true, {}, {"ACME*=Shopping"}, {"Food=Groceries"},
         "OTHER", "", "OTHER", "Misc"},
    };
    for (const Case &c : cases) {
        TParsedTransaction T;
        T.SetRawName(c.rawName);
        T.SetRawMemo(c.rawMemo);
        T.SetReference2(c.reference2);
        T.SetRawCategory(c.rawCategory);
        ReviewGridOptions options;
        options.switchPayeeMemo = c.switchPayeeMemo;
        options.duplicatePayeeMemo = c.duplicate;
        options.payeeMapping = c.payeeRules;
        options.payeeCategoryMapping = c.payeeCategoryRules;
        options.categoryMapping = c.categoryRules;
        // DeriveRowValues is static and works on the transaction alone, with no model involved.
        ReviewGridModel::DeriveRowValues(T, options);
        EXPECT_EQ(T.Payee(), QString::fromLatin1(c.payee)) << c.what;
        EXPECT_EQ(T.Memo(), QString::fromLatin1(c.memo)) << c.what;
        EXPECT_EQ(T.MappedPayee(), QString::fromLatin1(c.mappedPayee)) << c.what;
        EXPECT_EQ(T.MappedCategory(), QString::fromLatin1(c.mappedCategory)) << c.what;
    }
}

TEST_F(ReviewGridTest, OptionBoxesRebuildOnlyWhenSomethingIsLoaded)
{
    ReviewGridOptions options;
    options.switchPayeeMemo = true;
    // With no rows loaded, changed options are only stored.
    model->OptionsChanged(options); // nothing loaded: just remembered
    EXPECT_TRUE(model->Options().switchPayeeMemo);

    options.switchPayeeMemo = false;
    model->SetOptions(options);
    model->Fill({tx(1, "ACME", "Groceries"), tx(2, "Shop", "Bread")});
    // Row 0 is unchecked before the options change, to show that the rebuild checks it again.
    model->SetChecked(0, false);
    options.switchPayeeMemo = true;
    model->OptionsChanged(options);
    EXPECT_EQ(payees(), (QStringList{"Groceries", "Bread"}));
    EXPECT_EQ(model->CheckedCount(), 2); // a rebuild checks every row again
}

// ---------------------------------------------------------------------------------------
// Rows, check states and ownership
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, RebuildNumbersAndChecksEveryRowRepopulateKeepsChecks)
{
    model->Fill({tx(1, "A"), tx(2, "B"), tx(3, "C")});
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->CheckedCount(), 3);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Only column 0 carries a check box; setData with CheckStateRole there changes the row's
    // check.
    EXPECT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model->IsChecked(1));
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsUserCheckable);

    // Repopulate refreshes the rows and keeps their check states.
    model->Repopulate();
    EXPECT_FALSE(model->IsChecked(1));
    EXPECT_EQ(model->CheckedCount(), 2);

    // AddTransaction only takes the transaction over; a row for it appears at the next Rebuild.
    model->AddTransaction(tx(4, "D"));
    EXPECT_EQ(model->rowCount(), 3); // no row until the rebuild
    // Rebuild makes a row for every transaction and checks them all, row 1 included, which was
    // unchecked.
    model->Rebuild();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->CheckedCount(), 4);
    EXPECT_EQ(cell(3, tcRowNumber), "4");
}

TEST_F(ReviewGridTest, CheckUncheckSelectedAndCheckedTransactionsInDisplayOrder)
{
    model->Fill({tx(3, "C"), tx(1, "A"), tx(2, "B"), tx(4, "D")});
    model->UncheckAll();
    EXPECT_EQ(model->CheckedCount(), 0);
    // Rows 99 and -1 do not exist and are ignored.
    model->CheckRows({0, 2, 99, -1});
    EXPECT_EQ(model->CheckedCount(), 2);
    model->UncheckRows({2});
    model->CheckRows({3});
    // The checks are now on C and D (row 2, B, was unchecked again). Sorted by amount,
    // CheckedTransactions gives them in display order: C, then D.
    model->SortByColumn(col(tcAmount), Qt::AscendingOrder); // A B C D
    QStringList checked;
    for (TParsedTransaction *T : model->CheckedTransactions())
        checked << T->MappedPayee();
    EXPECT_EQ(checked, (QStringList{"C", "D"}));
    model->CheckAll();
    EXPECT_EQ(model->CheckedTransactions().size(), 4);
}

TEST_F(ReviewGridTest, ClearFreesEveryTransactionAndLeavesTheAccountsAlive)
{
    // The account counts its transactions, which shows whether the model freed them.
    auto *account = new TParsedAccount("a.qif");
    for (int i = 0; i < 5; ++i) {
        auto *T = new TParsedTransaction(account);
        T->SetAmount(i);
        model->AddTransaction(T);
    }
    model->Rebuild();
    // One not yet shown in a row is owned as well.
    model->AddTransaction(new TParsedTransaction(account));
    ASSERT_EQ(account->TransactionCount(), 6);

    // Clear frees every transaction the model owns, the one without a row included.
    model->Clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->TransactionCount(), 0);
    EXPECT_EQ(account->TransactionCount(), 0);
    // The account itself survives in the process-wide list.
    EXPECT_EQ(AccountList().IndexOf(account), 0);

    // The destructor frees what is still loaded.
    {
        // When this scope closes, `other` is destroyed and frees its two transactions.
        ReviewGridModel other;
        other.Fill({new TParsedTransaction(account), new TParsedTransaction(account)});
        EXPECT_EQ(account->TransactionCount(), 2);
    }
    EXPECT_EQ(account->TransactionCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Sign flips
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, FlippingTwiceRestoresAmountsAndKeepsTheCheckState)
{
    // The parent's -50 is made of parts of -30 and -20, so a flip must change all three.
    TParsedTransaction *T = tx(-50, "ACME");
    auto *part1 = new TParsedTransaction();
    part1->SetSplitAmount(-30);
    auto *part2 = new TParsedTransaction();
    part2->SetSplitAmount(-20);
    T->AddSplitTransaction(part1);
    T->AddSplitTransaction(part2);
    model->Fill({T, tx(7, "Other")});
    // The row is unchecked first to show that flipping keeps the check state.
    model->SetChecked(0, false);

    // FlipSign negates the parent and each part, and AmountIn and AmountOut follow the new sign.
    model->FlipSign(0);
    EXPECT_EQ(T->Amount(), 50);
    EXPECT_EQ(T->AmountIn(), 50);
    EXPECT_EQ(T->AmountOut(), 0);
    EXPECT_EQ(part1->SplitAmount(), 30);
    EXPECT_EQ(part2->SplitAmount(), 20);
    EXPECT_EQ(cell(0, tcDeposit), "50.00");
    EXPECT_EQ(cell(0, tcWithdrawal), "");
    EXPECT_FALSE(model->IsChecked(0));

    model->FlipSign(0);
    EXPECT_EQ(T->Amount(), -50);
    EXPECT_EQ(part1->SplitAmount(), -30);
    EXPECT_EQ(part2->SplitAmount(), -20);
    EXPECT_FALSE(model->IsChecked(0));
    EXPECT_TRUE(model->IsChecked(1));

    model->FlipSign(42); // out of range: nothing
    EXPECT_EQ(model->TransactionAt(1)->Amount(), 7);
}

// A row flips exactly when its flip reaches the file: the writer gives a buy or a reinvestment of
// shares its amount without a sign, and writes every other amount (a buy without shares among them)
// as it stands.
TEST_F(ReviewGridTest, FlipsFollowWhatTheWriterWritesOfTheSign)
{
    // Prepares the QIF targets before TransactionToQIF is called in the cases below.
    FillQIFTargets(nullptr);
    struct Case {
        const char *action;
        const char *security;
        double quantity;
        bool flips;
    };
    // Only a buy (BuyMF or BUYSTOCK) with both a security and shares keeps its sign. A buy without
    // shares or without a security, BuyX, a sale, income and an empty action all flip.
    const Case cases[] = {
        {"BuyMF", "Acme", 10, false},
        {"BUYSTOCK", "Acme", 10, false},
        {"Buy", "Acme", 0, true}, // a buy without shares
        {"Buy", "", 10, true},    // nor security
        {"BuyX", "Acme", 10, true},
        {"SELLSTOCK", "Acme", -10, true},
        {"INCOME", "Acme", 0, true},
        {"", "", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.security + " " + std::to_string(c.quantity));
        TParsedTransaction *T = tx(-100, "ACME");
        T->SetInvestmentAction(QString::fromUtf8(c.action));
        T->SetSecurityName(QString::fromUtf8(c.security));
        T->SetQuantity(c.quantity);
        model->Fill({T});
        // Writes T as QIF and returns its first line starting with 'T', the amount line, or an
        // empty text if there is none.
        const auto amountLine = [T] {
            QStringList lines;
            TQIFParser::TransactionToQIF(T, lines, false, 2, 6, false, 0);
            for (const QString &l : std::as_const(lines))
                if (l.startsWith(u'T'))
                    return l;
            return QString();
        };
        const QString before = amountLine();
        // FlipSign returns 1 for a row it left unchanged and 0 for one it flipped, as these cases
        // show.
        EXPECT_EQ(model->FlipSign(0), c.flips ? 0 : 1);
        EXPECT_EQ(T->Amount(), c.flips ? 100 : -100);
        EXPECT_EQ(amountLine() != before, c.flips) << "the file follows the grid";
        // A tooltip on column 0 appears exactly on a row whose sign was kept.
        EXPECT_EQ(model->data(model->index(0, 0), Qt::ToolTipRole).isValid(), !c.flips);
        // Clear frees T before the next case builds its own transaction.
        model->Clear();
    }
}

// A reinvestment is written with a positive amount, as QIF's reinvestments are: its sign is fixed.
TEST_F(ReviewGridTest, AReinvestmentOfSharesKeepsItsSign)
{
    FillQIFTargets(nullptr);
    TParsedTransaction *T = tx(-20, "ACME");
    T->SetInvestmentAction(QStringLiteral("REINVEST"));
    T->SetSecurityName(QStringLiteral("Acme"));
    T->SetQuantity(2);
    model->Fill({T});
    // The reinvestment is refused: the count is 1, the amount stays -20, and the tooltip gives the
    // reason.
    EXPECT_EQ(model->FlipSign(0), 1);
    EXPECT_EQ(T->Amount(), -20);
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("reinvestment")));
    QStringList lines;
    TQIFParser::TransactionToQIF(T, lines, false, 2, 6, false, 0);
    // The writer puts the amount down as T20.00 without the sign, whatever sign it has in the
    // grid.
    EXPECT_TRUE(lines.contains(QStringLiteral("T20.00"))) << lines.join('|').toStdString();
}

TEST_F(ReviewGridTest, ChangeSignFlipsTheSelectedRowsOnly)
{
    model->Fill({tx(1), tx(-2), tx(3), tx(4), tx(5)});
    model->FlipSign(QList<int>{0, 1, 3, 3}); // a row named twice flips once
    QList<double> amounts;
    for (int r = 0; r < model->rowCount(); ++r)
        amounts << model->TransactionAt(r)->Amount();
    // Rows 0, 1 and 3 are negated once: 1, -2 and 4 become -1, 2 and -4, while 3 and 5 stay as
    // they are.
    EXPECT_EQ(amounts, (QList<double>{-1, 2, 3, -4, 5}));
}

// ---------------------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, SortingByColumnsOrdersRowsAsTheirValues)
{
    // payee, amount, date, price (via quantity), check number
    model->Fill({tx(-30, "bravo", "", day(2024, 1, 3)), tx(10, "Alpha", "", day(2023, 5, 1)),
                 tx(-5, "charlie", "", day(2024, 1, 1)), tx(20, "alpha", "", day(2022, 12, 31)),
                 tx(-100, "Delta", "", day(2024, 2, 1))});

    struct Case {
        int caption;
        Qt::SortOrder order;
        QStringList payees;
    };
    // Withdrawal ascending: Alpha (10) and alpha (20) have no money out and keep their order, then
    // charlie 5, bravo 30, Delta 100. Descending puts Delta first, and the two zeros stay in their
    // previous order at the end.
    const Case cases[] = {
        // Rows without money out (0) first, the largest money out last.
        {tcWithdrawal, Qt::AscendingOrder, {"Alpha", "alpha", "charlie", "bravo", "Delta"}},
        {tcWithdrawal, Qt::DescendingOrder, {"Delta", "bravo", "charlie", "Alpha", "alpha"}},
        {tcDeposit, Qt::DescendingOrder, {"alpha", "Alpha", "Delta", "bravo", "charlie"}},
        {tcAmount, Qt::AscendingOrder, {"Delta", "bravo", "charlie", "Alpha", "alpha"}},
        {tcDate, Qt::AscendingOrder, {"alpha", "Alpha", "charlie", "bravo", "Delta"}},
        {tcRowNumber, Qt::DescendingOrder, {"Delta", "alpha", "charlie", "Alpha", "bravo"}},
        {tcRowNumber, Qt::AscendingOrder, {"bravo", "Alpha", "charlie", "alpha", "Delta"}},
        // Texts compare without regard to case; equal texts keep their order (stable).
        {tcPayee, Qt::AscendingOrder, {"Alpha", "alpha", "bravo", "charlie", "Delta"}},
        {tcPayee, Qt::DescendingOrder, {"Delta", "charlie", "bravo", "Alpha", "alpha"}},
    };
    for (const Case &c : cases) {
        model->SortByColumn(col(c.caption), c.order);
        EXPECT_EQ(payees(), c.payees) << "caption " << c.caption << " order " << c.order;
    }
    // Sorting changes only the display order: the row numbers stay.
    model->SortByColumn(col(tcPayee), Qt::AscendingOrder);
    // Alpha was the second transaction filled, so after the payee sort it shows row number 2 at
    // the top.
    EXPECT_EQ(cell(0, tcRowNumber), "2");
}

TEST_F(ReviewGridTest, EqualKeysKeepThePreviousOrderInBothDirections)
{
    model->Fill({tx(5, "a"), tx(1, "b"), tx(5, "c"), tx(1, "d"), tx(5, "e")});
    model->SortByColumn(col(tcAmount), Qt::AscendingOrder);
    // Ascending puts the 1s (b, d) before the 5s (a, c, e). Descending keeps each group's order
    // from the previous sort instead of reversing it.
    EXPECT_EQ(payees(), (QStringList{"b", "d", "a", "c", "e"}));
    model->SortByColumn(col(tcAmount), Qt::DescendingOrder);
    EXPECT_EQ(payees(), (QStringList{"a", "c", "e", "b", "d"}));
}

TEST_F(ReviewGridTest, ColumnClicksCycleTheDirection)
{
    model->Fill({tx(1, "a"), tx(3, "c"), tx(2, "b")});
    const int amount = col(tcAmount);
    // Repeated clicks on one column alternate between ascending and descending, starting with
    // ascending.
    EXPECT_EQ(model->ColumnClicked(amount), Qt::AscendingOrder);
    EXPECT_EQ(payees(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(model->ColumnClicked(amount), Qt::DescendingOrder);
    EXPECT_EQ(payees(), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(model->ColumnClicked(amount), Qt::AscendingOrder);
    EXPECT_EQ(model->ColumnClicked(col(tcPayee)), Qt::AscendingOrder); // another column starts ascending
    EXPECT_EQ(model->SortColumn(), col(tcPayee));

    // The header's rebuild puts the indicator on column 0, ascending: its next click descends.
    model->RefreshHeader();
    EXPECT_EQ(model->SortColumn(), 0);
    EXPECT_EQ(model->ColumnClicked(0), Qt::DescendingOrder);

    model->SortByColumn(99, Qt::AscendingOrder); // no such column: nothing changes
    EXPECT_EQ(model->SortColumn(), 0);
}

TEST_F(ReviewGridTest, SelectionFollowsItsRowsWhenSorting)
{
    model->Fill({tx(3, "c"), tx(1, "a"), tx(2, "b")});
    // The selection holds persistent indexes, so it follows "c" (amount 3) to the last row only if
    // sorting moves them with their rows.
    QItemSelectionModel selection(model.get());
    selection.select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); // "c"
    model->SortByColumn(col(tcAmount), Qt::AscendingOrder);
    const QModelIndexList rows = selection.selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 2);
    EXPECT_EQ(model->TransactionAt(rows.first().row())->MappedPayee(), "c");
}

TEST_F(ReviewGridTest, ModelKeepsQtsContractThroughEveryChange)
{
    // In Fatal mode the tester aborts at the first broken model rule during any of the changes
    // that follow.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->Fill({tx(3, "c"), tx(-1, "a"), tx(2, "b")});
    model->SortByColumn(col(tcAmount), Qt::DescendingOrder);
    model->sort(col(tcPayee), Qt::AscendingOrder);
    model->FlipSign(QList<int>{0, 2});
    model->SetShowDates("YYYY-MM-DD");
    model->RefreshHeader();
    model->UncheckAll();
    model->SetYear(2022);
    model->Clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->index(0, 0).isValid());
    EXPECT_FALSE(model->data(model->index(0, 0)).isValid());
}

// ---------------------------------------------------------------------------------------
// "Show Dates:" and the year box
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, ShowDatesChangesTheDateCellsAndKeepsChecks)
{
    model->Fill({tx(1, "a", "", day(2024, 3, 5))});
    model->SetChecked(0, false);
    const struct {
        const char *choice;
        const char *text;
    } cases[] = {
        {"MM/DD/YYYY", "03/05/2024"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"DD.MM.YYYY", "05.03.2024"},
    };
    // There are four choices, one for each case below.
    ASSERT_EQ(ReviewGridModel::ShowDatesChoices().size(), 4);
    for (const auto &c : cases) {
        model->SetShowDates(c.choice);
        EXPECT_EQ(cell(0, tcDate), QString::fromLatin1(c.text)) << c.choice;
    }
    // The choice's separator is written whatever the regional one is.
    RegionalSettings rs = RegionalSettings::enUS();
    rs.dateSeparator = '-';
    RegionalSettings::set(rs);
    model->SetShowDates("MM/DD/YYYY");
    EXPECT_EQ(cell(0, tcDate), "03/05/2024");
    // Changing how dates are shown leaves row 0 unchecked.
    EXPECT_FALSE(model->IsChecked(0));
}

TEST_F(ReviewGridTest, YearBoxRedatesTransactionsWithoutAYearAndChecksAllRows)
{
    TParsedTransaction *a = tx(1, "a", "", day(2024, 3, 5));
    TParsedTransaction *b = tx(2, "b", "", day(2023, 12, 31));
    TParsedTransaction *leap = tx(3, "leap", "", day(2024, 2, 29));
    TParsedTransaction *undated = tx(4, "undated");
    TParsedTransaction *last = tx(5, "last", "", day(2020, 7, 4));
    TParsedTransaction *full = tx(6, "full", "", day(2022, 8, 9));
    for (TParsedTransaction *T : {a, b, leap, undated, last})
        T->SetYearMissing(true); // their statement gave day and month only
    model->Fill({a, b, leap, undated, last, full});
    model->UncheckAll();

    // SetYear(2021) moves each yearless date to 2021 and keeps its day, month and time. The 29
    // February date stays in 2024 because 2021 has none. The undated transaction stays at 0, and
    // every row is checked again.
    model->SetYear(2021);
    EXPECT_DOUBLE_EQ(a->Date(), day(2021, 3, 5)); // time of day kept
    EXPECT_DOUBLE_EQ(b->Date(), day(2021, 12, 31));
    EXPECT_EQ(leap->Date(), day(2024, 2, 29)); // no 29 February in 2021: kept
    EXPECT_EQ(undated->Date(), 0);
    EXPECT_DOUBLE_EQ(last->Date(), day(2021, 7, 4)); // the walk went on past the day it could not move
    EXPECT_DOUBLE_EQ(full->Date(), day(2022, 8, 9)) << "a date given with its year keeps it";
    EXPECT_EQ(model->CheckedCount(), 6);
    // SetYear changes only DefaultYear; CurrentYear still comes from the clock.
    EXPECT_EQ(TDateHelper::CurrentYear(), Clock::CurrentYear()) << "two-digit years are still read around this year";
    EXPECT_EQ(TDateHelper::DefaultYear(), 2021);
    EXPECT_EQ(cell(0, tcDate), "03/05/2021");

    // A leap year takes the day back.
    model->SetYear(2028);
    EXPECT_DOUBLE_EQ(leap->Date(), day(2028, 2, 29));
    // AdjustYear returns 1 here, for the one date it could not move: 2027 has no 29 February.
    EXPECT_EQ(ReviewGridModel::AdjustYear({leap}, 2027), 1);
}

// ---------------------------------------------------------------------------------------
// Column widths
// ---------------------------------------------------------------------------------------

TEST_F(ReviewGridTest, ColumnWidthsFitCaptionsAndSampledCells)
{
    QList<TParsedTransaction *> list;
    for (int i = 0; i < 1000; ++i)
        list << tx(i, "x");
    // Only the last of the 1000 rows has the 60-character payee, so the payee width check passes
    // only if that row is measured.
    list.last()->SetRawName(QString(60, 'W'));
    model->Fill(list);

    const QFontMetrics metrics{QFont()};
    const QVector<int> widths = model->ColumnWidths(metrics, 50);
    ASSERT_EQ(widths.size(), 39);
    // No column is narrower than its caption needs.
    for (int c = 0; c < 39; ++c)
        EXPECT_GE(widths[c], model->HeaderWidth(c, metrics)) << c;
    // The last row is always in the sample.
    EXPECT_GE(widths[col(tcPayee)], metrics.horizontalAdvance(QString(60, 'W')));
    // A header's width is the caption's text width plus 20 pixels.
    EXPECT_EQ(model->HeaderWidth(col(tcMemo), metrics), metrics.horizontalAdvance("Memo") + 20);
}

} // namespace
