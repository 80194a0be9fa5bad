#include "core/text/MatchHelper.h"
#include "core/text/FnvHash.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchHelperTest, MatchCleansValueAndComparesCandidates)
{
    struct Case { QString value, candidates; bool exact, start; QString extra; bool result; };
    const Case cases[] = {
        {"Debit Purchase", "\"DEBIT PURCHASE\"", true, false, "", true},
        {"Debit Purchase 4411", "\"DEBIT PURCHASE\"", true, false, "", false},
        {"Debit Purchase 4411", "\"DEBIT PURCHASE\"", false, true, "", true},
        {"XX POS PURCHASE", "\"POS PURCHASE\"", false, false, "", true},
        {"XX POS PURCHASE", "\"POS PURCHASE\"", false, true, "", false},
        {"Mobile purchase sign-based", "\"Online Transfer\",\"Mobile Purchase Sign Based\"", true, false, "", true},
        {"ONLINE PAYMENT SERVICES", "PAYMENTS", false, false, "", false},
        {"PAYMENTS DUE", "PAYMENTS", false, false, "", true},
        {"E-MAIL TRANSFER", "\"E-MAIL\"", false, false, "", false},
        {"EMAIL", "\"E-MAIL\"", true, false, "", false},
        {"abc", "", true, false, "abc", true},
        {"abcd", "", true, false, "abc", false},
        {"abcd", "", false, true, "abc", true},
        {"", "", true, false, "", false},
        {"", "\"\"", true, false, "", true},
        {"x", "\"\"", false, false, "", false},
        // Punctuation of the value goes, other marks stay.
        {QString::fromUtf8("(Amazon.com) Mktp™ #12"), "AMAZONCOMMKTP12", true, false, "", true},
        {"a,b", "AB", false, false, "", false},
        {"a+b", "A+B", true, false, "", true},
        // The candidate keeps its punctuation apart from blanks and points.
        {"ATM/DEBIT", "\"ATM/DEBIT\"", true, false, "", false},
        {"Mr. Smith", "\"MR. SMITH\"", true, false, "", true},
        // Per-character upper-casing on both sides, length kept.
        {QString::fromUtf8("Société Générale"), QString::fromUtf8("\"SOCIÉTÉ GÉNÉRALE\""), true, false, "", true},
        {QString::fromUtf8("straße"), QString::fromUtf8("STRAßE"), true, false, "", true},
        {"second one", "\"first\",\"second\"", false, true, "", true},
        {"short s", "SHORTS", true, false, "", true},
        {"payment s", "PAYMENT_S", true, false, "", true},
        {"Payment S and PAYMENT s", "PAYMENT_SANDPAYMENT_S", true, false, "", true},
        {"payments", "PAYMENT_S", false, false, "", false},
        {"big payment-s", "BIGPAYMENTS", true, false, "", true},
        // Upper-casing of a character outside the basic plane; a mark between the halves of a
        // pair goes first, so the halves meet.
        {QString::fromUtf8("\xF0\x90\x90\xA8x"), QString::fromUtf8("\xF0\x90\x90\x80X"), true, false, "", true},
        {QString(QChar(0xD801)) + QChar(u'(') + QChar(0xDC28), QString::fromUtf8("\xF0\x90\x90\x80"), true, false, "", true},
        // The extra value is tried after the list, and only when the list lacks it.
        {"Groceries", "\"FOOD\"", false, true, "groc", true},
        {"Groceries", "\"GROC\"", true, false, "groc", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMatchHelper::Match(c.value, c.candidates, c.exact, c.start, c.extra), c.result)
            << c.value.toStdString() << " vs " << c.candidates.toStdString();
}

TEST(MatchHelperTest, MatchListHandsOutEachCaptionOnce)
{
    const QStringList captions = {"Date", "Amount", "Amount #2"};
    QStringList exclude;
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", &exclude, "", false, false), 1);
    EXPECT_EQ(exclude, QStringList({"AMOUNT"}));
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", &exclude, "", false, false), 2);
    EXPECT_EQ(exclude, QStringList({"AMOUNT", "AMOUNT #2"}));
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", &exclude, "", false, false), -1);

    // A dry call only looks.
    QStringList dryExclude;
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", &dryExclude, "", false, true), 1);
    EXPECT_TRUE(dryExclude.isEmpty());

    // Excluded captions compare without regard to case; no list means nothing is remembered.
    QStringList mixed = {"amount"};
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", &mixed, "", false, false), 2);
    EXPECT_EQ(TMatchHelper::MatchList(captions, "AMOUNT", true, false, "", nullptr, "", false, false), 1);

    // Negative matches skip a caption; the numbered suffix must be a whole number.
    const QStringList more = {"Balance Amount", "Amount Paid", "Ref #A1"};
    EXPECT_EQ(TMatchHelper::MatchList(more, "AMOUNT", false, false, "", nullptr, "BALANCE", true, true), 1);
    EXPECT_EQ(TMatchHelper::MatchList(more, "AMOUNT", false, false, "", nullptr, "PAID", false, true), 0);
    EXPECT_EQ(TMatchHelper::MatchList(more, "REF", true, false, "", nullptr, "", false, true), -1);
    EXPECT_EQ(TMatchHelper::MatchList({"Ref # 7"}, "REF", true, false, "", nullptr, "", false, true), 0);
    EXPECT_EQ(TMatchHelper::MatchList({}, "REF", true, false, "", nullptr, "", false, true), -1);
    EXPECT_EQ(TMatchHelper::MatchList({"Memo"}, "", true, false, "memo", nullptr, "", false, true), 0);
}

TEST(FnvHashTest, HashMaxAndChoice)
{
    struct Case { QString text; const char *hash; };
    const Case cases[] = {
        {"", "2166136261"},
        {"a", "3826002220"},
        {"foobar", "3214735720"},
        // Non-ASCII letters hash as their UTF-8 bytes (c3 a9), not as one UTF-16 unit.
        {QString::fromUtf8("é"), "513665217"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FnvHashText(c.text), QString(c.hash)) << c.text.toStdString();

    EXPECT_EQ(IntMax(-1, 0), 0);
    EXPECT_EQ(IntMax(5, 3), 5);
    EXPECT_EQ(IntMax(-7, -7), -7);
    EXPECT_EQ(IfThenStr(true, "X", ""), QString("X"));
    EXPECT_EQ(IfThenStr(false, "X", "Y"), QString("Y"));
}


} // namespace

TEST(MatchHelperTest, EachCallSeesItsOwnValue)
{
    // Values of one length in a row, the same value again, and a string changed in place
    // between two calls: every answer belongs to the value of its own call.
    const QString list = QStringLiteral("\"BILL PAYMENT\",\"POS PURCHASE\"");
    EXPECT_TRUE(TMatchHelper::Match(QStringLiteral("Bill Payment"), list, true, false));
    EXPECT_FALSE(TMatchHelper::Match(QStringLiteral("Bill Paymenx"), list, true, false));
    EXPECT_TRUE(TMatchHelper::Match(QStringLiteral("Bill Payment"), list, true, false));
    EXPECT_TRUE(TMatchHelper::Match(QStringLiteral("Bill Payment"), list, false, true));
    QString value = QStringLiteral("1 POS PURCHASE");
    EXPECT_FALSE(TMatchHelper::Match(value, list, false, true));
    EXPECT_TRUE(TMatchHelper::Match(value, list, false, false));
    value[2] = QLatin1Char('X');
    EXPECT_FALSE(TMatchHelper::Match(value, list, false, false));
    EXPECT_FALSE(TMatchHelper::Match(QString(), list, false, false));
    EXPECT_FALSE(TMatchHelper::Match(QString(), list, true, false));
}
