// Format detection: separator, caption line, header test, row signatures and column mapping.

#include <gtest/gtest.h>

#include "core/csv/CSVParser.h"
#include "core/dates/RegionalSettings.h"
#include "tests/core/csv/CSVTestSupport.h"

namespace {

class CSVDetectionTest : public CSVTest
{
protected:
    static QStringList Text(const QString &text) { return text.split(QLatin1Char('\n')); }

    // Detection of a text with a header on line 1.
    static TCSVConfig Detect(const QString &text)
    {
        TCSVConfig c;
        DetectCSVConfig(Text(text), TDateHelper::GetCurrentDateFormat(), c);
        return c;
    }
};

TEST_F(CSVDetectionTest, SeparatorWithMostFieldsWinsAndTheListSeparatorWinsTies)
{
    QStringList semicolons;
    for (int i = 0; i < 25; ++i)
        semicolons.append(QStringLiteral("a;b;c"));
    EXPECT_EQ(DetectCSVSeparator(semicolons, ','), QChar(';'));
    EXPECT_EQ(DetectCSVSeparator({QStringLiteral("a,b;c")}, ','), QChar(','));
    EXPECT_EQ(DetectCSVSeparator({QStringLiteral("a,b;c")}, ';'), QChar(';'));
    EXPECT_EQ(DetectCSVSeparator({QStringLiteral("a\tb\tc|d")}, ','), QChar('\t'));
    EXPECT_EQ(DetectCSVSeparator({}, ':'), QChar(':'));
    // The filler some exports put between sections does not count.
    EXPECT_EQ(DetectCSVSeparator({QStringLiteral("x; ; ; ; ,y,z")}, ';'), QChar(','));
}

TEST_F(CSVDetectionTest, PreferredSeparatorMovesToTheFrontForGood)
{
    EXPECT_EQ(CSVSeparators(), (QList<QChar>{',', '\t', ';', '|'}));
    EXPECT_EQ(CSVSeparatorsPreferring(';'), (QList<QChar>{';', ',', '\t', '|'}));
    EXPECT_EQ(CSVSeparatorsPreferring(':'), (QList<QChar>{':', ';', ',', '\t', '|'}));
    EXPECT_EQ(CSVSeparators(), (QList<QChar>{':', ';', ',', '\t', '|'}));
    EXPECT_EQ(CSVSeparatorsPreferring(':').size(), 5);
}

TEST_F(CSVDetectionTest, FindsTheCaptionLine)
{
    struct Case {
        QString text;
        int index;
    };
    const Case cases[] = {
        {QStringLiteral("Relevé\nDate;Libellé;Montant(EUROS);Montant(FRANCS)\n01/02/2020;x;1;2"), 1},
        {QStringLiteral("Statement\nPeriod January\nDate,Description,Amount\n01/02/2024,Coffee,-3.00"), 2},
        // A line whose first field is a date is never the caption line.
        {QStringLiteral("x\n01/02/2020,Date,Amount,Balance,Memo\n01/03/2020,a,1.00,2.00,b"), 0},
        // "TOTAL:" lines are skipped, "TOTALS" lines are not.
        {QStringLiteral("x\nTOTAL: Date,Amount,Balance,Memo\nx,y"), 0},
        {QStringLiteral("x\nTOTALS,Date,Amount,Balance\nx,y"), 1},
        {QStringLiteral("x\nOpening balance,Date,Amount,Memo\nx,y"), 0},
        // Only a line that begins with an opening balance is skipped.
        {QStringLiteral("Statement\nDate,Description,Opening Balance,Amount\n01/02/2024,x,1.00,2.00"), 1},
        // Two keywords are not enough for a caption line, three are.
        {QStringLiteral("x\nDate,Memo\n01/02/2024,Coffee"), 0},
        {QStringLiteral("x\nDate,Memo,Amount\n01/02/2024,Coffee,1.00"), 1},
        // A line of a number or text and a date, followed by a dated line: data starts there.
        {QStringLiteral("Statement,01/31/2024\n01/02/2024,Coffee,-3.00\n01/03/2024,Tea,-2.00"), 1},
        {QStringLiteral("no captions here\n1,2,3"), 0},
        {QString(), 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FindCSVHeaderLine(Text(k.text), QLatin1Char(k.text.contains(';') ? ';' : ',')), k.index)
            << k.text.toStdString();
}

TEST_F(CSVDetectionTest, HeaderTestRefusesNumberLikeFields)
{
    struct Case {
        QString line;
        bool header;
    };
    const Case cases[] = {
        {QStringLiteral("Date,Memo,Amount"), true},
        {QStringLiteral("01/02/2024,Coffee,-3.00"), false},
        {QStringLiteral("Memo,(12.00)"), false},
        {QStringLiteral("Memo,-"), false},
        {QStringLiteral("Memo,2024 total"), true},
        {QStringLiteral(",,,"), false},
        {QStringLiteral("   "), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(CSVHasHeader({k.line}, ',', 1), k.header) << k.line.toStdString();
    EXPECT_FALSE(CSVHasHeader({QStringLiteral("Date,Memo")}, ',', 2));
}

TEST_F(CSVDetectionTest, RowSignatureClassifiesEveryField)
{
    QString sig;
    CSVRowSignature({QStringLiteral("01/02/2024"), QStringLiteral(" 12.50 "), QStringLiteral("12"), QStringLiteral("12.0"),
                     QStringLiteral("abc"), QString()},
                    QStringLiteral("E"), sig);
    EXPECT_EQ(sig, QStringLiteral("DFNFSE"));
    RegionalSettings german = RegionalSettings::enUS();
    german.decimalSeparator = ',';
    RegionalSettings::set(german);
    CSVRowSignature({QStringLiteral("12,00"), QStringLiteral("7")}, QStringLiteral("-"), sig);
    EXPECT_EQ(sig, QStringLiteral("FN"));
}

TEST_F(CSVDetectionTest, CaptionsMapColumns)
{
    TCSVConfig c = Detect(QStringLiteral("Date,Memo,Debit,Credit\n01/02/2024,x,1.00,"));
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Debit"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Credit"));
    EXPECT_TRUE(c.AmountField.isEmpty());

    // A lone debit column is the amount column.
    c = Detect(QStringLiteral("Date,Withdrawals,Balance\n01/02/2024,1.00,2.00"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Withdrawals"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());
    EXPECT_EQ(c.BalanceField, QStringLiteral("Balance"));

    // "Payment Method" is excluded from the captions; "Payment" is the debit column, hence the
    // amount. (The cells may still make the excluded column the memo.)
    const QStringList payment = Text(QStringLiteral("Date,Payment Method,Payment\n01/02/2024,Card,1.00"));
    InitCSVConfig(c);
    DetectCSVColumnsByHeader(payment, c);
    EXPECT_EQ(c.AmountField, QStringLiteral("Payment"));
    QStringList mapped;
    MappedCSVColumns(c, mapped);
    EXPECT_EQ(mapped, (QStringList{QStringLiteral("Date"), QStringLiteral("Payment")}));

    c = Detect(QStringLiteral("Date,Item Category,Item,Amount\n01/02/2024,a,b,1.00"));
    EXPECT_TRUE(c.CategoryField.isEmpty());
    EXPECT_EQ(c.InvItemFIeld, QStringLiteral("Item"));

    c = Detect(QStringLiteral("Date,Name,Gross,Fee,Net\n01/02/2024,a,10.00,-0.50,9.50"));
    EXPECT_EQ(c.Split1Field, QStringLiteral("Gross"));
    EXPECT_EQ(c.Split2Field, QStringLiteral("Fee"));
    EXPECT_EQ(c.NameField, QStringLiteral("Name"));
    c = Detect(QStringLiteral("Date,Name,Gross,Amount\n01/02/2024,a,10.00,9.50"));
    EXPECT_TRUE(c.Split1Field.isEmpty());

    // Cyrillic and Spanish captions.
    c = Detect(QStringLiteral("Дата;Описание;Сумма;Валюта\n01.02.2024;x;1,00;RUB"));
    EXPECT_EQ(c.DateField, QStringLiteral("Дата"));
    EXPECT_EQ(c.CurrencyField, QStringLiteral("Валюта"));
    c = Detect(QStringLiteral("Fecha,Descripción,Cargos,Abonos\n01/02/2024,x,1.00,"));
    EXPECT_EQ(c.DateField, QStringLiteral("Fecha"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Descripción"));
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Cargos"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Abonos"));
}

// The fields the caption step alone gives a header line, as "field=caption" joined by blanks.
QString HeaderMapping(const QString &header)
{
    TCSVConfig c;
    InitCSVConfig(c);
    DetectCSVColumnsByHeader({header}, c);
    QStringList parts;
    const struct {
        const char *name;
        const QString &value;
    } fields[] = {
        {"date", c.DateField},       {"memo", c.MemoField},       {"name", c.NameField},
        {"amount", c.AmountField},   {"in", c.AmountInField},     {"out", c.AmountOutField},
        {"balance", c.BalanceField}, {"check", c.CheckField},     {"category", c.CategoryField},
    };
    for (const auto &f : fields)
        if (!f.value.isEmpty())
            parts << QString::fromLatin1(f.name) + QLatin1Char('=') + f.value;
    return parts.join(QLatin1Char(' '));
}

// The caption step on its own, where looking at the cells afterwards would hide what it missed.
TEST_F(CSVDetectionTest, CaptionStepAloneMapsEachColumn)
{
    const struct {
        const char *header;
        const char *mapping;
    } cases[] = {
        // Plural captions found by their debit and credit words.
        {"Date,Description,Withdrawals,Deposits,Balance",
         "date=Date memo=Description in=Deposits out=Withdrawals balance=Balance"},
        // The second pass wants a caption that begins with a keyword: "Transaction Credit" begins
        // with a memo word, and only contains a credit word.
        {"Date,Transaction Credit", "date=Date memo=Transaction Credit"},
        // Once a debit or credit column is found the amount target is not tried; the lone debit
        // column then becomes the amount column.
        {"Date,Memo,Debit,Amount", "date=Date memo=Memo amount=Debit"},
        // A caption that begins with a date word but holds a debit word is never the date column.
        {"Booking Date,Trans Debit,Description", "date=Booking Date memo=Description amount=Trans Debit"},
        // "Payment Method" is excluded before any target looks at it.
        {"Date,Payment Method,Amount", "date=Date amount=Amount"},
        {"Date,Payment Method,Payment", "date=Date amount=Payment"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeaderMapping(QString::fromUtf8(c.header)).toStdString(), std::string(c.mapping)) << c.header;
}

TEST_F(CSVDetectionTest, ContentMapsHeaderlessColumns)
{
    TCSVConfig c = Detect(QStringLiteral("12/25/2023,Coffee at the corner,-12.34\n12/26/2023,Tea,-2.00"));
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Field2"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
    EXPECT_FALSE(c.ReadyWithoutReview); // the rows never took every column

    // Money out and money in never on the same row: the column first seen is money out.
    c = Detect(QStringLiteral("01/02/2024,Coffee,3.00,\n01/03/2024,Salary,,100.00\n01/04/2024,Tea,2.00,"));
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Field3"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Field4"));

    // Two text columns equally long on every row: the first one is the memo.
    c = Detect(QStringLiteral("01/02/2024,Coffee,Bakery,-3.00\n01/03/2024,Tea,Shop,-2.00"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Field2"));
    c = Detect(QStringLiteral("01/02/2024,Coffee,Bakery2,-3.00"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Field3")) << "a longer text wins";

    // A cleared mark and a currency code.
    c = Detect(QStringLiteral("01/02/2024,*,USD,Coffee,3.00"));
    EXPECT_EQ(c.ClearedField, QStringLiteral("Field2"));
    EXPECT_TRUE(c.CurrencyField.isEmpty());
    EXPECT_EQ(c.MemoField, QStringLiteral("Field4"));
}

TEST_F(CSVDetectionTest, TypeColumnStaysOnlyWithDebitCreditMarks)
{
    TCSVConfig c = Detect(QStringLiteral("Date,Type,Amount\n01/02/2024,DR,1.00\n01/03/2024,CR,2.00"));
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    c = Detect(QStringLiteral("Date,Type,Amount,Memo\n01/02/2024,POS,1.00,x\n01/03/2024,DR,2.00,y"));
    EXPECT_TRUE(c.ColumnTypeField.isEmpty());
    // Once every column is taken the rows are no longer looked at.
    c = Detect(QStringLiteral("Date,Type,Amount\n01/02/2024,DR,1.00\n01/03/2024,POS,2.00"));
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    // Without a header, a debit/credit word next to an amount makes the type column.
    c = Detect(QStringLiteral("01/02/2024,1.00,DR\n01/03/2024,2.00,CR"));
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Field3"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field2"));
    EXPECT_FALSE(c.ReadyWithoutReview);
    // Rows that give every column a field are ready without review.
    c = Detect(QStringLiteral("01/02/2024,*\n01/03/2024,*"));
    EXPECT_EQ(c.ClearedField, QStringLiteral("Field2"));
    EXPECT_TRUE(c.ReadyWithoutReview);
}

TEST_F(CSVDetectionTest, EmptyTextGivesTheDefaults)
{
    TCSVConfig c;
    DetectCSVConfig({}, QStringLiteral("d/m/y"), c);
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_FALSE(c.ReadyWithoutReview);
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
    QStringList mapped;
    MappedCSVColumns(c, mapped);
    EXPECT_TRUE(mapped.isEmpty());
}

} // namespace
