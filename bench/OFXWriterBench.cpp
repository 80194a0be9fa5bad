// Writing a whole OFX file of N and 2N transactions whose hashed FITIDs all repeat (the same
// purchase over and over, the worst case for telling repeats apart) and of N and 2N distinct
// ones: time and peak memory.
//
// Target: doubling N costs about twice as much in both cases.

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <QList>

#include <chrono>
#include <cstdio>

#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/ofx/OFXWriter.h"

namespace {

constexpr int kN = 50000;

// n purchases on one bank account: all alike, or each of its own day and amount.
QList<TParsedTransaction *> Generate(int n, bool alike)
{
    auto *A = new TParsedAccount(QStringLiteral("bench.ofx"));
    A->SetAccountType(atcBank);
    A->SetAccountID(QStringLiteral("123456"));
    QList<TParsedTransaction *> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto *T = new TParsedTransaction(A);
        T->SetDate(EncodeDate(2024, 1, 1) + (alike ? 0 : i % 366) + 13.0 / 24.0);
        T->SetAmount(alike ? -4.5 : -(i % 10000) / 100.0 - 1);
        T->SetPayee(alike ? QStringLiteral("Coffee Shop") : QStringLiteral("Shop %1").arg(i));
        list << T;
    }
    return list;
}

double g_seconds[2][2] = {{0, 0}, {0, 0}};

void BM_OfxWrite(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool alike = state.range(1) != 0;
    TOFXWriter::ResetOptions();
    TOFXWriter::SetGenerateUniqueReference(true);
    TOFXWriter::SetDeterministicReference(true);
    const QList<TParsedTransaction *> list = Generate(n, alike);
    const long rssBefore = PeakRssKiB();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QStringList lines = TOFXWriter::OFXFileLines(list);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lines.size());
        seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
    }
    FreeProcessWideLists();
    g_seconds[alike ? 1 : 0][n == kN ? 0 : 1] = seconds;
    state.counters["write_s"] = seconds;
    state.counters["us_per_txn"] = seconds / n * 1e6;
    state.counters["peak_growth_MiB"] = double(PeakRssKiB() - rssBefore) / 1024.0;
}

BENCHMARK(BM_OfxWrite)
    ->Args({kN, 0})
    ->Args({2 * kN, 0})
    ->Args({kN, 1})
    ->Args({2 * kN, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, [] {
        const char *kinds[] = {"distinct", "alike"};
        for (int k = 0; k < 2; ++k) {
            if (g_seconds[k][0] > 0 && g_seconds[k][1] > 0)
                std::printf("OFX write (%s): %.3f s for %d, %.3f s for %d (ratio %.2f; target about 2)\n", kinds[k],
                            g_seconds[k][0], kN, g_seconds[k][1], 2 * kN, g_seconds[k][1] / g_seconds[k][0]);
        }
    });
}
