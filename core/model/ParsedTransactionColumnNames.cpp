#include "core/model/ParsedTransactionColumnNames.h"

#include <array>

namespace {

const char *const kTransactionEnglish[TransactionCaptionCount] = {
    "Row #",          "Account Type",      "Account Name",       "Account #",
    "Parent Acc. Name", "Parent Acc. #",   "Date",               "Settle Date",
    "Trade Date",     "Sell Type",         "Buy Type",           "Initiated",
    "Name (Payee/r)", "Name Type",         "Memo",               "Description",
    "Original Description", "Entry No.",   "Is adjustment?",     "Billable?",
    "In",             "Out",               "Debit",              "Credit",
    "Amount",         "Withdrawal",        "Deposit",            "Notes",
    "Balance",        "Currency",          "Doc/Check #",        "Unique Trans. ID",
    "Reference",      "DEBIT/CREDIT",      "Bank ID",            "Branch ID",
    "FileName",       "Cleared",           "Address",            "Address2",
    "Category",       "Tags",              "Class",              "Parent Class",
    "TransType",      "Reimburse",         "Investment Action",  "Security Name",
    "Price",          "Quantity of Shares", "Commission",        "Transferred",
    "FI_ORG",         "FI_ID",             "Intu_BID",           "Inv.Item",
    "Ticker",         "Security ID",
};

const char *const kRateEnglish = "Rate";

const char *const kSplitEnglish[SplitCaptionCount] = {
    "Split 1",          "Split 2",          "Split 3",          "Split 4",
    "Split 5",          "Split 6",          "Split 7",          "Split 8",
    "Split Category 1", "Split Category 2", "Split Category 3", "Split Category 4",
    "Split Category 5", "Split Category 6", "Split Category 7", "Split Category 8",
};

const char *const kExtraEnglish[ExtraCaptionCount] = {
    "Split", "Split In", "Split Out",
    "Row", "Name", "Description", "Type", "Budget", "Tax", "Tax Schedule",
    "Row", "Date", "Settle Date", "Trade Date", "Type", "Amount", "Split", "Split In", "Split Out",
    "Cleared status", "Payee", "Memo", "Address", "Address2", "Category or Transfer/Class",
    "Dollar amount of split",
    "Amortization: First payment date",
    "Amortization: Total years for loan",
    "Amortization: Number of payments already made",
    "Amortization: Number of periods per year",
    "Amortization: Interest rate",
    "Amortization: Current loan balance",
    "Amortization: Original loan amount",
};

// Which caption a translation text id replaces.
enum class Table { Transaction, Split };
struct IdBinding {
    int textId;
    Table table;
    int index;
};

const IdBinding kIdBindings[] = {
    {10017, Table::Transaction, tcRowNumber},
    {10018, Table::Transaction, tcAccountName},
    {10019, Table::Transaction, tcDate},
    {10020, Table::Transaction, tcIn},
    {10021, Table::Transaction, tcOut},
    {10022, Table::Transaction, tcAmount},
    {10023, Table::Transaction, tcNotes},
    {10052, Table::Transaction, tcFileName},
    {10053, Table::Transaction, tcUniqueTransId},
    {10062, Table::Transaction, tcCheckNum},
    {10064, Table::Transaction, tcDebitCredit},
    {10067, Table::Transaction, tcAccountNumber},
    {10068, Table::Transaction, tcBalance},
    {10069, Table::Transaction, tcCurrency},
    {10070, Table::Transaction, tcAccountType},
    {10071, Table::Transaction, tcBankId},
    {10073, Table::Transaction, tcMemo},
    {10074, Table::Transaction, tcCleared},
    {10075, Table::Transaction, tcAddress},
    {10076, Table::Transaction, tcCategory},
    {10077, Table::Transaction, tcReimburse},
    {10078, Table::Transaction, tcInvestmentAction},
    {10079, Table::Transaction, tcSecurityName},
    {10080, Table::Transaction, tcPrice},
    {10081, Table::Transaction, tcQuantity},
    {10082, Table::Transaction, tcCommission},
    {10424, Table::Transaction, tcDeposit},
    {10425, Table::Transaction, tcWithdrawal},
    {10426, Table::Transaction, tcPayee},
    {10427, Table::Transaction, tcReference},
    {10428, Table::Split, 0},
    {10429, Table::Split, 1},
    {10430, Table::Split, 2},
    {10431, Table::Split, 3},
};

// All texts and ids live in one object made on first use, so that no other module's static
// initialisation can see them half-made.
struct Captions {
    std::array<QString, TransactionCaptionCount> transaction;
    std::array<QString, SplitCaptionCount> split;
    std::array<QString, ExtraCaptionCount> extra;
    QString rate;
    std::array<quint8, TransactionCaptionCount> transactionIds;
    std::array<quint8, SplitCaptionCount> splitIds;

    Captions()
    {
        resetTexts();
        transactionIds.fill(NoColumnId);
        splitIds.fill(NoColumnId);
    }

    void resetTexts()
    {
        for (int i = 0; i < TransactionCaptionCount; ++i)
            transaction[i] = QString::fromLatin1(kTransactionEnglish[i]);
        for (int i = 0; i < SplitCaptionCount; ++i)
            split[i] = QString::fromLatin1(kSplitEnglish[i]);
        for (int i = 0; i < ExtraCaptionCount; ++i)
            extra[i] = QString::fromLatin1(kExtraEnglish[i]);
        rate = QString::fromLatin1(kRateEnglish);
    }
};

Captions &captions()
{
    static Captions c;
    return c;
}

QString *boundCaption(int textId)
{
    for (const IdBinding &b : kIdBindings) {
        if (b.textId == textId)
            return b.table == Table::Transaction ? &captions().transaction[b.index] : &captions().split[b.index];
    }
    return nullptr;
}

} // namespace

QString &TransactionCaption(int index)
{
    Q_ASSERT(index >= 0 && index < TransactionCaptionCount);
    return captions().transaction[index];
}

QString &SplitCaption(int index)
{
    Q_ASSERT(index >= 0 && index < SplitCaptionCount);
    return captions().split[index];
}

QString &RateCaption()
{
    return captions().rate;
}

QString &ExtraCaption(int index)
{
    Q_ASSERT(index >= 0 && index < ExtraCaptionCount);
    return captions().extra[index];
}

quint8 &TransactionColumnId(int index)
{
    Q_ASSERT(index >= 0 && index < TransactionCaptionCount);
    return captions().transactionIds[index];
}

quint8 &SplitColumnId(int index)
{
    Q_ASSERT(index >= 0 && index < SplitCaptionCount);
    return captions().splitIds[index];
}

const std::vector<TranslatableCaption> &TranslatableCaptions()
{
    static const std::vector<TranslatableCaption> list = [] {
        std::vector<TranslatableCaption> v;
        for (const IdBinding &b : kIdBindings)
            v.push_back({b.textId, b.table == Table::Transaction ? kTransactionEnglish[b.index] : kSplitEnglish[b.index]});
        return v;
    }();
    return list;
}

bool SetCaptionByTextId(int textId, const QString &text)
{
    QString *caption = boundCaption(textId);
    if (!caption)
        return false;
    *caption = text;
    return true;
}

QString CaptionByTextId(int textId)
{
    const QString *caption = boundCaption(textId);
    return caption ? *caption : QString();
}

void ResetCaptionTexts()
{
    captions().resetTexts();
}
