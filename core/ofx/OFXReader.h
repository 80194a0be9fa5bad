#pragma once
// OFX-family statements (OFX 1.x SGML, OFX 2.x XML, QFX, QBO, OFC): the reader.
//
// The reader collects every account and transaction of the text first and hands the
// transactions over at the end, account by account, after each account's ledger balance and
// securities have been filled in and each memo has been enhanced.
//
// TOFXParser holds class functions and process-wide options only; it is never instantiated.
// It is also the OFX writer: see core/ofx/OFXWriter.h.

#include <QString>
#include <QStringList>

#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/StatementReadOutcome.h"
#include "core/ofx/OFXWriter.h"

class TOFXParser : public TOFXWriter {
public:
    TOFXParser() = delete;

    // Raw account type words of credit-card and investment statements.
    static const QString CreditCardRawType; // "CREDITCARD"
    static const QString InvestmentRawType; // "INVESTMENT"

    // Writer options set by SetLimitMemo: the length to which written memos are cut (255 at
    // start-up) and the flag stored beside it. The reader uses neither.
    static int MemoLimit;
    static bool LimitMemo;
    static void SetLimitMemo(bool value, int limit);

    // Reads the lines of list into new accounts and transactions. Every transaction goes to
    // viewCallback at the end, account by account; loadCallback gets (0, 0) first, (1, n)
    // during the read (false stops it), (1, i) after each hand-over (false ends the hand-over
    // of that account) and (2, 0) last, also when an error escapes. fileName only names the
    // accounts (its part without folder). Returns the number of transactions created.
    // A transaction still open when the text ends is kept when it holds an amount. outcome,
    // when given, learns whether the text held an OFX root aggregate and whether it ended
    // before its statement was closed, or was damaged: among others, a transaction or a
    // transaction list still open when its statement closes, a transaction's amount or date
    // outside any transaction, an amount, a date or an account or security id continued on
    // another line, a purchase or a sale without its total or its units, a date of a statement
    // that is no date, a value element given twice in one transaction or standing outside one,
    // text after an end tag, a security id without its type, a statement closed by another
    // kind's end tag.
    static int ParseStrings(const QStringList &list, const QString &fileName,
                            const TLoadCallback &loadCallback, const TImportItemCallback &viewCallback,
                            StatementReadOutcome *outcome = nullptr);

    // Loads a file (as UTF-8; when that is not valid UTF-8 or gives no line, by byte-order
    // mark, else as ANSI) and reads it with ParseStrings. A file that cannot be opened throws
    // std::runtime_error.
    static int ParseFile(const QString &fileName, const TLoadCallback &loadCallback,
                         const TImportItemCallback &viewCallback);

    // An OFX date-time "YYYYMMDDHHMMSS.XXX[gmt offset:tz name]" as written (the zone is
    // ignored, so the clock time is kept). Missing parts count as 0; anything that does not
    // make a valid date-time gives 0.
    static TDateTime OFXStrToDate(const QString &s);
};

// Every "&amp;", in any letter case, becomes "&".
QString DecodeAmpersands(const QString &text);

// The character entities of an OFX value decoded once, left to right: "&amp;", "&lt;", "&gt;",
// "&quot;" and "&apos;" in any letter case, and numeric ones ("&#38;", "&#x26;"). Anything else
// that starts with "&" stays as written; "&amp;lt;" becomes "&lt;", not "<". A numeric entity of
// a control character ("&#10;") becomes a space: no value holds a line break.
QString DecodeCharacterEntities(const QString &text);
