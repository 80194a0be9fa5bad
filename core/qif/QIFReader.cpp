// QIF reader, the reader's options and the tag splitter.

#include "core/qif/QIFParser.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/AmountHelper.h"
#include "core/text/CodePage.h"
#include "core/dates/DateHelper.h"
#include "core/payees/PayeeCleanup.h"
#include "core/text/TextUtils.h"

// ---------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------

QString TQIFParser::DateFormat = QStringLiteral("MM/DD'YYYY");
quint8 TQIFParser::PayeeAs = 0;
quint8 TQIFParser::MemoAs = 0;
quint8 TQIFParser::CheckAs = 0;
quint8 TQIFParser::CategoryAs = 0;
bool TQIFParser::BuyChangeToReinvDiv = false;
bool TQIFParser::LimitMemo = false;
bool TQIFParser::LimitCategory = false;
bool TQIFParser::PassTransactionID = false;
bool TQIFParser::DuplicatePayeeMemo = false;
bool TQIFParser::UseMemoForPayee = false;

const QString TQIFParser::CheckTransactionType = QStringLiteral("Check transaction");
const QString TQIFParser::DepositTransactionType = QStringLiteral("Deposit transaction");
const QString TQIFParser::PaymentTransactionType = QStringLiteral("Payment transaction");
const QString TQIFParser::InvestmentTransactionType = QStringLiteral("Investment transaction");
const QString TQIFParser::ElectronicPayeeType = QStringLiteral("Electronic payee transaction");

void TQIFParser::SetDateFormat(const QString &s) { DateFormat = s; }

void TQIFParser::SetRemap(quint8 payeeAs, quint8 memoAs, quint8 checkAs, quint8 categoryAs)
{
    PayeeAs = payeeAs;
    MemoAs = memoAs;
    CheckAs = checkAs;
    CategoryAs = categoryAs;
}

void TQIFParser::SetBuyChangeToReinvDiv(bool value) { BuyChangeToReinvDiv = value; }
void TQIFParser::SetLimitMemo(bool value) { LimitMemo = value; }
void TQIFParser::SetLimitCategory(bool value) { LimitCategory = value; }
void TQIFParser::SetPassTransactionID(bool value) { PassTransactionID = value; }
void TQIFParser::SetDuplicatePayeeMemo(bool value) { DuplicatePayeeMemo = value; }
void TQIFParser::SetUseMemoForPayee(bool value) { UseMemoForPayee = value; }

void TQIFParser::ResetOptions()
{
    DateFormat = QStringLiteral("MM/DD'YYYY");
    SetRemap(0, 0, 0, 0);
    BuyChangeToReinvDiv = false;
    LimitMemo = false;
    LimitCategory = false;
    PassTransactionID = false;
    DuplicatePayeeMemo = false;
    UseMemoForPayee = false;
}

// ---------------------------------------------------------------------------------------
// Tag splitting
// ---------------------------------------------------------------------------------------

namespace {

inline bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

// The parts of one line as views into the trimmed line, with the tag kept as up to two
// characters, so that splitting a line copies nothing.
struct LineParts {
    char16_t t0 = 0;
    char16_t t1 = 0;
    QStringView subTag;
    QStringView value;
    QStringView fullValue;
};

// trimmed must already be trimmed and must outlive p.
void SplitTrimmedLine(QStringView trimmed, LineParts &p)
{
    p = LineParts();
    if (trimmed.isEmpty())
        return;
    qsizetype b = 0, e = trimmed.size();
    if (trimmed.at(0) == u'"' && e > 1) {
        b = 1;
        if (trimmed.at(e - 1) == u'"')
            --e;
        if (b >= e) // the text was two double quotes: nothing is left
            return;
    }
    p.t0 = trimmed.at(b).unicode();
    qsizetype valueStart = b + 1;
    if ((p.t0 == u'K' || p.t0 == u'X') && b + 1 < e) {
        p.t1 = trimmed.at(b + 1).unicode();
        valueStart = b + 2;
    } else if (p.t0 == u'K' || p.t0 == u'X') {
        valueStart = e;
    }
    if (valueStart < e)
        p.fullValue = trimmed.sliced(valueStart, e - valueStart);
    p.value = p.fullValue;
    if ((p.t0 == u'!' || p.t0 == u'M') && p.t1 == 0) {
        const qsizetype colon = IndexOfChar(p.fullValue, u':');
        if (colon >= 0) {
            p.subTag = TrimView(p.fullValue.first(colon));
            p.value = TrimView(p.fullValue.sliced(colon + 1));
        }
    }
}

} // namespace

void SplitTagValue(const QString &line, TagValue &tv)
{
    const QString trimmed = Trim(line);
    LineParts p;
    SplitTrimmedLine(trimmed, p);
    tv.Tag.clear();
    if (p.t0)
        tv.Tag.append(QChar(p.t0));
    if (p.t1)
        tv.Tag.append(QChar(p.t1));
    tv.SubTag = p.subTag.toString();
    tv.Value = p.value.toString();
    tv.FullValue = p.fullValue.toString();
}

// ---------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------

namespace {

enum class ListKind {
    None,        // lines are ignored up to the next header
    Option,      // "!Option:AutoSwitch" block
    Account,     // "!Account" block
    Category,    // "!Type:Cat"
    Memorized,   // "!Type:Memorized"
    Ignored,     // class, tag, prices, budget, item, template and payee lists
    Security,    // "!Type:Security"
    Transaction, // "!Type:Bank" and every other type word
};

// Type code of a QIF type word (upper-cased), or 0.
quint8 TypeCodeOfWord(const QString &upper)
{
    if (upper == u"BANK")
        return atcBank;
    if (upper == u"CCARD")
        return atcCreditCard;
    if (upper == u"CASH")
        return atcCash;
    if (upper == u"INVST")
        return atcInvestment;
    if (upper == u"OTH A")
        return atcOtherAsset;
    if (upper == u"OTH L")
        return atcOtherLiability;
    return atcUnknown;
}

QString FileNamePart(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash >= 0 ? path.sliced(slash + 1) : path;
}

// Every blank removed.
QString WithoutBlanks(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() != u' ')
        ++i;
    if (i == s.size())
        return s;
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c != u' ')
            r.append(c);
    return r;
}

// The kinds a "!Type:" header names, upper-cased.
const QStringList &KnownListKinds()
{
    static const QStringList kinds = {
        QStringLiteral("BANK"),     QStringLiteral("CASH"),    QStringLiteral("CCARD"),    QStringLiteral("INVST"),
        QStringLiteral("OTH A"),    QStringLiteral("OTH L"),   QStringLiteral("CAT"),      QStringLiteral("CLASS"),
        QStringLiteral("MEMORIZED"), QStringLiteral("SECURITY"), QStringLiteral("PRICES"), QStringLiteral("BUDGET"),
        QStringLiteral("INVITEM"),  QStringLiteral("TEMPLATE"), QStringLiteral("PAYEE"),   QStringLiteral("TAG")};
    return kinds;
}

// True when a and b differ by one edit: a character replaced, inserted or deleted, or two
// neighbours swapped.
bool OneEditApart(QStringView a, QStringView b)
{
    if (a.size() < b.size())
        std::swap(a, b);
    const qsizetype n = a.size(), m = b.size();
    if (n - m > 1)
        return false;
    qsizetype i = 0;
    while (i < m && a[i] == b[i])
        ++i;
    if (i == m)
        return n == m + 1; // equal texts are no edit apart
    if (n == m + 1)
        return a.sliced(i + 1) == b.sliced(i);
    if (a.sliced(i + 1) == b.sliced(i + 1))
        return true;
    return i + 1 < n && a[i] == b[i + 1] && a[i + 1] == b[i] && a.sliced(i + 2) == b.sliced(i + 2);
}

// True when an upper-cased list kind is a known one or one edit from a known one.
bool KnownOrNearKind(const QString &upper)
{
    for (const QString &kind : KnownListKinds())
        if (kind == upper || OneEditApart(kind, upper))
            return true;
    return false;
}

// True for a trimmed line that is a list header with its "!" damaged or lost: "BType:Bank",
// "Type:Bank", "A!Type:Bank", of a known kind or one edit from one.
bool DamagedHeaderLine(QStringView line)
{
    if (line.size() < 6 || line.at(0) == u'!')
        return false;
    // Most lines are ruled out by one look: "Type:" puts a "y" second or third.
    const auto isY = [](QChar c) { return (c.unicode() | 0x20) == u'y'; };
    // A letter put before the "!" leaves the header whole after it ("A!Type:Bank").
    if (!isY(line.at(1)) && !isY(line.at(2)) && !isY(line.at(3)))
        return false;
    static const QString kType = QStringLiteral("TYPE:");
    qsizetype colon = -1;
    if (line.first(5).compare(kType, Qt::CaseInsensitive) == 0)
        colon = 4;
    else if (line.sliced(1, 5).compare(kType, Qt::CaseInsensitive) == 0)
        colon = 5;
    else if (line.size() > 6 && line.at(1) == u'!' && line.sliced(2, 5).compare(kType, Qt::CaseInsensitive) == 0)
        colon = 6;
    if (colon < 0)
        return false;
    return KnownOrNearKind(UpperAscii(TrimView(line.sliced(colon + 1)).toString()));
}

// Investment actions that move cash: a record of one without its amount has lost it. Share
// movements (shares in or out, splits, reinvestments, reminders) carry no amount of their own.
bool ActionNeedsAmount(const QString &action)
{
    static const QStringList actions = {
        QStringLiteral("BUY"),     QStringLiteral("BUYX"),     QStringLiteral("SELL"),    QStringLiteral("SELLX"),
        QStringLiteral("DIV"),     QStringLiteral("DIVX"),     QStringLiteral("INTINC"),  QStringLiteral("INTINCX"),
        QStringLiteral("CGLONG"),  QStringLiteral("CGLONGX"),  QStringLiteral("CGMID"),   QStringLiteral("CGMIDX"),
        QStringLiteral("CGSHORT"), QStringLiteral("CGSHORTX"), QStringLiteral("MISCINC"), QStringLiteral("MISCINCX"),
        QStringLiteral("MISCEXP"), QStringLiteral("MISCEXPX"), QStringLiteral("RTRNCAP"), QStringLiteral("RTRNCAPX"),
        QStringLiteral("MARGINT"), QStringLiteral("MARGINTX"), QStringLiteral("XIN"),     QStringLiteral("XOUT"),
        QStringLiteral("CASH"),    QStringLiteral("CONTRIBX"), QStringLiteral("WITHDRWX")};
    return actions.contains(UpperAscii(Trim(action)));
}

bool ActionNeedsSecurity(const QString &action);

// Investment actions that buy, sell or move shares: a record of one says how many.
bool ActionMovesShares(const QString &action)
{
    static const QStringList actions = {
        QStringLiteral("BUY"),      QStringLiteral("BUYX"),     QStringLiteral("SELL"),    QStringLiteral("SELLX"),
        QStringLiteral("SHRSIN"),   QStringLiteral("SHRSOUT"),  QStringLiteral("REINVDIV"), QStringLiteral("REINVINT"),
        QStringLiteral("REINVLG"),  QStringLiteral("REINVMD"),  QStringLiteral("REINVSH")};
    return actions.contains(UpperAscii(Trim(action)));
}

// Every investment action QIF writes: those above, and the dealings in options, short sales
// and reminders.
bool IsInvestmentAction(const QString &action)
{
    static const QStringList others = {QStringLiteral("GRANT"),    QStringLiteral("VEST"),     QStringLiteral("EXERCISE"),
                                       QStringLiteral("EXPIRE"),   QStringLiteral("SHTSELL"),  QStringLiteral("SHTSELLX"),
                                       QStringLiteral("CVRSHRT"),  QStringLiteral("CVRSHRTX"), QStringLiteral("REMINDER"),
                                       QStringLiteral("REINVINT"), QStringLiteral("REINVLG"),  QStringLiteral("REINVMD"),
                                       QStringLiteral("REINVSH")};
    return ActionNeedsAmount(action) || ActionNeedsSecurity(action) || others.contains(UpperAscii(Trim(action)));
}

// Investment actions that deal in a security: a record of one names it in its "Y" line.
bool ActionNeedsSecurity(const QString &action)
{
    static const QStringList actions = {
        QStringLiteral("BUY"),      QStringLiteral("BUYX"),     QStringLiteral("SELL"),     QStringLiteral("SELLX"),
        QStringLiteral("DIV"),      QStringLiteral("DIVX"),     QStringLiteral("REINVDIV"), QStringLiteral("REINVINT"),
        QStringLiteral("REINVLG"),  QStringLiteral("REINVMD"),  QStringLiteral("REINVSH"),  QStringLiteral("CGLONG"),
        QStringLiteral("CGLONGX"),  QStringLiteral("CGMID"),    QStringLiteral("CGMIDX"),   QStringLiteral("CGSHORT"),
        QStringLiteral("CGSHORTX"), QStringLiteral("SHRSIN"),   QStringLiteral("SHRSOUT"),  QStringLiteral("STKSPLIT"),
        QStringLiteral("RTRNCAP"),  QStringLiteral("RTRNCAPX")};
    return actions.contains(UpperAscii(Trim(action)));
}

// Whether a register of investments (or of another kind) has records with lines of this tag:
// the letters QIF writes in such a register, as it writes them. (A loan's numbered amortization
// lines belong to memorised transactions, never to a register: there a digit is the rest of a
// value that a line break cut.)
bool RegisterUsesTag(char16_t t0, bool investment)
{
    if (t0 == 0 || t0 == u'^' || t0 == u'!')
        return true;
    if (investment) // some programs split an investment register's records too ("S", "E")
        return IndexOfChar(u"DNYIQTUCPMOLSE$", t0) >= 0;
    return IndexOfChar(u"DTUMCNPALFSE$%KX", t0) >= 0;
}

// Values that recur from record to record (payees, categories, cleared marks, dates) are
// kept once: every record that repeats one shares the same string. An open-addressing table
// (power-of-two size, linear probing, the hash kept beside each text): the look-up runs for
// several lines of every record, and a node-based set spent most of its time on the bucket
// division and on following node pointers.
class SharedTexts {
public:
    SharedTexts() : m_slots(kInitialSlots) {}

    // The shared string equal to text. The reference stays valid until the next call: a
    // caller that keeps the text copies it (the copy shares the characters).
    const QString &Get(QStringView text)
    {
        if (text.isEmpty() || text.size() > kMaxLength)
            return Unshared(text);
        // The texts met lately, found by a cheap look at both ends: most lines repeat one of
        // a few payees or categories. The comparison decides, so a poor spread only costs
        // misses.
        QString &recent = m_recent[RecentIndex(text)];
        if (SameChars(recent, text))
            return recent;
        const QString &shared = Lookup(text);
        recent = shared;
        return shared;
    }

private:
    const QString &Lookup(QStringView text)
    {
        const size_t hash = QuickTextHash(text, m_seed);
        size_t i = Find(text, hash);
        if (!m_slots[i].text.isNull())
            return m_slots[i].text;
        if (m_count >= kMaxCount)
            return Unshared(text);
        if ((m_count + 1) * 2 > qsizetype(m_slots.size())) {
            Rehash();
            i = Find(text, hash);
        }
        m_slots[i] = Slot{hash, text.toString()};
        ++m_count;
        return m_slots[i].text;
    }

    static size_t RecentIndex(QStringView text)
    {
        const qsizetype n = text.size();
        quint64 head = 0, tail = 0;
        if (n >= 4) {
            std::memcpy(&head, text.data(), sizeof head);
            std::memcpy(&tail, text.data() + n - 4, sizeof tail);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                head = (head << 16) | text[i].unicode();
        }
        const quint64 h = (head * 0x9e3779b97f4a7c15ull) ^ (tail * 0xc2b2ae3d27d4eb4full) ^ quint64(n);
        return size_t(h >> (64 - kRecentBits));
    }

    struct Slot {
        size_t hash = 0;
        QString text; // null: the slot is free
    };

    // The slot that holds text, or the free slot where it belongs.
    size_t Find(QStringView text, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        for (; !m_slots[i].text.isNull(); i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && SameChars(slot.text, text))
                break;
        }
        return i;
    }

    const QString &Unshared(QStringView text)
    {
        m_unshared = text.toString();
        return m_unshared;
    }

    // Doubles the table (kept at most half full, so probes stay short).
    void Rehash()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (slot.text.isNull())
                continue;
            size_t i = slot.hash & mask;
            while (!m_slots[i].text.isNull())
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    // Long texts rarely recur; a file of only distinct values must not grow the table forever.
    static constexpr qsizetype kMaxLength = 64;
    static constexpr qsizetype kMaxCount = 100000;
    static constexpr size_t kInitialSlots = 1024;
    const size_t m_seed = QHashSeed::globalSeed();
    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
    QString m_unshared; // a text that is not kept in the table
    static constexpr int kRecentBits = 8;
    QString m_recent[size_t(1) << kRecentBits];
};

class QIFReadState {
public:
    QIFReadState(const QString &fileName, const TLoadCallback &load, const TImportItemCallback &view,
                 const TImportCategoryItemCallback &viewCategory, const TImportMemorizedItemCallback &viewMemorized,
                 const QString &dateFormat, const QString &currency)
        : m_fileName(fileName), m_load(load), m_view(view), m_viewCategory(viewCategory),
          m_viewMemorized(viewMemorized), m_dateFormat(dateFormat), m_currency(currency)
    {
        // As the recogniser picks its first order: the order named, else the preferred one.
        const QString order = dateFormat.isEmpty() ? TDateHelper::PreferredDateFormat() : dateFormat;
        const QStringList &orders = TDateHelper::GetDefaultDateFormats();
        for (int i = 0; i < orders.size() && i < 3; ++i)
            if (orders.at(i).compare(order, Qt::CaseInsensitive) == 0) {
                m_order = i;
                break;
            }
    }

    void Run(const QStringList &list);
    // End steps that also run when an error escapes.
    void FreeEmptyAccount();
    // After an error: the record and category still open are handed to nobody; free them.
    void DropOpenItems()
    {
        delete m_record;
        m_record = nullptr;
        m_splitPart = nullptr;
        ForgetAddresses();
        delete m_category;
        m_category = nullptr;
    }
    int Count() const { return m_count; }
    // Something of the text could not be read whole: an amount line that holds no amount, two
    // records run together, a record or a split part without its amount, a damaged header.
    bool Damaged() const { return m_damaged; }
    // The first damage, in words that follow "is damaged: ".
    const QString &Damage() const { return m_damage; }
    // The first record whose date can only be read in another day/month order than the dates
    // before it (its row, 0 when none) and that date's text.
    int DateConflictRow() const { return m_conflictRow; }
    const QString &DateConflictText() const { return m_conflictText; }
    // A recognised header line or a finished record was met.
    bool StatementFound() const { return m_sawHeader || m_count > 0; }
    bool OrderShown() const { return m_orderShown; }

private:
    void HandleLine(const LineParts &tv);
    bool HandleHeader(const LineParts &tv);
    void FinishOpenItems();
    void StartAccount();
    TParsedAccount *NewAccount(const QString &fileName);
    void DeleteAccount(TParsedAccount *account);
    void FinishCategory();
    void HandleCategoryLine(const LineParts &tv);
    void FinishSecurity();
    void HandleSecurityLine(const LineParts &tv);
    void HandleAccountLine(const LineParts &tv);
    void HandleTransactionLine(const LineParts &tv);
    void StartHeaderlessRegister(const LineParts *tv);
    bool HeldRegisterRecord() const
    {
        return m_afterAccountBlock && !m_autoSwitch && !m_emptyAccountBlock && !m_accountEntries && !m_held.isEmpty();
    }
    void FinishRecord();
    // marksRecord: a value that cannot be read leaves the record without it (AmountUnreadable).
    double AmountOf(const LineParts &tv, bool marksRecord = true);
    TParsedTransaction *NewSplitPart();
    void EndPartWithoutCategory(); // the open split part ends: weighs a missing amount or category line
    void NoteInvestmentPartLine()
    {
        if (m_investPartLine.isEmpty() && m_account && m_account->AccountType() == atcInvestment)
            m_investPartLine = LineDamage("holds a line that no transaction of its list has: a line is damaged or cut");
    }
    void NoteRecordLine(char16_t tag, bool hasValue);
    void NoteAmountMarks(QStringView value);
    const char *AccountLineDamage(const LineParts &tv);
    const char *AccountEntryEndDamage();
    bool HeldRunIsRecord();
    void TakeSinglePart(TParsedTransaction *t);
    bool IsDateText(QStringView value);
    static bool IsAmountText(QStringView value);
    void NoteDamage(const QString &what);
    void NoteLineDamage(const char *what);
    QString LineDamage(const char *what) const;
    void NoteAmountOfFinishedRecord(const TParsedTransaction *t);
    void SetDateFrom(const QString &value);
    const QString &Shared(QStringView text) { return m_shared.Get(text); }
    static void AppendAddressLine(QString &address, QStringView value);
    void ForgetAddresses()
    {
        m_address.clear();
        m_address2.clear();
        m_addressSet = m_address2Set = false;
    }
    // A part of the line being handled as a string of its own that shares the line's buffer.
    QString Part(QStringView part) const { return m_line ? SharedSlice(*m_line, part) : part.toString(); }

    const QString m_fileName;
    const TLoadCallback &m_load;
    const TImportItemCallback &m_view;
    const TImportCategoryItemCallback &m_viewCategory;
    const TImportMemorizedItemCallback &m_viewMemorized;
    const QString m_dateFormat;
    const QString m_currency;

    ListKind m_kind = ListKind::None;
    TParsedAccount *m_account = nullptr;
    TParsedTransaction *m_record = nullptr;
    TParsedTransaction *m_splitPart = nullptr;
    TParsedCategory *m_category = nullptr;
    const QString *m_line = nullptr; // the line being handled, when it is a whole string
    int m_categoryCount = 0;
    QString m_secName, m_secTicker, m_secType;
    bool m_secOpen = false;
    int m_count = 0;
    bool m_sawHeader = false;
    QString m_damage; // the first damage met, in words
    bool m_damaged = false;
    int m_lineNumber = 0; // of the line read last (1-based)
    bool m_namesList = false;         // the ignored list is one of classes or tags
    bool m_emptyAccountBlock = false; // the last account block closed before any line of its own
    int m_accountBlockLines = 0;
    bool m_autoSwitch = false;        // inside an account list ("!Option:AutoSwitch")
    bool m_afterAccountBlock = false; // no header since the last account block ended
    bool m_accountEntries = false;    // ... and further account entries followed it
    bool m_secondAccount = false;     // ... one of them holding lines: a second account
    bool m_afterClear = false;        // no header since an account list ended ("!Clear:AutoSwitch")
    QStringList m_held;               // lines after an account block since its last "^"
    QString m_strangeLine;            // the damage of the open record's first line of no register's letter
    bool m_atEnd = false;             // every line is read
    // What the open record holds so far: a date, a "T" and a "U" line, an amount of any kind;
    // whether its open split part has its amount.
    bool m_recordDate = false, m_recordT = false, m_recordU = false, m_recordAmount = false;
    bool m_recordDollar = false; // a "$" line outside any split part
    quint16 m_recordSingles = 0; // the "P", "L", "N", "C", "M", "Y", "I", "Q" and "O" lines met in the open record
    bool m_partAmount = false, m_partCategory = false;
    bool m_partValue = false;     // the open split part's amount line holds a value
    bool m_anyPartValue = false;  // a split part of the open record holds an amount
    bool m_anyPartCategory = false; // a split part of the open record has a category line
    int m_partsWithoutCategory = 0; // split parts of the open record with an amount and no category line
    bool m_leadingPart = false;     // the open record's first part is a "$" line before any "S" or "E"
    QString m_investPartLine;       // the damage of the open part's first line in an investment register
    bool m_recordSecurity = false; // the open record names a security
    bool m_recordQuantity = false; // the open record holds a quantity of shares
    // The open record of a list of categories, classes, securities...: a date line and an
    // amount line in one of them are a transaction's.
    bool m_listDate = false, m_listAmount = false;
    int m_entryNames = 0; // "N" lines of the open account block or entry
    int m_entryTypes = 0; // its type lines ("T" and a word)
    int m_accountEntryLines = 0; // lines of the open entry of an account list
    // Records of bank-type lists with an amount and without one: a file of several records may
    // hold no amounts at all (a list of dates and categories); a record without one among
    // records with one, or alone in its file, has lost it.
    int m_withAmount = 0, m_withoutAmount = 0;
    int m_firstWithoutAmount = 0; // the first such record's number in the file
    // Register dates ending in a year of four digits, and dates of digits and marks whose year
    // at the end is shorter: a writer gives every year as many digits, so a shorter one was cut
    // short ("4/11/2" among "4/11/2008"). (A date without a year takes the year the user sets.)
    int m_longYears = 0, m_shortYears = 0;
    // Amounts whose comma groups digits, and amounts whose comma is a decimal mark.
    bool m_commaGroups = false;
    int m_commaDecimals = 0;
    int m_firstCommaDecimal = 0;
    QString m_firstCommaDecimalText;
    int m_firstShortYear = 0;
    QString m_firstShortYearText;
    int m_conflictRow = 0;
    QString m_conflictText;
    // The open record's address lines joined so far; they reach the record when it ends, so a
    // long address is built once instead of being copied and cleaned again at every line.
    QString m_address, m_address2;
    bool m_addressSet = false, m_address2Set = false;

    // Date texts repeat a lot within one file; each distinct text is recognised once for each
    // order it is tried in first.
    struct DateResult {
        bool ok = false;
        TDateTime date = 0;
        int order = -1;        // the order that read the text
        bool confirms = false; // the text settles that order by the recogniser's own rule
        bool yearMissing = false; // the text gave no year of its own
    };
    struct DateEntry {
        DateResult byOrder[3];
        bool known[3] = {false, false, false};
    };
    const DateResult &Recognise(const QString &text, int order);
    // One statement, one order: the dates read before the order in force moved are read again
    // in the order the file ends with, each once.
    void RedateInFinalOrder();
    std::unordered_map<QString, DateEntry, QuickTextHasher, TextViewEqual> m_dates;
    // The order in force (an index of the order list): the one the read starts with, until a
    // date can only be read in another.
    int m_order = 0;
    bool m_orderMoved = false;
    bool m_orderShown = false; // a date showed the order in force
    // The accounts this read made that are still there; their transactions are the file's.
    std::vector<TParsedAccount *> m_accounts;
    QString m_lastRawDate; // the text of the last "D" line
    QString m_lastCleared; // the text of the last "C" line
    SharedTexts m_shared;
};

void QIFReadState::Run(const QStringList &list)
{
    static const QString kCaret = QStringLiteral("^");
    LineParts tv;
    LineParts next;
    QString pending; // the text after a "^" that shared its line with it
    bool hasPending = false;
    QString current; // a pending text while it is read
    qsizetype i = 0;
    for (;;) {
        QStringView line;
        if (hasPending) {
            current = std::move(pending);
            hasPending = false;
            m_line = &current;
        } else {
            if (i >= list.size())
                break;
            m_line = &list.at(i);
            ++i;
            m_lineNumber = int(i);
        }
        line = TrimView(*m_line);
        if (!m_load(lmProgress, m_count))
            break;
        if (DamagedHeaderLine(line))
            NoteLineDamage("is a damaged header");
        if (line.size() > 1 && line.at(0) == u'^') {
            pending = line.sliced(1).toString();
            hasPending = true;
            line = kCaret;
        }
        if (line.isEmpty() && m_record && m_record->isTouched()) {
            // A blank line ends a record when the next record starts with a cleared mark.
            const QString *nextLine = hasPending ? &pending : (i < list.size() ? &list.at(i) : nullptr);
            if (nextLine) {
                SplitTrimmedLine(TrimView(*nextLine), next);
                if (next.t0 == u'C' && next.t1 == 0)
                    line = kCaret;
            }
        }
        SplitTrimmedLine(line, tv);
        HandleLine(tv);
    }
    m_line = nullptr;
    if (HeldRegisterRecord() && HeldRunIsRecord())
        StartHeaderlessRegister(nullptr); // a register's only record, at the end without its "^"
    FinishCategory();
    m_atEnd = true;
    FinishRecord();
    if (m_withAmount > 0 && m_withoutAmount > 0)
        NoteDamage(QStringLiteral("transaction %1 of the file has no amount among transactions that have one: its "
                                  "amount line is lost")
                       .arg(m_firstWithoutAmount));
    else if (m_withAmount == 0 && m_withoutAmount == 1)
        NoteDamage(QStringLiteral("transaction %1 of the file has no amount: its amount line is lost")
                       .arg(m_firstWithoutAmount));
    if (m_commaGroups && m_commaDecimals > 0)
        NoteDamage(QStringLiteral("transaction %1 of the file has the amount \"%2\", whose comma is a decimal mark where "
                                  "the file's other amounts group their digits with it: the amount is cut short")
                       .arg(m_firstCommaDecimal)
                       .arg(m_firstCommaDecimalText));
    if (m_longYears > 0 && m_shortYears > 0)
        NoteDamage(QStringLiteral("transaction %1 of the file is dated \"%2\", with a shorter year than the other dates "
                                  "of the file: its date is cut short")
                       .arg(m_firstShortYear)
                       .arg(m_firstShortYearText));
    RedateInFinalOrder();
}

void QIFReadState::HandleLine(const LineParts &tv)
{
    if (tv.t0 == u'!' && HandleHeader(tv))
        return;
    if (m_kind != ListKind::Category && m_category)
        FinishCategory();
    switch (m_kind) {
    case ListKind::None: {
        if (tv.t0 == 0 || tv.t0 == u'!')
            break;
        const bool transactionLine = tv.t1 == 0 && IndexOfChar(u"PCMSEUYIQOK", tv.t0) >= 0;
        if (m_afterAccountBlock && !m_autoSwitch && !m_emptyAccountBlock) {
            // Quicken writes an account's register right after its block, without a type
            // header, when the block gave the type: a line that only a transaction holds starts
            // it, with the lines held since the last "^" (its date, amount).
            if (tv.t0 == u'^' && tv.t1 == 0) {
                // A register's first record may hold only lines an account entry holds too
                // (D, T, L): its date or amount tells it from one.
                if (!m_accountEntries && HeldRunIsRecord()) {
                    StartHeaderlessRegister(&tv);
                    break;
                }
                m_entryNames = m_entryTypes = 0;
                LineParts part;
                for (const QString &text : m_held) {
                    SplitTrimmedLine(text, part);
                    if (const char *what = AccountLineDamage(part))
                        NoteDamage(QStringLiteral("line \"%1\" %2").arg(text.left(60), QLatin1String(what)));
                }
                if (!m_held.isEmpty())
                    if (const char *what = AccountEntryEndDamage())
                        NoteLineDamage(what);
                m_entryNames = m_entryTypes = 0;
                m_secondAccount |= !m_held.isEmpty();
                m_held.clear();
                m_accountEntries = true;
            } else if (!transactionLine) {
                QString text(QChar(tv.t0));
                if (tv.t1)
                    text += QChar(tv.t1);
                m_held.append(text + tv.fullValue.toString());
            } else if (m_accountEntries) {
                // After further account entries the register's account is not known: the
                // header of a block or of a list was lost.
                NoteLineDamage("holds a transaction's line after an account list: a header is damaged or lost");
            } else {
                StartHeaderlessRegister(&tv);
            }
            break;
        }
        if (m_afterAccountBlock && m_autoSwitch && !transactionLine) {
            // The further entries of an account list.
            if (tv.t0 == u'^' && tv.t1 == 0) {
                if (m_accountEntryLines > 0)
                    if (const char *what = AccountEntryEndDamage())
                        NoteLineDamage(what);
                m_entryNames = m_entryTypes = 0;
                m_accountEntryLines = 0;
            } else if (tv.t0 != 0) {
                ++m_accountEntryLines;
                if (const char *what = AccountLineDamage(tv))
                    NoteLineDamage(what);
            }
        }
        // Only headers are expected here: before the first one, a line of any kind; in an account
        // list, a line that only a transaction holds; after an account block closed before any
        // line of its own, any line (its "^" came early).
        // Nothing but a header follows the end of an account list: an account whose header was
        // lost would leave the register after it on another account.
        if (!m_sawHeader || m_emptyAccountBlock || transactionLine || m_afterClear)
            NoteLineDamage("stands where only a header can: a header is damaged or lost");
        break;
    }
    case ListKind::Category:
    case ListKind::Ignored:
    case ListKind::Security:
        // Other programs give the records of their lists letters of their own ("S" and a
        // group in a category): such a line is its record's and is passed over. A date and an
        // amount in one record are a transaction's: the header of its list was lost.
        if (tv.t1 == 0) {
            if (tv.t0 == u'^') {
                m_listDate = m_listAmount = false;
            } else if (tv.t0 == u'D') {
                m_listDate = m_listDate || IsDateText(tv.value);
            } else if (tv.t0 == u'T' || tv.t0 == u'U' || tv.t0 == u'$') {
                m_listAmount = m_listAmount || IsAmountText(tv.value);
            }
            if (m_listDate && m_listAmount)
                NoteLineDamage("holds a transaction's date and amount in a list of categories, classes or securities: "
                               "a header is damaged or lost");
        }
        if (m_kind == ListKind::Category)
            HandleCategoryLine(tv);
        // No category's tax mark or security's type is an account's type: an account block
        // whose header was lost.
        if (m_kind != ListKind::Ignored && tv.t0 == u'T' && tv.t1 == 0 && !tv.value.isEmpty() &&
            TypeCodeOfWord(UpperAscii(tv.value.toString())) != atcUnknown)
            NoteLineDamage("holds an account's type in a list of categories or securities: a header is damaged or "
                           "lost");
        if (m_kind == ListKind::Security)
            HandleSecurityLine(tv);
        break;
    case ListKind::Option:
        // An account list starts with an account block: an entry before it tells of its lost
        // "!Account" header.
        if (tv.t0 != 0)
            NoteLineDamage("stands where only a header can: a header is damaged or lost");
        break;
    case ListKind::Account:
        HandleAccountLine(tv);
        break;
    case ListKind::Transaction:
    case ListKind::Memorized:
        HandleTransactionLine(tv);
        break;
    default:
        break;
    }
}

void QIFReadState::StartHeaderlessRegister(const LineParts *tv)
{
    m_kind = ListKind::Transaction;
    m_afterAccountBlock = false;
    const QString *line = m_line;
    m_line = nullptr; // the held lines are strings of their own
    const QStringList held = std::exchange(m_held, QStringList());
    LineParts part;
    for (const QString &text : held) {
        SplitTrimmedLine(text, part);
        HandleTransactionLine(part);
    }
    m_line = line;
    if (tv)
        HandleTransactionLine(*tv);
}

// Whether the lines held after an account block are a register's record: an amount, or a date
// where no account's type is named (an account's description may read as a date).
bool QIFReadState::HeldRunIsRecord()
{
    LineParts part;
    bool date = false, accountType = false;
    for (const QString &text : m_held) {
        SplitTrimmedLine(text, part);
        if (part.t1 != 0)
            continue;
        if ((part.t0 == u'T' || part.t0 == u'U') && IsAmountText(part.value))
            return true;
        if (part.t0 == u'D')
            date = date || IsDateText(part.value);
        else if (part.t0 == u'T')
            accountType = accountType || TypeCodeOfWord(UpperAscii(TrimView(part.value).toString())) != atcUnknown;
    }
    return date && !accountType;
}

// What is wrong with a line of an account block or entry, or nullptr. An entry has a name, a
// type, a description, a credit limit, balances and their date, address lines: a
// transaction's amount in place of the type, a second name or a letter that only a
// transaction has tells of a lost "^" or header.
const char *QIFReadState::AccountLineDamage(const LineParts &tv)
{
    if (tv.t0 == 0 || tv.t0 == u'^' || tv.t0 == u'!')
        return nullptr;
    static const char *const kTransactionLine =
        "holds a transaction's line in an account entry: a line or a header is damaged";
    if (tv.t1 != 0)
        return tv.t0 == u'K' ? kTransactionLine : nullptr;
    // Programs write their letters in upper case: a letter in lower case is a line damaged, its
    // value (a name, a type) lost.
    if (tv.t0 >= u'a' && tv.t0 <= u'z')
        return "holds a letter in lower case in an account entry: a line is damaged";
    switch (tv.t0) {
    case u'N':
        return ++m_entryNames > 1 ? "is a second name in one account entry: the end of an entry (\"^\") is lost"
                                  : nullptr;
    case u'T':
        if (IsAmountText(tv.value))
            return "holds a transaction's amount in an account entry: the end of the entry (\"^\") or a header is lost";
        ++m_entryTypes;
        return nullptr;
    case u'L':
    case u'B':
    case u'$':
        // A credit limit and balances are amounts: a type line whose tag was damaged is not.
        return TrimView(tv.value).isEmpty() || IsAmountText(tv.value)
                   ? nullptr
                   : "holds an account's limit or balance that cannot be read: a line is damaged";
    default:
        // Other programs give their entries letters of their own; a letter that only a
        // transaction has is a transaction's line.
        return IndexOfChar(u"PCMSEUYIQO%", tv.t0) >= 0 ? kTransactionLine : nullptr;
    }
}

// What is wrong with an account entry that ends here, or nullptr: every program names the
// account and its type; an entry without one lost its line to damage ("HBank").
const char *QIFReadState::AccountEntryEndDamage()
{
    const char *what = m_entryNames == 0   ? "ends an account entry without the account's name: its line is damaged or lost"
                       : m_entryTypes == 0 ? "ends an account entry without the account's type: its line is damaged or lost"
                                           : nullptr;
    m_entryNames = m_entryTypes = 0;
    return what;
}

bool QIFReadState::IsDateText(QStringView value)
{
    const QString text = WithoutBlanks(TrimView(value).toString());
    return !text.isEmpty() && Recognise(text, m_order).ok;
}

bool QIFReadState::IsAmountText(QStringView value)
{
    double v = 0;
    value = TrimView(value);
    return !value.isEmpty() && ReadStatementAmount(value, LoneComma::Grouping, v);
}

// Applies a header line; true when the line needs no further handling.
bool QIFReadState::HandleHeader(const LineParts &tv)
{
    // An account block outside an account list holds one account: a second one after it tells
    // of a lost "!Account" header, and the list that follows would go to the first account.
    const bool secondAccount = m_afterAccountBlock && m_secondAccount && !m_autoSwitch;
    if (HeldRegisterRecord() && HeldRunIsRecord())
        StartHeaderlessRegister(nullptr); // a register's only record, its "^" lost before the header
    else if (m_afterAccountBlock && !m_autoSwitch && !m_emptyAccountBlock && !m_held.isEmpty())
        // Lines after an account block that are no record and no entry closed by its "^": a
        // line moved out of the list below, or an entry that lost its end.
        NoteLineDamage("ends lines after an account block that are neither a transaction nor an account entry: a "
                       "line or an entry's end (\"^\") is lost");
    m_listDate = m_listAmount = false;
    m_entryNames = m_entryTypes = m_accountEntryLines = 0;
    m_emptyAccountBlock = false;
    m_afterAccountBlock = false;
    m_afterClear = false;
    m_held.clear();
    const QString value = tv.value.toString();
    const QString sub = UpperAscii(tv.subTag.toString());
    const QString val = UpperAscii(value);
    if (sub == u"OPTION" && val == u"AUTOSWITCH") {
        m_autoSwitch = true;
        m_sawHeader = true;
        FinishOpenItems();
        m_kind = ListKind::Option;
        return true;
    }
    if (sub == u"CLEAR" && val == u"AUTOSWITCH") {
        m_autoSwitch = false;
        m_afterClear = true;
        m_sawHeader = true;
        FinishOpenItems();
        m_kind = ListKind::None;
        return true;
    }
    if (sub.isEmpty() && val == u"ACCOUNT") {
        m_sawHeader = true;
        FinishOpenItems();
        StartAccount();
        return true; // the account block ignores the header line itself
    }
    // Headers are "!Type:", "!Option:", "!Clear:" and "!Account": anything else is one of them
    // damaged, and the list it would have started is lost.
    if (tv.subTag.isNull() ? val != u"ACCOUNT" : sub != u"TYPE" && sub != u"OPTION" && sub != u"CLEAR")
        NoteLineDamage("is a damaged header");
    if (sub != u"TYPE")
        return false; // unknown header: the list kind stays, the line is a "!" line
    // A kind left empty or cut short ("!Type:Cla" at the end of a cut file) is a header damaged.
    bool cutKind = val.isEmpty();
    for (const QString &kind : KnownListKinds())
        cutKind = cutKind || (kind.size() > val.size() && kind.startsWith(val));
    if (cutKind)
        NoteLineDamage("is a damaged header");
    m_sawHeader = true;
    m_namesList = val == u"CLASS" || val == u"TAG";
    FinishOpenItems();
    if (val == u"CAT") {
        m_kind = ListKind::Category;
    } else if (val == u"MEMORIZED") {
        m_kind = ListKind::Memorized;
    } else if (val == u"CLASS" || val == u"TAG" || val == u"PRICES" || val == u"BUDGET" || val == u"INVITEM" ||
               val == u"TEMPLATE" || val == u"PAYEE") {
        m_kind = ListKind::Ignored;
    } else if (val == u"SECURITY") {
        m_kind = ListKind::Security;
    } else {
        m_kind = ListKind::Transaction;
        if (secondAccount)
            NoteLineDamage("follows the entries of a second account after an account block: an \"!Account\" header "
                           "is damaged or lost");
        // A word one edit from a list's kind ("Bnk") is that header damaged.
        if (TypeCodeOfWord(val) == atcUnknown && KnownOrNearKind(val))
            NoteLineDamage("is a damaged header");
        const quint8 code = TypeCodeOfWord(val);
        if (m_account && m_account->AccountType() != atcUnknown && code != atcUnknown &&
            (code == atcInvestment) != (m_account->AccountType() == atcInvestment)) {
            // An investment list after a list of another kind, or the other way round, without
            // an account block between: its records are another account's, read by that list's
            // tags ("N" is an action in one and a check number in the other).
            if (m_account->HasTransactions()) {
                m_account->ApplyBalance(true, false);
                m_account = NewAccount(m_fileName);
            } else {
                m_account->SetAccountRawType(value);
                m_account->SetAccountType(code);
            }
        }
        if (!m_account)
            m_account = NewAccount(m_fileName);
        if (m_account->AccountType() == atcUnknown) {
            m_account->SetAccountRawType(value);
            m_account->SetAccountType(TypeCodeOfWord(val));
            // An account block that gave a name keeps it.
            if (m_account->AccountName().isEmpty())
                m_account->SetAccountName(value);
        }
    }
    return true;
}

// Every header ends what is open, so nothing of one list runs into the next.
void QIFReadState::FinishOpenItems()
{
    FinishCategory();
    FinishRecord();
    FinishSecurity();
}

void QIFReadState::StartAccount()
{
    if (m_account) {
        if (m_account->HasTransactions())
            m_account->ApplyBalance(true, false);
        else
            DeleteAccount(m_account);
        m_account = nullptr; // nothing dangles should making the next one fail
    }
    m_account = NewAccount(m_fileName);
    m_kind = ListKind::Account;
    m_accountBlockLines = 0;
    m_entryNames = m_entryTypes = m_accountEntryLines = 0;
}

TParsedAccount *QIFReadState::NewAccount(const QString &fileName)
{
    // The place first (amortised growth), so that a failure after the account is made leaves
    // nothing unlisted.
    m_accounts.push_back(nullptr);
    try {
        m_accounts.back() = new TParsedAccount(fileName);
    } catch (...) {
        m_accounts.pop_back();
        throw;
    }
    TParsedAccount *account = m_accounts.back();
    account->SetCurrency(m_currency);
    return account;
}

void QIFReadState::DeleteAccount(TParsedAccount *account)
{
    // The account let go is nearly always the newest one.
    if (!m_accounts.empty() && m_accounts.back() == account)
        m_accounts.pop_back();
    else
        m_accounts.erase(std::remove(m_accounts.begin(), m_accounts.end(), account), m_accounts.end());
    delete account;
}

void QIFReadState::FreeEmptyAccount()
{
    if (m_account && !m_account->HasTransactions()) {
        DeleteAccount(m_account);
        m_account = nullptr;
    }
}

void QIFReadState::HandleAccountLine(const LineParts &tv)
{
    if (tv.t0 != 0 && tv.t0 != u'^')
        ++m_accountBlockLines;
    if (const char *what = AccountLineDamage(tv))
        NoteLineDamage(what);
    if (tv.t1 != 0)
        return;
    switch (tv.t0) {
    case u'N':
        m_account->SetAccountName(tv.value.toString());
        break;
    case u'T': {
        const QString value = tv.value.toString();
        m_account->SetAccountRawType(value);
        const quint8 code = TypeCodeOfWord(UpperAscii(value));
        if (code != atcUnknown)
            m_account->SetAccountType(code);
        break;
    }
    case u'^':
        if (m_accountBlockLines > 0)
            if (const char *what = AccountEntryEndDamage())
                NoteLineDamage(what);
        m_kind = ListKind::None;
        m_entryNames = m_entryTypes = m_accountEntryLines = 0;
        m_emptyAccountBlock = m_accountBlockLines == 0;
        m_afterAccountBlock = true;
        m_accountEntries = false;
        m_secondAccount = false;
        break;
    default:
        break;
    }
}

void QIFReadState::FinishCategory()
{
    if (!m_category)
        return;
    TParsedCategory *c = m_category;
    m_category = nullptr;
    if (m_viewCategory)
        m_viewCategory(c);
    else
        delete c;
}

void QIFReadState::HandleCategoryLine(const LineParts &tv)
{
    if (tv.t0 == u'^' && tv.t1 == 0) {
        FinishCategory();
        return;
    }
    if (!m_category) {
        m_category = new TParsedCategory();
        m_category->SetRow(++m_categoryCount);
    }
    if (tv.t1 != 0)
        return;
    switch (tv.t0) {
    case u'N':
        m_category->SetName(tv.value.toString());
        break;
    case u'D':
        m_category->SetDescription(tv.value.toString());
        break;
    case u'I':
        m_category->SetCategoryType(QStringLiteral("I"));
        break;
    case u'E':
        m_category->SetCategoryType(QStringLiteral("E"));
        break;
    case u'B':
        m_category->SetBudget(StrToAmount(tv.value.toString()));
        break;
    case u'T':
        m_category->SetTax(true);
        break;
    case u'R':
        m_category->SetTaxSchedule(tv.value.toString());
        break;
    default:
        break;
    }
}

void QIFReadState::FinishSecurity()
{
    if (m_secOpen && !m_secName.isEmpty() && !m_secTicker.isEmpty())
        AddSecurityByName(m_secName, m_secTicker, m_secType);
    m_secName.clear();
    m_secTicker.clear();
    m_secType.clear();
    m_secOpen = false;
}

void QIFReadState::HandleSecurityLine(const LineParts &tv)
{
    if (tv.t1 != 0)
        return;
    switch (tv.t0) {
    case u'N':
        m_secName = tv.value.toString();
        m_secOpen = true;
        break;
    case u'S':
        m_secTicker = tv.value.toString();
        m_secOpen = true;
        break;
    case u'T':
        m_secType = tv.value.toString();
        m_secOpen = true;
        break;
    case u'^':
        m_secOpen = true;
        FinishSecurity();
        break;
    default:
        break;
    }
}

void QIFReadState::NoteDamage(const QString &what)
{
    if (!m_damaged)
        m_damage = what;
    m_damaged = true;
}

// Damage of the line read last: "line 12 ("!Typ:Bank") " followed by what.
void QIFReadState::NoteLineDamage(const char *what)
{
    if (!m_damaged)
        NoteDamage(LineDamage(what));
}

QString QIFReadState::LineDamage(const char *what) const
{
    constexpr qsizetype kShown = 60;
    const QStringView text = m_line ? TrimView(*m_line) : QStringView();
    QString shown = text.left(kShown).toString();
    if (text.size() > kShown)
        shown += QStringLiteral("...");
    return m_line ? QStringLiteral("line %1 (\"%2\") %3").arg(QString::number(m_lineNumber), shown, QLatin1String(what))
                  : QStringLiteral("a line %1").arg(QLatin1String(what));
}

// What a line's tag tells of the record's shape, before the line is applied: a second date,
// "T" or "U" line means a lost "^" ran two records together; a split part holds one amount.
void QIFReadState::NoteRecordLine(char16_t tag, bool hasValue)
{
    // A line that a record holds once, met again: the "^" between two records was lost.
    const auto again = [this](bool seen) {
        if (seen)
            NoteLineDamage("repeats a line that a transaction holds once: the end of a transaction (\"^\") is lost");
    };
    switch (tag) {
    case u'D':
        again(std::exchange(m_recordDate, true));
        break;
    case u'P':
    case u'L':
    case u'N':
    case u'C':
    case u'M':
    case u'I':
    case u'O': {
        // A record has one payee, category, number or action, cleared mark, memo, price and
        // commission.
        const quint16 bit = quint16(1u << IndexOfChar(u"PLNCMIO", tag));
        again((m_recordSingles & bit) != 0);
        m_recordSingles |= bit;
        break;
    }
    case u'T':
        again(std::exchange(m_recordT, true));
        m_recordAmount |= hasValue; // an empty amount line holds no amount
        break;
    case u'U':
        again(std::exchange(m_recordU, true));
        m_recordAmount |= hasValue;
        break;
    case u'$':
        if (!m_splitPart) {
            m_recordAmount |= hasValue;
            m_recordDollar = true;
        } else if (std::exchange(m_partAmount, true)) {
            NoteLineDamage("is a second amount in one split part: the part's category line is lost");
        } else {
            m_partValue = hasValue;
            m_anyPartValue |= hasValue;
        }
        break;
    case u'Y':
        again((m_recordSingles & 0x100) != 0);
        m_recordSingles |= 0x100;
        m_recordSecurity |= hasValue;
        break;
    case u'Q':
        again((m_recordSingles & 0x200) != 0);
        m_recordSingles |= 0x200;
        m_recordQuantity |= hasValue;
        break;
    default:
        break;
    }
}

// A record of a bank-type list counts as one with or without an amount; an investment
// record whose action moves cash must have one.
void QIFReadState::NoteAmountOfFinishedRecord(const TParsedTransaction *t)
{
    if (m_kind != ListKind::Transaction)
        return;
    if (t->Account() && t->Account()->AccountType() == atcInvestment) {
        if (!m_recordAmount && !m_anyPartValue && ActionNeedsAmount(t->RawInvestmentAction()))
            NoteDamage(QStringLiteral("transaction %1 of the file (\"%2\") has no amount").arg(m_count + 1).arg(
                t->RawInvestmentAction()));
        // A security, or an action line beside a number of shares, tells of a dealing in shares:
        // without an action of QIF's the action line is lost or damaged ("NBuyXYibm4"), and the
        // record would pass for cash.
        const bool actionLine = (m_recordSingles & 4) != 0;
        if ((m_recordSecurity || (m_recordQuantity && actionLine)) && !IsInvestmentAction(t->RawInvestmentAction()))
            NoteDamage(QStringLiteral("transaction %1 of the file (\"%2\") deals in shares without an action that can "
                                      "be read: its \"N\" line is lost or damaged")
                           .arg(m_count + 1)
                           .arg(t->RawInvestmentAction()));
        if (!m_recordQuantity && ActionMovesShares(t->RawInvestmentAction()))
            NoteDamage(QStringLiteral("transaction %1 of the file (\"%2\") has no number of shares: its \"Q\" line is "
                                      "lost or damaged")
                           .arg(m_count + 1)
                           .arg(t->RawInvestmentAction()));
        if (!m_recordSecurity && ActionNeedsSecurity(t->RawInvestmentAction()))
            NoteDamage(QStringLiteral("transaction %1 of the file (\"%2\") names no security: its \"Y\" line is lost")
                           .arg(m_count + 1)
                           .arg(t->RawInvestmentAction()));
        return;
    }
    // A record without "T" or "U" whose split parts carry the amounts has their sum.
    const bool hasAmount = m_recordAmount || m_anyPartValue;
    if (!hasAmount && m_withoutAmount == 0)
        m_firstWithoutAmount = m_count + 1;
    ++(hasAmount ? m_withAmount : m_withoutAmount);
}

void QIFReadState::EndPartWithoutCategory()
{
    if (!m_partValue) {
        // In an investment register a split line is only a part's with its amount.
        NoteDamage(!m_investPartLine.isEmpty()
                       ? m_investPartLine
                       : QStringLiteral("a split part of transaction %1 of the file lost its amount or its category line")
                             .arg(m_count + 1));
        return;
    }
    if (m_partCategory)
        return;
    // The first part without a category line of its own after the record's category line
    // ("L[Mortgage Lender]", "EMortgage Lender", "$-709.85", "SLoan:Interest"...) is the part
    // that category names.
    if (m_record->Split().size() == 1 && m_record->HasCategory()) {
        m_splitPart->SetRawCategory(m_record->RawCategory());
        m_leadingPart = true;
        return;
    }
    ++m_partsWithoutCategory;
}

TParsedTransaction *QIFReadState::NewSplitPart()
{
    const auto addPart = [this] {
        if (!m_record->SplitPart())
            m_record->SetSplitParent(true);
        auto *part = new TParsedTransaction(m_account);
        part->SetDate(m_record->Date());
        part->SetRawDate(m_record->RawDate());
        part->SetYearMissing(m_record->YearMissing());
        part->SetPayee(m_record->Payee());
        m_record->AddSplitTransaction(part); // also marks the part as a split part
        return part;
    };
    // The part before this one ends here: without its amount it lost a line. One without its
    // category line is weighed when the record ends (some programs leave a part uncategorised).
    // A split amount before the first part, after the record's own amount, is such a part with
    // neither category nor memo ("T-5025", "$-5000", "ECommission", "$-25"); before it, it lost
    // its part's category line.
    if (m_kind == ListKind::Transaction) {
        if (m_splitPart) {
            EndPartWithoutCategory();
        } else if (m_recordDollar) {
            if (m_recordAmount && m_record->AmountTransferred() != 0) {
                // After the record's category line ("L[Savings]", "$-253.64", "SMortgage",
                // "$-746.36") the part is the one that category names.
                TParsedTransaction *first = addPart();
                first->SetSplitAmount(m_record->AmountTransferred());
                m_record->SetAmountTransferred(0);
                m_recordDollar = false;
                m_anyPartValue = true;
                m_leadingPart = true;
                if (m_record->HasCategory())
                    first->SetRawCategory(m_record->RawCategory());
                else
                    ++m_partsWithoutCategory;
            } else {
                NoteDamage(
                    QStringLiteral("a split part of transaction %1 of the file lost its amount or its category line")
                        .arg(m_count + 1));
            }
        }
    }
    m_partAmount = m_partCategory = m_partValue = false;
    m_investPartLine.clear();
    return addPart();
}

const QIFReadState::DateResult &QIFReadState::Recognise(const QString &text, int order)
{
    auto it = m_dates.find(text);
    if (it == m_dates.end())
        it = m_dates.emplace(text, DateEntry()).first;
    DateEntry &entry = it->second;
    DateResult &r = entry.byOrder[order];
    if (entry.known[order])
        return r;
    // Whether the text confirms an order by the recogniser's own rule: the confirmed order is
    // parked on a marker meanwhile, and the reader applies what the text shows itself.
    const QString before = TDateHelper::ConfirmedDateFormat();
    static const QString kMarker = QStringLiteral("\x01");
    TDateHelper::SetConfirmedDateFormat(kMarker);
    TDateTime d = 0;
    int used = -1;
    bool ok = false;
    try {
        ok = TDateHelper::ConvertDate(text, d, TDateHelper::GetDefaultDateFormats().at(order), 0, used, &r.yearMissing);
    } catch (...) {
        TDateHelper::SetConfirmedDateFormat(before);
        throw;
    }
    r.confirms = TDateHelper::ConfirmedDateFormat() != kMarker;
    TDateHelper::SetConfirmedDateFormat(before);
    // A recognised date of 0 (29 February of a year without one) is no date either.
    r.ok = ok && d != 0;
    r.date = r.ok ? d : 0;
    r.order = ok ? used : -1;
    entry.known[order] = true;
    return r;
}

namespace {

// A date that starts with a four-digit year ("2013-08-20", "2013/8/15") reads the same in every
// order: it tells nothing of the day/month order of the file's other dates.
bool YearFirst(const QString &text)
{
    int digits = 0;
    while (digits < text.size() && text.at(digits).unicode() >= '0' && text.at(digits).unicode() <= '9')
        ++digits;
    return digits == 4 && digits < text.size();
}

} // namespace

void QIFReadState::SetDateFrom(const QString &value)
{
    const QString text = IndexOfChar(value, u' ') >= 0 ? WithoutBlanks(value) : value;
    const DateResult &r = Recognise(text, m_order);
    if (YearFirst(text)) {
        // Read as it stands; the order in force stays as it is. Alone it shows its own order,
        // as it always did.
        if (r.order >= 0 && !m_orderShown && (r.order != m_order || r.confirms)) {
            m_orderShown = true;
            TDateHelper::SetConfirmedDateFormat(TDateHelper::GetDefaultDateFormats().at(r.order));
        }
    } else if (r.order >= 0 && r.order != m_order) {
        // The text can only be read in another order: that order is the file's from now on,
        // and the dates before it are read again when the file ends. When an earlier date
        // showed the order in force, this record's date is the one that conflicts.
        if (m_orderShown && m_conflictRow == 0) {
            m_conflictRow = m_count + 1;
            m_conflictText = value;
        }
        m_order = r.order;
        m_orderMoved = true;
        m_orderShown = true;
        TDateHelper::SetConfirmedDateFormat(TDateHelper::GetDefaultDateFormats().at(m_order));
    } else if (r.confirms) {
        m_orderShown = true;
        TDateHelper::SetConfirmedDateFormat(TDateHelper::GetDefaultDateFormats().at(r.order));
    }
    // A date that cannot be read stays empty: no date is made up for it.
    m_record->SetDate(r.date);
    m_record->SetYearMissing(r.ok && r.yearMissing);
    if (r.ok && m_kind == ListKind::Transaction) {
        if (!r.yearMissing && !YearFirst(text)) {
            // The digits at the end of a text of nothing but digits and marks are its year.
            qsizetype digits = 0;
            bool plain = true;
            for (const QChar c : text) {
                if (c.unicode() >= '0' && c.unicode() <= '9')
                    ++digits;
                else if (IndexOfChar(u"/'.-", c.unicode()) >= 0)
                    digits = 0;
                else
                    plain = false;
            }
            if (plain && digits == 4) {
                ++m_longYears;
            } else if (plain && digits > 0 && digits < 4 && m_shortYears++ == 0) {
                m_firstShortYear = m_count + 1;
                m_firstShortYearText = value;
            }
        }
    }
}

void QIFReadState::RedateInFinalOrder()
{
    if (!m_orderMoved)
        return;
    for (TParsedAccount *account : m_accounts) {
        bool changed = false;
        for (TParsedTransaction *t : account->Transactions()) {
            const QString &raw = t->RawDate();
            if (raw.isEmpty())
                continue;
            const QString text = IndexOfChar(raw, u' ') >= 0 ? WithoutBlanks(raw) : raw;
            const DateResult &r = Recognise(text, m_order);
            // A date that can only be read in another order than the file's (a file showing
            // both "15/8/13" and "8/15/13") is no date of this file: read in its own order it
            // would put one file in two orders.
            const TDateTime date = r.order == m_order || YearFirst(text) ? r.date : 0;
            if (date != t->Date()) {
                t->SetDate(date);
                if (date == 0)
                    t->SetDateUnreadable(true);
                changed = true;
            }
        }
        if (changed)
            account->RefreshMinMaxDate();
    }
}

void QIFReadState::HandleTransactionLine(const LineParts &tv)
{
    if (!m_account)
        m_account = NewAccount(m_kind == ListKind::Memorized ? QStringLiteral("Memorized(Internal)") : m_fileName);
    if (tv.t0 == u'^' && tv.t1 == 0) {
        FinishRecord();
        return;
    }
    if (!m_record) {
        m_record = new TParsedTransaction(m_account);
        m_splitPart = nullptr;
        ForgetAddresses();
        m_recordDate = m_recordT = m_recordU = m_recordAmount = m_recordDollar = false;
        m_anyPartValue = m_recordSecurity = m_recordQuantity = m_anyPartCategory = false;
        m_partsWithoutCategory = 0;
        m_leadingPart = false;
        m_investPartLine.clear();
        m_recordSingles = 0;
    }
    // Memorised records are no transactions of the file and are not written: their shape is
    // theirs (some writers repeat a line in them).
    // A transaction's type is one of "KC", "KD", "KP", "KI" and "KE": another letter after the
    // "K" is a letter put before a line ("KLFood"), whose value would be lost.
    if (tv.t0 == u'K' && tv.t1 != 0 && IndexOfChar(u"CDPIE", tv.t1) < 0 && m_kind == ListKind::Transaction &&
        !m_damaged && m_strangeLine.isEmpty())
        m_strangeLine = LineDamage("holds a line that no transaction of its list has: a line is damaged or cut");
    if (tv.t1 == 0 && m_kind == ListKind::Transaction) {
        // A letter that no record of the register has is a line damaged, or the rest of a
        // line that a break cut in two: its value would be lost or read as another field.
        // It counts once the record holds a value: text after the last record that holds none
        // (the rest of a character cut short at the end of the file) loses nothing.
        if (!RegisterUsesTag(tv.t0, m_account->AccountType() == atcInvestment) && !m_damaged &&
            m_strangeLine.isEmpty())
            m_strangeLine = LineDamage("holds a line that no transaction of its list has: a line is damaged or cut");
        NoteRecordLine(tv.t0, !TrimView(tv.value).isEmpty());
        // A cleared mark is one character: more is the next line run into it ("CXPPay day"),
        // whose value would be lost.
        if (tv.t0 == u'C' && TrimView(tv.value).size() > 1)
            NoteLineDamage("holds a cleared mark that cannot be read: a line is damaged or run into it");
    }
    TParsedTransaction *t = m_record;
    const QStringView value = tv.value;
    if (tv.t0 == u'K') {
        switch (tv.t1) {
        case u'C':
            t->SetTransType(TQIFParser::CheckTransactionType);
            break;
        case u'D':
            t->SetTransType(TQIFParser::DepositTransactionType);
            break;
        case u'P':
            t->SetTransType(TQIFParser::PaymentTransactionType);
            break;
        case u'I':
            t->SetTransType(TQIFParser::InvestmentTransactionType);
            break;
        case u'E':
            t->SetTransType(TQIFParser::ElectronicPayeeType);
            break;
        default:
            break;
        }
        return;
    }
    if (tv.t0 == u'X') {
        if (tv.t1 == u'A') {
            AppendAddressLine(m_address2, value);
            m_address2Set = true;
            t->SetTouched();
        }
        return;
    }
    switch (tv.t0) {
    case u'D':
        // Records come mostly in date order: the previous record's date text is used again.
        if (m_lastRawDate.isNull() || !SameChars(value, m_lastRawDate))
            m_lastRawDate = Shared(value);
        t->SetRawDate(m_lastRawDate);
        SetDateFrom(m_lastRawDate);
        break;
    case u'M': {
        const QString memo = Part(tv.fullValue);
        t->SetRawMemo(memo);
        t->SetMemo(memo);
        break;
    }
    case u'P': {
        const QString &payee = Shared(value);
        t->SetRawName(payee);
        t->SetPayee(payee);
        break;
    }
    case u'N':
        if (m_account->AccountType() == atcInvestment) {
            const QString &action = Shared(value);
            t->SetInvestmentAction(action);
            t->SetRawInvestmentAction(action);
        } else {
            t->SetCheckNum(Part(value));
        }
        break;
    case u'U':
        if (t->Amount() != 0) {
            AmountOf(tv, false); // the T line's amount stands; a damaged U line is still damage
            break;
        }
        [[fallthrough]];
    case u'T': {
        const double amount = AmountOf(tv);
        if (amount > 0) {
            t->SetAmountIn(amount);
            t->SetAmountOut(0);
        } else {
            t->SetAmountOut(amount == 0 ? 0.0 : -amount);
            t->SetAmountIn(0);
        }
        break;
    }
    case u'A':
        AppendAddressLine(m_address, value);
        m_addressSet = true;
        t->SetTouched();
        break;
    case u'L':
        t->SetRawCategory(Shared(value));
        break;
    case u'C':
        // Nearly every record carries the same mark.
        if (m_lastCleared.isNull() || !SameChars(value, m_lastCleared))
            m_lastCleared = Shared(value);
        t->SetCleared(m_lastCleared);
        break;
    case u'F':
        t->SetReimbursed(Shared(value));
        break;
    case u'Y':
        t->SetSecurityName(Shared(value));
        break;
    case u'I':
        t->SetPrice(AmountOf(tv));
        break;
    case u'Q':
        t->SetQuantity(AmountOf(tv));
        break;
    case u'O':
        t->SetCommission(AmountOf(tv));
        break;
    case u'S':
        // A part ends with its amount: a category line after it starts the next part, also
        // after a part that had none ("EFee", "$-1", "SBank charges", "$-2").
        if (!m_splitPart || m_splitPart->HasCategory() || m_partAmount)
            m_splitPart = NewSplitPart();
        m_splitPart->SetRawCategory(Shared(value));
        m_partCategory = m_anyPartCategory = true;
        NoteInvestmentPartLine();
        t->SetTouched();
        break;
    case u'E': {
        if (!m_splitPart || m_splitPart->HasMemo())
            m_splitPart = NewSplitPart();
        const QString memo = Part(value);
        m_splitPart->SetRawMemo(memo);
        m_splitPart->SetMemo(memo);
        NoteInvestmentPartLine();
        break;
    }
    case u'%':
        AmountOf(tv, false); // a split's percentage, read for its damage only
        break;
    case u'$': {
        const double v = AmountOf(tv);
        if (m_splitPart)
            m_splitPart->SetSplitAmount(v);
        else if (t->Amount() == 0)
            t->SetAmount(v);
        else
            t->SetAmountTransferred(v);
        break;
    }
    default:
        break;
    }
}

// The value of an amount line (T, U, $, O, I, Q, %), read strictly: a lone comma is a thousands
// separator only where it groups (Quicken writes "1,000" in a US file, "6,33735" shares and
// "1.234,56" in a European one). An empty line holds nothing and gives 0. Text that is no amount
// is damage: the first such line is named with its transaction, and the value is 0.
double QIFReadState::AmountOf(const LineParts &tv, bool marksRecord)
{
    QStringView value = TrimView(tv.value);
    if (value.isEmpty())
        return 0;
    if (tv.t0 == u'%' && value.back() == u'%')
        value.chop(1); // "%50%": the percentage with its sign
    double v = 0;
    if (ReadStatementAmount(value, LoneComma::Grouping, v)) {
        if ((tv.t0 == u'T' || tv.t0 == u'U' || tv.t0 == u'$') && m_kind == ListKind::Transaction)
            NoteAmountMarks(value);
        return v;
    }
    // A cleared mark run into the amount ("T42.32CX", a lost line break) is the record's
    // cleared mark, as a "C" line of its own would be.
    if ((tv.t0 == u'T' || tv.t0 == u'U' || tv.t0 == u'$') && value.size() > 2 && value.at(value.size() - 2) == u'C') {
        const char16_t mark = value.back().unicode();
        if ((mark == u'*' || mark == u'X' || mark == u'x' || mark == u'c')
            && ReadStatementAmount(value.chopped(2), LoneComma::Grouping, v)) {
            m_record->SetCleared(Shared(value.last(1)));
            return v;
        }
    }
    if (marksRecord && m_record)
        m_record->SetAmountUnreadable(true);
    if (!m_damaged) {
        const char *what = tv.t0 == u'$' ? (m_splitPart ? "a split amount" : "an amount")
                           : tv.t0 == u'%' ? "a split percentage"
                           : tv.t0 == u'O' ? "a commission"
                           : tv.t0 == u'I' ? "a price"
                           : tv.t0 == u'Q' ? "a quantity"
                                           : "an amount";
        constexpr qsizetype kShown = 60;
        QString line = QChar(tv.t0) + tv.value.left(kShown).toString();
        if (tv.value.size() > kShown)
            line += QStringLiteral("...");
        NoteDamage(QStringLiteral("transaction %1 of the file has %2 that cannot be read (\"%3\")")
                       .arg(QString::number(m_count + 1), QLatin1String(what), line));
    }
    return 0;
}

// Which mark an amount read groups its digits with: a file that groups them with commas
// ("1,234.56") writes no amount with a decimal comma, so one that reads so ("17,03", "-30,") was
// cut short inside its groups.
void QIFReadState::NoteAmountMarks(QStringView value)
{
    // The last comma and the last point, in one pass from the end (most amounts hold neither).
    qsizetype comma = -1, dot = -1;
    for (qsizetype k = value.size(); k-- > 0 && (comma < 0 || dot < 0);) {
        const char16_t c = value.at(k).unicode();
        if (c == u',' && comma < 0)
            comma = k;
        else if (c == u'.' && dot < 0)
            dot = k;
    }
    if (comma < 0)
        return;
    if (dot > comma) {
        m_commaGroups = true;
        return;
    }
    qsizetype digits = 0;
    for (qsizetype k = comma + 1; k < value.size() && value.at(k).unicode() >= '0' && value.at(k).unicode() <= '9'; ++k)
        ++digits;
    if ((dot >= 0 || digits != 3) && m_commaDecimals++ == 0) {
        m_firstCommaDecimal = m_count + 1;
        m_firstCommaDecimalText = value.toString();
    }
}

// A split of one part: the part's category, and its memo where the record has none, are the
// record's own (a split is written with two parts or more). The part goes when the record now
// says all it did; a part of another amount, category or memo stays.
void QIFReadState::TakeSinglePart(TParsedTransaction *t)
{
    TParsedTransaction *part = t->Split().first();
    if (!part)
        return;
    const QString category = part->RawCategory();
    if (t->RawCategory().isEmpty() && !category.isEmpty())
        t->SetRawCategory(category);
    if (t->Memo().isEmpty() && !part->Memo().isEmpty()) {
        t->SetRawMemo(part->RawMemo());
        t->SetMemo(part->Memo());
    }
    if (std::fabs(part->SplitAmount() - t->Amount()) < 0.0005 && t->RawCategory() == category &&
        (part->Memo().isEmpty() || part->Memo() == t->Memo())) {
        delete part; // also takes it out of the split list and the account
        t->SetSplitParent(false);
    }
}

// address := Trim(address + " " + value), in place: address never starts or ends with a
// character <= U+0020, so only the new value needs looking at.
void QIFReadState::AppendAddressLine(QString &address, QStringView value)
{
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1).unicode() <= 0x20)
        --end;
    if (end == 0)
        return;
    if (address.isEmpty()) {
        address = TrimView(value).toString();
        return;
    }
    address.append(u' ');
    address.append(value.first(end));
}

void QIFReadState::FinishRecord()
{
    TParsedTransaction *t = m_record;
    const QString strangeLine = std::exchange(m_strangeLine, QString());
    if (!t)
        return;
    // A record of nothing but such lines loses nothing at the end of the file (the rest of a
    // character cut short there); between records it is a line whose tag was damaged.
    if (!strangeLine.isEmpty() && (t->isTouched() || !m_atEnd))
        NoteDamage(strangeLine);
    if (m_splitPart && m_kind == ListKind::Transaction)
        EndPartWithoutCategory();
    // Parts without a category line are a program's uncategorised parts only where no part of
    // the record has one, and a first part of a bare amount only beside others; either way
    // two or more parts add up to the record's amount. Otherwise a part lost its category line.
    if ((m_partsWithoutCategory > 0 || m_leadingPart) && m_kind == ListKind::Transaction) {
        double sum = 0;
        for (const TParsedTransaction *part : t->Split())
            sum += part->SplitAmount();
        if ((m_partsWithoutCategory > 0 && m_anyPartCategory) || t->Split().size() < 2 || !m_recordAmount ||
            std::llround(sum * 1e6) != std::llround(t->Amount() * 1e6))
            NoteDamage(
                QStringLiteral("a split part of transaction %1 of the file lost its amount or its category line")
                    .arg(m_count + 1));
    }
    m_record = nullptr;
    m_splitPart = nullptr;
    if (m_addressSet)
        t->SetAddress(m_address);
    if (m_address2Set)
        t->SetAddress2(m_address2);
    ForgetAddresses();
    if (!t->isTouched()) {
        delete t;
        return;
    }
    // A record without a date that can be read keeps none (its date text, if any, is kept).
    if (t->Date() == 0)
        t->SetDateUnreadable(true);
    NoteAmountOfFinishedRecord(t);
    // From here on the record is in the model's hands even if a callback fails.
    t->PopulateSecurityByName();
    ++m_count;
    t->SetRow(m_count);
    if (t->SplitParent()) {
        if (m_kind == ListKind::Transaction && !m_recordAmount && m_anyPartValue) {
            // No "T" or "U" line: the record is what its parts add up to (a phone app writes
            // its amounts only in split lines).
            double sum = 0;
            for (const TParsedTransaction *part : t->Split())
                sum += part->SplitAmount();
            t->SetAmount(std::round(sum * 1e6) / 1e6);
        }
        if (t->Split().size() == 1)
            TakeSinglePart(t);
    }
    if (t->SplitParent()) {
        bool anyAmount = false;
        for (const TParsedTransaction *part : t->Split())
            if (part->SplitAmount() != 0) {
                anyAmount = true;
                break;
            }
        if (!anyAmount) {
            // Not a split after all. Freeing a part takes it out of the split list (and out of
            // the account); the parts carry no amount, so nothing is lost.
            const QList<TParsedTransaction *> parts = t->Split();
            for (TParsedTransaction *part : parts)
                delete part;
            t->SetSplitParent(false);
        }
    }
    if (!t->SplitPart() && t->Account()) {
        TParsedAccount *a = t->Account();
        a->SetBalance(a->Balance() + (t->AmountIn() - t->AmountOut()));
        t->SetBalance(a->Balance());
    }
    if (TQIFParser::PayeeAs || TQIFParser::MemoAs || TQIFParser::CheckAs || TQIFParser::CategoryAs)
        RemapTransactionFields(t, TQIFParser::PayeeAs, TQIFParser::MemoAs, TQIFParser::CheckAs,
                               TQIFParser::CategoryAs);
    if (m_kind == ListKind::Memorized) {
        if (m_viewMemorized)
            m_viewMemorized(t);
    } else {
        m_view(t);
    }
}

} // namespace

int TQIFParser::ParseStrings(const QStringList &list, const QString &fileName, const TLoadCallback &loadCallback,
                             const TImportItemCallback &viewCallback,
                             const TImportCategoryItemCallback &viewCategoryCallback,
                             const TImportMemorizedItemCallback &viewMemorizedCallback,
                             const TImportResetCallback &resetCallback, const QString &aDateFormat,
                             const QString &aCurrency, StatementReadOutcome *outcome)
{
    Q_UNUSED(resetCallback);
    TDateHelper::SetPreferredDateFormat(aDateFormat);
    QIFReadState state(FileNamePart(fileName), loadCallback, viewCallback, viewCategoryCallback,
                       viewMemorizedCallback, aDateFormat, aCurrency);
    loadCallback(lmStart, 0);
    try {
        state.Run(list);
    } catch (...) {
        state.DropOpenItems();
        state.FreeEmptyAccount();
        loadCallback(lmFinish, state.Count());
        throw;
    }
    state.FreeEmptyAccount();
    loadCallback(lmFinish, state.Count());
    if (outcome) {
        outcome->statementFound = state.StatementFound();
        outcome->complete = !state.Damaged();
        outcome->damaged = state.Damaged();
        outcome->damage = state.Damage();
        outcome->dateConflictRow = state.DateConflictRow();
        outcome->dateConflictText = state.DateConflictText();
        outcome->dateOrderShown = state.OrderShown();
    }
    return state.Count();
}

int TQIFParser::ParseFile(const QString &fileName, const TLoadCallback &loadCallback,
                          const TImportItemCallback &viewCallback,
                          const TImportCategoryItemCallback &viewCategoryCallback,
                          const TImportMemorizedItemCallback &viewMemorizedCallback,
                          const TImportResetCallback &resetCallback, const QString &aDateFormat,
                          const QString &aCurrency)
{
    try {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray bytes = f.readAll();
        return ParseStrings(StatementFileLines(bytes), fileName, loadCallback, viewCallback, viewCategoryCallback, viewMemorizedCallback,
                            resetCallback, aDateFormat, aCurrency);
    } catch (...) {
        return 0;
    }
}
