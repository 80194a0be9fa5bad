#pragma once
// Asks whether a free text is one of a few known words: the text loses punctuation and blanks,
// is upper-cased character by character and compared with a comma-text list of candidates.

#include <QString>
#include <QStringList>

class TMatchHelper
{
public:
    // True when a candidate of matchesAsString (or extraValue) equals the cleaned value
    // (hasToBeExact), occurs at its start (hasToStartWith) or occurs anywhere in it.
    static bool Match(const QString &sValue, const QString &matchesAsString, bool hasToBeExact,
                      bool hasToStartWith, const QString &extraValue = QString());

    // 0-based index of the first item of list that matches, or -1. Items already in excludeList
    // or matching negativeMatch are skipped; "CAPTION #2" is compared as "CAPTION". Unless dry,
    // the matching item (upper-cased) is added to excludeList so that the next call skips it.
    static int MatchList(const QStringList &list, const QString &matchesAsString, bool hasToBeExact,
                         bool hasToStartWith, const QString &extraValue, QStringList *excludeList,
                         const QString &negativeMatch, bool negativeMatchStart, bool dry);
};
