// Two loads whose work must grow with their size, not with its square: the translation editor
// filling its grid from a large catalog (each row's text looked up in the base catalog), and
// the CSV reader naming the columns of a very wide header with repeated captions. Each runs at
// N and 2N, so the time per doubling shows whether the work stays linear.

#include "bench/BenchSupport.h"

#include "core/csv/CSVConfig.h"
#include "core/csv/CSVParser.h"
#include "localization/SelfTranslate.h"
#include "localization/Translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// A catalog of `lines` id lines below one section header.
QByteArray Catalog(int lines)
{
    QByteArray text("\xEF\xBB\xBF[TfmMain]\r\n");
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(10000 + i) + "=Text of the row " + QByteArray::number(i) + "\r\n";
    return text;
}

// The editor opened for a German user: the grid is a copy of the large "de" catalog, each row
// showing its base text. Times one "Load".
void BM_EditorGridLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    {
        QFile f(folder + QStringLiteral("de.lng"));
        f.open(QIODevice::WriteOnly);
        f.write(Catalog(int(state.range(0))));
    }
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ResetTranslator();
    SetTranslatorAppName(QStringLiteral("Corvatel"));
    AddTranslationPath(folder);
    TranslatorInstance()->SetLanguage(QStringLiteral("de"));
    TfmSelfTranslate::SetExecHook([&state](TfmSelfTranslate &form) {
        for (auto _ : state)
            form.btLoadClick();
        return int(QDialog::Rejected);
    });
    TfmSelfTranslate::ShowSelfTranslate(QStringLiteral("de"), QStringLiteral("Corvatel"), QStringLiteral("0"),
                                        QString());
    TfmSelfTranslate::SetExecHook({});
    ResetTranslator();
    QLocale::setDefault(saved);
}

// A header of `fields` captions drawn from a few repeated words, some of them the names that
// renaming makes ("Amount3"), followed by one data row.
void BM_CSVColumnNames(benchmark::State &state)
{
    const int fields = int(state.range(0));
    QStringList captions;
    const QStringList words = {QStringLiteral("Date"), QStringLiteral("Amount"), QStringLiteral("Memo"),
                               QStringLiteral("amount"), QStringLiteral("Amount3")};
    for (int i = 0; i < fields; ++i)
        captions.append(words.at(i % words.size()));
    const QStringList lines = {captions.join(QLatin1Char(',')), QString(fields - 1, QLatin1Char(','))};
    TCSVConfig config;
    config.CHasHeader = true;
    config.StartLine = 1;
    config.CFieldSeparator = QLatin1Char(',');
    QStringList names;
    for (auto _ : state) {
        GetCSVColumnNames(lines, names, config);
        benchmark::DoNotOptimize(names);
    }
}

} // namespace

BENCHMARK(BM_EditorGridLoad)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CSVColumnNames)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
