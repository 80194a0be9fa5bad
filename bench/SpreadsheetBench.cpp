// Workbooks for the hidden spreadsheet-to-IIF command: zip bombs must be refused within a second
// and a few hundred MB at most, and ordinary workbooks read in time proportional to their size.
//
// Bombs, each a small XLSX file: a sheet that unpacks to 500 MB and says so; the same sheet
// claiming to unpack to 1 KB; a sheet of tiny cells just inside the byte limit (refused at the
// cell limit); shared strings just inside it (refused at the string limit). The files are made
// once, streaming, before the timing. Run one at a time (--benchmark_filter) to see each one's
// peak memory in the peak_rss_kib counter, or under /usr/bin/time -v.
//
// Bombs of the archive's directory and of XLS records: an XLSX file of 3.4 MB whose 65,535
// directory entries all name one local header with a 65,535-byte name (refused by the
// directory's budget before the names are read); an XLS file of 96 MB whose workbook stream is
// 24 million empty records with its sheet pointing back at the stream's start (refused once the
// records are walked), and one whose sheet holds those records (read, an empty sheet).
//
// Ordinary: a workbook of N and 2N rows of eight cells (text, dates, amounts).
//
// Markup, each at N and 2N (time per unpacked MB in the counters): a number format of 2,000,001
// sections named by every cell (General, being longer than any spreadsheet writes); a code of
// about a thousand parts and one of 254 characters, each showing every cell (the time per cell
// in the counters); millions of unclosed elements after the sheet data and of nested runs in a
// shared string (refused at the depth limit); millions of
// empty cells (<c r="A1"/>) and of empty rows (<row/>); one long shared string that no cell uses
// and one long tag (refused once they pass what any workbook holds); elements of as many
// attributes as one may have.

#include "bench/BenchSupport.h"

#include "platform/Spreadsheet.h"
#include "platform/zip/ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <memory>

namespace {

constexpr char WorkbookXml[] = "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
constexpr char RelsXml[] = "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>";

// An XLSX archive whose sheet (and shared strings and styles, when given) are written piece by
// piece.
QByteArray Workbook(const std::function<void(QIODevice *)> &sheet, const std::function<void(QIODevice *)> &strings = {},
                    const std::function<void(QIODevice *)> &styles = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TZipArchive zip;
        zip.CreateArchive(&buffer);
        zip.CreateFile(QStringLiteral("xl/workbook.xml"))->write(WorkbookXml);
        zip.CreateFile(QStringLiteral("xl/_rels/workbook.xml.rels"))->write(RelsXml);
        if (strings) {
            std::unique_ptr<QIODevice> out = zip.CreateFile(QStringLiteral("xl/sharedStrings.xml"));
            strings(out.get());
        }
        if (styles) {
            std::unique_ptr<QIODevice> out = zip.CreateFile(QStringLiteral("xl/styles.xml"));
            styles(out.get());
        }
        std::unique_ptr<QIODevice> out = zip.CreateFile(QStringLiteral("xl/s.xml"));
        sheet(out.get());
        out.reset();
        zip.Close();
    }
    return buffer.data();
}

// Writes head, then piece until about total bytes, then tail.
std::function<void(QIODevice *)> Filled(QByteArray head, const QByteArray &piece, qint64 total, QByteArray tail)
{
    return [=](QIODevice *out) {
        out->write(head);
        QByteArray chunk;
        while (chunk.size() < (1 << 20))
            chunk += piece;
        for (qint64 written = 0; written < total; written += chunk.size())
            out->write(chunk);
        out->write(tail);
    };
}

// The archive with the sheet's uncompressed size in both headers set to size.
QByteArray ClaimingSize(QByteArray archive, quint32 size)
{
    const QByteArray name = "xl/s.xml";
    for (qsizetype at = archive.indexOf(name); at >= 0; at = archive.indexOf(name, at + 1)) {
        if (archive.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            qToLittleEndian(size, archive.data() + at - 30 + 22);
        else if (archive.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            qToLittleEndian(size, archive.data() + at - 46 + 24);
    }
    return archive;
}

const QByteArray &HonestBomb()
{
    static const QByteArray bytes = Workbook(Filled("<worksheet><sheetData><row>", "<c><v>1</v></c>", qint64(500) << 20,
                                                    "</row></sheetData></worksheet>"));
    return bytes;
}

void Refuse(benchmark::State &state, const QByteArray &bytes)
{
    bool refused = true;
    for (auto _ : state) {
        TSpreadsheet book;
        refused = refused && !book.OpenXlsxBytes(bytes);
        state.SetLabel(book.Error().section(QLatin1String(": "), 1).toStdString());
    }
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["file_kib"] = double(bytes.size()) / 1024;
    state.counters["peak_rss_kib"] = double(PeakRssKiB());
}

void BM_ZipBombSayingItsSize(benchmark::State &state)
{
    Refuse(state, HonestBomb());
}

void BM_ZipBombClaimingSmall(benchmark::State &state)
{
    static const QByteArray bytes = ClaimingSize(HonestBomb(), 1024);
    Refuse(state, bytes);
}

void BM_ZipBombOfCells(benchmark::State &state)
{
    static const QByteArray bytes = Workbook(Filled("<worksheet><sheetData>", "<row><c><v>1</v></c><c><v>2</v></c></row>",
                                                    TSpreadsheet::MaxWorkbookBytes - (qint64(2) << 20),
                                                    "</sheetData></worksheet>"));
    Refuse(state, bytes);
}

void BM_ZipBombOfStrings(benchmark::State &state)
{
    static const QByteArray bytes =
        Workbook(Filled("<worksheet><sheetData>", "<row><c t=\"s\"><v>0</v></c></row>", 1 << 20, "</sheetData></worksheet>"),
                 Filled("<sst>", "<si><t>a</t></si>", TSpreadsheet::MaxWorkbookBytes - (qint64(4) << 20), "</sst>"));
    Refuse(state, bytes);
}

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

// 65,535 central directory entries, every one naming the one local header, whose name is
// 65,535 bytes long.
QByteArray SharedLocalNameBomb()
{
    QByteArray out;
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put16(out, 0xFFFF);
    Put16(out, 0);
    out.append(QByteArray(0xFFFF, 'n'));
    const quint32 cdOffset = quint32(out.size());
    for (int i = 0; i < 0xFFFF; ++i) {
        Put32(out, 0x02014B50);
        for (int k = 0; k < 6; ++k)
            Put16(out, k < 2 ? 20 : 0);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put16(out, 0); // no name of its own
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 32);
        Put32(out, 0);
    }
    const quint32 cdSize = quint32(out.size()) - cdOffset;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0xFFFF);
    Put16(out, 0xFFFF);
    Put32(out, cdSize);
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}

void BM_ZipBombOfDirectoryNames(benchmark::State &state)
{
    static const QByteArray bytes = SharedLocalNameBomb();
    Refuse(state, bytes);
}

// An XLS file (compound file of 4096-byte sectors) holding one "Workbook" stream of
// streamSize bytes, written by stream piece by piece into path.
void WriteXlsFile(const QString &path, quint32 streamSize, const std::function<void(QIODevice *)> &stream)
{
    constexpr quint32 Sector = 4096, EndOfChain = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatMark = 0xFFFFFFFD;
    const quint32 streamSectors = (streamSize + Sector - 1) / Sector;
    quint32 fatSectors = 1;
    while (fatSectors * (Sector / 4) < fatSectors + streamSectors + 1)
        ++fatSectors;
    const quint32 dirSector = fatSectors + streamSectors;
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    Put16(header, 0x003E);
    Put16(header, 0x0004);
    Put16(header, 0xFFFE);
    Put16(header, 12);
    Put16(header, 6);
    header.append(QByteArray(6, '\0'));
    Put32(header, 1); // directory sectors
    Put32(header, fatSectors);
    Put32(header, dirSector);
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, EndOfChain); // no mini FAT
    Put32(header, 0);
    Put32(header, EndOfChain); // no DIFAT
    Put32(header, 0);
    for (quint32 i = 0; i < 109; ++i)
        Put32(header, i < fatSectors ? i : Free);
    header.append(QByteArray(int(Sector) - header.size(), '\0'));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(header);
    QByteArray fat;
    for (quint32 s = 0; s < fatSectors * (Sector / 4); ++s) {
        if (s < fatSectors)
            Put32(fat, FatMark);
        else if (s < dirSector)
            Put32(fat, s + 1 < dirSector ? s + 1 : EndOfChain);
        else
            Put32(fat, s == dirSector ? EndOfChain : Free);
    }
    file.write(fat);
    const qint64 streamStart = file.pos();
    stream(&file);
    file.write(QByteArray(int(streamStart + qint64(streamSectors) * Sector - file.pos()), '\0'));
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (const QChar c : name)
            Put16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        Put16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1));
        Put32(e, 0xFFFFFFFF);
        Put32(e, 0xFFFFFFFF);
        Put32(e, child);
        e.append(QByteArray(36, '\0'));
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0)
                     + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, fatSectors, streamSize);
    dir.append(QByteArray(int(Sector) - dir.size(), '\0'));
    file.write(dir);
}

QByteArray BiffRecord(quint16 type, const QByteArray &data)
{
    QByteArray r;
    Put16(r, type);
    Put16(r, quint16(data.size()));
    return r + data;
}

QByteArray BiffBof(quint16 kind)
{
    QByteArray d;
    Put16(d, 0x0600);
    Put16(d, kind);
    d.append(QByteArray(12, '\0'));
    return BiffRecord(0x0809, d);
}

// The globals of a workbook whose one sheet lies at sheetOffset.
QByteArray BiffGlobals(quint32 sheetOffset)
{
    QByteArray sheet;
    Put32(sheet, sheetOffset);
    Put16(sheet, 0);
    sheet.append("\x06\x00Sheet1", 8);
    return BiffBof(0x0005) + BiffRecord(0x0085, sheet);
}

// An XLS file of about 96 MB: empty 4-byte records, 24 million of them, in the globals (whose
// sheet points back at offset 0) or in the sheet.
const QString &EmptyRecordsXls(bool inSheet)
{
    static QTemporaryDir dir;
    static QString paths[2];
    QString &path = paths[inSheet ? 1 : 0];
    if (!path.isEmpty())
        return path;
    path = dir.filePath(inSheet ? QStringLiteral("sheet.xls") : QStringLiteral("globals.xls"));
    constexpr qint64 Records = 366 * 65536; // about 24 million
    const QByteArray eof = BiffRecord(0x000A, QByteArray());
    QByteArray head = BiffGlobals(0);
    if (inSheet) {
        head += eof;
        head = BiffGlobals(quint32(head.size())) + eof + BiffBof(0x0010);
    }
    const qint64 size = head.size() + Records * 4 + eof.size();
    WriteXlsFile(path, quint32(size), [&](QIODevice *out) {
        out->write(head);
        const QByteArray chunk(4 * 65536, '\0'); // records of type 0, length 0
        for (qint64 written = 0; written < Records; written += 65536)
            out->write(chunk);
        out->write(eof);
    });
    return path;
}

void ReadXls(benchmark::State &state, const QString &path, bool expectRead)
{
    bool asExpected = true;
    for (auto _ : state) {
        TSpreadsheet book;
        asExpected = asExpected && book.Open(path) == expectRead;
        state.SetLabel(book.Error().section(QLatin1String(": "), 1).toStdString());
    }
    state.counters[expectRead ? "read" : "refused"] = asExpected ? 1 : 0;
    state.counters["file_kib"] = double(QFile(path).size()) / 1024;
    state.counters["peak_rss_kib"] = double(PeakRssKiB());
}

void BM_XlsBombOfEmptyRecordsPointingBack(benchmark::State &state)
{
    ReadXls(state, EmptyRecordsXls(false), false);
}

void BM_XlsSheetOfEmptyRecords(benchmark::State &state)
{
    ReadXls(state, EmptyRecordsXls(true), true);
}

void BM_OrdinaryWorkbook(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QByteArray bytes = Workbook([rows](QIODevice *out) {
        out->write("<worksheet><sheetData>");
        for (int r = 1; r <= rows; ++r)
            out->write(QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>TRNS</t></is></c>"
                                      "<c r=\"B%1\"><v>%2</v></c><c r=\"C%1\" t=\"inlineStr\"><is><t>Checking</t></is></c>"
                                      "<c r=\"D%1\" t=\"inlineStr\"><is><t>Payee %1</t></is></c><c r=\"E%1\"><v>-%3.25</v></c>"
                                      "<c r=\"F%1\" t=\"b\"><v>1</v></c><c r=\"G%1\"><v>0.25</v></c>"
                                      "<c r=\"H%1\" t=\"inlineStr\"><is><t>Memo</t></is></c></row>")
                           .arg(r)
                           .arg(45000 + r % 400)
                           .arg(r % 1000)
                           .toUtf8());
        out->write("</sheetData></worksheet>");
    });
    bool ok = true;
    for (auto _ : state) {
        TSpreadsheet book;
        ok = ok && book.OpenXlsxBytes(bytes) && book.Rows().size() == rows;
    }
    state.counters["read"] = ok ? 1 : 0;
    state.counters["peak_rss_kib"] = double(PeakRssKiB());
}

// Workbooks whose size lies in their markup rather than their cells, each at N and 2N: every
// case must take time in proportion to N (well under a second per unpacked MB) and be read, or
// refused as soon as the damage is seen.

// Writes head, then count pieces, then tail.
std::function<void(QIODevice *)> Exactly(QByteArray head, const QByteArray &piece, qint64 count, QByteArray tail)
{
    return [=](QIODevice *out) {
        out->write(head);
        const qint64 perChunk = qMax<qint64>(1, (1 << 20) / piece.size());
        const QByteArray chunk = piece.repeated(perChunk);
        qint64 left = count;
        for (; left >= perChunk; left -= perChunk)
            out->write(chunk);
        out->write(piece.repeated(left));
        out->write(tail);
    };
}

// Reads bytes, counting the time per unpacked MB.
void ReadOrRefuse(benchmark::State &state, const QByteArray &bytes, bool expectRead, double unpackedMiB)
{
    bool asExpected = true;
    for (auto _ : state) {
        TSpreadsheet book;
        asExpected = asExpected && book.OpenXlsxBytes(bytes) == expectRead;
        state.SetLabel(book.Error().section(QLatin1String(": "), 1).left(60).toStdString());
    }
    state.counters[expectRead ? "read" : "refused"] = asExpected ? 1 : 0;
    state.counters["file_kib"] = double(bytes.size()) / 1024;
    state.counters["unpacked_mib"] = unpackedMiB;
    state.counters["peak_rss_kib"] = double(PeakRssKiB());
}

// N cells (in thousands) shown in one number format of 2,000,001 sections (a few KB deflated):
// a code that long is General, looked at once, not once per cell.
void BM_FormatOfManySections(benchmark::State &state)
{
    const qint64 cells = state.range(0) * 1000;
    const QByteArray sections = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00;(0.00);&quot;zero&quot;;@";
    const QByteArray bytes = Workbook(
        Exactly("<worksheet><sheetData>", "<row><c s=\"1\"><v>-12.5</v></c></row>", cells, "</sheetData></worksheet>"),
        {}, Exactly(sections, ";0", 1999997, "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"));
    ReadOrRefuse(state, bytes, true, double(cells * 36 + 4000000) / (1 << 20));
}

// N cells (in thousands) of one number, each in a format whose code is made of count pieces
// ("0-" writes a digit placeholder and a dash): every cell is shown in it, so what a cell costs
// is what the format costs. 500 pieces (1,000 characters: far past the 255 a spreadsheet
// writes, about 1,000 parts) is the long-format trial; 127 pieces (254 characters) the longest
// code of as many parts as a spreadsheet may write.
void LongFormat(benchmark::State &state, int pieces)
{
    const qint64 cells = state.range(0) * 1000;
    const QByteArray code = QByteArray("0-").repeated(pieces);
    const QByteArray bytes = Workbook(
        Exactly("<worksheet><sheetData>", "<row><c s=\"1\"><v>-12.5</v></c></row>", cells, "</sheetData></worksheet>"),
        {}, [&code](QIODevice *out) {
            out->write("<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"" + code + "\"/></numFmts>"
                       "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
        });
    ReadOrRefuse(state, bytes, true, double(cells * 36 + code.size()) / (1 << 20));
    state.counters["ns_per_cell"] = benchmark::Counter(double(cells) * 1e-9, benchmark::Counter::kIsIterationInvariantRate
                                                                                 | benchmark::Counter::kInvert);
}

void BM_FormatOfAThousandParts(benchmark::State &state)
{
    LongFormat(state, 500);
}

void BM_LongestFormat(benchmark::State &state)
{
    LongFormat(state, 127);
}

// N million unclosed elements after the sheet data: refused at the depth limit, whatever N.
void BM_NestingBomb(benchmark::State &state)
{
    const qint64 elements = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData><row><c><v>1</v></c></row></sheetData>", "<a>",
                                             elements, "</worksheet>"));
    ReadOrRefuse(state, bytes, false, double(elements * 3) / (1 << 20));
}

// N million nested runs in one shared string: refused the same way.
void BM_NestedRunsInAString(benchmark::State &state)
{
    const qint64 elements = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData>", "<row><c><v>1</v></c></row>", 1, "</sheetData></worksheet>"),
                                      Exactly("<sst><si>", "<r>", elements, "</si></sst>"));
    ReadOrRefuse(state, bytes, false, double(elements * 3) / (1 << 20));
}

// N million empty cells, all at A1: nothing to keep, 11 bytes each to read.
void BM_EmptyCells(benchmark::State &state)
{
    const qint64 cells = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData><row>", "<c r=\"A1\"/>", cells, "</row></sheetData></worksheet>"));
    ReadOrRefuse(state, bytes, true, double(cells * 11) / (1 << 20));
}

// N million empty rows.
void BM_EmptyRows(benchmark::State &state)
{
    const qint64 rows = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData>", "<row/>", rows, "</sheetData></worksheet>"));
    ReadOrRefuse(state, bytes, true, double(rows * 6) / (1 << 20));
}

// One shared string of N million characters that no cell uses: longer than any cell holds,
// refused as soon as its first 320 KB have passed.
void BM_LongUnusedString(benchmark::State &state)
{
    const qint64 chars = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData>", "<row><c><v>1</v></c></row>", 1, "</sheetData></worksheet>"),
                                      Exactly("<sst><si><t>", "x", chars, "</t></si></sst>"));
    ReadOrRefuse(state, bytes, false, double(chars) / (1 << 20));
}

// One number format of N million characters: a tag refused once its first 8 MB have passed.
void BM_LongTag(benchmark::State &state)
{
    const qint64 chars = state.range(0) << 20;
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData>", "<row><c><v>1</v></c></row>", 1, "</sheetData></worksheet>"),
                                      {}, Exactly("<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"", "0", chars,
                                                  "\"/></numFmts></styleSheet>"));
    ReadOrRefuse(state, bytes, false, double(chars) / (1 << 20));
}

// N MB of elements of 256 attributes each, as many as one element may have, after the sheet
// data: the XML reader compares each attribute with those before it, so this is the slowest
// markup per MB that is read.
void BM_ElementsOfManyAttributes(benchmark::State &state)
{
    QByteArray element = "<x";
    for (int i = 0; i < 256; ++i)
        element += " a" + QByteArray::number(i) + "=\"\"";
    element += "/>";
    const qint64 elements = (state.range(0) << 20) / element.size();
    const QByteArray bytes = Workbook(Exactly("<worksheet><sheetData><row><c><v>1</v></c></row></sheetData>", element, elements,
                                             "</worksheet>"));
    ReadOrRefuse(state, bytes, true, double(elements * element.size()) / (1 << 20));
}

BENCHMARK(BM_FormatOfManySections)->Arg(225)->Arg(450)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FormatOfAThousandParts)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongestFormat)->Arg(45)->Arg(90)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestingBomb)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NestedRunsInAString)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyCells)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EmptyRows)->Arg(7)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongUnusedString)->Arg(45)->Arg(90)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongTag)->Arg(45)->Arg(90)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ElementsOfManyAttributes)->Arg(45)->Arg(90)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_ZipBombSayingItsSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipBombClaimingSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipBombOfCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipBombOfStrings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipBombOfDirectoryNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsBombOfEmptyRecordsPointingBack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsSheetOfEmptyRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryWorkbook)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
