// The review grid with a million rows: filling, sorting by a number column and by a text
// column, fitting the column widths from a sample, reading one screen of cells, and clearing.
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "app/reviewgrid/ReviewGridModel.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

namespace {

constexpr int kRows = 1000000;

// A million transactions on one account, with varied payees, amounts and dates.
QList<TParsedTransaction *> makeTransactions(TParsedAccount *account)
{
    QList<TParsedTransaction *> list;
    list.reserve(kRows);
    const double first = EncodeDate(2020, 1, 1);
    quint32 seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        auto *T = new TParsedTransaction(account);
        T->SetAmount(double(int(seed % 200000u) - 100000) / 100.0);
        T->SetDate(first + double((seed >> 8) % 1500u) + 13.0 / 24.0);
        T->SetRawName(QStringLiteral("PAYEE %1").arg((seed >> 4) % 5000u));
        T->SetRawMemo(QStringLiteral("memo %1").arg(i));
        T->SetRawCategory(QStringLiteral("Category %1").arg(seed % 40u));
        list.append(T);
    }
    return list;
}

// Times filling a fresh grid under the given options with the million rows.
void TimeFill(benchmark::State &state, const ReviewGridOptions &options)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *account = new TParsedAccount("bench.qif");
        const QList<TParsedTransaction *> list = makeTransactions(account);
        ReviewGridModel model;
        model.SetOptions(options);
        state.ResumeTiming();
        model.Fill(list);
        benchmark::DoNotOptimize(model.rowCount());
        state.PauseTiming();
        model.Clear();
        delete account;
        state.ResumeTiming();
    }
}

void BM_FillMillion(benchmark::State &state)
{
    TimeFill(state, ReviewGridOptions());
}

// The same with the mapping grids in use: rules for payees, for categories by payee and for
// categories, none of which matches most rows (the rows scan every rule).
void BM_FillMillionWithRules(benchmark::State &state)
{
    ReviewGridOptions options;
    for (int i = 0; i < 100; ++i) {
        options.payeeMapping << QStringLiteral("*SHOP %1*=Shop %1").arg(i);
        options.payeeCategoryMapping << QStringLiteral("STORE %1=Groceries").arg(i);
        options.categoryMapping << QStringLiteral("Old category %1=New category %1").arg(i);
    }
    options.payeeMapping << QStringLiteral("PAYEE 7=Payee seven");
    options.categoryMapping << QStringLiteral("CATEGORY 3*=Category three");
    TimeFill(state, options);
}

// A grid filled with the million rows, emptied again when it goes.
struct FilledGrid {
    TParsedAccount *account = new TParsedAccount("bench.qif");
    ReviewGridModel model;
    FilledGrid() { model.Fill(makeTransactions(account)); }
    ~FilledGrid()
    {
        model.Clear();
        delete account;
    }
};

void BM_SortMillion(benchmark::State &state, int column)
{
    FilledGrid grid;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        grid.model.SortByColumn(column, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}

void BM_ColumnWidthsMillion(benchmark::State &state)
{
    FilledGrid grid;
    const QFontMetrics metrics{QFont()};
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.model.ColumnWidths(metrics, 200));
}

void BM_ScreenOfCellsMillion(benchmark::State &state)
{
    FilledGrid grid;
    const ReviewGridModel &model = grid.model;
    int top = 0;
    for (auto _ : state) {
        // About what a view asks for when it paints one screen: 50 rows of every column.
        for (int r = top; r < top + 50; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        top = (top + 9973) % (kRows - 50);
    }
}

void BM_ClearMillion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *account = new TParsedAccount("bench.qif");
        ReviewGridModel model;
        model.Fill(makeTransactions(account));
        state.ResumeTiming();
        model.Clear();
        benchmark::DoNotOptimize(account->TransactionCount());
        state.PauseTiming();
        delete account;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_FillMillion)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FillMillionWithRules)->Unit(benchmark::kMillisecond)->Iterations(2);
// Column 2 is "Amount" (numbers), column 5 "Name (Payee/r)" (texts).
BENCHMARK_CAPTURE(BM_SortMillion, amount, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SortMillion, payee, 5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColumnWidthsMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScreenOfCellsMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearMillion)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeProcessWideLists();
    return 0;
}
