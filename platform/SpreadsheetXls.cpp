#include "platform/SpreadsheetXls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

#include "platform/SpreadsheetCells.h"

namespace {

enum RecordType : quint16 {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtDateMode = 0x0022,
    rtFilePass = 0x002F,
    rtContinue = 0x003C,
    rtWindow1 = 0x003D,
    rtBoundSheet = 0x0085,
    rtMulRk = 0x00BD,
    rtRString = 0x00D6,
    rtXf = 0x00E0,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtRk = 0x027E,
    rtFormat = 0x041E,
    rtBof = 0x0809,
};

[[noreturn]] void Damaged(const char *what)
{
    throw std::runtime_error(std::string("the workbook's records are damaged: ") + what);
}

// The view from at on (empty when at lies beyond it).
QByteArrayView From(QByteArrayView b, qsizetype at)
{
    return at < b.size() ? b.sliced(at) : QByteArrayView();
}

struct Record {
    quint16 type = 0;
    QByteArrayView data;
};

quint16 U16(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        Damaged("a record is too short");
    return qFromLittleEndian<quint16>(b.data() + at);
}

quint32 U32(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        Damaged("a record is too short");
    return qFromLittleEndian<quint32>(b.data() + at);
}

double F64(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 8 > b.size())
        Damaged("a record is too short");
    const quint64 bits = qFromLittleEndian<quint64>(b.data() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The records of the substream at offset: from its beginning-of-file record to the matching
// end-of-file record (charts inside a sheet bring pairs of their own), or the end of the stream.
QList<Record> Records(const QByteArray &stream, qsizetype offset)
{
    QList<Record> records;
    qsizetype at = offset;
    int depth = 0;
    while (at + 4 <= stream.size()) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (at + 4 + length > stream.size())
            Damaged("a record runs past the end");
        records.append({type, QByteArrayView(stream.constData() + at + 4, length)});
        at += 4 + length;
        depth += type == rtBof ? 1 : type == rtEof ? -1 : 0;
        if (depth <= 0)
            break;
    }
    return records;
}

// A string that may go on in the CONTINUE records after its own: the pieces are read as one,
// except that characters going on in a new piece start with a new flags byte there.
class TContinuedReader
{
public:
    explicit TContinuedReader(QList<QByteArrayView> pieces) : FPieces(std::move(pieces)) {}

    bool AtEnd()
    {
        while (FPiece < FPieces.size() && FAt >= FPieces.at(FPiece).size()) {
            ++FPiece;
            FAt = 0;
        }
        return FPiece >= FPieces.size();
    }
    quint8 Byte()
    {
        if (AtEnd())
            Damaged("a string runs past its records");
        return quint8(FPieces.at(FPiece).at(FAt++));
    }
    quint16 Word() { return quint16(Byte() | (Byte() << 8)); }
    quint32 Long() { return quint32(Word()) | (quint32(Word()) << 16); }
    void Skip(quint32 n)
    {
        while (n > 0) {
            if (AtEnd())
                Damaged("a string runs past its records");
            const qsizetype step = qMin<qsizetype>(n, FPieces.at(FPiece).size() - FAt);
            FAt += step;
            n -= quint32(step);
        }
    }

    // An XLUnicodeRichExtendedString: count, flags, runs and extension sizes, characters
    // (one byte each or two), then the runs and the extension, which are skipped.
    QString String()
    {
        const quint16 count = Word();
        quint8 flags = Byte();
        const quint16 runs = (flags & 0x08) ? Word() : 0;
        const quint32 extension = (flags & 0x04) ? Long() : 0;
        QString text;
        text.reserve(count);
        for (quint16 i = 0; i < count; ++i) {
            if (FAt >= FPieces.value(FPiece).size()) {
                // The characters go on in the next piece, which tells their width anew.
                if (FPiece + 1 >= FPieces.size())
                    Damaged("a string runs past its records");
                ++FPiece;
                FAt = 0;
                flags = Byte();
            }
            text += QChar((flags & 0x01) ? Word() : char16_t(Byte()));
        }
        Skip(quint32(runs) * 4);
        Skip(extension);
        return text;
    }

private:
    QList<QByteArrayView> FPieces;
    qsizetype FPiece = 0;
    qsizetype FAt = 0;
};

// The record at index with the CONTINUE records that follow it.
QList<QByteArrayView> WithContinues(const QList<Record> &records, qsizetype index, qsizetype skip)
{
    QList<QByteArrayView> pieces{From(records.at(index).data, skip)};
    for (qsizetype i = index + 1; i < records.size() && records.at(i).type == rtContinue; ++i)
        pieces.append(records.at(i).data);
    return pieces;
}

// An RK number: a 30-bit integer or the high bits of a double, perhaps divided by 100.
double RkValue(quint32 rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString ErrorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

QString BooleanText(quint8 value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

struct Sheet {
    quint32 offset = 0;
    quint8 kind = 0; // 0 worksheet
};

} // namespace

namespace {

bool IsWorkbookOfVersion(const QByteArray &stream, quint16 version)
{
    return stream.size() >= 8 && qFromLittleEndian<quint16>(stream.constData()) == rtBof
           && qFromLittleEndian<quint16>(stream.constData() + 4) == version;
}

} // namespace

bool IsBiff8Workbook(const QByteArray &stream)
{
    return IsWorkbookOfVersion(stream, 0x0600);
}

bool IsBiff5Workbook(const QByteArray &stream)
{
    return IsWorkbookOfVersion(stream, 0x0500);
}

void ReadBiff8Workbook(const QByteArray &stream, TSheetCells &cells, qint64 maxStrings)
{
    if (!IsBiff8Workbook(stream))
        throw std::runtime_error("no BIFF8 workbook");
    // The workbook globals: sheets, the active tab, the date system, number and cell formats,
    // the shared strings.
    const QList<Record> globals = Records(stream, 0);
    QList<Sheet> sheets;
    int activeTab = -1;
    TNumberFormats formats;
    QStringList strings;
    for (qsizetype i = 0; i < globals.size(); ++i) {
        const QByteArrayView d = globals.at(i).data;
        switch (globals.at(i).type) {
        case rtFilePass: throw std::runtime_error("the workbook is protected by a password");
        case rtBoundSheet: sheets.append({U32(d, 0), quint8(U16(d, 4) >> 8)}); break;
        case rtWindow1:
            if (activeTab < 0)
                activeTab = U16(d, 10);
            break;
        case rtDateMode: formats.SetDate1904(U16(d, 0) == 1); break;
        case rtXf: formats.AddCellFormat(U16(d, 2)); break;
        case rtFormat: formats.AddCode(U16(d, 0), TContinuedReader(QList<QByteArrayView>{From(d, 2)}).String()); break;
        case rtSst: {
            const quint32 unique = U32(d, 4);
            if (qint64(unique) > maxStrings)
                throw std::runtime_error(QStringLiteral("the workbook holds more than %1 strings").arg(maxStrings).toStdString());
            TContinuedReader reader(WithContinues(globals, i, 8));
            for (quint32 k = 0; k < unique && !reader.AtEnd(); ++k)
                strings.append(reader.String());
            break;
        }
        default: break;
        }
    }

    // The active tab when it is a worksheet, else the first worksheet.
    int chosen = -1;
    if (activeTab >= 0 && activeTab < sheets.size() && sheets.at(activeTab).kind == 0)
        chosen = activeTab;
    for (int k = 0; chosen < 0 && k < sheets.size(); ++k)
        if (sheets.at(k).kind == 0)
            chosen = k;
    if (chosen < 0)
        throw std::runtime_error("the workbook holds no worksheet");
    const quint32 offset = sheets.at(chosen).offset;
    if (offset >= quint32(stream.size()) || qFromLittleEndian<quint16>(stream.constData() + offset) != rtBof)
        Damaged("the sheet is not where the workbook says");

    const QList<Record> records = Records(stream, offset);
    int depth = 0; // charts and other objects inside a sheet bring records of their own
    for (qsizetype i = 0; i < records.size(); ++i) {
        const quint16 type = records.at(i).type;
        const QByteArrayView d = records.at(i).data;
        if (type == rtBof) {
            ++depth;
            continue;
        }
        if (type == rtEof) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        switch (type) {
        case rtLabelSst: {
            const quint32 index = U32(d, 6);
            if (index >= quint32(strings.size()))
                Damaged("a shared string is missing");
            cells.Put(U16(d, 0), U16(d, 2), strings.at(index));
            break;
        }
        case rtLabel:
        case rtRString: cells.Put(U16(d, 0), U16(d, 2), TContinuedReader(QList<QByteArrayView>{From(d, 6)}).String()); break;
        case rtNumber: cells.Put(U16(d, 0), U16(d, 2), formats.Format(F64(d, 6), U16(d, 4))); break;
        case rtRk: cells.Put(U16(d, 0), U16(d, 2), formats.Format(RkValue(U32(d, 6)), U16(d, 4))); break;
        case rtMulRk: {
            const quint16 row = U16(d, 0);
            const quint16 first = U16(d, 2);
            const qsizetype count = (d.size() - 6) / 6;
            for (qsizetype k = 0; k < count; ++k)
                cells.Put(row, int(first + k), formats.Format(RkValue(U32(d, 6 + 6 * k)), U16(d, 4 + 6 * k)));
            break;
        }
        case rtBoolErr: {
            const quint8 value = quint8(U16(d, 6) & 0xFF);
            const bool error = (U16(d, 6) >> 8) != 0;
            cells.Put(U16(d, 0), U16(d, 2), error ? ErrorText(value) : BooleanText(value));
            break;
        }
        case rtFormula: {
            const quint16 row = U16(d, 0), column = U16(d, 2);
            if (U16(d, 12) != 0xFFFF) {
                cells.Put(row, column, formats.Format(F64(d, 6), U16(d, 4)));
                break;
            }
            const quint8 kind = quint8(U16(d, 6) & 0xFF);
            const quint8 value = quint8(U16(d, 8) & 0xFF);
            if (kind == 1) {
                cells.Put(row, column, BooleanText(value));
            } else if (kind == 2) {
                cells.Put(row, column, ErrorText(value));
            } else if (kind == 0) {
                // The text comes in the STRING record after the formula (and its shared or
                // array formula records).
                qsizetype k = i + 1;
                while (k < records.size() && records.at(k).type != rtString && records.at(k).type != rtFormula
                       && records.at(k).type != rtEof && k - i < 8)
                    ++k;
                if (k < records.size() && records.at(k).type == rtString)
                    cells.Put(row, column, TContinuedReader(WithContinues(records, k, 0)).String());
            } else {
                cells.Put(row, column, QString());
            }
            break;
        }
        default: break;
        }
    }
}
