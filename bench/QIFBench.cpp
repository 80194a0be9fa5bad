// Reading plus writing generated QIF of N and 2N transactions (eight lines each, every
// tenth record split in two parts): time per million transactions and peak memory. The
// writing builds the file's text as it is saved (QIFFileText).
//
// Target: at most 1 s per million transactions for read plus write, and doubling N costs at
// most 2.3 times as much.

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"

namespace {

constexpr int kN = 500000;

QStringList GenerateQif(int n)
{
    QStringList lines;
    lines.reserve(qsizetype(n) * 9 + 8);
    lines << QStringLiteral("!Account") << QStringLiteral("NEveryday Checking") << QStringLiteral("TBank")
          << QStringLiteral("^") << QStringLiteral("!Type:Bank");
    const char *payees[] = {"Corner Cafe", "Fuel Stop 57444", "City Water", "Acme Supermarket #12", "Landlord Ltd",
                            "Online transfer to Savings", "Pharmacy 24h", "Book Shop"};
    const char *categories[] = {"Food:Dining", "Auto:Fuel", "Utilities:Water", "Food:Groceries/Weekly",
                                "Housing:Rent", "Transfer", "Health", "Leisure:Books"};
    quint32 seed = 42;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int day = i / 300; // about 300 transactions a day
        const int year = 2000 + (day / 336) % 30, month = (day / 28) % 12 + 1, dom = day % 28 + 1;
        const int k = int((seed >> 16) % 8);
        const double amount = -double((seed >> 4) % 100000) / 100.0;
        lines << QStringLiteral("D%1/%2/%3").arg(month).arg(dom).arg(year);
        lines << QStringLiteral("N%1").arg(1000 + i % 9000);
        lines << QStringLiteral("T%1").arg(amount, 0, 'f', 2);
        lines << QStringLiteral("P") + QString::fromUtf8(payees[k]);
        lines << QStringLiteral("MMemo %1").arg(i);
        lines << QStringLiteral("L") + QString::fromUtf8(categories[k]);
        if (i % 10 == 0) {
            lines << QStringLiteral("SFood") << QStringLiteral("$%1").arg(amount / 2, 0, 'f', 2)
                  << QStringLiteral("SHousehold") << QStringLiteral("$%1").arg(amount - amount / 2, 0, 'f', 2);
        } else {
            lines << QStringLiteral("CX");
        }
        lines << QStringLiteral("^");
    }
    return lines;
}

struct RunResult {
    double seconds = 0;
    double readSeconds = 0;
    qsizetype outputChars = 0;
    long readFaults = 0;
    long writeFaults = 0;
};

RunResult ReadAndWrite(const QStringList &lines, int expected)
{
    RunResult r;
    std::vector<TParsedTransaction *> items;
    items.reserve(size_t(expected));
    const long f0 = MinorFaults();
    const auto t0 = std::chrono::steady_clock::now();
    const int n = TQIFParser::ParseStrings(
        lines, QStringLiteral("bench.qif"), [](int, int) { return true; },
        [&](TParsedTransaction *t) { items.push_back(t); }, {}, {}, {}, QString(), QString());
    const auto t1 = std::chrono::steady_clock::now();
    const long f1 = MinorFaults();
    const QList<TParsedTransaction *> list(items.begin(), items.end());
    const QString out = QIFFileText(list, 0, false, 2, 6, false);
    const auto t2 = std::chrono::steady_clock::now();
    r.readFaults = f1 - f0;
    r.writeFaults = MinorFaults() - f1;
    if (n != expected)
        std::fprintf(stderr, "read %d transactions, expected %d\n", n, expected);
    r.readSeconds = std::chrono::duration<double>(t1 - t0).count();
    r.seconds = std::chrono::duration<double>(t2 - t0).count();
    r.outputChars = out.size();
    FreeProcessWideLists();
    return r;
}

double g_secondsPerMillion[2] = {0, 0};

void BM_QifReadWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QStringList lines = GenerateQif(n);
    RunResult r;
    for (auto _ : state) {
        r = ReadAndWrite(lines, n);
        state.SetIterationTime(r.seconds);
    }
    const double perMillion = r.seconds / (double(n) / 1e6);
    g_secondsPerMillion[n == kN ? 0 : 1] = r.seconds;
    state.counters["s_per_million"] = perMillion;
    state.counters["read_s"] = r.readSeconds;
    state.counters["write_s"] = r.seconds - r.readSeconds;
    state.counters["read_faults"] = double(r.readFaults);
    state.counters["write_faults"] = double(r.writeFaults);
    state.counters["peak_MiB"] = double(PeakRssKiB()) / 1024.0;
    state.counters["out_chars"] = double(r.outputChars);
}

BENCHMARK(BM_QifReadWrite)->Arg(kN)->Arg(2 * kN)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] {
        if (g_secondsPerMillion[0] > 0 && g_secondsPerMillion[1] > 0)
            std::printf("QIF read+write: N=%d %.3f s, 2N %.3f s (x%.2f), %.3f s per million; peak memory %.0f MiB\n", kN,
                        g_secondsPerMillion[0], g_secondsPerMillion[1], g_secondsPerMillion[1] / g_secondsPerMillion[0],
                        g_secondsPerMillion[0] / (kN / 1e6), double(PeakRssKiB()) / 1024.0);
    });
}
