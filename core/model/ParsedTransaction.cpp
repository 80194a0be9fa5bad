/*
 * Holds parsed transactions, the accounts they belong to, a process-wide account list and security
 * registry, and the order in which transactions are written out. A transaction keeps its common
 * fields inline and moves rarely set ones into two blocks (FRare, FSide), made on the first write
 * that differs from the default; most setters clean their text and call Touch. Each transaction
 * sits in at most one account's intrusive doubly linked list. The account keeps a min/max date
 * range that is widened on add and rebuilt lazily after removals. A split parent lists its parts
 * in its side block and each part points back through SplitOwner; parts that belong to no account
 * are deleted with their parent.
 */
#include "core/model/ParsedTransaction.h"

#include <algorithm>
#include <vector>

#include "core/text/MatchHelper.h"
#include "core/text/NumberText.h"
#include "core/payees/PayeeCleanup.h"
#include "core/dates/RegionalSettings.h"
#include "core/model/SlotPool.h"
#include "core/text/TextUtils.h"

#include <QDateTime>

#include <bit>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The text setters that clean their input pass through this one function, so the cleaning rule is
// changed in one place.
QString Clean(const QString &value)
{
    return NormalizePunctuation(value);
}

// Clean(value), taking the shortcut when value is the very string already stored (cleaned)
// in a sibling field: readers set the payee and the raw name, the memo and the raw memo,
// from one text.
QString CleanLike(const QString &value, const QString &cleanSibling)
{
    // The same data pointer and the same length mean that value shares the sibling's storage and
    // so is already cleaned; an empty value never takes the shortcut and goes through Clean.
    if (!value.isEmpty() && value.constData() == cleanSibling.constData() && value.size() == cleanSibling.size())
        return cleanSibling;
    return Clean(value);
}

// The bank phrases that EnhanceMemo moves between payee and memo, as one comma text.
const QString &BankPhrases()
{
    // Built on first use and kept for the process; EnhanceMemo passes this quoted, comma-separated
    // form to TMatchHelper::Match.
    static const QString phrases = QStringLiteral(
        "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
        "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
        "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"");
    return phrases;
}

// Finds the first account in AccountList with the given label, else creates one.
TParsedAccount *FindOrCreateAccount(const QString &anAccountLabel, const QString &AFileName)
{
    // Linear scan in list order; with two accounts of the same label, the earlier one wins.
    for (TParsedAccount *account : AccountList()) {
        if (account->AccountLabel() == anAccountLabel)
            return account;
    }
    // The constructor adds the new account to AccountList, and ResetAccountList later deletes it
    // from there.
    return new TParsedAccount(AFileName);
}

std::unique_ptr<TSecurityList> &RegistryHolder()
{
    // Starts empty: SecurityList creates the registry on demand and ResetSecurityList destroys it,
    // while SecurityListIfExists only peeks.
    static std::unique_ptr<TSecurityList> registry;
    return registry;
}

} // namespace

// =======================================================================================
// TParsedTransaction
// =======================================================================================

#if defined(CORVATEL_ASAN)
void *TParsedTransaction::operator new(std::size_t size) { return ::operator new(size); }
// In this build each transaction gets its own block from the global heap and the pool below is not
// used; the size argument is ignored.
void TParsedTransaction::operator delete(void *p, std::size_t) noexcept { ::operator delete(p); }
#else
namespace {
// Never destroyed: transactions still alive at exit keep valid memory to the end.
TSlotPool &TransactionPool()
{
    // Every slot is sizeof(TParsedTransaction) bytes; the pool is made on the first allocation.
    static TSlotPool *pool = new TSlotPool(sizeof(TParsedTransaction));
    return *pool;
}
} // namespace

void *TParsedTransaction::operator new(std::size_t size)
{
    // Only requests of exactly the class size come from the pool; any other size goes to the
    // global heap. operator delete makes the same size test, so each block goes back where it came
    // from.
    return size == sizeof(TParsedTransaction) ? TransactionPool().Allocate() : ::operator new(size);
}

void TParsedTransaction::operator delete(void *p, std::size_t size) noexcept
{
    // The size passed here equals the one operator new received, so this test chooses the same
    // source the block came from.
    if (size == sizeof(TParsedTransaction))
        TransactionPool().Free(p);
    else
        ::operator delete(p);
}
#endif

// No account and no list membership; a later SwitchAccount or AddTransaction links it.
TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount *anAccount)
{
    // AddTransaction sets FAccount again, links this at the account's tail and widens the
    // account's date range.
    FAccount = anAccount;
    if (anAccount)
        anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(const QString &anAccountLabel, const QString &AFileName)
{
    // Finds the account by label, creating it when none matches, and links this transaction at its
    // tail.
    AssignAccount(anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction()
{
    // Split parts: the ones without an account belong to this transaction; the others are
    // freed with their account and only forget this parent.
    QList<TParsedTransaction *> owned;
    // Only a transaction that has a side block can be a split parent.
    if (FSide) {
        for (TParsedTransaction *part : std::as_const(FSide->Split)) {
            if (!part->FSide || part->FSide->SplitOwner != this)
                continue; // a repeated entry already handled
            // Clearing the part's owner first means that its own destructor, through
            // LeaveSplitOwner, does not edit Split while this loop walks it.
            part->FSide->SplitOwner = nullptr;
            part->FSplitRepeated = false;
            // Owned parts are deleted after the loop rather than inside it, so Split is not
            // changed during iteration.
            if (!part->FListedIn)
                owned.append(part);
        }
        FSide->Split.clear();
    }
    for (TParsedTransaction *part : std::as_const(owned))
        delete part;

    // If this transaction is itself a part of another split, it removes itself from that parent's
    // list.
    LeaveSplitOwner();

    // Unlinks from the account, which marks the date range stale when other transactions remain.
    if (FListedIn)
        FListedIn->RemoveTransaction(this);
}

// Frees this transaction while bypassing RemoveTransaction's date handling. Unlink clears
// FListedIn, so the destructor finds no list to leave, and FAccount is nulled beforehand.
void TParsedTransaction::DestroyButKeepAccount()
{
    FAccount = nullptr;
    if (FListedIn) {
        TParsedAccount *account = FListedIn;
        account->Unlink(this);
        // With transactions left, the range is rebuilt on the next read; with none left, it is not
        // stale and keeps its last values.
        account->FDatesStale = account->FCount > 0;
    }
    delete this;
}

void TParsedTransaction::LeaveSplitOwner()
{
    // No side block or no owner means this transaction is not in any split list.
    if (!FSide || !FSide->SplitOwner)
        return;
    // Parts are freed in list order or against it: an entry at either end leaves without a
    // search of the list, so freeing every part of a long split stays linear.
    QList<TParsedTransaction *> &split = FSide->SplitOwner->FSide->Split;
    // A repeated entry may appear several times, so only removeAll clears every copy; otherwise
    // one end-removal is enough.
    if (!FSplitRepeated && !split.isEmpty() && split.first() == this)
        split.removeFirst();
    else if (!FSplitRepeated && !split.isEmpty() && split.last() == this)
        split.removeLast();
    else
        split.removeAll(this);
    FSplitRepeated = false;
    FSide->SplitOwner = nullptr;
}

// A default-constructed rare block; SetRare compares against it to decide whether a value differs
// from the default.
const TParsedTransaction::TRareFields TParsedTransaction::NoRareFields;

// A default-constructed side block kept for the life of the program.
const TParsedTransaction::TSideFields TParsedTransaction::NoSideFields;

namespace {

// The block behind holder, made when missing.
template <class Block>
Block &MadeBlock(std::unique_ptr<Block> &holder)
{
    // The block is made on the first write and kept afterwards, even if later writes restore the
    // defaults.
    if (!holder)
        holder = std::make_unique<Block>();
    return *holder;
}

// Writes one text of a block. Writing a null text into a block that does not exist yet
// changes no value, so no block is made for it.
template <class Block>
void WriteBlockText(std::unique_ptr<Block> &holder, QString Block::*field, const QString &value)
{
    // Only a null text is skipped: an empty but non-null text still makes the block.
    if (holder || !value.isNull())
        MadeBlock(holder).*field = value;
}

} // namespace

TParsedTransaction::TSideFields &TParsedTransaction::SideForWrite() { return MadeBlock(FSide); }

// Touch runs even when nothing was stored because the value was null and no block existed.
void TParsedTransaction::SetSide(QString TSideFields::*field, const QString &value)
{
    WriteBlockText(FSide, field, value);
    Touch();
}

TParsedTransaction::TRareFields &TParsedTransaction::RareForWrite() { return MadeBlock(FRare); }

void TParsedTransaction::SetRare(QString TRareFields::*field, const QString &value)
{
    WriteBlockText(FRare, field, value);
    Touch();
}

void TParsedTransaction::SetRare(double TRareFields::*field, double value)
{
    // A value that reads back exactly as the default (bit for bit: -0.0 is kept) needs no block.
    if (FRare || std::bit_cast<quint64>(value) != std::bit_cast<quint64>(NoRareFields.*field))
        RareForWrite().*field = value;
    Touch();
}

// Unlike the double overload, a plain comparison suffices here.
void TParsedTransaction::SetRare(int TRareFields::*field, int value)
{
    if (FRare || value != NoRareFields.*field)
        RareForWrite().*field = value;
    Touch();
}

// --- plain properties ---

void TParsedTransaction::SetRow(int value) { FRow = value; Touch(); }
void TParsedTransaction::SetId(int value) { FId = value; Touch(); }
void TParsedTransaction::SetRawDate(const QString &value) { FRawDate = value; Touch(); }
// A settle date bit-equal to the date is kept only as the flag. For example, with FDate 45000,
// SetSettleDate(45000) sets FSettleIsDate and leaves the rare block alone, while
// SetSettleDate(45002) clears the flag and stores 45002.
void TParsedTransaction::SetSettleDate(double value)
{
    bool isDate = FSettleIsDate;
    SetDateOrRare(isDate, &TRareFields::SettleDate, value);
    FSettleIsDate = isDate;
}

void TParsedTransaction::SetTradeDate(double value)
{
    bool isDate = FTradeIsDate;
    SetDateOrRare(isDate, &TRareFields::TradeDate, value);
    FTradeIsDate = isDate;
}

void TParsedTransaction::SetDateOrRare(bool &isDate, double TRareFields::*field, double value)
{
    // Bitwise equality: 0.0 and -0.0 count as different, and a NaN matches only a NaN with the
    // same bits.
    isDate = std::bit_cast<quint64>(value) == std::bit_cast<quint64>(FDate);
    if (!isDate)
        SetRare(field, value);
    Touch();
}
void TParsedTransaction::SetInitiatedDate(double value) { FInitiatedDate = value; Touch(); }
void TParsedTransaction::SetTransactionType(int value) { SetRare(&TRareFields::TransactionType, value); }
void TParsedTransaction::SetRate(double value) { SetRare(&TRareFields::Rate, value); }
void TParsedTransaction::SetCategory(int value) { SetRare(&TRareFields::Category, value); }
void TParsedTransaction::SetRawClass(const QString &value) { SetRare(&TRareFields::RawClass, value); }
void TParsedTransaction::SetParentClass(const QString &value) { SetRare(&TRareFields::ParentClass, value); }
void TParsedTransaction::SetIIFType(const QString &value) { SetRare(&TRareFields::IIFType, value); }
void TParsedTransaction::SetInvItem(const QString &value) { SetRare(&TRareFields::InvItem, value); }
// Unlike SetPayee, this setter does not touch FMappedPayee.
void TParsedTransaction::SetRawName(const QString &value) { FRawName = Clean(value); Touch(); }
void TParsedTransaction::SetMappedPayee(const QString &value) { FMappedPayee = Clean(value); Touch(); }
void TParsedTransaction::SetMappedCategory(const QString &value)
{
    // Qt treats a null and an empty QString as equal, so null-ness is compared separately. An
    // equal value is kept only as FMappedIsRaw, and any stored copy is dropped.
    if (value.isNull() == FRawJustCategory.isNull() && value == FRawJustCategory) {
        FMappedIsRaw = true;
        if (FSide)
            FSide->MappedCategory = QString();
    } else {
        FMappedIsRaw = false;
        WriteBlockText(FSide, &TSideFields::MappedCategory, value);
    }
    Touch();
}
void TParsedTransaction::SetNameType(const QString &value) { SetRare(&TRareFields::NameType, Clean(value)); }
void TParsedTransaction::SetRawMemo(const QString &value) { FRawMemo = Clean(value); Touch(); }
void TParsedTransaction::SetQuantity(double value) { SetRare(&TRareFields::Quantity, value); }
void TParsedTransaction::SetCommission(double value) { SetRare(&TRareFields::Commission, value); }
void TParsedTransaction::SetFees(double value) { SetRare(&TRareFields::Fees, value); }
void TParsedTransaction::SetMarkup(double value) { SetRare(&TRareFields::Markup, value); }
void TParsedTransaction::SetReference(const QString &value) { SetSide(&TSideFields::Reference, Clean(value)); }
void TParsedTransaction::SetReference2(const QString &value) { SetRare(&TRareFields::Reference2, Clean(value)); }
void TParsedTransaction::SetAlreadyAdded(int value) { SetRare(&TRareFields::AlreadyAdded, value); }
void TParsedTransaction::SetCheckNum(const QString &value) { FCheckNum = Clean(value); Touch(); }
// Stored as given, without Clean.
void TParsedTransaction::SetTransType(const QString &value) { SetSide(&TSideFields::TransType, value); }
void TParsedTransaction::SetOptionSellType(const QString &value) { SetRare(&TRareFields::OptionSellType, value); }
void TParsedTransaction::SetOptionBuyType(const QString &value) { SetRare(&TRareFields::OptionBuyType, value); }
void TParsedTransaction::SetIncomeType(const QString &value) { SetRare(&TRareFields::IncomeType, value); }
void TParsedTransaction::SetTransferAction(const QString &value) { SetRare(&TRareFields::TransferAction, value); }
void TParsedTransaction::SetEntry(const QString &value) { SetRare(&TRareFields::Entry, value); }
void TParsedTransaction::SetIsAdjustment(bool value) { FIsAdjustment = value; Touch(); }
void TParsedTransaction::SetBillable(bool value) { FBillable = value; Touch(); }
void TParsedTransaction::SetAddress(const QString &value) { SetRare(&TRareFields::Address, Clean(value)); }
void TParsedTransaction::SetAddress2(const QString &value) { SetRare(&TRareFields::Address2, Clean(value)); }
void TParsedTransaction::SetCleared(const QString &value) { FCleared = value; Touch(); }
void TParsedTransaction::SetReimbursed(const QString &value) { SetRare(&TRareFields::Reimbursed, value); }
void TParsedTransaction::SetInvestmentAction(const QString &value) { SetRare(&TRareFields::InvestmentAction, value); }
void TParsedTransaction::SetSecurityName(const QString &value) { SetRare(&TRareFields::SecurityName, value); }
void TParsedTransaction::SetSecurityID(const QString &value) { SetRare(&TRareFields::SecurityID, value); }
void TParsedTransaction::SetTicker(const QString &value) { SetRare(&TRareFields::Ticker, value); }
void TParsedTransaction::SetSecurityType(const QString &value) { SetRare(&TRareFields::SecurityType, value); }
void TParsedTransaction::SetAmountTransferred(double value)
{
    SetRare(&TRareFields::AmountTransferred, value);
}
void TParsedTransaction::SetSplitPart(bool value) { FSplitPart = value; Touch(); }
void TParsedTransaction::SetSplitParent(bool value) { FSplitParent = value; Touch(); }

// --- properties with behaviour ---

void TParsedTransaction::SetDate(double value)
{
    // A settle or trade date that was the date keeps its value when the date changes.
    if (std::bit_cast<quint64>(value) != std::bit_cast<quint64>(FDate)) {
        // The old date is saved before FDate moves. For example, with settle tied to 45000,
        // SetDate(45001) leaves SettleDate stored as 45000.
        if (FSettleIsDate) {
            FSettleIsDate = false;
            SetRare(&TRareFields::SettleDate, FDate);
        }
        if (FTradeIsDate) {
            FTradeIsDate = false;
            SetRare(&TRareFields::TradeDate, FDate);
        }
    }
    FDate = value;
    // The initiated date follows the first date set while it is still zero; later date changes
    // leave it alone.
    if (FInitiatedDate == 0)
        FInitiatedDate = value;
    // The account only widens its range to take in the new date, and a stale range listing this
    // transaction waits for its rebuild; an old date that was the minimum is not dropped here.
    if (FAccount)
        FAccount->UpdateMinMaxDateForTransaction(this);
    Touch();
}

void TParsedTransaction::SetAmountIn(double value)
{
    // Sets only the inflow side; the outflow is left as it was.
    FAmountIn = value;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmountOut(double value)
{
    FAmountOut = value;
    FHasAmount = true;
    Touch();
}

// Keeps exactly one side non-zero. For example, -12.5 gives AmountIn 0 and AmountOut 12.5, while 0
// falls to the else branch and gives AmountOut -0.0.
void TParsedTransaction::SetAmount(double value)
{
    FAmountIn = 0;
    FAmountOut = 0;
    if (value > 0)
        FAmountIn = value;
    else
        FAmountOut = -value;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetPayee(const QString &value)
{
    // When the payee is set from the very string already stored as FRawName, the cleaned text is
    // reused.
    FPayee = CleanLike(value, FRawName);
    // The mapped payee is reset to the payee, so SetMappedPayee must run after SetPayee to take
    // effect.
    FMappedPayee = FPayee;
    Touch();
}

void TParsedTransaction::SetMemo(const QString &value)
{
    // FHasMemo records that a memo was set, even an empty one.
    FMemo = CleanLike(value, FRawMemo);
    FHasMemo = true;
    Touch();
}

QString TParsedTransaction::RawCategory() const
{
    const QString tag = Trim(RawTag());
    if (tag.isEmpty())
        return FRawJustCategory;
    // The tag may be stored with or without a leading slash. For example, category "Food" with tag
    // "/Lunch" or "Lunch" gives "Food /Lunch".
    return FRawJustCategory + QStringLiteral(" /") + (tag.startsWith(u'/') ? tag.mid(1) : tag);
}

void TParsedTransaction::SetRawCategory(const QString &value)
{
    // This must run before FRawJustCategory changes: a mapped category held only as "same as raw"
    // is first copied out, so it keeps the old text.
    if (FMappedIsRaw) {
        // The mapped category keeps the category it was given.
        SideForWrite().MappedCategory = FRawJustCategory;
        FMappedIsRaw = false;
    }
    QString s = Clean(value);
    // The text splits at the first slash, and the slash stays with the tag. For example,
    // "Food/Lunch/Tip" gives category "Food" and tag "/Lunch/Tip".
    const qsizetype slash = IndexOfChar(s, u'/');
    if (slash >= 0) {
        FRawJustCategory = SharedSlice(s, 0, slash);
        SideForWrite().RawTag = SharedSlice(s, slash, s.size() - slash);
    } else {
        FRawJustCategory = std::move(s);
        // Without a slash, any old tag is cleared; no block is made just to clear it.
        if (FSide)
            FSide->RawTag.clear();
    }
    FHasCategory = true;
    Touch();
}

void TParsedTransaction::SetRawTag(const QString &value)
{
    QString s = Clean(value);
    // The commas and the spaces around them are normalised before becoming " /". For example, "a ,
    // b,c" becomes "a,b,c" and then "a /b /c".
    s.replace(QStringLiteral(" , "), QStringLiteral(","));
    s.replace(QStringLiteral(", "), QStringLiteral(","));
    s.replace(QStringLiteral(" ,"), QStringLiteral(","));
    s.replace(QStringLiteral(","), QStringLiteral(" /"));
    WriteBlockText(FSide, &TSideFields::RawTag, s);
    Touch();
}

QString TParsedTransaction::Currency() const
{
    // The transaction's own currency wins; otherwise it falls back to the account's, or to an
    // empty text without an account.
    const QString &own = Rare().Currency;
    if (!own.isEmpty())
        return own;
    return FAccount ? FAccount->Currency() : QString();
}

void TParsedTransaction::SetCurrency(const QString &value)
{
    SetRare(&TRareFields::Currency, Clean(value));
}

void TParsedTransaction::SetRawInvestmentAction(const QString &value)
{
    // The one setter that leaves the transaction untouched.
    if (FRare || !value.isNull())
        RareForWrite().RawInvestmentAction = value;
}

double TParsedTransaction::Price() const
{
    const TRareFields &rare = Rare();
    // A missing price is derived from amount, commission and quantity. For example, amount -1010,
    // commission 10 and quantity 100 give (1010 - 10) / 100 = 10, rounded to four decimals with
    // banker's rounding.
    if (rare.Price == 0 && rare.Quantity != 0 && Amount() != 0) {
        const double p = (std::fabs(Amount()) - std::fabs(rare.Commission)) / std::fabs(rare.Quantity);
        return BankersRound(p * 10000) / 10000;
    }
    return rare.Price;
}

void TParsedTransaction::SetPrice(double value)
{
    SetRare(&TRareFields::Price, value);
}

double TParsedTransaction::SplitAmount() const
{
    // A parent reports 0, so summing parent and parts counts the total once.
    if (FSplitParent)
        return 0;
    if (FSplitPart)
        return Side().SplitAmount;
    return Amount();
}

void TParsedTransaction::SetSplitAmount(double value)
{
    // Any non-zero bit pattern, -0.0 included, makes the side block; a plain +0.0 without a block
    // is the default anyway.
    if (FSide || std::bit_cast<quint64>(value) != 0) // -0.0 is kept
        SideForWrite().SplitAmount = value;
    Touch();
}

double TParsedTransaction::OutputAmount() const
{
    // A split parent gives its full Amount here, unlike SplitAmount, which gives 0 for it.
    return FSplitPart ? SplitAmount() : Amount();
}

QString TParsedTransaction::Description() const
{
    return FPayee.isEmpty() ? FMemo : FPayee;
}

QString TParsedTransaction::DescriptionOriginal() const
{
    return Description();
}

QString TParsedTransaction::Notes() const
{
    // Trim drops the joining space when either side is empty; for example, an empty memo yields
    // just Reference2.
    return Trim(FMemo + QStringLiteral(" ") + Rare().Reference2);
}

QString TParsedTransaction::NotesWithoutCategory() const
{
    // For example, payee "ACME" with memo "Invoice 7" gives "ACME: Invoice 7".
    if (!FPayee.isEmpty() && !FMemo.isEmpty())
        return FPayee + QStringLiteral(": ") + FMemo;
    return FPayee.isEmpty() ? FMemo : FPayee;
}

QString TParsedTransaction::ClassTag() const
{
    const QString &rawClass = Rare().RawClass;
    // The raw class wins; the category tag is used only when no class is set.
    return rawClass.isEmpty() ? RawTag() : rawClass;
}

// --- account values ---

QString TParsedTransaction::AccountName() const { return FAccount ? FAccount->AccountName() : QString(); }
// These account values read through FAccount and give an empty text or zero when the transaction
// has no account.
QString TParsedTransaction::AccountID() const { return FAccount ? FAccount->GetAccountID() : QString(); }
QString TParsedTransaction::AccountRawType() const { return FAccount ? FAccount->AccountRawType() : QString(); }
quint8 TParsedTransaction::AccountType() const { return FAccount ? FAccount->AccountType() : quint8(0); }
int TParsedTransaction::AccountOrderId() const { return FAccount ? FAccount->OrderID() : 0; }
QString TParsedTransaction::BankID() const { return FAccount ? FAccount->BankID() : QString(); }
QString TParsedTransaction::BranchID() const { return FAccount ? FAccount->BranchID() : QString(); }
QString TParsedTransaction::FileName() const { return FAccount ? FAccount->FileName() : QString(); }
QString TParsedTransaction::IntuBID() const { return FAccount ? FAccount->IntuBID() : QString(); }
QString TParsedTransaction::FinancialOrganization() const
{
    return FAccount ? FAccount->FinancialOrganization() : QString();
}
QString TParsedTransaction::FinancialOrganizationID() const
{
    return FAccount ? FAccount->FinancialOrganizationID() : QString();
}
double TParsedTransaction::AccountBalance() const { return FAccount ? FAccount->Balance() : 0.0; }

QString TParsedTransaction::ParentAccountID() const
{
    // Empty when there is no account or the account has no parent.
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->GetAccountID();
}

QString TParsedTransaction::ParentAccountName() const
{
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->AccountName();
}

QString TParsedTransaction::ParentAccountType() const
{
    if (!FAccount || !FAccount->ParentAccount())
        return QString();
    return FAccount->ParentAccount()->AccountRawType();
}

// --- methods ---

TParsedAccount *TParsedTransaction::AssignAccount(const QString &anAccountLabel, const QString &AFileName)
{
    return SwitchAccount(FindOrCreateAccount(anAccountLabel, AFileName));
}

TParsedAccount *TParsedTransaction::SwitchAccount(TParsedAccount *A)
{
    // Null leaves the current account unchanged and returns null.
    if (!A)
        return nullptr;
    // Re-assigning the same account only touches; the list position and date range stay as they
    // are.
    if (A != FAccount) {
        // Leaving the old list first also marks that account's date range stale when it still has
        // transactions.
        if (FListedIn)
            FListedIn->RemoveTransaction(this);
        A->AddTransaction(this);
    }
    Touch();
    return A;
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction *T)
{
    // Null adds nothing and returns -1.
    if (!T)
        return -1;
    SetSplitParent(true);
    T->SetSplitPart(true);
    // A part sits in one parent's split list at a time, so no list is left pointing at it.
    if (T->FSide && T->FSide->SplitOwner && T->FSide->SplitOwner != this)
        T->LeaveSplitOwner();
    // A part added again to the same parent is marked repeated, so LeaveSplitOwner removes every
    // copy with removeAll.
    if (T->FSide && T->FSide->SplitOwner == this)
        T->FSplitRepeated = true;
    T->SideForWrite().SplitOwner = this;
    QList<TParsedTransaction *> &split = SideForWrite().Split;
    split.append(T);
    // The new part's index, usable with GetSplitAmounts and GetSplitCategory.
    return int(split.size()) - 1;
}

double TParsedTransaction::GetSplitAmounts(int part) const
{
    const QList<TParsedTransaction *> &split = Split();
    // Out-of-range indexes give 0 rather than failing.
    if (part < 0 || part >= split.size())
        return 0;
    return split.at(part)->SplitAmount();
}

QString TParsedTransaction::GetSplitCategory(int part) const
{
    const QList<TParsedTransaction *> &split = Split();
    if (part < 0 || part >= split.size())
        return QString();
    return split.at(part)->RawCategory();
}

void TParsedTransaction::SetBalance(double value)
{
    FBalance = value;
    Touch();
}

void TParsedTransaction::RegisterSecurityByName()
{
    const QString securityName = SecurityName();
    const QString ticker = Ticker();
    // The key is the trimmed, upper-cased name, the same key AddSecurityByName uses, so both meet
    // the same entries.
    const QString key = Trim(UpperAscii(securityName));
    if (key.isEmpty())
        return;
    TSecurityList &registry = SecurityList();
    TSecurity *entry = registry.Find(key);
    if (!entry) {
        // A new entry gets type "INTERNAL" and, as its ID, the 1-based registry count at the time
        // of adding.
        entry = registry.Add(key, QStringLiteral("INTERNAL"));
        entry->Name = securityName;
        if (!ticker.isEmpty())
            entry->Ticker = ticker;
    } else if (!ticker.isEmpty()) {
        entry->Ticker = ticker;
    } else {
        SetTicker(entry->Ticker);
    }
    // The rare block is written through setters here, so the transaction is touched.
    SetSecurityID(entry->ID);
    SetSecurityType(entry->TypeID);
}

void TParsedTransaction::PopulateSecurityByName()
{
    TSecurityList *registry = SecurityListIfExists();
    if (!registry)
        return;
    // Without a rare block there is no name to look up and nothing to clear.
    if (!FRare)
        return; // no security name, and no id or type to clear
    TRareFields &rare = *FRare;
    // An unknown name leaves the fields as they are; an empty name clears ID and type but keeps
    // the ticker. Writes go straight to the block, so Touch is not called.
    if (!rare.SecurityName.isEmpty()) {
        if (const TSecurity *entry = registry->Find(Trim(UpperAscii(rare.SecurityName)))) {
            rare.SecurityID = entry->ID;
            rare.SecurityType = entry->TypeID;
            rare.Ticker = entry->Ticker;
        }
    } else {
        rare.SecurityID.clear();
        rare.SecurityType.clear();
    }
}

void TParsedTransaction::PopulateSecurityById()
{
    TSecurityList *registry = SecurityListIfExists();
    if (!registry || !FRare || FRare->SecurityID.isEmpty())
        return;
    TRareFields &rare = *FRare;
    // Fold upper-cases keys on lookup, so a lower-case type still meets keys made by
    // AddSecurityByUniqueID.
    if (const TSecurity *entry = registry->Find(rare.SecurityType + QStringLiteral(":") + rare.SecurityID)) {
        rare.SecurityName = entry->Name;
        rare.Ticker = entry->Ticker;
    }
}

void TParsedTransaction::EnhanceMemo()
{
    const QString &phrases = BankPhrases();
    // The first Match call (flags true, true) wins. When it matches, the memo simply replaces the
    // payee.
    if (TMatchHelper::Match(FPayee, phrases, true, true, QString())) {
        FPayee = FMemo;
    } else if (TMatchHelper::Match(FPayee, phrases, false, true, QString()) && !FMemo.isEmpty()
               && FPayee != FMemo) {
        // In the second case payee and memo swap, and the old payee is appended to the memo.
        const QString oldPayee = FPayee;
        FPayee = FMemo;
        FMemo = FMemo + QStringLiteral(" ") + oldPayee;
    } else if (FPayee != FMemo && TMatchHelper::Match(FMemo, phrases, false, true, QString())) {
        // When only the memo matches, the payee is put in front of it.
        FMemo = FPayee + QStringLiteral(" ") + FMemo;
    }
    // Joining texts can leave repeated blanks; these are collapsed. Neither Touch nor FMappedPayee
    // is updated here.
    FPayee = CollapseBlankRuns(FPayee);
    FMemo = CollapseBlankRuns(FMemo);
}

int TParsedTransaction::NeedReverse() const
{
    const QString s = UpperAscii(FMemo + FPayee);
    const double amount = Amount();
    int result = 0;
    // Small amounts, under 200 either way, at listed merchants return the sign of the amount: 4.50
    // gives 1 and -4.50 gives -1.
    if (amount != 0 && std::fabs(amount) < 200
        && TMatchHelper::Match(s, QStringLiteral("STARBUCKS,DONALDS,SHELL,EXXO"), false, false, QString()))
        result = amount > 0 ? 1 : -1;
    // This test runs second and overrides the first: a matching amount of -500 gives 1 and 500
    // gives -1; a zero amount gives 0 throughout.
    if (TMatchHelper::Match(s, QStringLiteral("PAYMENTTHANK"), false, false, QString())) {
        if (amount < 0)
            result = 1;
        else if (amount > 0)
            result = -1;
    }
    return result;
}

// =======================================================================================
// TParsedAccount
// =======================================================================================

TParsedAccount::TParsedAccount(const QString &AFileName)
    : FFileName(AFileName)
{
    // Added first, so the count in the ID includes this account: the first account gets "A1-"
    // followed by the low 32 bits of the current millisecond time.
    AccountList().Add(this);
    const quint32 ticks = quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu);
    FListID = QStringLiteral("A") + QString::number(quint32(AccountList().Count())) + QStringLiteral("-")
              + QString::number(ticks);
}

TParsedAccount::~TParsedAccount()
{
    // Freeing a transaction unlinks it from this list in O(1).
    while (FLast)
        delete FLast;
    // The loop has already emptied the list; these resets make the state explicit.
    FFirst = nullptr;
    FCount = 0;
    // The account is already out of AccountList when the notifiers run.
    AccountList().Remove(this);
    // A copy is iterated, so a notifier that changes FNotifiers does not disturb the loop.
    const QList<TAccountNotifyEvent> notifiers = FNotifiers;
    for (const TAccountNotifyEvent &notify : notifiers) {
        if (notify)
            notify(this);
    }
}

// A snapshot in list order; adding or removing transactions afterwards does not change it.
QList<TParsedTransaction *> TParsedAccount::Transactions() const
{
    QList<TParsedTransaction *> list;
    list.reserve(FCount);
    for (TParsedTransaction *t = FFirst; t; t = t->FListNext)
        list.append(t);
    return list;
}

void TParsedAccount::ApplyDate(double d) const
{
    // For example, on an empty range, dates 45010 and then 45002 give min 45002 and max 45010;
    // zero or negative dates are skipped.
    if (d <= 0)
        return; // no date: never resets the range
    if (FMinDate == 0 || FMinDate > d)
        FMinDate = d;
    if (d > FMaxDate)
        FMaxDate = d;
}

double TParsedAccount::MinDate() const
{
    // A lazy rebuild: the first read after removals walks the whole list once.
    if (FDatesStale)
        const_cast<TParsedAccount *>(this)->RefreshMinMaxDate();
    return FMinDate;
}

double TParsedAccount::MaxDate() const
{
    if (FDatesStale)
        const_cast<TParsedAccount *>(this)->RefreshMinMaxDate();
    return FMaxDate;
}

// O(1) removal that assumes T is in this list. It changes neither the date range nor its stale
// flag; the callers decide that.
void TParsedAccount::Unlink(TParsedTransaction *T)
{
    if (T->FListPrev)
        T->FListPrev->FListNext = T->FListNext;
    else
        FFirst = T->FListNext;
    if (T->FListNext)
        T->FListNext->FListPrev = T->FListPrev;
    else
        FLast = T->FListPrev;
    T->FListPrev = nullptr;
    T->FListNext = nullptr;
    T->FListedIn = nullptr;
    --FCount;
}

void TParsedAccount::AddTransaction(TParsedTransaction *T)
{
    // Adding a transaction already here is a no-op, so it never appears twice.
    if (!T || T->FListedIn == this)
        return;
    if (T->FListedIn)
        T->FListedIn->RemoveTransaction(T); // a transaction sits in one account's list
    T->FListedIn = this;
    T->FListPrev = FLast;
    T->FListNext = nullptr;
    if (FLast)
        FLast->FListNext = T;
    else
        FFirst = T;
    FLast = T;
    ++FCount;
    T->FAccount = this;
    // A stale range that lists T is left for its rebuild; otherwise T's date widens the range.
    UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction *T)
{
    if (!T || T->FListedIn != this)
        return;
    Unlink(T);
    // Removal can shrink the range, so with others left it is marked for a rebuild on the next
    // read instead of being recomputed now.
    if (FCount > 0) {
        FDatesStale = true;
    } else if (FDatesStale) {
        // The range as it stood with only T left in the list.
        FMinDate = 0;
        FMaxDate = 0;
        ApplyDate(T->Date());
        FDatesStale = false;
    }
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction *T)
{
    if (!T)
        return;
    // A stale range is recomputed from the list on the next read; a listed transaction's
    // current date is part of that.
    if (FDatesStale && T->FListedIn == this)
        return;
    // T is not in this list, so the range is rebuilt from the list first and T's date is then
    // added; the result covers both.
    if (FDatesStale)
        RefreshMinMaxDate();
    ApplyDate(T->Date());
}

void TParsedAccount::RefreshMinMaxDate()
{
    FMinDate = 0;
    FMaxDate = 0;
    // O(n) over the list; dates of zero or below are skipped, so an all-undated list gives 0 and
    // 0.
    for (const TParsedTransaction *t = FFirst; t; t = t->FListNext)
        ApplyDate(t->Date());
    FDatesStale = false;
}

QString TParsedAccount::AccountLabel() const
{
    return GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
}

QString TParsedAccount::GetAccountID() const
{
    // For example, ID "123" with sub "9" gives "123-9"; with sub "123" or empty, "123"; with no
    // ID, the sub alone.
    if (FAccountID.isEmpty())
        return FSubAccountID;
    if (!FSubAccountID.isEmpty() && FSubAccountID != FAccountID)
        return FAccountID + QStringLiteral("-") + FSubAccountID;
    return FAccountID;
}

QString TParsedAccount::FinalAccountName() const
{
    return FTargetAccountName.isEmpty() ? FAccountName : FTargetAccountName;
}

QString TParsedAccount::FinalAccountRawType() const
{
    return FTargetAccountRawType.isEmpty() ? FAccountRawType : FTargetAccountRawType;
}

QString TParsedAccount::FinalAccountID() const
{
    return FTargetAccountID.isEmpty() ? FAccountID : FTargetAccountID;
}

quint8 TParsedAccount::FinalAccountType() const
{
    // A target raw type overrides the stored type, which is then derived from the text through
    // GetAccountType.
    return FTargetAccountRawType.isEmpty() ? FAccountType : GetAccountType(FTargetAccountRawType);
}

QString TParsedAccount::QBJAccountName() const
{
    // For example, name "Checking" and ID "123" give "CHECKING#123"; with one of them missing, the
    // other one upper-cased.
    if (!FAccountName.isEmpty() && !FAccountID.isEmpty())
        return UpperAscii(FAccountName + QStringLiteral("#") + FAccountID);
    return UpperAscii(FAccountName.isEmpty() ? FAccountID : FAccountName);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards)
{
    double v = 0;
    // A parsable raw balance, read with the regional decimal separator, replaces FBalance;
    // otherwise the stored FBalance is the start.
    if (TryParseNumber(FRawBalance, RegionalSettings::current().decimalSeparator, v))
        FBalance = v;
    else
        v = FBalance;

    // Each transaction gets the running value before its own step. For example, start 100 with
    // amounts 20 and -5 at rate 1 gives 100 and 120.
    if (FromBeginning) {
        for (TParsedTransaction *t = FFirst; t; t = t->FListNext) {
            t->SetBalance(v);
            const double step = t->Amount() * t->Rate();
            v = Backwards ? v - step : v + step;
        }
    } else {
        // Walking from the tail, for example raw 500 with a last amount of 20 and a previous
        // amount of -5, gives 500 and then 480 (not Backwards).
        for (TParsedTransaction *t = FLast; t; t = t->FListPrev) {
            t->SetBalance(v);
            const double step = t->Amount() * t->Rate();
            v = Backwards ? v + step : v - step;
        }
    }
}

void TParsedAccount::PopulateSecurities()
{
    // Without a registry there is nothing to look up, and no transaction is visited.
    if (!SecurityListIfExists())
        return;
    for (TParsedTransaction *t = FFirst; t; t = t->FListNext)
        t->PopulateSecurityById();
}

TParsedAccount *TParsedAccount::AssignParentAccount(const QString &anAccountLabel, const QString &AFileName)
{
    // May create a new account, which joins AccountList.
    FParentAccount = FindOrCreateAccount(anAccountLabel, AFileName);
    return FParentAccount;
}

void TParsedAccount::AddViewNotify(const TAccountNotifyEvent &NotifyProc)
{
    // Duplicates are kept and each runs at destruction, in the order added.
    FNotifiers.append(NotifyProc);
}

quint8 TParsedAccount::GetAccountType(const QString &s)
{
    const QString u = UpperAscii(s);
    auto any = [&u](std::initializer_list<const char *> words) {
        for (const char *w : words) {
            if (u.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    // Groups are tested in order and the first hit wins, on upper-cased substrings; for example,
    // "VISA DEBIT" is atcBank and "SAVINGS CHECKING" is atcBank.
    if (any({"DEBIT", "BANK", "CREDITUNION"}))
        return atcBank;
    if (any({"CHECKING", "CHEQUING"}))
        return atcBank;
    if (any({"CASH"}))
        return atcCash;
    if (any({"CREDITLINE"}))
        return atcCreditLine;
    if (any({"SAVING"}))
        return atcSaving;
    if (any({"INVESTMENT", "INVST"}))
        return atcInvestment;
    if (any({"VISA", "MASTER", "AMERICAN EXPRESS", "CREDITCARD", "CREDIT CARD", "CCARD"}))
        return atcCreditCard;
    return atcUnknown;
}

QString TParsedAccount::GetAccountRawType(quint8 a)
{
    // GetAccountType maps "ASSET", "LIABILITY" and "UNKNOWN" to atcUnknown; the other texts here
    // map back to their own codes.
    switch (a) {
    case atcBank: return QStringLiteral("CHEQUING");
    case atcCreditCard: return QStringLiteral("CREDITCARD");
    case atcCash: return QStringLiteral("CASH");
    case atcInvestment: return QStringLiteral("INVESTMENT");
    case atcOtherAsset: return QStringLiteral("ASSET");
    case atcOtherLiability: return QStringLiteral("LIABILITY");
    case atcCreditLine: return QStringLiteral("CREDITLINE");
    case atcSaving: return QStringLiteral("SAVING");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString TParsedAccount::GetAccountLabel(const QString &AName, const QString &AAccountID, const QString &ARawType)
{
    // For example, "Visa" with "4411" gives "Visa:4411"; then the ID alone, the name alone, the
    // raw type, and finally DefaultAccountLabel.
    if (!AName.isEmpty() && !AAccountID.isEmpty())
        return AName + QStringLiteral(":") + AAccountID;
    if (!AAccountID.isEmpty())
        return AAccountID;
    if (!AName.isEmpty())
        return AName;
    if (!ARawType.isEmpty())
        return ARawType;
    return QString::fromLatin1(DefaultAccountLabel);
}

// =======================================================================================
// Security registry
// =======================================================================================

TSecurityList::~TSecurityList()
{
    // The list owns its TSecurity objects; pointers handed out by Find or Add are invalid once it
    // is destroyed.
    for (const TEntry &e : std::as_const(FItems))
        delete e.Security;
}

QString TSecurityList::Fold(const QString &key)
{
    // Keys are matched case-insensitively because both insertion and lookup fold them.
    return UpperChars(key);
}

QString TSecurityList::Key(int index) const
{
    return (index >= 0 && index < FItems.size()) ? FItems.at(index).Key : QString();
}

TSecurity *TSecurityList::Item(int index) const
{
    return (index >= 0 && index < FItems.size()) ? FItems.at(index).Security : nullptr;
}

int TSecurityList::IndexOf(const QString &key) const
{
    return FIndex.value(Fold(key), -1);
}

TSecurity *TSecurityList::Find(const QString &key) const
{
    // A missing key gives index -1, which Item turns into null.
    return Item(IndexOf(key));
}

TSecurity *TSecurityList::Add(const QString &key, const QString &typeID)
{
    auto *security = new TSecurity;
    // An existing key is not checked: adding it again points the index at the new entry, and the
    // older one stays in FItems.
    FIndex.insert(Fold(key), int(FItems.size()));
    FItems.append({key, security});
    // The ID is the count after appending, so IDs start at "1".
    security->ID = IntToStr(Count());
    security->TypeID = typeID;
    return security;
}

TSecurityList &SecurityList()
{
    std::unique_ptr<TSecurityList> &holder = RegistryHolder();
    if (!holder)
        holder = std::make_unique<TSecurityList>();
    return *holder;
}

TSecurityList *SecurityListIfExists()
{
    return RegistryHolder().get();
}

void ResetSecurityList()
{
    // Every TSecurity is destroyed; the next SecurityList call starts an empty registry.
    RegistryHolder().reset();
}

void AddSecurityByName(const QString &Name, const QString &Ticker, const QString &TypeID)
{
    TSecurityList &registry = SecurityList();
    const QString key = Trim(UpperAscii(Name));
    TSecurity *entry = registry.Find(key);
    if (!entry)
        entry = registry.Add(key, TypeID);
    // An existing entry takes the new name and type; its ticker changes only when one is given.
    entry->Name = Name;
    if (!Ticker.isEmpty())
        entry->Ticker = Ticker;
    entry->TypeID = TypeID;
}

void AddSecurityByUniqueID(const QString &UniqueID, const QString &IDType, const QString &Name,
                           const QString &Ticker)
{
    const QString type = IDType.isEmpty() ? QStringLiteral("INTERNAL") : IDType;
    TSecurityList &registry = SecurityList();
    // For example, type "cusip" with ID "X1" gives key "CUSIP:X1". An empty type becomes
    // "INTERNAL", and the ticker is overwritten even when empty.
    const QString key = UpperAscii(type) + QStringLiteral(":") + UniqueID;
    TSecurity *entry = registry.Find(key);
    if (!entry)
        entry = registry.Add(key, type);
    entry->Name = Name;
    entry->Ticker = Ticker;
}

// =======================================================================================
// Account list
// =======================================================================================

TParsedAccount *TAccountList::Items(int index) const
{
    return (index >= 0 && index < FItems.size()) ? FItems.at(index) : nullptr;
}

int TAccountList::IndexOf(const TParsedAccount *account) const
{
    // The search runs from the end, so removing the newest account, as ResetAccountList does,
    // finds it at once.
    for (qsizetype i = FItems.size() - 1; i >= 0; --i) {
        if (FItems.at(i) == account)
            return int(i);
    }
    return -1;
}

void TAccountList::Add(TParsedAccount *account)
{
    FItems.append(account);
    // FMembers is kept in step with FItems.
    FMembers.insert(account);
}

void TAccountList::Remove(TParsedAccount *account)
{
    const int i = IndexOf(account);
    if (i >= 0)
        FItems.removeAt(i);
    FMembers.remove(account);
}

TAccountList &AccountList()
{
    static TAccountList list;
    return list;
}

void ResetAccountList()
{
    TAccountList &list = AccountList();
    // Each deleted account removes itself from the list, so the loop ends; its transactions are
    // deleted with it.
    while (!list.IsEmpty())
        delete list.Items(list.Count() - 1); // removes itself from the list
}

void FreeProcessWideLists()
{
    ResetSecurityList();
    ResetAccountList();
}

// =======================================================================================
// Write order
// =======================================================================================

namespace {

// What the write order looks at, taken out of one transaction.
struct WriteOrderKey {
    // Taken once per transaction, so a sort does not call the accessors in every comparison.
    const TParsedAccount *account;
    double date;
    int row;
};

WriteOrderKey WriteOrderKeyOf(const TParsedTransaction *T)
{
    return {T->Account(), T->Date(), T->Row()};
}

int CompareWriteOrder(const WriteOrderKey &l, const WriteOrderKey &r)
{
    const TParsedAccount *a = l.account;
    const TParsedAccount *b = r.account;
    if (!a && !b)
        return 0;
    // Transactions without an account sort before all others.
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (a != b) { // one account's transactions: only date and row decide
        // Different accounts go by OrderID, then by case-sensitive name; two accounts equal on
        // both fall through to date and row.
        if (a->OrderID() != b->OrderID())
            return a->OrderID() < b->OrderID() ? -1 : 1;
        const int byName = QString::compare(a->AccountName(), b->AccountName(), Qt::CaseSensitive);
        if (byName != 0)
            return byName < 0 ? -1 : 1;
    }
    if (l.date != r.date)
        return l.date < r.date ? -1 : 1;
    if (l.row != r.row)
        return l.row < r.row ? -1 : 1;
    return 0;
}

} // namespace

TParsedTransactionComparer ParsedTransactionByAccount()
{
    // Returns negative, zero or positive, in the manner of a three-way comparison.
    return [](const TParsedTransaction *L, const TParsedTransaction *R) -> int {
        return CompareWriteOrder(WriteOrderKeyOf(L), WriteOrderKeyOf(R));
    };
}

void SortTransactionsByAccount(QList<TParsedTransaction *> &list)
{
    std::vector<std::pair<WriteOrderKey, TParsedTransaction *>> keyed;
    keyed.reserve(size_t(list.size()));
    for (TParsedTransaction *T : std::as_const(list))
        keyed.emplace_back(WriteOrderKeyOf(T), T);
    // Stable, so transactions with equal keys keep their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &l, const auto &r) { return CompareWriteOrder(l.first, r.first) < 0; });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = keyed[size_t(i)].second;
}
