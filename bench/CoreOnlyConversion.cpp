// A measuring stick for the quiet conversion's start-up, not a part of the program: the same
// conversion's core steps (read the statement, decode it, hand its lines to the reader, sort,
// write the QIF text through QSaveFile) with the default output options, as a process that
// loads Qt Core only. No settings, catalogs, mappings or window: what a conversion costs when
// the desktop libraries stay unloaded. bench/quiet_conversion.sh times it beside corvatel.
//
//   CoreOnlyConversion in.qfx out.qif

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "core/statements/ReaderChoice.h"
#include "core/text/CodePage.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: CoreOnlyConversion in.qfx out.qif\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString input = QString::fromLocal8Bit(argv[1]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QStringList lines = StatementFileLines(file.readAll());
    file.close();

    TDateHelper::SetDefaultYear(Clock::CurrentYear());
    TDateHelper::SetConfirmedDateFormat(TDateHelper::PreferredDateFormat());
    QList<TParsedTransaction *> list;
    ParseStatementStrings(
        lines, input, QString(), [](int, int) { return true; }, [&list](TParsedTransaction *t) { list.append(t); },
        nullptr, nullptr, [&list] {
            qDeleteAll(list);
            list.clear();
        }, QString());
    lines = QStringList();

    SortTransactionsByAccount(list);
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    const bool written = out.open(QIODevice::WriteOnly) &&
                         WriteQIFFileText(list, 0, false, 2, 6, true,
                                          [&out](QStringView chunk) {
                                              const QByteArray bytes = EncodeAnsi(chunk.toString());
                                              return out.write(bytes) == bytes.size();
                                          }) &&
                         out.commit();
    FreeProcessWideLists();
    return written ? 0 : 1;
}
