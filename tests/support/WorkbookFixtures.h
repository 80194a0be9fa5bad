#pragma once
// Small spreadsheet workbooks made by the tests themselves: an XLS file (BIFF8 records in an
// OLE2 compound file) with one sheet of text and number cells.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <variant>

namespace WorkbookFixtures {

// A cell: text, a number, or nothing.
using Cell = std::variant<std::monostate, QString, double>;
using Sheet = QList<QList<Cell>>;

namespace detail {

inline void U16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

inline void U32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

inline void F64(QByteArray &b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char raw[8];
    qToLittleEndian(bits, raw);
    b.append(raw, 8);
}

inline void Record(QByteArray &stream, quint16 type, const QByteArray &data)
{
    U16(stream, type);
    U16(stream, quint16(data.size()));
    stream.append(data);
}

// A BIFF8 string: character count, flags (1: UTF-16), the characters.
inline QByteArray UnicodeString(const QString &s, bool shortCount)
{
    QByteArray b;
    if (shortCount)
        b.append(char(s.size()));
    else
        U16(b, quint16(s.size()));
    b.append(char(1));
    for (const QChar c : s)
        U16(b, c.unicode());
    return b;
}

inline QByteArray Bof(quint16 kind)
{
    QByteArray d;
    U16(d, 0x0600);
    U16(d, kind);
    U16(d, 0x0DBB);
    U16(d, 0x07CC);
    U32(d, 0);
    U32(d, 0x0006);
    return d;
}

// The BIFF8 workbook stream of one sheet.
inline QByteArray WorkbookStream(const Sheet &sheet)
{
    QStringList strings;
    for (const auto &row : sheet)
        for (const Cell &cell : row)
            if (const QString *s = std::get_if<QString>(&cell))
                if (!strings.contains(*s))
                    strings.append(*s);

    QByteArray globals;
    Record(globals, 0x0809, Bof(0x0005));
    {
        QByteArray d;
        U16(d, 1200); // code page: UTF-16
        Record(globals, 0x0042, d);
    }
    {
        QByteArray d;
        U16(d, 0); // 1900 date system
        Record(globals, 0x0022, d);
    }
    for (int i = 0; i < 16; ++i) { // cell formats: all "General"
        QByteArray d;
        U16(d, 0);                   // font
        U16(d, 0);                   // number format
        U16(d, i < 15 ? 0xFFF5 : 1); // style XFs, then one cell XF
        d.append(QByteArray(14, '\0'));
        Record(globals, 0x00E0, d);
    }
    const qsizetype sheetOffsetAt = globals.size() + 4; // where BOUNDSHEET's offset goes
    {
        QByteArray d;
        U32(d, 0); // patched below
        U16(d, 0); // visible worksheet
        d.append(UnicodeString(QStringLiteral("Sheet1"), true));
        Record(globals, 0x0085, d);
    }
    {
        QByteArray d;
        U32(d, quint32(strings.size()));
        U32(d, quint32(strings.size()));
        for (const QString &s : strings)
            d.append(UnicodeString(s, false));
        Record(globals, 0x00FC, d);
    }
    // Padding, so the stream is long enough to live in ordinary sectors of the compound file.
    while (globals.size() < 4096)
        Record(globals, 0x0868, QByteArray(1024, '\0'));
    Record(globals, 0x000A, QByteArray());

    const quint32 sheetOffset = quint32(globals.size());
    qToLittleEndian(sheetOffset, globals.data() + sheetOffsetAt);

    QByteArray ws;
    Record(ws, 0x0809, Bof(0x0010));
    quint16 columns = 0;
    for (const auto &row : sheet)
        columns = qMax(columns, quint16(row.size()));
    {
        QByteArray d;
        U32(d, 0);
        U32(d, quint32(sheet.size()));
        U16(d, 0);
        U16(d, columns);
        U16(d, 0);
        Record(ws, 0x0200, d);
    }
    for (int r = 0; r < sheet.size(); ++r) {
        for (int c = 0; c < sheet.at(r).size(); ++c) {
            const Cell &cell = sheet.at(r).at(c);
            QByteArray d;
            U16(d, quint16(r));
            U16(d, quint16(c));
            U16(d, 15);
            if (const QString *s = std::get_if<QString>(&cell)) {
                U32(d, quint32(strings.indexOf(*s)));
                Record(ws, 0x00FD, d); // LABELSST
            } else if (const double *v = std::get_if<double>(&cell)) {
                F64(d, *v);
                Record(ws, 0x0203, d); // NUMBER
            }
        }
    }
    Record(ws, 0x000A, QByteArray());
    return globals + ws;
}

} // namespace detail

// An XLS file (OLE2 compound file, 512-byte sectors) holding sheet as its only worksheet.
inline QByteArray XlsFile(const Sheet &sheet)
{
    using namespace detail;
    QByteArray stream = WorkbookStream(sheet);
    const quint32 streamSize = quint32(stream.size());
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 streamSectors = quint32(stream.size() / 512);
    const quint32 firstStreamSector = 1;
    const quint32 dirSector = firstStreamSector + streamSectors;
    const quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF, fatSector = 0xFFFFFFFD, noStream = 0xFFFFFFFF;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    U16(header, 0x003E);
    U16(header, 0x0003);
    U16(header, 0xFFFE);
    U16(header, 9);
    U16(header, 6);
    header.append(QByteArray(6, '\0'));
    U32(header, 0);         // directory sectors (version 3)
    U32(header, 1);         // FAT sectors
    U32(header, dirSector); // first directory sector
    U32(header, 0);
    U32(header, 4096);       // mini stream cut-off
    U32(header, endOfChain); // no mini FAT
    U32(header, 0);
    U32(header, endOfChain); // no further DIFAT
    U32(header, 0);
    U32(header, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        U32(header, freeSector);

    QByteArray fat;
    U32(fat, fatSector);
    for (quint32 s = 0; s < streamSectors; ++s)
        U32(fat, s + 1 < streamSectors ? firstStreamSector + s + 1 : endOfChain);
    U32(fat, endOfChain); // the directory
    while (fat.size() < 512)
        U32(fat, freeSector);

    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (const QChar c : name)
            U16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        U16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1)); // black
        U32(e, noStream);
        U32(e, noStream);
        U32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0')); // class id, state bits, times
        U32(e, start);
        U32(e, size);
        U32(e, 0);
        return e;
    };
    QByteArray dir;
    dir += entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    dir += entry(QStringLiteral("Workbook"), 2, noStream, firstStreamSector, streamSize);
    dir += entry(QString(), 0, noStream, 0, 0);
    dir += entry(QString(), 0, noStream, 0, 0);

    return header + fat + stream + dir;
}

} // namespace WorkbookFixtures
