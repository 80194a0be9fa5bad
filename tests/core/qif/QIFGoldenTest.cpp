// One statement written for each of the seventeen targets and compared line by line with the
// files in golden/qif; plus a read-write-read round trip over the same statement.
//
// Set CORVATEL_WRITE_GOLDEN=1 to write the current output next to the expected files (as
// <name>.actual.qif) when reviewing a change.

#include "tests/core/qif/QIFTestSupport.h"

#include "core/text/TextUtils.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Two accounts; a rent payment with a tagged category; a transfer; a split purchase; an
// investment purchase of a security listed with its ticker.
const char *const kFixture = "!Account\n"
                             "NEveryday Checking\n"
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
                             "D01/10/2024\n"
                             "T-500.00\n"
                             "PTransfer to Brokerage\n"
                             "LTransfer\n"
                             "^\n"
                             "D01/15/2024\n"
                             "T-84.37\n"
                             "PGrocer's *Market*\n"
                             "MWeekly shop\n"
                             "LFood\n"
                             "SFood:Groceries\n"
                             "EProduce\n"
                             "$-60.00\n"
                             "SHousehold\n"
                             "ESoap, paper\n"
                             "$-24.37\n"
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

QString GoldenName(int target)
{
    QString s = TQIFParser::QIFTargetList().at(target).toLower();
    for (QChar &c : s)
        if (!c.isLetterOrNumber())
            c = u'-';
    s.replace(QStringLiteral("+"), QStringLiteral("-"));
    while (s.contains(QStringLiteral("--")))
        s.replace(QStringLiteral("--"), QStringLiteral("-"));
    if (s.endsWith(u'-'))
        s.chop(1);
    return s;
}

QString GoldenDir() { return QStringLiteral(CORVATEL_SOURCE_DIR "/tests/core/qif/golden"); }

// The tags of a tag text, one "/" before each: "/a, b" and "/a /b" both give "/a/b".
QString TagList(const QString &rawTag)
{
    QString r;
    for (const QString &part : QString(rawTag).replace(u',', u'/').split(u'/', Qt::SkipEmptyParts))
        if (!Trim(part).isEmpty())
            r += u'/' + Trim(part);
    return r;
}

class QifGoldenTest : public QifTest {
protected:
    // Reads the fixture and returns its transactions in the order the save flow writes them.
    static QList<TParsedTransaction *> ReadFixture(const QStringList &lines)
    {
        QList<TParsedTransaction *> list = ReadQif(lines).items;
        SortTransactionsByAccount(list);
        return list;
    }

    static QStringList Write(const QList<TParsedTransaction *> &list, int target)
    {
        return QIFFileLines(list, TQIFTarget(target), false, 2, 6, false);
    }
};

} // namespace

TEST_F(QifGoldenTest, EveryTargetMatchesItsGoldenFile)
{
    TQIFParser::SetDateFormat(QStringLiteral("YYYY-MM-DD"));
    const QList<TParsedTransaction *> list = ReadFixture(Lines(kFixture));
    ASSERT_EQ(list.size(), 4);
    const bool writeActual = qEnvironmentVariableIntValue("CORVATEL_WRITE_GOLDEN") == 1;
    for (int target = 0; target < 17; ++target) {
        const QString name = GoldenName(target);
        SCOPED_TRACE(name.toStdString());
        const QStringList actual = Write(list, target);
        if (writeActual) {
            QFile out(GoldenDir() + u'/' + name + QStringLiteral(".actual.qif"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write((actual.join(u'\n') + u'\n').toUtf8());
        }
        QFile f(GoldenDir() + u'/' + name + QStringLiteral(".qif"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "missing " << f.fileName().toStdString();
            continue;
        }
        QStringList expected = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
            const QString e = i < expected.size() ? expected.at(i) : QStringLiteral("<missing>");
            const QString a = i < actual.size() ? actual.at(i) : QStringLiteral("<missing>");
            EXPECT_EQ(a, e) << "line " << i + 1;
            if (a != e)
                break; // one difference per target is enough to see what went wrong
        }
    }
}

TEST_F(QifGoldenTest, ReadWriteReadKeepsTheStatement)
{
    const QList<TParsedTransaction *> first = ReadFixture(Lines(kFixture));
    const QStringList written = Write(first, 0);
    // Snapshot what the first read gave before the second read adds accounts of its own.
    struct Seen {
        QString account, accountType, payee, memo, category, check, security, ticker;
        double date, amount, quantity, price, commission;
        QList<QPair<QString, double>> parts;
    };
    auto snapshot = [](const QList<TParsedTransaction *> &l) {
        QList<Seen> s;
        for (const TParsedTransaction *t : l) {
            // A category read back from "LFood /a" carries a blank before its tags.
            Seen x{t->AccountName(), t->Account()->AccountRawType(), t->Payee(), t->Memo(),
                   TrimRight(t->RawJustCategory()) + u'|' + TagList(t->RawTag()),
                   t->CheckNum(), t->SecurityName(), t->Ticker(), t->Date(), t->Amount(), t->Quantity(), t->Price(),
                   t->Commission(), {}};
            for (const TParsedTransaction *p : t->Split())
                x.parts.append({p->RawCategory() + u'|' + p->Memo(), p->SplitAmount()});
            s.append(x);
        }
        return s;
    };
    const QList<Seen> before = snapshot(first);
    FreeProcessWideLists();
    const QList<TParsedTransaction *> second = ReadFixture(written);
    const QList<Seen> after = snapshot(second);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const Seen &b = before.at(i), &a = after.at(i);
        SCOPED_TRACE(b.payee.toStdString());
        EXPECT_EQ(a.account, b.account);
        EXPECT_EQ(a.accountType, b.accountType);
        EXPECT_EQ(a.memo, b.memo);
        EXPECT_EQ(a.check, b.check);
        EXPECT_EQ(a.security, b.security);
        EXPECT_EQ(a.ticker, b.ticker);
        EXPECT_DOUBLE_EQ(a.date, b.date);
        EXPECT_DOUBLE_EQ(a.quantity, b.quantity);
        EXPECT_DOUBLE_EQ(a.price, b.price);
        EXPECT_DOUBLE_EQ(a.commission, b.commission);
        EXPECT_EQ(a.parts, b.parts);
        if (b.security.isEmpty()) {
            EXPECT_DOUBLE_EQ(a.amount, b.amount);
        } else {
            EXPECT_DOUBLE_EQ(a.amount, std::fabs(b.amount)); // a purchase is written without its sign
        }
        if (b.category.compare(QStringLiteral("transfer|"), Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(a.category, "Brokerage|"); // a transfer names the other account
        } else {
            EXPECT_EQ(a.category, b.category);
        }
        if (b.payee.contains(u'\'') || b.payee.contains(u'*')) {
            EXPECT_EQ(a.payee, TQIFParser::Cleanup(b.payee));
        } else {
            EXPECT_EQ(a.payee, b.payee);
        }
    }
    // Writing what was read back gives the same file again.
    EXPECT_EQ(Write(second, 0), written);
}
