// Small changes to the lines that give every whole QIF statement of the shared corpus its shape:
// a record's end, date, amount and split lines and the headers lost, doubled, swapped with a
// neighbour, their tag replaced or put in lower case; a header's text damaged; a disk block of
// the file zeroed. A read that still calls the file whole (and gives every transaction a date)
// must give exactly what the undamaged file gives: otherwise a quiet conversion would succeed
// with data that is not in the file, or without data that is.

#include "tests/core/qif/QIFTestSupport.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QFile>

#include <random>

#include "core/statements/ReaderChoice.h"
#include "core/text/CodePage.h"

namespace {

class QifCompletenessTest : public QifTest {};

// Everything a read gives, one line per transaction; empty with refused set when the quiet run
// would refuse the file (no statement, damage, a transaction without a date).
QStringList DescribeRead(const QByteArray &bytes, const QString &fileName, bool &refused)
{
    QStringList lines = SplitLines(DecodeStatementBytes(bytes));
    QStringList rows;
    bool undated = false;
    StatementReadOutcome outcome;
    ParseStatementStrings(
        lines, fileName, QString(), [](int, int) { return true; },
        [&](TParsedTransaction *t) {
            undated |= t->DateUnreadable();
            const TParsedAccount *a = t->Account();
            QString row = QStringLiteral("%1:%2|%3|%4|%5|%6|%7|%8|%9")
                              .arg(a ? a->AccountName() : QString(), a ? QString::number(a->AccountType()) : QString())
                              .arg(t->Date(), 0, 'f', 6)
                              .arg(t->Amount(), 0, 'f', 4)
                              .arg(t->RawName(), t->RawMemo(), t->CheckNum(), t->RawCategory(), t->InvestmentAction());
            row += QStringLiteral("|%1|%2|%3|%4")
                       .arg(t->SecurityName())
                       .arg(t->Quantity(), 0, 'f', 4)
                       .arg(t->Price(), 0, 'f', 4)
                       .arg(t->Commission(), 0, 'f', 4);
            for (const TParsedTransaction *part : t->Split())
                row += QStringLiteral("|S%1/%2/%3").arg(part->RawCategory(), part->Memo()).arg(part->SplitAmount(), 0, 'f', 4);
            rows << row;
        },
        nullptr, nullptr, [] {}, QString(), &outcome);
    refused = !outcome.statementFound || !outcome.complete || undated;
    FreeProcessWideLists();
    return rows;
}

// The lines whose loss or damage changes a file's shape: headers, and in the transaction lists
// record ends, dates, amounts and split lines. Left alone: a split of one part (without its "S"
// line its amount is the record's amount transferred, a shape of its own), a "$" line outside a
// split, and the amounts of investment records (share movements may carry one or not).
std::vector<qsizetype> ShapeLines(const QList<QByteArray> &lines)
{
    std::vector<qsizetype> shape;
    qsizetype recordStart = 0;
    int parts = 0;
    enum { Other, Bank, Investment } list = Other;
    const auto endRecord = [&](qsizetype end) {
        for (qsizetype i = recordStart; i < end; ++i) {
            const QByteArray t = lines.at(i).trimmed();
            if (t.startsWith('!') || (list != Other && t.startsWith('^')) || (list != Other && t.startsWith('D')) ||
                (list == Bank && (t.startsWith('T') || t.startsWith('U'))) ||
                (list != Other && parts >= 2 && (t.startsWith('S') || t.startsWith('$'))))
                shape.push_back(i);
        }
        recordStart = end;
        parts = 0;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray t = lines.at(i).trimmed();
        if (t.startsWith('S'))
            ++parts;
        if (t.startsWith('^'))
            endRecord(i + 1);
        if (t.startsWith('!')) {
            endRecord(i);
            const QByteArray kind = t.toUpper().replace(' ', "");
            list = kind == "!TYPE:INVST"                                                   ? Investment
                   : QList<QByteArray>{"!TYPE:BANK", "!TYPE:CASH", "!TYPE:CCARD", "!TYPE:OTHA", "!TYPE:OTHL"}.contains(kind)
                       ? Bank
                       : Other;
            endRecord(i + 1);
        }
    }
    endRecord(lines.size());
    return shape;
}

// A "!Type:" header of a kind no QIF program writes (nor one edit from one): any other word in
// its place is a header just as sound.
bool OwnKindHeader(const QByteArray &header)
{
    static const QList<QByteArray> kinds = {"BANK", "CASH", "CCARD", "INVST", "OTHA", "OTHL", "CAT", "CLASS", "MEMORIZED",
                                            "SECURITY", "PRICES", "BUDGET", "INVITEM", "TEMPLATE", "PAYEE", "TAG"};
    const QByteArray upper = header.toUpper();
    if (!upper.startsWith("!TYPE:"))
        return false;
    const QByteArray kind = upper.mid(6).replace(' ', "");
    for (const QByteArray &known : kinds)
        if (kind.size() + 1 >= known.size() && kind.size() <= known.size() + 1 && kind.left(2) == known.left(2))
            return false; // a known kind, or near enough to be one damaged
    return true;
}

// An amount line's value starts as a number does ("TBank" in an account block is no amount).
bool AmountLine(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return t.size() > 1 && (t.at(0) == 'T' || t.at(0) == 'U') && QByteArray("0123456789-+.,($").contains(t.at(1));
}

TEST_F(QifCompletenessTest, ALostOrDamagedLineNeverPassesForAWholeFileWithOtherData)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    const QStringList files = StatementCorpusFiles({QStringLiteral("qif")});
    ASSERT_GE(files.size(), 40) << "corpus not found at " << StatementCorpusDir().toStdString();
    std::mt19937 random(20261213u); // fixed: every run makes the same changes
    int trials = 0;
    QStringList slipped;
    for (const QString &path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        bool refused = false;
        const QStringList whole = DescribeRead(bytes, path, refused);
        if (refused || whole.isEmpty())
            continue;
        // The file as lines, each with its line break, and the shape lines among them.
        QList<QByteArray> lines;
        for (qsizetype at = 0, end = 0; at < bytes.size(); at = end) {
            while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
                ++end;
            if (end < bytes.size())
                end += bytes.mid(end, 2) == "\r\n" ? 2 : 1;
            lines << bytes.mid(at, end - at);
        }
        const std::vector<qsizetype> shape = ShapeLines(lines);
        int amountLines = 0;
        for (const QByteArray &line : lines)
            amountLines += AmountLine(line) ? 1 : 0;
        if (shape.empty())
            continue;
        const auto join = [](const QList<QByteArray> &l) { return l.join(); };
        for (int i = 0; i < 60; ++i) {
            QList<QByteArray> changed = lines;
            const qsizetype at = shape[random() % shape.size()];
            QByteArray &line = changed[at];
            qsizetype tag = 0;
            while (tag < line.size() && uchar(line.at(tag)) <= ' ')
                ++tag;
            const char tagChar = line.at(tag);
            // A file's only amount lost leaves a file without amounts, which a file may be.
            if (AmountLine(line) && amountLines == 1)
                continue;
            QByteArray text;
            const int kind = int(random() % 7);
            switch (kind) {
            case 0: // the line lost
                changed.removeAt(at);
                break;
            case 1: // the line doubled
                changed.insert(at, line);
                break;
            case 2: // the line swapped with the next one (a header's next line would fall into the
                    // list before it, whose kind may hold it)
                if (at + 1 >= changed.size() || tagChar == '!')
                    continue;
                changed.swapItemsAt(at, at + 1);
                break;
            case 3: { // its tag replaced by a letter no record uses, or by one the record has
                      // already (a letter of a field the record lacks is a value of its own)
                static const char kLetters[] = "GHJRVWZDTPLNC";
                const char letter = kLetters[random() % (sizeof kLetters - 1)];
                if (letter == tagChar || (tagChar == 'T' && letter == 'U') || (tagChar == 'U' && letter == 'T'))
                    continue;
                qsizetype from = at, to = at;
                while (from > 0 && !lines.at(from - 1).trimmed().startsWith('^') && !lines.at(from - 1).trimmed().startsWith('!'))
                    --from;
                while (to + 1 < lines.size() && !lines.at(to).trimmed().startsWith('^'))
                    ++to;
                bool inRecord = QByteArray("GHJRVWZ").contains(letter);
                for (qsizetype k = from; k <= to && !inRecord; ++k)
                    inRecord = k != at && lines.at(k).trimmed().startsWith(letter);
                if (!inRecord)
                    continue;
                line[tag] = letter;
                break;
            }
            case 4: // its tag in lower case
                if (tagChar < 'A' || tagChar > 'Z')
                    continue;
                line[tag] = char(tagChar + 32);
                break;
            case 5: { // a header's text: a character replaced, deleted or swapped with the next
                if (tagChar != '!')
                    continue;
                const qsizetype end = line.trimmed().size() + tag;
                const qsizetype k = tag + qsizetype(random() % quint32(end - tag));
                const int how = int(random() % 3);
                const QByteArray before = line.trimmed();
                if (how == 0)
                    line[k] = char('a' + random() % 26);
                else if (how == 1)
                    line.remove(k, 1);
                else if (k + 1 < end)
                    std::swap(line[k], line[k + 1]);
                // Still a sound header: the same one in another letter case, or a list of a kind
                // of no program's own made another such kind ("!Type:TRANSACTION").
                if (line.trimmed().toUpper() == before.toUpper() || (OwnKindHeader(before) && k > tag + before.indexOf(':')))
                    continue;
                break;
            }
            case 6: { // a 512-byte block of the file zeroed
                QByteArray all = join(lines);
                const qsizetype from = qsizetype(random() % quint32(all.size())) / 512 * 512;
                for (qsizetype k = from; k < all.size() && k < from + 512; ++k)
                    all[k] = '\0';
                text = all;
                break;
            }
            }
            if (text.isNull())
                text = join(changed);
            if (text == bytes)
                continue;
            ++trials;
            bool changedRefused = false;
            const QStringList read = DescribeRead(text, path, changedRefused);
            if (!changedRefused && read != whole)
                slipped << QStringLiteral("%1, change %2 at line %3 \"%4\"")
                               .arg(QDir(StatementCorpusDir()).relativeFilePath(path))
                               .arg(kind)
                               .arg(at + 1)
                               .arg(QString::fromLatin1(lines.at(at).trimmed()));
        }
    }
    EXPECT_TRUE(slipped.isEmpty()) << slipped.size() << " of " << trials << " changes passed:\n"
                                   << slipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(trials, 1500);
}

} // namespace
