/*
 * Reads and writes zip archives through QIODevice. Opening finds the end-of-central-directory
 * record by scanning back from the file's end, reads every central header under a memory budget,
 * then each local header to learn where the data starts; OpenFile hands out a window over that
 * data, wrapped in a raw inflater for deflated entries, and both check the unpacked size and
 * CRC-32 as they are read. Writing goes one entry at a time: each new entry finishes the open
 * writer and writes a local header with zero CRC and sizes, which the writer patches when its data
 * ends. Close writes the central directory and commits the save file, or cancels it when any write
 * failed (FWriteFailed).
 */
#include "platform/zip/ZipArchive.h"

#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>

#include "core/dates/Clock.h"
#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"

namespace {

constexpr quint32 kEndRecordSignature = 0x06054B50;
constexpr quint32 kCentralHeaderSignature = 0x02014B50;
constexpr quint32 kLocalHeaderSignature = 0x04034B50;
// Bytes read per step of the backward search for the end record.
constexpr int kSearchChunk = 256;
// General-purpose flag bit saying the CRC and sizes follow the data instead of sitting in the
// local header.
constexpr quint16 kFlagDataDescriptor = 0x0008;

quint16 U16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 U32(const char *p) { return qFromLittleEndian<quint32>(p); }

void Put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Reads exactly n bytes at pos; false when the device has fewer.
bool ReadAt(QIODevice *device, qint64 pos, char *buffer, qint64 n)
{
    return device->seek(pos) && device->read(buffer, n) == n;
}

bool ReadExactly(QIODevice *device, char *buffer, qint64 n)
{
    return device->read(buffer, n) == n;
}

// What one entry of the directory costs to keep besides its names: the entry with its two
// headers, its slot in the list and its node in the name index.
constexpr qint64 kEntryCost = 512;

// Charges a central name of length bytes (decoded to as many UTF-16 units) to what the
// directory may keep; false when it does not fit.
bool ChargeName(qint64 &charged, qint64 maxBytes, qint64 length)
{
    // Two bytes per name byte, for the UTF-16 unit each byte decodes to: a 100-byte name costs
    // 200. The total keeps growing even after a refusal.
    charged += 2 * length;
    return charged <= maxBytes;
}

bool ReadName(QIODevice *device, int length, QString &name)
{
    // A short read means the file ends inside the name.
    const QByteArray bytes = device->read(length);
    if (bytes.size() != length)
        return false;
    // Names are decoded with DecodeAnsi whatever the general-purpose flags say, matching
    // EncodeAnsi on the writing side.
    name = DecodeAnsi(bytes);
    return true;
}

// Date (high word) and time (low word) of now, MS-DOS style.
quint32 DosDateTimeNow()
{
    const TDateTime now = Clock::Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    // The DOS date holds the year as 7 bits counted from 1980, so 1980 to 2107 are the only years
    // it can carry.
    year = std::clamp(year, 1980, 2107);
    const quint32 date = quint32(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are stored halved: 13:45:59 gives (13 << 11) | (45 << 5) | 29, so stamps are exact
    // only to two seconds.
    const quint32 time = quint32((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files

TWFileStream::TWFileStream(const QString &FileName, quint16 Mode) : QFile(FileName)
{
    // Files are created through QSaveFile (see CreateArchive), never by this class.
    if (Mode == FileMode::Create)
        throw EFCreateError(QStringLiteral("Cannot create file %1").arg(FileName));
    // The mode packs access into its two low bits and sharing into bits 4 to 7; sharing is only
    // range-checked here, as QFile takes no sharing flags.
    const int access = Mode & 0x03;
    const int sharing = (Mode >> 4) & 0x0F;
    QIODevice::OpenMode openMode;
    if (access == 0)
        openMode = QIODevice::ReadOnly;
    else if (access == 1 || access == 2)
        openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly; // a plain WriteOnly would truncate the file
    if (access == 3 || sharing > 4 || !open(openMode))
        throw EFOpenError(QStringLiteral("Cannot open file %1").arg(FileName));
    // Write-only access is opened read-write so the file keeps its contents, then the device is
    // marked write-only so reads through it fail.
    if (access == 1)
        setOpenMode(QIODevice::WriteOnly);
}

// ---------------------------------------------------------------------------------------------
// Sub-stream

TZipSubStream::TZipSubStream(QIODevice *stream, qint64 Offset, qint64 Size)
    : FBaseStream(stream), FOffset(Offset), FSize(std::max<qint64>(0, Size))
{
    // Unbuffered so that pos() is exactly what readData has delivered; readData uses it to map
    // positions into the base stream and to recognise sequential reads for checking.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool TZipSubStream::seek(qint64 pos)
{
    // Standing at FSize itself, the window's end, is allowed; anything past it is refused.
    if (pos < 0 || pos > FSize)
        return false;
    return QIODevice::seek(pos);
}

// Offsets from the current position or the end are turned into an absolute one; unlike seek, a bad
// target throws EZipError instead of returning false.
qint64 TZipSubStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    qint64 target = Offset;
    if (Origin == soCurrent)
        target = pos() + Offset;
    else if (Origin == soEnd)
        target = FSize + Offset;
    if (target < 0)
        throw EZipError(QStringLiteral("negative position"));
    if (target > FSize)
        throw EZipError(QStringLiteral("invalid position"));
    QIODevice::seek(target);
    return target;
}

void TZipSubStream::ExpectContent(qint64 size, quint32 crc, const QString &entryName)
{
    // Checking starts at position 0: only reads that continue exactly where the last checked read
    // stopped feed the running CRC.
    FCheck = true;
    FExpectedSize = size;
    FExpectedCrc = crc;
    FCrc = quint32(crc32(0, nullptr, 0));
    FChecked = 0;
    FEntryName = entryName;
}

qint64 TZipSubStream::readData(char *data, qint64 maxlen)
{
    if (FFailed)
        return -1;
    // The read is clipped to the window: with FSize 100 at pos 96, a request for 4096 bytes asks
    // the base stream for 4.
    const qint64 count = std::min(maxlen, FSize - pos());
    if (count <= 0)
        return 0;
    // The base stream is shared by every window handed out and by the directory reader, so its
    // position is set again before each read.
    if (!FBaseStream->seek(FOffset + pos()))
        return -1;
    const qint64 got = FBaseStream->read(data, count);
    if (got <= 0) {
        // The file ends inside the window: the entry's data is not all there.
        FFailed = true;
        setErrorString(QStringLiteral("The data of %1 ends early").arg(FEntryName));
        return -1;
    }
    // A read that does not start at FChecked (after a seek) is passed on unchecked and leaves the
    // running CRC as it was.
    if (!FCheck || pos() != FChecked)
        return got;
    // The stored bytes may not run past the size the directory gives; a longer window fails on the
    // first read that would go beyond it.
    if (FChecked + got > FExpectedSize) {
        FFailed = true;
        setErrorString(QStringLiteral("%1 unpacks to more bytes than its size says").arg(FEntryName));
        return -1;
    }
    const quint32 crc = quint32(crc32(FCrc, reinterpret_cast<const Bytef *>(data), uInt(got)));
    // The verdict falls on the read that reaches the window's end: FSize 10 read as 4, 4 and 2
    // bytes is judged on the third, which returns -1 if the CRC or the window length differ from
    // what ExpectContent gave.
    if (FChecked + got == FSize && (crc != FExpectedCrc || FSize != FExpectedSize)) {
        FFailed = true;
        setErrorString(QStringLiteral("The data of %1 is damaged (CRC-32 mismatch)").arg(FEntryName));
        return -1;
    }
    FCrc = crc;
    FChecked += got;
    return got;
}

qint64 TZipSubStream::writeData(const char *, qint64)
{
    setErrorString(QStringLiteral("Unsupported feature"));
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Raw inflate

struct TInflateStream::State {
    // zlib's state; its next_in and avail_in carry unused input from one readData call to the
    // next.
    z_stream z{};
    // Compressed bytes taken from the source, up to 16384 at a time.
    std::array<char, 16384> input{};
    bool initialised = false;
    bool finished = false;
    bool failed = false;
    // What the data must come to (ExpectContent).
    bool check = false;
    qint64 expectedSize = 0;
    quint32 expectedCrc = 0;
    QString entryName;
    // Bytes delivered so far and their running CRC-32, updated once per readData call.
    qint64 inflated = 0;
    quint32 crc = 0;
};

TInflateStream::TInflateStream(std::unique_ptr<QIODevice> source)
    : FSource(std::move(source)), FState(std::make_unique<State>())
{
    // Negative window bits select raw deflate without the zlib header or trailer, the form zip
    // stores; a failed init leaves the stream failed, so every read returns -1.
    FState->initialised = inflateInit2(&FState->z, -MAX_WBITS) == Z_OK;
    FState->failed = !FState->initialised;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TInflateStream::~TInflateStream()
{
    if (FState->initialised)
        inflateEnd(&FState->z);
}

bool TInflateStream::atEnd() const
{
    // Damage counts as the end too, so a read loop stops instead of retrying.
    return FState->finished || FState->failed;
}

void TInflateStream::ExpectContent(qint64 size, quint32 crc, const QString &entryName)
{
    FState->check = true;
    FState->expectedSize = size;
    FState->expectedCrc = crc;
    FState->entryName = entryName;
    FState->inflated = 0;
    FState->crc = quint32(crc32(0, nullptr, 0));
}

qint64 TInflateStream::readData(char *data, qint64 maxlen)
{
    State &s = *FState;
    if (s.failed)
        return -1;
    if (s.finished || maxlen <= 0)
        return 0;
    qint64 produced = 0;
    while (produced < maxlen && !s.finished) {
        if (s.z.avail_in == 0) {
            // Input is refilled only once zlib has used all of it; a source that gives nothing
            // more before Z_STREAM_END means the data was cut short.
            const qint64 got = FSource->read(s.input.data(), qint64(s.input.size()));
            if (got <= 0) {
                s.failed = true;
                setErrorString(QStringLiteral("The compressed data ends early"));
                break;
            }
            s.z.next_in = reinterpret_cast<Bytef *>(s.input.data());
            s.z.avail_in = uInt(got);
        }
        // avail_out is a uInt, so one inflate call gets at most 2^30 bytes of room and the loop
        // calls again for the rest.
        const qint64 room = std::min<qint64>(maxlen - produced, 1 << 30);
        s.z.next_out = reinterpret_cast<Bytef *>(data + produced);
        s.z.avail_out = uInt(room);
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        produced += room - qint64(s.z.avail_out);
        if (rc == Z_STREAM_END) {
            s.finished = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            s.failed = true;
            setErrorString(QStringLiteral("The compressed data is damaged"));
            break;
        }
        // A bomb that claims a small size is stopped as soon as it passes it.
        if (s.check && s.inflated + produced > s.expectedSize) {
            s.failed = true;
            setErrorString(QStringLiteral("%1 unpacks to more bytes than its size says").arg(s.entryName));
            return -1;
        }
    }
    // The CRC is taken over the bytes handed out in this call, once the loop has finished
    // producing them.
    if (s.check && produced > 0) {
        s.crc = quint32(crc32(s.crc, reinterpret_cast<const Bytef *>(data), uInt(produced)));
        s.inflated += produced;
    }
    if (s.check && s.finished && !s.failed && (s.inflated != s.expectedSize || s.crc != s.expectedCrc)) {
        // The last piece is kept back: a reader that goes on to the end learns of the damage.
        s.failed = true;
        setErrorString(QStringLiteral("The data of %1 is damaged (CRC-32 mismatch)").arg(s.entryName));
        return -1;
    }
    // A failure after some output still returns that output; the next call returns -1.
    if (s.failed && produced == 0)
        return -1;
    return produced;
}

qint64 TInflateStream::writeData(const char *, qint64)
{
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Writer stream: raw deflate into the archive, counting and checksumming what passes.

class TZipWriteStream : public QIODevice
{
public:
    TZipWriteStream(TZipArchive *archive, TZipEntry *entry)
        : FArchive(archive), FEntry(entry), FCrc(crc32(0, nullptr, 0))
    {
        // Raw deflate (negative window bits) at the default level; if setup fails FReady stays
        // false and every write is refused.
        FReady = deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Destroying the writer also finishes its entry, so a writer never closed still leaves a
    // completed local header.
    ~TZipWriteStream() override { Finish(); }

    // The data goes straight into the archive as it is compressed, so the writer cannot seek.
    bool isSequential() const override { return true; }
    void close() override
    {
        Finish();
        QIODevice::close();
    }

    // Ends the deflate data and completes the local header; once.
    void Finish()
    {
        if (!FArchive)
            return;
        TZipArchive *archive = FArchive;
        // FArchive is cleared before any work, so whichever comes first of close, the destructor,
        // AddNewEntry or TZipArchive::Close finishes the entry and the others do nothing.
        FArchive = nullptr;
        // Z_FINISH flushes the rest of the compressed data; if setup had failed nothing is flushed
        // and the archive is marked failed below.
        bool ok = FReady && Pump(Z_FINISH);
        if (FReady)
            deflateEnd(&FZ);
        QIODevice *out = FOutput;
        TCentralDirectoryFile &cd = FEntry->FCdFile;
        // The central and local copies both take the totals, so the directory written at Close
        // matches the patched local header.
        cd.FCrc32 = quint32(FCrc);
        cd.FCompressedSize = quint32(FCompressed);
        cd.FUnCompressedSize = quint32(FUncompressed);
        FEntry->FLFile.FCrc32 = cd.FCrc32;
        FEntry->FLFile.FCompressedSize = cd.FCompressedSize;
        FEntry->FLFile.FUncompressedSize = cd.FUnCompressedSize;
        QByteArray sizes;
        Put32(sizes, cd.FCrc32);
        Put32(sizes, cd.FCompressedSize);
        Put32(sizes, cd.FUnCompressedSize);
        // The three fields are 12 bytes at offset 14 of the local header, after the 4-byte
        // signature, the 2-byte version, flags and method and the 4-byte time stamp. The end
        // position is saved first so the next entry is appended after this one's data.
        const qint64 end = out->pos();
        ok = ok && out->seek(qint64(cd.FRelativeOffsetOfLocalHeader) + 14) && out->write(sizes) == sizes.size();
        // Seeking back is tried even when the patch failed, so the output stays at the end of the
        // written data.
        ok = out->seek(end) && ok;
        if (!ok)
            archive->FWriteFailed = true;
    }

protected:
    qint64 readData(char *, qint64) override
    {
        setErrorString(QStringLiteral("Read: Unsupported feature"));
        return -1;
    }

    qint64 writeData(const char *data, qint64 len) override
    {
        if (!FArchive || !FReady)
            return -1;
        qint64 done = 0;
        while (done < len) {
            // Input goes to zlib in pieces of at most 2^30 bytes so each length fits a uInt; the
            // CRC is taken over the uncompressed bytes.
            const uInt part = uInt(std::min<qint64>(len - done, 1 << 30));
            FCrc = crc32(FCrc, reinterpret_cast<const Bytef *>(data + done), part);
            FZ.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + done));
            FZ.avail_in = part;
            // A failed deflate or short write marks the whole archive failed, so Close cancels the
            // save file.
            if (!Pump(Z_NO_FLUSH)) {
                FArchive->FWriteFailed = true;
                return -1;
            }
            done += part;
            FUncompressed += part;
        }
        return len;
    }

private:
    bool Pump(int flush)
    {
        std::array<char, 16384> buffer;
        for (;;) {
            FZ.next_out = reinterpret_cast<Bytef *>(buffer.data());
            FZ.avail_out = uInt(buffer.size());
            const int rc = deflate(&FZ, flush);
            if (rc == Z_STREAM_ERROR)
                return false;
            const qint64 n = qint64(buffer.size()) - qint64(FZ.avail_out);
            if (n > 0) {
                if (!FOutput || FOutput->write(buffer.data(), n) != n)
                    return false;
                FCompressed += n;
            }
            // Without finishing, deflate is done once it left output room, meaning it took all its
            // input; with Z_FINISH the loop runs until the stream end is written.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : FZ.avail_out != 0)
                return true;
        }
    }

    TZipArchive *FArchive; // null once finished
    // Initialised from FArchive, which is declared above and so already set; kept as its own copy
    // because Finish clears FArchive before it writes.
    QIODevice *FOutput = FArchive->FOutputStream;
    TZipEntry *FEntry;
    z_stream FZ{};
    bool FReady = false;
    uLong FCrc;
    qint64 FCompressed = 0;
    qint64 FUncompressed = 0;
};

// ---------------------------------------------------------------------------------------------
// Records

bool TEndOfCentralDirectoryRecord::Find(QIODevice *input)
{
    FOffsetEOCD = -1;
    const qint64 size = input->size();
    // A file no longer than the fixed part of the record cannot hold one.
    if (size <= FMinSize)
        return false;
    // Only the last FMaxSize bytes are searched, back to front in chunks of up to kSearchChunk
    // bytes.
    const qint64 window = std::min<qint64>(size, FMaxSize);
    const qint64 chunk = std::min<qint64>(kSearchChunk, window);
    QByteArray buffer(int(chunk), '\0');
    qint64 done = 0;
    while (done < window) {
        const qint64 n = std::min(chunk, window - done);
        const qint64 start = size - done - n;
        if (!ReadAt(input, start, buffer.data(), n))
            return false;
        const char *bytes = buffer.constData();
        // Each chunk is scanned from its end, so the signature nearest the end of the file is
        // taken first.
        for (qint64 i = n - 1; i >= 3; --i) {
            if (U32(bytes + i - 3) != kEndRecordSignature)
                continue;
            const qint64 pos = start + i - 3;
            // A record cut off by the end of the file is no record.
            if (pos + FMinSize > size)
                continue;
            char record[FMinSize];
            // A record lying wholly in the chunk is copied out of it; one that runs past the
            // chunk's end is read again from the device.
            if (pos + FMinSize <= start + n)
                std::copy(bytes + (pos - start), bytes + (pos - start) + FMinSize, record);
            else if (!ReadAt(input, pos, record, FMinSize))
                return false;
            FOffsetEOCD = pos;
            FDiskNumber = U16(record + 4);
            FStartDisk = U16(record + 6);
            FThisDiskEntries = U16(record + 8);
            FTotalEntries = U16(record + 10);
            FSizeOfCD = U32(record + 12);
            FOffsetOfStartCD = U32(record + 16);
            FCommentLen = U16(record + 20);
            return true;
        }
        // With 3 bytes or fewer, n - 3 would not move the search back, so it stops here.
        if (n <= 3)
            return false;
        // Chunks overlap by 3 bytes so a signature split between two chunks is still seen: in a
        // 1000-byte file the first chunk covers bytes 744 to 999, the next 491 to 746.
        done += n - 3;
    }
    return false;
}

// Reads one central header at the current position and leaves the stream at the next one. Returns
// 1, 253 when chargeName refuses the name, or 255 for a short read, a wrong signature, or an extra
// field and comment running past the stream.
int TCentralDirectoryFile::Parse(QIODevice *inputstream, const std::function<bool(qint64)> &chargeName)
{
    char h[FMinSize];
    if (!ReadExactly(inputstream, h, FMinSize) || U32(h) != kCentralHeaderSignature)
        return 255;
    FVersionMadeBy = U16(h + 4);
    FVersionNeededToExtract = U16(h + 6);
    FGeneralPurposeBitFlags = U16(h + 8);
    FCompressionMethod = U16(h + 10);
    FLastmodFileTimeDate = U32(h + 12);
    FCrc32 = U32(h + 16);
    FCompressedSize = U32(h + 20);
    FUnCompressedSize = U32(h + 24);
    FFileNameLength = U16(h + 28);
    FExtraFieldLength = U16(h + 30);
    FFileCommentLength = U16(h + 32);
    FDiscNumberStart = U16(h + 34);
    FInternalFileAttributes = U16(h + 36);
    FExternalFileAttributes = U32(h + 38);
    FRelativeOffsetOfLocalHeader = U32(h + 42);
    // The name is charged before it is read, so a refused name is never allocated.
    if (chargeName && !chargeName(FFileNameLength))
        return 253;
    if (!ReadName(inputstream, FFileNameLength, FFileName))
        return 255;
    const qint64 next = inputstream->pos() + FExtraFieldLength + FFileCommentLength;
    if (next > inputstream->size() || !inputstream->seek(next))
        return 255;
    return 1;
}

// Reads the local header at offset only to learn where the entry's data starts; returns 1 or 255.
int TLocalFile::Parse(QIODevice *inputstream, qint64 offset)
{
    char h[FMinSize];
    if (!ReadAt(inputstream, offset, h, FMinSize) || U32(h) != kLocalHeaderSignature)
        return 255;
    FVersionNeededToExtract = U16(h + 4);
    FGeneralPurposeBitFlags = U16(h + 6);
    FCompressionMethod = U16(h + 8);
    FLastModFileTimeDate = U32(h + 10);
    FCrc32 = U32(h + 14);
    FCompressedSize = U32(h + 18);
    FUncompressedSize = U32(h + 22);
    FFilenameLength = U16(h + 26);
    FExtrafieldLength = U16(h + 28);
    // The local name repeats the central one and is not used: it is not read, so that many
    // entries sharing one local header with a long name cost nothing more.
    FFileName.clear();
    // Only the header and name must lie inside the stream; a data start past the end shows up
    // later as a failed read of the window.
    if (offset + FMinSize + FFilenameLength > inputstream->size())
        return 255;
    // Example: a header at offset 100 with a 9-byte name and a 4-byte extra field puts the data at
    // 100 + FMinSize + 13.
    FOffset = offset + FMinSize + FFilenameLength + FExtrafieldLength;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Entries

QString TZipEntry::ZipFileName() const
{
    return NormalizeZipName(FileName());
}

// Builds the reading chain for the entry: a window over its bytes on disk, wrapped in an inflater
// when deflated, both set to check the directory's size and CRC-32. The caller owns the result,
// and inputstream must outlive it.
std::unique_ptr<QIODevice> TZipEntry::GetStream(QIODevice *inputstream, qint64 maxSize) const
{
    if (IsFolder())
        throw EZipError(QStringLiteral("Can't get the stream for folder"));
    // An entry written with a data descriptor has zero sizes in its local header; its real
    // length is in the central directory.
    const qint64 length = (FLFile.FGeneralPurposeBitFlags & kFlagDataDescriptor) ? qint64(FCdFile.FCompressedSize)
                                                                                  : FLFile.CompressedSize();
    const quint8 method = CompressionMethod();
    if (method != cmStored && method != cmDeflated)
        throw EZipError(QStringLiteral("Unsupported compression method"));
    // Refused before a byte is unpacked: what the directory announces, and for stored data
    // what lies on disk.
    const qint64 size = FCdFile.UnCompressedSize();
    if (size > maxSize || (method == cmStored && length > maxSize))
        throw EZipError(QStringLiteral("%1 is too large to unpack").arg(FileName()));
    auto window = std::make_unique<TZipSubStream>(inputstream, FLFile.DataOffset(), length);
    if (method == cmStored) {
        // Stored data is its own size: the directory's two sizes must agree, and the bytes on
        // disk must come to them.
        if (FCdFile.FCompressedSize != FCdFile.FUnCompressedSize)
            throw EZipError(QStringLiteral("The sizes of %1 disagree").arg(FileName()));
        window->ExpectContent(size, FCdFile.FCrc32, FileName());
        return window;
    }
    // The inflater owns the window and reads the compressed bytes through it.
    auto inflater = std::make_unique<TInflateStream>(std::move(window));
    inflater->ExpectContent(size, FCdFile.FCrc32, FileName());
    return inflater;
}

int TZipEntry::ParseLocalHeader(QIODevice *inputstream)
{
    return FLFile.Parse(inputstream, FCdFile.LocalFileHeaderOffset());
}

// Example: C:\Docs\A.txt becomes docs/a.txt, as backslashes turn to slashes, the drive prefix goes
// and ASCII letters are lowered, so lookups ignore ASCII case and the slash style.
QString TZipEntries::NameKey(const QString &name)
{
    return LowerAscii(NormalizeZipName(name));
}

TZipEntry *TZipEntries::GetEntry(int i) const
{
    if (i < 0)
        return nullptr;
    return static_cast<TZipEntry *>(FIndexItem.GetValue(quint32(i)));
}

TZipEntry *TZipEntries::GetEntryByName(const QString &name) const
{
    const QString key = NameKey(name);
    // KeyExists is asked first because GetValue gives 0 for a missing key, which is also the index
    // of the first entry.
    if (!FNameIndex.KeyExists(key))
        return nullptr;
    return GetEntry(FNameIndex.GetValue(key));
}

bool TZipEntries::Exists(const QString &filename) const
{
    return FNameIndex.KeyExists(NameKey(filename));
}

std::unique_ptr<QIODevice> TZipEntries::OpenFile(const QString &filename, QIODevice *inputstream, qint64 maxSize) const
{
    const TZipEntry *entry = GetEntryByName(filename);
    return entry ? entry->GetStream(inputstream, maxSize) : nullptr;
}

qint64 TZipEntries::GetUncompressedSize(const QString &FileName) const
{
    const TZipEntry *entry = GetEntryByName(FileName);
    return entry ? entry->FCdFile.UnCompressedSize() : 0;
}

int TZipEntries::Add(const TCentralDirectoryFile &item)
{
    auto *entry = new TZipEntry;
    entry->FCdFile = item;
    return Add(entry);
}

int TZipEntries::Add(TZipEntry *item)
{
    // Entries are numbered in the order they are added; a later entry with the same name key takes
    // over the name index, while both stay in the list.
    const int index = Count();
    FIndexItem.SetValue(quint32(index), item);
    FNameIndex.SetValue(LowerAscii(item->ZipFileName()), index);
    return index;
}

int TCentralDirectory::Parse(QIODevice *inputstream, qint64 maxBytes)
{
    FCharged = 0;
    if (!FEOCD.Find(inputstream))
        return 255;
    // What the directory keeps is charged before it is read: the entries by their count, each
    // central name by its length. (Local names are not kept.)
    FCharged = qint64(FEOCD.TotalEntries()) * kEntryCost;
    if (FCharged > maxBytes)
        return 253;
    // Entries are read one after another from the offset the end record gives.
    if (!inputstream->seek(FEOCD.OffsetOfStartCD()))
        return 254;
    for (int i = 0; i < FEOCD.TotalEntries(); ++i) {
        TCentralDirectoryFile header;
        const int r = header.Parse(inputstream, [&](qint64 length) { return ChargeName(FCharged, maxBytes, length); });
        if (r != 1)
            return r == 253 ? 253 : 254;
        FZes.Add(header);
    }
    // Local headers are read only after the whole directory, since each one seeks away from it.
    for (int i = 0; i < FZes.Count(); ++i) {
        if (FZes.GetEntry(i)->ParseLocalHeader(inputstream) != 1)
            return 255;
    }
    return 1;
}

QString NormalizeZipName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int drive = result.indexOf(QLatin1String(":/"));
    // The drive prefix is cut only when :/ is not at the very start, so A:/x becomes x.
    if (drive > 0)
        result.remove(0, drive + 2);
    if (result.startsWith(QLatin1Char('/')))
        result.remove(0, 1);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Archive

TZipArchive::TZipArchive() = default;

TZipArchive::~TZipArchive()
{
    Close();
}

void TZipArchive::OpenArchive(const QString &filename)
{
    // The archive owns a file it opens itself; a device passed to the other OpenArchive stays the
    // caller's.
    FOwnedStream = std::make_unique<TWFileStream>(filename, FileMode::OpenRead);
    FFreeOnDestroy = true;
    OpenArchive(FOwnedStream.get());
}

void TZipArchive::OpenArchive(QIODevice *stream)
{
    FInputStream = stream;
    Fcd = std::make_unique<TCentralDirectory>();
    const int r = Fcd->Parse(FInputStream, FMaxDirectoryBytes);
    // The mode is set before either exception, so Close treats even a failed open as an archive
    // opened for reading.
    FMode = ArchiveModeOpen;
    if (r == 253)
        throw EZipError(QStringLiteral("The zip directory needs more than %1 bytes").arg(FMaxDirectoryBytes));
    if (r != 1)
        throw EZipError(QStringLiteral("Can't open zip archive"));
}

std::unique_ptr<QIODevice> TZipArchive::OpenFile(const QString &filename) const
{
    if (!Fcd || !FInputStream)
        return nullptr;
    // Each call opens an independent reader over the one input device, refused when the entry
    // unpacks to more than FMaxEntrySize bytes.
    return Fcd->Entries().OpenFile(filename, FInputStream, FMaxEntrySize);
}

bool TZipArchive::Exists(const QString &filename) const
{
    return Fcd && Fcd->Entries().Exists(filename);
}

void TZipArchive::CreateArchive(const QString &filename)
{
    // QSaveFile writes to a temporary file and replaces filename only on commit, so a failed
    // archive leaves any existing file untouched.
    auto file = std::make_unique<QSaveFile>(filename);
    if (!file->open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file %1").arg(filename));
    FOwnedStream = std::move(file);
    FFreeOnDestroy = true;
    CreateArchive(FOwnedStream.get());
}

void TZipArchive::CreateArchive(QIODevice *stream)
{
    FOutputStream = stream;
    Fcd = std::make_unique<TCentralDirectory>();
    FMode = ArchiveModeCreate;
    // Clearing these lets one object create a new archive after closing the last.
    FClosed = false;
    FWriteFailed = false;
}

void TZipArchive::RequireCreateMode() const
{
    if (FMode != ArchiveModeCreate || FClosed)
        throw EZipError(QStringLiteral("Invalid operation!"));
}

TZipEntry *TZipArchive::AddNewEntry(const QString &name, quint8 method, bool folder)
{
    // Entries are written back to back in one stream, so the open writer's data must end, and its
    // header be patched, before the next header starts.
    if (FOpenWriter)
        FOpenWriter->Finish();
    const QByteArray nameBytes = EncodeAnsi(name);
    const quint32 stamp = DosDateTimeNow();
    auto *entry = new TZipEntry;
    TCentralDirectoryFile &cd = entry->FCdFile;
    cd.FVersionMadeBy = 20;
    cd.FVersionNeededToExtract = 20;
    cd.FCompressionMethod = method;
    cd.FLastmodFileTimeDate = stamp;
    cd.FFileNameLength = quint16(nameBytes.size());
    cd.FExternalFileAttributes = folder ? TCentralDirectoryFile::FfaDirectory : TCentralDirectoryFile::FfaArchive;
    // The header goes at the current end of the output; Finish later patches its CRC and sizes at
    // this offset.
    cd.FRelativeOffsetOfLocalHeader = quint32(FOutputStream->pos());
    cd.FFileName = name;
    TLocalFile &local = entry->FLFile;
    local.FVersionNeededToExtract = 20;
    local.FCompressionMethod = method;
    local.FLastModFileTimeDate = stamp;
    local.FFilenameLength = cd.FFileNameLength;
    local.FFileName = name;
    // Data begins right after the header and name, since no extra field is written.
    local.FOffset = qint64(cd.FRelativeOffsetOfLocalHeader) + TLocalFile::FMinSize + nameBytes.size();

    QByteArray header;
    Put32(header, kLocalHeaderSignature);
    Put16(header, 20);
    // Flags 0: no data descriptor, as the CRC and sizes are patched into this header instead.
    Put16(header, 0);
    Put16(header, method);
    Put32(header, stamp);
    Put32(header, 0); // CRC-32, compressed and uncompressed size: filled in when the data ends
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, quint16(nameBytes.size()));
    Put16(header, 0);
    header.append(nameBytes);
    if (FOutputStream->write(header) != header.size())
        FWriteFailed = true;
    Fcd->Entries().Add(entry);
    return entry;
}

void TZipArchive::CreateFolder(const QString &foldername)
{
    RequireCreateMode();
    QString name = NormalizeZipName(foldername);
    if (!name.endsWith(QLatin1Char('/')))
        name += QLatin1Char('/');
    // Each prefix ending in a slash becomes a folder entry unless already present: a/b/ adds a/
    // and then a/b/.
    for (int slash = name.indexOf(QLatin1Char('/')); slash >= 0; slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString prefix = name.left(slash + 1);
        if (!Fcd->Entries().Exists(prefix))
            AddNewEntry(prefix, cmStored, true);
    }
}

std::unique_ptr<QIODevice> TZipArchive::CreateFile(const QString &filename)
{
    RequireCreateMode();
    // Blank names are refused, and so is a path whose last part is blank, such as a/ or a/
    // followed by spaces.
    if (Trim(filename).isEmpty())
        throw EZipError(QStringLiteral("Invalid file name"));
    const QString name = NormalizeZipName(filename);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        if (Trim(name.mid(slash + 1)).isEmpty())
            throw EZipError(QStringLiteral("Invalid file name"));
        // Parent folders get their own entries first, so their headers come before the file's.
        CreateFolder(name.left(slash + 1));
    }
    if (Fcd->Entries().Exists(name))
        throw EZipError(QStringLiteral("file already exist"));
    TZipEntry *entry = AddNewEntry(name, cmDeflated, false);
    auto stream = std::make_unique<TZipWriteStream>(this, entry);
    // The archive keeps a plain pointer to the writer so a new entry or Close can finish it; the
    // caller owns the writer.
    FOpenWriter = stream.get();
    return stream;
}

bool TZipArchive::WriteCentralDirectory()
{
    // The directory starts where the output stands now, after the last entry's data; that offset
    // goes into the end record.
    const qint64 start = FOutputStream->pos();
    QByteArray block;
    const TZipEntries &entries = Fcd->Entries();
    for (int i = 0; i < entries.Count(); ++i) {
        const TCentralDirectoryFile &cd = entries.GetEntry(i)->FCdFile;
        const QByteArray nameBytes = EncodeAnsi(cd.FFileName);
        Put32(block, kCentralHeaderSignature);
        Put16(block, 20);
        Put16(block, 20);
        Put16(block, 0);
        Put16(block, cd.FCompressionMethod);
        Put32(block, cd.FLastmodFileTimeDate);
        Put32(block, cd.FCrc32);
        Put32(block, cd.FCompressedSize);
        Put32(block, cd.FUnCompressedSize);
        Put16(block, quint16(nameBytes.size()));
        Put16(block, 0);
        Put16(block, 0);
        Put16(block, 0);
        Put16(block, 0);
        // Only the folder flag is carried into the attributes; extra field, comment, disk and
        // internal attributes are written as zero.
        Put32(block, cd.IsFolder() ? TCentralDirectoryFile::FfaDirectory : TCentralDirectoryFile::FfaArchive);
        Put32(block, cd.FRelativeOffsetOfLocalHeader);
        block.append(nameBytes);
    }
    // The directory's size is taken before the end record is appended, since the record does not
    // count itself.
    const quint32 sizeOfCD = quint32(block.size());
    Put32(block, kEndRecordSignature);
    Put16(block, 0);
    Put16(block, 0);
    // This disk's count and the total are the same, as the archive is written as a single disk.
    Put16(block, quint16(entries.Count()));
    Put16(block, quint16(entries.Count()));
    Put32(block, sizeOfCD);
    Put32(block, quint32(start));
    Put16(block, 0);
    return FOutputStream->write(block) == block.size();
}

bool TZipArchive::Close()
{
    if (FMode != ArchiveModeCreate || FClosed)
        return !FWriteFailed;
    // Set first, so a second Close, such as the destructor's, only returns the stored result.
    FClosed = true;
    if (FOpenWriter)
        FOpenWriter->Finish();
    // The directory is written even after a failed entry, but then ok is false and the save file
    // is cancelled.
    bool ok = WriteCentralDirectory() && !FWriteFailed;
    if (auto *save = qobject_cast<QSaveFile *>(FOwnedStream.get())) {
        if (ok)
            ok = save->commit();
        else
            save->cancelWriting();
    }
    // The result is kept in FWriteFailed so later Close calls report it.
    FWriteFailed = !ok;
    return ok;
}
