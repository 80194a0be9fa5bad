// Payee clean-up, check numbers, value mapping and field remapping.

#include "tests/core/dates/DateTestFixture.h"

#include "core/model/ParsedTransaction.h"
#include "core/payees/PayeeCleanup.h"

namespace {

class PayeeCleanupTest : public DateFixture
{
};

// A text and what the function under test makes of it.
struct TextCase {
    const char *text;
    const char *expected;
};

TEST_F(PayeeCleanupTest, MapValueWildcardForms)
{
    const QStringList rules{"ACME*=Acme", "*CORNER CAFE*=Corner Cafe", "FUEL=Fuel Stop", "*MKT=Market"};
    const TextCase cases[] = {
        {"ACME STORE 12", "Acme"},
        {"THE CORNER CAFE #553", "Corner Cafe"},
        {"FUEL STOP 57444", "Fuel Stop STOP 57444"},
        {"GREEN MKT 12", "Market 12"},
        {"OTHER", "OTHER"},
        {"the corner cafe", "Corner Cafe"}, // names compare without case
        {"my fuel pump", "my Fuel Stop pump"},
        {"BIG ACME", "BIG Acme"},          // trailing star: what precedes the match, then the value
        {"MKT SQUARE", "Market SQUARE"},   // leading star: the value, then what follows the match
    };
    for (const TextCase &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(MapValue(text, rules, text), QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST_F(PayeeCleanupTest, MapValueRuleSelectionAndSkippedLines)
{
    EXPECT_EQ(MapValue("ANYTHING", {"*=Everything"}, "d"), QStringLiteral("Everything"));
    EXPECT_EQ(MapValue("ANYTHING", {"**=Everything"}, "d"), QStringLiteral("Everything"));
    EXPECT_EQ(MapValue("", {"*=Everything"}, "d"), QStringLiteral("Everything"));
    EXPECT_EQ(MapValue("FUEL STOP", {"FUEL=A", "FUEL STOP=B"}, "d"), QStringLiteral("A STOP")) << "first rule wins";
    EXPECT_EQ(MapValue("FUEL STOP", {"=x", "FUEL=", "no equals sign", "  fuel stop  =Gas"}, "d"), QStringLiteral("Gas"));
    EXPECT_EQ(MapValue("FUEL", {"=x", "FUEL="}, "d"), QStringLiteral("d"));
    EXPECT_EQ(MapValue("A", {"A=B=C"}, "d"), QStringLiteral("B=C"));
    EXPECT_EQ(MapValue("text", {}, "default"), QStringLiteral("default"));
    EXPECT_EQ(MapValue("", {"X=Y"}, "default"), QStringLiteral("default"));
}

TEST_F(PayeeCleanupTest, MapValueSplicesFromTheMatchedTextNotFromTheDefault)
{
    // The default is another field: the splice must still take the text around the match.
    const QStringList rules{"*MKT=Market", "ACME*=Acme"};
    EXPECT_EQ(MapValue("GREEN MKT 12", rules, "Groceries"), QStringLiteral("Market 12"));
    EXPECT_EQ(MapValue("BIG ACME STORE", rules, "x"), QStringLiteral("BIG Acme"));
    EXPECT_EQ(MapValue("NOTHING", rules, "Groceries"), QStringLiteral("Groceries"));

    // A category looked up from payee text is the rule's value alone.
    EXPECT_EQ(MapValue("GREEN MKT 12", {"*MKT=Food"}, "", true), QStringLiteral("Food"));
    EXPECT_EQ(MapValue("BIG ACME STORE", {"ACME*=Shopping"}, "", true), QStringLiteral("Shopping"));
    EXPECT_EQ(MapValue("FUEL STOP 1", {"FUEL=Auto"}, "", true), QStringLiteral("Auto"));
    EXPECT_EQ(MapValue("OTHER", {"FUEL=Auto"}, "Misc", true), QStringLiteral("Misc"));
}

TEST_F(PayeeCleanupTest, ExtractPayeeFromBankDescriptions)
{
    const TextCase cases[] = {
        {"POS PURCHASE 1234 CORNER CAFE #0553 SPRINGFIELD", "CORNER CAFE SPRINGFIELD"},
        {"REF NO 12345 JOHN SMITH", "JOHN SMITH"},
        {"ACH DEBIT CITY WATER 866-579-7172", "CITY WATER"},
        {"CHECKCARD 0105 FUEL STOP 57444 RIVERTON TX", "FUEL STOP RIVERTON TX"},
        {"ONLINE TRANSFER TO SAVINGS XXXXXX1234", "SAVINGS"},
        {"JANE DOE", "JANE DOE"},                       // a code word without a code stays
        {"DEBIT CARD PURCHASE", "DEBIT CARD PURCHASE"}, // nothing but removable words: unchanged
        {"POS PURCHASE 10:30P AT WALMART", "WALMART"},
        {"BILL PAYMENT TO Gas Company", "Gas Company"},
        {"01/15/2020 AMAZON MKTPLACE", "AMAZON MKTPLACE"}, // leading date
        {"NETFLIX.COM 12/31/2020", "NETFLIX.COM"},         // trailing date
        {"AMAZON PURCHASES", "AMAZON PURCHASES"},
        {"WALMART PURCHASE", "WALMART"},
        {"VISA DDA PUR AUT 123456 CORNER STORE", "CORNER STORE"},
        {"SHELL OIL 12 MAIN ST", "SHELL OIL 12 MAIN ST"}, // two-character runs in the middle stay
        {"Kiosk \u2022 7 Days", "Kiosk - 7 Days"},
        {"", ""},
        {"   ", "   "},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(ExtractPayee(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(PayeeCleanupTest, PayeeCleanupNeverChangesHowDatesAreRead)
{
    // The leading word is a day-first date: recognising it would confirm "d/m/y".
    ASSERT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_EQ(ExtractPayee(QStringLiteral("31/12/2020 GROCERY OUTLET")), QStringLiteral("GROCERY OUTLET"));
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("STORE 4411 25/12/2020")), QStringLiteral("STORE 4411"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_FALSE(TDateHelper::RescanNeeded());

    // An order confirmed by the statement itself survives the clean-up as well.
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("d/m/y"));
    ExtractPayee(QStringLiteral("12/31/2020 SHOP"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("d/m/y"));
}

TEST_F(PayeeCleanupTest, RemoveBankPhrasesEdges)
{
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("Direct debit to ACME ^ #99")), QStringLiteral("ACME   99"));
    // A first word under eight characters is never taken for a date; at the end only the
    // last ten characters are looked at.
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("1/2/2020 SHOP")), QStringLiteral("SHOP"));
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("1/2/20 SHOP")), QStringLiteral("1/2/20 SHOP"));
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("SHOP 1/2/2020")), QStringLiteral("SHOP 1/2/2020"));
    EXPECT_EQ(RemoveBankPhrases(QStringLiteral("BALANCE 12/31/2020")), QStringLiteral("BALANCE"));
}

TEST_F(PayeeCleanupTest, CheckNumbers)
{
    const TextCase cases[] = {
        {"CHECK # 1234", "1234"},
        {"Cheque No. 000567 paid", "000567"},
        {"CHQ-889", "889"},
        {"CHK 0 12", ""},
        {"PAYMENT FOR CHECK 55", ""},
        {"check 55", "55"},
        {"CHECK 0 CHEQUE 77", "77"}, // the next word is tried on what follows
        {"CHECK NUMBER: 4321", "4321"},
        {"CHECK 12345678901", "12345678901"},
        {"DEPOSIT", ""},
        {"CHECK", ""},
        {"", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(ExtractCheckNumber(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;

    EXPECT_EQ(StripPayeeMarks(QStringLiteral("  *1234^ ")), QStringLiteral("1234"));
    EXPECT_EQ(StripPayeeMarks(QStringLiteral("<A|B>\u2022")), QStringLiteral("AB"));
}

TEST_F(PayeeCleanupTest, RemapTransactionFieldsMovesValuesReadBeforehand)
{
    const auto make = [] {
        auto *t = new TParsedTransaction();
        t->SetPayee(QStringLiteral("Payee"));
        t->SetMemo(QStringLiteral("Memo"));
        t->SetCheckNum(QStringLiteral("101"));
        t->SetRawCategory(QStringLiteral("Food/Trip"));
        return std::unique_ptr<TParsedTransaction>(t);
    };

    auto t = make();
    RemapTransactionFields(t.get(), 0, 0, 0, 0);
    EXPECT_EQ(t->Payee(), QStringLiteral("Payee"));
    EXPECT_EQ(t->Memo(), QStringLiteral("Memo"));
    EXPECT_EQ(t->CheckNum(), QStringLiteral("101"));
    EXPECT_EQ(t->RawCategory(), QStringLiteral("Food /Trip"));

    t = make();
    RemapTransactionFields(t.get(), rfMemo, rfPayee, rfEmpty, 9);
    EXPECT_EQ(t->Payee(), QStringLiteral("Memo"));
    EXPECT_EQ(t->Memo(), QStringLiteral("Payee"));
    EXPECT_EQ(t->CheckNum(), QString());
    EXPECT_EQ(t->RawCategory(), QStringLiteral("Food /Trip")) << "codes above 5 leave the field alone";

    t = make();
    RemapTransactionFields(t.get(), rfCategory, rfCheck, rfKeep, rfPayee);
    EXPECT_EQ(t->Payee(), QStringLiteral("Food /Trip"));
    EXPECT_EQ(t->Memo(), QStringLiteral("101"));
    EXPECT_EQ(t->CheckNum(), QStringLiteral("101"));
    EXPECT_EQ(t->RawCategory(), QStringLiteral("Payee"));

    RemapTransactionFields(nullptr, 1, 2, 3, 4); // nothing to do, no crash
}

// Every word and phrase the clean-up removes, one entry each, in the position where its own
// step removes it: a code word followed by a code, a bank phrase before the payee, a phrase of
// the last step after it (there no code follows the code words inside it).
TEST_F(PayeeCleanupTest, EveryRemovedWordAndPhraseGoes)
{
    const char *const codeWords[] = {
        "REF NO", "PURCHASE-VISA", "VISA DDA PUR AUT", "VISA DDA REF AUT", "VISA DDA PUR", "VISA DDA REF",
        "ACH DEPOSIT", "ACH DEBITT", "TELLER DEPOSIT", "MOBILE DEPOSIT", "CASH WITHDRAWAL", "DDA WITHDRAW AUT",
        "DDA PURCHASE AUT", "VISA DEBIT AUTHORIZATION EXPIRED", "VISA DEBIT AUTHORIZATION",
        "VISA DEBIT PURCHASE", "VISA DEBIT AUTH REVERSAL EXPIRED", "ONLINE BANKING PAYMENT",
        "ONLINE BANKING INTERAC PURCHASE", "ONLINE BANKING PURCHASE", "ONLINE BANKING 3RD PARTY DEPOSIT",
        "ONLINE BANKING THIRD PARTY DEPOSIT", "CONTACTLESS INTERAC PURCHASE", "INTERAC PURCHASE",
        "DEBIT CARD PURCHASE, AUT", "DEBIT CARD PAYMENT, AUT", "DEBIT CARD PURCHASE",
        "PENDING DEBIT PIN PURCHASE", "PENDING MOBILE WALLET AUTHORIZATION", "PENDING MOBILE WALLET PURCHASE",
        "MOBILE PURCHASE SIGN BASED", "MOBILE PURCHASE", "DEBIT POS, AUT", "DIRECT DEPOSIT",
        "RETURNED MERCHANDISE", "POS PURCHASE RECORD NO", "POS PURCHASE W/PIN RECORD NO", "POS PURCHASE",
        "CHECK CRD PURCHASE", "RECURRING CARD PURCHASE", "CARD PURCHASE RETURN", "CARD PURCHASE",
        "PAYPAL TRANSFER", "ONLINE TRANSFER FROM", "ONLINE TRANSFER TO", "ONLINE TRANSFER", "ONLINE PURCHASE",
        "RECURRING TRANSFER FROM", "RECURRING TRANSFER TO", "ONLINE WIRE TRANSFER VIA", "KARTU DEBIT",
        "TRSF E-BANKING DB", "REF. NO.", "ABM DEPOSIT", "ABM WITHDRAWAL", "XXXXXX", "DBT CRD", "CARD NO",
        "DEPOSIT", "MACH ID", "CHECKCARD", "NO.", "AUT", "AT ", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
        "AUG", "SEP", "OCT", "NOV", "DEC", "EUR", "MYR", "GBP", "KRW", "USD", "AUD", "?MCC=", "REF",
    };
    for (const char *w : codeWords)
        EXPECT_EQ(ExtractPayee(QStringLiteral("%1 1234 CORNER CAFE").arg(QLatin1String(w))), "CORNER CAFE") << w;

    const char *const bankPhrases[] = {
        "On-line Banking bill payment to", "DIRECT DEBIT PAYMENT TO", "BILL PAYMENT TO", "TRANSFER REFERENCE",
        "CARD PAYMENT TO", "BILL PAYMENT VIA FASTER PAYMENT TO", "Direct Debit to", "Credit Payment to",
        "Debit Card Purchase at", "Debit Card Purchase,", "Online Bill Payment,",
    };
    for (const char *p : bankPhrases)
        EXPECT_EQ(RemoveBankPhrases(QStringLiteral("%1 CORNER CAFE").arg(QLatin1String(p))), "CORNER CAFE") << p;

    const char *const phrases[] = {
        "*", "VISA DDA PUR", "DDA PURCHASE AUT", "DDA WITHDRAW AUT", "DDA WITHDRAW", "DDA PURCHASE",
        "CCD DEBIT", "WITHDRAWAL DEBIT CARD VISA CHECK", "RECURRING WITHDRAWAL", "CCD DEPOSIT", "ACH DEBIT",
        "ACH CREDIT", "POS DEBIT", "ACH ELECTRONIC DEBIT", "ACH ELECTRONIC CREDIT", "Bill Payment",
        "Incoming wire Transfer", "Incoming Wire Transactions", "Wire From", "ELECTRONIC PMT-WEB",
        "eTransfer Debit", "Store Purchase", "DEBIT CARD PURCHASE", "CARD PURCHASE", "DEBIT PIN PURCHASE",
        "ACH PMT", "Pending DEBIT PURCHASE", "DIRECT DEBIT", "PENDING AUTHORIZATION", "PENDING PIN PURCHASE",
        "PENDING MOBILE WALLET AUTHORIZATION", "ACB CREDIT", "IBANK PAYMENT TO ABSA BANK", "LOAN PAYMENT",
        "CREDIT TRANSFER", "PAYMENT RECEIVED", "PAYMENT FROM", "PAYMENT TO", "CHECKCARD", "CKCD", "XXXX",
        "DEBIT", "CARD", "OUTWARD", "INWARD", "RECEIVED", ")))",
    };
    for (const char *p : phrases)
        EXPECT_EQ(ExtractPayee(QStringLiteral("CORNER CAFE %1").arg(QLatin1String(p))), "CORNER CAFE") << p;

    // Four phrases of the last step never come whole to it at the end of a text: a code word
    // inside them, or a shorter phrase listed before them, takes its part first.
    const TextCase shadowed[] = {
        {"CORNER CAFE VISA DDA REF AUT", "CORNER CAFE AUT"},
        {"CORNER CAFE VISA DDA PUR AUT", "CORNER CAFE AUT"},
        {"CORNER CAFE CARD PURCHASE RETURN", "CORNER CAFE RETURN"},
        {"CORNER CAFE PENDING DEBIT PIN PURCHASE", "CORNER CAFE PENDING"},
    };
    for (const TextCase &c : shadowed)
        EXPECT_EQ(ExtractPayee(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

TEST_F(PayeeCleanupTest, PunctuationAndNoBreakSpaces)
{
    const QString bullet = QString::fromUtf8("Caf\u00e9 \u2022 Bob\u2018s \u00b7 ok\u2019");
    EXPECT_EQ(NormalizePunctuation(bullet), QString::fromUtf8("Caf\u00e9 - Bob's - ok\u2019"));
    EXPECT_EQ(NormalizePunctuation("plain"), QString("plain"));

    struct Case { QString in, out; };
    const Case cases[] = {
        {QString::fromUtf8("1\u00c2\u00a0234"), "1 234"},
        {QString::fromUtf8("a\u00a0b\u00a0"), "a b "},
        // A real Hangul syllable stays.
        {QString::fromUtf8("\uc2a0"), QString::fromUtf8("\uc2a0")},
        // "Â" without a following no-break space stays.
        {QString::fromUtf8("\u00c2x\u00c2"), QString::fromUtf8("\u00c2x\u00c2")},
        {QString::fromUtf8("\u00c2\u00c2\u00a0"), QString::fromUtf8("\u00c2 ")},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceNonBreakingSpaces(c.in), c.out) << c.in.toStdString();
}

} // namespace
