#pragma once
// Payee clean-up, value mapping and small text normalisations shared by the readers.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// Middle dot and bullet become "-", a left single quotation mark becomes "'".
QString NormalizePunctuation(const QString &text);
// A no-break space that was decoded with the wrong code page (U+00C2 U+00A0) becomes one blank,
// then every remaining U+00A0 becomes a blank. Other characters, U+C2A0 included, stay.
QString ReplaceNonBreakingSpaces(const QString &text);

class TParsedTransaction;

// Looks text up in name=value rules; "*" at the start and/or end of a name is a wildcard.
//  - "*" or "**" maps every text to its value;
//  - "*X*=Y": Y; "*X=Y": Y followed by what follows X in text; "X*=Y": what precedes X in text
//    followed by Y; "X=Y": text with the first X replaced by Y (case ignored).
// Names are compared upper-cased and trimmed; lines without a name or a value are skipped.
// Only the first rule whose name occurs counts; def when none does.
// With valueOnly, a matching rule yields its value alone (nothing is spliced from text): the
// lookup of a category from payee text uses it.
QString MapValue(const QString &text, const QStringList &rules, const QString &def, bool valueOnly = false);

// The same rules read once, for mapping many texts: Map gives what MapValue gives.
class TValueMap {
public:
    TValueMap() = default;
    explicit TValueMap(const QStringList &rules);

    bool IsEmpty() const { return m_rules.empty(); }
    // True and the mapped text in result when a rule matches text; false (result untouched)
    // when none does.
    bool TryMap(const QString &text, bool valueOnly, QString &result) const;
    QString Map(const QString &text, const QString &def, bool valueOnly = false) const;

private:
    struct Rule {
        QString name; // upper-cased, trimmed, wildcards removed; empty: matches every text
        QString value;
        bool leading = false;
        bool trailing = false;
    };
    std::vector<Rule> m_rules;
};

// The word lists of the payee clean-up, in the order it applies them: the card and reference
// code words removed before a code, the transaction-type phrases removed in front of the payee,
// and the phrases removed from what is left after the code words.
const QStringList &PayeeCodeWords();
const std::vector<const char *> &PayeeBankPhrases();
const std::vector<const char *> &PayeeCleanUpPhrases();

// Removes transaction-type phrases ("BILL PAYMENT TO", ...), "^", "#", and a leading or trailing
// date. Never changes how later dates are read.
QString RemoveBankPhrases(const QString &text);
// The payee found in a bank's transaction description: phrases, card and reference codes,
// dates and numbers removed. Never empty when text is not empty.
QString ExtractPayee(const QString &text);
// Trimmed text without "*", " T" (either case), "^", "<", ">", "|" and bullets.
QString StripPayeeMarks(const QString &text);
// A check number found after CHECK, CHEQUE, CHQ or CHK; the empty text when there is none.
QString ExtractCheckNumber(const QString &text);

// Field codes of RemapTransactionFields: what a field receives (values as before the call).
enum TRemapFieldCode : quint8 {
    rfKeep = 0,     // field unchanged (also for any code above 5)
    rfCheck = 1,    // the check number
    rfMemo = 2,     // the memo
    rfPayee = 3,    // the payee
    rfCategory = 4, // the category (with its tags)
    rfEmpty = 5,    // the empty text
};
// Moves payee, memo, check number and category between these four fields; all four values are
// read before any is set, so fields may be exchanged.
void RemapTransactionFields(TParsedTransaction *T, quint8 PayeeAs, quint8 MemoAs, quint8 CheckAs, quint8 CategoryAs);
