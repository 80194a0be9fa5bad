#pragma once
// Captions of the transaction fields, as shown in the review grid's header and offered as
// mappable fields by the CSV mapping dialog, with the column id of every field the grid shows.
//
// The captions are process-wide, mutable texts: they start in English and the main window's
// translation overwrites some of them by text id (see SetCaptionByTextId). The column ids start
// at NoColumnId (the field has no column) and are set once, by the grid layout, to the 0-based
// position of the field's column.

#include <QString>
#include <QtGlobal>

#include <vector>

// Index of every transaction caption (TransactionCaption(tc...)).
enum TransactionCaptionIndex : int {
    tcRowNumber = 0,
    tcAccountType = 1,
    tcAccountName = 2,
    tcAccountNumber = 3,
    tcParentAccountName = 4,
    tcParentAccountNumber = 5,
    tcDate = 6,
    tcSettleDate = 7,
    tcTradeDate = 8,
    tcSellType = 9,
    tcBuyType = 10,
    tcInitiated = 11,
    tcPayee = 12,
    tcNameType = 13,
    tcMemo = 14,
    tcDescription = 15,
    tcOriginalDescription = 16,
    tcEntryNo = 17,
    tcIsAdjustment = 18,
    tcBillable = 19,
    tcIn = 20,
    tcOut = 21,
    tcDebit = 22,
    tcCredit = 23,
    tcAmount = 24,
    tcWithdrawal = 25,
    tcDeposit = 26,
    tcNotes = 27,
    tcBalance = 28,
    tcCurrency = 29,
    tcCheckNum = 30,
    tcUniqueTransId = 31,
    tcReference = 32,
    tcDebitCredit = 33,
    tcBankId = 34,
    tcBranchId = 35,
    tcFileName = 36,
    tcCleared = 37,
    tcAddress = 38,
    tcAddress2 = 39,
    tcCategory = 40,
    tcTags = 41,
    tcClass = 42,
    tcParentClass = 43,
    tcTransType = 44,
    tcReimburse = 45,
    tcInvestmentAction = 46,
    tcSecurityName = 47,
    tcPrice = 48,
    tcQuantity = 49,
    tcCommission = 50,
    tcTransferred = 51,
    tcFiOrg = 52,
    tcFiId = 53,
    tcIntuBid = 54,
    tcInvItem = 55,
    tcTicker = 56,
    tcSecurityId = 57,
    TransactionCaptionCount = 58
};

// Split captions: "Split 1" .. "Split 8" at 0..7, "Split Category 1" .. "Split Category 8" at 8..15.
constexpr int SplitCaptionCount = 16;
constexpr int SplitAmountCaption(int part) { return part; }       // part 0..7
constexpr int SplitCategoryCaption(int part) { return 8 + part; } // part 0..7

constexpr int ExtraCaptionCount = 33;

// A field without a column in the grid.
constexpr quint8 NoColumnId = 255;

// The caption texts (writable). Out-of-range indexes are a programming error (asserted).
QString &TransactionCaption(int index);
QString &SplitCaption(int index);
QString &RateCaption();
QString &ExtraCaption(int index);

// The column ids (writable; the grid layout sets them once).
quint8 &TransactionColumnId(int index);
quint8 &SplitColumnId(int index);

// The captions that translation replaces, by text id, with their English text.
struct TranslatableCaption {
    int textId;
    const char *englishText;
};
const std::vector<TranslatableCaption> &TranslatableCaptions();

// Replaces the caption with the given text id; false (nothing changes) for an id that names no
// caption.
bool SetCaptionByTextId(int textId, const QString &text);
// The current caption with the given text id; empty for an id that names no caption.
QString CaptionByTextId(int textId);

// Puts every caption back to its English text (the column ids are left alone).
void ResetCaptionTexts();
