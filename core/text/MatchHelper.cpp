#include "core/text/MatchHelper.h"

#include "core/text/TextUtils.h"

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
// blanks removed, upper-cased character by character.
QString CleanValue(const QString &sValue)
{
    QString v;
    v.reserve(sValue.size());
    for (QChar c : sValue)
        if (!IsStrippedFromValue(c.unicode()))
            v.append(c);
    if (v.size() > 5)
        v = ReplaceAllText(v, QStringLiteral("payment s"), QStringLiteral("payment_s"));
    v.remove(QLatin1Char(' '));
    return UpperChars(v);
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
    for (const Entry &e : cache)
        if (e.used && e.key == matchesAsString)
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
    const QString v = CleanValue(sValue);

    QStringList candidates = CandidateList(matchesAsString);

    const QString extra = UpperChars(extraValue);
    if (!extra.isEmpty()) {
        bool present = false;
        for (const QString &c : std::as_const(candidates)) {
            if (c.compare(extra, Qt::CaseInsensitive) == 0) {
                present = true;
                break;
            }
        }
        if (!present)
            candidates.append(extra);
    }

    for (const QString &c : std::as_const(candidates)) {
        if (hasToBeExact) {
            if (c == v)
                return true;
            continue;
        }
        const int p = Pos(c, v);
        if (p > 0 && (!hasToStartWith || p == 1))
            return true;
    }
    return false;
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
