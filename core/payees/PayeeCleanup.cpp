#include "core/payees/PayeeCleanup.h"

#include "core/dates/DateHelper.h"
#include "core/text/MatchHelper.h"
#include "core/text/NumberText.h"
#include "core/model/ParsedTransaction.h"
#include "core/text/TextUtils.h"

#include <QVarLengthArray>

#include <array>
#include <cstring>
#include <vector>

QString NormalizePunctuation(const QString &text)
{
    // Most texts hold none of these marks: hand the same (shared) string back without copying.
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    // All three marks are above U+00B6, and nearly every text has no such character: skip
    // plain ASCII four characters at a time, then look at the rest one by one.
    const QChar *p = begin;
    for (; end - p >= 4; p += 4) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0xFF80FF80FF80FF80ull)
            break;
    }
    while (p != end && p->unicode() < 0x00B7)
        ++p;
    for (; p != end; ++p) {
        const char16_t u = p->unicode();
        if (u == 0x00B7 || u == 0x2022 || u == 0x2018)
            break;
    }
    if (p == end)
        return text;
    QString r = text;
    QChar *out = r.data();
    for (qsizetype i = p - begin; i < r.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (u == 0x00B7 || u == 0x2022)
            out[i] = QLatin1Char('-');
        else if (u == 0x2018)
            out[i] = QLatin1Char('\'');
    }
    return r;
}

QString ReplaceNonBreakingSpaces(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == 0x00C2 && i + 1 < text.size() && text.at(i + 1).unicode() == 0x00A0) {
            r += QLatin1Char(' ');
            ++i;
        } else if (u == 0x00A0) {
            r += QLatin1Char(' ');
        } else {
            r += text.at(i);
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Value mapping
// ---------------------------------------------------------------------------------------

QString MapValue(const QString &text, const QStringList &rules, const QString &def, bool valueOnly)
{
    return TValueMap(rules).Map(text, def, valueOnly);
}

TValueMap::TValueMap(const QStringList &rules)
{
    for (const QString &line : rules) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        Rule r;
        r.name = Trim(UpperChars(line.left(eq)));
        r.value = line.mid(eq + 1);
        if (r.name.isEmpty() || r.value.isEmpty())
            continue;
        r.leading = r.name.startsWith(QLatin1Char('*'));
        r.trailing = r.name.endsWith(QLatin1Char('*'));
        if (r.leading)
            r.name.remove(0, 1);
        if (r.trailing && !r.name.isEmpty())
            r.name.chop(1);
        const bool matchesAll = r.name.isEmpty();
        m_rules.push_back(std::move(r));
        if (matchesAll)
            break; // no later rule is ever reached
    }
}

bool TValueMap::TryMap(const QString &text, bool valueOnly, QString &result) const
{
    if (m_rules.empty())
        return false;
    const QString upper = UpperChars(text);
    for (const Rule &r : m_rules) {
        if (r.name.isEmpty()) {
            result = r.value;
            return true;
        }
        const int p = Pos(r.name, upper);
        if (p == 0)
            continue;
        if (valueOnly || (r.leading && r.trailing))
            result = r.value;
        // The splice always works on the text in which the name was found.
        else if (r.leading)
            result = r.value + CopyFrom(text, p + int(r.name.size()));
        else if (r.trailing)
            result = Copy(text, 1, p - 1) + r.value;
        else
            result = Copy(text, 1, p - 1) + r.value + CopyFrom(text, p + int(r.name.size()));
        return true;
    }
    return false;
}

QString TValueMap::Map(const QString &text, const QString &def, bool valueOnly) const
{
    QString result;
    return TryMap(text, valueOnly, result) ? result : def;
}

// ---------------------------------------------------------------------------------------
// Payee clean-up
// ---------------------------------------------------------------------------------------

namespace {

// Cleaning a payee looks for dates in it; that must not change how the statement's own dates
// are read, so the confirmed day/month order is put back afterwards.
class ConfirmedOrderKeeper
{
public:
    ConfirmedOrderKeeper() : m_saved(TDateHelper::ConfirmedDateFormat()) {}
    ~ConfirmedOrderKeeper() { TDateHelper::SetConfirmedDateFormat(m_saved); }
    ConfirmedOrderKeeper(const ConfirmedOrderKeeper &) = delete;
    ConfirmedOrderKeeper &operator=(const ConfirmedOrderKeeper &) = delete;

private:
    QString m_saved;
};

// text with every character case-folded as a case-insensitive search compares it: ASCII
// letters lowered, other characters folded one by one (so that, for example, the Kelvin sign
// matches "k"). Same length as text, so a position in one is the same position in the other.
QString FoldedCopy(const QString &text)
{
    QString folded(text.size(), Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t u = in[k];
        if (u < 0x80)
            out[k] = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
        else
            out[k] = char16_t(QChar::toCaseFolded(char32_t(u)));
    }
    return folded;
}

// A list of words (each at least two characters, all ASCII) indexed once by their first two
// characters, so that the first position of every word in a text is found in one pass over
// the text, and without allocating anything for it.
class WordStarts
{
public:
    static constexpr qsizetype MaxWords = 128;
    using Positions = std::array<qsizetype, MaxWords>;

    explicit WordStarts(const QStringList &words) : m_words(words), m_begin(Buckets + 1, 0)
    {
        Q_ASSERT(words.size() <= MaxWords);
        m_words = m_words.mid(0, MaxWords);
        // Counting sort of the word numbers by bucket; within a bucket in list order.
        for (const QString &w : std::as_const(m_words))
            ++m_begin[Bucket(w) + 1];
        for (size_t b = 1; b < m_begin.size(); ++b)
            m_begin[b] += m_begin[b - 1];
        m_ids.resize(size_t(m_words.size()));
        std::vector<quint16> next(m_begin.begin(), m_begin.end() - 1);
        for (int w = 0; w < m_words.size(); ++w)
            m_ids[next[Bucket(m_words.at(w))]++] = quint8(w);
    }

    const QStringList &Words() const { return m_words; }

    // The first position of every word in text, -1 for a word that does not occur.
    void FirstPositions(QStringView text, Positions &first) const
    {
        first.fill(-1);
        qsizetype missing = m_words.size();
        for (qsizetype k = 0; k + 1 < text.size() && missing > 0; ++k) {
            const char16_t a = text[k].unicode();
            const char16_t b = text[k + 1].unicode();
            if (a >= 128 || b >= 128)
                continue;
            const size_t bucket = size_t(a * 128 + b);
            for (quint16 i = m_begin[bucket]; i < m_begin[bucket + 1]; ++i) {
                const int w = m_ids[i];
                if (first[size_t(w)] < 0 && text.mid(k).startsWith(m_words.at(w))) {
                    first[size_t(w)] = k;
                    --missing;
                }
            }
        }
    }

private:
    static constexpr size_t Buckets = 128 * 128;
    static size_t Bucket(const QString &word) { return size_t(word.at(0).unicode() * 128 + word.at(1).unicode()); }

    QStringList m_words;
    std::vector<quint16> m_begin; // bucket b holds m_ids[m_begin[b] .. m_begin[b + 1])
    std::vector<quint8> m_ids;
};

// The phrases of a clean-up step prepared for FoldedText: lower-cased, those of two characters
// or more once each and indexed, and the length of the longest.
struct PhraseSet {
    explicit PhraseSet(const std::vector<const char *> &phrases) : needles(Needles(phrases, width)) {}

    qsizetype width = 0;
    WordStarts needles;

private:
    static QStringList Needles(const std::vector<const char *> &phrases, qsizetype &width)
    {
        QStringList list;
        for (const char *phrase : phrases) {
            const QString needle = QString::fromLatin1(phrase).toLower();
            width = qMax(width, needle.size());
            if (needle.size() >= 2 && !list.contains(needle))
                list.append(needle);
        }
        return list;
    }
};

// A text under clean-up together with its case-folded copy, so that the many phrases removed
// from it are found without folding the whole text again for each of them.
//
// Most phrases do not occur in a given text at all, and a long text would be read once for
// each of them. So the phrases to come are looked for all at once in the text as it is at the
// start; after that, a phrase can only appear where a removal joined two pieces of text. The
// text around every such join (as wide as the longest phrase on either side) is kept, and a
// phrase found neither at the start nor near a join cannot occur: it is not searched for.
class FoldedText
{
public:
    // phrases: every phrase that RemoveEvery will be asked for.
    FoldedText(const QString &text, const PhraseSet &phrases)
        : m_text(text), m_folded(FoldedCopy(text)), m_width(phrases.width)
    {
        WordStarts::Positions first;
        phrases.needles.FirstPositions(m_folded, first);
        const QStringList &needles = phrases.needles.Words();
        for (qsizetype k = 0; k < needles.size(); ++k)
            if (first[size_t(k)] >= 0)
                m_present.append(needles.at(k));
    }

    // Removes every occurrence of phrase (ASCII), case ignored, left to right and without
    // overlaps; an occurrence that only forms where another was taken out stays.
    void RemoveEvery(QLatin1StringView phrase)
    {
        const LowerCase lowered(phrase);
        const QStringView needle = lowered.View();
        const qsizetype len = needle.size();
        if (len == 0 || !MayOccur(needle))
            return;
        qsizetype hit = QStringView(m_folded).indexOf(needle);
        if (hit < 0)
            return;
        const qsizetype n = m_folded.size();
        QChar *text = m_text.data();
        QChar *folded = m_folded.data();
        std::vector<qsizetype> joins;
        qsizetype dst = hit;
        qsizetype src = hit + len;
        while (true) {
            joins.push_back(dst);
            if (src >= n)
                break;
            // Only the part before src has been written to, so the search reads the text as it was.
            qsizetype next = QStringView(m_folded).indexOf(needle, src);
            if (next < 0)
                next = n;
            std::memmove(text + dst, text + src, size_t(next - src) * sizeof(QChar));
            std::memmove(folded + dst, folded + src, size_t(next - src) * sizeof(QChar));
            dst += next - src;
            if (next == n)
                break;
            src = next + len;
        }
        m_text.truncate(dst);
        m_folded.truncate(dst);
        KeepJoins(joins);
    }

    bool Contains(QLatin1StringView phrase) const
    {
        const LowerCase lowered(phrase);
        return MayOccur(lowered.View()) && m_folded.contains(lowered.View());
    }
    const QString &Text() const { return m_text; }

private:
    // A phrase in lower case, as QString::toLower gives it, without allocating for a short one.
    class LowerCase
    {
    public:
        explicit LowerCase(QLatin1StringView phrase) : m_chars(phrase.size())
        {
            for (qsizetype k = 0; k < phrase.size(); ++k)
                m_chars[k] = QChar::fromLatin1(phrase.at(k).toLatin1()).toLower().unicode();
        }
        QStringView View() const { return QStringView(m_chars.constData(), m_chars.size()); }

    private:
        QVarLengthArray<char16_t, 64> m_chars;
    };

    bool MayOccur(QStringView needle) const
    {
        return needle.size() < 2 || m_joinsUnknown || m_present.contains(needle) || m_nearJoins.contains(needle);
    }

    // Keeps the text around each join (positions in the text as it is now). Once that grows
    // to a good part of the text, checking it would cost about as much as searching the text
    // itself, and every phrase is searched for from then on.
    void KeepJoins(const std::vector<qsizetype> &joins)
    {
        if (m_joinsUnknown)
            return;
        const qsizetype n = m_folded.size();
        qsizetype k = 0;
        while (k < qsizetype(joins.size())) {
            const qsizetype from = qMax<qsizetype>(0, joins[size_t(k)] - m_width);
            qsizetype to = qMin(n, joins[size_t(k)] + m_width);
            while (k + 1 < qsizetype(joins.size()) && joins[size_t(k + 1)] - m_width <= to) {
                ++k;
                to = qMin(n, joins[size_t(k)] + m_width);
            }
            ++k;
            m_nearJoins.append(QStringView(m_folded).mid(from, to - from));
            m_nearJoins.append(QChar(0xFFFF)); // no phrase runs across two pieces
            if (m_nearJoins.size() > n / 4 + 4096) {
                m_joinsUnknown = true;
                m_nearJoins.clear();
                return;
            }
        }
    }

    QString m_text;
    QString m_folded;
    qsizetype m_width = 0;     // the longest phrase
    QStringList m_present;     // phrases that occur in the text as it was at the start
    QString m_nearJoins;       // the text around the joins, pieces separated by U+FFFF
    bool m_joinsUnknown = false;
};

const QStringList &CodeWordList()
{
    static const QStringList words{
        "REF NO", "PURCHASE-VISA", "VISA DDA PUR AUT", "VISA DDA REF AUT", "VISA DDA PUR", "VISA DDA REF",
        "ACH DEPOSIT", "ACH DEBITT", "TELLER DEPOSIT", "MOBILE DEPOSIT", "CASH WITHDRAWAL", "DDA WITHDRAW AUT",
        "DDA PURCHASE AUT", "VISA DEBIT AUTHORIZATION EXPIRED", "VISA DEBIT AUTHORIZATION", "VISA DEBIT PURCHASE",
        "VISA DEBIT AUTH REVERSAL EXPIRED", "ONLINE BANKING PAYMENT", "ONLINE BANKING INTERAC PURCHASE",
        "ONLINE BANKING PURCHASE", "ONLINE BANKING 3RD PARTY DEPOSIT", "ONLINE BANKING THIRD PARTY DEPOSIT",
        "CONTACTLESS INTERAC PURCHASE", "INTERAC PURCHASE", "DEBIT CARD PURCHASE, AUT", "DEBIT CARD PAYMENT, AUT",
        "DEBIT CARD PURCHASE", "PENDING DEBIT PIN PURCHASE", "PENDING MOBILE WALLET AUTHORIZATION",
        "PENDING MOBILE WALLET PURCHASE", "MOBILE PURCHASE SIGN BASED", "MOBILE PURCHASE", "DEBIT POS, AUT",
        "DIRECT DEPOSIT", "RETURNED MERCHANDISE", "POS PURCHASE RECORD NO", "POS PURCHASE W/PIN RECORD NO",
        "POS PURCHASE", "CHECK CRD PURCHASE", "RECURRING CARD PURCHASE", "CARD PURCHASE RETURN", "CARD PURCHASE",
        "PAYPAL TRANSFER", "ONLINE TRANSFER FROM", "ONLINE TRANSFER TO", "ONLINE TRANSFER", "ONLINE PURCHASE",
        "RECURRING TRANSFER FROM", "RECURRING TRANSFER TO", "ONLINE WIRE TRANSFER VIA", "KARTU DEBIT",
        "TRSF E-BANKING DB", "REF. NO.", "ABM DEPOSIT", "ABM WITHDRAWAL", "XXXXXX", "DBT CRD", "CARD NO", "DEPOSIT",
        "MACH ID", "CHECKCARD", "NO.", "AUT", "AT ", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP",
        "OCT", "NOV", "DEC", "EUR", "MYR", "GBP", "KRW", "USD", "AUD", "?MCC=", "REF"};
    return words;
}

const QStringList &CheckWords()
{
    static const QStringList words{"CHECK", "CHEQUE", "CHQ", "CHK"};
    return words;
}

bool IsAsciiDigitChar(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Where the code that follows a code word ends: digits, separators, a time such as 10:30P, a
// code such as X123. first is the position right after the word; first itself when nothing
// of the kind follows.
qsizetype CodeEnd(const QString &r, qsizetype first)
{
    const qsizetype n = r.size();
    qsizetype p = first;
    while (p < n) {
        const QChar c = r.at(p);
        const char16_t u = c.unicode();
        bool code = u == ' ' || u == '#' || u == ',' || u == '-' || u == '.' || u == '/' || u == ':'
                    || IsAsciiDigitChar(c);
        if (!code && p > first) {
            const QChar before = r.at(p - 1);
            const bool hasNext = p + 1 < n;
            if ((u == 'A' || u == 'P' || u == 'a' || u == 'p') && before != QLatin1Char(' ') && hasNext
                && r.at(p + 1) == QLatin1Char(' '))
                code = true;
            else if (IsAsciiLetter(c) && before == QLatin1Char(' ') && hasNext && IsAsciiDigitChar(r.at(p + 1)))
                code = true;
        }
        if (!code)
            break;
        ++p;
    }
    return p;
}

// Each code word of the list, in list order, loses its first occurrence in r (its ASCII
// letters compared upper-cased) together with the code that follows it; both become one
// blank. A code word with nothing of the kind after it stays ("JAN" in JANE).
//
// The words are looked for all at once, and only a removal makes a later word's position
// unknown again: its first occurrence may have been cut, or a new one may run across the
// blank put in. Everything else keeps its place, shifted by what was cut out.
void RemoveCodeWords(QString &r)
{
    static const WordStarts index(PayeeCodeWords());
    const QStringList &words = index.Words();
    QString upper = UpperAscii(r);
    WordStarts::Positions first;
    index.FirstPositions(upper, first);
    for (qsizetype k = 0; k < words.size(); ++k) {
        const qsizetype i = first[size_t(k)];
        if (i < 0)
            continue;
        qsizetype p = CodeEnd(r, i + words.at(k).size());
        if (p == i + words.at(k).size())
            continue;
        if (QStringView(r).mid(p, 3) == QLatin1String("AT "))
            p += 3;
        r.replace(i, p - i, QLatin1Char(' '));
        upper.replace(i, p - i, QLatin1Char(' '));
        const QStringView now(upper);
        for (qsizetype j = k + 1; j < words.size(); ++j) {
            const QString &word = words.at(j);
            const qsizetype len = word.size();
            qsizetype &f = first[size_t(j)];
            if (f >= 0 && f + len <= i)
                continue; // wholly before the cut: unchanged
            const qsizetype before = f;
            f = -1;
            for (qsizetype s = qMax<qsizetype>(0, i - len + 1); s <= i; ++s) {
                if (now.mid(s).startsWith(word)) {
                    f = s;
                    break;
                }
            }
            if (f >= 0)
                continue;
            if (before >= p)
                f = before - (p - i) + 1; // wholly after the cut: shifted
            else if (before >= 0)
                f = now.indexOf(word, i + 1); // cut: the next one after the blank
        }
    }
}

bool IsRunChar(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || IsAsciiDigitChar(c);
}

// Deletes numbers (three characters or more, or at the very end) after the first word.
// The characters up to the first blank or "," stay. After it a run starts at a "-", "/" or
// digit and reaches the last such character before the next blank or "," (letters inside
// belong to it); it goes when it spans three characters or more or reaches the end of the
// text. One pass: what is kept is copied once.
QString RemoveNumbersAfterFirstWord(const QString &r)
{
    const auto isDelimiter = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char(','); };
    const qsizetype n = r.size();
    qsizetype firstDelimiter = 0;
    while (firstDelimiter < n && !isDelimiter(r.at(firstDelimiter)))
        ++firstDelimiter;
    if (firstDelimiter == n)
        return r;
    QString out;
    qsizetype kept = 0; // r[kept, i) is still to be copied
    qsizetype i = firstDelimiter + 1;
    while (i < n) {
        while (i < n && !IsRunChar(r.at(i)))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        qsizetype end = start;
        while (end < n && !isDelimiter(r.at(end)))
            ++end;
        qsizetype last = end - 1;
        while (last > start && !IsRunChar(r.at(last)))
            --last;
        if (end >= n || last - start >= 2) {
            if (out.isNull())
                out.reserve(n);
            out.append(QStringView(r).mid(kept, start - kept));
            kept = last + 1;
        }
        i = end;
    }
    if (kept == 0)
        return r;
    out.append(QStringView(r).mid(kept));
    return out;
}

} // namespace

const QStringList &PayeeCodeWords()
{
    return CodeWordList();
}

const std::vector<const char *> &PayeeBankPhrases()
{
    static const std::vector<const char *> phrases{"On-line Banking bill payment to",
                                     "DIRECT DEBIT PAYMENT TO",
                                     "BILL PAYMENT TO",
                                     "TRANSFER REFERENCE",
                                     "CARD PAYMENT TO",
                                     "BILL PAYMENT VIA FASTER PAYMENT TO",
                                     "Direct Debit to",
                                     "Credit Payment to",
                                     "Debit Card Purchase at",
                                     "Debit Card Purchase,",
                                     "Online Bill Payment,"};;
    return phrases;
}

const std::vector<const char *> &PayeeCleanUpPhrases()
{
    static const std::vector<const char *> phrases{"*",
                                     "VISA DDA REF AUT",
                                     "VISA DDA PUR AUT",
                                     "VISA DDA PUR",
                                     "DDA PURCHASE AUT",
                                     "DDA WITHDRAW AUT",
                                     "DDA WITHDRAW",
                                     "DDA PURCHASE",
                                     "CCD DEBIT",
                                     "WITHDRAWAL DEBIT CARD VISA CHECK",
                                     "RECURRING WITHDRAWAL",
                                     "CCD DEPOSIT",
                                     "CCD DEBIT",
                                     "ACH DEBIT",
                                     "ACH CREDIT",
                                     "POS DEBIT",
                                     "ACH ELECTRONIC DEBIT",
                                     "ACH ELECTRONIC CREDIT",
                                     "Bill Payment",
                                     "Incoming wire Transfer",
                                     "Incoming Wire Transactions",
                                     "Wire From",
                                     "ELECTRONIC PMT-WEB",
                                     "eTransfer Debit",
                                     "Store Purchase",
                                     "DEBIT CARD PURCHASE",
                                     "CARD PURCHASE RETURN",
                                     "CARD PURCHASE",
                                     "DEBIT PIN PURCHASE",
                                     "ACH PMT",
                                     "Pending DEBIT PURCHASE",
                                     "DIRECT DEBIT",
                                     "PENDING AUTHORIZATION",
                                     "PENDING DEBIT PIN PURCHASE",
                                     "PENDING PIN PURCHASE",
                                     "PENDING MOBILE WALLET AUTHORIZATION",
                                     "ACB CREDIT",
                                     "IBANK PAYMENT TO ABSA BANK",
                                     "LOAN PAYMENT",
                                     "CREDIT TRANSFER",
                                     "PAYMENT RECEIVED",
                                     "PAYMENT FROM",
                                     "PAYMENT TO",
                                     "CHECKCARD",
                                     "CKCD",
                                     "XXXX",
                                     "DEBIT",
                                     "CARD"};
    return phrases;
}

QString RemoveBankPhrases(const QString &text)
{
    const std::vector<const char *> &phrases = PayeeBankPhrases();
    static const PhraseSet prepared(phrases);
    FoldedText folded(text, prepared);
    for (const char *phrase : phrases)
        folded.RemoveEvery(QLatin1StringView(phrase));
    QString t = folded.Text();
    t.remove(QLatin1Char('^'));
    t.replace(QLatin1Char('#'), QLatin1Char(' '));
    t = Trim(t);

    const ConfirmedOrderKeeper keeper;
    const int blank = Pos(QStringLiteral(" "), t);
    if (blank > 8 && TDateHelper::IsDate(Copy(t, 1, blank - 1)))
        t = CopyFrom(t, blank + 1);
    const qsizetype n = t.size();
    if (n >= 12 && t.at(n - 11) == QLatin1Char(' ') && TDateHelper::IsDate(t.right(10)))
        t = t.left(n - 11);
    return Trim(t);
}

QString ExtractPayee(const QString &text)
{
    QString r = RemoveBankPhrases(NormalizePunctuation(text));
    if (r.isEmpty())
        return text;
    QString fallback = UpperAscii(text.left(15)).startsWith(QLatin1String("LOAN PAYMENT NO")) ? text : r;

    RemoveCodeWords(r);
    r = Trim(r);
    if (r.isEmpty())
        r = fallback;
    fallback = r;

    const std::vector<const char *> &phrases = PayeeCleanUpPhrases();
    static const std::vector<const char *> lastPhrases{"PURCHASE", "OUTWARD", "INWARD", "RECEIVED", ")))"};
    static const std::vector<const char *> allPhrases = [] {
        std::vector<const char *> all = PayeeCleanUpPhrases();
        all.insert(all.end(), lastPhrases.begin(), lastPhrases.end());
        return all;
    }();
    static const PhraseSet prepared(allPhrases);
    FoldedText folded(r, prepared);
    r.clear();
    for (const char *phrase : phrases)
        folded.RemoveEvery(QLatin1StringView(phrase));
    // "PURCHASE" goes unless the text holds "PURCHASES" in the loose sense of a match; where it
    // does not occur at all there is nothing to remove and the match need not be made.
    if (folded.Contains(QLatin1StringView("PURCHASE"))
        && !TMatchHelper::Match(folded.Text(), QStringLiteral("PURCHASES"), false, false, QString()))
        folded.RemoveEvery(QLatin1StringView("PURCHASE"));
    for (const char *phrase : {"OUTWARD", "INWARD", "RECEIVED", ")))"})
        folded.RemoveEvery(QLatin1StringView(phrase));
    r = Trim(folded.Text());
    if (r.isEmpty())
        r = fallback;
    fallback = r;

    if (r.startsWith(QLatin1String("AT ")))
        r.remove(0, 3);
    if (r.startsWith(QLatin1Char(',')))
        r.remove(0, 1);
    r = RemoveNumbersAfterFirstWord(r);
    r.replace(QLatin1Char(','), QLatin1Char(' '));
    r = Trim(r);
    qsizetype dashes = 0;
    while (dashes < r.size() && r.at(dashes) == QLatin1Char('-'))
        ++dashes;
    r.remove(0, dashes);
    r = CollapseBlankRuns(r);
    r = Trim(r);
    if (r.endsWith(QLatin1Char('-')))
        r.chop(1);
    r = Trim(r);
    if (r.isEmpty())
        r = fallback;
    return r;
}

QString StripPayeeMarks(const QString &text)
{
    QString r = Trim(text);
    r.remove(QLatin1Char('*'));
    r.remove(QLatin1String(" T"), Qt::CaseInsensitive);
    for (const QChar c : {QChar('^'), QChar('<'), QChar('>'), QChar('|'), QChar(0x2022)})
        r.remove(c);
    return Trim(r);
}

QString ExtractCheckNumber(const QString &text)
{
    QString s = UpperAscii(text);
    if (s.contains(QLatin1String(" FOR CHE")))
        return QString();
    for (const char *mark : {"NUMBER", "NBR", "NUM", "NO", ".", ",", "#", ":", "-", "/"})
        s.replace(QLatin1String(mark), QLatin1String(" "));
    const int length = static_cast<int>(s.size());
    QString result;
    for (const QString &word : CheckWords()) {
        const int b = Pos(word, s);
        if (b == 0)
            continue;
        s = Trim(Copy(s, b + static_cast<int>(word.size()), length));
        const int blank = Pos(QStringLiteral(" "), s);
        result = blank > 0 ? Copy(s, 1, blank - 1) : s;
        double number = 0;
        if (TryParseNumber(result, QLatin1Char('.'), number) && number != 0)
            break;
        result.clear();
    }
    return StripPayeeMarks(result);
}

// ---------------------------------------------------------------------------------------
// Field remapping
// ---------------------------------------------------------------------------------------

void RemapTransactionFields(TParsedTransaction *T, quint8 PayeeAs, quint8 MemoAs, quint8 CheckAs, quint8 CategoryAs)
{
    if (!T)
        return;
    const QString check = T->CheckNum();
    const QString memo = T->Memo();
    const QString payee = T->Payee();
    const QString category = T->RawCategory();
    const auto valueOf = [&](quint8 code) -> QString {
        switch (code) {
        case rfCheck:
            return check;
        case rfMemo:
            return memo;
        case rfPayee:
            return payee;
        case rfCategory:
            return category;
        default:
            return QString();
        }
    };
    const auto applies = [](quint8 code) { return code >= rfCheck && code <= rfEmpty; };
    if (applies(PayeeAs))
        T->SetPayee(valueOf(PayeeAs));
    if (applies(MemoAs))
        T->SetMemo(valueOf(MemoAs));
    if (applies(CheckAs))
        T->SetCheckNum(valueOf(CheckAs));
    if (applies(CategoryAs))
        T->SetRawCategory(valueOf(CategoryAs));
}
