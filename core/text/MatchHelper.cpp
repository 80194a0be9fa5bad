#include "core/text/MatchHelper.h"

#include "core/text/TextUtils.h"

#include <algorithm>

namespace {

inline bool IsStrippedFromValue(char16_t u)
{
    switch (u) {
    case '(': case ')': case ':': case '/': case '$':
    case 0x20AC: // euro sign
    case 0x00A3: // pound sign
    case 0x00A5: // yen sign
    case 0x00C2: // "Â", left over from a misread no-break space
    case 0x2122: // trade mark sign
    case 0x00AE: // registered sign
    case '*': case '&': case '\\': case '|': case '.': case '=': case '-': case '#': case '\'': case '`':
        return true;
    default:
        return false;
    }
}

// The value as it is compared: punctuation removed, "payment s" kept apart from "payments",
// blanks removed, upper-cased character by character. Written into one buffer per thread that
// keeps its storage, so a match allocates nothing; the same value asked about again (callers
// try one value against several lists) is not cleaned again.
const QString &CleanValue(const QString &sValue)
{
    thread_local QString lastValue;
    thread_local QString cleaned;
    thread_local bool valid = false;
    if (valid && lastValue.size() == sValue.size() && lastValue == sValue)
        return cleaned;
    valid = false;

    cleaned.resize(sValue.size());
    QChar *w = cleaned.data();
    qsizetype n = 0;
    for (QChar c : sValue)
        if (!IsStrippedFromValue(c.unicode()))
            w[n++] = c;
    if (n > 5) {
        // Every "payment s" (ASCII case ignored) gets "_" for its blank; occurrences cannot
        // overlap.
        static constexpr char16_t kPaymentS[] = u"PAYMENT S";
        constexpr qsizetype kLength = 9;
        for (qsizetype i = 0; i + kLength <= n;) {
            qsizetype j = 0;
            for (; j < kLength; ++j) {
                const char16_t u = w[i + j].unicode();
                if ((u >= u'a' && u <= u'z' ? char16_t(u - 32) : u) != kPaymentS[j])
                    break;
            }
            if (j == kLength) {
                w[i + 7] = QLatin1Char('_');
                i += kLength;
            } else {
                ++i;
            }
        }
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (w[i] != QLatin1Char(' '))
            w[kept++] = w[i];
    cleaned.truncate(kept);
    UpperCharsInPlace(cleaned);

    // A copy of the characters, not a second reference: a caller may go on changing its string.
    lastValue.resize(sValue.size());
    std::copy(sValue.cbegin(), sValue.cend(), lastValue.data());
    valid = true;
    return cleaned;
}

// Candidate lists are short texts passed again and again by the same few callers (bank phrases,
// month names, hint keys). Splitting them is most of the cost of a match, so the last few lists
// are kept split, keyed by their text.
const QStringList &CandidateList(const QString &matchesAsString)
{
    struct Entry {
        bool used = false;
        QString key;
        QStringList candidates;
    };
    static constexpr int CacheSize = 16;
    thread_local Entry cache[CacheSize];
    thread_local int next = 0;
    // The callers pass the same few strings: the same characters are recognised by their
    // address first (the entry holds a reference, so they cannot have changed meanwhile).
    for (const Entry &e : cache)
        if (e.used && e.key.size() == matchesAsString.size()
            && (e.key.constData() == matchesAsString.constData() || e.key == matchesAsString))
            return e.candidates;

    QString list = UpperChars(matchesAsString);
    list.remove(QLatin1Char(' '));
    list.remove(QLatin1Char('.'));
    Entry &slot = cache[next];
    next = (next + 1) % CacheSize;
    slot.used = true;
    slot.key = matchesAsString;
    slot.candidates = SplitCommaText(list);
    return slot.candidates;
}

} // namespace

bool TMatchHelper::Match(const QString &sValue, const QString &matchesAsString, bool hasToBeExact,
                         bool hasToStartWith, const QString &extraValue)
{
    const QString &v = CleanValue(sValue);
    const auto matches = [&](const QString &c) {
        if (hasToBeExact)
            return c == v;
        // An empty candidate is never found.
        if (c.isEmpty())
            return false;
        return hasToStartWith ? v.startsWith(c) : v.contains(c);
    };

    const QStringList &candidates = CandidateList(matchesAsString);
    for (const QString &c : candidates)
        if (matches(c))
            return true;

    // The extra value counts as one more candidate, unless the list holds it already.
    const QString extra = UpperChars(extraValue);
    if (extra.isEmpty())
        return false;
    for (const QString &c : candidates)
        if (c.compare(extra, Qt::CaseInsensitive) == 0)
            return false;
    return matches(extra);
}

int TMatchHelper::MatchList(const QStringList &list, const QString &matchesAsString, bool hasToBeExact,
                            bool hasToStartWith, const QString &extraValue, QStringList *excludeList,
                            const QString &negativeMatch, bool negativeMatchStart, bool dry)
{
    int result = -1;
    QString matched;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString t = UpperChars(list.at(i));
        if (excludeList) {
            bool excluded = false;
            for (const QString &e : std::as_const(*excludeList)) {
                if (e.compare(t, Qt::CaseInsensitive) == 0) {
                    excluded = true;
                    break;
                }
            }
            if (excluded)
                continue;
        }
        if (!negativeMatch.isEmpty() && Match(t, negativeMatch, false, negativeMatchStart, QString()))
            continue;

        // A numbered duplicate caption ("AMOUNT #2") is compared as the caption itself.
        QString compared = t;
        const int hash = Pos(QStringLiteral("#"), t);
        if (hash > 0 && IsIntegerText(CopyFrom(t, hash + 1)))
            compared = Trim(Copy(t, 1, hash - 1));

        if (Match(compared, matchesAsString, hasToBeExact, hasToStartWith, extraValue)) {
            result = int(i);
            matched = t;
            break;
        }
    }
    if (result >= 0 && excludeList && !matched.isEmpty() && !dry)
        excludeList->append(matched);
    return result;
}
