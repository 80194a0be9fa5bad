// The payee clean-up works in place and in few passes so that a huge memo stays fast. This
// checks it against the plain form it replaced (every step a fresh pass over the whole text,
// kept here as the reference) on many generated descriptions.

#include "tests/core/dates/DateTestFixture.h"

#include "core/dates/DateHelper.h"
#include "core/payees/PayeeCleanup.h"
#include "core/text/MatchHelper.h"
#include "core/text/TextUtils.h"

#include <QRandomGenerator>

namespace {

namespace reference {

// Saves the confirmed date order when it is built and puts it back when it is destroyed. Copying
// is deleted so that only one object restores a given saved value.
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

// Removes every occurrence of the phrase, ignoring case, in one call. An empty phrase leaves the
// text as it is.
QString RemoveEveryText(QString s, const QString &phrase)
{
    if (!phrase.isEmpty())
        s.remove(phrase, Qt::CaseInsensitive);
    return s;
}


// Counts only ASCII 0 to 9 as digits, so other Unicode digits in the generated pieces stay
// ordinary characters.
bool IsAsciiDigitChar(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Looks only for the first occurrence of the word in the upper-cased text. It then extends over
// the code that follows and replaces the word and code with one space. With no code after it, the
// text is returned unchanged, so "JANE DOE" keeps "JANE". Example: in "POS PURCHASE 10:30P AT
// WALMART", the run after "POS PURCHASE" is " 10:30P ". The following "AT " is skipped too, giving
// " WALMART".
QString RemoveCodeWord(const QString &r, const QString &word)
{
    const qsizetype i = UpperAscii(r).indexOf(word);
    if (i < 0)
        return r;
    const qsizetype n = r.size();
    const qsizetype first = i + word.size();
    qsizetype p = first;
    while (p < n) {
        const QChar c = r.at(p);
        const char16_t u = c.unicode();
        bool code = u == ' ' || u == '#' || u == ',' || u == '-' || u == '.' || u == '/' || u == ':'
                    || IsAsciiDigitChar(c);
        // The two letter rules apply only once the run has begun. The first one takes an a/p that
        // ends a time, as in "10:30P ". The second takes a letter after a space when a digit
        // follows, as in " X123".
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
    // Nothing code-like directly follows the word, so the word stays.
    if (p == first)
        return r;
    // This check is case-sensitive, so a lower-case "at " after the code stays.
    if (r.mid(p, 3) == QLatin1String("AT "))
        p += 3;
    return r.left(i) + QLatin1Char(' ') + r.mid(p);
}

bool IsRunChar(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || IsAsciiDigitChar(c);
}

// Leaves the first word alone and removes numeric runs after it. A run starts at a digit, '-' or
// '/' and is cut back to its last such character. It is removed when it spans at least three
// characters or belongs to the last word. Example: in "SHELL OIL 12 MAIN ST", "12" spans two
// characters and is not last, so it stays.
QString RemoveNumbersAfterFirstWord(QString r)
{
    qsizetype firstDelimiter = -1;
    for (qsizetype k = 0; k < r.size(); ++k) {
        if (r.at(k) == QLatin1Char(' ') || r.at(k) == QLatin1Char(',')) {
            firstDelimiter = k;
            break;
        }
    }
    // A text with no space or comma is one word and is never changed.
    if (firstDelimiter < 0)
        return r;
    qsizetype i = firstDelimiter + 1;
    while (i < r.size()) {
        while (i < r.size() && !IsRunChar(r.at(i)))
            ++i;
        if (i >= r.size())
            break;
        const qsizetype start = i;
        qsizetype end = start;
        while (end < r.size() && r.at(end) != QLatin1Char(' ') && r.at(end) != QLatin1Char(','))
            ++end;
        qsizetype last = end - 1;
        while (last > start && !IsRunChar(r.at(last)))
            --last;
        if (end >= r.size() || last - start >= 2) {
            // Letters after the run's last digit stay, and scanning resumes at the same index over
            // what follows.
            r.remove(start, last - start + 1);
            i = start;
        } else {
            i = end;
        }
    }
    return r;
}

// Removes each bank phrase in list order over the whole text, drops '^' and turns '#' into a
// space. It then strips one leading date and one trailing date. The leading date is a first word
// of at least eight characters, as in "1/2/2020 SHOP". The trailing date is exactly the last ten
// characters after a space, as in "BALANCE 12/31/2020".
QString PlainRemoveBankPhrases(const QString &text)
{

    QString t = text;
    for (const char *phrase : PayeeBankPhrases())
        t = RemoveEveryText(t, QString::fromLatin1(phrase));
    t.remove(QLatin1Char('^'));
    t.replace(QLatin1Char('#'), QLatin1Char(' '));
    t = Trim(t);

    // Keeps both IsDate calls from leaving a newly confirmed date order behind.
    const ConfirmedOrderKeeper keeper;
    const int blank = Pos(QStringLiteral(" "), t);
    if (blank > 8 && TDateHelper::IsDate(Copy(t, 1, blank - 1)))
        t = CopyFrom(t, blank + 1);
    const qsizetype n = t.size();
    if (n >= 12 && t.at(n - 11) == QLatin1Char(' ') && TDateHelper::IsDate(t.right(10)))
        t = t.left(n - 11);
    return Trim(t);
}

// Runs the clean-up in stages, and a stage that empties the text falls back to the previous
// stage's result. If bank-phrase removal alone empties it, the original text is returned
// unnormalised. For texts starting "LOAN PAYMENT NO", the first fallback is the whole original
// text.
QString PlainExtractPayee(const QString &text)
{
    QString r = PlainRemoveBankPhrases(NormalizePunctuation(text));
    if (r.isEmpty())
        return text;
    QString fallback = UpperAscii(text).startsWith(QLatin1String("LOAN PAYMENT NO")) ? text : r;

    // Each code word acts only on its first occurrence, in list order, on the text left by the
    // words before it.
    for (const QString &word : PayeeCodeWords())
        r = RemoveCodeWord(r, word);
    r = Trim(r);
    if (r.isEmpty())
        r = fallback;
    fallback = r;

    const std::vector<const char *> &phrases = PayeeCleanUpPhrases();
    for (const char *phrase : phrases)
        r = RemoveEveryText(r, QString::fromLatin1(phrase));
    // Keeps "PURCHASE" whenever "PURCHASES" matches, so "AMAZON PURCHASES" stays whole.
    if (!TMatchHelper::Match(r, QStringLiteral("PURCHASES"), false, false, QString()))
        r = RemoveEveryText(r, QStringLiteral("PURCHASE"));
    for (const char *phrase : {"OUTWARD", "INWARD", "RECEIVED", ")))"})
        r = RemoveEveryText(r, QString::fromLatin1(phrase));
    r = Trim(r);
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
    while (r.startsWith(QLatin1Char('-')))
        r.remove(0, 1);
    // Repeats until no double space is left, since one replace pass can leave runs of three or
    // more spaces only partly collapsed.
    while (r.contains(QLatin1String("  ")))
        r.replace(QLatin1String("  "), QLatin1String(" "));
    r = Trim(r);
    if (r.endsWith(QLatin1Char('-')))
        r.chop(1);
    r = Trim(r);
    if (r.isEmpty())
        r = fallback;
    return r;
}

} // namespace reference

// Pieces of bank descriptions: phrases and code words in several spellings, codes, dates,
// times, separators, characters whose case folding is not plain ASCII, and parts of phrases.
const char *const Pieces[] = {
    "POS PURCHASE", "pos purchase", "Purchase", "PURCHASES", "pur-chases", "REF NO", "Ref", "REF. NO.", "NO.", "AUT",
    "AT", "AT ", "at", "JAN", "JANE", "FEB", "DEC", "EUR", "USD", "?MCC=", "XXXXXX", "XXXX", "xxxx", "CHECKCARD",
    "CKCD", "DEBIT", "Debit Card Purchase,", "DEBIT CARD PURCHASE", "CARD", "CARD PURCHASE RETURN", "ACH DEBIT",
    "ACH DEPOSIT", "ONLINE TRANSFER TO", "ONLINE TRANSFER", "BILL PAYMENT TO", "Direct Debit to", "PAYMENT TO",
    "PAYMENT FROM", "LOAN PAYMENT", "LOAN PAYMENT NO", "payment s", "OUTWARD", "INWARD", "RECEIVED", ")))", ")",
    "*", "**", "^", "#", "#0553", ",", ", ", "-", "--", "/", ":", ".", " ", "  ", "   ", "1", "12", "123", "1234",
    "866-579-7172", "0105", "57444", "10:30P", "10:30a", "X123", "x9", "A", "P", "01/02/2024", "2024-03-05",
    "12/31/2023", "31.12.2023", "20240305", "CORNER", "CAFE", "SPRINGFIELD", "JOHN", "SMITH", "Fuel", "Stop",
    "RIVERTON", "TX", "SAVINGS", "Market", "\u212A", "\u017F", "\u0130", "\u00B7", "\u2022", "\u2018", "\u00E9",
    "\u00A0", "CAR\u212A", "PURCHA\u017FE", "DEBI", "T", "VISA DDA PUR AUT", "VISA DDA PUR", "DDA", "WITHDRAW",
    "MOBILE", "DEPOSIT", "Wire From", "ELECTRONIC PMT-WEB", "PENDING", "AUTHORIZATION",
    // halves of phrases, which only become phrases once what lies between them is removed
    "DEB", "IT", "CA", "RD", "PURCH", "ASE", "OUT", "WARD", "WI", "RE FROM", "XX", "CK", "CD", "BILL PAY", "MENT TO",
    "Debit Card Pur", "chase,"};

// Joins one to thirteen random pieces. Two times in three a space separates them, and otherwise
// they are glued, so halves like "DEB" and "IT" can form a phrase.
QString RandomDescription(QRandomGenerator &random)
{
    QString text;
    const int count = int(random.bounded(1, 14));
    for (int k = 0; k < count; ++k) {
        if (k > 0 && random.bounded(3) != 0)
            text += QLatin1Char(' ');
        text += QString::fromUtf8(Pieces[random.bounded(int(std::size(Pieces)))]);
    }
    return text;
}

class PayeeCleanupEquivalenceTest : public DateFixture
{
};

// A fixed seed makes any failing text reproducible, and the text is printed with the failed
// assertion.
TEST_F(PayeeCleanupEquivalenceTest, SameResultsAsThePlainForm)
{
    QRandomGenerator random(20261212);
    for (int n = 0; n < 6000; ++n) {
        const QString text = RandomDescription(random);
        ASSERT_EQ(RemoveBankPhrases(text), reference::PlainRemoveBankPhrases(text)) << qPrintable(text);
        ASSERT_EQ(ExtractPayee(text), reference::PlainExtractPayee(text)) << qPrintable(text);
    }
}

// Long texts, where the code words and phrases occur many times and far apart.
TEST_F(PayeeCleanupEquivalenceTest, SameResultsOnLongTexts)
{
    // Each text joins 50 to 399 descriptions, so only the payee extraction is compared here.
    QRandomGenerator random(7);
    for (int n = 0; n < 40; ++n) {
        QString text;
        const int parts = int(random.bounded(50, 400));
        for (int k = 0; k < parts; ++k)
            text += RandomDescription(random) + QLatin1Char(' ');
        ASSERT_EQ(ExtractPayee(text), reference::PlainExtractPayee(text)) << qPrintable(text);
    }
}

} // namespace
