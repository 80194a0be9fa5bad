// Workbooks for the hidden spreadsheet-to-IIF command: zip bombs must be refused within a second
// and a few hundred MB at most, and ordinary workbooks read in time proportional to their size.
//
// Bombs, each a small XLSX file: a sheet that unpacks to 500 MB and says so; the same sheet
// claiming to unpack to 1 KB; a sheet of tiny cells just inside the byte limit (refused at the
// cell limit); shared strings just inside it (refused at the string limit). The files are made
// once, streaming, before the timing. Run one at a time (--benchmark_filter) to see each one's
// peak memory in the peak_rss_kib counter, or under /usr/bin/time -v.
//
// Ordinary: a workbook of N and 2N rows of eight cells (text, dates, amounts).

#include "bench/BenchSupport.h"

#include "platform/Spreadsheet.h"
#include "platform/zip/ZipArchive.h"

#include <QBuffer>
#include <QtEndian>

#include <functional>
#include <memory>

namespace {

constexpr char WorkbookXml[] = "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
constexpr char RelsXml[] = "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>";

// An XLSX archive whose sheet (and shared strings, when given) are written piece by piece.
QByteArray Workbook(const std::function<void(QIODevice *)> &sheet, const std::function<void(QIODevice *)> &strings = {})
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

BENCHMARK(BM_ZipBombSayingItsSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipBombClaimingSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipBombOfCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipBombOfStrings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrdinaryWorkbook)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv);
}
