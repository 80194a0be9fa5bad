/*
 * Exercises the zip reader and writer on archives built in memory by ZipFixture::Archive: finding
 * the end record behind comments, refusing malformed input, budgets on directory size and
 * per-entry size, name normalisation with ASCII-only case-insensitive lookup, stored entries as
 * bounded windows, checksum and size checks while streaming, and writing an archive then reading
 * it back. OpenedZip keeps the bytes, a QBuffer over them and a TZipArchive together, and its
 * open() must run before read or any use of the entries. ZipErrorOf turns a raised EZipError into
 * its message, so expected failures are compared as text.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "platform/zip/ZipArchive.h"
#include "tests/platform/zip/ZipFixture.h"

using ZipFixture::Archive;

namespace {

// Runs f and answers the text of the EZipError it raised ("" when none).
QString ZipErrorOf(const std::function<void()> &f)
{
    // Only EZipError is caught; any other exception propagates and fails the test, and an empty
    // result means f returned normally.
    try {
        f();
    } catch (const EZipError &e) {
        return e.message();
    }
    return QString();
}

// Deterministic data: every seventh byte is the top byte of a 32-bit linear congruential state and
// the others cycle through 13 letters, so the bytes compress but not to nothing, and Pattern(n)
// rebuilds the same data for comparison.
QByteArray Pattern(int size)
{
    QByteArray data(size, '\0');
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char((i % 7 == 0) ? (x >> 24) : 'a' + i % 13);
    }
    return data;
}

// An archive read from memory.
struct OpenedZip {
    // Members are built in declaration order, so data exists before buffer takes its address, and
    // zip is destroyed before the buffer it was given.
    explicit OpenedZip(const QByteArray &bytes) : buffer(&data)
    {
        data = bytes;
        buffer.open(QIODevice::ReadOnly);
    }
    // OpenArchive reads from buffer, so the entries exist only after this call.
    void open() { zip.OpenArchive(&buffer); }
    QByteArray read(const QString &name)
    {
        std::unique_ptr<QIODevice> stream = zip.OpenFile(name);
        return stream ? stream->readAll() : QByteArray("<none>");
    }
    QByteArray data;
    QBuffer buffer;
    TZipArchive zip;
};

} // namespace

TEST(ZipArchiveTest, ReadsStoredAndDeflatedEntriesInDirectoryOrder)
{
    const QByteArray big = Pattern(300000);
    Archive a;
    // The third argument is the method number: 0 is stored and 8 deflated, as the
    // CompressionMethod checks here and below show; the folder becomes the fourth entry.
    a.add("readme.txt", "0123456789", 0).add("big.bin", big, 8).add("empty.txt", "", 8).folder("docs/");
    OpenedZip z(a.bytes());
    z.open();
    TZipEntries &entries = z.zip.ZipEntries();
    ASSERT_EQ(entries.Count(), 4);
    EXPECT_EQ(entries.GetEntry(0)->FileName(), QStringLiteral("readme.txt"));
    EXPECT_EQ(entries.GetEntry(3)->FileName(), QStringLiteral("docs/"));
    EXPECT_TRUE(entries.GetEntry(3)->IsFolder());
    // An index past the last entry gives nullptr.
    EXPECT_EQ(entries.GetEntry(4), nullptr);
    EXPECT_EQ(entries.GetEntry(1)->CompressionMethod(), cmDeflated);
    EXPECT_EQ(entries.GetUncompressedSize(QStringLiteral("big.bin")), 300000);
    // An unknown name reports size 0 instead of throwing.
    EXPECT_EQ(entries.GetUncompressedSize(QStringLiteral("nothing")), 0);

    EXPECT_EQ(z.read(QStringLiteral("readme.txt")), QByteArray("0123456789"));
    EXPECT_EQ(z.read(QStringLiteral("big.bin")), big);
    EXPECT_EQ(z.read(QStringLiteral("empty.txt")), QByteArray());
    EXPECT_EQ(z.zip.OpenFile(QStringLiteral("missing.txt")), nullptr);
    // Exists matches names ignoring ASCII case.
    EXPECT_TRUE(z.zip.Exists(QStringLiteral("README.TXT")));
    EXPECT_FALSE(z.zip.Exists(QStringLiteral("missing.txt")));
    // The data offset skips the local name and extra field.
    EXPECT_EQ(entries.GetEntry(0)->FLFile.DataOffset(), 30 + 10 + 4);
}

TEST(ZipArchiveTest, FindsTheEndRecordBehindCommentsOfAnyLength)
{
    // Comment lengths run from none to 65535, the most a 16-bit length field can hold.
    for (int commentLength : {0, 1, 100, 233, 234, 235, 236, 237, 1000, 65535}) {
        Archive a;
        a.add("f.txt", "hello", 0);
        a.comment = QByteArray(commentLength, 'c');
        const QByteArray bytes = a.bytes();
        OpenedZip z(bytes);
        ASSERT_NO_THROW(z.open()) << commentLength;
        // A separate TCentralDirectory parses the same bytes through its own buffer so the end
        // record it found can be inspected.
        TCentralDirectory probe;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // Parse answers 1 on success; its failure codes appear in the refusal test below.
        ASSERT_EQ(probe.Parse(&buffer), 1);
        // The end record is 22 fixed bytes followed by the comment, so it starts 22 +
        // commentLength bytes before the end: a 1000-byte file with 100 comment bytes would put it
        // at 878.
        EXPECT_EQ(probe.FEOCD.FOffsetEOCD, bytes.size() - 22 - commentLength) << commentLength;
        EXPECT_EQ(probe.FEOCD.FCommentLen, commentLength);
        EXPECT_EQ(probe.FEOCD.TotalEntries(), 1);
        EXPECT_EQ(z.read(QStringLiteral("f.txt")), QByteArray("hello")) << commentLength;
    }
}

TEST(ZipArchiveTest, ASignatureTooNearTheEndIsSkippedAndOneInTheCommentWins)
{
    // A signature 10 bytes before the end cannot hold a record: the real one is used.
    Archive cut;
    cut.add("f.txt", "hello", 0);
    // The signature starts 3 bytes into an 11-byte comment, leaving fewer than the 22 bytes a
    // record needs after it, so the search goes past it.
    cut.comment = QByteArray("abcPK\x05\x06xyzw", 11);
    OpenedZip z1(cut.bytes());
    ASSERT_NO_THROW(z1.open());
    EXPECT_EQ(z1.read(QStringLiteral("f.txt")), QByteArray("hello"));

    // A complete fake record in the comment, nearer the end, is taken for the real one; it names
    // no entries here.
    Archive fake;
    fake.add("f.txt", "hello", 0);
    // The signature plus 18 zero bytes make a full 22-byte record with zero entries, and the
    // 4-byte tail keeps it off the very end.
    fake.comment = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') + QByteArray("tail");
    OpenedZip z2(fake.bytes());
    ASSERT_NO_THROW(z2.open());
    // The entry count comes from the fake record, so open() succeeds with an empty directory.
    EXPECT_EQ(z2.zip.ZipEntries().Count(), 0);
}

TEST(ZipArchiveTest, RefusesWhatIsNoArchive)
{
    // A record of the right size with every field zero is still refused.
    QByteArray emptyRecord("PK\x05\x06", 4);
    emptyRecord.append(QByteArray(18, '\0'));
    Archive good;
    good.add("a.txt", "data", 0).add("b.txt", "more", 0);
    QByteArray badCentral = good.bytes();
    // Changes the third signature byte of the first central header.
    const qsizetype central = badCentral.indexOf(QByteArray("PK\x01\x02", 4));
    badCentral[central + 2] = 9;
    QByteArray badLocal = good.bytes();
    // Searching from index 1 passes the first local header at offset 0, so the second entry's
    // local header is the one changed.
    const qsizetype local = badLocal.indexOf(QByteArray("PK\x03\x04", 4), 1);
    badLocal[local + 3] = 9;
    QByteArray truncated = good.bytes();
    truncated.remove(30, 20); // the central directory offset now points past its start

    // 65557 is 22 + 65535, the longest a record with a full comment can be; a signature further
    // back than that is not found. Parse gives 254 for the damaged central header and the shifted
    // directory, 255 for the rest.
    const struct {
        const char *label;
        QByteArray bytes;
        int parse;
    } cases[] = {
        {"empty end record of 22 bytes", emptyRecord, 255},
        {"70000 bytes without a signature", QByteArray(70000, 'x'), 255},
        {"signature beyond the last 65557 bytes", QByteArray("PK\x05\x06", 4) + QByteArray(18 + 65557, 'x'), 255},
        {"empty file", QByteArray(), 255},
        {"bad central header", badCentral, 254},
        {"bad local header", badLocal, 255},
        {"shifted directory", truncated, 254},
    };
    for (const auto &c : cases) {
        OpenedZip z(c.bytes);
        // Whatever the cause, open() reports one message; only Parse's code tells the cases apart.
        EXPECT_EQ(ZipErrorOf([&] { z.open(); }), QStringLiteral("Can't open zip archive")) << c.label;
        TCentralDirectory probe;
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(probe.Parse(&buffer), c.parse) << c.label;
    }

    TZipArchive missing;
    try {
        missing.OpenArchive(QStringLiteral("/nonexistent/folder/x.zip"));
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file /nonexistent/folder/x.zip"));
    }
}

// What the directory keeps (entries, central names) is charged to a budget before it is read;
// many central entries naming one long local name do not decode that name each time.
TEST(ZipArchiveTest, TheDirectoryIsReadWithinItsBudget)
{
    Archive inner;
    inner.add("a.txt", "data", 8);
    // By the labels: 4096 bytes fits one small entry while 100 does not; 300 entries sharing one
    // 65535-byte local name fit in 1 MB, but their count alone passes 100000; and one 60000-byte
    // central name with its entry costs more than 100000.
    const struct {
        const char *label;
        QByteArray bytes;
        qint64 budget;
        bool opens;
    } cases[] = {
        {"a small archive", inner.bytes(), 4096, true},
        {"entries beyond the budget by their count alone", inner.bytes(), 100, false},
        {"300 entries naming one 65535-byte local name, within 1 MB",
         ZipFixture::SharedLocalNameBomb(inner, 300, 65535), qint64(1) << 20, true},
        {"the same within 100 KB, by their count", ZipFixture::SharedLocalNameBomb(inner, 300, 65535), 100000, false},
        {"a long central name", Archive().add(QByteArray(60000, 'c'), "x", 0).bytes(), 100000, false},
    };
    for (const auto &c : cases) {
        OpenedZip z(c.bytes);
        // The budget is charged while the directory is read, so it has to be set before open().
        z.zip.SetMaxDirectoryBytes(c.budget);
        const QString error = ZipErrorOf([&] { z.open(); });
        if (c.opens) {
            EXPECT_EQ(error, QString()) << c.label;
            EXPECT_EQ(z.read(QStringLiteral("a.txt")), QByteArray("data")) << c.label;
            // DirectoryBytes reports what was charged, above zero and within the budget.
            EXPECT_GT(z.zip.DirectoryBytes(), 0) << c.label;
            EXPECT_LE(z.zip.DirectoryBytes(), c.budget) << c.label;
        } else {
            // The refusal names the budget in bytes.
            EXPECT_EQ(error, QStringLiteral("The zip directory needs more than %1 bytes").arg(c.budget)) << c.label;
        }
    }
    // Without a setting, the directory budget equals the per-entry default.
    EXPECT_EQ(TZipArchive().MaxDirectoryBytes(), TZipEntry::DefaultMaxEntrySize);
}

TEST(ZipArchiveTest, NamesAreNormalisedAndLookedUpIgnoringAsciiCaseOnly)
{
    // Backslashes become slashes, one leading drive letter with its ":/" is dropped once (so
    // "a:/b:/c" keeps "b:/c"), then one leading slash ("//a" keeps "/a"); ":/" with nothing before
    // it stays.
    const struct {
        const char *in;
        const char *out;
    } names[] = {
        {"C:\\Tools\\Setup.exe", "Tools/Setup.exe"},
        {"/a/b", "a/b"},
        {"//a", "/a"},
        {":/x", ":/x"},          // ":/" at the very start is no drive
        {"a:/b:/c", "b:/c"},
        {"dir\\file.txt", "dir/file.txt"},
        {"", ""},
    };
    for (const auto &n : names)
        EXPECT_EQ(NormalizeZipName(QString::fromLatin1(n.in)), QString::fromLatin1(n.out)) << n.in;

    Archive a;
    // "Dir\\File.txt" and "dir/file.txt" become the same name once normalised and folded; both
    // stay entries, and lookups find the one holding "second".
    a.add("Dir\\File.txt", "first", 0).add("dir/file.txt", "second", 0).add("\xC9t\xE9.txt", "accent", 0);
    OpenedZip z(a.bytes());
    z.open();
    EXPECT_EQ(z.zip.ZipEntries().Count(), 3);
    EXPECT_EQ(z.read(QStringLiteral("Dir\\File.txt")), QByteArray("second"));
    EXPECT_EQ(z.read(QStringLiteral("DIR/FILE.TXT")), QByteArray("second"));
    // FileName keeps the name as stored, with its backslash; ZipFileName is the normalised form.
    EXPECT_EQ(z.zip.ZipEntries().GetEntry(0)->FileName(), QStringLiteral("Dir\\File.txt"));
    EXPECT_EQ(z.zip.ZipEntries().GetEntry(0)->ZipFileName(), QStringLiteral("Dir/File.txt"));
    // Names are ANSI; only A to Z are lowered for the lookup.
    EXPECT_EQ(z.read(QString::fromUtf8("\xC3\x89t\xC3\xA9.TXT")), QByteArray("accent"));
    EXPECT_EQ(z.zip.OpenFile(QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt")), nullptr);
}

TEST(ZipArchiveTest, FoldersAndUnknownMethodsGiveNoStream)
{
    Archive a;
    // Method numbers 12 and 9 pass open() and are refused only when a stream is asked for.
    a.folder("docs/").add("b.bz2", "xx", 12).add("d.d64", "yy", 9);
    OpenedZip z(a.bytes());
    z.open();
    // A folder has no data, so asking for its stream throws instead of answering nullptr.
    EXPECT_EQ(ZipErrorOf([&] { z.zip.OpenFile(QStringLiteral("docs/")); }), QStringLiteral("Can't get the stream for folder"));
    EXPECT_EQ(ZipErrorOf([&] { z.zip.OpenFile(QStringLiteral("b.bz2")); }), QStringLiteral("Unsupported compression method"));
    EXPECT_EQ(ZipErrorOf([&] { z.zip.OpenFile(QStringLiteral("d.d64")); }), QStringLiteral("Unsupported compression method"));
}

TEST(ZipArchiveTest, AStoredEntryIsAWindowWithBoundedSeeks)
{
    Archive a;
    a.add("ten.bin", "ABCDEFGHIJ", 0).add("other.bin", "0123456789", 0);
    OpenedZip z(a.bytes());
    z.open();
    std::unique_ptr<QIODevice> stream = z.zip.OpenFile(QStringLiteral("ten.bin"));
    auto *window = dynamic_cast<TZipSubStream *>(stream.get());
    ASSERT_NE(window, nullptr);
    // The window covers the entry's 10 bytes, not the archive.
    EXPECT_EQ(window->size(), 10);
    // Positions outside 0 to 10 throw from Seek; 10 itself, the end, is allowed.
    EXPECT_EQ(ZipErrorOf([&] { window->Seek(11, soBeginning); }), QStringLiteral("invalid position"));
    EXPECT_EQ(ZipErrorOf([&] { window->Seek(-1, soBeginning); }), QStringLiteral("negative position"));
    EXPECT_EQ(ZipErrorOf([&] { window->Seek(1, soEnd); }), QStringLiteral("invalid position"));
    EXPECT_EQ(window->Seek(10, soBeginning), 10);
    // At the end a read gives no bytes.
    EXPECT_EQ(window->read(5), QByteArray());
    // 10 - 4 = 6; reading "GH" (positions 6 and 7) leaves 8, and the relative seek gives 8 - 3 =
    // 5.
    EXPECT_EQ(window->Seek(-4, soEnd), 6);
    EXPECT_EQ(window->read(2), QByteArray("GH"));
    EXPECT_EQ(window->Seek(-3, soCurrent), 5);
    // QIODevice::seek answers false for a bad position instead of throwing.
    EXPECT_FALSE(window->seek(11));
    // The window is read-only.
    EXPECT_EQ(window->write("x", 1), -1);

    // Two windows over one archive read alternately.
    std::unique_ptr<QIODevice> other = z.zip.OpenFile(QStringLiteral("other.bin"));
    // Each window keeps its own position over the one shared buffer, so this one resumes at 5 with
    // "FG" after the other stream was opened.
    EXPECT_EQ(window->read(2), QByteArray("FG"));
    EXPECT_EQ(other->read(3), QByteArray("012"));
    EXPECT_EQ(window->read(3), QByteArray("HIJ"));
    EXPECT_EQ(other->readAll(), QByteArray("3456789"));
}

TEST(ZipArchiveTest, DataDescriptorsWrongChecksumsAndDamagedData)
{
    Archive a;
    a.add("described.txt", Pattern(5000), 8);
    a.entries.back().dataDescriptor = true;
    a.add("stored-described.txt", "plain", 0);
    a.entries.back().dataDescriptor = true;
    a.add("badcrc.txt", "checksum is wrong", 8);
    a.entries.back().badCrc = true;
    a.add("damaged.bin", Pattern(4000), 8);
    QByteArray bytes = a.bytes();
    // Break the deflated data of the last entry.
    const qsizetype damaged = bytes.indexOf("damaged.bin") + 11 + 4;
    for (int i = 0; i < 40; ++i)
        bytes[damaged + i] = char(0xFF);
    OpenedZip z(bytes);
    z.open();
    // The sizes of an entry with a data descriptor come from the central directory.
    EXPECT_EQ(z.read(QStringLiteral("described.txt")), Pattern(5000));
    EXPECT_EQ(z.read(QStringLiteral("stored-described.txt")), QByteArray("plain"));
    // A wrong CRC-32 is a read error at the end of the data, not bytes handed out as sound.
    std::unique_ptr<QIODevice> badCrc = z.zip.OpenFile(QStringLiteral("badcrc.txt"));
    // The whole entry fits in one read, yet that read hands out nothing and sets the error text.
    EXPECT_EQ(badCrc->read(1000), QByteArray());
    EXPECT_EQ(badCrc->errorString(), QStringLiteral("The data of badcrc.txt is damaged (CRC-32 mismatch)"));

    std::unique_ptr<QIODevice> broken = z.zip.OpenFile(QStringLiteral("damaged.bin"));
    char buffer[8192];
    qint64 total = 0, n = 0;
    while ((n = broken->read(buffer, sizeof buffer)) > 0)
        total += n;
    // The loop ends on -1, not 0: some bytes may come out before the damage is met, but fewer than
    // all 4000.
    EXPECT_EQ(n, -1);
    EXPECT_LT(total, 4000);
    EXPECT_FALSE(broken->errorString().isEmpty());

    // Deflated data cut short is an error too, not a short success.
    Archive cut;
    cut.add("cut.bin", Pattern(20000), 8);
    QByteArray cutBytes = cut.bytes();
    TCentralDirectory probe;
    OpenedZip full(cutBytes);
    full.open();
    TZipEntry *entry = full.zip.ZipEntries().GetEntry(0);
    // Halving the local compressed size ends the input before the deflate stream ends; GetStream
    // is called directly so the changed header is used.
    entry->FLFile.FCompressedSize /= 2;
    std::unique_ptr<QIODevice> half = entry->GetStream(&full.buffer);
    total = 0;
    while ((n = half->read(buffer, sizeof buffer)) > 0)
        total += n;
    EXPECT_EQ(n, -1);
    EXPECT_LT(total, 20000);

    // A stored entry whose size runs past the end of the file (a damaged local header) ends in
    // an error too, never in a short read taken as the whole entry.
    Archive stored;
    stored.add("stored.txt", "plain text", 0);
    const QByteArray storedBytes = stored.bytes();
    OpenedZip past(storedBytes);
    past.open();
    TZipEntry *storedEntry = past.zip.ZipEntries().GetEntry(0);
    // A compressed size 100 bytes longer than the whole archive stands for a damaged local header.
    storedEntry->FLFile.FCompressedSize = quint32(storedBytes.size() + 100);
    std::unique_ptr<QIODevice> overlong = storedEntry->GetStream(&past.buffer);
    total = 0;
    while ((n = overlong->read(buffer, sizeof buffer)) > 0)
        total += n;
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(overlong->errorString().isEmpty());
}

// Reads the stream to its end in pieces: the bytes, or the error text when a read failed.
QByteArray ReadToEnd(QIODevice *stream, qint64 piece = 4096)
{
    // A negative read returns the error text prefixed with "error: " and a zero read ends the
    // data, so the result compares directly with a case's expected column.
    QByteArray all;
    QByteArray buffer(int(piece), '\0');
    for (;;) {
        const qint64 n = stream->read(buffer.data(), piece);
        if (n < 0)
            return "error: " + stream->errorString().toUtf8();
        if (n == 0)
            return all;
        all.append(buffer.constData(), n);
    }
}

TEST(ZipArchiveTest, EveryEntryIsCheckedAgainstItsChecksumSizeAndCap)
{
    const QByteArray data = Pattern(100000);
    const struct {
        const char *name;
        quint16 method;
        bool badCrc;
        qint64 declaredSize; // -1: the data's own
        QByteArray expected;  // the bytes, or "error: ..." from the read that fails
        qint64 centralPackedSize = -1; // -1: the data's own
    } cases[] = {
        {"sound.bin", 8, false, -1, data},
        {"sound-stored.bin", 0, false, -1, data},
        {"crc.bin", 8, true, -1, "error: The data of crc.bin is damaged (CRC-32 mismatch)"},
        {"crc-stored.bin", 0, true, -1, "error: The data of crc-stored.bin is damaged (CRC-32 mismatch)"},
        // A bomb that claims a small size stops at that size.
        {"bomb.bin", 8, false, 1000, "error: bomb.bin unpacks to more bytes than its size says"},
        {"short.bin", 8, false, 100001, "error: The data of short.bin is damaged (CRC-32 mismatch)"},
        // Stored data is held to the sizes just as well: the bytes on disk are what the local
        // header says, the central directory tells another size (in both its fields, or in one).
        {"bomb-stored.bin", 0, false, 1000, "error: bomb-stored.bin unpacks to more bytes than its size says", 1000},
        {"short-stored.bin", 0, false, 100001, "error: The data of short-stored.bin is damaged (CRC-32 mismatch)", 100001},
        {"packed-stored.bin", 0, false, -1, "error: The sizes of packed-stored.bin disagree", 10},
        {"unpacked-stored.bin", 0, false, 1000, "error: The sizes of unpacked-stored.bin disagree"},
    };
    // All ten entries hold the same 100000 bytes; only the method and the overridden fields
    // differ. short.bin declares 100001, one byte more than arrives, so its data ends early and
    // shows as a CRC-32 mismatch, while bomb.bin declares 1000 and stops once more comes out; the
    // stored cases with one central field changed report that the sizes disagree.
    Archive a;
    for (const auto &c : cases) {
        a.add(c.name, data, c.method);
        a.entries.back().badCrc = c.badCrc;
        a.entries.back().declaredSize = c.declaredSize;
        a.entries.back().centralPackedSize = c.centralPackedSize;
    }
    OpenedZip z(a.bytes());
    z.open();
    for (const auto &c : cases) {
        // One piece smaller than the data and one larger than all of it, so both many reads and a
        // single read are checked.
        for (qint64 piece : {qint64(1000), qint64(1) << 20}) {
            std::unique_ptr<QIODevice> stream;
            // OpenFile may throw for a case; its message then stands in for the read result,
            // prefixed the same way.
            const QString refused = ZipErrorOf([&] { stream = z.zip.OpenFile(QString::fromLatin1(c.name)); });
            const QByteArray got = stream ? ReadToEnd(stream.get(), piece) : "error: " + refused.toUtf8();
            // Only the first 200 bytes are compared to keep failure output short; the sizes are
            // compared in full.
            EXPECT_EQ(got.left(200), c.expected.left(200)) << c.name << " " << piece;
            EXPECT_EQ(got.size(), c.expected.size()) << c.name;
            // A failed stream stays failed.
            if (c.expected.startsWith("error: ") && stream) {
                EXPECT_EQ(stream->read(10), QByteArray()) << c.name;
            }
        }
    }

    // However the reader cuts its reads, a sound entry reads whole: also when the last output
    // fills a read exactly while zlib still holds the end of the data.
    for (const QByteArray &content : {data, Pattern(65536), QByteArray(200000, 'z'), QByteArray("x")}) {
        // Piece sizes go from 1 byte to the whole content, so a read can be filled exactly by the
        // last output.
        Archive one;
        one.add("one.bin", content, 8);
        OpenedZip o(one.bytes());
        o.open();
        for (qint64 piece : {qint64(1), qint64(3), qint64(4096), qint64(16384), qint64(65536), qint64(content.size())}) {
            std::unique_ptr<QIODevice> stream = o.zip.OpenFile(QStringLiteral("one.bin"));
            EXPECT_EQ(ReadToEnd(stream.get(), piece), content) << content.size() << " in pieces of " << piece;
        }
    }

    // Above the caller's cap no stream is made: by the declared size, and for stored data by
    // its length on disk, whatever the directory says.
    z.zip.SetMaxEntrySize(99999);
    // 99999 is one byte below sound.bin's declared 100000, so it is refused when opened.
    EXPECT_EQ(ZipErrorOf([&] { z.zip.OpenFile(QStringLiteral("sound.bin")); }),
              QStringLiteral("sound.bin is too large to unpack"));
    // bomb.bin declares only 1000 bytes, so it passes the cap here and fails later while reading.
    EXPECT_EQ(ZipErrorOf([&] { z.zip.OpenFile(QStringLiteral("bomb.bin")); }), QString());
    Archive lying;
    lying.add("stored.bin", data, 0);
    lying.entries.back().declaredSize = 10;
    OpenedZip l(lying.bytes());
    l.open();
    l.zip.SetMaxEntrySize(50000);
    // The stored data is 100000 bytes on disk, over the 50000 cap, although its declared size is
    // 10.
    EXPECT_EQ(ZipErrorOf([&] { l.zip.OpenFile(QStringLiteral("stored.bin")); }),
              QStringLiteral("stored.bin is too large to unpack"));
    EXPECT_EQ(l.zip.MaxEntrySize(), 50000);
    EXPECT_EQ(TZipArchive().MaxEntrySize(), TZipEntry::DefaultMaxEntrySize);
}

TEST(ZipArchiveTest, WrittenArchivesReadBackWithFoldersChecksumsAndSizes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.zip"));
    const QByteArray big = Pattern(200000);
    {
        TZipArchive zip;
        // Creating switches the archive to create mode; entries are then added one stream at a
        // time.
        zip.CreateArchive(path);
        EXPECT_EQ(zip.Mode(), ArchiveModeCreate);
        {
            // The drive is dropped and backslashes become slashes; folder entries docs/ and
            // docs/sub/ come before the file, as the read-back list shows.
            std::unique_ptr<QIODevice> f = zip.CreateFile(QStringLiteral("C:\\docs\\sub\\a.txt"));
            EXPECT_EQ(f->write("hello "), 6);
            EXPECT_EQ(f->write("world"), 5);
            // A write stream gives nothing to read.
            EXPECT_EQ(f->read(1), QByteArray());
        }
        std::unique_ptr<QIODevice> g = zip.CreateFile(QStringLiteral("big.bin"));
        g->write(big);
        zip.CreateFolder(QStringLiteral("empty/inner"));  // finishes big.bin first
        g.reset();
        // The returned stream is dropped at once, leaving an entry with no data.
        zip.CreateFile(QStringLiteral("zero.txt"));
        // The duplicate check normalises the name and ignores ASCII case.
        EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile(QStringLiteral("DOCS/sub/A.TXT")); }), QStringLiteral("file already exist"));
        // A name that is blank, or whose last part is blank, is refused.
        EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile(QStringLiteral("   ")); }), QStringLiteral("Invalid file name"));
        EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile(QStringLiteral("dir/ ")); }), QStringLiteral("Invalid file name"));
        EXPECT_FALSE(QFile::exists(path)); // appears whole when closed
        // Close answers true once the archive is written.
        EXPECT_TRUE(zip.Close());
    }
    TZipArchive read;
    read.OpenArchive(path);
    TZipEntries &entries = read.ZipEntries();
    QStringList names;
    for (int i = 0; i < entries.Count(); ++i)
        names << entries.GetEntry(i)->FileName() + (entries.GetEntry(i)->IsFolder() ? QStringLiteral("*") : QString());
    // Entries follow creation order; each missing parent folder comes just before its child, and
    // folder names end in "/".
    EXPECT_EQ(names, QStringList({QStringLiteral("docs/*"), QStringLiteral("docs/sub/*"), QStringLiteral("docs/sub/a.txt"),
                                  QStringLiteral("big.bin"), QStringLiteral("empty/*"), QStringLiteral("empty/inner/*"),
                                  QStringLiteral("zero.txt")}));
    EXPECT_EQ(read.OpenFile(QStringLiteral("docs/sub/a.txt"))->readAll(), QByteArray("hello world"));
    EXPECT_EQ(read.OpenFile(QStringLiteral("big.bin"))->readAll(), big);
    EXPECT_EQ(read.OpenFile(QStringLiteral("zero.txt"))->readAll(), QByteArray());
    const TZipEntry *bigEntry = entries.GetEntryByName(QStringLiteral("big.bin"));
    // The CRC-32 is in both headers, and the local compressed size matches the central one.
    EXPECT_EQ(bigEntry->FCdFile.FCrc32, ZipFixture::Crc32(big));
    EXPECT_EQ(bigEntry->FLFile.FCrc32, ZipFixture::Crc32(big));
    EXPECT_EQ(bigEntry->FLFile.CompressedSize(), bigEntry->FCdFile.FCompressedSize);
    EXPECT_LT(bigEntry->FCdFile.FCompressedSize, 200000u);
    EXPECT_EQ(bigEntry->FCdFile.FUnCompressedSize, 200000u);
    EXPECT_EQ(bigEntry->CompressionMethod(), cmDeflated);
    // Folders are stored, not deflated.
    EXPECT_EQ(entries.GetEntryByName(QStringLiteral("empty/"))->CompressionMethod(), cmStored);

    // Creating entries is refused in read mode and on an archive never opened, with the same
    // message.
    EXPECT_EQ(ZipErrorOf([&] { read.CreateFile(QStringLiteral("x.txt")); }), QStringLiteral("Invalid operation!"));
    EXPECT_EQ(ZipErrorOf([&] { read.CreateFolder(QStringLiteral("x")); }), QStringLiteral("Invalid operation!"));
    TZipArchive none;
    EXPECT_EQ(ZipErrorOf([&] { none.CreateFile(QStringLiteral("x.txt")); }), QStringLiteral("Invalid operation!"));
    try {
        TZipArchive bad;
        // An unwritable path raises EFCreateError, not EZipError.
        bad.CreateArchive(QStringLiteral("/nonexistent/folder/x.zip"));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file /nonexistent/folder/x.zip"));
    }
}

TEST(ZipArchiveTest, FileStreamModes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    // OpenRead combined with ShareDenyWrite still reads.
    EXPECT_EQ(TWFileStream(path, FileMode::OpenRead | FileMode::ShareDenyWrite).readAll(), QByteArray("abc"));
    EXPECT_TRUE(TWFileStream(path, FileMode::OpenReadWrite).isWritable());
    // Opening an existing file for writing keeps its content: writes go over it from the start.
    {
        TWFileStream w(path, FileMode::OpenWrite);
        EXPECT_FALSE(w.isReadable());
        EXPECT_EQ(w.write("x"), 1);
    }
    EXPECT_EQ(TWFileStream(path, FileMode::OpenRead).readAll(), QByteArray("xbc"));
    // The raw values 3 and 0x50 are refused with the open message.
    EXPECT_EQ(ZipErrorOf([&] { TWFileStream(path, 3); }), QStringLiteral("Cannot open file ") + path);
    EXPECT_EQ(ZipErrorOf([&] { TWFileStream(path, 0x50); }), QStringLiteral("Cannot open file ") + path);
    // Create refuses a path that already exists, with the create message.
    EXPECT_EQ(ZipErrorOf([&] { TWFileStream(path, FileMode::Create); }), QStringLiteral("Cannot create file ") + path);
    // OpenWrite does not create a missing file.
    EXPECT_EQ(ZipErrorOf([&] { TWFileStream(dir.filePath(QStringLiteral("none")), FileMode::OpenWrite); }),
              QStringLiteral("Cannot open file ") + dir.filePath(QStringLiteral("none")));
}
