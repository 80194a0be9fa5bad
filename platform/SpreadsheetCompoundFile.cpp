/*
 * Reads an OLE2 compound file in place. The constructor checks the header, gathers the FAT's
 * sector numbers from the header and the DIFAT chain, loads the FAT, reads the directory, and for
 * small streams loads the mini FAT and the root entry's sector list. OpenStream finds a stream
 * among the root's direct children and returns it either as bytes copied through the mini chain or
 * as a sector list that ReadAt reads from the file on demand. Each chain walk rejects sector
 * numbers outside the file and stops after FSectorCount steps, so a circular chain is refused.
 */
#include "platform/SpreadsheetCompoundFile.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace {

// Sector numbers above MaxRegularSector are markers. Next returns NoStream for a sector outside
// its table, and the chain walkers then refuse it as out of range.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr quint32 MaxRegularSector = 0xFFFFFFFA;

[[noreturn]] void Damaged(const char *what)
{
    throw std::runtime_error(std::string("the compound file is damaged: ") + what);
}

quint16 U16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Reads n bytes at pos of the file; false when the file has fewer there.
bool ReadFileAt(QIODevice *file, qint64 pos, char *into, qint64 n)
{
    return file->seek(pos) && file->read(into, n) == n;
}

quint32 U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

void TCompoundStream::ReadAt(qint64 pos, char *into, qint64 n) const
{
    if (pos < 0 || n < 0 || pos + n > FSize)
        throw std::runtime_error("the compound file is damaged: a read beyond a stream");
    // A small stream was copied whole when it was opened, so it has no sectors of its own.
    if (FSectors.isEmpty()) {
        std::copy(FBytes.constData() + pos, FBytes.constData() + pos + n, into);
        return;
    }
    while (n > 0) {
        // Sectors that follow each other in the file are read at once.
        qsizetype index = qsizetype(pos / FSectorSize);
        if (index >= FSectors.size())
            throw std::runtime_error("the compound file is damaged: a stream lies beyond its sectors");
        const qint64 offset = pos % FSectorSize;
        qint64 run = FSectorSize - offset;
        while (run < n && index + 1 < FSectors.size() && FSectors.at(index + 1) == FSectors.at(index) + 1) {
            run += FSectorSize;
            ++index;
        }
        const qint64 step = qMin(run, n);
        // Index may have been advanced while joining sectors, so the run's first sector is found
        // again from pos. Sector s lies at (s+1) * sector size because the header fills the first
        // sector-sized block.
        const qint64 at = qint64(FSectors.at(qsizetype(pos / FSectorSize)) + 1) * FSectorSize + offset;
        if (!ReadFileAt(FFile, at, into, step))
            throw std::runtime_error("the compound file is damaged: a stream lies beyond the file");
        pos += step;
        into += step;
        n -= step;
    }
}

TCompoundFile::TCompoundFile(QIODevice *file) : FFile(file)
{
    FFileSize = file->size();
    QByteArray header(512, '\0');
    if (FFileSize < 512 || !ReadFileAt(file, 0, header.data(), 512)
        || !header.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw std::runtime_error("no compound file");
    const int sectorShift = U16(header, 0x1E);
    const int miniShift = U16(header, 0x20);
    // Only 512- or 4096-byte sectors (shift 9 or 12), 64-byte mini sectors and the little-endian
    // byte order mark 0xFFFE are accepted.
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6 || U16(header, 0x1C) != 0xFFFE)
        Damaged("header");
    FSectorSize = 1 << sectorShift;
    FMiniSectorSize = 1 << miniShift;
    FMiniCutoff = U32(header, 0x38);
    if (FFileSize < FSectorSize)
        Damaged("header");
    // This counts the whole sectors after the header block: a 5120-byte file with 512-byte sectors
    // has 9.
    FSectorCount = quint32(qMin<qint64>((FFileSize - FSectorSize) / FSectorSize, MaxRegularSector));

    // The FAT's own sectors: 109 in the header, the rest in a chain of DIFAT sectors.
    const quint32 fatSectors = U32(header, 0x2C);
    // Bounding the FAT's sector count by the file keeps the reserve below proportional to the
    // file's size.
    if (fatSectors > FSectorCount)
        Damaged("sector table size");
    QList<quint32> fatList;
    for (int i = 0; i < 109 && quint32(fatList.size()) < fatSectors; ++i)
        fatList.append(U32(header, 0x4C + 4 * i));
    quint32 difat = U32(header, 0x44);
    // The last four bytes of a DIFAT sector name the next DIFAT sector, so a 512-byte sector lists
    // 127 FAT sectors.
    const int perDifat = FSectorSize / 4 - 1;
    for (quint32 steps = 0; quint32(fatList.size()) < fatSectors; ++steps) {
        // A DIFAT chain that loops is caught once it takes more steps than the file has sectors.
        if (difat >= FSectorCount || steps > FSectorCount)
            Damaged("sector table list");
        const QByteArray sector = ReadSector(difat);
        for (int i = 0; i < perDifat && quint32(fatList.size()) < fatSectors; ++i)
            fatList.append(U32(sector, 4 * i));
        difat = U32(sector, 4 * perDifat);
    }
    FFat.reserve(qsizetype(fatSectors) * (FSectorSize / 4));
    for (const quint32 sector : std::as_const(fatList)) {
        if (sector >= FSectorCount)
            Damaged("sector table");
        const QByteArray bytes = ReadSector(sector);
        for (int i = 0; i < FSectorSize / 4; ++i)
            FFat.append(U32(bytes, 4 * i));
    }

    // The directory: 128-byte entries in the chain from the header's first directory sector,
    // read a sector at a time.
    for (const quint32 sector : ChainSectors(U32(header, 0x30), 0)) {
        const QByteArray directory = ReadSector(sector);
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            Entry e;
            // The stored length counts bytes of UTF-16 including the terminating zero. It is
            // capped at the 64-byte name field, and reading also stops at the first zero
            // character.
            const int nameBytes = qMin<int>(U16(directory, at + 64), 64);
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const char16_t c = U16(directory, at + i);
                if (c == 0)
                    break;
                e.name += QChar(c);
            }
            e.type = quint8(directory.at(at + 66));
            e.left = U32(directory, at + 68);
            e.right = U32(directory, at + 72);
            e.child = U32(directory, at + 76);
            e.start = U32(directory, at + 116);
            e.size = U32(directory, at + 120);
            // Only 4096-byte-sector files use the size's upper 32 bits; in 512-byte-sector files
            // those bytes are not read.
            if (FSectorSize == 4096)
                e.size |= quint64(U32(directory, at + 124)) << 32;
            FEntries.append(e);
        }
    }
    // Entry 0 must be the root, since RootChild and the mini stream both start from it.
    if (FEntries.isEmpty() || FEntries.at(0).type != 5)
        Damaged("directory");

    // Small streams live in the mini stream (the root entry's data), in 64-byte pieces.
    const quint32 miniFatStart = U32(header, 0x3C);
    // The mini FAT is read only when the header names its first sector and a nonzero sector count.
    // Otherwise the mini stream stays empty, and any small stream then fails in MiniChain.
    if (miniFatStart != EndOfChain && U32(header, 0x40) > 0) {
        for (const quint32 sector : ChainSectors(miniFatStart, 0)) {
            const QByteArray miniFat = ReadSector(sector);
            for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4)
                FMiniFat.append(U32(miniFat, at));
        }
        if (FEntries.at(0).size > quint64(FFileSize))
            Damaged("stream size");
        FMiniStream.FFile = FFile;
        FMiniStream.FSectorSize = FSectorSize;
        // The mini stream keeps FBytes empty, so its ReadAt goes through these sectors.
        FMiniStream.FSectors = ChainSectors(FEntries.at(0).start, FEntries.at(0).size);
        FMiniStream.FSize = qint64(FEntries.at(0).size);
    }
}

quint32 TCompoundFile::Next(const QList<quint32> &table, quint32 sector) const
{
    return sector < quint32(table.size()) ? table.at(sector) : NoStream;
}

QByteArray TCompoundFile::ReadSector(quint32 sector) const
{
    QByteArray bytes(FSectorSize, '\0');
    if (!ReadFileAt(FFile, qint64(sector + 1) * FSectorSize, bytes.data(), FSectorSize))
        Damaged("sector chain");
    return bytes;
}

// The sectors of a chain, as many as size needs (the whole chain when size is 0). A chain
// longer than the file has sectors runs in a circle; one that ends before its size is cut short.
QList<quint32> TCompoundFile::ChainSectors(quint32 start, quint64 size) const
{
    if (size > quint64(FFileSize))
        Damaged("stream size");
    // Size is rounded up to whole sectors: 1000 bytes in 512-byte sectors need 2.
    const quint64 needed = (size + FSectorSize - 1) / FSectorSize;
    QList<quint32> sectors;
    quint32 sector = start;
    // A size of 0 follows the chain to its end marker, as used for the directory and the mini FAT.
    for (quint32 steps = 0; sector != EndOfChain && (size == 0 || quint64(sectors.size()) < needed); ++steps) {
        if (sector > MaxRegularSector || sector >= FSectorCount || steps > FSectorCount)
            Damaged("sector chain");
        sectors.append(sector);
        sector = Next(FFat, sector);
    }
    if (quint64(sectors.size()) < needed)
        Damaged("stream ends early");
    return sectors;
}

QByteArray TCompoundFile::MiniChain(quint32 start, quint64 size) const
{
    QByteArray out;
    // Pieces counts the 64-byte mini sectors in the mini stream, for example 64 in a 4096-byte
    // root stream.
    const quint32 pieces = quint32(FMiniStream.Size() / FMiniSectorSize);
    quint32 sector = start;
    // Whole pieces are read and the excess is cut off afterwards: a 100-byte stream reads 128
    // bytes and keeps 100.
    for (quint32 steps = 0; quint64(out.size()) < size; ++steps) {
        if (sector >= pieces || steps > pieces)
            Damaged("mini sector chain");
        const qsizetype at = out.size();
        out.resize(at + FMiniSectorSize);
        FMiniStream.ReadAt(qint64(sector) * FMiniSectorSize, out.data() + at, FMiniSectorSize);
        sector = Next(FMiniFat, sector);
    }
    out.truncate(qsizetype(size));
    return out;
}

// Walks the root's tree of children (a red-black tree by left/right links) for name; every
// entry is visited once at most.
const TCompoundFile::Entry *TCompoundFile::RootChild(const QString &name) const
{
    // The walk uses a stack, and the set of visited indices keeps a looping tree from running
    // forever.
    QList<quint32> pending{FEntries.at(0).child};
    QSet<quint32> seen;
    while (!pending.isEmpty()) {
        const quint32 i = pending.takeLast();
        // Links with no entry, including the 0xFFFFFFFF used for none, point past FEntries and are
        // skipped.
        if (i >= quint32(FEntries.size()) || seen.contains(i))
            continue;
        seen.insert(i);
        const Entry &e = FEntries.at(i);
        // Storages are not descended into, so only streams lying directly in the root can match.
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
        pending.append(e.left);
        pending.append(e.right);
    }
    return nullptr;
}

bool TCompoundFile::HasStream(const QString &name) const
{
    return RootChild(name) != nullptr;
}

std::unique_ptr<TCompoundStream> TCompoundFile::OpenStream(const QString &name) const
{
    const Entry *e = RootChild(name);
    if (!e)
        throw std::runtime_error(QStringLiteral("the compound file holds no %1 stream").arg(name).toStdString());
    if (e->size > quint64(FFileSize))
        Damaged("stream size");
    auto stream = std::make_unique<TCompoundStream>();
    stream->FFile = FFile;
    stream->FSectorSize = FSectorSize;
    stream->FSize = qint64(e->size);
    if (e->size == 0)
        return stream;
    // Streams below the header's cutoff live in the mini stream and are read whole here. Larger
    // ones keep only their sector list.
    if (e->size < FMiniCutoff)
        stream->FBytes = MiniChain(e->start, e->size);
    else
        stream->FSectors = ChainSectors(e->start, e->size);
    return stream;
}
