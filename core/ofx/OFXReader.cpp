#include "core/ofx/OFXReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/ofx/OFXElements.h"
#include "core/text/AmountHelper.h"
#include "core/text/CodePage.h"
#include "core/text/NumberText.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

const QString TOFXParser::CreditCardRawType = QStringLiteral("CREDITCARD");
const QString TOFXParser::InvestmentRawType = QStringLiteral("INVESTMENT");
// Start-up state: the limit switched on at its default length.
int TOFXParser::MemoLimit = 255;
bool TOFXParser::LimitMemo = true;

void TOFXParser::SetLimitMemo(bool value, int limit)
{
    LimitMemo = value;
    MemoLimit = limit;
}

QString DecodeAmpersands(const QString &text)
{
    return ReplaceAllText(text, QStringLiteral("&amp;"), QStringLiteral("&"));
}

namespace {

// The character that the entity at text[from] ("&...;") stands for, and the entity's length in
// end; 0 when there is none there.
char32_t EntityAt(QStringView text, qsizetype from, qsizetype &length)
{
    // An entity's name holds letters, digits and "#" only: the search for its ";" stops at the
    // first other character, so a value full of "&" without ";" is read in one pass.
    qsizetype semicolon = from + 1;
    const qsizetype limit = qMin(text.size(), from + 13);
    while (semicolon < limit) {
        const char16_t u = text.at(semicolon).unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '#'))
            break;
        ++semicolon;
    }
    if (semicolon >= limit || text.at(semicolon) != QLatin1Char(';'))
        return 0;
    const QStringView name = text.mid(from + 1, semicolon - from - 1);
    length = semicolon - from + 1;
    static const struct {
        const char *name;
        char32_t c;
    } named[] = {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto &n : named) {
        if (name.compare(QLatin1StringView(n.name), Qt::CaseInsensitive) == 0)
            return n.c;
    }
    if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
        return 0;
    const bool hex = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X');
    const QStringView digits = name.mid(hex ? 2 : 1);
    if (digits.isEmpty())
        return 0;
    char32_t code = 0;
    for (const QChar ch : digits) {
        const char16_t u = ch.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (hex && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (hex && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        if (code > 0x10FFFF)
            return 0;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // A control character (a line break above all) would break the line a value is written on
    // in a QIF file, where the rest would read as records of its own: it stands as a space.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return U' ';
    return code;
}

} // namespace

QString DecodeCharacterEntities(const QString &text)
{
    qsizetype from = text.indexOf(QLatin1Char('&'));
    if (from < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (from >= 0) {
        qsizetype length = 0;
        const char32_t c = EntityAt(text, from, length);
        if (c != 0) {
            out.append(QStringView(text).mid(done, from - done));
            const char32_t one[] = {c};
            out.append(QString::fromUcs4(one, 1));
            done = from + length;
            from = text.indexOf(QLatin1Char('&'), done);
        } else {
            from = text.indexOf(QLatin1Char('&'), from + 1);
        }
    }
    out.append(QStringView(text).mid(done));
    return out;
}

namespace {

// A part of an OFX date that is not plain digits, read as an integer as the text gives it (0 when
// it is no number).
Q_DECL_COLD_FUNCTION int OfxDatePartAsWritten(QStringView t, int from, int count)
{
    return StrToIntDef(Copy(t.toString(), from, count), 0);
}

} // namespace

TDateTime TOFXParser::OFXStrToDate(const QString &s)
{
    // Read in place, character by character: a date costs no string of its own.
    const char16_t *const d = reinterpret_cast<const char16_t *>(s.constData());
    qsizetype n = s.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (d[k] == u'[') {
            n = k; // the time zone
            break;
        }
    }

    int msec = 0;
    qsizetype point = -1;
    for (qsizetype k = 0; k < n; ++k) {
        if (d[k] == u'.') {
            point = k;
            break;
        }
    }
    if (point >= 0) {
        double fraction = 0;
        if (TryParseNumber(QStringView(d + point, n - point), RegionalSettings::current().decimalSeparator, fraction)
            && fraction >= 0 && fraction < 1) {
            // A tiny allowance keeps ".123" from truncating to 122 through binary rounding; the
            // bound keeps ".9999999999" at 999 rather than an invalid 1000.
            msec = qMin(999, int(fraction * 1000.0 + 1e-7));
        }
        n = point;
    }

    // The date itself is eight digits: a shorter run ("2024013", a day cut to one digit) is no
    // date, never one read from the digits that are left.
    if (n < 8)
        return 0;
    for (qsizetype i = 0; i < 8; ++i)
        if (d[i] < u'0' || d[i] > u'9')
            return 0;
    // Each part as an integer of its characters (1-based position and count), 0 when they are
    // missing or no number; plain digits, as nearly always, without a string of their own.
    const auto part = [d, n](int from, int count) {
        if (n < from)
            return 0; // missing
        if (n >= from - 1 + count) {
            int value = 0;
            int k = 0;
            for (; k < count; ++k) {
                const char16_t u = d[from - 1 + k];
                if (u < u'0' || u > u'9')
                    break;
                value = value * 10 + (u - u'0');
            }
            if (k == count)
                return value;
        }
        return OfxDatePartAsWritten(QStringView(d, n), from, count);
    };
    const int year = part(1, 4);
    const int month = part(5, 2);
    const int day = part(7, 2);
    const int hour = part(9, 2);
    const int minute = part(11, 2);
    const int second = part(13, 2);
    TDateTime value = 0;
    if (TryEncodeDateTime(year, month, day, hour, minute, second, msec, value))
        return value;
    return 0;
}

namespace {

// Tags the reader acts on (angle brackets included, upper case).
enum class TagId {
    Other,
    SecList, SecListEnd, SecInfo, SecInfoEnd, SecName, Ticker,
    Root, RootEnd,
    CcStmtRs, StmtRs, InvStmtRs, BankTranList, BankTranListEnd, InvTranList, InvTranListEnd,
    CcStmtRsEnd, StmtRsEnd, InvStmtRsEnd,
    AcctId, CcAcctTo, CcAcctToEnd, BankAcctTo, BankAcctToEnd,
    BankId, BranchId, IntuBid, Org, Fid, CurDef, AcctType,
    LedgerBal, LedgerBalEnd, AvailBal, BalAmt,
    StmtTrn, StmtTrnEnd,
    // Value slots of a transaction.
    TrnType, DtPosted, DtUser, DtSettle, DtTrade, TrnAmt, Total, FitId, Name, Memo, CheckNum, RefNum,
    UniqueId, UniqueIdType, Units, UnitPrice, Commission, Fees, Markup, OptSellType, OptBuyType,
    CurSym, CurRate, IncomeType, TferAction,
    // Amounts of a transaction that are checked but not kept.
    Markdown, Taxes, Withholding, Load,
    // A transaction's payee aggregate, which holds a NAME of its own.
    Payee, PayeeEnd,
    // Balances of an investment statement, checked but not kept.
    AvailCash, MarginBalance, ShortBalance, BuyPower,
    // A response's status: a bank's error answer in place of a statement.
    SonRs, SonRsEnd, StmtTrnRs, StmtTrnRsEnd, Status, StatusEnd, Code, Severity, Message,
    Count // the number of tag ids
};

// The text slots collected for one transaction.
enum Slot {
    sTrnType, sAmount, sDtPosted, sDtUser, sDtSettle, sDtTrade, sFitId, sName, sMemo, sCheckNum,
    sRefNum, sUniqueId, sUniqueIdType, sUnits, sUnitPrice, sCommission, sFees, sMarkup,
    sOptSellType, sOptBuyType, sCurSym, sCurRate, sIncomeType, sTferAction, SlotCount
};

struct TagEntry {
    const char *text; // ASCII, angle brackets included
    TagId id;
};

const TagEntry kTags[] = {
        {"<OFX>", TagId::Root},
        {"<OFC>", TagId::Root},
        {"</OFX>", TagId::RootEnd},
        {"</OFC>", TagId::RootEnd},
        {"<SECLIST>", TagId::SecList},
        {"</SECLIST>", TagId::SecListEnd},
        {"<SECINFO>", TagId::SecInfo},
        {"</SECINFO>", TagId::SecInfoEnd},
        {"<SECNAME>", TagId::SecName},
        {"<TICKER>", TagId::Ticker},
        {"<CCSTMTRS>", TagId::CcStmtRs},
        {"<STMTRS>", TagId::StmtRs},
        {"<INVSTMTRS>", TagId::InvStmtRs},
        {"<BANKTRANLIST>", TagId::BankTranList},
        {"</BANKTRANLIST>", TagId::BankTranListEnd},
        {"<INVTRANLIST>", TagId::InvTranList},
        {"</INVTRANLIST>", TagId::InvTranListEnd},
        {"</CCSTMTRS>", TagId::CcStmtRsEnd},
        {"</STMTRS>", TagId::StmtRsEnd},
        {"</INVSTMTRS>", TagId::InvStmtRsEnd},
        {"<ACCTID>", TagId::AcctId},
        {"<CCACCTTO>", TagId::CcAcctTo},
        {"</CCACCTTO>", TagId::CcAcctToEnd},
        {"<BANKACCTTO>", TagId::BankAcctTo},
        {"</BANKACCTTO>", TagId::BankAcctToEnd},
        {"<BANKID>", TagId::BankId},
        {"<BRANCHID>", TagId::BranchId},
        {"<INTU.BID>", TagId::IntuBid},
        {"<ORG>", TagId::Org},
        {"<FID>", TagId::Fid},
        {"<CURDEF>", TagId::CurDef},
        {"<ACCTTYPE>", TagId::AcctType},
        {"<LEDGERBAL>", TagId::LedgerBal},
        {"</LEDGERBAL>", TagId::LedgerBalEnd},
        {"<AVAILBAL>", TagId::AvailBal},
        {"<BALAMT>", TagId::BalAmt},
        {"<STMTTRN>", TagId::StmtTrn},
        {"</STMTTRN>", TagId::StmtTrnEnd},
        {"<TRNTYPE>", TagId::TrnType},
        {"<DTPOSTED>", TagId::DtPosted},
        {"<DTUSER>", TagId::DtUser},
        {"<DTSETTLE>", TagId::DtSettle},
        {"<DTTRADE>", TagId::DtTrade},
        {"<TRNAMT>", TagId::TrnAmt},
        {"<TOTAL>", TagId::Total},
        {"<FITID>", TagId::FitId},
        {"<NAME>", TagId::Name},
        {"<MEMO>", TagId::Memo},
        {"<CHECKNUM>", TagId::CheckNum},
        {"<REFNUM>", TagId::RefNum},
        {"<UNIQUEID>", TagId::UniqueId},
        {"<UNIQUEIDTYPE>", TagId::UniqueIdType},
        {"<UNITS>", TagId::Units},
        {"<UNITPRICE>", TagId::UnitPrice},
        {"<COMMISSION>", TagId::Commission},
        {"<FEES>", TagId::Fees},
        {"<MARKUP>", TagId::Markup},
        {"<OPTSELLTYPE>", TagId::OptSellType},
        {"<OPTBUYTYPE>", TagId::OptBuyType},
        {"<CURSYM>", TagId::CurSym},
        {"<CURRATE>", TagId::CurRate},
        {"<INCOMETYPE>", TagId::IncomeType},
        {"<TFERACTION>", TagId::TferAction},
        {"<MARKDOWN>", TagId::Markdown},
        {"<TAXES>", TagId::Taxes},
        {"<WITHHOLDING>", TagId::Withholding},
        {"<LOAD>", TagId::Load},
        {"<PAYEE>", TagId::Payee},
        {"</PAYEE>", TagId::PayeeEnd},
        {"<AVAILCASH>", TagId::AvailCash},
        {"<MARGINBALANCE>", TagId::MarginBalance},
        {"<SHORTBALANCE>", TagId::ShortBalance},
        {"<BUYPOWER>", TagId::BuyPower},
        {"<SONRS>", TagId::SonRs},
        {"</SONRS>", TagId::SonRsEnd},
        {"<STMTTRNRS>", TagId::StmtTrnRs},
        {"</STMTTRNRS>", TagId::StmtTrnRsEnd},
        {"<CCSTMTTRNRS>", TagId::StmtTrnRs},
        {"</CCSTMTTRNRS>", TagId::StmtTrnRsEnd},
        {"<INVSTMTTRNRS>", TagId::StmtTrnRs},
        {"</INVSTMTTRNRS>", TagId::StmtTrnRsEnd},
        {"<STATUS>", TagId::Status},
        {"</STATUS>", TagId::StatusEnd},
        {"<CODE>", TagId::Code},
        {"<SEVERITY>", TagId::Severity},
        {"<MESSAGE>", TagId::Message},
};

// The tags above grouped by length, so a token is compared with a handful of candidates of
// its own length only (a hashed look-up per token costs more than the whole comparison).
class TagLookup {
public:
    TagLookup()
    {
        for (const TagEntry &e : kTags) {
            const size_t n = std::strlen(e.text);
            Q_ASSERT(n < std::size(FByLength));
            FByLength[n].push_back(e);
        }
    }

    TagId Find(const QString &tag) const
    {
        const qsizetype n = tag.size();
        if (n >= qsizetype(std::size(FByLength)))
            return TagId::Other;
        const char16_t *t = reinterpret_cast<const char16_t *>(tag.constData());
        for (const TagEntry &e : FByLength[n]) {
            qsizetype i = 1; // every candidate starts with "<" as every token does
            while (i < n && t[i] == char16_t(uchar(e.text[i])))
                ++i;
            if (i == n && t[0] == u'<')
                return e.id;
        }
        return TagId::Other;
    }

    // The start tag "<name>" for a name given without brackets.
    TagId FindStart(QStringView name) const
    {
        const qsizetype n = name.size() + 2;
        if (n >= qsizetype(std::size(FByLength)))
            return TagId::Other;
        for (const TagEntry &e : FByLength[n]) {
            qsizetype i = 0;
            while (i < name.size() && name[i].unicode() == char16_t(uchar(e.text[i + 1])))
                ++i;
            if (i == name.size())
                return e.id;
        }
        return TagId::Other;
    }

private:
    std::vector<TagEntry> FByLength[16];
};

TagId LookUpTag(const QString &tag)
{
    static const TagLookup lookup;
    return lookup.Find(tag);
}

TagId LookUpStartTag(QStringView name)
{
    static const TagLookup lookup;
    return lookup.FindStart(name);
}

// The text of each start tag the reader acts on, by its id (nullptr for ids of end tags only).
const std::array<const char *, size_t(TagId::Count)> kStartTagText = [] {
    std::array<const char *, size_t(TagId::Count)> texts{};
    for (const TagEntry &e : kTags) {
        if (e.text[1] != '/' && !texts[size_t(e.id)])
            texts[size_t(e.id)] = e.text;
    }
    return texts;
}();

// Whether the end tag tag ("</NAME>") closes the start tag of id ("<NAME>").
bool ClosesStartTag(const QString &tag, TagId id)
{
    const char *text = kStartTagText[size_t(id)];
    if (!text)
        return false;
    const qsizetype n = tag.size();
    const QChar *t = tag.constData();
    qsizetype i = 2;
    for (; i < n && text[i - 1] != '\0'; ++i) {
        if (t[i].unicode() != char16_t(uchar(text[i - 1])))
            return false;
    }
    return i == n && text[i - 1] == '\0';
}

// Whether the element of a tag the reader acts on may stand inside a transaction: a closing tag
// may (it is checked no further), an extension's may, a start tag when a transaction holds its
// element.
bool StandsInTransaction(TagId id)
{
    static const std::vector<bool> table = [] {
        std::vector<bool> t(size_t(TagId::Count), false);
        for (const TagEntry &e : kTags) {
            const QLatin1StringView text(e.text);
            const bool closing = text.startsWith(QLatin1StringView("</"));
            const QString name = QString(text.mid(closing ? 2 : 1)).chopped(1);
            if (closing || name.contains(QLatin1Char('.')) || IsOfxTransactionElementName(name))
                t[size_t(e.id)] = true;
        }
        return t;
    }();
    return table[size_t(id)];
}

// The investment aggregates that hold one transaction each, matched as whole names only (a
// damaged "<UYSTOCK>" is no purchase).
bool IsInvestmentAggregate(const QString &name)
{
    static const QStringList names = QStringLiteral(
        "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
        "MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER")
        .split(QLatin1Char(','));
    return names.contains(name);
}

// An OFX amount, read by the strict statement amount reading with a lone comma as the decimal
// mark: signs, currency marks, blanks and grouped thousands as banks write them are read; a
// letter for a damaged minus, two signs, a blank or a mark that groups nothing is a damaged
// amount, never read as the number that would remain without it. What is checked is what is kept.
bool ReadOfxAmount(QStringView text, double &value, QString *plain = nullptr)
{
    return ReadStatementAmount(text, LoneComma::Decimal, value, plain);
}

// A purchase or a sale of any kind of security ("BUYSTOCK", "SELLMF", ...).
bool IsPurchaseOrSale(const QString &action)
{
    return action.startsWith(QLatin1String("BUY")) || action.startsWith(QLatin1String("SELL"));
}

// Whether an investment record always carries its total in OFX: a purchase or a sale, income, a
// reinvestment, an expense, margin interest, a return of capital and cash moved between
// sub-accounts. A transfer of shares, a split, a journal of shares and an option's closure carry
// none.
bool CarriesTotal(const QString &action)
{
    static const QStringList totalled = QStringLiteral("INCOME,REINVEST,INVEXPENSE,MARGININTEREST,RETOFCAP,JRNLFUND")
                                            .split(QLatin1Char(','));
    return IsPurchaseOrSale(action) || totalled.contains(action);
}

bool IsAmountTag(TagId id)
{
    switch (id) {
    case TagId::TrnAmt: case TagId::Total: case TagId::Units: case TagId::UnitPrice: case TagId::Commission:
    case TagId::Fees: case TagId::Markup: case TagId::Markdown: case TagId::Taxes: case TagId::Withholding:
    case TagId::Load: case TagId::BalAmt: case TagId::AvailCash: case TagId::MarginBalance:
    case TagId::ShortBalance: case TagId::BuyPower: case TagId::CurRate:
        return true;
    default:
        return false;
    }
}

// Values that are written on one line: amounts, dates, ids and a transaction's type. A transaction's own id is not
// among them: banks write a long one over two lines (jgnash/uglyFormat.ofx of the corpus).
bool IsOneLineValue(TagId id)
{
    switch (id) {
    case TagId::DtPosted: case TagId::DtUser: case TagId::DtSettle: case TagId::DtTrade: case TagId::AcctId:
    case TagId::UniqueId: case TagId::UniqueIdType: case TagId::BankId: case TagId::BranchId: case TagId::CheckNum:
    case TagId::CurRate: case TagId::TrnType:
        return true;
    default:
        return IsAmountTag(id);
    }
}

// Whether text is the digits of a long number wrapped over lines: digits and blanks only.
bool IsWrappedNumber(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && !c.isSpace())
            return false;
    }
    return true;
}

// A transaction's own dates.
bool IsTransactionDateTag(TagId id)
{
    return id == TagId::DtPosted || id == TagId::DtUser || id == TagId::DtSettle || id == TagId::DtTrade;
}

// Whether a tag the reader does not act on is an OFX date element that must hold a date
// ("<DTSTART>", "<DTEND>", "<DTPRICEASOF>"...): an element whose name begins with "DT", DTD (no
// date) aside. The as-of date of a balance or a statement (DTASOF) is not read, and real banks
// write it as zeros or with a minute of 82, as they write the server's clock in the sign-on.
bool IsOtherDateTag(const QString &tag)
{
    if (tag.size() < 5 || tag.at(1) != QLatin1Char('D') || tag.at(2) != QLatin1Char('T')
        || tag.at(tag.size() - 1) != QLatin1Char('>'))
        return false;
    const QStringView name = QStringView(tag).mid(1, tag.size() - 2);
    return name != QLatin1String("DTD") && name != QLatin1String("DTASOF") && IsOfxElementName(name);
}

// Whether a date element's value is written as OFX writes a date, "YYYYMMDD" and as much of
// "HHMMSS" as a bank gives, then perhaps a fraction of a second (after "." or, as one bank writes
// it, ":") and a time zone in brackets, and reads as a valid date: a value shortened, with a stray
// character or with a day that does not exist is no date. What follows the zone's "[" is not read.
bool IsOfxDateText(QStringView text, TDateTime date)
{
    if (date <= 0)
        return false;
    const char16_t *const d = text.utf16();
    const qsizetype n = text.size();
    const auto isDigit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
    qsizetype digits = 0;
    while (digits < n && isDigit(d[digits]))
        ++digits;
    if (digits != 8 && digits != 10 && digits != 12 && digits != 14)
        return false;
    qsizetype k = digits;
    if (k < n && (d[k] == u'.' || d[k] == u':')) {
        ++k;
        if (k == n || !isDigit(d[k]))
            return false;
        while (k < n && isDigit(d[k]))
            ++k;
    }
    while (k < n && d[k] <= 0x20)
        ++k;
    return k == n || d[k] == u'[';
}

// The slot that keeps a transaction value's tag; SlotCount for any other tag.
Slot SlotOf(TagId id)
{
    switch (id) {
    case TagId::TrnType: return sTrnType;
    case TagId::DtPosted: return sDtPosted;
    case TagId::DtUser: return sDtUser;
    case TagId::DtSettle: return sDtSettle;
    case TagId::DtTrade: return sDtTrade;
    case TagId::TrnAmt: case TagId::Total: return sAmount;
    case TagId::FitId: return sFitId;
    case TagId::Name: return sName;
    case TagId::Memo: return sMemo;
    case TagId::CheckNum: return sCheckNum;
    case TagId::RefNum: return sRefNum;
    case TagId::UniqueId: return sUniqueId;
    case TagId::UniqueIdType: return sUniqueIdType;
    case TagId::Units: return sUnits;
    case TagId::UnitPrice: return sUnitPrice;
    case TagId::Commission: return sCommission;
    case TagId::Fees: return sFees;
    case TagId::Markup: return sMarkup;
    case TagId::OptSellType: return sOptSellType;
    case TagId::OptBuyType: return sOptBuyType;
    case TagId::CurSym: return sCurSym;
    case TagId::CurRate: return sCurRate;
    case TagId::IncomeType: return sIncomeType;
    case TagId::TferAction: return sTferAction;
    default: return SlotCount;
    }
}

bool IsNameCharacter(char16_t u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_'
           || u == '-';
}

// A tag as a message shows it: at most 40 characters.
QString ShownTag(QStringView tag)
{
    return tag.size() <= 40 ? tag.toString() : tag.left(37).toString() + QStringLiteral("...");
}

// What is damaged about a tag that the reader does not act on (upper case, brackets included), or
// an empty text when nothing is: a tag whose name is one edit from an element's (a letter
// replaced, inserted or deleted, two neighbours swapped; a dot counts as any other character, so
// "<NAM.>" and "<.NAME>" are damaged names, not extensions), a tag that runs into the next one, a
// declaration that is no comment. Any other unknown name, with a dot or without (an extension as
// "INTU.USERID", a bank's own element), is passed over with its value. Comments and processing
// instructions stand for themselves; a tag cut off by the end of the text is judged elsewhere. known tells whether
// the name is an element's. near keeps what was found for each unknown name, so that a bank's
// own element written in every transaction is looked up once.
QString TagDamage(const QString &tag, int line, bool &known, QHash<QString, bool> &near)
{
    known = false;
    // A comment or a processing instruction stands for itself (what it holds up to its first ">"
    // is read as a tag, as ever).
    if (!tag.endsWith(QLatin1Char('>')) || tag.startsWith(QLatin1String("<!--")) || tag.startsWith(QLatin1String("<?")))
        return QString();
    // A "<" inside: the tag's own ">" was lost and it runs on into the next one.
    if (tag.indexOf(QLatin1Char('<'), 1) >= 0)
        return QStringLiteral("the tag %1 on line %2 runs into the next one: its \">\" is missing")
            .arg(ShownTag(tag))
            .arg(line);
    // Any other declaration here is a CDATA section or a tag whose name was damaged.
    if (tag.startsWith(QLatin1String("<!")))
        return QStringLiteral("the declaration %1 on line %2 stands where a tag should").arg(ShownTag(tag)).arg(line);
    const qsizetype from = tag.startsWith(QLatin1String("</")) ? 2 : 1;
    const QStringView name = QStringView(tag).mid(from, tag.size() - from - 1);
    if (name.isEmpty())
        return QStringLiteral("the tag %1 on line %2 has no name").arg(tag).arg(line);
    if (IsOfxElementName(name)) {
        known = true;
        return QString();
    }
    // A name is letters, digits, ".", "_" and "-" (and ":" of an XML namespace): any other
    // character in it ("<R/SECINFO>") tells of a tag whose brackets or slash were damaged.
    for (const QChar c : name) {
        if (!IsNameCharacter(c.unicode()) && c != QLatin1Char(':'))
            return QStringLiteral("the tag %1 on line %2 is a damaged element name").arg(ShownTag(tag)).arg(line);
    }
    auto it = near.constFind(tag);
    if (it == near.constEnd()) {
        if (near.size() >= 4096)
            near.clear(); // a text of ever new names keeps the memory small
        it = near.insert(tag, IsNearOfxElementName(name));
    }
    if (*it)
        return QStringLiteral("the tag %1 on line %2 is a damaged element name").arg(ShownTag(tag)).arg(line);
    return QString();
}

// Whether a ">" in a value closes what was an element's tag before its "<" was lost ("77NAME>",
// "Coffee/NAME>"): the letters and digits right before it end in an element's name. Names of
// one or two letters (the mail elements "C" and "N", "TO") are too short to tell.
bool EndsInElementName(QStringView text, qsizetype gt)
{
    const qsizetype longest = LongestOfxElementName();
    qsizetype b = gt;
    while (b > 0 && gt - b < longest && IsNameCharacter(text.at(b - 1).unicode()))
        --b;
    QString run = text.mid(b, gt - b).toString().toUpper();
    for (qsizetype k = 0; k + 3 <= run.size(); ++k) {
        if (IsOfxElementName(QStringView(run).mid(k)))
            return true;
    }
    // An extension's name ("INTU.BID", "DOWNLOAD.FLAG"): upper-case letters on both sides of a
    // dot, two at least on each side, as no amount, version or abbreviation ("U.S", "1.2") is.
    const QStringView written = text.mid(b, gt - b);
    const qsizetype dot = written.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    int before = 0, after = 0;
    for (qsizetype k = 0; k < written.size(); ++k) {
        const char16_t u = written.at(k).unicode();
        if (u >= 'a' && u <= 'z')
            return false;
        if (u >= 'A' && u <= 'Z')
            ++(k < dot ? before : after);
    }
    return before >= 2 && after >= 2;
}

// A message set of a server's response: a tag whose name ends in "MSGSRSV" and a version
// ("<BANKMSGSRSV1>", "</SIGNONMSGSRSV1>"). signOn tells the sign-on message set, and
// noStatements a set that never holds a statement (sign-on, or a server's profile).
enum class MessageSetTag { None, Open, Close };

MessageSetTag MessageSetOf(const QString &tag, bool &signOn, bool &noStatements)
{
    static const QLatin1StringView mark("MSGSRSV");
    const qsizetype end = tag.size() - 1;
    if (end < 1 || tag.at(end) != QLatin1Char('>'))
        return MessageSetTag::None;
    qsizetype digits = end;
    while (digits > 0 && tag.at(digits - 1).unicode() >= '0' && tag.at(digits - 1).unicode() <= '9')
        --digits;
    if (digits == end || digits < mark.size() + 1 || QStringView(tag).mid(digits - mark.size(), mark.size()) != mark)
        return MessageSetTag::None;
    const bool closing = tag.startsWith(QLatin1String("</"));
    const qsizetype nameStart = closing ? 2 : 1;
    const QStringView name = QStringView(tag).mid(nameStart, digits - mark.size() - nameStart);
    signOn = name == QLatin1String("SIGNON");
    noStatements = signOn || name == QLatin1String("PROF");
    return closing ? MessageSetTag::Close : MessageSetTag::Open;
}

// The end of the name that starts at from: the first character that is a blank, "/" or ">".
qsizetype NameEnd(QStringView tag, qsizetype from)
{
    while (from < tag.size() && tag.at(from).unicode() > 0x20 && tag.at(from) != QLatin1Char('/')
           && tag.at(from) != QLatin1Char('>'))
        ++from;
    return from;
}

// Whether text is a list of XML attributes, each after a blank: name="value" or name='value',
// with blanks allowed around the "=".
bool IsAttributeList(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool any = false;
    while (i < n) {
        const qsizetype before = i;
        while (i < n && text.at(i).unicode() <= 0x20)
            ++i;
        if (i == n)
            return any;
        if (i == before)
            return false; // attributes stand apart
        const qsizetype name = i;
        while (i < n && (IsNameCharacter(text.at(i).unicode()) || text.at(i) == QLatin1Char(':')))
            ++i;
        if (i == name)
            return false;
        while (i < n && text.at(i).unicode() <= 0x20)
            ++i;
        if (i == n || text.at(i) != QLatin1Char('='))
            return false;
        ++i;
        while (i < n && text.at(i).unicode() <= 0x20)
            ++i;
        if (i == n || (text.at(i) != QLatin1Char('"') && text.at(i) != QLatin1Char('\'')))
            return false;
        const qsizetype close = text.indexOf(text.at(i), i + 1);
        if (close < 0)
            return false;
        i = close + 1;
        any = true;
    }
    return any;
}

// Where the root tag that starts at k in line ("<OFX>", "<OFC>", "<OFX >", '<OFX VERSION="2">')
// ends: the position after its ">"; -1 when what stands there is no root tag.
qsizetype RootTagEnd(QStringView line, qsizetype k)
{
    const qsizetype i = k + 4;
    if (i >= line.size())
        return -1;
    if (line.at(i) == QLatin1Char('>'))
        return i + 1;
    if (line.at(i).unicode() > 0x20)
        return -1;
    const qsizetype gt = line.indexOf(QLatin1Char('>'), i);
    if (gt < 0)
        return -1;
    qsizetype e = gt;
    while (e > i && line.at(e - 1).unicode() <= 0x20)
        --e;
    return e == i || IsAttributeList(line.mid(i, e - i)) ? gt + 1 : -1;
}

// The first root tag of OFX (or else of OFC) in line: where it starts, and in end where it ends.
qsizetype FindRootTag(const QString &line, qsizetype &end)
{
    for (const QLatin1StringView root : {QLatin1StringView("<OFX"), QLatin1StringView("<OFC")}) {
        for (qsizetype k = line.indexOf(root); k >= 0; k = line.indexOf(root, k + 1)) {
            end = RootTagEnd(line, k);
            if (end >= 0)
                return k;
        }
    }
    return -1;
}

// One read of one text; see TOFXParser::ParseStrings.
class TOFXReader {
public:
    TOFXReader(const QStringList &lines, const QString &fileName, const TLoadCallback &loadCallback,
               const TImportItemCallback &viewCallback)
        : FLines(lines), FFileName(QFileInfo(fileName).fileName()), FLoad(loadCallback), FView(viewCallback)
    {
    }

    int Run(StatementReadOutcome *outcome)
    {
        Load(lmStart, 0);
        try {
            if (ReadLoop())
                EndOfText();
            if (outcome) {
                // A response to a sign-on or a profile request alone answers no statement's request:
                // it holds none (unless the bank answered with an error, which is said as such).
                const bool noStatementAnswer =
                    FSignOnOrProfileSet && !FOtherMessageSet && !FAnyStatement && !FCutOff && !FDamaged;
                outcome->statementFound = FStarted && !noStatementAnswer;
                outcome->complete = !FCutOff && !FDamaged;
                outcome->damaged = FDamaged;
                outcome->damage = FDamage;
                outcome->bankError = !FBankError.isEmpty() ? FBankError : FAnyStatement ? QString() : FSignOnError;
            }
            HandOver();
        } catch (...) {
            FinishRead();
            Load(lmFinish, 0);
            throw;
        }
        FinishRead();
        Load(lmFinish, 0);
        return FCounter;
    }

private:
    bool Load(int mode, int progress) { return FLoad ? FLoad(mode, progress) : true; }

    // The file is damaged; the first damage found is the one named.
    void NoteDamage(const QString &what)
    {
        if (!FDamaged)
            FDamage = what;
        FDamaged = true;
    }

    void NoteRepeatedWithoutValue()
    {
        NoteDamage(QStringLiteral("the element %1 on line %2 is repeated without a value: its closing tag is damaged")
                       .arg(ShownTag(FTag))
                       .arg(FTagLine));
    }

    QString AmountDamage(TagId id) const
    {
        const bool balance = id == TagId::BalAmt || id == TagId::AvailCash || id == TagId::MarginBalance
                             || id == TagId::ShortBalance || id == TagId::BuyPower;
        return QStringLiteral("the %1 \"%2\" in %3 on line %4 is no number")
            .arg(balance ? QStringLiteral("balance") : QStringLiteral("amount"), FValue, FTag)
            .arg(FTagLine);
    }

    // ---- text stream ----
    bool LinesRemain() const { return FLineIndex < FLines.size(); }
    bool BufferEmpty() const { return FPos >= FBuffer.size(); }

    // Takes lines until one adds text (the lines before the start marker are dropped).
    void ReadMore()
    {
        if (BufferEmpty())
            FNeedMore = true;
        while (FNeedMore && LinesRemain()) {
            const QString &line = FLines.at(FLineIndex++);
            if (!FStarted) {
                qsizetype end = 0;
                const qsizetype k = FindRootTag(line, end);
                // An XML declaration or OFX processing instruction before the root: OFX 2 in XML,
                // whose root always closes.
                if (QStringView(line).left(k < 0 ? line.size() : k).contains(QLatin1String("<?")))
                    FXmlForm = true;
                if (k < 0)
                    continue;
                FStarted = true;
                FRootOpen = true;
                FBuffer.append(Trim(line.mid(end)));
            } else {
                const QString text = Trim(line);
                if (!text.isEmpty())
                    FLineStarts.push_back(FBuffer.size());
                FBuffer.append(text);
            }
            FNeedMore = false;
        }
    }

    // First position of c at or after FPos, -1 when absent. The hint remembers how far the
    // buffer is known to hold no c (up to the one found, or to the end), so text is never
    // searched twice: many ">" before the next "<" do not each search for it anew.
    qsizetype Find(QChar c, qsizetype &hint)
    {
        const qsizetype from = qMax(FPos, hint);
        const qsizetype k = FBuffer.indexOf(c, from);
        hint = k < 0 ? FBuffer.size() : k;
        return k;
    }

    void Compact()
    {
        if (FPos >= FBuffer.size()) {
            FBuffer.resize(0); // keeps the storage for the next lines
            FPos = FLtHint = FGtHint = FCdataHint = FCommentHint = 0;
            FLineStarts.clear();
        } else if (FPos > 65536 && FPos * 2 > FBuffer.size()) {
            const auto kept = std::lower_bound(FLineStarts.begin(), FLineStarts.end(), FPos);
            FLineStarts.erase(FLineStarts.begin(), kept);
            for (qsizetype &start : FLineStarts)
                start -= FPos;
            FBuffer.remove(0, FPos);
            FLtHint = qMax<qsizetype>(0, FLtHint - FPos);
            FGtHint = qMax<qsizetype>(0, FGtHint - FPos);
            FCdataHint = qMax<qsizetype>(0, FCdataHint - FPos);
            FCommentHint = qMax<qsizetype>(0, FCommentHint - FPos);
            FPos = 0;
        }
    }

    // Appends the text buffer[b, e) to FValue as a value's text outside any CDATA section: its
    // entities decoded, and a ">" in it that ends an element's name noted as a broken tag.
    void AppendValueText(qsizetype b, qsizetype e)
    {
        bool entities = false;
        const QStringView part = CheckedValueText(b, e, entities);
        // Character entities are decoded here, once, for every value alike.
        if (entities)
            FValue.append(DecodeCharacterEntities(part.toString()));
        else
            FValue.append(part);
    }

    // FValue := the text buffer[b, e), as AppendValueText makes it.
    void SetValueText(qsizetype b, qsizetype e)
    {
        bool entities = false;
        const QStringView part = CheckedValueText(b, e, entities);
        if (entities)
            FValue = DecodeCharacterEntities(part.toString());
        else
            FValue = part.toString();
    }

    // The text buffer[b, e) of a value, a ">" in it that ends an element's name noted as a broken
    // tag; entities tells whether it holds a "&". One pass over a value that holds neither.
    QStringView CheckedValueText(qsizetype b, qsizetype e, bool &entities)
    {
        const QStringView part = QStringView(FBuffer).mid(b, e - b);
        const char16_t *const data = part.utf16();
        const qsizetype n = part.size();
        qsizetype firstGt = -1;
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t u = data[k];
            if ((u == u'&') | (u == u'>')) {
                if (u == u'&')
                    entities = true;
                else if (firstGt < 0)
                    firstGt = k;
            }
        }
        for (qsizetype k = firstGt; k >= 0; k = part.indexOf(QLatin1Char('>'), k + 1)) {
            // A CDATA section's end outside any section: its start was damaged ("![CDATA[").
            if (k >= 2 && data[k - 1] == u']' && data[k - 2] == u']') {
                NoteDamage(QStringLiteral("a value on line %1 holds the end of a CDATA section that never started")
                               .arg(FLineIndex));
                break;
            }
            if (EndsInElementName(part, k)) {
                NoteDamage(QStringLiteral("a value on line %1 holds the end of a tag (\"%2\"): its \"<\" is missing")
                               .arg(FLineIndex)
                               .arg(part.mid(qMax<qsizetype>(0, k - 20), qMin<qsizetype>(k + 1, 21)).toString()));
                break;
            }
        }
        return part;
    }

    // The value that stands in the buffer from FPos: the text up to the next "<" that opens no
    // CDATA section or comment, without the blanks at either end. A CDATA section
    // ("<![CDATA[...]]>") is part of the value, kept as written; a comment ("<!-- ... -->") is
    // passed over and the value read around it. Returns the position of the "<" after the value
    // (the buffer's size when the text ends), or -1 when more text is needed to tell.
    qsizetype TakeValue()
    {
        static const QLatin1StringView open("<![CDATA[");
        static const QLatin1StringView close("]]>");
        static const QLatin1StringView commentOpen("<!--");
        static const QLatin1StringView commentClose("-->");
        const qsizetype len = FBuffer.size();
        // The common value, text up to a tag, taken at once: a value without a section so far
        // whose end is a "<" that opens none.
        if (!FValuePending || (FValueSection < 0 && FValuePieces.isEmpty())) {
            const qsizetype from = FValuePending ? FValueFrom : FPos;
            const qsizetype p = FBuffer.indexOf(QLatin1Char('<'), qMax(from, FValuePending ? FValueLtHint : FLtHint));
            if (p >= 0 && p + 1 < len && FBuffer.at(p + 1) != QLatin1Char('!')) {
                qsizetype b = from;
                qsizetype e = p;
                while (b < e && FBuffer.at(b).unicode() <= 0x20)
                    ++b;
                while (e > b && FBuffer.at(e - 1).unicode() <= 0x20)
                    --e;
                FValuePending = false;
                FLtHint = p;
                SetValueText(b, e);
                FValueContinued = b < e && RunsOverLines(b, e);
                return p;
            }
            if (p < 0 && LinesRemain()) {
                if (!FValuePending) {
                    FValuePending = true;
                    FValuePieces.clear();
                    FValueFrom = FPos;
                    FValueSection = -1;
                }
                FValueLtHint = len;
                return -1;
            }
        }
        // A value that waits for more lines goes on where it stopped: its pieces so far, where
        // its next text starts, and the section whose end is sought (the buffer only grows
        // meanwhile, so the positions hold).
        if (!FValuePending) {
            FValuePending = true;
            FValuePieces.clear();
            FValueFrom = FPos;
            FValueLtHint = FLtHint;
            FValueSection = -1;
        }
        // Each piece is three numbers: its start, its end and whether it is a CDATA section's
        // content (kept as written) or text (the pieces of text on either side of a comment).
        QVarLengthArray<qsizetype, 12> &pieces = FValuePieces;
        qsizetype &from = FValueFrom;
        bool unclosed = false;
        qsizetype p;
        for (;;) {
            if (FValueSection >= 0) {
                p = FValueSection;
            } else {
                // The value's text ends at the next "<" that opens no section.
                p = FBuffer.indexOf(QLatin1Char('<'), qMax(from, FValueLtHint));
                if (p < 0) {
                    if (LinesRemain()) {
                        FValueLtHint = len;
                        return -1;
                    }
                    p = len;
                    break;
                }
                FValueLtHint = p;
                // Nearly every value ends at a tag: only "<!" may open a section.
                if (p + 1 < len && FBuffer.at(p + 1) != QLatin1Char('!'))
                    break;
                const QStringView rest = QStringView(FBuffer).mid(p, qMin<qsizetype>(len - p, open.size()));
                const bool cdata = open.startsWith(rest, Qt::CaseSensitive);
                const bool comment = commentOpen.startsWith(rest.left(commentOpen.size()), Qt::CaseSensitive);
                if (!cdata && !comment)
                    break;
                if (rest.size() < (comment ? commentOpen.size() : open.size())) {
                    // Perhaps the start of a section cut between lines.
                    if (LinesRemain())
                        return -1;
                    break;
                }
                FValueComment = comment;
            }
            const QLatin1StringView &opening = FValueComment ? commentOpen : open;
            const QLatin1StringView &closing = FValueComment ? commentClose : close;
            qsizetype e = FBuffer.indexOf(closing, qMax(p + opening.size(), FCdataHint));
            if (e < 0) {
                if (LinesRemain()) {
                    FValueSection = p;
                    FCdataHint = qMax(p + opening.size(), len - (closing.size() - 1));
                    return -1;
                }
                // A section that never closes: the value is unknown.
                unclosed = true;
                e = len;
            }
            // A section holding the opening of another: the end of the first was damaged and it
            // ran on over what stood between them.
            if (FValueComment)
                NoteCommentHoldingAnother(p + commentOpen.size(), e);
            else if (QStringView(FBuffer).mid(p + open.size(), e - p - open.size()).indexOf(open) >= 0)
                NoteDamage(QStringLiteral("a CDATA section ending on line %1 holds the start of another: its end is damaged")
                               .arg(FLineIndex));
            pieces.append(from);
            pieces.append(p);
            pieces.append(0);
            if (!FValueComment) {
                pieces.append(p + open.size());
                pieces.append(e);
                pieces.append(1);
            }
            from = qMin(e + closing.size(), len);
            FCdataHint = 0;
            FValueSection = -1;
            if (unclosed) {
                p = len;
                break;
            }
        }
        FValuePending = false;
        FLtHint = p;
        if (unclosed)
            NoteDamage(FValueComment ? QStringLiteral("a comment inside a value never ends")
                                     : QStringLiteral("a CDATA section never ends"));
        pieces.append(from);
        pieces.append(p);
        pieces.append(0);
        // The blanks at either end of the value: those of its text pieces up to the first
        // character kept, whichever comments stand between them.
        const qsizetype count = pieces.size();
        for (qsizetype k = 0; k < count && pieces[k + 2] == 0; k += 3) {
            while (pieces[k] < pieces[k + 1] && FBuffer.at(pieces[k]).unicode() <= 0x20)
                ++pieces[k];
            if (pieces[k] < pieces[k + 1])
                break;
        }
        for (qsizetype k = count - 3; k >= 0 && pieces[k + 2] == 0; k -= 3) {
            while (pieces[k + 1] > pieces[k] && FBuffer.at(pieces[k + 1] - 1).unicode() <= 0x20)
                --pieces[k + 1];
            if (pieces[k + 1] > pieces[k])
                break;
        }
        FValue.clear();
        qsizetype first = -1, last = -1;
        for (qsizetype k = 0; k < count; k += 3) {
            if (pieces[k] >= pieces[k + 1])
                continue;
            if (first < 0)
                first = pieces[k];
            last = pieces[k + 1];
            if (pieces[k + 2] == 0)
                AppendValueText(pieces[k], pieces[k + 1]);
            else
                FValue.append(QStringView(FBuffer).mid(pieces[k], pieces[k + 1] - pieces[k]));
        }
        FValueContinued = first >= 0 && RunsOverLines(first, last);
        return p;
    }

    // Whether a line of the text began inside the value buffer[first, last), after its first
    // character kept.
    bool RunsOverLines(qsizetype first, qsizetype last) const
    {
        const auto join = std::upper_bound(FLineStarts.cbegin(), FLineStarts.cend(), first);
        return join != FLineStarts.cend() && *join < last;
    }

    // One step towards a token with both tag and value.
    void Tokenize()
    {
        const qsizetype len = FBuffer.size();
        if (FHasTag) {
            const qsizetype p = TakeValue();
            if (p < 0) {
                FNeedMore = true;
                return;
            }
            FHasValue = true;
            FPos = p;
        } else {
            qsizetype p = Find(QLatin1Char('<'), FLtHint);
            if (p < 0) {
                if (LinesRemain()) {
                    FNeedMore = true;
                    return;
                }
                p = len;
            }
            if (p < len) {
                const int comment = SkipComment(p);
                if (comment < 0) {
                    FNeedMore = true;
                    return;
                }
                if (comment > 0) {
                    if (BufferEmpty())
                        FNeedMore = true;
                    Compact();
                    return;
                }
            }
            qsizetype q = Find(QLatin1Char('>'), FGtHint);
            bool unclosed = false;
            if (q < 0) {
                if (LinesRemain()) {
                    FNeedMore = true;
                    return;
                }
                q = len;
                unclosed = true;
            }
            if (q > p) {
                // A tag without its ">" at the very end: the text was cut inside it.
                FTagCutShort = unclosed;
                // ASCII upper case, written into the tag's own storage (no new string per tag).
                const qsizetype end = qMin(q + 1, len);
                FTag.resize(end - p);
                QChar *out = FTag.data();
                for (qsizetype i = p; i < end; ++i) {
                    const char16_t c = FBuffer.at(i).unicode();
                    *out++ = QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
                }
                NormaliseXmlTag();
                FHasTag = true;
                FTagLine = int(FLineIndex);
                FPos = qMin(q + 1, len);
            } else if (q < p) {
                FPos = q + 1;
            } else {
                // Neither "<" nor ">" is left and no line follows: nothing more can be read.
                FPos = len;
            }
        }
        if (BufferEmpty())
            FNeedMore = true;
        Compact();
    }

    // A comment ("<!-- ... -->") at p is no data: it is passed over whole, whatever tags it holds
    // and however many lines it spans. Returns 1 when one was passed over (or, never ended, ran to
    // the end of the text: what it hid is unknown, so the file is damaged), 0 when none starts at
    // p, -1 when more text is needed to tell.
    int SkipComment(qsizetype p)
    {
        static const QLatin1StringView open("<!--");
        static const QLatin1StringView close("-->");
        const qsizetype len = FBuffer.size();
        if (p + 1 < len && FBuffer.at(p + 1) != QLatin1Char('!'))
            return 0;
        const QStringView start = QStringView(FBuffer).mid(p, qMin<qsizetype>(len - p, open.size()));
        if (!open.startsWith(start, Qt::CaseSensitive))
            return 0;
        if (start.size() < open.size())
            return LinesRemain() ? -1 : 0;
        const qsizetype e = FBuffer.indexOf(close, qMax(p + open.size(), FCommentHint));
        if (e < 0) {
            if (LinesRemain()) {
                FCommentHint = qMax(p + open.size(), len - (close.size() - 1));
                return -1;
            }
            NoteDamage(QStringLiteral("a comment never ends"));
            FPos = len;
            FCommentHint = 0;
            return 1;
        }
        NoteCommentHoldingAnother(p + open.size(), e);
        FPos = e + close.size();
        FCommentHint = 0;
        return 1;
    }

    // A comment whose text buffer[b, e) holds the start of another: the end of the first was
    // damaged and it ran on over what stood between them.
    void NoteCommentHoldingAnother(qsizetype b, qsizetype e)
    {
        if (QStringView(FBuffer).mid(b, e - b).indexOf(QLatin1String("<!--")) >= 0)
            NoteDamage(QStringLiteral("a comment ending on line %1 holds the start of another: its end is damaged")
                           .arg(FLineIndex));
    }

    // The XML writings of a tag read as the plain one: blanks before its ">" ("<NAME >",
    // "</NAME\t>") dropped, an empty element ("<MEMO/>", "<MEMO />") read as its start tag with
    // no value.
    void NormaliseXmlTag()
    {
        qsizetype n = FTag.size();
        if (n < 3 || FTag.at(n - 1) != QLatin1Char('>') || FTag.at(1) == QLatin1Char('!')
            || FTag.at(1) == QLatin1Char('?'))
            return;
        qsizetype e = n - 1;
        while (e > 1 && FTag.at(e - 1).unicode() <= 0x20)
            --e;
        if (e > 2 && FTag.at(e - 1) == QLatin1Char('/') && FTag.at(1) != QLatin1Char('/')) {
            --e;
            while (e > 1 && FTag.at(e - 1).unicode() <= 0x20)
                --e;
        }
        // Attributes ('<OFX VERSION="2">'): the name alone is the tag.
        if (e > 2 && (FTag.at(e - 1) == QLatin1Char('"') || FTag.at(e - 1) == QLatin1Char('\''))
            && FTag.at(1) != QLatin1Char('/')) {
            const qsizetype blank = NameEnd(FTag, 1);
            if (blank < e && IsAttributeList(QStringView(FTag).mid(blank, e - blank)))
                e = blank;
        }
        if (e == n - 1)
            return;
        FTag[e] = QLatin1Char('>');
        FTag.truncate(e + 1);
    }

    // True when the whole text was read (not stopped by the load callback).
    bool ReadLoop()
    {
        while (LinesRemain() || !BufferEmpty()) {
            if (!Load(lmProgress, FCounter))
                return false;
            FReprocess = false;
            ReadMore();
            if ((!FHasTag || !FHasValue) && !BufferEmpty())
                Tokenize();
            if (FHasTag && FHasValue) {
                HandleToken();
                if (!FReprocess) {
                    FHasTag = FHasValue = false;
                    FTag.resize(0);
                    FValue.clear();
                    FValueContinued = false;
                }
            }
        }
        return true;
    }

    // The text ended. It is whole when its root element has closed, or, for the SGML files that
    // end without "</OFX>" (XML requires the close), when every message set it opened has closed and one of them held more
    // than the sign-on (and the securities its statements name have been listed). A statement
    // or a transaction still open, a tag cut short, anything else means the file was cut off;
    // the transaction it was reading is kept when it holds an amount.
    void EndOfText()
    {
        // The last tag of the text waits for a value that will not come (a file that ends right
        // at "</STMTRS>"): it is handled as if another tag followed.
        if (FHasTag && !FHasValue) {
            FValue.clear();
            FValueContinued = false;
            FHasValue = true;
            do {
                FReprocess = false;
                HandleToken();
            } while (FReprocess);
            FHasTag = FHasValue = false;
        }
        EndResponse();
        const bool ended = !FRootOpen
                           || (!FXmlForm && !FTagCutShort && FOpenMessageSets == 0 && FStatementSetClosed
                               && (FSecListSeen || !FSecuritiesNamed));
        FCutOff = FStatementOpen || FInTransaction || !ended;
        if (FInTransaction && !FSlots[sAmount].isEmpty())
            Commit();
        FInTransaction = false;
    }

    // ---- tokens ----
    void HandleToken()
    {
        const TagId id = LookUpTag(FTag);
        NoteRepeatedElement(id);
        // A tag that names no element but could be a damaged one, or whose bracket was damaged:
        // what it held is lost or read as something else. Any other unknown tag is passed over.
        bool known = id != TagId::Other;
        if (!known) {
            const QString damage = TagDamage(FTag, FTagLine, known, FNearNames);
            if (!damage.isEmpty())
                NoteDamage(damage);
        }
        if (id != TagId::Other) {
            // The reader's own tags: where each may stand is known once for all.
            if (FInTransaction && !StandsInTransaction(id))
                NoteDamage(QStringLiteral("the element %1 on line %2 cannot stand in a transaction: a damaged name or "
                                          "a lost end tag")
                               .arg(ShownTag(FTag))
                               .arg(FTagLine));
        } else if (known && !FTag.startsWith(QLatin1String("</")) && FTag.endsWith(QLatin1Char('>'))) {
            CheckPlace(QStringView(FTag).mid(1, FTag.size() - 2));
        }
        NoteStructure(id);
        const bool closingTag = FTag.size() > 1 && FTag.at(1) == QLatin1Char('/');
        // An amount is a plain number wherever it stands: in a transaction, a position, a balance
        // or the security list.
        // What is read here is kept with the value, so a transaction's amount is read once.
        FValueAmountRead = IsAmountTag(id) && !FValue.isEmpty();
        if (FValueAmountRead) {
            FValueAmountOk = ReadOfxAmount(FValue, FValueAmount);
            if (!FValueAmountOk)
                NoteDamage(AmountDamage(id));
        } else if (!FValue.isEmpty()
                   && (IsTransactionDateTag(id) || (id == TagId::Other && FInStatement && IsOtherDateTag(FTag)))) {
            // A date of a statement is a date wherever it stands in it: one that is none was
            // damaged. A transaction's date is kept with the value, so it is read once, and judged
            // when the transaction is complete (see Commit). An empty one is no date given (a bank
            // writes its elements empty). The server's clock in the sign-on is no statement's date
            // (see IsOtherDateTag).
            const TDateTime date = TOFXParser::OFXStrToDate(FValue);
            FValueAmountRead = IsTransactionDateTag(id);
            FValueAmountOk = IsOfxDateText(FValue, date);
            FValueAmount = date;
            if (!FValueAmountOk && !FValueAmountRead)
                NoteDamage(
                    QStringLiteral("the date \"%1\" in %2 on line %3 is no date").arg(FValue, FTag).arg(FTagLine));
        }
        // An amount, a date or an id is written on one line: one continued on the next was joined
        // with what a damaged line left there ("-7.00" and "5" read as -7.005).
        if (FValueContinued && IsOneLineValue(id))
            NoteDamage(QStringLiteral("the value of %1 on line %2 goes on over another line: a line inside it is damaged")
                           .arg(ShownTag(FTag))
                           .arg(FTagLine));
        // A long id that a bank wraps is all digits; anything else on the next line of an id is
        // what a lost start tag left there (a payee after "<FITID>", its "<NAME>" lost).
        else if (FValueContinued && id == TagId::FitId && !IsWrappedNumber(FValue))
            NoteDamage(QStringLiteral("the id in %1 on line %2 goes on with other text on the next line: the start tag "
                                      "before that text is damaged or lost")
                           .arg(ShownTag(FTag))
                           .arg(FTagLine));
        // An element's value stands before its end tag: text after an end tag inside the root is
        // what is left of an element whose start tag was lost ("Coffee</MEMO>" after "</NAME>").
        if (closingTag && !FValue.isEmpty() && FRootOpen && id != TagId::RootEnd)
            NoteDamage(QStringLiteral("the text \"%1\" after %2 on line %3 belongs to no element: a start tag before "
                                      "it is damaged or lost")
                           .arg(ShownTag(FValue), ShownTag(FTag))
                           .arg(FTagLine));
        // The end tag of a transaction's value follows its start tag and value. One that follows
        // another element's, in a transaction that has no such value, lost its start tag, and its
        // value was joined to that element's ("-5.001" for "-5.00" and an id "1" whose "<FITID>"
        // was lost). A bank's end tag that names another value of the transaction
        // ("<DTUSER>...</DTPOSTED>") loses nothing.
        if (closingTag) {
            if (FInTransaction && FLastStart != TagId::Count && !ClosesStartTag(FTag, FLastStart)
                && FTag.at(FTag.size() - 1) == QLatin1Char('>')) {
                const TagId closed = LookUpStartTag(QStringView(FTag.constData() + 2, FTag.size() - 3));
                const Slot slot = SlotOf(closed);
                if (closed != FLastStart && slot != SlotCount && FSlots[slot].isEmpty())
                    NoteDamage(QStringLiteral("the end tag %1 on line %2 follows another element's value: its start tag "
                                              "is damaged or lost")
                                   .arg(ShownTag(FTag))
                                   .arg(FTagLine));
            }
            FLastStart = TagId::Count;
        } else {
            FLastStart = id;
        }
        // A transaction's amount element is never left empty (a balance's is, by some banks), nor
        // is the date that a bank transaction is posted or a trade is made on; an empty initiated
        // or settlement date is no date given, and the other date is read.
        if (FValue.isEmpty() && FInTransaction && !closingTag
            && ((IsAmountTag(id) && id != TagId::BalAmt && id != TagId::TrnAmt) || id == TagId::DtPosted
                || id == TagId::DtTrade))
            NoteDamage(QStringLiteral("the %1 %2 on line %3 of transaction %4 is empty")
                           .arg(IsAmountTag(id) ? QStringLiteral("amount") : QStringLiteral("date"), ShownTag(FTag))
                           .arg(FTagLine)
                           .arg(FCounter + 1));

        // The security list, inside or outside a statement.
        switch (id) {
        case TagId::SecList:
            FInSecList = true;
            FInSecInfo = false;
            ClearSecurity();
            break;
        case TagId::SecInfo:
            // A security outside any security list: the list's start tag was damaged.
            if (!FInSecList)
                NoteDamage(QStringLiteral("the security on line %1 stands outside any security list: the list's start "
                                          "tag is damaged").arg(FTagLine));
            // A security inside another: the end of the first was damaged into a start.
            if (FInSecInfo)
                NoteDamage(QStringLiteral("the security on line %1 starts inside another: the end of the one before is "
                                          "damaged").arg(FTagLine));
            FInSecInfo = true;
            FSecCommit = false;
            break;
        case TagId::SecInfoEnd:
            FInSecInfo = false;
            // Every security has an id; without one its id tag was damaged and it is lost.
            if (FInSecList && FSecUniqueId.isEmpty())
                NoteDamage(QStringLiteral("the security ending on line %1 has no id: its id tag is damaged").arg(FTagLine));
            FSecCommit = true;
            break;
        case TagId::SecListEnd:
            // A security still open when its list closes: its end was damaged.
            if (FInSecInfo)
                NoteDamage(QStringLiteral("a security is still open when its list closes on line %1: its end is damaged")
                               .arg(FTagLine));
            FInSecInfo = false;
            FSecCommit = true;
            FInSecList = false;
            break;
        default:
            break;
        }
        if (FInSecList) {
            switch (id) {
            case TagId::UniqueId: FSecUniqueId = FValue; break;
            case TagId::UniqueIdType: FSecUniqueIdType = FValue; break;
            case TagId::SecName: FSecName = FValue; break;
            case TagId::Ticker: FSecTicker = FValue; break;
            default: break;
            }
        }
        if (FSecCommit) {
            if (!FSecUniqueId.isEmpty())
                AddSecurityByUniqueID(FSecUniqueId, FSecUniqueIdType, FSecName, FSecTicker);
            ClearSecurity();
            FSecCommit = false;
        }

        NoteResponseStatus(id);

        // Statement start and end.
        if (id == TagId::CcStmtRs || id == TagId::StmtRs || id == TagId::InvStmtRs
            || (id == TagId::BankTranList && !FInStatement)) {
            if (FInStatement) {
                // A new statement before the old one ended: close it, then start anew.
                LeaveStatement();
                FReprocess = true;
            } else {
                StartStatement(id);
            }
            FInLedger = false;
        } else if (id == TagId::BankTranListEnd) {
            // A transaction list that opened a statement of its own also closes it.
            if (FStatementByTranList)
                FStatementOpen = false;
        } else if (id == TagId::CcStmtRsEnd || id == TagId::StmtRsEnd || id == TagId::InvStmtRsEnd) {
            // A transaction or a transaction list still open when its statement closes: the rest of
            // the list was lost with their end tags.
            if (FInStatement && (FInTransaction || FInTranList))
                NoteDamage(QStringLiteral("the statement ends on line %1 with a %2 still open: the rest of its "
                                          "transaction list is lost")
                               .arg(FTagLine)
                               .arg(FInTransaction ? QStringLiteral("transaction") : QStringLiteral("transaction list")));
            // A statement closes with the end tag of the kind it opened with: another kind's, or one
            // closing a statement that its transaction list opened, tells of its start tag lost
            // (a credit card statement would be read as a bank account's).
            const TagId start = id == TagId::CcStmtRsEnd ? TagId::CcStmtRs
                                : id == TagId::StmtRsEnd ? TagId::StmtRs
                                                         : TagId::InvStmtRs;
            if (FInStatement && FStatementStart != start)
                NoteDamage(QStringLiteral("the statement ending on line %1 with %2 did not start with its tag: its start "
                                          "tag is damaged or lost")
                               .arg(FTagLine)
                               .arg(ShownTag(FTag)));
            if (FInStatement)
                LeaveStatement();
            else
                FInStatement = true;
            FInLedger = false;
        }

        // Pending transactions stand in a list of their own, outside the transaction list.
        if (id == TagId::Other) {
            if (FTag == QLatin1String("<BANKTRANLISTP>"))
                FInPendingList = true;
            else if (FTag == QLatin1String("</BANKTRANLISTP>"))
                FInPendingList = false;
        }

        if (!FInStatement) {
            // A transaction outside any statement: the statement's start tag was damaged, and
            // every transaction of it is lost.
            if (id == TagId::StmtTrn || (id == TagId::Other && !FTag.startsWith(QLatin1String("</"))
                                         && IsInvestmentAggregate(TagName(FTag, 1))))
                NoteDamage(QStringLiteral("the transaction %1 on line %2 stands outside any statement: the "
                                          "statement's start tag is damaged")
                               .arg(ShownTag(FTag))
                               .arg(FTagLine));
            // Nothing else is read outside a statement; an account left empty goes.
            if (FCurrent && !FCurrent->HasTransactions()) {
                RemoveFromRead(FCurrent);
                delete FCurrent;
                FCurrent = nullptr;
            }
            return;
        }

        switch (id) {
        case TagId::BankTranList:
            FInTranList = true;
            break;
        case TagId::CcStmtRs: case TagId::StmtRs: case TagId::InvStmtRs:
        case TagId::CcStmtRsEnd: case TagId::StmtRsEnd: case TagId::InvStmtRsEnd:
            break;
        case TagId::AcctId:
            if (FInCcTo && FInCcStatement)
                CreditCardDestination(FValue);
            else if (!InTransferDestination() && FCurrent && !Erases(FCurrent->AccountID()))
                FCurrent->SetAccountID(FValue);
            break;
        case TagId::CcAcctTo: FInCcTo = true; break;
        case TagId::CcAcctToEnd: FInCcTo = false; break;
        case TagId::BankAcctTo: FInBankTo = true; break;
        case TagId::BankAcctToEnd: FInBankTo = false; break;
        case TagId::BankId:
            if (!InTransferDestination() && FCurrent && !Erases(FCurrent->BankID()))
                FCurrent->SetBankID(FValue);
            break;
        case TagId::BranchId:
            if (!InTransferDestination() && FCurrent && !Erases(FCurrent->BranchID()))
                FCurrent->SetBranchID(FValue);
            break;
        case TagId::IntuBid:
            if (FCurrent)
                FCurrent->SetIntuBID(FValue);
            break;
        case TagId::Org:
            if (FCurrent)
                FCurrent->SetFinancialOrganization(FValue);
            break;
        case TagId::Fid:
            if (FCurrent)
                FCurrent->SetFinancialOrganizationID(FValue);
            break;
        case TagId::CurDef:
            if (FCurrent && !Erases(FCurrent->Currency()))
                FCurrent->SetCurrency(FValue);
            break;
        case TagId::AcctType:
            if (!InTransferDestination() && FCurrent) {
                FCurrent->SetAccountName(QString());
                FCurrent->SetAccountRawType(FValue);
                FCurrent->SetAccountType(TParsedAccount::GetAccountType(FValue));
            }
            break;
        case TagId::InvTranList: FInTranList = true; break;
        case TagId::BankTranListEnd: case TagId::InvTranListEnd: FInTranList = false; break;
        case TagId::LedgerBal: case TagId::AvailBal:
            FInLedger = id == TagId::LedgerBal;
            FBalanceAmount = false;
            EndListBeforeBalances();
            break;
        case TagId::LedgerBalEnd: FInLedger = false; FBalanceAmount = false; break;
        case TagId::BalAmt:
            // A balance holds one amount: a second tells of its closing tag damaged into a start
            // ("</BALAMT>" into "<BALAMT>"), whose empty value would replace the balance.
            if (FBalanceAmount)
                NoteDamage(QStringLiteral("a balance holds a second amount on line %1: a closing tag in it is damaged")
                               .arg(FTagLine));
            FBalanceAmount = true;
            if (FInLedger && FCurrent) {
                // The balance as its number reads ("R$ 5.326,43" as 5326.43); a damaged one was
                // noted with the other amounts and is kept as written.
                double balance = 0;
                QString number;
                FCurrent->SetRawBalance(BalanceInLocale(ReadOfxAmount(FValue, balance, &number) ? number : FValue));
            }
            break;
        case TagId::StmtTrn:
            FInImageData = false;
            TransactionStart(QString());
            break;
        case TagId::Payee: FInPayee = FInTransaction; break;
        case TagId::PayeeEnd: FInPayee = false; break;
        case TagId::StmtTrnEnd:
            FInImageData = false;
            TransactionEnd();
            break;
        case TagId::Other:
            if (FTag.startsWith(QLatin1String("</"))) {
                if (FTag == QLatin1String("</IMAGEDATA>"))
                    FInImageData = false;
                else if (IsInvestmentAggregate(TagName(FTag, 2)))
                    TransactionEnd();
            } else if (FTag == QLatin1String("<INVPOSLIST>") || FTag == QLatin1String("<INVBAL>")) {
                EndListBeforeBalances();
            } else if (FTag == QLatin1String("<IMAGEDATA>")) {
                FInImageData = true;
            } else if (FTag == QLatin1String("<CHECKSUM>")) {
                // A check image's checksum stands in its image: anywhere else it is a damaged
                // CHECKNUM, and the check number would be lost.
                if (!FInImageData)
                    NoteDamage(QStringLiteral("the tag %1 on line %2 stands outside any check image: it is a damaged "
                                              "element name").arg(ShownTag(FTag)).arg(FTagLine));
            } else if (FTag.startsWith(QLatin1Char('<'))) {
                const QString name = TagName(FTag, 1);
                if (IsInvestmentAggregate(name))
                    TransactionStart(name);
            }
            break;
        default:
            if (FInTransaction)
                KeepValue(id);
            else if (IsLooseTransactionElement(id))
                // A transaction whose start tag is damaged or lost: it is lost.
                NoteDamage(QStringLiteral("the element %1 on line %2 stands outside any transaction: the "
                                          "transaction's start tag is damaged or lost")
                               .arg(ShownTag(FTag))
                               .arg(FTagLine));
            break;
        }
    }

    // The balances and positions follow the transaction list: a list whose end tag a bank left out
    // ended before them (ofxtools/br_nubank_cc.ofx of the corpus).
    void EndListBeforeBalances()
    {
        if (!FInTransaction)
            FInTranList = false;
    }

    // Whether an element that only a transaction holds stands outside any transaction of the
    // statement: in a transaction list (where only its dates stand besides the transactions), any
    // value of a transaction (a payee or a memo after "</STMTTRN>" was moved out of its
    // transaction); elsewhere in the statement, a bank transaction's amount or posting date, which
    // only pending transactions hold besides.
    bool IsLooseTransactionElement(TagId id) const
    {
        switch (id) {
        case TagId::TrnAmt: case TagId::DtPosted:
            return FInTranList || !FInPendingList;
        case TagId::Total: case TagId::DtTrade: case TagId::DtSettle: case TagId::FitId: case TagId::Units:
        case TagId::UnitPrice: case TagId::DtUser: case TagId::TrnType: case TagId::Name: case TagId::Memo:
        case TagId::CheckNum: case TagId::RefNum: case TagId::Payee: case TagId::UniqueId: case TagId::UniqueIdType:
        case TagId::Commission: case TagId::Fees: case TagId::Markup: case TagId::Markdown: case TagId::Taxes:
        case TagId::Withholding: case TagId::Load:
            return FInTranList;
        default:
            return false;
        }
    }

    // An element that stands where it cannot: a request's aggregate (a statement's start tag
    // damaged from "STMTRS" into "STMTRQ") inside a response's message set, or inside a
    // transaction an element that no transaction holds ("<FITID>" damaged into "<FIID>", or what
    // follows a transaction whose end tag was lost).
    void CheckPlace(QStringView name)
    {
        if (name.startsWith(QLatin1Char('!')) || name.startsWith(QLatin1Char('?')) || name.contains(QLatin1Char('.')))
            return;
        if (FOpenMessageSets > 0 && name.endsWith(QLatin1String("RQ")))
            NoteDamage(QStringLiteral("the request %1 on line %2 stands in a response: a damaged name")
                           .arg(ShownTag(FTag))
                           .arg(FTagLine));
        else if (FInTransaction && !IsOfxTransactionElementName(name))
            NoteDamage(QStringLiteral("the element %1 on line %2 cannot stand in a transaction: a damaged name or a lost end tag")
                           .arg(ShownTag(FTag))
                           .arg(FTagLine));
    }

    // Keeps track of what tells a whole text from a cut one: the root element, the message
    // sets, and whether securities are named before or without a security list.
    void NoteStructure(TagId id)
    {
        switch (id) {
        case TagId::Root:
            // Another root: it is whole only once a message set of its own beyond the sign-on
            // has closed, or it closes itself.
            FRootOpen = true;
            FStatementSetClosed = false;
            break;
        case TagId::RootEnd: FRootOpen = false; break;
        case TagId::SecList: FSecListSeen = true; break;
        case TagId::UniqueId:
            if (!FInSecList)
                FSecuritiesNamed = true;
            break;
        case TagId::Other: {
            bool signOn = false, noStatements = false;
            switch (MessageSetOf(FTag, signOn, noStatements)) {
            case MessageSetTag::Open:
                ++FOpenMessageSets;
                (noStatements ? FSignOnOrProfileSet : FOtherMessageSet) = true;
                break;
            case MessageSetTag::Close:
                FOpenMessageSets = qMax(0, FOpenMessageSets - 1);
                if (!signOn)
                    FStatementSetClosed = true;
                break;
            case MessageSetTag::None: break;
            }
            break;
        }
        default: break;
        }
    }

    // The status of the sign-on response and of each statement response. One whose severity is
    // ERROR and that carries no statement is the bank's error answer: its code and message are
    // kept, the first statement response's before the sign-on's (a sign-on error counts only when
    // the text holds no statement at all).
    void NoteResponseStatus(TagId id)
    {
        switch (id) {
        case TagId::SonRs: case TagId::StmtTrnRs:
            FResponse = id;
            FResponseHasStatement = false;
            FInStatus = false;
            FStatusCode.clear();
            FStatusSeverity.clear();
            FStatusMessage.clear();
            break;
        case TagId::SonRsEnd: case TagId::StmtTrnRsEnd:
            EndResponse();
            break;
        case TagId::Status: FInStatus = FResponse != TagId::Other && !FInStatement; break;
        case TagId::StatusEnd: FInStatus = false; break;
        case TagId::Code: if (FInStatus) FStatusCode = FValue; break;
        case TagId::Severity: if (FInStatus) FStatusSeverity = FValue; break;
        case TagId::Message: if (FInStatus) FStatusMessage = FValue; break;
        case TagId::CcStmtRs: case TagId::StmtRs: case TagId::InvStmtRs:
            FResponseHasStatement = true;
            FAnyStatement = true;
            break;
        default: break;
        }
    }

    void EndResponse()
    {
        if (FResponse != TagId::Other && !FResponseHasStatement
            && FStatusSeverity.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) == 0) {
            QString &answer = FResponse == TagId::SonRs ? FSignOnError : FBankError;
            if (answer.isEmpty())
                answer = Trim(FStatusCode + QLatin1Char(' ') + FStatusMessage);
            if (answer.isEmpty())
                answer = QStringLiteral("no code");
        }
        FResponse = TagId::Other;
        FInStatus = false;
    }

    // The ledger balance as the account reads it, with the user's decimal separator: the
    // first "." becomes that separator. OFX also allows a decimal comma (amounts carry no
    // group separators), so a value without "." has its first "," turned likewise; otherwise
    // "1234,56" would read as no number under a "." locale and the balance would be lost.
    static QString BalanceInLocale(const QString &value)
    {
        const QChar separator = RegionalSettings::current().decimalSeparator;
        qsizetype k = value.indexOf(QLatin1Char('.'));
        if (k < 0)
            k = value.indexOf(QLatin1Char(','));
        if (k < 0 || value.at(k) == separator)
            return value;
        QString raw = value;
        raw[k] = separator;
        return raw;
    }

    // The tag's name without its opening and closing brackets.
    static QString TagName(const QString &tag, int openLength)
    {
        qsizetype n = tag.size() - openLength;
        if (tag.endsWith(QLatin1Char('>')))
            --n;
        return n > 0 ? tag.mid(openLength, n) : QString();
    }

    bool InTransferDestination() const { return FInCcTo || FInBankTo; }

    // An element that holds a value, repeated right away without one: its XML closing tag was
    // damaged into an opening one ("</TICKER>" into "<TICKER>"), and the empty repeat would
    // erase the value read. Damage, whatever the element (a value, a security's, an
    // extension's). The start tag of a value is kept in FPrevTag's own storage, so that no tag
    // costs an allocation.
    void NoteRepeatedElement(TagId id)
    {
        const bool start = FTag.size() > 2 && FTag.at(1) != QLatin1Char('/') && FTag.at(1) != QLatin1Char('!')
                           && FTag.at(1) != QLatin1Char('?');
        // The reader's own tags are told apart by their ids; only another tag's text is kept.
        if (start && FValue.isEmpty() && FPrevHadValue && id == FPrevId && (id != TagId::Other || FTag == FPrevTag))
            NoteRepeatedWithoutValue();
        FPrevHadValue = start && !FValue.isEmpty();
        if (FPrevHadValue) {
            FPrevId = id;
            if (id == TagId::Other) {
                FPrevTag.resize(FTag.size());
                std::copy(FTag.cbegin(), FTag.cend(), FPrevTag.begin());
            }
        }
    }

    // An account value repeated without a value, as an XML closing tag damaged into an opening
    // one ("</BANKID>" into "<BANKID>") leaves it: it would erase the value read. Damage; the
    // value read is kept.
    bool Erases(const QString &current)
    {
        if (!FValue.isEmpty() || current.isEmpty())
            return false;
        NoteRepeatedWithoutValue();
        return true;
    }

    void KeepValue(TagId id)
    {
        const Slot slot = SlotOf(id);
        if (slot == SlotCount) {
            NoteRepeatedInTransaction(id);
            return;
        }
        // Two amounts: the end of one transaction and the start of the next were lost between
        // them, and the first transaction with them.
        if (slot == sAmount && !FSlots[sAmount].isEmpty())
            NoteDamage(QStringLiteral("transaction %1 holds a second amount on line %2: the end of one transaction "
                                      "and the start of the next are damaged")
                           .arg(FCounter + 1)
                           .arg(FTagLine));
        // An element's closing tag damaged into an opening one ("</DTTRADE>" into "<DTTRADE>")
        // repeats the element without a value: it would erase the value read.
        if (FValue.isEmpty() && !FSlots[slot].isEmpty())
            NoteRepeatedWithoutValue();
        NoteRepeatedInTransaction(id);
        FSlots[slot] = FValue;
        FSlotAmounts[slot] = {FValueAmountRead, FValueAmountOk, FValueAmount};
    }

    // A value element stands once in a transaction: a second one tells of the end of one
    // transaction and the start of the next lost between them, or of another element's name
    // damaged into its own, and it would replace the first unnoticed. The NAME of a payee
    // aggregate (PAYEE) is its own element beside the transaction's NAME.
    void NoteRepeatedInTransaction(TagId id)
    {
        // One bit per element: the slot's, then those of the amounts checked but not kept, and
        // the payee aggregate's NAME. A second amount is damage of its own (see KeepValue).
        static_assert(SlotCount + 5 <= 32, "one bit per value element");
        static const std::vector<qint8> bits = [] {
            std::vector<qint8> b(size_t(TagId::Count), -1);
            for (size_t k = 0; k < b.size(); ++k) {
                const Slot slot = SlotOf(TagId(k));
                if (slot != SlotCount && slot != sAmount)
                    b[k] = qint8(slot);
            }
            b[size_t(TagId::Markdown)] = SlotCount;
            b[size_t(TagId::Taxes)] = SlotCount + 1;
            b[size_t(TagId::Withholding)] = SlotCount + 2;
            b[size_t(TagId::Load)] = SlotCount + 3;
            return b;
        }();
        int bit = bits[size_t(id)];
        if (bit < 0)
            return;
        if (FInPayee && id == TagId::Name)
            bit = SlotCount + 4;
        const quint32 mask = quint32(1) << bit;
        if (FSeenInTransaction & mask)
            NoteDamage(QStringLiteral("transaction %1 holds a second %2 on line %3: an end and a start of transactions "
                                      "or an element's name are damaged")
                           .arg(FCounter + 1)
                           .arg(ShownTag(FTag))
                           .arg(FTagLine));
        FSeenInTransaction |= mask;
    }

    void ClearSecurity()
    {
        FSecUniqueId.clear();
        FSecUniqueIdType.clear();
        FSecName.clear();
        FSecTicker.clear();
    }

    void ClearTransactionValues()
    {
        for (QString &slot : FSlots)
            slot.clear();
        for (SlotAmountReading &reading : FSlotAmounts)
            reading.read = false;
        FAction.clear();
        FSeenInTransaction = 0;
        FInPayee = false;
    }

    // The current account is the read's last one; an earlier one is searched for.
    void RemoveFromRead(TParsedAccount *account)
    {
        if (!FAccounts.isEmpty() && FAccounts.last() == account)
            FAccounts.removeLast();
        else
            FAccounts.removeOne(account);
    }

    TParsedAccount *NewAccount()
    {
        auto *account = new TParsedAccount(FFileName);
        FAccounts.append(account);
        FCurrent = account;
        return account;
    }

    void StartStatement(TagId id)
    {
        FInStatement = true;
        FInTranList = false;
        FInPendingList = false;
        FStatementOpen = true;
        FStatementByTranList = id == TagId::BankTranList;
        FStatementStart = id;
        FInCcStatement = id == TagId::CcStmtRs;
        TParsedAccount *account = NewAccount();
        if (id == TagId::CcStmtRs) {
            account->SetAccountType(atcCreditCard);
            account->SetAccountRawType(TOFXParser::CreditCardRawType);
        } else if (id == TagId::InvStmtRs) {
            account->SetAccountType(atcInvestment);
            account->SetAccountRawType(TOFXParser::InvestmentRawType);
        } else {
            account->SetAccountType(atcBank);
            account->SetAccountRawType(QStringLiteral("CHECKING"));
        }
    }

    void LeaveStatement()
    {
        if (FInTransaction)
            Commit();
        FInTransaction = false;
        FInStatement = false;
        FInTranList = false;
        FInPendingList = false;
        FStatementOpen = false;
        FInCcStatement = false;
        FInCcTo = false;
        FInBankTo = false;
    }

    // An account id inside a credit-card destination of a credit-card statement: the first
    // names the statement's sub-account, a different one moves what follows to an account of
    // its own.
    void CreditCardDestination(const QString &id)
    {
        if (!FCurrent)
            return;
        if (FCurrent->SubAccountID().isEmpty()) {
            FCurrent->SetSubAccountID(id);
            return;
        }
        if (FCurrent->SubAccountID() == id)
            return;
        TParsedAccount *before = FCurrent;
        TParsedAccount *account = NewAccount();
        account->SetAccountID(before->AccountID());
        account->SetAccountName(before->AccountName());
        account->SetAccountRawType(before->AccountRawType());
        account->SetAccountType(before->AccountType());
        account->SetCurrency(before->Currency());
        account->SetBankID(before->BankID());
        account->SetBranchID(before->BranchID());
        account->SetIntuBID(before->IntuBID());
        account->SetSubAccountID(id);
    }

    void TransactionStart(const QString &action)
    {
        if (FInTransaction) {
            Commit();
            FInTransaction = false;
            FReprocess = true;
            return;
        }
        FInTransaction = true;
        ClearTransactionValues();
        FAction = action;
    }

    void TransactionEnd()
    {
        if (!FInTransaction)
            return;
        Commit();
        FInTransaction = false;
    }

    void Commit()
    {
        // A bank transaction always has an amount, and so do a purchase, a sale, income and the
        // other investment records that carry a total; without one its amount tag was damaged or
        // lost, and it would be written as 0.00.
        if (FSlots[sAmount].isEmpty() && (FAction.isEmpty() || CarriesTotal(FAction)))
            NoteDamage(QStringLiteral("transaction %1 has no amount: its amount tag is damaged or lost").arg(FCounter + 1));
        // A purchase or a sale always names its shares, and so do a reinvestment and a transfer
        // or journal of shares; without them it would be written with none (and a purchase's or
        // a sale's sign read from the total alone).
        if (FSlots[sUnits].isEmpty()
            && (IsPurchaseOrSale(FAction) || FAction == QLatin1String("REINVEST") || FAction == QLatin1String("TRANSFER")
                || FAction == QLatin1String("JRNLSEC")))
            NoteDamage(
                QStringLiteral("transaction %1 has no units: its units tag is damaged or lost").arg(FCounter + 1));
        // A security is named by its id and the id's type together: one without the other (a tag
        // lost or emptied) would leave the security unmatched in the security list.
        if (FSlots[sUniqueId].isEmpty() != FSlots[sUniqueIdType].isEmpty())
            NoteDamage(QStringLiteral("the security of transaction %1 has no %2: its tag is damaged or lost")
                           .arg(FCounter + 1)
                           .arg(FSlots[sUniqueId].isEmpty() ? QStringLiteral("id") : QStringLiteral("id type")));
        const QString &dateText = !FSlots[sDtPosted].isEmpty() ? FSlots[sDtPosted]
                                  : !FSlots[sDtUser].isEmpty() ? FSlots[sDtUser]
                                  : !FSlots[sDtSettle].isEmpty() ? FSlots[sDtSettle]
                                                                 : FSlots[sDtTrade];
        // An aggregate with neither amount nor date (its content removed) is no transaction:
        // it would become a row of 0.00 dated 12/30/1899.
        if (dateText.isEmpty() && FSlots[sAmount].isEmpty()) {
            ClearTransactionValues();
            return;
        }
        if (!FCurrent)
            NewAccount();
        auto T = std::make_unique<TParsedTransaction>();

        // The first of the dates that can be read; a transaction with none keeps no date (and
        // the text it had, to be named), never one made up for it.
        // Each date is read once: posted, initiated, settled, traded.
        const Slot dateSlots[] = {sDtPosted, sDtUser, sDtSettle, sDtTrade};
        TDateTime dates[4] = {};
        TDateTime date = 0;
        for (int i = 0; i < 4; ++i) {
            const SlotAmountReading &reading = FSlotAmounts[dateSlots[i]];
            if (!FSlots[dateSlots[i]].isEmpty())
                dates[i] = reading.read ? reading.value : TOFXParser::OFXStrToDate(FSlots[dateSlots[i]]);
            if (date <= 0)
                date = dates[i];
        }
        if (date > 0) {
            T->SetDate(date);
            // Any of its dates that is none was damaged: the date would be taken from another
            // element, or the settlement or trade date would be lost, unnoticed. (A transaction
            // with no date at all is named as such when it is handed over.)
            static const char *const dateTags[] = {"<DTPOSTED>", "<DTUSER>", "<DTSETTLE>", "<DTTRADE>"};
            for (int i = 0; i < 4; ++i) {
                const SlotAmountReading &reading = FSlotAmounts[dateSlots[i]];
                if (!FSlots[dateSlots[i]].isEmpty() && reading.read && !reading.ok)
                    NoteDamage(QStringLiteral("the date \"%1\" in %2 of transaction %3 is no date")
                                   .arg(FSlots[dateSlots[i]], QLatin1String(dateTags[i]))
                                   .arg(FCounter + 1));
            }
        } else {
            T->SetDateUnreadable(true);
            T->SetRawDate(dateText);
        }
        T->SetInitiatedDate(FSlots[sDtUser].isEmpty() ? T->Date() : dates[1]);
        T->SetSettleDate(FSlots[sDtSettle].isEmpty() ? T->Date() : dates[2]);
        T->SetTradeDate(FSlots[sDtTrade].isEmpty() ? T->Date() : dates[3]);

        if (!FSlots[sOptSellType].isEmpty())
            T->SetOptionSellType(FSlots[sOptSellType]);
        if (!FSlots[sOptBuyType].isEmpty())
            T->SetOptionBuyType(FSlots[sOptBuyType]);
        if (!FSlots[sIncomeType].isEmpty())
            T->SetIncomeType(FSlots[sIncomeType]);
        if (!FSlots[sTferAction].isEmpty())
            T->SetTransferAction(FSlots[sTferAction]);
        if (!FSlots[sAmount].isEmpty()) {
            // An amount that is no number was damaged: the transaction keeps none, never 0.00.
            T->SetAmount(SlotAmount(sAmount, *T));
        }
        if (!FSlots[sCurSym].isEmpty())
            T->SetCurrency(FSlots[sCurSym]);
        if (!FSlots[sCurRate].isEmpty()) {
            // Read as the amounts are: "1,0845" is 1.0845, and a damaged rate was noted with them.
            const double rate = SlotAmount(sCurRate, *T);
            if (rate > 0)
                T->SetRate(rate);
        }
        if (!FSlots[sMemo].isEmpty()) {
            T->SetRawMemo(FSlots[sMemo]);
            T->SetMemo(FSlots[sMemo]);
        }
        if (!FSlots[sName].isEmpty()) {
            T->SetRawName(FSlots[sName]);
            T->SetPayee(FSlots[sName]);
        }
        if (!FSlots[sCheckNum].isEmpty())
            T->SetCheckNum(FSlots[sCheckNum]);
        if (!FSlots[sRefNum].isEmpty())
            T->SetReference2(FSlots[sRefNum]);
        if (!FSlots[sFitId].isEmpty())
            T->SetReference(FSlots[sFitId]);
        if (!FAction.isEmpty())
            T->SetInvestmentAction(FAction);
        if (!FSlots[sTrnType].isEmpty())
            T->SetTransType(FSlots[sTrnType]);
        if (!FSlots[sUniqueId].isEmpty()) {
            T->SetSecurityID(FSlots[sUniqueId]);
            T->SetSecurityType(FSlots[sUniqueIdType]);
        }
        if (!FSlots[sUnitPrice].isEmpty())
            T->SetPrice(SlotAmount(sUnitPrice, *T));
        if (!FSlots[sCommission].isEmpty())
            T->SetCommission(SlotAmount(sCommission, *T));
        if (!FSlots[sUnits].isEmpty())
            T->SetQuantity(SlotAmount(sUnits, *T));
        if (!FSlots[sFees].isEmpty())
            T->SetFees(SlotAmount(sFees, *T));
        if (!FSlots[sMarkup].isEmpty())
            T->SetMarkup(SlotAmount(sMarkup, *T));

        ++FCounter;
        T->SetRow(FCounter);
        FCurrent->AddTransaction(T.release());
        ClearTransactionValues();
    }

    // The value of an amount slot of T, read as it was checked when its tag was met; one that is
    // no amount was damaged, gives 0 and leaves T without it (AmountUnreadable).
    double SlotAmount(Slot slot, TParsedTransaction &T)
    {
        const SlotAmountReading &reading = FSlotAmounts[slot];
        double value = reading.read ? reading.value : 0;
        if (!(reading.read ? reading.ok : ReadOfxAmount(FSlots[slot], value))) {
            T.SetAmountUnreadable(true);
            NoteDamage(QStringLiteral("the amount \"%1\" of transaction %2 is no number").arg(FSlots[slot]).arg(FCounter + 1));
        }
        return value;
    }

    // ---- end phase ----
    static void FinishAccount(TParsedAccount *account)
    {
        const TParsedTransaction *first = account->FirstTransaction();
        const TParsedTransaction *last = account->LastTransaction();
        if (account->TransactionCount() >= 2 && first && last) {
            // Newest first: walk from the start; oldest first: from the end. Either way the
            // ledger balance lands on the newest transaction.
            const bool newestFirst = first->Date() > last->Date();
            account->ApplyBalance(newestFirst, newestFirst);
        } else {
            account->ApplyBalance(false, false);
        }
        account->PopulateSecurities();
        // An investment record of a security the file does not list (brokers leave entries out, or
        // the whole list) names it by its id: a purchase, a sale, a reinvestment, a transfer of
        // shares stays what it is with its shares, price and sign, never a cash record.
        for (TParsedTransaction *T = account->FirstTransaction(); T; T = T->NextInAccount()) {
            if (!T->InvestmentAction().isEmpty() && !T->SecurityID().isEmpty() && T->SecurityName().isEmpty())
                T->SetSecurityName(T->SecurityID());
        }
    }

    void HandOver()
    {
        const QList<TParsedAccount *> accounts = FAccounts;
        for (TParsedAccount *account : accounts) {
            FinishAccount(account);
            int index = 0;
            TParsedTransaction *T = account->FirstTransaction();
            while (T) {
                // Taken first: the receiver may free the one it is given.
                TParsedTransaction *next = T->NextInAccount();
                T->EnhanceMemo();
                if (FView)
                    FView(T);
                if (!Load(lmProgress, index))
                    break;
                ++index;
                T = next;
            }
        }
    }

    // The current account is finished once more, or freed when it is empty; so is any other
    // account of this read that holds no transaction.
    void FinishRead()
    {
        if (FCurrent && AccountList().Contains(FCurrent)) {
            if (FCurrent->HasTransactions()) {
                FinishAccount(FCurrent);
            } else {
                RemoveFromRead(FCurrent);
                delete FCurrent;
            }
        }
        FCurrent = nullptr;
        const QList<TParsedAccount *> accounts = FAccounts;
        for (TParsedAccount *account : accounts) {
            if (AccountList().Contains(account) && !account->HasTransactions())
                delete account;
        }
        FAccounts.clear();
    }

    const QStringList &FLines;
    const QString FFileName;
    const TLoadCallback &FLoad;
    const TImportItemCallback &FView;

    qsizetype FLineIndex = 0;
    bool FStarted = false;
    bool FNeedMore = true;
    QString FBuffer;
    qsizetype FPos = 0;
    qsizetype FLtHint = 0;
    qsizetype FGtHint = 0;
    qsizetype FCdataHint = 0; // no CDATA section's end before this position
    qsizetype FCommentHint = 0; // no comment's end before this position
    // A value read in parts, as its lines arrive (see TakeValue).
    bool FValuePending = false;
    QVarLengthArray<qsizetype, 12> FValuePieces;
    qsizetype FValueFrom = 0;
    qsizetype FValueLtHint = 0;
    qsizetype FValueSection = -1;
    bool FValueComment = false;   // the section at FValueSection is a comment, not CDATA
    bool FValueContinued = false; // the value read last runs over more than one line
    // The value read last as an amount, when its tag is an amount's: whether it reads, and what.
    bool FValueAmountRead = false;
    bool FValueAmountOk = false;
    double FValueAmount = 0;
    // Where the lines that added text begin in the buffer, in order: a value that holds one of
    // them after its first character was continued on another line.
    std::vector<qsizetype> FLineStarts;

    QString FTag;
    int FTagLine = 0; // the line on which the tag ends (1-based)
    QString FValue;
    bool FHasTag = false;
    bool FHasValue = false;

    bool FInStatement = false;
    bool FStatementOpen = false;       // a statement was started and has not been closed yet
    TagId FLastStart = TagId::Count; // the start tag read last, Count when an end tag followed it
    TagId FStatementStart = TagId::Other; // the tag that opened the statement being read
    bool FStatementByTranList = false; // ... by a transaction list outside any statement
    bool FCutOff = false;              // the text ended before it was whole
    bool FRootOpen = false;            // the root element is open
    bool FTagCutShort = false;         // the last tag of the text lacks its ">"
    bool FXmlForm = false;             // an XML header stands before the root
    int FOpenMessageSets = 0;
    bool FSignOnOrProfileSet = false; // a sign-on or profile message set was opened
    bool FOtherMessageSet = false;    // a message set of any other kind was opened
    bool FStatementSetClosed = false;  // a message set other than the sign-on has closed
    bool FSecuritiesNamed = false;     // a security id outside the security list
    bool FSecListSeen = false;
    bool FInTranList = false;          // inside a statement's transaction list
    bool FInPendingList = false;       // inside a statement's list of pending transactions
    // A transaction's start tag, amount tag or end tag damaged: an amount in a transaction list
    // outside any transaction, a second amount in one transaction, a bank transaction without one,
    // an amount that is no number; a transaction outside any statement; a security outside any
    // security list or without an id.
    bool FDamaged = false;
    // The response being read (TagId::SonRs, TagId::StmtTrnRs, else TagId::Other), its status,
    // and the bank's error answers kept (see NoteResponseStatus).
    TagId FResponse = TagId::Other;
    bool FResponseHasStatement = false;
    bool FAnyStatement = false;
    bool FInStatus = false;
    QString FStatusCode;
    QString FStatusSeverity;
    QString FStatusMessage;
    QString FBankError;
    QString FSignOnError;
    QString FDamage; // what the first damage is and where
    QHash<QString, bool> FNearNames; // unknown tags, and whether each is one edit from an element's
    bool FInCcStatement = false;
    bool FInTransaction = false;
    bool FReprocess = false;
    TagId FPrevId = TagId::Other; // the last start tag that held a value (NoteRepeatedElement)
    QString FPrevTag;             // ... its text, when it is none of the reader's own
    bool FPrevHadValue = false; // whether the last token was a start tag with a value
    bool FInCcTo = false;
    bool FInBankTo = false;
    bool FInLedger = false;
    bool FInSecList = false;
    bool FInSecInfo = false; // a security's SECINFO is open
    bool FBalanceAmount = false; // the balance open holds its amount
    bool FInImageData = false;   // a transaction's check image (IMAGEDATA) is open
    bool FInPayee = false;       // a transaction's payee aggregate (PAYEE) is open
    quint32 FSeenInTransaction = 0; // the value elements the open transaction holds (NoteRepeatedInTransaction)
    bool FSecCommit = false;

    QString FSlots[SlotCount];
    // The amount or the date read from each slot's value when its tag was met (see HandleToken).
    struct SlotAmountReading {
        bool read = false;
        bool ok = false;
        double value = 0;
    };
    SlotAmountReading FSlotAmounts[SlotCount];
    QString FAction;
    QString FSecUniqueId;
    QString FSecUniqueIdType;
    QString FSecName;
    QString FSecTicker;

    TParsedAccount *FCurrent = nullptr;
    QList<TParsedAccount *> FAccounts;
    int FCounter = 0;
};

} // namespace

int TOFXParser::ParseStrings(const QStringList &list, const QString &fileName,
                             const TLoadCallback &loadCallback, const TImportItemCallback &viewCallback,
                             StatementReadOutcome *outcome)
{
    TOFXReader reader(list, fileName, loadCallback, viewCallback);
    return reader.Run(outcome);
}

int TOFXParser::ParseFile(const QString &fileName, const TLoadCallback &loadCallback,
                          const TImportItemCallback &viewCallback)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    return ParseStrings(StatementFileLines(file.readAll()), fileName, loadCallback, viewCallback);
}
