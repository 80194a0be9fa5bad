#include "platform/SpreadsheetXls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

#include "core/text/CodePage.h"
#include "platform/SpreadsheetCells.h"
#include "platform/SpreadsheetCompoundFile.h"

namespace {

enum RecordType : quint16 {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtDateMode = 0x0022,
    rtCodePage = 0x0042,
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

// Walks the records of a stream from an offset, one at a time, through a window of the stream
// read as it goes: what it holds is that window, never the stream. A record that runs past the
// end of the stream is damage.
class TRecordWalker
{
public:
    TRecordWalker(const TCompoundStream &stream, qint64 offset) : FStream(stream), FAt(offset) {}

    // The next record, or false at the end of the stream. Its data stays valid until the next
    // call.
    bool Next(Record &record)
    {
        if (!HasNext())
            return false;
        const char *head = Window(FAt, 4);
        const quint16 type = qFromLittleEndian<quint16>(head);
        const quint16 length = qFromLittleEndian<quint16>(head + 2);
        if (FAt + 4 + length > FStream.Size())
            Damaged("a record runs past the end");
        record.type = type;
        record.data = QByteArrayView(Window(FAt + 4, length), length);
        FAt += 4 + length;
        return true;
    }
    // The type of the next record (-1 at the end).
    int PeekType()
    {
        return HasNext() ? qFromLittleEndian<quint16>(Window(FAt, 2)) : -1;
    }
    // The record just read (skip bytes of it left out) followed by the CONTINUE records after
    // it, copied; the walker moves past them.
    QList<QByteArray> WithContinues(const Record &record, qsizetype skip)
    {
        QList<QByteArray> pieces{From(record.data, skip).toByteArray()};
        Record next;
        while (PeekType() == rtContinue && Next(next))
            pieces.append(next.data.toByteArray());
        return pieces;
    }
    qint64 Offset() const { return FAt; }

private:
    bool HasNext() const { return FAt + 4 <= FStream.Size(); }
    // The n bytes at pos (within the stream), from the window, read anew when they lie outside it.
    const char *Window(qint64 pos, qint64 n)
    {
        if (pos < FWindowStart || pos + n > FWindowStart + FWindow.size()) {
            const qint64 length = qMin<qint64>(qMax<qint64>(WindowSize, n), FStream.Size() - pos);
            FWindow.resize(qsizetype(length));
            FStream.ReadAt(pos, FWindow.data(), length);
            FWindowStart = pos;
        }
        return FWindow.constData() + (pos - FWindowStart);
    }
    static constexpr qint64 WindowSize = 256 * 1024;
    const TCompoundStream &FStream;
    qint64 FAt;
    QByteArray FWindow;
    qint64 FWindowStart = 0;
};

// A string that may go on in the CONTINUE records after its own: the pieces are read as one,
// except that characters going on in a new piece start with a new flags byte there.
class TContinuedReader
{
public:
    explicit TContinuedReader(QList<QByteArray> pieces) : FPieces(std::move(pieces)) {}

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
    QList<QByteArray> FPieces;
    qsizetype FPiece = 0;
    qsizetype FAt = 0;
};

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
    quint8 visibility = 0; // 0 visible, 1 hidden, 2 very hidden
    quint8 kind = 0;       // 0 worksheet, 1 macro sheet, 2 chart, 6 VBA module
};

// The code page of a BIFF5 workbook's 8-bit text, by its CODEPAGE record. Code page 1200
// (UTF-16) cannot describe 8-bit text; like an unknown one it leaves the text in ANSI, as
// spreadsheet programs read such files.
const char *Biff5CodePage(quint16 codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000:
    case 0x8000: return "macintosh";
    default: return "windows-1252";
    }
}

// How the text of one workbook's records is read: BIFF8 strings carry their own width,
// BIFF5 strings are bytes in the workbook's code page.
class TTextReader
{
public:
    explicit TTextReader(bool biff5) : FBiff5(biff5) {}
    void SetCodePage(quint16 codePage) { FCodePage = Biff5CodePage(codePage); }

    // A string with a 16-bit count (cells, formula results), perhaps going on in CONTINUE
    // records.
    QString Text(const QList<QByteArray> &pieces) const
    {
        if (!FBiff5)
            return TContinuedReader(pieces).String();
        QByteArray bytes;
        for (const QByteArray &piece : pieces)
            bytes.append(piece);
        const quint16 count = U16(bytes, 0);
        if (2 + qsizetype(count) > bytes.size())
            Damaged("a string runs past its records");
        return DecodeCodePage(bytes.mid(2, count), FCodePage);
    }
    // A number format's code: BIFF5 gives it an 8-bit count.
    QString FormatCode(QByteArrayView d) const
    {
        if (!FBiff5)
            return TContinuedReader(QList<QByteArray>{From(d, 2).toByteArray()}).String();
        const quint8 count = d.size() > 2 ? quint8(d.at(2)) : 0;
        if (d.size() < 3 || 3 + qsizetype(count) > d.size())
            Damaged("a record is too short");
        return DecodeCodePage(d.sliced(3, count).toByteArray(), FCodePage);
    }

private:
    bool FBiff5;
    const char *FCodePage = "windows-1252";
};

bool IsWorkbookOfVersion(const TCompoundStream &stream, quint16 version)
{
    if (stream.Size() < 8)
        return false;
    char head[8];
    stream.ReadAt(0, head, 8);
    return qFromLittleEndian<quint16>(head) == rtBof && qFromLittleEndian<quint16>(head + 4) == version;
}

// What the workbook globals tell: the sheets, the active tab, the number formats, the shared
// strings, and where the globals end.
struct Globals {
    QList<Sheet> sheets;
    int activeTab = -1;
    TNumberFormats formats;
    QStringList strings;
    qsizetype end = 0;
};

Globals ReadGlobals(const TCompoundStream &stream, TTextReader &text, bool biff5, qint64 maxStrings)
{
    Globals g;
    TRecordWalker walker(stream, 0);
    Record r;
    int depth = 0;
    while (walker.Next(r)) {
        const QByteArrayView d = r.data;
        switch (r.type) {
        case rtBof: ++depth; break;
        case rtFilePass: throw std::runtime_error("the workbook is protected by a password");
        case rtCodePage:
            if (biff5)
                text.SetCodePage(U16(d, 0));
            break;
        case rtBoundSheet: g.sheets.append({U32(d, 0), quint8(U16(d, 4) & 0x03), quint8(U16(d, 4) >> 8)}); break;
        case rtWindow1:
            if (g.activeTab < 0)
                g.activeTab = U16(d, 10);
            break;
        case rtDateMode: g.formats.SetDate1904(U16(d, 0) == 1); break;
        case rtXf: g.formats.AddCellFormat(U16(d, 2)); break;
        case rtFormat: g.formats.AddCode(U16(d, 0), text.FormatCode(d)); break;
        case rtSst: {
            if (biff5)
                break;
            const quint32 unique = U32(d, 4);
            if (qint64(unique) > maxStrings)
                throw std::runtime_error(QStringLiteral("the workbook holds more than %1 strings").arg(maxStrings).toStdString());
            TContinuedReader reader(walker.WithContinues(r, 8));
            for (quint32 k = 0; k < unique && !reader.AtEnd(); ++k)
                g.strings.append(reader.String());
            break;
        }
        default: break;
        }
        if (r.type == rtEof && --depth <= 0)
            break;
    }
    g.end = walker.Offset();
    return g;
}

// The sheet to read: the active tab when it is a worksheet, else the first visible worksheet,
// else the first worksheet.
int ChosenSheet(const Globals &g)
{
    if (g.activeTab >= 0 && g.activeTab < g.sheets.size() && g.sheets.at(g.activeTab).kind == 0)
        return g.activeTab;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < g.sheets.size(); ++k)
            if (g.sheets.at(k).kind == 0 && (pass == 1 || g.sheets.at(k).visibility == 0))
                return k;
    throw std::runtime_error("the workbook holds no worksheet");
}

} // namespace

bool IsBiff8Workbook(const TCompoundStream &stream)
{
    return IsWorkbookOfVersion(stream, 0x0600);
}

bool IsBiff5Workbook(const TCompoundStream &stream)
{
    return IsWorkbookOfVersion(stream, 0x0500);
}

void ReadXlsWorkbook(const TCompoundStream &stream, TSheetCells &cells, qint64 maxStrings)
{
    const bool biff5 = IsBiff5Workbook(stream);
    if (!biff5 && !IsBiff8Workbook(stream))
        throw std::runtime_error("no BIFF8 or BIFF5 workbook");
    TTextReader text(biff5);
    const Globals g = ReadGlobals(stream, text, biff5, maxStrings);
    const TNumberFormats &formats = g.formats;

    // A sheet lies after the globals: one that points back into them (or before them) would
    // read the workbook's own records again as a sheet.
    const quint32 offset = g.sheets.at(ChosenSheet(g)).offset;
    if (offset < quint32(g.end))
        Damaged("the sheet lies inside the workbook's own records");
    char head[2];
    if (qint64(offset) + 4 > stream.Size() || (stream.ReadAt(offset, head, 2), qFromLittleEndian<quint16>(head)) != rtBof)
        Damaged("the sheet is not where the workbook says");

    TRecordWalker walker(stream, offset);
    Record r;
    int depth = 0; // charts and other objects inside a sheet bring records of their own
    bool ended = false;
    // A formula whose text result follows in a STRING record (after its shared or array
    // formula records, which come first). One that never comes leaves the formula without a
    // stored value: its row cannot be read.
    int pendingRow = -1, pendingColumn = -1, sincePending = 0;
    auto resultMissing = [&] {
        if (pendingRow >= 0)
            cells.PutUnreadable(pendingRow, pendingColumn, "holds a formula without a stored value");
        pendingRow = -1;
    };
    while (!ended && walker.Next(r)) {
        const quint16 type = r.type;
        const QByteArrayView d = r.data;
        if (pendingRow >= 0 && ++sincePending > 8)
            resultMissing();
        if (type == rtBof) {
            ++depth;
            continue;
        }
        if (type == rtEof) {
            resultMissing();
            ended = --depth <= 0;
            continue;
        }
        if (depth != 1)
            continue;
        switch (type) {
        case rtLabelSst: {
            const quint32 index = U32(d, 6);
            if (index >= quint32(g.strings.size()))
                Damaged("a shared string is missing");
            cells.Put(U16(d, 0), U16(d, 2), g.strings.at(index));
            break;
        }
        case rtLabel:
        case rtRString: cells.Put(U16(d, 0), U16(d, 2), text.Text(QList<QByteArray>{From(d, 6).toByteArray()})); break;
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
            resultMissing();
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
                pendingRow = row;
                pendingColumn = column;
                sincePending = 0;
            } else {
                cells.Put(row, column, QString());
            }
            break;
        }
        case rtString:
            if (pendingRow >= 0)
                cells.Put(pendingRow, pendingColumn, text.Text(walker.WithContinues(r, 0)));
            pendingRow = -1;
            break;
        default: break;
        }
    }
    if (!ended)
        Damaged("the sheet ends without its end record");
}
