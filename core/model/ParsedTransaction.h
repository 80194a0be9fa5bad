#pragma once
// The in-memory model of a statement: transactions, the accounts that hold them, QIF
// categories, the security registry, the process-wide account list, the write order of
// transactions and the callbacks through which every statement reader reports.
//
// Ownership, in short:
//  - An account owns the transactions in its list: destroying the account frees them
//    (last to first). Freeing a transaction removes it from its account's list in O(1).
//  - A transaction never owns its account.
//  - Split parts that live on an account are freed with that account. Split parts that were
//    made without an account are owned by their parent transaction and freed with it.
//  - AccountList refers to every account in existence and owns none of them; accounts add
//    and remove themselves. SecurityList owns its entries.
//  - FreeProcessWideLists() frees the registry, then every account still alive (last to
//    first); main() calls it before the program ends, test fixtures call it between tests.
//
// Everything here is used from the GUI thread only; nothing is locked.

#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>

class TParsedAccount;
class TParsedTransaction;
class TParsedCategory;

// ---------------------------------------------------------------------------------------
// Account type codes (the Byte values of TParsedAccount::AccountType).
// ---------------------------------------------------------------------------------------
enum TAccountTypeCode : quint8 {
    atcUnknown = 0,
    atcBank = 1,
    atcCreditCard = 2,
    atcCash = 3,
    atcInvestment = 4,
    atcOtherAsset = 5,
    atcOtherLiability = 6,
    atcCreditLine = 7,
    atcSaving = 8,
};

// The account label of an account without name, id and type.
inline constexpr const char DefaultAccountLabel[] = "Default";

// ---------------------------------------------------------------------------------------
// Reader callbacks.
// ---------------------------------------------------------------------------------------
// Load modes passed to TLoadCallback.
inline constexpr int lmStart = 0;    // once, before the first line is looked at
inline constexpr int lmProgress = 1; // repeatedly while reading; false asks the reader to stop
inline constexpr int lmFinish = 2;   // once at the very end, also after a stop or a failure

using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// One finished transaction handed over; from then on the caller decides its lifetime.
using TImportItemCallback = std::function<void(TParsedTransaction *T)>;
// One category of a QIF category list handed over; may be empty (unassigned).
using TImportCategoryItemCallback = std::function<void(TParsedCategory *C)>;
// One memorised transaction handed over; may be empty (unassigned).
using TImportMemorizedItemCallback = std::function<void(TParsedTransaction *C)>;
// Passed to the QIF reader, which never calls it; may be empty.
using TImportResetCallback = std::function<void()>;

// Called when an account is destroyed, with the account as sender.
using TAccountNotifyEvent = std::function<void(TParsedAccount *Sender)>;

// ---------------------------------------------------------------------------------------
// TParsedTransaction
// ---------------------------------------------------------------------------------------
class TParsedTransaction {
public:
    // Every field zero/empty/false, Rate 1.0, no account, not touched.
    TParsedTransaction();
    // As above, then joins anAccount (when given) through its AddTransaction; not touched.
    explicit TParsedTransaction(TParsedAccount *anAccount);
    // As the first, then AssignAccount(anAccountLabel, AFileName), which marks it touched.
    TParsedTransaction(const QString &anAccountLabel, const QString &AFileName);
    // Frees the split parts it owns (those without an account), detaches the others, then
    // leaves its account's list.
    ~TParsedTransaction();

    TParsedTransaction(const TParsedTransaction &) = delete;
    TParsedTransaction &operator=(const TParsedTransaction &) = delete;

    // Transactions are made by the million: they come from a pool of equal slots rather
    // than one system allocation each (except under the address sanitizer, whose leak and
    // use-after-free checks need the system allocator).
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;

    // Forgets the account without a date refresh and deletes this transaction (which must
    // have been made with new). It still leaves the account's list, so the account never
    // refers to a freed transaction.
    void DestroyButKeepAccount();

    // --- plain properties (writing marks the transaction touched) ---
    int Row() const { return FRow; }
    void SetRow(int value);
    int Id() const { return FId; }
    void SetId(int value);
    const QString &RawDate() const { return FRawDate; }
    void SetRawDate(const QString &value);
    // The statement's date text gave no year (a QIF "D3/5"): the date's year is the one the
    // user chose for such dates, and a new choice moves it.
    bool YearMissing() const { return FYearMissing; }
    void SetYearMissing(bool value) { FYearMissing = value; }
    double SettleDate() const { return FSettleIsDate ? FDate : Rare().SettleDate; }
    void SetSettleDate(double value);
    double TradeDate() const { return FTradeIsDate ? FDate : Rare().TradeDate; }
    void SetTradeDate(double value);
    double InitiatedDate() const { return FInitiatedDate; }
    void SetInitiatedDate(double value);
    int TransactionType() const { return Rare().TransactionType; }
    void SetTransactionType(int value);
    double Rate() const { return Rare().Rate; }
    void SetRate(double value);
    int Category() const { return Rare().Category; }
    void SetCategory(int value);
    const QString &RawClass() const { return Rare().RawClass; }
    void SetRawClass(const QString &value);
    const QString &ParentClass() const { return Rare().ParentClass; }
    void SetParentClass(const QString &value);
    const QString &IIFType() const { return Rare().IIFType; }
    void SetIIFType(const QString &value);
    const QString &InvItem() const { return Rare().InvItem; }
    void SetInvItem(const QString &value);
    const QString &RawName() const { return FRawName; }
    void SetRawName(const QString &value);         // clean
    const QString &MappedPayee() const { return FMappedPayee; }
    void SetMappedPayee(const QString &value);     // clean
    const QString &MappedCategory() const { return FMappedIsRaw ? FRawJustCategory : Side().MappedCategory; }
    void SetMappedCategory(const QString &value);
    const QString &NameType() const { return Rare().NameType; }
    void SetNameType(const QString &value);        // clean
    const QString &RawMemo() const { return FRawMemo; }
    void SetRawMemo(const QString &value);         // clean
    double Quantity() const { return Rare().Quantity; }
    void SetQuantity(double value);
    double Commission() const { return Rare().Commission; }
    void SetCommission(double value);
    double Fees() const { return Rare().Fees; }
    void SetFees(double value);
    double Markup() const { return Rare().Markup; }
    void SetMarkup(double value);
    const QString &Reference() const { return Side().Reference; }
    void SetReference(const QString &value);       // clean
    const QString &Reference2() const { return Rare().Reference2; }
    void SetReference2(const QString &value);      // clean
    int AlreadyAdded() const { return Rare().AlreadyAdded; }
    void SetAlreadyAdded(int value);
    const QString &CheckNum() const { return FCheckNum; }
    void SetCheckNum(const QString &value);        // clean
    const QString &TransType() const { return Side().TransType; }
    void SetTransType(const QString &value);
    const QString &OptionSellType() const { return Rare().OptionSellType; }
    void SetOptionSellType(const QString &value);
    const QString &OptionBuyType() const { return Rare().OptionBuyType; }
    void SetOptionBuyType(const QString &value);
    // An investment income's kind (OFX INCOMETYPE: DIV, INTEREST, CGLONG, CGSHORT, MISC) and a
    // transfer of shares' direction (OFX TFERACTION: IN, OUT), as read.
    const QString &IncomeType() const { return Rare().IncomeType; }
    void SetIncomeType(const QString &value);
    const QString &TransferAction() const { return Rare().TransferAction; }
    void SetTransferAction(const QString &value);
    const QString &Entry() const { return Rare().Entry; }
    void SetEntry(const QString &value);
    bool IsAdjustment() const { return FIsAdjustment; }
    void SetIsAdjustment(bool value);
    bool Billable() const { return FBillable; }
    void SetBillable(bool value);
    const QString &Address() const { return Rare().Address; }
    void SetAddress(const QString &value);         // clean
    const QString &Address2() const { return Rare().Address2; }
    void SetAddress2(const QString &value);        // clean
    const QString &Cleared() const { return FCleared; }
    void SetCleared(const QString &value);
    const QString &Reimbursed() const { return Rare().Reimbursed; }
    void SetReimbursed(const QString &value);
    const QString &InvestmentAction() const { return Rare().InvestmentAction; }
    void SetInvestmentAction(const QString &value);
    const QString &SecurityName() const { return Rare().SecurityName; }
    void SetSecurityName(const QString &value);
    const QString &SecurityID() const { return Rare().SecurityID; }
    void SetSecurityID(const QString &value);
    const QString &Ticker() const { return Rare().Ticker; }
    void SetTicker(const QString &value);
    const QString &SecurityType() const { return Rare().SecurityType; }
    void SetSecurityType(const QString &value);
    double AmountTransferred() const { return Rare().AmountTransferred; }
    void SetAmountTransferred(double value);
    bool SplitPart() const { return FSplitPart; }
    void SetSplitPart(bool value);
    bool SplitParent() const { return FSplitParent; }
    void SetSplitParent(bool value);

    // --- properties with behaviour of their own ---
    double Date() const { return FDate; }
    // Also fills InitiatedDate when that is still 0 and widens the account's date range.
    void SetDate(double value);
    // The statement gave this transaction no date that could be read (none, or one that is no
    // date): its Date stays 0, and it is never written with a date made up for it.
    bool DateUnreadable() const { return FDateUnreadable; }
    void SetDateUnreadable(bool value) { FDateUnreadable = value; }
    // The statement gave this transaction an amount (its amount, a split part's, a price, a
    // quantity, a commission) whose text is no number: the value stands as 0, and the
    // transaction is never written with it.
    bool AmountUnreadable() const { return FAmountUnreadable; }
    void SetAmountUnreadable(bool value) { FAmountUnreadable = value; }
    double AmountIn() const { return FAmountIn; }
    void SetAmountIn(double value);   // unchanged value; sets HasAmount
    double AmountOut() const { return FAmountOut; }
    void SetAmountOut(double value);  // unchanged value; sets HasAmount
    // AmountIn - AmountOut. Writing splits the value: > 0 into AmountIn, else -value into AmountOut.
    double Amount() const { return FAmountIn - FAmountOut; }
    void SetAmount(double value);
    const QString &Payee() const { return FPayee; }
    void SetPayee(const QString &value); // also sets MappedPayee
    const QString &Memo() const { return FMemo; }
    void SetMemo(const QString &value);  // sets HasMemo
    // The category with exactly one " /" before its tags (when there are tags).
    QString RawCategory() const;
    void SetRawCategory(const QString &value); // splits at the first "/"; sets HasCategory
    const QString &RawJustCategory() const { return FRawJustCategory; }
    const QString &RawTag() const { return Side().RawTag; }
    void SetRawTag(const QString &value); // 'a, b ,c' is stored as 'a /b /c'
    // The transaction's own currency, else the account's, else empty.
    QString Currency() const;
    void SetCurrency(const QString &value);
    const QString &RawInvestmentAction() const { return Rare().RawInvestmentAction; }
    void SetRawInvestmentAction(const QString &value); // does NOT mark touched
    // The stored price, or one derived from amount, commission and quantity when it is 0.
    double Price() const;
    void SetPrice(double value);
    // 0 for a split parent, the stored part amount for a split part, otherwise Amount.
    double SplitAmount() const;
    void SetSplitAmount(double value);
    double OutputAmount() const;
    // The split parts in the order they were added.
    const QList<TParsedTransaction *> &Split() const { return Side().Split; }
    bool isTouched() const { return FTouched; }
    double Balance() const { return FBalance; }
    QString Description() const;
    QString DescriptionOriginal() const;
    QString Notes() const;
    QString NotesWithoutCategory() const;
    QString ClassTag() const;

    // --- account values read through the transaction (empty/0/none without account) ---
    TParsedAccount *Account() const { return FAccount; }
    QString AccountName() const;
    QString AccountID() const;
    QString AccountRawType() const;
    quint8 AccountType() const;
    int AccountOrderId() const;
    QString BankID() const;
    QString BranchID() const;
    QString FileName() const;
    QString IntuBID() const;
    QString FinancialOrganization() const;
    QString FinancialOrganizationID() const;
    double AccountBalance() const;
    QString ParentAccountID() const;
    QString ParentAccountName() const;
    QString ParentAccountType() const;

    // --- methods ---
    // Finds the first account in AccountList whose AccountLabel is anAccountLabel (exact),
    // else creates one for AFileName; moves this transaction there; marks touched.
    TParsedAccount *AssignAccount(const QString &anAccountLabel, const QString &AFileName);
    // Moves this transaction to A (nullptr: returns nullptr and changes nothing).
    TParsedAccount *SwitchAccount(TParsedAccount *A);
    // Appends T to Split, marks both sides; returns T's index, -1 for nullptr.
    // A part without an account is from then on owned by this transaction.
    int AddSplitTransaction(TParsedTransaction *T);
    double GetSplitAmounts(int part) const;      // 0 when out of range
    QString GetSplitCategory(int part) const;    // empty when out of range
    bool HasAmount() const { return FHasAmount; }
    bool HasCategory() const { return FHasCategory; }
    bool HasMemo() const { return FHasMemo; }
    bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }
    void SetTouched() { FTouched = true; }
    void SetNotTouched() { FTouched = false; }
    void SetBalance(double value);
    void RegisterSecurityByName();
    void PopulateSecurityByName();
    void PopulateSecurityById();
    void EnhanceMemo();
    int NeedReverse() const;

    // Neighbours in the account's transaction list (list order), nullptr at the ends or
    // when the transaction is in no list.
    TParsedTransaction *NextInAccount() const { return FListNext; }
    TParsedTransaction *PrevInAccount() const { return FListPrev; }

private:
    friend class TParsedAccount;

    void Touch() { FTouched = true; }
    void LeaveSplitOwner();

    // Fields that most statements leave empty live in a block of their own, made on the
    // first write, so that a transaction stays small when millions are loaded.
    struct TRareFields {
        QString RawClass;
        QString ParentClass;
        QString IIFType;
        QString InvItem;
        QString NameType;
        QString Reference2;
        QString OptionSellType;
        QString OptionBuyType;
        QString IncomeType;
        QString TransferAction;
        QString Entry;
        QString Address;
        QString Address2;
        QString Reimbursed;
        QString InvestmentAction;
        QString RawInvestmentAction;
        QString SecurityName;
        QString SecurityID;
        QString Ticker;
        QString SecurityType;
        QString Currency;
        double Rate = 1.0;
        double Price = 0;
        double Quantity = 0;
        double Commission = 0;
        double Fees = 0;
        double Markup = 0;
        double AmountTransferred = 0;
        double SettleDate = 0;
        double TradeDate = 0;
        int TransactionType = 0;
        int Category = 0;
        int AlreadyAdded = 0;
    };
    // The block, or a shared empty one when none was made yet.
    const TRareFields &Rare() const { return FRare ? *FRare : NoRareFields; }
    // The block, made when missing.
    TRareFields &RareForWrite();
    // Writes one field of the block (made only when the value needs it) and marks touched.
    void SetRare(QString TRareFields::*field, const QString &value);
    void SetRare(double TRareFields::*field, double value);
    void SetRare(int TRareFields::*field, int value);
    // A settle or trade date: the date's bit when value is the date, else the rare field.
    void SetDateOrRare(bool &isDate, double TRareFields::*field, double value);
    static const TRareFields NoRareFields;

    // The fields of split records, of tagged categories, of categories mapped by the user and
    // the two that only OFX statements fill for every transaction: a small block of their
    // own, made on the first write that needs it.
    struct TSideFields {
        QList<TParsedTransaction *> Split;
        TParsedTransaction *SplitOwner = nullptr; // the transaction whose split list holds this one
        double SplitAmount = 0;
        QString RawTag;
        QString MappedCategory;
        QString Reference;
        QString TransType;
    };
    const TSideFields &Side() const { return FSide ? *FSide : NoSideFields; }
    TSideFields &SideForWrite();
    void SetSide(QString TSideFields::*field, const QString &value);
    static const TSideFields NoSideFields;

    QString FRawDate;
    QString FRawJustCategory;
    QString FRawMemo;
    QString FMemo;
    QString FPayee;
    QString FRawName;
    QString FMappedPayee;
    QString FCheckNum;
    QString FCleared;
    std::unique_ptr<TRareFields> FRare;
    std::unique_ptr<TSideFields> FSide;
    TParsedAccount *FAccount = nullptr;

    double FDate = 0;
    double FInitiatedDate = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    double FBalance = 0;

    int FRow = 0;
    int FId = 0;
    // One bit each: with them in one byte a transaction fits a smaller allocation.
    bool FTouched : 1 = false;
    bool FSplitPart : 1 = false;
    bool FSplitParent : 1 = false;
    bool FIsAdjustment : 1 = false;
    bool FBillable : 1 = false;
    bool FHasCategory : 1 = false;
    bool FHasMemo : 1 = false;
    bool FHasAmount : 1 = false;
    // The mapped category is the raw category itself (as the review grid leaves most): kept
    // as this bit instead of a block of side fields for every transaction.
    bool FMappedIsRaw : 1 = false;
    // This part stands more than once in its parent's split list.
    bool FSplitRepeated : 1 = false;
    // The settle or trade date is the date itself (as on every OFX transaction that names none):
    // kept as these bits instead of a block of rare fields for every transaction.
    bool FSettleIsDate : 1 = false;
    bool FTradeIsDate : 1 = false;
    bool FYearMissing : 1 = false;
    bool FDateUnreadable : 1 = false;
    bool FAmountUnreadable : 1 = false;

    // Membership of an account's transaction list (intrusive, doubly linked, list order).
    TParsedAccount *FListedIn = nullptr;
    TParsedTransaction *FListPrev = nullptr;
    TParsedTransaction *FListNext = nullptr;
};

// ---------------------------------------------------------------------------------------
// TParsedAccount
// ---------------------------------------------------------------------------------------
class TParsedAccount {
public:
    // Registers the account in AccountList and makes its ListID ("A<count>-<ticks>").
    explicit TParsedAccount(const QString &AFileName);
    // Frees the transactions still in its list (last to first), leaves AccountList, then
    // calls every notifier in registration order.
    ~TParsedAccount();

    TParsedAccount(const TParsedAccount &) = delete;
    TParsedAccount &operator=(const TParsedAccount &) = delete;

    // --- properties ---
    double MinDate() const;
    double MaxDate() const;
    const QString &AccountName() const { return FAccountName; }
    void SetAccountName(const QString &value) { FAccountName = value; }
    const QString &BankID() const { return FBankID; }
    void SetBankID(const QString &value) { FBankID = value; }
    const QString &BranchID() const { return FBranchID; }
    void SetBranchID(const QString &value) { FBranchID = value; }
    const QString &AccountID() const { return FAccountID; }
    void SetAccountID(const QString &value) { FAccountID = value; }
    const QString &SubAccountID() const { return FSubAccountID; }
    void SetSubAccountID(const QString &value) { FSubAccountID = value; }
    const QString &AccountRawType() const { return FAccountRawType; }
    void SetAccountRawType(const QString &value) { FAccountRawType = value; }
    quint8 AccountType() const { return FAccountType; }
    void SetAccountType(quint8 value) { FAccountType = value; }
    const QString &Currency() const { return FCurrency; }
    void SetCurrency(const QString &value) { FCurrency = value; }
    const QString &RawBalance() const { return FRawBalance; }
    void SetRawBalance(const QString &value) { FRawBalance = value; }
    double Balance() const { return FBalance; }
    void SetBalance(double value) { FBalance = value; }
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    const QString &IntuBID() const { return FIntuBID; }
    void SetIntuBID(const QString &value) { FIntuBID = value; }
    const QString &FinancialOrganization() const { return FFinancialOrganization; }
    void SetFinancialOrganization(const QString &value) { FFinancialOrganization = value; }
    const QString &FinancialOrganizationID() const { return FFinancialOrganizationID; }
    void SetFinancialOrganizationID(const QString &value) { FFinancialOrganizationID = value; }
    const QString &TargetAccountName() const { return FTargetAccountName; }
    void SetTargetAccountName(const QString &value) { FTargetAccountName = value; }
    const QString &TargetAccountID() const { return FTargetAccountID; }
    void SetTargetAccountID(const QString &value) { FTargetAccountID = value; }
    const QString &TargetAccountRawType() const { return FTargetAccountRawType; }
    void SetTargetAccountRawType(const QString &value) { FTargetAccountRawType = value; }
    const QString &ListID() const { return FListID; }
    int OrderID() const { return FOrderID; }
    void SetOrderID(int value) { FOrderID = value; }
    TParsedAccount *ParentAccount() const { return FParentAccount; }

    // The transactions in the order they joined (a snapshot; O(n)).
    QList<TParsedTransaction *> Transactions() const;
    int TransactionCount() const { return FCount; }
    TParsedTransaction *FirstTransaction() const { return FFirst; }
    TParsedTransaction *LastTransaction() const { return FLast; }

    // --- operations ---
    // Appends T (nothing when already listed here), makes this T's account, widens the dates.
    void AddTransaction(TParsedTransaction *T);
    // Unlinks T in O(1) when listed here (T's account reference stays); the date range is
    // recomputed lazily when transactions remain and kept when none remain.
    void RemoveTransaction(TParsedTransaction *T);
    bool HasTransactions() const { return FCount > 0; }
    // Widens MinDate/MaxDate by T's Date; dates <= 0 (no date) are ignored.
    void UpdateMinMaxDateForTransaction(const TParsedTransaction *T);
    void RefreshMinMaxDate();
    QString AccountLabel() const;
    QString GetAccountID() const;
    QString FinalAccountName() const;
    QString FinalAccountRawType() const;
    QString FinalAccountID() const;
    quint8 FinalAccountType() const;
    QString QBJAccountName() const;
    void ApplyBalance(bool FromBeginning, bool Backwards);
    void PopulateSecurities();
    TParsedAccount *AssignParentAccount(const QString &anAccountLabel, const QString &AFileName);
    void AddViewNotify(const TAccountNotifyEvent &NotifyProc);

    // --- class functions ---
    static quint8 GetAccountType(const QString &s);
    static QString GetAccountRawType(quint8 a);
    static QString GetAccountLabel(const QString &AName, const QString &AAccountID,
                                   const QString &ARawType);

private:
    friend class TParsedTransaction;

    void ApplyDate(double d) const;
    void Unlink(TParsedTransaction *T);

    mutable double FMinDate = 0;
    mutable double FMaxDate = 0;
    mutable bool FDatesStale = false;
    QString FAccountName;
    QString FBankID;
    QString FBranchID;
    QString FAccountID;
    QString FSubAccountID;
    QString FAccountRawType;
    quint8 FAccountType = 0;
    QString FCurrency;
    QString FRawBalance;
    double FBalance = 0;
    TParsedTransaction *FFirst = nullptr;
    TParsedTransaction *FLast = nullptr;
    int FCount = 0;
    QString FFileName;
    QString FIntuBID;
    QString FFinancialOrganization;
    QString FFinancialOrganizationID;
    QString FTargetAccountName;
    QString FTargetAccountID;
    QString FTargetAccountRawType;
    QList<TAccountNotifyEvent> FNotifiers;
    QString FListID;
    int FOrderID = 0;
    TParsedAccount *FParentAccount = nullptr;
};

// ---------------------------------------------------------------------------------------
// TParsedCategory: one entry of a QIF category list.
// ---------------------------------------------------------------------------------------
class TParsedCategory {
public:
    TParsedCategory() = default;

    int Row() const { return FRow; }
    void SetRow(int value) { FRow = value; }
    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    const QString &Description() const { return FDescription; }
    void SetDescription(const QString &value) { FDescription = value; }
    const QString &CategoryType() const { return FCategoryType; } // "E" expense, "I" income
    void SetCategoryType(const QString &value) { FCategoryType = value; }
    double Budget() const { return FBudget; }
    void SetBudget(double value) { FBudget = value; }
    bool Tax() const { return FTax; }
    void SetTax(bool value) { FTax = value; }
    const QString &TaxSchedule() const { return FTaxSchedue; }
    void SetTaxSchedule(const QString &value) { FTaxSchedue = value; }

private:
    QString FName;
    QString FDescription;
    QString FCategoryType = QStringLiteral("E");
    bool FTax = false;
    double FBudget = 0;
    QString FTaxSchedue;
    int FRow = 0;
};

// ---------------------------------------------------------------------------------------
// Securities and the registry.
// ---------------------------------------------------------------------------------------
struct TSecurity {
    QString ID;
    QString TypeID;
    QString Name;
    QString Ticker;
};

// Text-keyed list of securities; owns its entries. Keys are compared without regard to case,
// entries stay in insertion order and a key occurs once.
class TSecurityList {
public:
    TSecurityList() = default;
    ~TSecurityList();
    TSecurityList(const TSecurityList &) = delete;
    TSecurityList &operator=(const TSecurityList &) = delete;

    int Count() const { return int(FItems.size()); }
    QString Key(int index) const;          // empty when out of range
    TSecurity *Item(int index) const;      // nullptr when out of range
    int IndexOf(const QString &key) const; // -1 when absent
    TSecurity *Find(const QString &key) const;
    // Appends a new entry under key (which must not be present yet) and returns it: its ID is
    // its 1-based position in the list, its TypeID the one given, name and ticker empty.
    TSecurity *Add(const QString &key, const QString &typeID);

private:
    struct TEntry {
        QString Key;
        TSecurity *Security;
    };
    static QString Fold(const QString &key);
    QList<TEntry> FItems;
    QHash<QString, int> FIndex;
};

// The registry, created on first use.
TSecurityList &SecurityList();
// The registry when it exists, else nullptr (does not create it).
TSecurityList *SecurityListIfExists();
// Frees the registry and all its entries (test fixtures; program end).
void ResetSecurityList();

void AddSecurityByName(const QString &Name, const QString &Ticker, const QString &TypeID);
void AddSecurityByUniqueID(const QString &UniqueID, const QString &IDType, const QString &Name,
                           const QString &Ticker);

// ---------------------------------------------------------------------------------------
// The process-wide list of all accounts (creation order; refers, does not own).
// ---------------------------------------------------------------------------------------
class TAccountList {
public:
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    TParsedAccount *Items(int index) const; // nullptr when out of range
    TParsedAccount *operator[](int index) const { return Items(index); }
    int IndexOf(const TParsedAccount *account) const;
    // Whether account is in the list (alive), in constant time.
    bool Contains(const TParsedAccount *account) const { return FMembers.contains(account); }
    QList<TParsedAccount *> ToList() const { return FItems; }
    QList<TParsedAccount *>::const_iterator begin() const { return FItems.cbegin(); }
    QList<TParsedAccount *>::const_iterator end() const { return FItems.cend(); }

private:
    friend class TParsedAccount;
    void Add(TParsedAccount *account);
    void Remove(TParsedAccount *account);
    QList<TParsedAccount *> FItems;
    QSet<const TParsedAccount *> FMembers; // the same accounts, for Contains
};

TAccountList &AccountList();
// Frees every account still alive, last to first (each takes its transactions with it).
void ResetAccountList();

// Frees the registry, then every account (last to first). main() calls it once before the
// program ends; test fixtures call it to start from a clean state.
void FreeProcessWideLists();

// ---------------------------------------------------------------------------------------
// Write order of transactions: account OrderID, account name, date, row.
// ---------------------------------------------------------------------------------------
// Negative: L first; positive: R first; 0: equal.
using TParsedTransactionComparer =
    std::function<int(const TParsedTransaction *L, const TParsedTransaction *R)>;
TParsedTransactionComparer ParsedTransactionByAccount();
// Stable sort of list into that order. The keys are taken out of the transactions once, so a
// million transactions sort without touching each one again at every comparison.
void SortTransactionsByAccount(QList<TParsedTransaction *> &list);
