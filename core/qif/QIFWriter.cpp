// QIF writer: the target table, account headers, transaction records and the file layout.

#include <QHash>
#include <QSet>

#include <cstring>
#include <optional>
#include <unordered_map>

#include "core/text/AmountHelper.h"
#include "core/dates/DateMask.h"
#include "core/text/NumberText.h"
#include "core/qif/QIFParser.h"
#include "core/text/TextUtils.h"

// ---------------------------------------------------------------------------------------
// Target table
// ---------------------------------------------------------------------------------------

int TQIFParser::TargetQuicken2018Win = -1;
int TQIFParser::TargetQuicken2017Win = -1;
int TQIFParser::TargetQuicken2015Win = -1;
int TQIFParser::TargetQuicken2014 = -1;
int TQIFParser::TargetBanktivity = -1;
int TQIFParser::TargetMSMoney = -1;
int TQIFParser::TargetNetSuite = -1;
int TQIFParser::TargetMYOB = -1;
int TQIFParser::TargetReckon = -1;
int TQIFParser::TargetYNAB = -1;
int TQIFParser::TargetQuicken2007Mac = -1;
int TQIFParser::TargetQuickenUK = -1;
int TQIFParser::TargetAccountEdge = -1;
int TQIFParser::TargetOldMSMoneyNonUS = -1;
int TQIFParser::TargetQuicken4 = -1;
int TQIFParser::TargetQuickenFrench2015 = -1;
int TQIFParser::TargetQuickenFrenchBefore2015 = -1;

namespace {

QStringList *g_targetList = nullptr;

struct TargetListOwner {
    ~TargetListOwner()
    {
        delete g_targetList;
        g_targetList = nullptr;
    }
} g_targetListOwner;

int AddTarget(const char *name)
{
    g_targetList->append(QString::fromUtf8(name));
    return int(g_targetList->size()) - 1;
}

inline void EnsureTargets()
{
    if (!g_targetList)
        FillQIFTargets(nullptr);
}

} // namespace

void FillQIFTargets(QStringList *strings)
{
    if (!g_targetList) {
        g_targetList = new QStringList();
        TQIFParser::TargetQuicken2018Win = AddTarget("Quicken 2018+ Win");
        TQIFParser::TargetQuicken2017Win = AddTarget("Quicken 2017 Win");
        TQIFParser::TargetQuicken2015Win = AddTarget("Quicken 2015-16 Win");
        TQIFParser::TargetQuicken2014 = AddTarget("Quicken 2014 or earlier");
        TQIFParser::TargetBanktivity = AddTarget("Banktivity");
        TQIFParser::TargetMSMoney = AddTarget("MS Money or other");
        TQIFParser::TargetNetSuite = AddTarget("NetSuite");
        TQIFParser::TargetMYOB = AddTarget("MYOB");
        TQIFParser::TargetReckon = AddTarget("Reckon");
        TQIFParser::TargetYNAB = AddTarget("YNAB");
        TQIFParser::TargetQuicken2007Mac = AddTarget("Quicken 2007 for Mac");
        TQIFParser::TargetQuickenUK = AddTarget("Quicken UK");
        TQIFParser::TargetAccountEdge = AddTarget("AccountEdge");
        TQIFParser::TargetOldMSMoneyNonUS = AddTarget("old MS Money non US");
        TQIFParser::TargetQuicken4 = AddTarget("Quicken 4");
        TQIFParser::TargetQuickenFrench2015 = AddTarget("Quicken French 2015-16");
        TQIFParser::TargetQuickenFrenchBefore2015 = AddTarget("Quicken French before 2015-16");
    }
    if (strings)
        *strings = *g_targetList;
}

const QStringList &TQIFParser::QIFTargetList()
{
    EnsureTargets();
    return *g_targetList;
}

QString TQIFParser::OutputDateFormatForTarget(TQIFTarget qifTarget)
{
    EnsureTargets();
    const int t = qifTarget;
    if (t == TargetQuicken2018Win || t == TargetQuicken2017Win || t == TargetQuicken2015Win ||
        t == TargetQuicken2014 || t == TargetQuicken2007Mac || t == TargetQuickenFrench2015 ||
        t == TargetQuickenFrenchBefore2015)
        return QStringLiteral("MM/DD'YYYY");
    if (t == TargetNetSuite || t == TargetReckon || t == TargetQuickenUK || t == TargetAccountEdge ||
        t == TargetOldMSMoneyNonUS)
        return QStringLiteral("DD/MM/YYYY");
    if (t == TargetMYOB)
        return QStringLiteral("DD/MM/YY");
    if (t == TargetQuicken4)
        return QStringLiteral("MM/DD/YY");
    return QString();
}

bool TQIFParser::TargetWritesUtf8(TQIFTarget qifTarget)
{
    EnsureTargets();
    return int(qifTarget) == TargetYNAB;
}

// ---------------------------------------------------------------------------------------
// Account lines
// ---------------------------------------------------------------------------------------

QString TQIFParser::QIFAccountType(const QString &rawAccountType)
{
    switch (TParsedAccount::GetAccountType(rawAccountType)) {
    case atcBank:
        return QStringLiteral("Bank");
    case atcCreditCard:
        return QStringLiteral("CCard");
    case atcCash:
        return QStringLiteral("Cash");
    case atcInvestment:
        return QStringLiteral("Invst");
    default:
        break;
    }
    // The type words of other assets and liabilities (QIF's own and this program's) are not
    // recognised by the general type detection; they keep their QIF type instead of
    // becoming "Bank".
    const QString u = UpperAscii(Trim(rawAccountType));
    if (u == u"OTH A" || u == u"ASSET")
        return QStringLiteral("Oth A");
    if (u == u"OTH L" || u == u"LIABILITY")
        return QStringLiteral("Oth L");
    return QStringLiteral("Bank");
}

QStringList &TQIFParser::QIFAccountInfo(const TParsedAccount *a, QStringList &qifLines, QStringList &accountLines,
                                        TQIFTarget qifTarget, int accountCount)
{
    EnsureTargets();
    qifLines.clear();
    const QString name = a ? a->FinalAccountName() : QString();
    const QString type = QIFAccountType(a ? a->FinalAccountRawType() : QString());
    const int t = qifTarget;
    const bool wanted = t == TargetQuicken2017Win || t == TargetQuicken2014 || t == TargetBanktivity ||
                        t == TargetQuicken2007Mac || t == TargetQuickenFrenchBefore2015 ||
                        (t == TargetQuicken2018Win && accountCount > 1) ||
                        ((t == TargetQuicken2015Win || t == TargetQuickenFrench2015) && type == u"Invst");
    if (wanted) {
        const QStringList block{QStringLiteral("!ACCOUNT"), u'N' + name, u'T' + type, QStringLiteral("^")};
        accountLines.append(block);
        qifLines.append(block);
    }
    qifLines.append(QStringLiteral("!Type:") + type);
    return qifLines;
}

QStringList &TQIFParser::QIFAccountListInfo(const QList<TParsedAccount *> &accList, QStringList &qifLines)
{
    QStringList head{QStringLiteral("!OPTION:AUTOSWITCH")};
    for (const TParsedAccount *a : accList) {
        if (!a)
            continue;
        head.append(u'N' + a->FinalAccountName());
        head.append(u'T' + QIFAccountType(a->FinalAccountRawType()));
        head.append(QStringLiteral("^"));
    }
    head.append(QStringLiteral("!CLEAR:AUTOSWITCH"));
    head.append(QStringLiteral("!OPTION:AUTOSWITCH"));
    qifLines = head + qifLines;
    return qifLines;
}

// ---------------------------------------------------------------------------------------
// Transaction lines
// ---------------------------------------------------------------------------------------

namespace {

// tag + value in one exact allocation: the file holds millions of lines.
QString JoinedLine(QStringView tag, QStringView value)
{
    QString line(tag.size() + value.size(), Qt::Uninitialized);
    std::copy(value.begin(), value.end(), std::copy(tag.begin(), tag.end(), line.data()));
    return line;
}

// The characters Cleanup replaces.
inline bool NeedsCleanup(char16_t u)
{
    // '!', '\'' and '*' as bits of one word: one test per character for the usual text.
    constexpr quint64 kAsciiMarks = (1ull << u'!') | (1ull << u'\'') | (1ull << u'*');
    return u < 64 ? ((kAsciiMarks >> u) & 1) != 0 : u == u'\u2026';
}

} // namespace

void TQIFParser::TransactionItemToQIF(QStringList &qifLines, const QString &qifType, const QString &qifValue)
{
    if (!qifValue.isEmpty())
        qifLines.append(JoinedLine(qifType, qifValue));
}

QString TQIFParser::Cleanup(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    const QChar *d = s.constData();
    while (i < n && !NeedsCleanup(d[i].unicode()))
        ++i;
    if (i == n)
        return s;
    QString r = s;
    QChar *w = r.data();
    for (; i < n; ++i) {
        switch (w[i].unicode()) {
        case u'*':
            w[i] = u'-';
            break;
        case u'\u2026':
        case u'!':
            w[i] = u'.';
            break;
        case u'\'':
            w[i] = u' ';
            break;
        default:
            break;
        }
    }
    return r;
}

QString TQIFParser::GetInvestmentAction(const QString &rawAction)
{
    const QString r = UpperChars(Trim(rawAction));
    if (r.startsWith(u"BUY") && r != u"BUYX")
        return QStringLiteral("BUY");
    if (r.startsWith(u"SELL") && r != u"SELLX")
        return QStringLiteral("SELL");
    return r;
}

namespace {

// The output date mask: double quotes dropped, the separators "-", ".", "/" and "'" quoted so
// that they are written as they stand.
QString QuotedDateMask(const QString &fmt)
{
    QString r;
    r.reserve(fmt.size() * 2);
    for (QChar c : fmt) {
        switch (c.unicode()) {
        case u'"':
            break;
        case u'-':
        case u'.':
        case u'/':
        case u'\'':
            r.append(u'"');
            r.append(c);
            r.append(u'"');
            break;
        default:
            r.append(c);
        }
    }
    return r;
}

// Lines of one tag whose values recur from record to record (payees, categories, cleared
// marks) are built once and shared by every record of a line list that repeats the value.
class RepeatedLines {
public:
    explicit RepeatedLines(QChar tag) : m_tag(tag) {}

    const QString &Tag() const { return m_tag; }

    // Appends tag + value when value is not empty.
    void Append(QStringList &lines, QStringView value)
    {
        if (value.isEmpty())
            return;
        if (value.size() > kMaxLength) {
            lines.append(JoinedLine(m_tag, value));
            return;
        }
        const auto it = m_lines.find(value);
        if (it != m_lines.end()) {
            lines.append(it->second);
            return;
        }
        lines.append(JoinedLine(m_tag, value));
        if (m_lines.size() < kMaxCount)
            m_lines.emplace(value.toString(), lines.constLast());
    }

private:
    // Long values rarely recur; a file of only distinct values must not grow the table forever.
    static constexpr qsizetype kMaxLength = 64;
    static constexpr size_t kMaxCount = 100000;
    const QString m_tag;
    std::unordered_map<QString, QString, QuickTextHasher, TextViewEqual> m_lines; // value -> line
};

// Where the writer puts its lines. The two sinks take the same calls, so records and the file
// layout are written by one body (WriteTransaction, WriteFile) for either.

// A list with one entry per line; recurring lines are shared.
class LineListSink {
public:
    explicit LineListSink(QStringList &lines) : m_lines(lines) {}

    void Reserve(qsizetype transactions) { m_lines.reserve(m_lines.size() + transactions * 10); }
    void Line(const QString &line) { m_lines.append(line); } // shares the string
    void Line(QStringView line) { m_lines.append(line.toString()); }
    void Lines(const QStringList &lines) { m_lines.append(lines); }
    // tag + value when value is not empty.
    void Item(QStringView tag, QStringView value)
    {
        if (!value.isEmpty())
            m_lines.append(JoinedLine(tag, value));
    }
    void Repeated(RepeatedLines &cache, QStringView value) { cache.Append(m_lines, value); }
    bool Ok() const { return true; }
    // tag + the value in mask, none when the value prints as nothing.
    void Number(const TFloatMask &mask, QStringView tag, double value, QChar decimal, QChar group)
    {
        QString line = mask.Format(value, decimal, group, tag);
        if (line.size() > tag.size())
            m_lines.append(std::move(line));
    }

private:
    QStringList &m_lines;
};

// One text with CR LF after every line. The lines are written straight into the text's
// buffer, which is kept larger than what was written until Finish: one room check per line
// instead of a string append per piece.
// Given a chunk receiver, the sink hands the text over a chunk at a time instead, each chunk
// ending after a line end, and reuses its buffer: the whole file's text never exists at once.
class TextSink {
public:
    explicit TextSink(QString &text) : m_text(text), m_written(text.size()) {}
    TextSink(QString &buffer, const QIFTextChunkReceiver &receiver)
        : m_text(buffer), m_written(buffer.size()), m_receiver(&receiver)
    {
    }

    // Cuts the text to what was written (or hands over the last chunk); call once, after the
    // last line.
    void Finish()
    {
        if (m_receiver) {
            HandOver();
            m_text.clear();
            return;
        }
        m_text.truncate(Written());
    }
    // False once the chunk receiver refused a chunk: what follows is not worth writing.
    bool Ok() const { return !m_refused; }

    // Generous: only the pages actually written are ever touched. A chunked sink needs room for
    // one chunk and the line that ends it.
    void Reserve(qsizetype transactions) { Grow(m_receiver ? kChunk + 4096 : transactions * 128 + 4096); }
    void Line(QStringView line) { EndLine(Put(Room(line.size() + 2), line)); }
    void Lines(const QStringList &lines)
    {
        for (const QString &line : lines)
            Line(line);
    }
    void Item(QStringView tag, QStringView value)
    {
        if (value.isEmpty())
            return;
        EndLine(Put(Put(Room(tag.size() + value.size() + 2), tag), value));
    }
    void Repeated(const RepeatedLines &cache, QStringView value) { Item(cache.Tag(), value); }
    void Number(const TFloatMask &mask, QStringView tag, double value, QChar decimal, QChar group)
    {
        QChar *number = Put(Room(tag.size() + mask.MaxLength() + 2), tag);
        QChar *end = mask.WriteTo(number, value, decimal, group);
        if (end != number)
            EndLine(end);
    }

private:
    qsizetype Written() const { return m_pos ? m_pos - m_begin : m_written; }
    // Chunks of about this many characters (a quarter of a megabyte of buffer).
    static constexpr qsizetype kChunk = qsizetype(1) << 17;

    // Where at least n characters can be written. Every line starts here, so a full chunk is
    // handed over whole lines only.
    QChar *Room(qsizetype n)
    {
        if (m_receiver && m_pos - m_begin >= kChunk)
            HandOver();
        if (m_end - m_pos < n)
            Grow(n);
        return m_pos;
    }
    void HandOver()
    {
        const qsizetype written = Written();
        if (written > 0 && !m_refused && !(*m_receiver)(QStringView(m_text).first(written)))
            m_refused = true;
        m_written = 0;
        m_pos = m_begin;
    }
    void Grow(qsizetype n)
    {
        const qsizetype written = Written();
        const qsizetype size = std::max(written + n, m_text.size() * 2);
        m_text.truncate(written); // a new buffer gets only what was written
        m_text.resize(size);      // the new part stays uninitialised
        m_begin = m_text.data();
        m_pos = m_begin + written;
        m_end = m_begin + m_text.size();
    }
    // Output lines are short: four characters a step, then the rest one by one, costs less
    // than a library copy per piece.
    static QChar *Put(QChar *w, QStringView text)
    {
        const char16_t *s = text.utf16();
        const qsizetype n = text.size();
        if (n > 32) {
            std::memcpy(static_cast<void *>(w), s, size_t(n) * sizeof(QChar));
            return w + n;
        }
        qsizetype i = 0;
        for (; i + 4 <= n; i += 4) {
            quint64 chunk;
            std::memcpy(&chunk, s + i, sizeof chunk);
            std::memcpy(static_cast<void *>(w + i), &chunk, sizeof chunk);
        }
        switch (n - i) {
        case 3:
            w[i + 2] = QChar(s[i + 2]);
            [[fallthrough]];
        case 2:
            w[i + 1] = QChar(s[i + 1]);
            [[fallthrough]];
        case 1:
            w[i] = QChar(s[i]);
            break;
        default:
            break;
        }
        return w + n;
    }
    void EndLine(QChar *w)
    {
        w[0] = u'\r';
        w[1] = u'\n';
        m_pos = w + 2;
    }

    QString &m_text;
    qsizetype m_written; // the text's length until the buffer is first grown
    QChar *m_begin = nullptr;
    QChar *m_pos = nullptr;
    QChar *m_end = nullptr;
    const QIFTextChunkReceiver *m_receiver = nullptr;
    bool m_refused = false;
};

// Everything a record needs that depends on the call's options only, and the lines it
// shares between records.
struct WriteFormat {
    WriteFormat(const QString &amountMask, const QString &sharesMask) : amount(amountMask), shares(sharesMask) {}

    QChar decimal;
    QChar group;
    TFloatMask amount;
    TFloatMask shares;
    QString dateMask;
    // Transactions come sorted by date within an account: the last date line is reused. Empty
    // until the first date is written: any value would match some record's date.
    std::optional<TDateTime> lastDate;
    QString lastDateLine;
    RepeatedLines payees{u'P'};
    RepeatedLines categories{u'L'};
    RepeatedLines cleared{u'C'};
    RepeatedLines splitCategories{u'S'};

    template <class Sink>
    void Date(Sink &out, TDateTime d)
    {
        if (d != lastDate) {
            const QString text = FormatDateMask(dateMask, d);
            lastDateLine = text.isEmpty() ? QString() : u'D' + text;
            lastDate = d;
        }
        if (!lastDateLine.isEmpty())
            out.Line(lastDateLine);
    }

    template <class Sink>
    void Number(Sink &out, const TFloatMask &mask, QStringView tag, double value) const
    {
        out.Number(mask, tag, value, decimal, group);
    }
};

WriteFormat MakeWriteFormat(bool qifDecimalComma, quint8 amountDecimals, quint8 sharesDecimals, TQIFTarget target)
{
    WriteFormat f(AmountFormatMask(amountDecimals), AmountFormatMask(sharesDecimals));
    f.decimal = qifDecimalComma ? QChar(u',') : QChar(u'.');
    f.group = qifDecimalComma ? QChar(u'.') : QChar(u','); // the masks ask for no grouping
    QString fmt = TQIFParser::OutputDateFormatForTarget(target);
    if (fmt.isEmpty())
        fmt = TQIFParser::DateFormat;
    f.dateMask = QuotedDateMask(fmt);
    // A format that writes no day, month or year (empty, or text only) would leave every
    // record without its date: the targets' default format is used instead.
    if (FormatDateMask(f.dateMask, EncodeDate(2001, 2, 3)) == FormatDateMask(f.dateMask, EncodeDate(2014, 11, 25)))
        f.dateMask = QuotedDateMask(QStringLiteral("MM/DD'YYYY"));
    return f;
}

// The tag text of a category line: " /a /b" for the tags "a, b".
QString CategoryTagText(const QString &rawTag)
{
    if (rawTag.isEmpty())
        return QString();
    // " /" in front, and every comma (with one blank after it) becomes " /".
    const QStringView g = TrimView(rawTag);
    QString r;
    r.reserve(2 * g.size() + 2);
    r += u' ';
    if (!g.startsWith(u'/'))
        r += u'/';
    for (qsizetype i = 0; i < g.size(); ++i) {
        if (g[i] != u',') {
            r += g[i];
            continue;
        }
        r += QStringView(u" /");
        if (i + 1 < g.size() && g[i + 1] == u' ')
            ++i;
    }
    return r;
}

bool IsAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Where upperMarker (upper-case ASCII) first occurs in ASCII text read in upper case, or -1.
qsizetype IndexOfUpperAscii(QStringView text, QStringView upperMarker)
{
    const qsizetype n = text.size(), m = upperMarker.size();
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype j = 0;
        while (j < m) {
            char16_t c = text[i + j].unicode();
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (c != upperMarker[j].unicode())
                break;
            ++j;
        }
        if (j == m)
            return i;
    }
    return -1;
}

// True for "Transfer" in any letter case.
bool IsTransfer(const QString &rawCategory)
{
    return rawCategory.size() == 8 && UpperChars(rawCategory) == u"TRANSFER";
}

// text cut to limit characters and cleaned up: a view of text itself when nothing needs
// replacing, else of store.
QStringView CleanedLeft(const QString &text, qsizetype limit, QString &store)
{
    const QStringView cut = QStringView(text).left(limit);
    if (std::none_of(cut.begin(), cut.end(), [](QChar c) { return NeedsCleanup(c.unicode()); }))
        return cut;
    store = TQIFParser::Cleanup(cut.toString());
    return store;
}

} // namespace

bool QIFWriterFixesAmountSign(const TParsedTransaction &T)
{
    const QString &rawAction = T.InvestmentAction();
    if (T.SecurityName().isEmpty() || T.Quantity() == 0 || rawAction.isEmpty())
        return false;
    const QString action = UpperChars(TQIFParser::GetInvestmentAction(rawAction));
    return action == u"BUY" || action == u"REINVEST";
}

namespace {

// The QIF action of an investment record. OFX names its records by their aggregates; QIF's
// importers know only their own actions, so each aggregate gets the QIF action that books it
// the same way. Any other action (QIF's own, read from a QIF file) stays as it is.
// action: the upper-cased GetInvestmentAction.
QString QIFActionName(const TParsedTransaction &t, const QString &action)
{
    if (action.isEmpty() || action.front().unicode() < u'C' || action.front().unicode() > u'T')
        return action; // none of the names below: most records are buys and sells
    const auto sharesWay = [&t] {
        return t.Quantity() < 0 ? QStringLiteral("ShrsOut") : QStringLiteral("ShrsIn");
    };
    if (action == u"INCOME" || action == u"REINVEST") {
        const bool reinvest = action == u"REINVEST";
        const QString kind = UpperAscii(Trim(t.IncomeType()));
        if (kind == u"DIV")
            return reinvest ? QStringLiteral("ReinvDiv") : QStringLiteral("Div");
        if (kind == u"INTEREST")
            return reinvest ? QStringLiteral("ReinvInt") : QStringLiteral("IntInc");
        if (kind == u"CGLONG")
            return reinvest ? QStringLiteral("ReinvLg") : QStringLiteral("CGLong");
        if (kind == u"CGSHORT")
            return reinvest ? QStringLiteral("ReinvSh") : QStringLiteral("CGShort");
        // Other income (MISC, or no kind given): QIF has no reinvestment of it but the dividend's.
        return reinvest ? QStringLiteral("ReinvDiv") : QStringLiteral("MiscInc");
    }
    if (action == u"TRANSFER") {
        const QString way = UpperAscii(Trim(t.TransferAction()));
        if (way == u"IN")
            return QStringLiteral("ShrsIn");
        if (way == u"OUT")
            return QStringLiteral("ShrsOut");
        return sharesWay();
    }
    // Shares moved between sub-accounts, and options closed (exercised, assigned, expired):
    // shares come in or go out.
    if (action == u"JRNLSEC" || action == u"CLOSUREOPT")
        return sharesWay();
    // Cash moved between sub-accounts.
    if (action == u"JRNLFUND")
        return t.Amount() < 0 ? QStringLiteral("XOut") : QStringLiteral("XIn");
    if (action == u"INVEXPENSE")
        return QStringLiteral("MiscExp");
    if (action == u"MARGININTEREST")
        return QStringLiteral("MargInt");
    if (action == u"RETOFCAP")
        return QStringLiteral("RtrnCap");
    if (action == u"SPLIT")
        return QStringLiteral("StkSplit");
    return action;
}

// True for the QIF actions whose name says which way the shares go: their quantity is a count
// of shares, written without a sign.
bool ActionGivesDirection(const QString &qifAction)
{
    static const QSet<QString> kActions = {
        QStringLiteral("BUY"),      QStringLiteral("BUYX"),     QStringLiteral("SELL"),     QStringLiteral("SELLX"),
        QStringLiteral("SHRSIN"),   QStringLiteral("SHRSOUT"),  QStringLiteral("REINVDIV"), QStringLiteral("REINVINT"),
        QStringLiteral("REINVLG"),  QStringLiteral("REINVSH"),  QStringLiteral("REINVMD"),  QStringLiteral("SHTSELL"),
        QStringLiteral("SHTSELLX"), QStringLiteral("CVRSHRT"),  QStringLiteral("CVRSHRTX"),
    };
    return kActions.contains(UpperAscii(qifAction));
}

// True when the account's records are written in an investment register ("!Type:Invst").
bool InInvestmentRegister(const TParsedAccount *a)
{
    return a && TQIFParser::QIFAccountType(a->FinalAccountRawType()) == u"Invst";
}

// A transfer's account as a category names it: "[Savings]".
bool NamesTransferAccount(QStringView category)
{
    return category.startsWith(u'[') && category.endsWith(u']');
}

// A category as its "L" or split "S" line names it: an account of a transfer ("[Savings]")
// exactly as its account block names it, any other category without "," and "."; a view of
// category itself when nothing changes, else of store.
QStringView CategoryLineText(QStringView category, QString &store)
{
    if ((IndexOfChar(category, u',') < 0 && IndexOfChar(category, u'.') < 0) || NamesTransferAccount(category))
        return category;
    store = category.toString();
    store.remove(u',');
    store.remove(u'.');
    return store;
}

// Writes the lines of one record.
// investmentRegister: the record is written in a "!Type:Invst" register, where "N" is the action.
template <class Sink>
void WriteTransaction(const TParsedTransaction *t, Sink &out, WriteFormat &f, bool alwaysMarkCleared,
                      TQIFTarget qifTarget, bool investmentRegister)
{
    using P = TQIFParser;
    if (!t) {
        out.Line(QStringLiteral("^"));
        return;
    }
    const int target = qifTarget;
    const QList<TParsedTransaction *> &split = t->Split();
    int nonZeroParts = 0;
    for (const TParsedTransaction *part : split)
        if (part && part->SplitAmount() != 0)
            ++nonZeroParts;

    f.Date(out, t->Date());

    QStringView check = t->CheckNum();
    // Most records have no action: skip the clean-up of an empty text.
    const QString &rawAction = t->InvestmentAction();
    QString action = rawAction.isEmpty() ? QString() : UpperChars(P::GetInvestmentAction(rawAction));
    QString reference; // a local copy: writing changes nothing in the transaction
    if (check.isEmpty() && P::PassTransactionID && !t->Reference().isEmpty()) {
        reference = t->Reference();
        reference.remove(u'+');
        check = reference;
    }
    if (target == P::TargetQuicken4 && check.size() > 4)
        check = check.right(4);

    const QString &securityName = t->SecurityName();
    const bool holdsShares = !securityName.isEmpty() && t->Quantity() != 0;
    // In an investment register "N" is the action: a check number there would be read as one.
    if (!holdsShares && !investmentRegister)
        out.Item(u"N", check);

    double amount = t->Amount();
    // A purchase, and a reinvestment (cash paid out for shares), are written with a positive
    // amount: the action says which way the money goes. As QIFWriterFixesAmountSign tells.
    if (holdsShares && (action == u"BUY" || action == u"REINVEST"))
        amount = std::fabs(amount);
    f.Number(out, f.amount, u"T", amount);
    out.Item(u"A", t->Address());

    // The texts are looked at through views of the transaction's own strings: most need no
    // change, and a copy of each would cost more than the line itself.
    const int textLimit = P::LimitMemo ? 64 : 255;
    const QString &mappedPayee = t->MappedPayee();
    const QString &memoText = t->Memo();
    QString payeeStore, memoStore;
    const QStringView payee = CleanedLeft(mappedPayee, textLimit, payeeStore);
    const QStringView memo = CleanedLeft(memoText, textLimit, memoStore);
    const QString &mapped = t->MappedCategory();
    const QString &rawJustCategory = t->RawJustCategory();
    const bool userMapped = !mapped.isEmpty() && mapped != rawJustCategory;
    const QStringView category = QStringView(mapped.isEmpty() ? rawJustCategory : mapped).left(P::LimitCategory ? 32 : 255);

    // The raw category is never shorter than its category part: most records skip building it.
    if (!userMapped && rawJustCategory.size() <= 8 && IsTransfer(t->RawCategory())) {
        static const QString kFrom = QStringLiteral("TRANSFER FROM ");
        static const QString kTo = QStringLiteral("TRANSFER TO ");
        QStringView other;
        QString payeeText, upperPayee;
        qsizetype at = -1;
        if (IsAscii(payee)) {
            // Upper case of ASCII text is ASCII: the markers are looked for in place.
            if ((at = IndexOfUpperAscii(payee, kFrom)) >= 0)
                other = payee.sliced(at + kFrom.size());
            else if ((at = IndexOfUpperAscii(payee, kTo)) >= 0)
                other = payee.sliced(at + kTo.size());
        } else {
            payeeText = payee.toString();
            upperPayee = UpperChars(payeeText);
            if ((at = upperPayee.indexOf(kFrom)) >= 0)
                other = QStringView(payeeText).sliced(at + kFrom.size());
            else if ((at = upperPayee.indexOf(kTo)) >= 0)
                other = QStringView(payeeText).sliced(at + kTo.size());
        }
        if (at >= 0)
            out.Repeated(f.categories, other);
    } else {
        const QString &rawTag = t->RawTag();
        QString store;
        const QStringView named = CategoryLineText(category, store);
        if (rawTag.isEmpty()) {
            out.Repeated(f.categories, named);
        } else {
            QString cat = named.toString();
            const QString tags = CategoryTagText(rawTag).left(32);
            // Exactly one blank before the tags: a category read back from "LFood /a" ends with
            // a blank, which must not pile up on every round trip.
            if (!tags.isEmpty())
                cat = TrimRight(cat) + tags;
            out.Repeated(f.categories, cat);
        }
    }

    if (target != P::TargetNetSuite && target != P::TargetMYOB && target != P::TargetAccountEdge &&
        target != P::TargetOldMSMoneyNonUS)
        out.Repeated(f.cleared, alwaysMarkCleared ? QStringLiteral("*") : t->Cleared());
    out.Item(u"F", t->Reimbursed());

    const QStringView trimmedSecurity = TrimView(securityName);
    if (!trimmedSecurity.isEmpty()) {
        if (action == u"BUY" && UpperChars(memoText) == u"CHANGE IN MARKET VALUE")
            action = QStringLiteral("ReinvDiv");
        else if (action == u"INTEREST INCOME")
            action = QStringLiteral("INTINC");
        else
            action = QIFActionName(*t, action);
        // A dividend is written as Quicken writes one: the action before the security, and no
        // price or quantity when there is none. Importers that take a dividend's security line
        // for a purchase's when it comes first, or book its zero quantity as shares bought, then
        // read the cash it brings in.
        if (UpperAscii(action) == u"DIV") {
            out.Item(u"N", action);
            out.Item(u"Y", trimmedSecurity);
            if (t->Price() != 0)
                f.Number(out, f.shares, u"I", t->Price());
            if (t->Quantity() != 0)
                f.Number(out, f.shares, u"Q", t->Quantity());
        } else {
            out.Item(u"Y", trimmedSecurity);
            out.Item(u"N", action);
            f.Number(out, f.shares, u"I", t->Price());
            f.Number(out, f.shares, u"Q", ActionGivesDirection(action) ? std::fabs(t->Quantity()) : t->Quantity());
        }
        if (t->Commission() != 0)
            f.Number(out, f.shares, u"O", t->Commission());
        if (memo != payee)
            out.Item(u"M", memo);
        out.Repeated(f.payees, payee);
    } else {
        if (investmentRegister) {
            // A cash record of an investment account: its own action when it has one, else the
            // cash coming in or going out.
            if (!action.isEmpty())
                out.Item(u"N", action == u"INTEREST INCOME" ? QStringLiteral("INTINC") : QIFActionName(*t, action));
            else
                out.Item(u"N", amount < 0 ? QStringView(u"XOut") : QStringView(u"XIn"));
        } else if (action == u"REMINDER") {
            out.Item(u"N", action);
        }
        out.Item(u"M", memo);
        out.Repeated(f.payees, payee);
    }

    if (nonZeroParts >= 2) {
        QString store;
        for (const TParsedTransaction *part : split) {
            if (!part)
                continue;
            const QString &partMemo = part->Memo();
            out.Item(u"E", CleanedLeft(partMemo, 64, store));
            // A part's category is written as the record's own category line writes one, not
            // cleaned up: a transfer "[Dave's 401K]" must name the account exactly as its
            // account block does, and so is never cut either.
            const QString &partCategory = part->RawCategory();
            const QStringView partText =
                NamesTransferAccount(partCategory) ? QStringView(partCategory) : QStringView(partCategory).left(40);
            QString partStore;
            out.Repeated(f.splitCategories, CategoryLineText(partText, partStore));
            f.Number(out, f.amount, u"$", part->SplitAmount());
        }
    }
    out.Line(QStringLiteral("^"));
}

} // namespace

QStringList &TQIFParser::TransactionToQIF(const TParsedTransaction *t, QStringList &qifLines, bool qifDecimalComma,
                                          quint8 amountDecimals, quint8 sharesDecimals, bool alwaysMarkCleared,
                                          TQIFTarget qifTarget)
{
    WriteFormat f = MakeWriteFormat(qifDecimalComma, amountDecimals, sharesDecimals, qifTarget);
    qifLines.clear();
    LineListSink out(qifLines);
    WriteTransaction(t, out, f, alwaysMarkCleared, qifTarget, t && InInvestmentRegister(t->Account()));
    return qifLines;
}

// ---------------------------------------------------------------------------------------
// File layout
// ---------------------------------------------------------------------------------------

namespace {

// The account-list block, the security blocks and the body.
template <class Sink>
void WriteFile(const QList<TParsedTransaction *> &list, TQIFTarget qifTarget, bool qifDecimalComma,
               quint8 amountDecimals, quint8 sharesDecimals, bool alwaysMarkCleared, Sink &out)
{
    EnsureTargets();
    WriteFormat f = MakeWriteFormat(qifDecimalComma, amountDecimals, sharesDecimals, qifTarget);
    const bool headerPerTransaction = int(qifTarget) == TQIFParser::TargetNetSuite;

    // The account-list lines and the security blocks come first in the file, so one pass
    // gathers the account runs (a run starts wherever the account differs from the previous
    // transaction's) and the securities before the body is written straight into the result.
    QList<const TParsedAccount *> runAccounts;
    QStringList securityBlocks;
    QSet<QString> seenSecurities;
    bool first = true;
    const TParsedAccount *previous = nullptr;
    for (const TParsedTransaction *t : list) {
        if (!t)
            continue;
        if (first || t->Account() != previous)
            runAccounts.append(t->Account());
        first = false;
        previous = t->Account();
        const QString &securityName = t->SecurityName();
        if (!securityName.isEmpty() && !t->Ticker().isEmpty()) {
            const QString key = UpperChars(securityName);
            if (!seenSecurities.contains(key)) {
                seenSecurities.insert(key);
                securityBlocks.append(QStringLiteral("!Type:Security"));
                securityBlocks.append(u'N' + securityName);
                securityBlocks.append(u'S' + t->Ticker());
                securityBlocks.append(QStringLiteral("^"));
            }
        }
    }
    const int accountCount = int(runAccounts.size());
    QStringList accountLines;
    QStringList scratch;
    for (const TParsedAccount *a : std::as_const(runAccounts))
        TQIFParser::QIFAccountInfo(a, scratch, accountLines, qifTarget, accountCount);

    out.Reserve(list.size());
    if (!accountLines.isEmpty()) {
        out.Line(QStringLiteral("!Option:AutoSwitch"));
        out.Lines(accountLines);
        out.Line(QStringLiteral("!Clear:AutoSwitch"));
    }
    out.Lines(securityBlocks);

    QStringList unused;
    previous = nullptr;
    first = true;
    bool investmentRegister = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Sorted for output, the transactions are seldom in memory order: fetch a few ahead.
        constexpr qsizetype kAhead = 8;
        if (i + kAhead < list.size())
            if (const char *ahead = reinterpret_cast<const char *>(list.at(i + kAhead)))
                for (size_t offset = 0; offset < sizeof(TParsedTransaction); offset += 64)
                    __builtin_prefetch(ahead + offset);
        // Halfway there the transaction itself has arrived: fetch its memo's characters, the
        // one text that seldom recurs (payees, categories and dates are mostly shared).
        constexpr qsizetype kTextAhead = kAhead / 2;
        if (i + kTextAhead < list.size())
            if (const TParsedTransaction *near = list.at(i + kTextAhead))
                __builtin_prefetch(near->Memo().constData());
        const TParsedTransaction *t = list.at(i);
        if (!t)
            continue;
        if (!out.Ok())
            return;
        const TParsedAccount *a = t->Account();
        if (first || a != previous)
            investmentRegister = InInvestmentRegister(a);
        if (headerPerTransaction || first || a != previous) {
            TQIFParser::QIFAccountInfo(a, scratch, unused, qifTarget, accountCount);
            out.Lines(scratch);
        }
        first = false;
        previous = a;
        WriteTransaction(t, out, f, alwaysMarkCleared, qifTarget, investmentRegister);
    }
}

} // namespace

QStringList QIFFileLines(const QList<TParsedTransaction *> &list, TQIFTarget qifTarget, bool qifDecimalComma,
                         quint8 amountDecimals, quint8 sharesDecimals, bool alwaysMarkCleared)
{
    QStringList file;
    LineListSink out(file);
    WriteFile(list, qifTarget, qifDecimalComma, amountDecimals, sharesDecimals, alwaysMarkCleared, out);
    return file;
}

QString QIFFileText(const QList<TParsedTransaction *> &list, TQIFTarget qifTarget, bool qifDecimalComma,
                    quint8 amountDecimals, quint8 sharesDecimals, bool alwaysMarkCleared)
{
    QString text;
    TextSink out(text);
    WriteFile(list, qifTarget, qifDecimalComma, amountDecimals, sharesDecimals, alwaysMarkCleared, out);
    out.Finish();
    return text;
}

bool WriteQIFFileText(const QList<TParsedTransaction *> &list, TQIFTarget qifTarget, bool qifDecimalComma,
                      quint8 amountDecimals, quint8 sharesDecimals, bool alwaysMarkCleared,
                      const QIFTextChunkReceiver &receiver)
{
    QString buffer;
    TextSink out(buffer, receiver);
    WriteFile(list, qifTarget, qifDecimalComma, amountDecimals, sharesDecimals, alwaysMarkCleared, out);
    out.Finish();
    return out.Ok();
}
