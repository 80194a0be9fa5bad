// Rebuilding the grid with mapping rules works each payee's and category's mapping out once
// for all rows that repeat it: every row must still get exactly what it gets on its own, and
// new rules must never see results of the old ones.

#include "app/reviewgrid/ReviewGridModel.h"

#include "core/model/ParsedTransaction.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct RowValues {
    QString payee, memo, mappedPayee, mappedCategory;
    bool operator==(const RowValues &) const = default;
};

RowValues ValuesOf(const TParsedTransaction &T)
{
    return {T.Payee(), T.Memo(), T.MappedPayee(), T.MappedCategory()};
}

void PrintTo(const RowValues &v, std::ostream *os)
{
    *os << '{' << v.payee.toStdString() << " | " << v.memo.toStdString() << " | " << v.mappedPayee.toStdString()
        << " | " << v.mappedCategory.toStdString() << '}';
}

// Payees and categories that recur in different spellings, so that a result cached for one
// text would be wrong for a neighbour.
struct RowSource {
    const char *name, *memo, *category;
};
const RowSource kRows[] = {
    {"ACME STORE 12", "", "Misc"},        {"acme store 12", "", "Misc"},     {"ACME STORE 12", "", "Food"},
    {"", "POS PURCHASE CORNER CAFE", ""}, {"CORNER CAFE", "coffee", "Food"}, {"Shop 7 Main St", "", "Old"},
    {"SHOP 7 MAIN ST", "x", "old"},       {"ACME STORE 12", "", "Misc"},     {"Other", "", "Old"},
};

ReviewGridOptions Rules(int variant)
{
    ReviewGridOptions o;
    if (variant == 0) {
        o.payeeMapping = {QStringLiteral("ACME*=Acme"), QStringLiteral("SHOP 7=Shop Seven")};
        o.payeeCategoryMapping = {QStringLiteral("CAFE=Dining"), QStringLiteral("ACME=Shopping")};
        o.categoryMapping = {QStringLiteral("Old=New"), QStringLiteral("FOOD*=Groceries")};
    } else {
        o.switchPayeeMemo = true;
        o.payeeMapping = {QStringLiteral("*STORE*=Store")};
        o.categoryMapping = {QStringLiteral("MISC=Household")};
    }
    return o;
}

class ReviewGridRulesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        model.reset();
        FreeProcessWideLists();
    }

    std::unique_ptr<ReviewGridModel> model = std::make_unique<ReviewGridModel>();
};

} // namespace

TEST_F(ReviewGridRulesTest, EveryRowGetsWhatItGetsAloneAndNewRulesStartAfresh)
{
    QList<TParsedTransaction *> list;
    for (const RowSource &r : kRows) {
        auto *T = new TParsedTransaction();
        T->SetRawName(QString::fromLatin1(r.name));
        T->SetRawMemo(QString::fromLatin1(r.memo));
        T->SetRawCategory(QString::fromLatin1(r.category));
        list.append(T);
    }
    model->SetOptions(Rules(0));
    model->Fill(list);
    for (int variant : {0, 1, 0}) {
        model->OptionsChanged(Rules(variant));
        for (int row = 0; row < model->rowCount(); ++row) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " row " << row);
            const TParsedTransaction &inGrid = *model->TransactionAt(row);
            TParsedTransaction alone;
            alone.SetRawName(inGrid.RawName());
            alone.SetRawMemo(inGrid.RawMemo());
            alone.SetRawCategory(inGrid.RawCategory());
            ReviewGridModel::DeriveRowValues(alone, Rules(variant));
            EXPECT_EQ(ValuesOf(inGrid), ValuesOf(alone));
        }
    }
    // Spot checks that the rules did act.
    model->OptionsChanged(Rules(0));
    EXPECT_EQ(model->TransactionAt(0)->MappedPayee(), QStringLiteral("Acme"));
    EXPECT_EQ(model->TransactionAt(0)->MappedCategory(), QStringLiteral("Shopping"));
    EXPECT_EQ(model->TransactionAt(2)->MappedCategory(), QStringLiteral("Groceries"));
    EXPECT_EQ(model->TransactionAt(6)->MappedPayee(), QStringLiteral("Shop Seven MAIN ST"));
    EXPECT_EQ(model->TransactionAt(6)->MappedCategory(), QStringLiteral("New"));
}
