// The main window loading many statement files chosen at once in the open dialog ("Browse"),
// at N and 2N files: the rows of each file show as it is read, and the whole selection must
// cost time in proportion to the number of files.

#include "bench/BenchSupport.h"

#include "app/application/SettingsStores.h"
#include "app/mainwindow/MainWindow.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "app/services/RecordingServices.h"
#include "core/model/ParsedTransaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// N files of 20 transactions each, every payee its own.
QStringList WriteStatements(const QTemporaryDir &dir, int n)
{
    QStringList files;
    for (int f = 0; f < n; ++f) {
        QByteArray text = "!Type:Bank\r\n";
        for (int i = 0; i < 20; ++i)
            text += "D01/" + QByteArray::number(i % 28 + 1) + "/2024\r\nT-" + QByteArray::number(i + 1) +
                    ".00\r\nPPayee " + QByteArray::number(f * 20 + i) + "\r\n^\r\n";
        files.append(dir.filePath(QStringLiteral("in%1.qif").arg(f)));
        QFile file(files.last());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return files;
}

void BM_WindowLoadsManyFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files = WriteStatements(dir, int(state.range(0)));
    RecordingServices services;
    ScopedAppServices scoped(&services);
    SetCommandLineArguments({});
    TfmMain window;
    for (auto _ : state) {
        services.queueOpenFiles(files);
        window.findChild<QPushButton *>(QStringLiteral("btReadFile"))->click();
        if (window.GridModel()->rowCount() != 20 * files.size())
            state.SkipWithError("not every file was loaded");
    }
}

} // namespace

BENCHMARK(BM_WindowLoadsManyFiles)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // A settled installation in a home of its own, so no first-run notice goes out.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("config/Vantorelle"));
    QFile ini(home.filePath(QStringLiteral("config/Vantorelle/Corvatel.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[main]\ninstalled=45000\n");
    ini.close();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResetSettingsStores();
    FreeProcessWideLists();
    return 0;
}
