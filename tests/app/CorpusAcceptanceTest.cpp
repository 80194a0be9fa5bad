// Every statement of the shared corpus that the main window loads converts in a quiet run
// (the window's creation with an input and an output on the command line, as the program runs
// it) without crash or hang; reading the output back gives as many transactions, with the same
// sum of amounts, as reading the input. A file in which the reader finds no statement, or one
// cut off before its statement ends, fails instead and leaves no output.
//
// The conversions run in this process: it is the same code path as the program's quiet run,
// without starting a hundred processes under the address sanitizer.

#include "tests/app/MainWindowFixture.h"
#include "tests/support/Corpus.h"

#include <QDirIterator>
#include <QMap>

#include <cmath>
#include <vector>

#include "core/text/CodePage.h"
#include "core/statements/ReaderChoice.h"

namespace {

struct Reading {
    int count = 0;
    double sum = 0;           // transactions of bank, card, cash and other accounts
    double investmentSum = 0; // transactions of investment accounts
    int undated = 0;          // transactions without a date that can be read: never converted
    StatementReadOutcome outcome;
};

// Reads a statement as the window reads it and frees what was read.
Reading ReadStatement(const QString &path)
{
    QFile file(path);
    Reading r;
    if (!file.open(QIODevice::ReadOnly))
        return r;
    QStringList lines = SplitLines(DecodeStatementBytes(file.readAll()));
    std::vector<TParsedTransaction *> read;
    ParseStatementStrings(
        lines, path, QString(), [](int, int) { return true; },
        [&read](TParsedTransaction *T) {
            if (T)
                read.push_back(T);
        },
        nullptr, nullptr, [] {}, QString(), &r.outcome);
    for (TParsedTransaction *T : read) {
        ++r.count;
        r.undated += T->DateUnreadable();
        const bool investment = T->Account() && T->Account()->AccountType() == atcInvestment;
        (investment ? r.investmentSum : r.sum) += T->Amount();
    }
    for (TParsedTransaction *T : read)
        delete T;
    FreeProcessWideLists();
    return r;
}

QStringList LoadableCorpusFiles()
{
    return StatementCorpusFiles({"qif", "qmtf", "qbo", "ofx", "qfx"});
}

// Statements whose output legitimately reads back differently, with the reason. Keyed by the
// path below the corpus folder. The amounts of investment accounts are compared only where
// they can match: a QIF investment record carries the unsigned total of the trade (its action
// word gives the direction, and the reader takes it as written), where the OFX reader gives
// the cash effect with its sign.
const QString kInvestmentTotals = QStringLiteral("investment records carry the unsigned trade total");
const QMap<QString, QString> &KnownDifferences()
{
    static const QMap<QString, QString> known{
        {"beancount-import/fidelity_treasury.ofx", kInvestmentTotals},
        // Purchases of securities that the file does not list, named by their ids.
        {"beancount-reds-importers/OfxDownload.qfx", kInvestmentTotals},
        {"beancount-reds-importers/no_seclist.qfx", kInvestmentTotals},
        {"libofx/ofx-2.1.1-sect-13.13.ofx", kInvestmentTotals},
        {"beancount-reds-importers/OfxDownload-401k.qfx", kInvestmentTotals},
        {"beancount-reds-importers/etrade_09092023.QFX", kInvestmentTotals},
        {"beancount-reds-importers/no_ticker.qfx", kInvestmentTotals},
        {"beancount-reds-importers/with_ticker.qfx", kInvestmentTotals},
        {"ledger-autosync/cusip.ofx", kInvestmentTotals},
        {"libofx/ofx-2.1.1-sect-13.12.ofx", kInvestmentTotals},
        {"libofx/ofx-2.1.1-sect-16.5.6.2.ofx", kInvestmentTotals},
        {"libofx/ofx-2.1.1-sect-16.5.6.5.ofx", kInvestmentTotals},
        {"ofxgo/401k_v203.ofx", kInvestmentTotals},
        {"ofxgo/inv_v202.ofx", kInvestmentTotals},
        {"ofxparse/fidelity-brokerage.ofx", kInvestmentTotals},
        {"ofxparse/fidelity.ofx", kInvestmentTotals},
        {"ofxparse/investment_401k.ofx", kInvestmentTotals},
        {"ofxparse/vanguard401k.ofx", kInvestmentTotals},
        {"ofxtools/invstmtrs.ofx", kInvestmentTotals},
        {"ofxstatement-fidelity/tbill.ofx", kInvestmentTotals},
        // A purchase whose total is written with a minus ("NBuy" with "T-1507.50"): the reader
        // keeps the total as written, the writer gives a purchase its unsigned total.
        {"quicken-qif-import/sample_investment.qif", QStringLiteral("a purchase's total written with a minus")},
    };
    return known;
}

using CorpusAcceptance = MainWindowFixture;

TEST_F(CorpusAcceptance, EveryLoadableStatementConvertsAndReadsBackTheSame)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    const QStringList files = LoadableCorpusFiles();
    ASSERT_FALSE(files.isEmpty()) << StatementCorpusDir().toStdString();
    MarkInstalled();
    const QString out = home.path() + QStringLiteral("/out.qif");
    const QString corpus = QDir(StatementCorpusDir()).absolutePath() + QLatin1Char('/');
    QStringList unexpected;
    QStringList refused;
    for (const QString &file : files) {
        const QString name = file.mid(corpus.size());
        SCOPED_TRACE(name.toStdString());
        QFile::remove(out);
        const Reading input = ReadStatement(file);

        TDateHelper::Reset();
        Open({file, out});
        EXPECT_TRUE(window->QuietConversionDone());
        const bool convertible = input.outcome.statementFound && input.outcome.complete && input.undated == 0
                                 && input.outcome.bankError.isEmpty();
        EXPECT_EQ(window->QuietConversionSucceeded(), convertible) << services->messageTexts().join(' ').toStdString();
        window.reset();
        FreeProcessWideLists();
        ResetSettingsStores();
        ResetTranslator();
        ASSERT_EQ(QFile::exists(out), convertible);
        if (!convertible) {
            refused << name;
            services->clear();
            continue;
        }

        TDateHelper::Reset();
        const Reading output = ReadStatement(out);
        const bool investmentMayDiffer = KnownDifferences().contains(name);
        const double tolerance = 0.005 * std::max(1, input.count);
        const bool sameSum = std::fabs(output.sum - input.sum) <= tolerance;
        const bool sameInvestmentSum = std::fabs(output.investmentSum - input.investmentSum) <= tolerance;
        if (output.count != input.count || !sameSum || sameInvestmentSum == investmentMayDiffer)
            unexpected << QStringLiteral("%1: in %2 / %3 / %4, out %5 / %6 / %7")
                              .arg(name)
                              .arg(input.count)
                              .arg(input.sum, 0, 'f', 2)
                              .arg(input.investmentSum, 0, 'f', 2)
                              .arg(output.count)
                              .arg(output.sum, 0, 'f', 2)
                              .arg(output.investmentSum, 0, 'f', 2);
        services->clear();
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    // Refused: files that are no statement (a text, profile responses, answers to a sign-on alone,
    // a transfer response, a lone unknown element whose name is one edit from the mail element
    // "N"), three damaged fuzz
    // regressions (one without an OFX root, one cut off inside its statement, one cut off after its
    // sign-on), the banks' error answers in place of a statement (error_message, signon_fail,
    // error, fremont-bank-profile), four files with transactions whose date is no date (a posting
    // date commented out in test_ofx_wrong, masked as "****" in example2, month 20 in
    // fail_nice_decimal_error, empty or 31 February in fail_nice_date_missing), a transaction
    // whose amount is a lone "." (cef_malformed_decimal); fail_nice_decimal_error's amount "$120"
    // is no number either. date_format_error_02 holds a date that can only be read day first and
    // one that can only be read month first: one of them is no date in a file read in one order.
    // extra_dline and invalid.qif are no QIF statement; missing_fields holds a record without its
    // date and one without its amount. The split amount "$=746.36" of qif-ruby's
    // splits is a damaged minus (its parts sum to the record's -1,000.00 only with -746.36): no
    // amount, never 746.36. nasty.qif repeats its last record's check number ("N") between its
    // split lines: a record holds one, so its end was lost. 2transaction.in.qif and
    // transaction.in.qif are bank records without any "!Type" header; qifout.qif is two words,
    // no QIF. malformed.ofx is a header and a sentence without any OFX body; malformed_ofx2.ofx
    // has broken markup ("<<<>>>") where its statement's account should be; just-headers.ofx is
    // the header lines alone; the two signon_response files answer a sign-on alone; drrob1's
    // sample.qfx is a sign-on answer cut off before its end. bad_date_format's posting date is
    // "xxx": its user date beside it must not stand in for the date the bank posted.
    EXPECT_EQ(refused, (QStringList{"csv2ofx/transfer_example.ofx", "drrob1-src/sample.qfx",
                                    "libofx/heap-buffer-overflow-2.ofx", "libofx/null-ptr-deref-1.ofx",
                                    "libofx/use-after-free.ofx", "moneycsv2qif/qifout.qif",
                                    "moneyguru/extra_dline.qif", "moneyguru/invalid.ofx", "moneyguru/invalid.qif",
                                    "moneyguru/missing_fields.qif",
                                    "oca-bank-statement-import/test_ofx_wrong.ofx",
                                    "ofx-annacruz/cef_malformed_decimal.ofx", "ofx-annacruz/error.ofx",
                                    "ofx-js/example2.ofx", "ofx-kit/malformed.ofx", "ofx-kit/malformed_ofx2.ofx",
                                    "ofx-parse-polendri/signon_response__all_fields.ofx",
                                    "ofx-parse-polendri/signon_response__required_fields.ofx",
                                    "ofx-parser-pedrozc90/just-headers.ofx", "ofx4j/bank-of-america-profile.ofx",
                                    "ofx4j/closing-tags.ofx", "ofx4j/example-response2.ofx",
                                    "ofx4j/fremont-bank-profile.ofx",
                                    "ofx4j/mercantile-brokerage-services-profile.ofx", "ofx4j/simple.ofx",
                                    "ofx4j/wells-fargo-investments-profile.ofx", "ofx4j/whitespace-example.ofx",
                                    "ofxparse/error_message.ofx", "ofxparse/fail_nice_date_missing.ofx",
                                    "ofxparse/fail_nice_decimal_error.ofx", "ofxparse/signon_fail.ofx",
                                    "ofxparser-beccha/bad_date_format.ofx", "ofxsharp/not-an-ofx-file.ofx", "qif-processor/2transaction.in.qif",
                                    "qif-processor/transaction.in.qif", "qif-ruby/splits.qif",
                                    "qifparse/date_format_error_02.qif", "rust-qif-parser/nasty.qif"}));
}

} // namespace
