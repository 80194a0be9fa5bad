// Reading a generated OFX 1.x (SGML) bank statement of N and 2N transactions: time and peak
// memory.
//
// Target: under 0.3 s for 50,000 transactions, and doubling N costs about twice as much.
// With CORVATEL_BENCH_OFX_DIR set, the generated N file is also written there (as
// bench_<N>.ofx) so that other readers can be timed on the very same text.

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "core/ofx/OFXReader.h"
#include "core/model/ParsedTransaction.h"

namespace {

constexpr int kN = 50000;

QStringList GenerateOfx(int n)
{
    QStringList lines;
    lines.reserve(qsizetype(n) * 8 + 64);
    lines << "OFXHEADER:100" << "DATA:OFXSGML" << "VERSION:102" << "SECURITY:NONE" << "ENCODING:USASCII"
          << "CHARSET:1252" << "COMPRESSION:NONE" << "OLDFILEUID:NONE" << "NEWFILEUID:NONE" << "";
    lines << "<OFX>" << "<SIGNONMSGSRSV1>" << "<SONRS>" << "<STATUS>" << "<CODE>0" << "<SEVERITY>INFO"
          << "</STATUS>" << "<DTSERVER>20240105120000[-5:EST]" << "<LANGUAGE>ENG" << "</SONRS>"
          << "</SIGNONMSGSRSV1>" << "<BANKMSGSRSV1>" << "<STMTTRNRS>" << "<TRNUID>1" << "<STATUS>" << "<CODE>0"
          << "<SEVERITY>INFO" << "</STATUS>" << "<STMTRS>" << "<CURDEF>USD" << "<BANKACCTFROM>"
          << "<BANKID>121000248" << "<ACCTID>123456789" << "<ACCTTYPE>CHECKING" << "</BANKACCTFROM>"
          << "<BANKTRANLIST>" << "<DTSTART>20000101" << "<DTEND>20240105";
    const char *payees[] = {"CORNER CAFE", "FUEL STOP 57444", "CITY WATER", "ACME SUPERMARKET #12",
                            "LANDLORD LTD", "ONLINE TRANSFER TO SAVINGS", "PHARMACY 24H", "BOOK SHOP &amp; CO"};
    quint32 seed = 42;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int day = i / 30;
        const int year = 2000 + (day / 336) % 24, month = (day / 28) % 12 + 1, dom = day % 28 + 1;
        const int k = int((seed >> 16) % 8);
        const double amount = -double((seed >> 4) % 100000) / 100.0;
        lines << "<STMTTRN>";
        lines << (k % 2 ? QStringLiteral("<TRNTYPE>DEBIT") : QStringLiteral("<TRNTYPE>POS"));
        lines << QStringLiteral("<DTPOSTED>%1%2%3120000.000[-5:EST]")
                     .arg(year, 4, 10, QLatin1Char('0'))
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(dom, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("<TRNAMT>%1").arg(amount, 0, 'f', 2);
        lines << QStringLiteral("<FITID>%1").arg(1000000 + i);
        lines << QStringLiteral("<NAME>") + QString::fromLatin1(payees[k]);
        lines << QStringLiteral("<MEMO>Memo %1").arg(i);
        lines << "</STMTTRN>";
    }
    lines << "</BANKTRANLIST>" << "<LEDGERBAL>" << "<BALAMT>1234.56" << "<DTASOF>20240105" << "</LEDGERBAL>"
          << "</STMTRS>" << "</STMTTRNRS>" << "</BANKMSGSRSV1>" << "</OFX>";
    return lines;
}

void WriteForPeers(const QStringList &lines, int n)
{
    const QByteArray dir = qgetenv("CORVATEL_BENCH_OFX_DIR");
    if (dir.isEmpty())
        return;
    QFile f(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("bench_%1.ofx").arg(n)));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

double g_seconds[2] = {0, 0};

void BM_OfxRead(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QStringList lines = GenerateOfx(n);
    if (n == kN)
        WriteForPeers(lines, n);
    const long rssBefore = PeakRssKiB();
    double seconds = 0;
    for (auto _ : state) {
        int handed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const int read = TOFXParser::ParseStrings(
            lines, QStringLiteral("bench.ofx"), [](int, int) { return true; },
            [&](TParsedTransaction *) { ++handed; });
        const auto t1 = std::chrono::steady_clock::now();
        if (read != n || handed != n)
            std::fprintf(stderr, "read %d and handed over %d transactions, expected %d\n", read, handed, n);
        seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        FreeProcessWideLists();
    }
    g_seconds[n == kN ? 0 : 1] = seconds;
    state.counters["read_s"] = seconds;
    state.counters["us_per_txn"] = seconds / n * 1e6;
    state.counters["peak_MiB"] = double(PeakRssKiB()) / 1024.0;
    state.counters["peak_growth_MiB"] = double(PeakRssKiB() - rssBefore) / 1024.0;
}

BENCHMARK(BM_OfxRead)->Arg(kN)->Arg(2 * kN)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] {
        if (g_seconds[0] > 0 && g_seconds[1] > 0)
            std::printf("OFX read: %.3f s for %d, %.3f s for %d (ratio %.2f; target < 0.3 s and about 2)\n",
                        g_seconds[0], kN, g_seconds[1], 2 * kN, g_seconds[1] / g_seconds[0]);
    });
}
