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

#include <algorithm>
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

// What list a line stands in, and for an investment record's lines whether its action deals in
// a security.
struct LineRole {
    enum List { Other, Bank, Investment, Account } list = Other;
    bool actionHasSecurity = false;
};

std::vector<LineRole> LineRoles(const QList<QByteArray> &lines)
{
    static const QList<QByteArray> kSecurityActions = {"BUY", "BUYX", "SELL", "SELLX", "DIV", "DIVX", "REINVDIV",
                                                       "SHRSIN", "SHRSOUT", "STKSPLIT"};
    std::vector<LineRole> roles(lines.size());
    LineRole::List list = LineRole::Other;
    qsizetype recordStart = 0;
    bool securityAction = false;
    const auto endRecord = [&](qsizetype end) {
        for (qsizetype k = recordStart; k < end; ++k)
            roles[k].actionHasSecurity = securityAction;
        recordStart = end;
        securityAction = false;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray t = lines.at(i).trimmed();
        if (t.startsWith('!')) {
            endRecord(i);
            const QByteArray kind = t.toUpper().replace(' ', "");
            list = kind == "!ACCOUNT"      ? LineRole::Account
                   : kind == "!TYPE:INVST" ? LineRole::Investment
                   : QList<QByteArray>{"!TYPE:BANK", "!TYPE:CASH", "!TYPE:CCARD", "!TYPE:OTHA", "!TYPE:OTHL"}.contains(kind)
                       ? LineRole::Bank
                       : LineRole::Other;
            recordStart = i + 1;
            continue;
        }
        roles[i].list = list;
        if (t.startsWith('N'))
            securityAction = kSecurityActions.contains(t.mid(1).trimmed().toUpper());
        if (t.startsWith('^')) {
            endRecord(i + 1);
            if (list == LineRole::Account)
                list = LineRole::Other; // entries after the block: a list, or a register of the block's type
        }
    }
    endRecord(lines.size());
    return roles;
}

// The year at the end of a date line of digits and marks ("D4/11/2008", "D1/ 2' 2"); empty for
// a date that starts with its year or holds other text.
QByteArray DateYear(const QByteArray &line)
{
    const QByteArray value = line.mid(1).trimmed();
    if (value.size() >= 4 && std::all_of(value.begin(), value.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return QByteArray();
    qsizetype k = value.size();
    while (k > 0 && value.at(k - 1) >= '0' && value.at(k - 1) <= '9')
        --k;
    for (const char c : value)
        if (!QByteArray("0123456789/'.- ").contains(c))
            return QByteArray();
    if (k == 0 || k == value.size() || !QByteArray("/'.-").contains(value.at(k - 1)))
        return QByteArray();
    return value.mid(k);
}

// An amount line's value starts as a number does ("TBank" in an account block is no amount).
bool AmountLine(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return t.size() > 1 && (t.at(0) == 'T' || t.at(0) == 'U') && QByteArray("0123456789-+.,($").contains(t.at(1));
}

// Makes changesPerFile changes of the first kindCount kinds to every whole QIF statement of the
// corpus, with the random numbers of seed; returns the number of changed files read, and in
// slipped the changes that passed for a whole file with other data.
int RunDamageTrial(quint32 seed, int kindCount, int changesPerFile, QStringList &slipped)
{
    const QStringList files = StatementCorpusFiles({QStringLiteral("qif")});
    EXPECT_GE(files.size(), 40) << "corpus not found at " << StatementCorpusDir().toStdString();
    std::mt19937 random(seed);
    int trials = 0;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << path.toStdString();
            continue;
        }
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
        const std::vector<LineRole> roles = LineRoles(lines);
        std::vector<qsizetype> registerLines, accountLines, headerLines;
        int longYears = 0; // dates ending in a year of four digits
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QByteArray t = lines.at(k).trimmed();
            if (t.isEmpty())
                continue;
            if (t.startsWith('!'))
                headerLines.push_back(k);
            if (roles[k].list == LineRole::Bank || roles[k].list == LineRole::Investment) {
                registerLines.push_back(k);
                if (t.startsWith('D') && DateYear(t).size() == 4)
                    ++longYears;
            } else if (roles[k].list == LineRole::Account) {
                accountLines.push_back(k);
            }
        }
        int amountLines = 0;
        for (const QByteArray &line : lines)
            amountLines += AmountLine(line) ? 1 : 0;
        if (shape.empty())
            continue;
        const auto join = [](const QList<QByteArray> &l) { return l.join(); };
        for (int i = 0; i < changesPerFile; ++i) {
            QList<QByteArray> changed = lines;
            // The first kinds change the lines that give the file its shape; the others, any line
            // of a register or of an account block. (The trial of the first kinds alone draws its
            // numbers as it always did.)
            int kind = 0;
            qsizetype at = 0;
            if (kindCount == 7) {
                at = shape[random() % shape.size()];
                kind = int(random() % 7);
            } else {
                kind = int(random() % quint32(kindCount));
                const std::vector<qsizetype> &pool = kind < 7                ? shape
                                                     : kind < 11 || (kind >= 12 && kind < 15) ? registerLines
                                                     : kind == 16                          ? headerLines
                                                                                           : accountLines;
                if (pool.empty())
                    continue;
                at = pool[random() % pool.size()];
            }
            QByteArray &line = changed[at];
            qsizetype tag = 0;
            while (tag < line.size() && uchar(line.at(tag)) <= ' ')
                ++tag;
            const char tagChar = line.at(tag);
            // A file's only amount lost leaves a file without amounts, which a file may be.
            if (AmountLine(line) && amountLines == 1)
                continue;
            QByteArray text;
            const LineRole &role = roles[at];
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
            case 7: // its tag in lower case, or a letter no record has put before it ("HLGas")
                if (tagChar < 'A' || tagChar > 'Z' || tagChar == 'K' || tagChar == 'X')
                    continue;
                if (random() % 2)
                    line[tag] = char(tagChar + 32);
                else
                    line.insert(tag, "GHJRVWZ"[random() % 7]);
                break;
            case 8: { // a line break inside its value: the rest becomes a line of its own
                const QByteArray trimmed = line.trimmed();
                if (trimmed.size() < 3 || tagChar == '^' || tagChar == '!')
                    continue;
                const qsizetype cut = tag + 2 + qsizetype(random() % quint32(trimmed.size() - 2));
                const QByteArray rest = line.mid(cut);
                // A rest that starts with a letter of the register's records is a line just as
                // sound: a memo "MNote" cut into "MNo" and "te" is found, into "MNote" and "Lunch" not.
                const char first = rest.trimmed().isEmpty() ? '\0' : rest.trimmed().at(0);
                if (first == '\0' || QByteArray(role.list == LineRole::Investment ? "DNYIQTUCPMOL$^!"
                                                                                  : "DTUMCNPALFSE$%KX^!").contains(first))
                    continue;
                line.truncate(cut);
                line += "\r\n";
                changed.insert(at + 1, rest);
                break;
            }
            case 9: // an amount line left empty ("T"): a bank record's or a split part's
                if (role.list != LineRole::Bank || (tagChar != 'T' && tagChar != 'U' && tagChar != '$') ||
                    line.trimmed().size() < 2)
                    continue;
                line = QByteArray(1, tagChar) + "\r\n";
                break;
            case 10: // an investment record's security lost where its action deals in one
                if (role.list != LineRole::Investment || tagChar != 'Y' || !role.actionHasSecurity)
                    continue;
                changed.removeAt(at);
                break;
            case 11: // an account block's end lost, or its type line's tag replaced
                if (tagChar == '^')
                    changed.removeAt(at);
                else if (tagChar == 'T')
                    line[tag] = "CPLSM"[random() % 5];
                else
                    continue;
                break;
            case 12: // the action of a dealing in a security lost, or run together with the next line
                if (role.list != LineRole::Investment || tagChar != 'N' || !role.actionHasSecurity)
                    continue;
                if (random() % 2 == 0 && at + 1 < changed.size() && !changed.at(at + 1).trimmed().isEmpty()) {
                    changed[at] = line.trimmed() + changed.at(at + 1);
                    changed.removeAt(at + 1);
                } else {
                    changed.removeAt(at);
                }
                break;
            case 13: { // a year of four digits cut short, among others of four (a date without
                       // any year takes the year the user sets)
                if (tagChar != 'D' || DateYear(line.trimmed()).size() != 4 || longYears < 2)
                    continue;
                const qsizetype end = tag + line.trimmed().size();
                line = line.left(end - 1 - qsizetype(random() % 3)) + line.mid(end);
                break;
            }
            case 14: // a cleared mark run together with the next line
                if (tagChar != 'C' || at + 1 >= changed.size() || changed.at(at + 1).trimmed().isEmpty())
                    continue;
                changed[at] = line.trimmed() + changed.at(at + 1);
                changed.removeAt(at + 1);
                break;
            case 15: // an account entry's name or type line: its tag in lower case or replaced
                if (tagChar != 'N' && tagChar != 'T')
                    continue;
                line[tag] = random() % 2 ? char(tagChar + 32) : "HJRVW"[random() % 5];
                break;
            case 16: { // the file cut inside a list's kind ("!Type:Cl")
                const QByteArray t = line.trimmed();
                const qsizetype colon = t.indexOf(':');
                if (colon < 0 || !t.toUpper().startsWith("!TYPE:") || OwnKindHeader(t) || t.size() - colon < 2)
                    continue;
                text = join(changed.mid(0, at)) + t.left(colon + 1 + qsizetype(random() % quint32(t.size() - colon - 1)));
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
    return trials;
}

TEST_F(QifCompletenessTest, ALostOrDamagedLineNeverPassesForAWholeFileWithOtherData)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    QStringList slipped;
    const int trials = RunDamageTrial(20261213u, 7, 60, slipped); // fixed: every run makes the same changes
    EXPECT_TRUE(slipped.isEmpty()) << slipped.size() << " of " << trials << " changes passed:\n"
                                   << slipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(trials, 1500);
}

TEST_F(QifCompletenessTest, DamagedLettersCutValuesLostSecuritiesAndAccountEndsNeverPass)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    // Other seeds than the trial above, every kind of change: tags lower-cased or with a letter
    // put before them, values cut by a line break, amounts left empty, securities lost, account
    // blocks without their end or with their type line damaged.
    QStringList slipped;
    int trials = 0;
    for (const quint32 seed : {4102031u, 977u})
        trials += RunDamageTrial(seed, 12, 30, slipped);
    EXPECT_TRUE(slipped.isEmpty()) << slipped.size() << " of " << trials << " changes passed:\n"
                                   << slipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(trials, 1500);
}

TEST_F(QifCompletenessTest, LostActionsYearsCutShortRunInMarksDamagedEntriesAndCutHeadersNeverPass)
{
    if (const std::string missing = MissingCorpusReason(); !missing.empty())
        GTEST_SKIP() << missing;
    // Every kind of change, with the actions of dealings in securities lost or run into the next
    // line, years cut short, cleared marks run into the next line, account entries' names and
    // types damaged and files cut inside a header's kind beside them.
    QStringList slipped;
    const int trials = RunDamageTrial(61813u, 17, 40, slipped);
    EXPECT_TRUE(slipped.isEmpty()) << slipped.size() << " of " << trials << " changes passed:\n"
                                   << slipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(trials, 1000);
}

} // namespace
