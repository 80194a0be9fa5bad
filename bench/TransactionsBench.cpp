// Creating and freeing many transactions in one account must stay linear: a freed transaction
// leaves its account's list in O(1) and the date range is recomputed only when read.
// Run with N = 500,000 and 2N; the per-run times should differ by about a factor of two.

#include "core/model/ParsedTransaction.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int N = 500000;

void FillAccount(TParsedAccount *account, int n, std::vector<TParsedTransaction *> &out)
{
    out.clear();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        auto *t = new TParsedTransaction(account);
        t->SetDate(40000.0 + (i % 3650));
        t->SetAmount(i % 2 ? -12.5 : 40.0);
        t->SetRow(i + 1);
        out.push_back(t);
    }
}

// Each transaction freed on its own, oldest first (what the review grid does when cleared).
void BM_CreateAndFreeOneByOne(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<TParsedTransaction *> transactions;
    for (auto _ : state) {
        auto *account = new TParsedAccount(QStringLiteral("bench.qif"));
        FillAccount(account, n, transactions);
        for (TParsedTransaction *t : transactions)
            delete t;
        benchmark::DoNotOptimize(account->MinDate());
        delete account;
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    FreeProcessWideLists();
}

// The account frees what it still holds when it is destroyed.
void BM_CreateAndFreeWithAccount(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<TParsedTransaction *> transactions;
    for (auto _ : state) {
        auto *account = new TParsedAccount(QStringLiteral("bench.qif"));
        FillAccount(account, n, transactions);
        delete account;
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    FreeProcessWideLists();
}

} // namespace

BENCHMARK(BM_CreateAndFreeOneByOne)->Arg(N)->Arg(2 * N)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CreateAndFreeWithAccount)->Arg(N)->Arg(2 * N)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
