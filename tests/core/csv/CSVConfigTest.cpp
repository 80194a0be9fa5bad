// The mapping profile: defaults, the KEY=value file format both ways, field look-up by caption.

#include <gtest/gtest.h>

#include <QSaveFile>
#include <QTemporaryDir>
#include <QFile>

#include "core/csv/CSVConfig.h"
#include "tests/support/NonRegularFiles.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/CodePage.h"
#include "tests/core/csv/CSVTestSupport.h"

namespace {

class CSVConfigTest : public CSVTest
{
};

TEST_F(CSVConfigTest, AProfileWithOneKeyReadsTheRestAsDefaults)
{
    TCSVConfig c;
    // Every key other than DATE is absent, so each field below must hold its default.
    ReadCSVConfig({QStringLiteral("DATE=Posted Date")}, c);
    EXPECT_EQ(c.DateField, QStringLiteral("Posted Date"));
    EXPECT_TRUE(c.MemoField.isEmpty());
    EXPECT_TRUE(c.NameField.isEmpty());
    EXPECT_FALSE(c.CHasHeader); // an absent HASHEADER is not "1"
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_EQ(c.CFieldSeparator, QChar(','));
    EXPECT_EQ(c.CDateFormat, QStringLiteral("m/d/y"));
    EXPECT_FALSE(c.ReadyWithoutReview);
}

TEST_F(CSVConfigTest, LayoutKeysReadAsTheirRulesSay)
{
    struct Case {
        QString line;
        int startLine;
        QChar separator;
        bool hasHeader;
    };
    // STARTLINE keeps 1 for any value that is not a positive whole number. FIELDSEPARATOR takes
    // only the first character, or the default when empty. HASHEADER is true only for exactly "1",
    // and key names match ignoring case.
    const Case cases[] = {
        {QStringLiteral("STARTLINE=0"), 1, ',', false},
        {QStringLiteral("STARTLINE=-3"), 1, ',', false},
        {QStringLiteral("STARTLINE=abc"), 1, ',', false},
        {QStringLiteral("STARTLINE=7"), 7, ',', false},
        {QStringLiteral("FIELDSEPARATOR=;x"), 1, ';', false},
        {QStringLiteral("FIELDSEPARATOR="), 1, ',', false},
        {QStringLiteral("FIELDSEPARATOR=\t"), 1, '\t', false},
        {QStringLiteral("hasheader=1"), 1, ',', true},
        {QStringLiteral("HasHeader=1"), 1, ',', true},
        {QStringLiteral("HASHEADER=true"), 1, ',', false},
        {QStringLiteral("HASHEADER=0"), 1, ',', false},
    };
    for (const Case &k : cases) {
        TCSVConfig c;
        ReadCSVConfig({k.line}, c);
        EXPECT_EQ(c.StartLine, k.startLine) << k.line.toStdString();
        EXPECT_EQ(c.CFieldSeparator, k.separator) << k.line.toStdString();
        EXPECT_EQ(c.CHasHeader, k.hasHeader) << k.line.toStdString();
    }
}

TEST_F(CSVConfigTest, DefaultSeparatorFollowsTheRegionalListSeparator)
{
    // US settings with only the decimal and list separators changed; the default field separator
    // must follow the list separator.
    RegionalSettings german = RegionalSettings::enUS();
    german.decimalSeparator = ',';
    german.listSeparator = ';';
    RegionalSettings::set(german);
    TCSVConfig c;
    InitCSVConfig(c);
    EXPECT_EQ(c.CFieldSeparator, QChar(';'));
    // An empty FIELDSEPARATOR falls back to the regional default, not to a fixed comma.
    ReadCSVConfig({QStringLiteral("FIELDSEPARATOR=")}, c);
    EXPECT_EQ(c.CFieldSeparator, QChar(';'));
}

TEST_F(CSVConfigTest, PayeeIsReadOnlyWhenNameIsEmpty)
{
    TCSVConfig c;
    // An empty NAME leaves the field open for PAYEE. In the second read a non-empty NAME sets the
    // field even though PAYEE came first.
    ReadCSVConfig({QStringLiteral("NAME="), QStringLiteral("PAYEE=Description")}, c);
    EXPECT_EQ(c.NameField, QStringLiteral("Description"));
    ReadCSVConfig({QStringLiteral("PAYEE=Description"), QStringLiteral("NAME=Payee")}, c);
    EXPECT_EQ(c.NameField, QStringLiteral("Payee"));
}

TEST_F(CSVConfigTest, WritesKeysInTheFileOrderAndLeavesEmptyOnesOut)
{
    TCSVConfig c;
    InitCSVConfig(c);
    c.NameField = QStringLiteral("Payee");
    c.BalanceField = QStringLiteral("Balance");
    c.AmountOutField = QStringLiteral("Debit");
    c.Split8Field = QStringLiteral("Fuel");
    c.TickerField = QStringLiteral("Symbol");
    c.OutputAccountName = QStringLiteral("Checking");
    c.CHasHeader = false;
    c.StartLine = 3;
    c.CFieldSeparator = '\t';
    // The stale line must be gone afterwards, so WriteCSVConfig replaces the list's contents
    // instead of appending.
    QStringList lines{QStringLiteral("stale=1")};
    WriteCSVConfig(c, lines);
    // Keys come out in the file's order, not the order set above, and empty captions are left out.
    // The layout keys appear even when false, as HASHEADER=0 shows.
    const QStringList expected = {
        QStringLiteral("OUT=Debit"),        QStringLiteral("NAME=Payee"),      QStringLiteral("SPLIT8=Fuel"),
        QStringLiteral("BALANCE=Balance"),  QStringLiteral("HASHEADER=0"),     QStringLiteral("STARTLINE=3"),
        QStringLiteral("FIELDSEPARATOR=\t"), QStringLiteral("OUTPUTACCOUNTNAME=Checking"),
        QStringLiteral("TICKER=Symbol"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(CSVConfigTest, CaptionsWithEqualsSignsAndBlanksSurvive)
{
    TCSVConfig c;
    InitCSVConfig(c);
    // An '=' inside a caption must survive the round trip, so the reader may split a line only at
    // its first '='.
    c.AmountField = QStringLiteral("Amount = EUR");
    // The blanks around a caption are kept on reading, not trimmed.
    c.MemoField = QStringLiteral(" Memo ");
    QStringList lines;
    WriteCSVConfig(c, lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("AMOUNT=Amount = EUR")));
    TCSVConfig back;
    ReadCSVConfig(lines, back);
    EXPECT_EQ(back.AmountField, QStringLiteral("Amount = EUR"));
    EXPECT_EQ(back.MemoField, QStringLiteral(" Memo "));
}

// Every stored field set to its own text; the day/month order and the detection flag are not.
TCSVConfig FullProfile()
{
    TCSVConfig c;
    InitCSVConfig(c);
    // Each pointer targets one stored caption field, so the loop gives them all distinct texts and
    // a round trip that swapped two fields would show.
    QString *fields[] = {
        &c.DateField, &c.MemoField, &c.CheckField, &c.AmountField, &c.AmountInField, &c.AmountOutField,
        &c.ReferenceField, &c.Reference2Field, &c.AccountField, &c.AccountIDField, &c.AccountTypeField,
        &c.AddressField, &c.CategoryField, &c.TagField, &c.ClassField, &c.IIFTypeField, &c.Memo2Field,
        &c.ClearedField, &c.ReimbursedField, &c.InvestmentActionField, &c.SecurityNameField, &c.PriceField,
        &c.QuantityField, &c.CommissionField, &c.AmountTransferredField, &c.CurrencyField, &c.BankIDField,
        &c.ColumnTypeField, &c.Split1Field, &c.Split2Field, &c.Split3Field, &c.Split4Field, &c.Split5Field,
        &c.Split6Field, &c.Split7Field, &c.Split8Field, &c.BalanceField, &c.NameField, &c.NameTypeField,
        &c.EntryField, &c.AdjustmentField, &c.BillableField, &c.DescriptionField, &c.NotesField,
        &c.OutputAccountQIFType, &c.OutputAccountOFXType, &c.OutputAccountName, &c.OutputAccountID,
        &c.OutputCurrency, &c.ParentAccountNameField, &c.ParentAccountIDField, &c.ParentAccountTypeField,
        &c.ParentClassField, &c.InvItemFIeld, &c.TickerField,
    };
    int k = 0;
    for (QString *f : fields)
        *f = QStringLiteral("Col %1 Дата").arg(++k);
    // The layout values are set away from their defaults, so the round trip proves they are stored
    // too.
    c.CHasHeader = false;
    c.StartLine = 12;
    c.CFieldSeparator = '|';
    return c;
}

TEST_F(CSVConfigTest, WrittenThenReadEveryStoredFieldComesBack)
{
    const TCSVConfig c = FullProfile();
    QStringList lines;
    WriteCSVConfig(c, lines);
    // 58 lines: 55 caption fields from the list above plus the three layout keys.
    EXPECT_EQ(lines.size(), 58);
    TCSVConfig back;
    ReadCSVConfig(lines, back);
    // The whole config must compare equal, so no written value was lost or landed in another
    // field.
    EXPECT_EQ(back, c);
}

TEST_F(CSVConfigTest, ProfileFilesAreUtf8WithMarkAndAnsiFilesStillLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Bank.csvmap"));
    const TCSVConfig c = FullProfile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // CSVProfileFileBytes gives the complete file contents, and all of it must be written.
    ASSERT_EQ(file.write(CSVProfileFileBytes(c)), CSVProfileFileBytes(c).size());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The file starts with the UTF-8 byte order mark and ends its lines with CR LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    TCSVConfig back;
    ASSERT_TRUE(LoadCSVProfileFile(path, back));
    EXPECT_EQ(back, c); // Cyrillic captions survive

    // A profile written in the ANSI code page by an earlier version.
    QSaveFile ansi(path);
    // QSaveFile replaces the file at the same path only when commit succeeds, so the UTF-8 profile
    // is swapped for the ANSI one.
    ASSERT_TRUE(ansi.open(QIODevice::WriteOnly));
    // No byte order mark here: the loader must decode this in the ANSI code page so the accented
    // letter comes back intact.
    ansi.write(EncodeAnsi(QStringLiteral("DATE=Date\r\nMEMO=Libellé\r\nHASHEADER=1\r\nFIELDSEPARATOR=;\r\n")));
    ASSERT_TRUE(ansi.commit());
    // The same config object is reused; the checks look only at fields that this file sets.
    ASSERT_TRUE(LoadCSVProfileFile(path, back));
    EXPECT_EQ(back.MemoField, QStringLiteral("Libellé"));
    EXPECT_EQ(back.CFieldSeparator, QChar(';'));
    EXPECT_TRUE(back.CHasHeader);

    // A missing file returns false rather than an empty profile.
    EXPECT_FALSE(LoadCSVProfileFile(dir.filePath(QStringLiteral("missing.csvmap")), back));
}

TEST_F(CSVConfigTest, FieldValueLooksCaptionsUpWithoutCase)
{
    // Two columns share the caption "Amount": the lookup takes the first one and trims the cell's
    // blanks.
    const QStringList header{QStringLiteral("Date"), QStringLiteral("Amount"), QStringLiteral("Amount")};
    const QStringList row{QStringLiteral("01/02/2020"), QStringLiteral("  12.50  "), QStringLiteral("9")};
    EXPECT_EQ(CSVFieldValue(QStringLiteral("date"), header, row), QStringLiteral("01/02/2020"));
    EXPECT_EQ(CSVFieldValue(QStringLiteral("Amount"), header, row), QStringLiteral("12.50")); // first match
    EXPECT_EQ(CSVFieldValue(QStringLiteral("Memo"), header, row), QString());
    QString v = QStringLiteral("x");
    // A caption not in the header clears the output and returns false, even though the output held
    // text before.
    EXPECT_FALSE(TryCSVFieldValue(QStringLiteral("Memo"), header, row, v));
    EXPECT_TRUE(v.isEmpty());
    const QStringList emptyCell{QString(), QString(), QString()};
    // A found caption with an empty cell still returns true, so callers can tell "no such column"
    // from "empty cell".
    EXPECT_TRUE(TryCSVFieldValue(QStringLiteral("Date"), header, emptyCell, v));
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(CSVConfigTest, ResetKeepsTheLayoutEvenInPlace)
{
    TCSVConfig c = FullProfile();
    c.StartLine = 4;
    c.CFieldSeparator = ';';
    c.CDateFormat = QStringLiteral("d/m/y");
    // The same object is both source and target. The layout (start line, separator, header flag,
    // date order) must still come through, while every mapped caption and the output account name
    // are cleared.
    ResetCSVColumns(c, c);
    EXPECT_EQ(c.StartLine, 4);
    EXPECT_EQ(c.CFieldSeparator, QChar(';'));
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
    QStringList mapped;
    MappedCSVColumns(c, mapped);
    EXPECT_TRUE(mapped.isEmpty());
    EXPECT_TRUE(c.OutputAccountName.isEmpty());
}

TEST_F(CSVConfigTest, MappedColumnsListCaptionsInTheirOrderWithRepeats)
{
    TCSVConfig c;
    InitCSVConfig(c);
    c.TickerField = QStringLiteral("T");
    c.NotesField = QStringLiteral("N");
    c.AdjustmentField = QStringLiteral("Adj");
    c.Split1Field = QStringLiteral("S1");
    c.ColumnTypeField = QStringLiteral("Type");
    c.DateField = QStringLiteral("D");
    c.MemoField = QStringLiteral("D");
    c.OutputAccountName = QStringLiteral("not a caption");
    QStringList list{QStringLiteral("kept")};
    // Captions are appended after what the list already holds, in the profile's own field order
    // rather than the order set above, with repeats kept. The output account name is not a column
    // caption and is left out.
    MappedCSVColumns(c, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("Type"),
                                 QStringLiteral("S1"), QStringLiteral("Adj"), QStringLiteral("N"), QStringLiteral("T")}));
}

TEST_F(CSVConfigTest, ProfileNamesStayInsideTheFolder)
{
    const struct {
        const char *name;
        bool safe;
    } cases[] = {
        {"Mapping1", true}, {"My bank..2020", true}, {"", false}, {".", false}, {"..", false},
        {"../evil", false}, {"a/b", false}, {"a\\b", false}, {"/etc/passwd", false},
    };
    // A name passes only if it cannot point outside the profile folder: empty, "." and "..", and
    // any name with a forward or back slash, are refused, while dots inside a name are accepted.
    for (const auto &k : cases)
        EXPECT_EQ(IsSafeCSVProfileName(QString::fromUtf8(k.name)), k.safe) << k.name;
}

// A profile name that holds a named pipe, a link (to an endless device or to a sound profile),
// the device itself or a file larger than any profile: not loaded, at once, and said by name.
TEST_F(CSVConfigTest, OnlyARegularProfileFileIsLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A valid profile with the UTF-8 mark, a date caption and the header flag; each special file
    // is made to yield these bytes.
    const QByteArray sound = "\xEF\xBB\xBFDATE=Date\r\nHASHEADER=1\r\n";
    const QString soundPath = dir.filePath(QStringLiteral("Sound.csvmap"));
    {
        QFile f(soundPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sound);
    }
    const QString linked = dir.filePath(QStringLiteral("Linked.csvmap"));
    // A symbolic link to the regular profile is the first name that must be refused.
    ASSERT_TRUE(QFile::link(soundPath, linked));
    QStringList names{linked};
    int n = 0;
    for (const NonRegularFiles::Case &c : NonRegularFiles::kCases) {
        const QString name = dir.filePath(QStringLiteral("Special%1.csvmap").arg(++n));
        // Kinds that Make cannot create here are left out of the list rather than failing the
        // test.
        if (NonRegularFiles::Make(c.kind, name, sound))
            names << name;
    }
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The load runs under RunBounded, so a blocking pipe or endless device ends as -1 instead
        // of hanging the suite.
        const int outcome = NonRegularFiles::RunBounded([&] {
            QString said;
            // The notice callback collects what the loader reports, and it is cleared right after
            // the load so later code does not keep writing into this local.
            SetOwnFileNotice([&said](const QString &text) { said += text; });
            TCSVConfig config;
            const bool loaded = LoadCSVProfileFile(name, config);
            SetOwnFileNotice({});
            // Bit 0 means the file was loaded and bit 1 that its name was not mentioned, so 0 is
            // the only passing result.
            return (loaded ? 1 : 0) | (said.contains(name) ? 0 : 2);
        });
        EXPECT_EQ(outcome, 0) << "-1: blocked or read without end; 1: loaded; 2: not said";
    }
    // The regular file itself must still load, so the refusals above come from the file kind, not
    // its contents.
    TCSVConfig config;
    EXPECT_TRUE(LoadCSVProfileFile(soundPath, config));
    EXPECT_TRUE(config.CHasHeader);
}

} // namespace
