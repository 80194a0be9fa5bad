// The CSV reader: splitting, column names, rows into transactions and the rules around them.

#include <gtest/gtest.h>

#include <cmath>

#include "core/csv/CSVParser.h"
#include "core/dates/Clock.h"
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/text/TextUtils.h"
#include "tests/core/csv/CSVTestSupport.h"

namespace {

// The header and list members collect what Read passes to ParseCSVStatement. Within one test they
// keep growing across calls, so tests with several cases clear them between cases.
class CSVParserTest : public CSVTest
{
protected:
    // A profile with a header on line 1 and the given separator.
    static TCSVConfig Profile(QChar separator = ',')
    {
        // InitCSVConfig sets every field to its default before the separator is overridden.
        TCSVConfig c;
        InitCSVConfig(c);
        c.CFieldSeparator = separator;
        return c;
    }

    // The same with the columns "Date" and "Amount" mapped.
    static TCSVConfig DateAmountProfile()
    {
        TCSVConfig c = Profile();
        c.DateField = QStringLiteral("Date");
        c.AmountField = QStringLiteral("Amount");
        return c;
    }

    // Reads text (lines split at "\n") and keeps what was added.
    int Read(const QString &text, const TCSVConfig &c)
    {
        // A trailing "\n" in the text yields a last empty line, which the reader treats like any
        // other blank line.
        QStringList lines = text.split(QLatin1Char('\n'));
        return ParseCSVStatement(lines, c, &header, &list, nullptr, nullptr, QString());
    }

    QStringList header;
    QList<TParsedTransaction *> list; // owned by their accounts
};

// A repeatable random sequence for generated cases.
struct RandomSequence {
    // The whole state of the generator. A fixed starting seed makes every run draw the same cases,
    // so a failure can be reproduced.
    quint32 seed;
    quint32 operator()()
    {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32. From seed 99 the next
        // seed is 99 * 1664525 + 1013904223 = 1178692198.
        seed = seed * 1664525u + 1013904223u;
        // Only the upper 24 bits are returned, because the low bits of such a generator repeat
        // with short periods. From the seed above it returns 1178692198 >> 8 = 4604266.
        return seed >> 8;
    }
};

// Wraps SplitCSVLine, which fills a list passed in, so that cases can compare its result directly.
QStringList Split(const QString &line, QChar separator = ',')
{
    QStringList f;
    SplitCSVLine(line, f, separator);
    return f;
}

TEST_F(CSVParserTest, SplitsLinesAsSpreadsheetsWriteThem)
{
    struct Case {
        QString line;
        QChar separator;
        QStringList fields;
    };
    // Quoted separators stay inside their field, and a doubled quote becomes one quote. A trailing
    // separator adds an empty last field. A line quoted as a whole is unwrapped and then split.
    // Blanks, including the no-break space 0xA0, are trimmed from each field. An empty line gives
    // no fields at all.
    const Case cases[] = {
        {QStringLiteral("a,\"b,c\",d"), ',', {"a", "b,c", "d"}},
        {QStringLiteral("a,\"x\"\"y\",d"), ',', {"a", "x\"y", "d"}},
        {QStringLiteral("a,b,"), ',', {"a", "b", ""}},
        {QStringLiteral("\"a,b,c\""), ',', {"a", "b", "c"}},
        {QStringLiteral("  a , b  "), ',', {"a", "b"}},
        {QStringLiteral("a;\"\"\"q\"\"\";c"), ';', {"a", "q", "c"}},
        {QStringLiteral("a\xA0,b"), ',', {"a", "b"}},
        // The no-break space as a misread UTF-8 pair leaves one unit behind: a blank too.
        {QStringLiteral("a") + QChar(0xC2A0) + QStringLiteral("b,c"), ',', {"a b", "c"}},
        // A tab separator at either end of the line keeps its empty cell.
        {QStringLiteral("\tb\tc"), '\t', {"", "b", "c"}},
        {QStringLiteral("a\tb\t"), '\t', {"a", "b", ""}},
        {QStringLiteral("\t\t5.00"), '\t', {"", "", "5.00"}},
        // A doubled quote that ends the line still ends the field.
        {QStringLiteral("a,\"x\"\""), ',', {"a", "x\""}},
        {QString(), ',', {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(Split(k.line, k.separator), k.fields) << k.line.toStdString();
}

TEST_F(CSVParserTest, RowsEndAtLineBreaksOutsideQuotedFields)
{
    struct Case {
        const char *what;
        QString text;
        QStringList rows;
    };
    // A quoted field opened after "a," and followed by exactly MaxLineBreaksInCSVField breaks.
    // tooMany adds one more break, so the opening quote no longer counts as opening a field:
    // tooManyRows ends a row at every break.
    const QString manyBreaks = QStringLiteral("a,\"x") + QStringLiteral("\ny").repeated(MaxLineBreaksInCSVField);
    const QString tooMany = manyBreaks + QStringLiteral("\nz\",1\nb,2");
    QStringList tooManyRows{QStringLiteral("a,\"x")};
    for (int k = 0; k < MaxLineBreaksInCSVField; ++k)
        tooManyRows.append(QStringLiteral("y"));
    tooManyRows << QStringLiteral("z\",1") << QStringLiteral("b,2");
    const Case cases[] = {
        {"plain lines, every kind of break", QStringLiteral("a,1\r\nb,2\rc,3\nd,4\n"), {"a,1", "b,2", "c,3", "d,4"}},
        {"blank lines stay, no trailing row", QStringLiteral("a\n\nb\r\n\r\n"), {"a", "", "b", ""}},
        {"a quoted line break", QStringLiteral("01/02/2024,\"Line one\r\nLine two\",-12.50\r\nx,y"),
         {"01/02/2024,\"Line one\r\nLine two\",-12.50", "x,y"}},
        {"quoted breaks after every separator", QStringLiteral("\"a\nb\";\"c\rd\"\t\"e\r\nf\"|\" \ng\"\nnext"),
         {"\"a\nb\";\"c\rd\"\t\"e\r\nf\"|\" \ng\"", "next"}},
        {"blanks before the opening quote", QStringLiteral("a,  \"b\nc\",1\nd"), {"a,  \"b\nc\",1", "d"}},
        {"doubled quotes inside", QStringLiteral("a,\"say \"\"hi\"\"\nthere\",1\nb"), {"a,\"say \"\"hi\"\"\nthere\",1", "b"}},
        {"inch marks are text", QStringLiteral("TV 12\",5.00\nok,1\nTV 14\",6.00\n"), {"TV 12\",5.00", "ok,1", "TV 14\",6.00"}},
        {"an unclosed quote ends its row at its line", QStringLiteral("a,1\nb,\"open\nc,2\nd,3"), {"a,1", "b,\"open", "c,2", "d,3"}},
        {"an unclosed quote on the last line", QStringLiteral("a,1\nb,\"open"), {"a,1", "b,\"open"}},
        {"a stray quote before a quoted field", QStringLiteral("a,\"x\nb,\"y\nz\",1\nc"), {"a,\"x\nb,\"y", "z\",1", "c"}},
        {"as many breaks as a field may hold", manyBreaks + QStringLiteral("\",1\nb"), {manyBreaks + QStringLiteral("\",1"), "b"}},
        {"one break too many: a stray quote", tooMany, tooManyRows},
        {"nothing", QString(), {}},
    };
    // The cases check that \r\n, \r and \n all end rows, and that a break inside a properly closed
    // quoted field does not. A quote that stays unclosed, or that would span too many breaks, is
    // treated as text.
    for (const Case &k : cases)
        EXPECT_EQ(SplitCSVRows(k.text), k.rows) << k.what;

    // Random texts of quotes, separators and line breaks: the rows hold every character, and
    // the breaks between them are the text's own.
    const QString alphabet = QStringLiteral("\"\",, ;a1\r\n\n");
    RandomSequence next{99u};
    // Turns every kind of break into "\n", so the comparison does not depend on which break ended
    // a row.
    auto oneBreak = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = int(next() % 200);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(qsizetype(next() % quint32(alphabet.size())));
        const QStringList rows = SplitCSVRows(text);
        QString joined = oneBreak(rows.join(QLatin1Char('\n')));
        const QString whole = oneBreak(text);
        // A break that ends the text produces no trailing empty row, so one is added back to the
        // joined rows before comparing. A text that gives no rows must itself be empty.
        if (!rows.isEmpty() && whole.endsWith(QLatin1Char('\n')))
            joined += QLatin1Char('\n');
        EXPECT_EQ(joined, whole) << text.toStdString();
    }

    // A text of stray quotes only ends in time and loses nothing.
    const QString quotes = QStringLiteral("\"\n").repeated(20000) + QStringLiteral(",\"") + QStringLiteral("\n").repeated(20000);
    const QStringList rows = SplitCSVRows(quotes);
    EXPECT_EQ(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'), quotes);
}

TEST_F(CSVParserTest, AQuotedFieldOverSeveralLinesIsOneRowWithItsAmount)
{
    // Three rows: the header, one row whose quoted field holds a \r\n, and a plain row.
    QStringList rows = SplitCSVRows(QStringLiteral("Date,Description,Amount\r\n"
                                                   "01/02/2024,\"Line one\r\nLine two\",-12.50\r\n"
                                                   "01/03/2024,Coffee,-4.00\r\n"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(ParseCSVStatement(rows, DateAmountProfile(), &header, &list, nullptr, nullptr, QString()), 2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_DOUBLE_EQ(list.at(0)->Amount(), -12.50);
    // When that row is split into fields, the break inside the quoted field becomes a single
    // space.
    EXPECT_EQ(Split(rows.at(1)), QStringList({"01/02/2024", "Line one Line two", "-12.50"}));
    EXPECT_DOUBLE_EQ(list.at(1)->Amount(), -4.00);
}

TEST_F(CSVParserTest, NamesColumnsFromTheHeaderLine)
{
    struct Case {
        QString text;
        bool hasHeader;
        int startLine;
        QStringList names;
    };
    // A repeat takes its 0-based position as its suffix: in "Date,Amount,Amount" the third column
    // becomes "Amount2". An empty caption gets "Field" plus its 1-based position, here "Field2".
    // Names in the case "A2,A,A" show that a suffix already in use is passed over, giving "A3".
    const Case cases[] = {
        {QStringLiteral("Date,Amount,Amount\n1,2,3"), true, 1, {"Date", "Amount", "Amount2"}},
        {QStringLiteral("A,A,A"), true, 1, {"A", "A1", "A2"}},
        {QStringLiteral("Date,,Memo"), true, 1, {"Date", "Field2", "Memo"}},
        {QStringLiteral("x,y\n1,2"), false, 1, {"Field1", "Field2"}},
        // Wider data rows add names, provided two lines follow the header.
        {QStringLiteral("Date,Memo,Amount\n1,2,3,4,5\n1,2,3,4,5"), true, 1, {"Date", "Memo", "Amount", "Field4", "Field5"}},
        {QStringLiteral("Date,Memo,Amount\n1,2,3,4,5"), true, 1, {"Date", "Memo", "Amount"}},
        {QStringLiteral("Bank statement\nDate,Memo\n1,2"), true, 2, {"Date", "Memo"}},
        // A renamed repeat never takes a name another column has.
        {QStringLiteral("A2,A,A"), true, 1, {"A2", "A", "A3"}},
        {QStringLiteral("Amount,amount ,Amount"), true, 1, {"Amount", "amount1", "Amount2"}},
        {QStringLiteral("A,A,A1"), true, 1, {"A", "A2", "A1"}},
        {QStringLiteral("A,A,A1,A1"), true, 1, {"A", "A2", "A1", "A13"}},
    };
    for (const Case &k : cases) {
        TCSVConfig c = Profile();
        c.CHasHeader = k.hasHeader;
        c.StartLine = k.startLine;
        QStringList names;
        EXPECT_TRUE(GetCSVColumnNames(k.text.split(QLatin1Char('\n')), names, c)) << k.text.toStdString();
        EXPECT_EQ(names, k.names) << k.text.toStdString();
    }
    // StartLine 3 points past the two given lines, so the call fails and clears names, which held
    // "old".
    TCSVConfig c = Profile();
    c.StartLine = 3;
    QStringList names{QStringLiteral("old")};
    EXPECT_FALSE(GetCSVColumnNames({QStringLiteral("a,b"), QStringLiteral("1,2")}, names, c));
    EXPECT_TRUE(names.isEmpty());
}

// Renaming as it was first written: every pair of columns, each renamed name tried against every
// column. Slow (quadratic in the columns) but plainly right; the renaming in use must give the
// same names.
QStringList RenamedByEveryPair(QStringList Names)
{
    // Two names are the same if they match after trimming, ignoring case; "amount " therefore
    // repeats "Amount".
    auto sameName = [](const QString &a, const QString &b) { return Trim(a).compare(Trim(b), Qt::CaseInsensitive) == 0; };
    auto isUnique = [&Names, &sameName](qsizetype at, const QString &name) {
        for (qsizetype k = 0; k < Names.size(); ++k)
            if (k != at && sameName(Names.at(k), name))
                return false;
        return true;
    };
    // For every column i, each later column that matches it is renamed. The new name is the
    // column's own text followed by a number; the number starts at the column's position c and
    // climbs until no other column, renamed or not, has that name. Example "A,A,A1": column 1
    // tries "A1", which column 2 already has, so it becomes "A2".
    for (qsizetype i = 0; i < Names.size(); ++i) {
        for (qsizetype c = i + 1; c < Names.size(); ++c) {
            if (!sameName(Names.at(c), Names.at(i)))
                continue;
            // The base is the column's own text, blanks included, not a trimmed form.
            const QString base = Names.at(c);
            qsizetype number = c;
            QString renamed = base + QString::number(number);
            while (!isUnique(c, renamed))
                renamed = base + QString::number(++number);
            Names[c] = renamed;
        }
    }
    return Names;
}

TEST_F(CSVParserTest, RepeatedNamesAreRenamedAsEveryPairWouldRenameThem)
{
    // Names that repeat, differ only in case or blanks, fold alike (sigma, sharp s), and collide
    // with the names renaming makes ("A1", "a12"), at every width up to 80 columns.
    const QStringList bases = {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("B"),
                               QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral("A 1"),
                               QStringLiteral(" A"), QStringLiteral("A "), QStringLiteral("Field"),
                               QString(), QStringLiteral("\u00DF"), QStringLiteral("\u1E9E"),
                               QStringLiteral("\u03A3"), QStringLiteral("\u03C3"), QStringLiteral("\u03C2"),
                               QStringLiteral("\U00010400"), QStringLiteral("\U00010428")};
    // Fixed headers first: one name with and without a trailing blank (their renamed names differ),
    // and renamed names that meet names further right.
    const QList<QStringList> fixed = {
        {"a", "A ", "A", "A 1"},
        {"A", "A", "A1", "A1", "A2", "A13"},
        {"x", "X", "x ", " x", "X1", "x 2", "x3"},
    };
    // Each fixed header is compared with the quadratic model above; the label joins the names with
    // "|" so blank and empty names remain visible.
    for (const QStringList &names : fixed) {
        QStringList renamed = names;
        RenameRepeatedCSVColumns(renamed);
        EXPECT_EQ(renamed, RenamedByEveryPair(names)) << names.join(QLatin1Char('|')).toStdString();
    }
    // Widths run from 0 to 80 columns, and names are drawn from the bases, including case-folding
    // pairs and characters outside the 16-bit range.
    RandomSequence next{2024u};
    for (int round = 0; round < 1500; ++round) {
        QStringList names;
        const int width = int(next() % 81);
        const int numbers = int(next() % 3); // none, low (near the positions) or any up to 200
        for (int i = 0; i < width; ++i) {
            QString name = bases.at(qsizetype(next() % quint32(bases.size())));
            if (numbers > 0 && next() % 2)
                name += QString::number(next() % (numbers == 1 ? 12u : 200u));
            names.append(name);
        }
        QStringList renamed = names;
        RenameRepeatedCSVColumns(renamed);
        // ASSERT stops at the first mismatch, so one fault does not produce up to 1500 failure
        // messages.
        ASSERT_EQ(renamed, RenamedByEveryPair(names)) << names.join(QLatin1Char('|')).toStdString();
    }
    // Wide headers of one repeated word and of the names renaming makes.
    for (const int width : {150, 400}) {
        QStringList names;
        for (int i = 0; i < width; ++i)
            names.append(i % 3 == 2 ? QStringLiteral("Amount") + QString::number(i + 1) : QStringLiteral("Amount"));
        QStringList renamed = names;
        RenameRepeatedCSVColumns(renamed);
        EXPECT_EQ(renamed, RenamedByEveryPair(names)) << width;
    }
}

TEST_F(CSVParserTest, ReadsMappedRowsAndHandsRowsToTheCallbacks)
{
    TCSVConfig c = DateAmountProfile();
    c.NameField = QStringLiteral("Payee");
    c.MemoField = QStringLiteral("Memo");
    c.CheckField = QStringLiteral("Num");
    c.CategoryField = QStringLiteral("Category");
    // Two blank lines come before the header. The last two lines are not transactions: one has
    // only empty cells and the other has no separator.
    QStringList lines = QStringLiteral("\n  \nDate,Payee,Memo,Amount,Num,Category\n"
                                       "01/15/2024,ACME,Office chairs,-120.50,'1043',Office\n"
                                       "01/16/2024,Refund,,35.00,0,\n"
                                       ",,,,,\n"
                                       "no separator here")
                            .split(QLatin1Char('\n'));
    QStringList seenHeader;
    QList<unsigned> rowNumbers;
    // The header callback receives the column names. The row callback records each row number and
    // answers false, and both rows are still counted below.
    const int n = ParseCSVStatement(
        lines, c, nullptr, &list, [&](const QStringList &h) { seenHeader = h; },
        [&](unsigned row, const QStringList &, const QStringList &, const TCSVConfig &, const QString &) {
            rowNumbers.append(row);
            return false;
        },
        QString());
    ASSERT_EQ(n, 2);
    // The reader removed the leading blank lines from the caller's list in place.
    EXPECT_EQ(lines.first(), QStringLiteral("Date,Payee,Memo,Amount,Num,Category")); // blank lines removed
    EXPECT_EQ(seenHeader.size(), 6);
    // Rows are numbered from 1 at the first data line, and only the two real transactions reach
    // the callback.
    EXPECT_EQ(rowNumbers, (QList<unsigned>{1, 2}));
    TParsedTransaction *t = list.at(0);
    EXPECT_EQ(t->Row(), 1);
    // The read attaches a time of day, 13/24 of a day, to each date.
    EXPECT_EQ(t->Date(), EncodeDate(2024, 1, 15) + 13.0 / 24);
    // A negative single amount becomes a positive AmountOut.
    EXPECT_DOUBLE_EQ(t->AmountOut(), 120.50);
    EXPECT_EQ(t->RawName(), QStringLiteral("ACME"));
    EXPECT_EQ(t->Memo(), QStringLiteral("Office chairs"));
    // The quotes around '1043' are stripped.
    EXPECT_EQ(t->CheckNum(), QStringLiteral("1043"));
    EXPECT_EQ(t->RawCategory(), QStringLiteral("Office"));
    EXPECT_EQ(t->Account()->AccountLabel(), QStringLiteral("Default"));
    EXPECT_DOUBLE_EQ(list.at(1)->AmountIn(), 35.0);
    // The check number "0" is read as no check number.
    EXPECT_TRUE(list.at(1)->CheckNum().isEmpty());
    EXPECT_EQ(list.at(1)->Row(), 2);
}

TEST_F(CSVParserTest, SingleColumnTextYieldsNothing)
{
    TCSVConfig c = Profile();
    c.MemoField = QStringLiteral("Field1");
    c.CHasHeader = false;
    QStringList lines{QStringLiteral("just text"), QStringLiteral("more text")};
    int rows = 0;
    // The row callback would count every row it receives. It is never called, because text without
    // separators holds no rows to map.
    const int n = ParseCSVStatement(lines, c, nullptr, &list, nullptr,
                                    [&](unsigned, const QStringList &, const QStringList &, const TCSVConfig &,
                                        const QString &) { return ++rows > 0; },
                                    QString());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rows, 0);
}

TEST_F(CSVParserTest, TotalLineEndsTheReadOnlyBelowALaterHeader)
{
    TCSVConfig c = DateAmountProfile();
    c.MemoField = QStringLiteral("Memo");
    c.StartLine = 2;
    EXPECT_EQ(Read(QStringLiteral("Statement\nMemo,Date,Amount\nCoffee,01/02/2024,-3.00\nTotal:,,123.45"), c), 1);
    c.StartLine = 1;
    EXPECT_EQ(Read(QStringLiteral("Memo,Date,Amount\nCoffee,01/02/2024,-3.00\nTotal:,,123.45"), c), 2);
}

TEST_F(CSVParserTest, BalanceRowsWithoutDateAndAmountAreDropped)
{
    TCSVConfig c = DateAmountProfile();
    c.MemoField = QStringLiteral("Memo");
    // The first row has neither date nor amount and is dropped. The second has an amount and is
    // kept, so list.at(0) is the balance row with 10.00.
    EXPECT_EQ(Read(QStringLiteral("Date,Memo,Amount\n,Opening balance,\n,Opening balance,10.00\n,Cheque 12,5.00"), c), 2);
    EXPECT_EQ(list.at(0)->Memo(), QStringLiteral("Opening balance"));
}

TEST_F(CSVParserTest, TypeColumnDecidesTheSign)
{
    struct Case {
        QString type;
        QString amount;
        double in;
        double out;
    };
    // DR, POS, 475, débito and Direct Debit make the row an outflow whatever its sign; CR, 165 and
    // Crédito make it an inflow.
    const Case cases[] = {
        {QStringLiteral("DR"), QStringLiteral("-15.00"), 0, 15},
        {QStringLiteral("CR"), QStringLiteral("-15.00"), 15, 0},
        {QStringLiteral("POS"), QStringLiteral("-15.00"), 0, 15},
        {QStringLiteral("475"), QStringLiteral("20.00"), 0, 20},
        {QStringLiteral("165"), QStringLiteral("20.00"), 20, 0},
        {QStringLiteral("débito"), QStringLiteral("20.00"), 0, 20}, // upper-cased per character
        {QStringLiteral("Crédito"), QStringLiteral("-20.00"), 20, 0},
        {QStringLiteral("Direct Debit"), QStringLiteral("20.00"), 0, 20},
    };
    for (const Case &k : cases) {
        // Accounts and the test's list are cleared for every case, so list.at(0) is this case's
        // first row.
        FreeProcessWideLists();
        list.clear();
        TCSVConfig c = DateAmountProfile();
        c.ColumnTypeField = QStringLiteral("Type");
        // A debit row keeps the read from reversing signs.
        ASSERT_EQ(Read(QStringLiteral("Date,Type,Amount\n01/02/2024,") + k.type + QLatin1Char(',') + k.amount +
                           QStringLiteral("\n01/03/2024,DR,1.00"),
                       c),
                  2);
        EXPECT_DOUBLE_EQ(list.at(0)->AmountIn(), k.in) << k.type.toStdString();
        EXPECT_DOUBLE_EQ(list.at(0)->AmountOut(), k.out) << k.type.toStdString();
    }
}

TEST_F(CSVParserTest, CreditOnlyTypeColumnReversesOnlyThisReadsUntypedRows)
{
    TCSVConfig c = DateAmountProfile();
    c.ColumnTypeField = QStringLiteral("Type");
    // A transaction of an earlier read, without a type.
    auto *earlier = new TParsedTransaction(QStringLiteral("Earlier"), QString());
    earlier->SetAmount(7.0);
    list.append(earlier);
    // The only type present is CR, so the untyped row of this read is reversed from 4 to -4. The
    // earlier transaction keeps its 7.
    ASSERT_EQ(Read(QStringLiteral("Date,Type,Amount\n01/02/2024,CR,10.00\n01/03/2024,,4.00"), c), 2);
    EXPECT_DOUBLE_EQ(list.at(1)->Amount(), 10.0);
    EXPECT_DOUBLE_EQ(list.at(2)->Amount(), -4.0);
    EXPECT_DOUBLE_EQ(earlier->Amount(), 7.0);
}

TEST_F(CSVParserTest, SeparateInAndOutColumnsAreAbsoluteValues)
{
    TCSVConfig c = Profile();
    c.DateField = QStringLiteral("Date");
    c.AmountInField = QStringLiteral("In");
    c.AmountOutField = QStringLiteral("Out");
    // Cells read from separate In and Out columns give their absolute values, so -10.00 becomes 10
    // in and -4.50 becomes 4.5 out.
    ASSERT_EQ(Read(QStringLiteral("Date,In,Out\n01/02/2024,-10.00,\n01/03/2024,,-4.50"), c), 2);
    EXPECT_DOUBLE_EQ(list.at(0)->AmountIn(), 10.0);
    EXPECT_DOUBLE_EQ(list.at(1)->AmountOut(), 4.5);
}

TEST_F(CSVParserTest, MemoContinuesOverNumberedColumns)
{
    TCSVConfig c = Profile();
    c.DateField = QStringLiteral("Date");
    c.MemoField = QStringLiteral("Description1");
    // Because the memo column is "Description1", the columns Description2 and Description3 that
    // follow are appended to it, separated by spaces.
    ASSERT_EQ(Read(QStringLiteral("Date,Description1,Description2,Description3\n01/02/2024,text1,text2,text3"), c), 1);
    EXPECT_EQ(list.at(0)->Memo(), QStringLiteral("text1 text2 text3"));
    EXPECT_EQ(list.at(0)->RawMemo(), QStringLiteral("text1 text2 text3"));
}

TEST_F(CSVParserTest, AccountColumnsMakeAccountsAndDroppedRowsLeaveNoEmptyOnes)
{
    TCSVConfig c = DateAmountProfile();
    c.AccountField = QStringLiteral("Account");
    c.CurrencyField = QStringLiteral("Ccy");
    c.AccountTypeField = QStringLiteral("Kind");
    // Only the first row's currency, "usd", is kept; the "840" and "US" cells leave the currency
    // empty. The Kind "Credit Card" selects atcCreditCard. The last row has no valid date and no
    // amount, so it is dropped.
    ASSERT_EQ(Read(QStringLiteral("Date,Account,Ccy,Kind,Amount\n"
                                  "01/02/2024,Visa,usd,Credit Card,-5.00\n"
                                  "01/03/2024,Checking,840,,-6.00\n"
                                  "01/04/2024,Savings,US,,-7.00\n"
                                  "xx,Ghost,,,\n"),
                   c),
              3);
    EXPECT_EQ(list.at(0)->Account()->Currency(), QStringLiteral("usd"));
    EXPECT_EQ(list.at(0)->Account()->AccountType(), quint8(atcCreditCard));
    EXPECT_TRUE(list.at(1)->Account()->Currency().isEmpty());
    EXPECT_TRUE(list.at(2)->Account()->Currency().isEmpty());
    // The Ghost row had neither date nor amount: its account went with it.
    EXPECT_EQ(AccountList().Count(), 3);
    for (TParsedAccount *a : AccountList())
        EXPECT_NE(a->AccountName(), QStringLiteral("Ghost"));
}

TEST_F(CSVParserTest, SplitColumnsBecomeSplitParts)
{
    TCSVConfig c = DateAmountProfile();
    c.Split1Field = QStringLiteral("Groceries");
    c.Split2Field = QStringLiteral("Fuel");
    // Each split part takes the caption of its column as its category. The empty Fuel cell still
    // makes a part, with amount 0.
    ASSERT_EQ(Read(QStringLiteral("Date,Amount,Groceries,Fuel\n01/02/2024,-12.50,12.50,"), c), 1);
    const QList<TParsedTransaction *> parts = list.at(0)->Split();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0)->RawCategory(), QStringLiteral("Groceries"));
    EXPECT_DOUBLE_EQ(parts.at(0)->SplitAmount(), 12.5);
    EXPECT_EQ(parts.at(1)->RawCategory(), QStringLiteral("Fuel"));
    EXPECT_DOUBLE_EQ(parts.at(1)->SplitAmount(), 0.0);
}

TEST_F(CSVParserTest, InvestmentRowsGetAnAction)
{
    struct Case {
        QString type;
        QString security;
        QString memo;
        QString amount;
        QString action;
        QString securityName;
    };
    // Without a type, a negative amount gives SELL and a positive one gives BUY. A type word such
    // as "Sale" or "purchase" wins over the sign, while fragments such as "ALE" or "UY" give no
    // action. A memo can supply both the security name, upper-cased, and the action.
    const Case cases[] = {
        {QString(), QStringLiteral("ACME Corp"), QString(), QStringLiteral("-1500"), QStringLiteral("SELL"), QStringLiteral("ACME Corp")},
        {QString(), QStringLiteral("ACME Corp"), QString(), QStringLiteral("1500"), QStringLiteral("BUY"), QStringLiteral("ACME Corp")},
        {QStringLiteral("Sale"), QStringLiteral("ACME Corp"), QString(), QStringLiteral("1500"), QStringLiteral("SELL"), QStringLiteral("ACME Corp")},
        {QStringLiteral("purchase"), QString(), QString(), QStringLiteral("-1500"), QStringLiteral("BUY"), QString()},
        // Only whole words are actions.
        {QStringLiteral("ALE"), QString(), QString(), QStringLiteral("1500"), QString(), QString()},
        {QStringLiteral("UY"), QString(), QString(), QStringLiteral("1500"), QString(), QString()},
        {QString(), QString(), QStringLiteral("Acme Inc Cl A Common"), QStringLiteral("-1500"), QStringLiteral("SELL"), QStringLiteral("ACME INC")},
    };
    for (const Case &k : cases) {
        FreeProcessWideLists();
        list.clear();
        TCSVConfig c = DateAmountProfile();
        c.QuantityField = QStringLiteral("Qty");
        c.PriceField = QStringLiteral("Price");
        c.ColumnTypeField = QStringLiteral("Type");
        c.SecurityNameField = QStringLiteral("Security");
        c.MemoField = QStringLiteral("Memo");
        // Quantity -10 and price -150 are read as their absolute values. The trailing DR row plays
        // the same part as in the type test.
        ASSERT_EQ(Read(QStringLiteral("Date,Type,Security,Memo,Qty,Price,Amount\n01/02/2024,") + k.type + QLatin1Char(',') +
                           k.security + QLatin1Char(',') + k.memo + QStringLiteral(",-10,-150,") + k.amount +
                           QStringLiteral("\n01/03/2024,DR,,,,,1"),
                       c),
                  2);
        const TParsedTransaction *t = list.at(0);
        EXPECT_EQ(t->InvestmentAction(), k.action) << k.type.toStdString() << "/" << k.memo.toStdString();
        EXPECT_EQ(t->SecurityName(), k.securityName) << k.memo.toStdString();
        EXPECT_DOUBLE_EQ(t->Quantity(), 10.0);
        EXPECT_DOUBLE_EQ(t->Price(), 150.0);
    }
}

TEST_F(CSVParserTest, RowsWithoutDateColumnAreDatedToday)
{
    // The clock is fixed at midday of one day, so "today" is predictable.
    Clock::SetFixed(EncodeDate(2026, 3, 15) + 0.5);
    TCSVConfig c = Profile();
    c.AmountField = QStringLiteral("Amount");
    ASSERT_EQ(Read(QStringLiteral("Memo,Amount\nx,1.00"), c), 1);
    // A row with no date column gets today's date with no time of day, unlike dated rows, which
    // get 13/24.
    EXPECT_EQ(list.at(0)->Date(), EncodeDate(2026, 3, 15));
}

TEST_F(CSVParserTest, DayFirstDatesFoundLaterRedateTheRead)
{
    TCSVConfig c = DateAmountProfile();
    c.CDateFormat = QString(); // the current order, which the text may overturn
    // "02/03" is first read month-first, but "25/03" can only be day-first. The whole read is then
    // re-dated, so the first row becomes day 2 of month 3.
    ASSERT_EQ(Read(QStringLiteral("Date,Amount\n02/03/2024,1.00\n25/03/2024,2.00"), c), 2);
    EXPECT_EQ(list.at(0)->Date(), EncodeDate(2024, 3, 2) + 13.0 / 24);
    EXPECT_EQ(list.at(1)->Date(), EncodeDate(2024, 3, 25) + 13.0 / 24);
}

TEST_F(CSVParserTest, MalformedTextNeverCrashesDetectionOrReading)
{
    // Random lines made of the characters that steer splitting and recognition.
    const QString alphabet = QStringLiteral("\"\",;\t| 0123456789./-()$*ACDRTabcé\xA0");
    // Forty rounds of up to 11 lines, each up to 39 characters long. The characters steer quoting,
    // separators, dates, amounts and type words.
    RandomSequence next{12345u};
    for (int round = 0; round < 40; ++round) {
        QStringList lines;
        const int lineCount = int(next() % 12);
        for (int i = 0; i < lineCount; ++i) {
            QString line;
            const int length = int(next() % 40);
            for (int k = 0; k < length; ++k)
                line += alphabet.at(qsizetype(next() % quint32(alphabet.size())));
            lines.append(line);
        }
        TCSVConfig c;
        DetectCSVConfig(lines, TDateHelper::GetCurrentDateFormat(), c);
        // The start line from 1 to 5 replaces whatever detection found and may lie beyond the last
        // line.
        c.StartLine = int(next() % 5) + 1;
        QList<TParsedTransaction *> added;
        const int n = ParseCSVStatement(lines, c, nullptr, &added, nullptr, nullptr, QString());
        // The count returned must match the transactions actually added, even for nonsense input.
        EXPECT_EQ(n, added.size());
        // Frees the accounts and transactions this round made, before the next round reads.
        FreeProcessWideLists();
    }
}

} // namespace
