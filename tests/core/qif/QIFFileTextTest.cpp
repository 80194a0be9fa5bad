// The file as one text (what the save flow writes) must be exactly the file's lines, each
// followed by CR LF, for every target and option.

#include "tests/core/qif/QIFTestSupport.h"

#include <cmath>
#include <limits>

namespace {

// Two accounts, a transfer, a tagged category, a split, an investment purchase with its
// security, a record whose values all recur, and amounts that need every number path
// (zero, rounding, thousands, a tiny negative that rounds to zero).
const char *const kStatement = "!Account\n"
                               "NChecking\n"
                               "TBank\n"
                               "^\n"
                               "!Type:Bank\n"
                               "D01/05/2024\n"
                               "N1001\n"
                               "T-1,250.00\n"
                               "PLandlord Ltd\n"
                               "MJanuary rent\n"
                               "LHousing:Rent/Home, Fixed\n"
                               "CX\n"
                               "^\n"
                               "D01/05/2024\n"
                               "N1002\n"
                               "T-1,250.00\n"
                               "PLandlord Ltd\n"
                               "MJanuary rent\n"
                               "LHousing:Rent/Home, Fixed\n"
                               "CX\n"
                               "^\n"
                               "D01/10/2024\n"
                               "T-500.00\n"
                               "PTransfer to Brokerage\n"
                               "LTransfer\n"
                               "^\n"
                               "D01/11/2024\n"
                               "T0\n"
                               "PNothing at all\n"
                               "^\n"
                               "D01/12/2024\n"
                               "T-0.001\n"
                               "PRounds away\n"
                               "^\n"
                               "D01/15/2024\n"
                               "T-84.375\n"
                               "PGrocer's *Market*!\n"
                               "MWeekly shop\n"
                               "LFood\n"
                               "SFood:Groceries\n"
                               "EProduce\n"
                               "$-60.00\n"
                               "SHousehold\n"
                               "ESoap, paper\n"
                               "$-24.375\n"
                               "^\n"
                               "!Type:Security\n"
                               "NAcme Corp\n"
                               "SACME\n"
                               "TStock\n"
                               "^\n"
                               "!Account\n"
                               "NBrokerage\n"
                               "TInvst\n"
                               "^\n"
                               "!Type:Invst\n"
                               "D01/12/2024\n"
                               "NBuy\n"
                               "YAcme Corp\n"
                               "I42.5\n"
                               "Q10\n"
                               "O4.95\n"
                               "T-429.95\n"
                               "MBuy Acme\n"
                               "PAcme Corp\n"
                               "^\n";

QString Joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

class QifFileTextTest : public QifTest {};

} // namespace

TEST_F(QifFileTextTest, TextIsTheLinesWithCrLfForEveryTargetAndOption)
{
    const QifReadResult r = ReadQif(Lines(kStatement));
    ASSERT_EQ(r.items.size(), 7);
    // A value no mask can print as a number, and an empty slot: both paths must agree too.
    QList<TParsedTransaction *> list = r.items;
    auto *odd = new TParsedTransaction(r.items.first()->Account());
    odd->SetAmount(std::numeric_limits<double>::quiet_NaN());
    odd->SetRawName(QStringLiteral("Not a number"));
    list.append(odd);
    list.append(nullptr);

    const struct {
        bool decimalComma;
        quint8 amountDecimals;
        quint8 sharesDecimals;
        bool alwaysMarkCleared;
    } options[] = {{false, 2, 6, false}, {true, 2, 6, true}, {false, 0, 0, false}, {true, 3, 2, false}};
    for (int target = 0; target < 17; ++target) {
        for (const auto &o : options) {
            SCOPED_TRACE(testing::Message() << "target " << target << " comma " << o.decimalComma << " decimals "
                                            << int(o.amountDecimals) << "/" << int(o.sharesDecimals));
            const QStringList lines = QIFFileLines(list, TQIFTarget(target), o.decimalComma, o.amountDecimals,
                                                   o.sharesDecimals, o.alwaysMarkCleared);
            const QString text = QIFFileText(list, TQIFTarget(target), o.decimalComma, o.amountDecimals,
                                             o.sharesDecimals, o.alwaysMarkCleared);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(text, Joined(lines));
        }
    }
}

TEST_F(QifFileTextTest, NothingToWriteGivesAnEmptyText)
{
    EXPECT_TRUE(QIFFileText({}, 0, false, 2, 6, false).isEmpty());
    EXPECT_TRUE(QIFFileText({nullptr}, 0, false, 2, 6, false).isEmpty());
}

namespace {

// The chunks a streamed write hands over, with a receiver that refuses chunk number refuseAt
// (counting from 1; 0 refuses none).
struct Chunks {
    QStringList pieces;
    bool result = false;
};

Chunks StreamedText(const QList<TParsedTransaction *> &list, TQIFTarget target, int refuseAt = 0)
{
    Chunks c;
    c.result = WriteQIFFileText(list, target, false, 2, 6, true, [&c, refuseAt](QStringView chunk) {
        c.pieces.append(chunk.toString());
        return c.pieces.size() != refuseAt;
    });
    return c;
}

} // namespace

TEST_F(QifFileTextTest, StreamedChunksAreWholeLinesOfTheSameText)
{
    FillQIFTargets();
    const QifReadResult r = ReadQif(Lines(kStatement));
    ASSERT_EQ(r.items.size(), 7);
    // Enough records for several chunks, one line longer than a chunk among them, and a slot
    // without a transaction.
    QList<TParsedTransaction *> list;
    for (int i = 0; i < 4000; ++i)
        list.append(r.items);
    auto *longMemo = new TParsedTransaction(r.items.first()->Account());
    longMemo->SetRawName(QStringLiteral("Long memo"));
    longMemo->SetMemo(QString(300000, QChar(u'm')));
    list.insert(list.size() / 2, longMemo);
    list.insert(list.size() / 3, nullptr);

    for (const TQIFTarget target : {TQIFTarget(0), TQIFTarget(TQIFParser::TargetNetSuite)}) {
        SCOPED_TRACE(testing::Message() << "target " << int(target));
        const Chunks c = StreamedText(list, target);
        EXPECT_TRUE(c.result);
        ASSERT_GT(c.pieces.size(), 3);
        for (const QString &piece : c.pieces)
            ASSERT_TRUE(piece.endsWith(QStringLiteral("\r\n")));
        EXPECT_EQ(c.pieces.join(QString()), QIFFileText(list, target, false, 2, 6, true));
    }

    // A refused chunk ends the writing: nothing more is handed over and the write says so.
    const Chunks refused = StreamedText(list, 0, 2);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.pieces.size(), 2);

    // Nothing to write: no chunk at all, and success.
    const Chunks none = StreamedText({}, 0);
    EXPECT_TRUE(none.result);
    EXPECT_TRUE(none.pieces.isEmpty());
}

TEST_F(QifFileTextTest, TheFirstRecordKeepsItsDateLineWhateverItsDate)
{
    // The writer reuses the last date line between records; no date may count as "already
    // written" before the first record, -1.0 (29 December 1899) included.
    auto *account = new TParsedAccount(QStringLiteral("f.qif"));
    const TDateTime dates[] = {-1.0, 0.0, EncodeDate(2024, 1, 31)};
    for (const TDateTime d : dates) {
        auto *T = new TParsedTransaction(account);
        T->SetDate(d);
        T->SetAmount(-1);
        SCOPED_TRACE(testing::Message() << "date " << d);
        const QStringList lines = QIFFileLines({T}, 5, false, 2, 6, false);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(0), QStringLiteral("!Type:Bank"));
        EXPECT_TRUE(lines.at(1).startsWith(QLatin1Char('D'))) << lines.join(QLatin1Char('|')).toStdString();
        delete T;
    }
    TQIFParser::SetDateFormat(QStringLiteral("MM/DD/YYYY"));
    auto *T = new TParsedTransaction(account);
    T->SetDate(-1.0);
    EXPECT_EQ(QIFFileLines({T}, 5, false, 2, 6, false).value(1), QStringLiteral("D12/29/1899"));
}
