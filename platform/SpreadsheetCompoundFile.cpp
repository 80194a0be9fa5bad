#include "platform/SpreadsheetCompoundFile.h"

#include <QSet>
#include <QtEndian>

#include <stdexcept>

namespace {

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

quint32 U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

TCompoundFile::TCompoundFile(const QByteArray &file) : FFile(file)
{
    if (file.size() < 512 || !file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        throw std::runtime_error("no compound file");
    const int sectorShift = U16(file, 0x1E);
    const int miniShift = U16(file, 0x20);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6 || U16(file, 0x1C) != 0xFFFE)
        Damaged("header");
    FSectorSize = 1 << sectorShift;
    FMiniSectorSize = 1 << miniShift;
    FMiniCutoff = U32(file, 0x38);
    if (file.size() < FSectorSize)
        Damaged("header");
    FSectorCount = quint32((file.size() - FSectorSize) / FSectorSize);

    // The FAT's own sectors: 109 in the header, the rest in a chain of DIFAT sectors.
    const quint32 fatSectors = U32(file, 0x2C);
    if (fatSectors > FSectorCount)
        Damaged("sector table size");
    QList<quint32> fatList;
    for (int i = 0; i < 109 && quint32(fatList.size()) < fatSectors; ++i)
        fatList.append(U32(file, 0x4C + 4 * i));
    quint32 difat = U32(file, 0x44);
    const int perDifat = FSectorSize / 4 - 1;
    for (quint32 steps = 0; quint32(fatList.size()) < fatSectors; ++steps) {
        if (difat >= FSectorCount || steps > FSectorCount)
            Damaged("sector table list");
        const qsizetype at = qsizetype(difat + 1) * FSectorSize;
        for (int i = 0; i < perDifat && quint32(fatList.size()) < fatSectors; ++i)
            fatList.append(U32(file, at + 4 * i));
        difat = U32(file, at + 4 * perDifat);
    }
    FFat.reserve(qsizetype(fatSectors) * (FSectorSize / 4));
    for (const quint32 sector : std::as_const(fatList)) {
        if (sector >= FSectorCount)
            Damaged("sector table");
        const qsizetype at = qsizetype(sector + 1) * FSectorSize;
        for (int i = 0; i < FSectorSize / 4; ++i)
            FFat.append(U32(file, at + 4 * i));
    }

    // The directory: 128-byte entries in the chain from the header's first directory sector.
    const QByteArray directory = Chain(U32(file, 0x30), 0);
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        Entry e;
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
        if (FSectorSize == 4096)
            e.size |= quint64(U32(directory, at + 124)) << 32;
        FEntries.append(e);
    }
    if (FEntries.isEmpty() || FEntries.at(0).type != 5)
        Damaged("directory");

    // Small streams live in the mini stream (the root entry's data), in 64-byte pieces.
    const quint32 miniFatStart = U32(file, 0x3C);
    if (miniFatStart != EndOfChain && U32(file, 0x40) > 0) {
        const QByteArray miniFat = Chain(miniFatStart, 0);
        for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4)
            FMiniFat.append(U32(miniFat, at));
        FMiniStream = Chain(FEntries.at(0).start, FEntries.at(0).size);
    }
}

quint32 TCompoundFile::Next(const QList<quint32> &table, quint32 sector) const
{
    return sector < quint32(table.size()) ? table.at(sector) : NoStream;
}

// The sectors of a chain joined, cut to size (the whole chain when size is 0). A chain longer
// than the file has sectors runs in a circle.
QByteArray TCompoundFile::Chain(quint32 start, quint64 size) const
{
    if (size > quint64(FFile.size()))
        Damaged("stream size");
    QByteArray out;
    quint32 sector = start;
    for (quint32 steps = 0; sector != EndOfChain && (size == 0 || quint64(out.size()) < size); ++steps) {
        if (sector > MaxRegularSector || sector >= FSectorCount || steps > FSectorCount)
            Damaged("sector chain");
        out.append(FFile.constData() + qsizetype(sector + 1) * FSectorSize, FSectorSize);
        sector = Next(FFat, sector);
    }
    if (quint64(out.size()) < size)
        Damaged("stream ends early");
    if (size > 0)
        out.truncate(qsizetype(size));
    return out;
}

QByteArray TCompoundFile::MiniChain(quint32 start, quint64 size) const
{
    QByteArray out;
    const quint32 pieces = quint32(FMiniStream.size() / FMiniSectorSize);
    quint32 sector = start;
    for (quint32 steps = 0; quint64(out.size()) < size; ++steps) {
        if (sector >= pieces || steps > pieces)
            Damaged("mini sector chain");
        out.append(FMiniStream.constData() + qsizetype(sector) * FMiniSectorSize, FMiniSectorSize);
        sector = Next(FMiniFat, sector);
    }
    out.truncate(qsizetype(size));
    return out;
}

// Walks the root's tree of children (a red-black tree by left/right links) for name; every
// entry is visited once at most.
const TCompoundFile::Entry *TCompoundFile::RootChild(const QString &name) const
{
    QList<quint32> pending{FEntries.at(0).child};
    QSet<quint32> seen;
    while (!pending.isEmpty()) {
        const quint32 i = pending.takeLast();
        if (i >= quint32(FEntries.size()) || seen.contains(i))
            continue;
        seen.insert(i);
        const Entry &e = FEntries.at(i);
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

QByteArray TCompoundFile::Stream(const QString &name) const
{
    const Entry *e = RootChild(name);
    if (!e)
        throw std::runtime_error(QStringLiteral("the compound file holds no %1 stream").arg(name).toStdString());
    if (e->size == 0)
        return QByteArray();
    if (e->size > quint64(FFile.size()))
        Damaged("stream size");
    return e->size < FMiniCutoff ? MiniChain(e->start, e->size) : Chain(e->start, e->size);
}
