// The choice of the statement reader by the file name's extension.

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "tests/support/CoreState.h"
#include "core/model/ParsedTransaction.h"
#include "core/statements/ReaderChoice.h"
#include "core/dates/RegionalSettings.h"

namespace {

using ReaderChoiceTest = CoreStateTest;

// A QIF record followed by an OFX statement: the QIF reader finds the payee "qif", the OFX
// reader (which skips everything before its start marker) finds "ofx".
QStringList MixedLines()
{
    return {QStringLiteral("!Type:Bank"), QStringLiteral("D01/02/2024"), QStringLiteral("T-5.00"),
            QStringLiteral("Pqif"), QStringLiteral("^"),
            QStringLiteral("<OFX><STMTRS><STMTTRN><DTPOSTED>20240103<TRNAMT>1<NAME>ofx</STMTTRN></STMTRS></OFX>")};
}

struct Outcome {
    int result = 0;
    int loadCalls = 0;
    QStringList payees;
    QStringList currencies;
};

Outcome Choose(const QString &fileName, const QString &currency = QString())
{
    Outcome o;
    QStringList lines = MixedLines();
    o.result = ParseStatementStrings(
        lines, fileName, QString(),
        [&](int, int) {
            ++o.loadCalls;
            return true;
        },
        [&](TParsedTransaction *T) {
            o.payees << T->Payee();
            o.currencies << (T->Account() ? T->Account()->Currency() : QString());
        },
        nullptr, nullptr, nullptr, currency);
    return o;
}

TEST_F(ReaderChoiceTest, ExtensionChoosesTheReader)
{
    struct Case {
        const char *fileName;
        const char *payee; // nullptr: no reader
    };
    const Case cases[] = {
        {"Statement.qfx", "ofx"},
        {"STATEMENT.QBO", "ofx"},
        {"x.ofc", "ofx"},
        {"/home/u/dl/bank.OFX", "ofx"},
        {"broker.aso", "ofx"},
        {"/home/u/some.qif/stmt.Ofx", "ofx"},
        {"data.qif", "qif"},
        {"data.QMTF", "qif"},
        {"/home/u/x.ofx.qif", "qif"},
        {"data.csv", nullptr},
        {"data.fx", nullptr},   // part of an OFX extension
        {"data.of", nullptr},
        {"data.ofxx", nullptr},
        {"data.qi", nullptr},
        {"data.qm", nullptr},
        {"data.mtf", nullptr},
        {"data.xml", nullptr},
        {"data", nullptr},      // no extension
        {"data.", nullptr},     // empty extension
        {"", nullptr},
        {"/home/u/dir.ofx/statement", nullptr},
        {"data.o,fx", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        FreeProcessWideLists();
        const Outcome o = Choose(QString::fromLatin1(c.fileName));
        if (!c.payee) {
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.loadCalls, 0);
            EXPECT_TRUE(o.payees.isEmpty());
            EXPECT_EQ(AccountList().Count(), 0);
        } else {
            EXPECT_EQ(o.result, 1);
            EXPECT_GT(o.loadCalls, 0);
            EXPECT_EQ(o.payees, QStringList{QString::fromLatin1(c.payee)});
        }
    }
}

TEST_F(ReaderChoiceTest, CurrencyReachesOnlyTheQifReader)
{
    const Outcome qif = Choose(QStringLiteral("a.qif"), QStringLiteral("EUR"));
    EXPECT_EQ(qif.currencies, QStringList{QStringLiteral("EUR")});
    FreeProcessWideLists();
    const Outcome ofx = Choose(QStringLiteral("a.ofx"), QStringLiteral("EUR"));
    EXPECT_EQ(ofx.currencies, QStringList{QString()});
}

} // namespace
