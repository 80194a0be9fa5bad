/*
 * Exercises IniFile against files in a per-test temporary folder, mostly writing through one
 * IniFile and then checking the result through a fresh IniFile or the raw bytes, so what is proven
 * is the on-disk form rather than the writer's memory. The tests cover round-tripping values,
 * case-insensitive lookup that keeps the first spelling and order, write-through versus batched
 * flushing, lenient parsing of hand-written files with an 8-bit fallback, line-break flattening,
 * quiet failure on missing or unusable paths, loading from text, and the handling of links and
 * non-regular files found at the settings name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "tests/support/NonRegularFiles.h"

namespace {

// A file that cannot be opened gives an empty array, so a missing file and an empty one look the
// same to the checks.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper: the open failure is fatal to the
// test's result, but the calling test keeps running.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// QTemporaryDir is made anew per test and removed with the fixture, so no file survives into
// another test.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("test.ini")) const { return dir.filePath(name); }
};

TEST_F(IniFileTest, ValuesRoundTripThroughTheFile)
{
    // Each value holds something an INI format could treat specially: '=', ';', quotes, brackets,
    // backslashes, '%', non-Latin text, an empty string and a 2500-character run.
    const QList<QString> values = {
        QStringLiteral("a=b=c"),
        QStringLiteral("x;y ; z"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single' and \"double\""),
        QStringLiteral("Zürich — Łódź, Київ, 日本, ß"),
        QStringLiteral("[not a section]"),
        QStringLiteral("C:\\Users\\me\\file.qif"),
        QStringLiteral("%d items, 100%"),
        QString(),
        QString(2500, QLatin1Char('x')),
    };
    {
        IniFile ini(path());
        for (int i = 0; i < values.size(); ++i)
            ini.writeString(QStringLiteral("main"), QStringLiteral("k%1").arg(i), values[i]);
    }
    // A second instance reads only what reached the disk, since the writer in the block above is
    // already destroyed.
    IniFile reread(path());
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(reread.valueExists(QStringLiteral("main"), QStringLiteral("k%1").arg(i)));
        // The default "?" matches no value, so a key that was not found cannot pass, not even for
        // the empty QString.
        EXPECT_EQ(reread.readString(QStringLiteral("main"), QStringLiteral("k%1").arg(i), QStringLiteral("?")), values[i]);
    }
    // UTF-8 on disk.
    EXPECT_TRUE(ReadBytes(path()).contains(QStringLiteral("Zürich").toUtf8()));
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndKeepTheirFirstSpellingAndOrder)
{
    IniFile ini(path());
    ini.writeString(QStringLiteral("Main"), QStringLiteral("FirstKey"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("2"));
    // "MAIN" matches the existing "Main" section, and "FIRSTKEY" on the next line overwrites
    // "FirstKey" in place, so the spellings "Main" and "FirstKey" and the value 4 remain.
    ini.writeString(QStringLiteral("MAIN"), QStringLiteral("secondkey"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("main"), QStringLiteral("FIRSTKEY"), QStringLiteral("4"));

    EXPECT_EQ(ini.readString(QStringLiteral("mAiN"), QStringLiteral("firstkey")), QStringLiteral("4"));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("OTHER")));
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Main"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.keys(QStringLiteral("main")), QStringList({QStringLiteral("FirstKey"), QStringLiteral("secondkey")}));
    // The exact bytes pin the format: CRLF line ends, a blank line between sections, and sections
    // and keys in order of first appearance.
    EXPECT_EQ(QString::fromUtf8(ReadBytes(path())),
              QStringLiteral("[Main]\r\nFirstKey=4\r\nsecondkey=3\r\n\r\n[Other]\r\nx=2\r\n"));

    ini.deleteKey(QStringLiteral("MAIN"), QStringLiteral("FIRSTKEY"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("main"), QStringLiteral("firstkey")));
    EXPECT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("SecondKey")), QStringLiteral("3"));
    ini.eraseSection(QStringLiteral("other"));
    // Checked through a new instance, so the erase reached the file, not only memory.
    EXPECT_EQ(IniFile(path()).sections(), QStringList({QStringLiteral("Main")}));
}

TEST_F(IniFileTest, EveryWriteReachesTheDiskAtOnce)
{
    IniFile writer(path());
    writer.writeString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
    writer.deleteKey(QStringLiteral("s"), QStringLiteral("k"));
    EXPECT_FALSE(IniFile(path()).valueExists(QStringLiteral("s"), QStringLiteral("k")));
    // With auto flush on, nothing stays pending after each write; the batched instance below holds
    // its change until flush() returns true.
    EXPECT_FALSE(writer.hasPendingChanges());

    IniFile batched(path());
    batched.setAutoFlush(false);
    batched.writeString(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("1"));
    EXPECT_FALSE(IniFile(path()).valueExists(QStringLiteral("s"), QStringLiteral("b")));
    EXPECT_TRUE(batched.flush());
    EXPECT_TRUE(IniFile(path()).valueExists(QStringLiteral("s"), QStringLiteral("b")));
}

TEST_F(IniFileTest, ReadsHandWrittenFilesLeniently)
{
    // Reading order: the BOM is skipped; lines before any section, including orphan=1, are
    // dropped; "[ Main ]" is trimmed to Main; a lone CR ends a line; key and value are trimmed;
    // lines without '=' or with an empty key are dropped; the first "key one" wins;
    // "[unterminated" still opens a section; and "[main]" merges into Main.
    WriteBytes(path(), QByteArray("\xEF\xBB\xBF"
                                  "garbage before any section\n"
                                  "orphan=1\n"
                                  "  [ Main ]  \r"
                                  "; a comment\r\n"
                                  "  key one  =  value with = and ;  \n"
                                  "no equals sign\n"
                                  "=no key\n"
                                  "key one=second wins? no\n"
                                  "[unterminated\n"
                                  "a=1\n"
                                  "[main]\n"
                                  "merged=yes\n"));
    IniFile ini(path());
    EXPECT_FALSE(ini.readFailed());
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Main"), QStringLiteral("unterminated")}));
    // The value splits at the first '=' only, and a ';' inside it is kept rather than taken as a
    // comment.
    EXPECT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("KEY ONE")), QStringLiteral("value with = and ;"));
    EXPECT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("merged")), QStringLiteral("yes"));
    EXPECT_EQ(ini.readString(QStringLiteral("unterminated"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("main"), QStringLiteral("orphan")));

    // A rewrite keeps the comment and the byte-order mark.
    ini.writeString(QStringLiteral("main"), QStringLiteral("new"), QStringLiteral("n"));
    const QByteArray bytes = ReadBytes(path());
    // After the rewrite the garbage and orphan lines are gone but the BOM and the comment under
    // Main remain, and the header is normalised to "[Main]".
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[Main]\r\n; a comment\r\n"));
}

TEST_F(IniFileTest, TextThatIsNotUtf8IsReadAsAnsi)
{
    // The bytes E9 and FC cannot stand here as UTF-8, so the file is decoded byte by byte in the
    // fallback code page, where they give é and ü.
    WriteBytes(path(), QByteArray("[main]\r\npayee=Caf\xE9 M\xFCller\r\n"));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("main"), QStringLiteral("payee")), QStringLiteral("Café Müller"));
}

TEST_F(IniFileTest, LineBreaksInAValueNeverCreateOtherKeys)
{
    IniFile ini(path());
    // Every CR and LF becomes a space: "one\r\ninjected=1\n[x]" is stored as "one", two spaces,
    // "injected=1", a space and "[x]", all on one line under k.
    ini.writeString(QStringLiteral("main"), QStringLiteral("k"), QStringLiteral("one\r\ninjected=1\n[x]"));
    IniFile reread(path());
    EXPECT_EQ(reread.keys(QStringLiteral("main")), QStringList({QStringLiteral("k")}));
    EXPECT_EQ(reread.sections(), QStringList({QStringLiteral("main")}));
    EXPECT_EQ(reread.readString(QStringLiteral("main"), QStringLiteral("k")), QStringLiteral("one  injected=1 [x]"));
}

TEST_F(IniFileTest, MissingOrUnwritableFilesFailQuietly)
{
    // A missing file is not a read failure: it reads as empty, lookups give the default, and
    // flush() creates nothing.
    IniFile missing(path(QStringLiteral("absent.ini")));
    EXPECT_FALSE(missing.readFailed());
    EXPECT_TRUE(missing.sections().isEmpty());
    EXPECT_EQ(missing.readString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_TRUE(missing.flush()); // nothing pending: no empty file is made
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("absent.ini"))));

    // The write stays pending in memory when the folder does not exist; flush() returns false, yet
    // reads still see the value.
    IniFile noFolder(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    noFolder.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_TRUE(noFolder.hasPendingChanges());
    EXPECT_FALSE(noFolder.flush());
    EXPECT_EQ(noFolder.readString(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("c"));

    // A path that is a folder cannot be read: it counts as empty and is never written over.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    // Unlike a missing file, a folder at the path sets readFailed(), and flush() refuses to
    // replace it.
    IniFile folder(path(QStringLiteral("folder.ini")));
    EXPECT_TRUE(folder.readFailed());
    EXPECT_TRUE(folder.sections().isEmpty());
    folder.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_FALSE(folder.flush());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.ini"))).isDir());
}

TEST_F(IniFileTest, LoadsTextFromOtherSources)
{
    // Without a path the instance is filled from text alone; the leading U+FEFF is skipped, and
    // flush() has no file to write.
    IniFile ini;
    ini.loadFromText(QStringLiteral("\uFEFF[TfmMain]\n10015=Transaktionen\n10211=Dateiname...\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("tfmmain"), QStringLiteral("10015")), QStringLiteral("Transaktionen"));
    EXPECT_EQ(ini.sectionValues(QStringLiteral("TfmMain")).size(), 2);
    EXPECT_FALSE(ini.flush()); // no file name
}

// A settings folder that another user may write (as some set HOME or XDG_CONFIG_HOME to a shared
// folder): a link put at the settings name by that user is replaced by the settings file, never
// followed, so the file it leads to stays as it was.
TEST_F(IniFileTest, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    const QString shared = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Mode 01777 lets any user create entries in the folder while the sticky bit keeps them from
    // removing each other's.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = path(QStringLiteral("root-only.txt"));
    WriteBytes(victim, "secret=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    const QString name = shared + QStringLiteral("/Corvatel.ini");
    // Run once with a link to an existing file and once with a link to a path that does not exist.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling);
        // Removes what the previous pass left at the name, so each pass starts with only the new
        // link.
        QFile::remove(name);
        const QString target = dangling ? path(QStringLiteral("nowhere.ini")) : victim;
        ASSERT_TRUE(QFile::link(target, name));
        // The link is the other user's when this runs as root.
        if (::geteuid() == 0) {
            // lchown changes the owner of the link itself, not of its target, to a uid and gid
            // other than root's.
            ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), 1000, 1000), 0);
        }

        IniFile ini(name);
        // The value is checked below to be stored as the literal text it is.
        ini.writeString(QStringLiteral("main"), QStringLiteral("payee"), QStringLiteral("x;touch p;#"));
        EXPECT_EQ(ReadBytes(victim), QByteArray("secret=1\n"));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere.ini")))) << "nothing made where a link leads";
        // Never read through (passed over, as if no file were there), and replaced by the file.
        EXPECT_FALSE(ini.readFailed());
        // Any value other than "1" passes, including the default, since only reading through the
        // link is ruled out.
        EXPECT_FALSE(ini.readString(QStringLiteral("main"), QStringLiteral("secret")) == QStringLiteral("1"));
        EXPECT_FALSE(ini.hasPendingChanges());
        EXPECT_FALSE(QFileInfo(name).isSymLink());
        EXPECT_TRUE(ReadBytes(name).contains("payee=x;touch p;#"));
        // Nobody but the writer reads what replaced the link: what it led to was not theirs to see.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
        // Only the owner's read and write bits may be set on the file that replaced the link.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// A named pipe, a link to an endless device, the device itself or a file far larger than any
// settings at the settings name: passed over at once, said by name, and the settings read as if
// no file were there. Nothing blocks, nothing is read without end.
TEST_F(IniFileTest, NonRegularFilesAtTheNameCostNoMoreThanAMissingOne)
{
    // A running number gives each case its own file name, so no case sees what an earlier one
    // left.
    int n = 0;
    for (const NonRegularFiles::Case &c : NonRegularFiles::kCases) {
        SCOPED_TRACE(c.label);
        const QString name = path(QStringLiteral("Corvatel%1.ini").arg(++n));
        // Make returns false when the case cannot be built here, and the case is skipped rather
        // than failed.
        if (!NonRegularFiles::Make(c.kind, name, "[main]\r\nlanguage=de\r\n"))
            continue; // a device needs root
        // 0 when all is as with no file; bits say what was not.
        const int outcome = NonRegularFiles::RunBounded([&] {
            QString said;
            // The notice hook is set only around construction, where the passing-over is reported,
            // and cleared at once so it captures nothing afterwards.
            SetOwnFileNotice([&said](const QString &text) { said += text; });
            IniFile ini(name);
            SetOwnFileNotice({});
            return (ini.readFailed() ? 1 : 0) | (ini.sections().isEmpty() ? 0 : 2)
                   | (ini.readString(QStringLiteral("main"), QStringLiteral("language"), QStringLiteral("en")) == QStringLiteral("en") ? 0 : 4)
                   | (said.contains(name) ? 0 : 8);
        });
        // Besides the bits, -1 comes from RunBounded when the work blocked or did not end in time.
        EXPECT_EQ(outcome, 0) << "-1: blocked or read without end; 1: read failed; 2, 4: something read; 8: not said";
    }
}

} // namespace
