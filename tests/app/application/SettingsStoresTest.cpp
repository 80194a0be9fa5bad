/*
 * Checks where the product and company settings stores are placed and how TStorage reads and
 * writes values. HomeRedirect points each test's home and config folders into a temporary folder.
 * ResetSettingsStores runs before and after each test so that the global stores from
 * ProductSettings and CompanySettings start with no file. SetupStorageLocations then places each
 * store file on its own: it keeps a file already lying directly in the config folder, and
 * otherwise uses a company subfolder. Keys are matched regardless of case, and plain values live
 * in the main section. Typed reads fall back to the given default when the stored text does not
 * parse, and floats and dates follow the current RegionalSettings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/IniFile.h"
#include "core/dates/RegionalSettings.h"
#include "tests/app/HomeRedirect.h"
#include "app/application/SettingsStores.h"
#include "app/services/DesktopHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters, because the expected file names below are built by plain
        // concatenation.
        config = home.path() + QStringLiteral("/config/");
        redirect.Point(home.path(), config);
        QDir().mkpath(config);
        ResetSettingsStores();
    }
    void TearDown() override
    {
        // Stores are reset before the folders are restored, so no store from this test reaches the
        // next one.
        ResetSettingsStores();
        redirect.Restore();
    }
    // Writes a main section with x=1. This makes a store file that is found in place, and reading
    // it back as "X" shows that keys ignore case.
    void Touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[main]\r\nx=1\r\n");
    }

    QTemporaryDir home;
    QString config;
    HomeRedirect redirect;
};

TEST_F(SettingsTest, FreshInstallationKeepsBothStoresInTheSubFolder)
{
    // With no store file present, both files go into a subfolder that SetupStorageLocations
    // creates. StorageFolder is that folder, with a trailing slash.
    SetupStorageLocations(QStringLiteral("Corvatel"));
    const QString sub = config + QStringLiteral("Vantorelle/");
    EXPECT_TRUE(QFileInfo(sub).isDir());
    EXPECT_EQ(ProductSettings().FileName(), sub + QStringLiteral("Corvatel.ini"));
    EXPECT_EQ(CompanySettings().FileName(), sub + QStringLiteral("vantorelle.ini"));
    EXPECT_EQ(ProductSettings().StorageFolder(), sub);

    ProductSettings().WriteString(QStringLiteral("language"), QStringLiteral("de"));
    EXPECT_EQ(IniFile(sub + QStringLiteral("Corvatel.ini")).readString(QStringLiteral("main"), QStringLiteral("language")),
              QStringLiteral("de"));
}

TEST_F(SettingsTest, StoresFoundDirectlyInTheAppDataFolderStayThere)
{
    // A product file found directly in the config folder stays there, while the company file still
    // goes to the subfolder.
    Touch(config + QStringLiteral("Corvatel.ini"));
    SetupStorageLocations(QStringLiteral("Corvatel"));
    EXPECT_EQ(ProductSettings().FileName(), config + QStringLiteral("Corvatel.ini"));
    EXPECT_EQ(CompanySettings().FileName(), config + QStringLiteral("Vantorelle/vantorelle.ini"));
    EXPECT_EQ(ProductSettings().ReadInteger(QStringLiteral("X"), 0), 1);

    // The reset drops the previous placement, so the second setup places both stores again from
    // the files now present.
    ResetSettingsStores();
    QFile::remove(config + QStringLiteral("Corvatel.ini"));
    Touch(config + QStringLiteral("vantorelle.ini"));
    SetupStorageLocations(QStringLiteral("Corvatel"));
    EXPECT_EQ(ProductSettings().FileName(), config + QStringLiteral("Vantorelle/Corvatel.ini"));
    EXPECT_EQ(CompanySettings().FileName(), config + QStringLiteral("vantorelle.ini"));
}

TEST_F(SettingsTest, AppDataFolderFallsBackToDotConfigUnderHome)
{
    qunsetenv("XDG_CONFIG_HOME");
    // RoamingAppDataFolder falls back to .config under home, with a trailing slash, both when
    // XDG_CONFIG_HOME is unset and when it holds a relative path.
    EXPECT_EQ(RoamingAppDataFolder(), home.path() + QStringLiteral("/.config/"));
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(RoamingAppDataFolder(), home.path() + QStringLiteral("/.config/"));
}

TEST_F(SettingsTest, AStoreWithoutAFileIsInert)
{
    // Before SetupStorageLocations, the store has no file. Writes are dropped, every read gives
    // its default, ValueStored is false, and nothing is created in the config folder.
    TStorage &store = ProductSettings();
    store.WriteString(QStringLiteral("a"), QStringLiteral("lost"));
    store.WriteStringList(QStringLiteral("l"), {QStringLiteral("x")});
    EXPECT_EQ(store.ReadString(QStringLiteral("a"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_TRUE(store.ReadBoolean(QStringLiteral("b"), true));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("i"), 42), 42);
    EXPECT_FALSE(store.ValueStored(QStringLiteral("a")));
    QStringList list{QStringLiteral("kept")};
    store.ReadStringList(QStringLiteral("l"), list);
    // The inert store leaves the caller's list untouched rather than clearing it.
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SettingsTest, StringListsAreACountAndANumberedSection)
{
    SetupStorageLocations(QStringLiteral("Corvatel"));
    TStorage &store = ProductSettings();
    // Three entries give count 3 in main and keys 0, 1 and 2 in section main_payeemapping. The
    // empty middle entry is still written.
    store.WriteStringList(QStringLiteral("payeemapping"), {QStringLiteral("a"), QString(), QStringLiteral("b")});

    IniFile file(store.FileName());
    EXPECT_EQ(file.readString(QStringLiteral("main"), QStringLiteral("payeemapping")), QStringLiteral("3"));
    EXPECT_EQ(file.sectionValues(QStringLiteral("main_payeemapping")),
              (QList<QPair<QString, QString>>{{"0", "a"}, {"1", ""}, {"2", "b"}}));

    QStringList list{QStringLiteral("old")};
    // The read uses the key in another case, skips the empty entry and replaces the list's old
    // content, so it yields a, then b.
    store.ReadStringList(QStringLiteral("PAYEEMAPPING"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // A shorter list leaves no stale numbered entries.
    store.WriteStringList(QStringLiteral("payeemapping"), {QStringLiteral("z")});
    EXPECT_EQ(IniFile(store.FileName()).keys(QStringLiteral("main_payeemapping")), QStringList{QStringLiteral("0")});

    // An empty list removes the count and the whole section.
    store.WriteStringList(QStringLiteral("payeemapping"), {});
    IniFile after(store.FileName());
    EXPECT_FALSE(after.valueExists(QStringLiteral("main"), QStringLiteral("payeemapping")));
    EXPECT_FALSE(after.sectionExists(QStringLiteral("main_payeemapping")));
    // With no count stored, the list comes back empty, unlike the inert store, which left it as it
    // was.
    store.ReadStringList(QStringLiteral("payeemapping"), list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SettingsTest, HandEditedCountsAndGapsAreReadByNumber)
{
    SetupStorageLocations(QStringLiteral("Corvatel"));
    {
        // The block ends the file object before Reload reads the file back.
        IniFile file(ProductSettings().FileName());
        // A count far beyond the entries present still yields only the two that exist.
        file.writeString(QStringLiteral("main"), QStringLiteral("list"), QStringLiteral("2000000000"));
        file.writeString(QStringLiteral("main_list"), QStringLiteral("0"), QStringLiteral("a"));
        file.writeString(QStringLiteral("main_list"), QStringLiteral("1"), QStringLiteral("b"));
        // Entries past a gap still count while the count covers them; those past it do not.
        file.writeString(QStringLiteral("main"), QStringLiteral("gap"), QStringLiteral("7"));
        file.writeString(QStringLiteral("main_gap"), QStringLiteral("6"), QStringLiteral("g"));
        file.writeString(QStringLiteral("main_gap"), QStringLiteral("0"), QStringLiteral("a"));
        file.writeString(QStringLiteral("main_gap"), QStringLiteral("7"), QStringLiteral("past the count"));
        // "03" is not the key "3": entry numbers are looked up written without leading zeros.
        file.writeString(QStringLiteral("main_gap"), QStringLiteral("03"), QStringLiteral("not a key of the list"));
    }
    // Reload makes the store read the file that was edited behind its back.
    ProductSettings().Reload();
    QStringList list;
    ProductSettings().ReadStringList(QStringLiteral("list"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    ProductSettings().ReadStringList(QStringLiteral("gap"), list);
    // Count 7 covers numbers 0 to 6, so entries 0 and 6 are read, in number order, and entry 7 is
    // not.
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("g")}));
}

TEST_F(SettingsTest, TypedValuesReadTheirEncodingsOrTheDefault)
{
    SetupStorageLocations(QStringLiteral("Corvatel"));
    TStorage &store = ProductSettings();
    struct BoolCase { const char *stored; bool defaultValue; bool expected; };
    // Any integer other than 0 reads as true, and 0 as false. Text that is not an integer, and an
    // empty value, give the default, so "yes" and "true" follow it.
    const BoolCase boolCases[] = {
        {"1", false, true}, {"0", true, false}, {"-1", false, true}, {"2", false, true},
        {"yes", false, false}, {"yes", true, true}, {"", true, true}, {"true", false, false},
    };
    for (const BoolCase &c : boolCases) {
        SCOPED_TRACE(c.stored);
        store.WriteString(QStringLiteral("flag"), QString::fromUtf8(c.stored));
        EXPECT_EQ(store.ReadBoolean(QStringLiteral("Flag"), c.defaultValue), c.expected);
    }
    // WriteBoolean stores "1" or "0".
    store.WriteBoolean(QStringLiteral("flag"), true);
    EXPECT_EQ(store.ReadString(QStringLiteral("flag"), QString()), QStringLiteral("1"));
    store.WriteBoolean(QStringLiteral("flag"), false);
    EXPECT_EQ(store.ReadString(QStringLiteral("flag"), QString()), QStringLiteral("0"));

    struct IntCase { const char *stored; int expected; };
    // Only decimal integers that fit in an int parse. Hex notation, letters, an empty value and a
    // number beyond the int range all give the default 99.
    const IntCase intCases[] = {{"12", 12}, {"-7", -7}, {"abc", 99}, {"0x10", 99}, {"", 99}, {"99999999999", 99}};
    for (const IntCase &c : intCases) {
        SCOPED_TRACE(c.stored);
        store.WriteString(QStringLiteral("n"), QString::fromUtf8(c.stored));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("n"), 99), c.expected);
    }

    // Blanks around a string are not kept: the same object reads back what a reload of the file gives.
    struct StringCase { const char *written; const char *read; };
    // Spaces and tabs at the ends go, but a no-break space stays. A single blank reads as an empty
    // string, not as the default.
    const StringCase stringCases[] = {
        {"plain", "plain"}, {"  both ends \t", "both ends"}, {"inner  blanks", "inner  blanks"},
        {"\u00a0no-break\u00a0", "\u00a0no-break\u00a0"}, {" ", ""},
    };
    for (const StringCase &c : stringCases) {
        SCOPED_TRACE(c.written);
        store.WriteString(QStringLiteral("s"), QString::fromUtf8(c.written));
        EXPECT_EQ(store.ReadString(QStringLiteral("s"), QStringLiteral("def")), QString::fromUtf8(c.read));
        store.Reload();
        EXPECT_EQ(store.ReadString(QStringLiteral("s"), QStringLiteral("def")), QString::fromUtf8(c.read));
    }

    RegionalSettings::set(RegionalSettings::enUS()); // numbers and dates in the form they are written
    store.WriteFloat(QStringLiteral("f"), 1234.5);
    EXPECT_DOUBLE_EQ(store.ReadFloat(QStringLiteral("f"), 0), 1234.5);
    store.WriteFloat(QStringLiteral("f"), 1e300);
    EXPECT_DOUBLE_EQ(store.ReadFloat(QStringLiteral("f"), 0), 1e300);
    // More significant digits than a short form keeps.
    store.WriteFloat(QStringLiteral("f"), 1234567.891);
    EXPECT_EQ(store.ReadString(QStringLiteral("f"), QString()), QStringLiteral("1234567.891"));
    EXPECT_DOUBLE_EQ(store.ReadFloat(QStringLiteral("f"), 0), 1234567.891);
    store.Reload();
    EXPECT_DOUBLE_EQ(store.ReadFloat(QStringLiteral("f"), 0), 1234567.891);
    RegionalSettings regional = RegionalSettings::enUS();
    // With a comma as decimal separator, floats are written with a comma and no grouping, e.g. 2.5
    // as "2,5", and are read back through the same setting.
    regional.decimalSeparator = QLatin1Char(',');
    regional.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    RegionalSettings::set(regional);
    store.WriteFloat(QStringLiteral("f"), 2.5);
    EXPECT_EQ(store.ReadString(QStringLiteral("f"), QString()), QStringLiteral("2,5"));
    store.WriteFloat(QStringLiteral("f"), 1234567.891);
    EXPECT_EQ(store.ReadString(QStringLiteral("f"), QString()), QStringLiteral("1234567,891"));
    EXPECT_DOUBLE_EQ(store.ReadFloat(QStringLiteral("f"), 0), 1234567.891);
    // Dates use the short date format: 7 March 2024 in dd.MM.yyyy is "07.03.2024", and ReadDate
    // returns the same encoded value.
    store.WriteDate(QStringLiteral("d"), EncodeDate(2024, 3, 7));
    EXPECT_EQ(store.ReadString(QStringLiteral("d"), QString()), QStringLiteral("07.03.2024"));
    EXPECT_DOUBLE_EQ(store.ReadDate(QStringLiteral("d"), 0), EncodeDate(2024, 3, 7));
    store.WriteString(QStringLiteral("d"), QStringLiteral("31.02.2024"));
    // An impossible date gives the default 5.
    EXPECT_DOUBLE_EQ(store.ReadDate(QStringLiteral("d"), 5), 5);
    // The comma separator and date format are set back so that later tests read numbers as
    // written.
    RegionalSettings::set(RegionalSettings::enUS());

    EXPECT_TRUE(store.ValueStored(QStringLiteral("D")));
    // DeleteValue finds the key in any case and removes it from the file as well.
    store.DeleteValue(QStringLiteral("D"));
    EXPECT_FALSE(store.ValueStored(QStringLiteral("d")));
    EXPECT_FALSE(IniFile(store.FileName()).valueExists(QStringLiteral("main"), QStringLiteral("d")));
}

TEST_F(SettingsTest, ReassigningClosesThePreviousFile)
{
    // Assigning a second file drops what was read from the first: reads see only the new file, and
    // the first file keeps its value.
    TStorage store;
    store.AssignFile(config + QStringLiteral("one.ini"));
    store.WriteString(QStringLiteral("k"), QStringLiteral("1"));
    store.AssignFile(config + QStringLiteral("two.ini"));
    EXPECT_EQ(store.ReadString(QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    store.WriteString(QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(IniFile(config + QStringLiteral("one.ini")).readString(QStringLiteral("main"), QStringLiteral("k")),
              QStringLiteral("1"));
    EXPECT_EQ(IniFile(config + QStringLiteral("two.ini")).readString(QStringLiteral("main"), QStringLiteral("k")),
              QStringLiteral("2"));
}

// Root runs with HOME in a second user's folder (uid 1000), whose settings folder she has made a
// link to a folder only root may write: neither the settings, nor the settings folder, nor the
// profile folder beside them is made or written where her link leads.
TEST_F(SettingsTest, AnotherUsersLinkNeverTakesTheSettingsElsewhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of a second user's needs root to make";
    const QString rootOnly = home.path() + QStringLiteral("/rootonly");
    ASSERT_TRUE(QDir().mkpath(rootOnly));
    // Mode 0700 on a folder owned by root leaves only root able to write there.
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
    const QByteArray configPath = QFile::encodeName(config);
    // The config folder is handed to the second user, so the link made in it lies in a folder root
    // does not own.
    ASSERT_EQ(::chown(configPath.constData(), 1000, 1000), 0);
    const QByteArray link = QFile::encodeName(config + QStringLiteral("Vantorelle"));
    // The subfolder the stores would use becomes a link owned by uid 1000 that leads to the
    // root-only folder.
    ASSERT_EQ(::symlink(QFile::encodeName(rootOnly).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), 1000, 1000), 0);

    SetupStorageLocations(QStringLiteral("Corvatel"));
    ProductSettings().WriteString(QStringLiteral("language"), QStringLiteral("de"));
    CompanySettings().WriteString(QStringLiteral("x"), QStringLiteral("1"));
    // Making a folder under the company store's folder is checked as well.
    EnsureFolder(QStringLiteral("CSV Mappings"), CompanySettings().StorageFolder());
    // Nothing may appear at the link's target, hidden entries included, and the failure message
    // lists whatever did.
    EXPECT_TRUE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    // The link itself is left in place, not replaced.
    EXPECT_TRUE(QFileInfo(QFile::decodeName(link)).isSymLink());
}

} // namespace
