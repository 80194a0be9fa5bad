// Column captions: the English texts, the translation table by text id and the column ids.
#include "core/model/ParsedTransactionColumnNames.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The captions are process-wide and the tests change them, so resetting before and after makes
// each test start from the English texts.
class ColumnNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCaptionTexts(); }
    void TearDown() override { ResetCaptionTexts(); }
};

TEST_F(ColumnNamesTest, EnglishCaptionsStandAtTheirIndexes)
{
    // index is a place in the transaction caption table, and text is the English caption expected
    // there.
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
    // SplitAmountCaption(k) gives the place of the k-th amount caption, and the text counts from
    // 1, so k = 7 reads "Split 8".
    EXPECT_EQ(SplitCaption(SplitAmountCaption(0)), "Split 1");
    EXPECT_EQ(SplitCaption(SplitAmountCaption(7)), "Split 8");
    EXPECT_EQ(SplitCaption(SplitCategoryCaption(0)), "Split Category 1");
    EXPECT_EQ(SplitCaption(SplitCategoryCaption(7)), "Split Category 8");
    EXPECT_EQ(ExtraCaption(0), "Split");
    EXPECT_EQ(ExtraCaption(24), "Category or Transfer/Class");
    // The extra captions are a separate list whose last place is ExtraCaptionCount - 1.
    EXPECT_EQ(ExtraCaption(ExtraCaptionCount - 1), "Amortization: Original loan amount");
}

TEST_F(ColumnNamesTest, NoFieldHasAColumnBeforeTheLayoutIsBuilt)
{
    // Until a layout is built, every transaction and split field reports NoColumnId.
    for (int i = 0; i < TransactionCaptionCount; ++i)
        EXPECT_EQ(TransactionColumnId(i), NoColumnId) << i;
    for (int i = 0; i < SplitCaptionCount; ++i)
        EXPECT_EQ(SplitColumnId(i), NoColumnId) << i;
}

TEST_F(ColumnNamesTest, TranslationReplacesCaptionsByTextId)
{
    // Every id a translation may carry, with the caption it replaces, written down by its place
    // (transaction caption index, or split caption index) and its English text.
    const struct {
        // textId is the translation id, split says whether index refers to the split table or the
        // transaction table, and english is the caption before translation.
        int textId;
        bool split;
        int index;
        const char *english;
    } cases[] = {
        {10017, false, 0, "Row #"},          {10018, false, 2, "Account Name"},
        {10019, false, 6, "Date"},           {10020, false, 20, "In"},
        {10021, false, 21, "Out"},           {10022, false, 24, "Amount"},
        {10023, false, 27, "Notes"},         {10052, false, 36, "FileName"},
        {10053, false, 31, "Unique Trans. ID"}, {10062, false, 30, "Doc/Check #"},
        {10064, false, 33, "DEBIT/CREDIT"},  {10067, false, 3, "Account #"},
        {10068, false, 28, "Balance"},       {10069, false, 29, "Currency"},
        {10070, false, 1, "Account Type"},   {10071, false, 34, "Bank ID"},
        {10073, false, 14, "Memo"},          {10074, false, 37, "Cleared"},
        {10075, false, 38, "Address"},       {10076, false, 40, "Category"},
        {10077, false, 45, "Reimburse"},     {10078, false, 46, "Investment Action"},
        {10079, false, 47, "Security Name"}, {10080, false, 48, "Price"},
        {10081, false, 49, "Quantity of Shares"}, {10082, false, 50, "Commission"},
        {10424, false, 26, "Deposit"},       {10425, false, 25, "Withdrawal"},
        {10426, false, 12, "Name (Payee/r)"}, {10427, false, 32, "Reference"},
        {10428, true, 0, "Split 1"},         {10429, true, 1, "Split 2"},
        {10430, true, 2, "Split 3"},         {10431, true, 3, "Split 4"},
    };
    // The count pins the list at 34 ids, the same size as TranslatableCaptions, so an added id
    // must also be listed here.
    ASSERT_EQ(std::size(cases), 34u);
    // The lambda returns a reference to the stored caption, so it reads exactly what
    // SetCaptionByTextId wrote.
    auto caption = [](bool split, int index) -> QString & {
        return split ? SplitCaption(index) : TransactionCaption(index);
    };
    // Before any translation, each place must hold its English text, which ties each id to the
    // place listed for it.
    for (const auto &c : cases)
        ASSERT_EQ(caption(c.split, c.index), QString::fromLatin1(c.english)) << c.textId;

    // All of them at once, so that an id bound to the wrong caption shows whichever way round.
    for (const auto &c : cases)
        ASSERT_TRUE(SetCaptionByTextId(c.textId, QStringLiteral("T%1").arg(c.textId))) << c.textId;
    // Keys such as "0/12" or "1/0" record each changed place in the split/index form used by the
    // checks below.
    QSet<QString> changed;
    for (const auto &c : cases) {
        // The comparison is done on std::string so that a failure prints both texts.
        EXPECT_EQ(caption(c.split, c.index).toStdString(), "T" + std::to_string(c.textId)) << c.textId;
        EXPECT_EQ(CaptionByTextId(c.textId), QStringLiteral("T%1").arg(c.textId));
        changed.insert(QStringLiteral("%1/%2").arg(c.split).arg(c.index));
    }
    // Every other caption keeps its English text.
    for (int i = 0; i < TransactionCaptionCount; ++i)
        if (!changed.contains(QStringLiteral("0/%1").arg(i)))
            EXPECT_FALSE(TransactionCaption(i).startsWith(QStringLiteral("T1"))) << i << ": " << TransactionCaption(i).toStdString();
    for (int i = 0; i < SplitCaptionCount; ++i)
        if (!changed.contains(QStringLiteral("1/%1").arg(i)))
            EXPECT_FALSE(SplitCaption(i).startsWith(QStringLiteral("T1"))) << "split " << i;
}

TEST_F(ColumnNamesTest, EveryTranslatableCaptionChangesAndTheRestStayEnglish)
{
    const auto &table = TranslatableCaptions();
    ASSERT_EQ(table.size(), 34u);
    QSet<int> ids;
    for (const TranslatableCaption &t : table) {
        // Each text id must appear only once in the table.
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

    // After a translation, reset brings back both transaction and split captions in English.
    ResetCaptionTexts();
    EXPECT_EQ(TransactionCaption(tcAmount), "Amount");
    EXPECT_EQ(SplitCaption(0), "Split 1");
}

} // namespace
