// Column captions: the English texts, the translation table by text id and the column ids.
#include "core/model/ParsedTransactionColumnNames.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

class ColumnNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCaptionTexts(); }
    void TearDown() override { ResetCaptionTexts(); }
};

TEST_F(ColumnNamesTest, EnglishCaptionsStandAtTheirIndexes)
{
    const struct {
        int index;
        const char *text;
    } cases[] = {
        {tcRowNumber, "Row #"},
        {tcParentAccountNumber, "Parent Acc. #"},
        {tcPayee, "Name (Payee/r)"},
        {tcOriginalDescription, "Original Description"},
        {tcEntryNo, "Entry No."},
        {tcIsAdjustment, "Is adjustment?"},
        {tcBillable, "Billable?"},
        {tcCheckNum, "Doc/Check #"},
        {tcUniqueTransId, "Unique Trans. ID"},
        {tcDebitCredit, "DEBIT/CREDIT"},
        {tcFileName, "FileName"},
        {tcTransType, "TransType"},
        {tcQuantity, "Quantity of Shares"},
        {tcFiOrg, "FI_ORG"},
        {tcIntuBid, "Intu_BID"},
        {tcInvItem, "Inv.Item"},
        {tcSecurityId, "Security ID"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransactionCaption(c.index), QString::fromLatin1(c.text)) << c.index;

    EXPECT_EQ(RateCaption(), "Rate");
    EXPECT_EQ(SplitCaption(SplitAmountCaption(0)), "Split 1");
    EXPECT_EQ(SplitCaption(SplitAmountCaption(7)), "Split 8");
    EXPECT_EQ(SplitCaption(SplitCategoryCaption(0)), "Split Category 1");
    EXPECT_EQ(SplitCaption(SplitCategoryCaption(7)), "Split Category 8");
    EXPECT_EQ(ExtraCaption(0), "Split");
    EXPECT_EQ(ExtraCaption(24), "Category or Transfer/Class");
    EXPECT_EQ(ExtraCaption(ExtraCaptionCount - 1), "Amortization: Original loan amount");
}

TEST_F(ColumnNamesTest, NoFieldHasAColumnBeforeTheLayoutIsBuilt)
{
    for (int i = 0; i < TransactionCaptionCount; ++i)
        EXPECT_EQ(TransactionColumnId(i), NoColumnId) << i;
    for (int i = 0; i < SplitCaptionCount; ++i)
        EXPECT_EQ(SplitColumnId(i), NoColumnId) << i;
}

TEST_F(ColumnNamesTest, TranslationReplacesCaptionsByTextId)
{
    const struct {
        int textId;
        bool split;
        int index;
    } cases[] = {
        {10017, false, tcRowNumber},  {10018, false, tcAccountName},  {10022, false, tcAmount},
        {10023, false, tcNotes},      {10053, false, tcUniqueTransId}, {10071, false, tcBankId},
        {10082, false, tcCommission}, {10424, false, tcDeposit},      {10425, false, tcWithdrawal},
        {10426, false, tcPayee},      {10427, false, tcReference},    {10428, true, 0},
        {10431, true, 3},
    };
    for (const auto &c : cases) {
        const QString translated = QStringLiteral("T%1").arg(c.textId);
        ASSERT_TRUE(SetCaptionByTextId(c.textId, translated)) << c.textId;
        EXPECT_EQ(c.split ? SplitCaption(c.index) : TransactionCaption(c.index), translated) << c.textId;
        EXPECT_EQ(CaptionByTextId(c.textId), translated);
    }
}

TEST_F(ColumnNamesTest, EveryTranslatableCaptionChangesAndTheRestStayEnglish)
{
    const auto &table = TranslatableCaptions();
    ASSERT_EQ(table.size(), 34u);
    QSet<int> ids;
    for (const TranslatableCaption &t : table) {
        EXPECT_FALSE(ids.contains(t.textId)) << "duplicate id " << t.textId;
        ids.insert(t.textId);
        EXPECT_EQ(CaptionByTextId(t.textId), QString::fromLatin1(t.englishText));
        EXPECT_TRUE(SetCaptionByTextId(t.textId, QStringLiteral("x") + QString::number(t.textId)));
    }
    // Captions without a text id keep their English text after a translation.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(SplitCaption(SplitAmountCaption(k)), QStringLiteral("Split %1").arg(k + 1));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(SplitCaption(SplitCategoryCaption(k)), QStringLiteral("Split Category %1").arg(k + 1));
    EXPECT_EQ(TransactionCaption(tcTags), "Tags");
    EXPECT_EQ(TransactionCaption(tcTicker), "Ticker");
    EXPECT_EQ(TransactionCaption(tcSecurityId), "Security ID");
    EXPECT_EQ(RateCaption(), "Rate");

    // An id that names no caption changes nothing.
    EXPECT_FALSE(SetCaptionByTextId(10024, "nothing"));
    EXPECT_TRUE(CaptionByTextId(10024).isEmpty());

    ResetCaptionTexts();
    EXPECT_EQ(TransactionCaption(tcAmount), "Amount");
    EXPECT_EQ(SplitCaption(0), "Split 1");
}

} // namespace
