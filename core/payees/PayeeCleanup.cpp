#include "core/payees/PayeeCleanup.h"

#include "core/dates/DateHelper.h"
#include "core/text/MatchHelper.h"
#include "core/text/NumberText.h"
#include "core/model/ParsedTransaction.h"
#include "core/text/TextUtils.h"

#include <cstring>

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

QString RemoveEveryText(QString s, const QString &phrase)
{
    if (!phrase.isEmpty())
        s.remove(phrase, Qt::CaseInsensitive);
    return s;
}

const QStringList &PayeeCodeWords()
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

// Removes the first occurrence of a code word together with the code that follows it
// (digits, separators, a time such as 10:30P, a code such as X123). A code word with nothing
// of the kind after it stays ("JAN" in JANE).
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
    if (p == first)
        return r;
    if (r.mid(p, 3) == QLatin1String("AT "))
        p += 3;
    return r.left(i) + QLatin1Char(' ') + r.mid(p);
}

bool IsRunChar(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || IsAsciiDigitChar(c);
}

// Deletes numbers (three characters or more, or at the very end) after the first word.
QString RemoveNumbersAfterFirstWord(QString r)
{
    qsizetype firstDelimiter = -1;
    for (qsizetype k = 0; k < r.size(); ++k) {
        if (r.at(k) == QLatin1Char(' ') || r.at(k) == QLatin1Char(',')) {
            firstDelimiter = k;
            break;
        }
    }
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
            r.remove(start, last - start + 1);
            i = start;
        } else {
            i = end;
        }
    }
    return r;
}

} // namespace

QString RemoveBankPhrases(const QString &text)
{
    static const QStringList phrases{"On-line Banking bill payment to",
                                     "DIRECT DEBIT PAYMENT TO",
                                     "BILL PAYMENT TO",
                                     "TRANSFER REFERENCE",
                                     "CARD PAYMENT TO",
                                     "BILL PAYMENT VIA FASTER PAYMENT TO",
                                     "Direct Debit to",
                                     "Credit Payment to",
                                     "Debit Card Purchase at",
                                     "Debit Card Purchase,",
                                     "Online Bill Payment,"};
    QString t = text;
    for (const QString &phrase : phrases)
        t = RemoveEveryText(t, phrase);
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
    QString fallback = UpperAscii(text).startsWith(QLatin1String("LOAN PAYMENT NO")) ? text : r;

    for (const QString &word : PayeeCodeWords())
        r = RemoveCodeWord(r, word);
    r = Trim(r);
    if (r.isEmpty())
        r = fallback;
    fallback = r;

    static const QStringList phrases{"*",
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
    for (const QString &phrase : phrases)
        r = RemoveEveryText(r, phrase);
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
