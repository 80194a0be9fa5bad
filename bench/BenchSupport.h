#pragma once
// Shared pieces of the benchmark programs.

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <functional>

// Peak resident memory of this process so far, in KiB.
inline long PeakRssKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Page faults of this process so far that needed no disk (fresh or reclaimed pages).
inline long MinorFaults()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_minflt;
}

// Runs the registered benchmarks inside a Qt application object, then prints a summary line.
inline int RunBenchmarks(int argc, char **argv, const std::function<void()> &summary = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (summary)
        summary();
    return 0;
}
