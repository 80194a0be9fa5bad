// Fuzz target for the OFX-family reader: any bytes, decoded as a statement file is decoded,
// must be read without crash, hang or leak, and every transaction read must be handed over.
//
// Built with clang's libFuzzer (-fsanitize=fuzzer,address). Built with
// -DOFX_FUZZ_STANDALONE instead, the file carries its own main: a bounded mutation loop over
// seed files, for compilers without libFuzzer (see run_ofx_fuzz.sh).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/text/CodePage.h"
#include "core/ofx/OFXReader.h"
#include "core/model/ParsedTransaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = SplitLines(DecodeStatementBytes(bytes));

    qint64 steps = 0;
    const qint64 bound = 8 * qint64(size) + 8 * lines.size() + 1000;
    int handed = 0;
    const int read = TOFXParser::ParseStrings(
        lines, QStringLiteral("fuzz.ofx"),
        [&](int mode, int) {
            // Every step consumes input: more steps than this would mean the reader stalls.
            if (mode == lmProgress && ++steps > bound) {
                std::fprintf(stderr, "reader made %lld steps on %zu bytes\n", (long long)steps, size);
                std::abort();
            }
            return true;
        },
        [&](TParsedTransaction *T) {
            ++handed;
            (void)T->Payee();
        });
    if (read != handed) {
        std::fprintf(stderr, "read %d transactions but handed over %d\n", read, handed);
        std::abort();
    }
    for (const TParsedAccount *a : AccountList()) {
        if (!a->HasTransactions()) {
            std::fprintf(stderr, "an account was left without transactions\n");
            std::abort();
        }
    }
    // The date reader on the same bytes taken as one value.
    (void)TOFXParser::OFXStrToDate(QString::fromLatin1(bytes.left(64)));
    FreeProcessWideLists();
    return 0;
}

#ifdef OFX_FUZZ_STANDALONE
// A plain mutation loop: seed files are mutated (bytes flipped, inserted, removed, spliced,
// OFX tokens inserted) and fed to the target until the time budget is used up.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace {

// The input being read, written out when the run dies on it.
QByteArray g_current;
std::string g_artifact;

void DumpCurrent()
{
    if (g_artifact.empty())
        return;
    const int fd = ::open(g_artifact.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, g_current.constData(), size_t(g_current.size()));
        (void)written;
        ::close(fd);
    }
}

void OnAbort(int)
{
    DumpCurrent();
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void Run(const QByteArray &input)
{
    g_current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED_DIR SECONDS [ARTIFACT_DIR]\n", argv[0]);
        return 2;
    }
    if (argc > 3)
        g_artifact = std::string(argv[3]) + "/crash-input";
    __sanitizer_set_death_callback(DumpCurrent);
    std::signal(SIGABRT, OnAbort);
    std::vector<QByteArray> seeds;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    if (seeds.empty())
        seeds.push_back(QByteArray("<OFX><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFX>"));
    const qint64 budgetMs = qint64(std::atof(argv[2]) * 1000);
    static const char *const tokens[] = {"<", ">", "</", "<OFX>", "<OFC>", "<STMTRS>", "</STMTRS>", "<CCSTMTRS>",
                                         "<INVSTMTRS>", "<BANKTRANLIST>", "<STMTTRN>", "</STMTTRN>", "<BUYSTOCK>",
                                         "<CCACCTTO>", "<ACCTID>", "<SECLIST>", "<SECINFO>", "</SECINFO>",
                                         "<UNIQUEID>", "<DTPOSTED>", "<TRNAMT>", "&amp;", "[", ".", "\n", "\r\n",
                                         "<>", "\xEF\xBB\xBF", "\xFF\xFE", "<PAYEE>", "</PAYEE>", "<NAME>",
                                         "<UNITS>", "<DTSETTLE>", "<DTSTART>", ":"};
    std::mt19937 rng(12345);
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    for (const QByteArray &s : seeds) {
        Run(s);
        ++runs;
    }
    while (timer.elapsed() < budgetMs) {
        QByteArray b = seeds[rng() % seeds.size()];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = b.isEmpty() ? 0 : qsizetype(rng() % size_t(b.size() + 1));
            switch (rng() % 6) {
            case 0:
                if (!b.isEmpty() && at < b.size())
                    b[at] = char(b[at] ^ char(1u << (rng() % 8)));
                break;
            case 1:
                b.insert(at, char(rng() % 256));
                break;
            case 2:
                b.remove(at, qsizetype(rng() % 64));
                break;
            case 3:
                b.insert(at, tokens[rng() % (sizeof tokens / sizeof *tokens)]);
                break;
            case 4: {
                const QByteArray &other = seeds[rng() % seeds.size()];
                if (!other.isEmpty()) {
                    const qsizetype from = qsizetype(rng() % size_t(other.size()));
                    b.insert(at, other.mid(from, qsizetype(rng() % 512)));
                }
                break;
            }
            default:
                b.truncate(at);
                break;
            }
        }
        Run(b);
        ++runs;
    }
    std::printf("ofx mutation loop: %ld inputs in %.1f s, no failure\n", runs, double(timer.elapsed()) / 1000.0);
    return 0;
}
#endif
