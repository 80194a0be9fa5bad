#pragma once
// Builds zip archives byte by byte for tests, with zlib for deflated data, so that each test
// can shape exactly the header, comment or damage it needs.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace ZipFixture {

inline QByteArray RawDeflate(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

inline quint32 Crc32(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

struct Entry {
    QByteArray name;        // as stored (ANSI bytes)
    QByteArray data;        // uncompressed content
    quint16 method = 8;     // 0 stored, 8 deflated, anything else is written stored
    bool folder = false;    // external attribute 16
    bool dataDescriptor = false; // flag bit 3, zero sizes and CRC in the local header
    bool badCrc = false;    // a wrong CRC-32 in both headers
    qint64 declaredSize = -1; // the uncompressed size both headers give, when not the data's own
    qint64 centralPackedSize = -1; // the compressed size the central directory gives, when not the data's own
};

struct Archive {
    std::vector<Entry> entries;
    QByteArray comment;

    Archive &add(const QByteArray &name, const QByteArray &data, quint16 method = 8)
    {
        Entry e;
        e.name = name;
        e.data = data;
        e.method = method;
        entries.push_back(e);
        return *this;
    }
    Archive &folder(const QByteArray &name)
    {
        Entry e;
        e.name = name;
        e.method = 0;
        e.folder = true;
        entries.push_back(e);
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray out, central;
        for (const Entry &e : entries) {
            const QByteArray packed = e.method == 8 ? RawDeflate(e.data) : e.data;
            const quint32 crc = Crc32(e.data) ^ (e.badCrc ? 0xFFFFFFFFu : 0u);
            const quint32 size = quint32(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
            const quint32 offset = quint32(out.size());
            const quint16 flags = e.dataDescriptor ? 8 : 0;
            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, flags);
            put16(out, e.method);
            put32(out, 0);
            put32(out, e.dataDescriptor ? 0 : crc);
            put32(out, e.dataDescriptor ? 0 : quint32(packed.size()));
            put32(out, e.dataDescriptor ? 0 : size);
            put16(out, quint16(e.name.size()));
            put16(out, 4); // a small extra field, to be skipped
            out.append(e.name);
            out.append("\x01\x00\x00\x00", 4);
            out.append(packed);
            if (e.dataDescriptor) {
                put32(out, 0x08074B50);
                put32(out, crc);
                put32(out, quint32(packed.size()));
                put32(out, size);
            }
            put32(central, 0x02014B50);
            put16(central, 20);
            put16(central, 20);
            put16(central, flags);
            put16(central, e.method);
            put32(central, 0);
            put32(central, crc);
            put32(central, quint32(e.centralPackedSize >= 0 ? e.centralPackedSize : packed.size()));
            put32(central, size);
            put16(central, quint16(e.name.size()));
            put16(central, 2);
            put16(central, 3);
            put16(central, 0);
            put16(central, 0);
            put32(central, e.folder ? 16 : 32);
            put32(central, offset);
            central.append(e.name);
            central.append("xx", 2);  // extra field
            central.append("cmt", 3); // file comment
        }
        const quint32 cdOffset = quint32(out.size());
        out.append(central);
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(entries.size()));
        put16(out, quint16(entries.size()));
        put32(out, quint32(central.size()));
        put32(out, cdOffset);
        put16(out, quint16(comment.size()));
        out.append(comment);
        return out;
    }

    static void put16(QByteArray &out, quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    static void put32(QByteArray &out, quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
};

// An archive whose one local header carries a name of nameLength bytes and whose central
// directory holds that entry, then the given archive's entries, and then `copies` more entries
// that all point back at that one header: small on disk, every copy names the long local name.
inline QByteArray SharedLocalNameBomb(const Archive &inner, int copies, int nameLength)
{
    QByteArray local;
    const QByteArray longName(nameLength, 'n');
    Archive::put32(local, 0x04034B50);
    Archive::put16(local, 20);
    Archive::put16(local, 0);
    Archive::put16(local, 0);
    Archive::put32(local, 0);
    Archive::put32(local, Crc32(QByteArray()));
    Archive::put32(local, 0);
    Archive::put32(local, 0);
    Archive::put16(local, quint16(longName.size()));
    Archive::put16(local, 0);
    local.append(longName);

    // The inner archive moves behind that header: its offsets grow by the header's size.
    const QByteArray innerBytes = inner.bytes();
    const quint32 shift = quint32(local.size());
    const quint32 innerCd = qFromLittleEndian<quint32>(innerBytes.constData() + innerBytes.size() - 6);
    QByteArray out = local + innerBytes.left(innerCd);
    QByteArray central;
    auto centralEntry = [&](const QByteArray &name, quint32 offset) {
        Archive::put32(central, 0x02014B50);
        Archive::put16(central, 20);
        Archive::put16(central, 20);
        Archive::put16(central, 0);
        Archive::put16(central, 0);
        Archive::put32(central, 0);
        Archive::put32(central, Crc32(QByteArray()));
        Archive::put32(central, 0);
        Archive::put32(central, 0);
        Archive::put16(central, quint16(name.size()));
        Archive::put16(central, 0);
        Archive::put16(central, 0);
        Archive::put16(central, 0);
        Archive::put16(central, 0);
        Archive::put32(central, 32);
        Archive::put32(central, offset);
        central.append(name);
    };
    centralEntry("long", 0);
    // The inner central headers, their local offsets shifted.
    for (qsizetype at = innerCd; at + 46 <= innerBytes.size() - 22;) {
        QByteArray header = innerBytes.mid(at, 46);
        const quint16 n = qFromLittleEndian<quint16>(header.constData() + 28);
        const quint16 x = qFromLittleEndian<quint16>(header.constData() + 30);
        const quint16 m = qFromLittleEndian<quint16>(header.constData() + 32);
        qToLittleEndian(qFromLittleEndian<quint32>(header.constData() + 42) + shift, header.data() + 42);
        central.append(header);
        central.append(innerBytes.mid(at + 46, n + x + m));
        at += 46 + n + x + m;
    }
    for (int i = 0; i < copies; ++i)
        centralEntry("c" + QByteArray::number(i), 0);
    const quint16 count = quint16(1 + inner.entries.size() + copies);
    const quint32 cdOffset = quint32(out.size());
    out.append(central);
    Archive::put32(out, 0x06054B50);
    Archive::put16(out, 0);
    Archive::put16(out, 0);
    Archive::put16(out, count);
    Archive::put16(out, count);
    Archive::put32(out, quint32(central.size()));
    Archive::put32(out, cdOffset);
    Archive::put16(out, 0);
    return out;
}

} // namespace ZipFixture
