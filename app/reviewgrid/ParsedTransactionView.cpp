/*
 * Produces the review grid's captions and cell texts from one fixed 39-entry layout table and a
 * function-static ViewState. On first use, Header walks the layout and stores each column's
 * caption. It assigns the field's column id through columnIdOf and records which layout entry each
 * column shows. cellText later looks that entry up by column number and formats the transaction
 * field with the active, view or output format set. Row and SetFormats switch the active set,
 * which stays switched for later ColumnValue calls, while the other header and row functions build
 * fixed layouts that read only the output formats or fixed masks.
 */
#include "app/reviewgrid/ParsedTransactionView.h"

#include "core/dates/DateMask.h"
#include "core/text/NumberText.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

#include <array>
#include <cmath>

namespace {

// What a layout column shows.
enum class Field {
    // layout() never adds None; cellText returns an empty text for it.
    None,
    RowNumber,
    Date,
    Amount,
    Deposit,
    Withdrawal,
    Payee,
    Category,
    Tags,
    Memo,
    CheckNum,
    Address,
    Cleared,
    Reimburse,
    InvestmentAction,
    SecurityId,
    SecurityName,
    Ticker,
    Price,
    Quantity,
    Commission,
    DebitCredit,
    AccountName,
    AccountType,
    SplitAmount,   // part in Column::part
    SplitCategory, // part in Column::part
};

// One layout column: the field it shows, which caption table names it, the index in that table
// and, for the two split fields, which of the eight parts.
struct LayoutEntry {
    Field field;
    bool split;   // caption from the split table
    int caption;  // index in the transaction or split caption table
    int part;     // split part 0..7
};

// The 39 columns in order.
const std::array<LayoutEntry, 39> &layout()
{
    // Built once on first use: 23 plain fields, then the amount and category of each of the 8
    // split parts in turn. That makes 23 + 16 = 39 entries, so n ends at exactly 39.
    static const std::array<LayoutEntry, 39> entries = [] {
        std::array<LayoutEntry, 39> a{};
        int n = 0;
        auto add = [&](Field f, int caption) { a[n++] = {f, false, caption, 0}; };
        add(Field::RowNumber, tcRowNumber);
        add(Field::Date, tcDate);
        add(Field::Amount, tcAmount);
        add(Field::Deposit, tcDeposit);
        add(Field::Withdrawal, tcWithdrawal);
        add(Field::Payee, tcPayee);
        add(Field::Category, tcCategory);
        add(Field::Tags, tcTags);
        add(Field::Memo, tcMemo);
        add(Field::CheckNum, tcCheckNum);
        add(Field::Address, tcAddress);
        add(Field::Cleared, tcCleared);
        add(Field::Reimburse, tcReimburse);
        add(Field::InvestmentAction, tcInvestmentAction);
        add(Field::SecurityId, tcSecurityId);
        add(Field::SecurityName, tcSecurityName);
        add(Field::Ticker, tcTicker);
        add(Field::Price, tcPrice);
        add(Field::Quantity, tcQuantity);
        add(Field::Commission, tcCommission);
        add(Field::DebitCredit, tcDebitCredit);
        add(Field::AccountName, tcAccountName);
        add(Field::AccountType, tcAccountType);
        for (int k = 0; k < 8; ++k) {
            a[n++] = {Field::SplitAmount, true, SplitAmountCaption(k), k};
            a[n++] = {Field::SplitCategory, true, SplitCategoryCaption(k), k};
        }
        return a;
    }();
    return entries;
}

// Header copies the text returned here, so a changed caption shows only after Header runs again.
QString &captionOf(const LayoutEntry &e)
{
    return e.split ? SplitCaption(e.caption) : TransactionCaption(e.caption);
}

// Writing through this reference is how Header gives a field its column number in the grid.
quint8 &columnIdOf(const LayoutEntry &e)
{
    return e.split ? SplitColumnId(e.caption) : TransactionColumnId(e.caption);
}

const QString kInitialDateFormat = QStringLiteral("MM\"/\"DD\"/\"YYYY");

struct Formats {
    QString date, amount, price, quantity;
};

// Holds three format sets: view for the grid's cells, output for rows meant for output, and
// active, the set that ColumnValue and Row read.
struct ViewState {
    Formats view;
    Formats output;
    Formats active;
    bool headerBuilt = false;
    QStringList header;
    // The field each built column shows (filled with the header, in step with the ids).
    std::array<const LayoutEntry *, 39> columnField{};
    bool rightBuilt = false;
    QStringList right;

    ViewState() { reset(); }

    void reset()
    {
        // Start-up formats: both sets share the same date mask; the view number masks carry a
        // leading "," in each section and the output masks do not.
        view = {kInitialDateFormat, QStringLiteral(",0.00;-,0.00"), QStringLiteral(",0.000000;-,0.000000"),
                QStringLiteral(",0.000000;-,0.000000")};
        output = {kInitialDateFormat, QStringLiteral("0.00;-0.00"), QStringLiteral("0.000000;-0.000000"),
                  QStringLiteral("0.000000;-0.000000")};
        active = view;
    }
};

// Function-static, so the state is created on first use and shared by every TParsedTransactionView
// call.
ViewState &state()
{
    static ViewState s;
    return s;
}

QString formatNumber(const QString &mask, double value)
{
    // Separators are read from the current regional settings at every call, so a change there
    // affects the next text formatted.
    const RegionalSettings &rs = RegionalSettings::current();
    return FormatFloatMask(mask, value, rs.decimalSeparator, rs.thousandSeparator);
}

QString formatDate(const QString &mask, double value)
{
    return FormatDateMask(mask, value);
}

// A transaction with an amount that cannot be read holds 0 in its place: a 0 of such a
// transaction is shown as nothing, never as a value read.
QString amountText(const TParsedTransaction &T, const QString &mask, double value)
{
    // Example: an unreadable amount stored as 0 shows as empty, while a readable 0 is formatted; a
    // non-zero value is formatted even when the flag is set.
    return value == 0 && T.AmountUnreadable() ? QString() : formatNumber(mask, value);
}

QString cellText(const TParsedTransaction &T, int N, const Formats &f)
{
    const ViewState &s = state();
    // Only Header fills columnField, so before Header's first call every column gives an empty
    // text. Row calls Header itself, but ColumnValue and ViewColumnValue do not.
    if (N < 0 || N >= int(s.columnField.size()) || !s.columnField[N])
        return QString();
    const LayoutEntry &e = *s.columnField[N];
    switch (e.field) {
    case Field::RowNumber:
        return QString::number(T.Row());
    case Field::Date:
        return T.DateUnreadable() ? QString() : formatDate(f.date, T.Date());
    case Field::Amount:
        return amountText(T, f.amount, T.Amount());
    case Field::Deposit:
        // Unlike Amount, a zero deposit or withdrawal is blank whether or not it was readable.
        return T.AmountIn() == 0 ? QString() : formatNumber(f.amount, T.AmountIn());
    case Field::Withdrawal:
        return T.AmountOut() == 0 ? QString() : formatNumber(f.amount, T.AmountOut());
    case Field::Payee:
        return T.MappedPayee();
    case Field::Category:
        return T.MappedCategory();
    case Field::Tags:
        return T.RawTag();
    case Field::Memo:
        return T.Memo();
    case Field::CheckNum:
        return T.CheckNum();
    case Field::Address:
        return T.Address();
    case Field::Cleared:
        return T.Cleared();
    case Field::Reimburse:
        return T.Reimbursed();
    case Field::InvestmentAction:
        return T.InvestmentAction();
    case Field::SecurityId:
        return T.SecurityID();
    case Field::SecurityName:
        return T.SecurityName();
    case Field::Ticker:
        return T.Ticker();
    case Field::Price:
        return amountText(T, f.price, T.Price());
    case Field::Quantity:
        return amountText(T, f.quantity, T.Quantity());
    case Field::Commission:
        return amountText(T, f.amount, T.Commission());
    case Field::DebitCredit:
        return T.TransType();
    case Field::AccountName:
        return T.AccountName();
    case Field::AccountType:
        return T.AccountRawType();
    case Field::SplitAmount:
        // e.part selects one of the eight splits, so column 23 shows split 0's amount and column
        // 38 shows split 7's category.
        return amountText(T, f.amount, T.GetSplitAmounts(e.part));
    case Field::SplitCategory:
        return T.GetSplitCategory(e.part);
    case Field::None:
        break;
    }
    return QString();
}

} // namespace

const QStringList &TParsedTransactionView::Header()
{
    ViewState &s = state();
    const auto &entries = layout();
    if (!s.headerBuilt) {
        s.header.clear();
        // position equals the index in entries, so RowNumber gets id 0, Date id 1, split 0's
        // amount id 23 and split 7's category id 38.
        for (const LayoutEntry &e : entries) {
            const int position = int(s.header.size());
            s.header.append(captionOf(e));
            columnIdOf(e) = quint8(position);
            s.columnField[position] = &e;
        }
        s.headerBuilt = true;
    } else {
        // Later calls only refresh the caption texts in place; the ids and columnField keep their
        // first values.
        for (int i = 0; i < int(entries.size()); ++i)
            s.header[i] = captionOf(entries[i]);
    }
    return s.header;
}

int TParsedTransactionView::ColumnCount()
{
    return int(Header().size());
}

QStringList TParsedTransactionView::Row(const TParsedTransaction &T, bool output)
{
    QStringList row;
    Row(T, output, row);
    return row;
}

void TParsedTransactionView::Row(const TParsedTransaction &T, bool output, QStringList &existingRow)
{
    existingRow.clear();
    // Row leaves the active formats switched, so ColumnValue keeps using the set chosen here until
    // SetFormats is called again.
    SetFormats(output);
    const int count = int(Header().size());
    existingRow.reserve(count);
    for (int n = 0; n < count; ++n)
        existingRow.append(ColumnValue(T, n));
}

QString TParsedTransactionView::ColumnValue(const TParsedTransaction &T, int N)
{
    return cellText(T, N, state().active);
}

QString TParsedTransactionView::ViewColumnValue(const TParsedTransaction &T, int N)
{
    return cellText(T, N, state().view);
}

void TParsedTransactionView::SetFormats(bool output)
{
    ViewState &s = state();
    // Copies the set rather than linking to it: a later SetOutput... or SetView... change reaches
    // active only through another SetFormats.
    s.active = output ? s.output : s.view;
}

void TParsedTransactionView::SetViewDateFormat(const QString &s) { state().view.date = s; }
void TParsedTransactionView::SetViewAmountFormat(const QString &s) { state().view.amount = s; }
void TParsedTransactionView::SetViewPriceFormat(const QString &s) { state().view.price = s; }
void TParsedTransactionView::SetViewQuantityFormat(const QString &s) { state().view.quantity = s; }
void TParsedTransactionView::SetOutputDateFormat(const QString &s) { state().output.date = s; }
void TParsedTransactionView::SetOutputAmountFormat(const QString &s) { state().output.amount = s; }
void TParsedTransactionView::SetOutputPriceFormat(const QString &s) { state().output.price = s; }
void TParsedTransactionView::SetOutputQuantityFormat(const QString &s) { state().output.quantity = s; }

QString TParsedTransactionView::ViewDateFormat() { return state().view.date; }
QString TParsedTransactionView::ViewAmountFormat() { return state().view.amount; }
QString TParsedTransactionView::ViewPriceFormat() { return state().view.price; }
QString TParsedTransactionView::ViewQuantityFormat() { return state().view.quantity; }
QString TParsedTransactionView::OutputDateFormat() { return state().output.date; }
QString TParsedTransactionView::OutputAmountFormat() { return state().output.amount; }
QString TParsedTransactionView::OutputPriceFormat() { return state().output.price; }
QString TParsedTransactionView::OutputQuantityFormat() { return state().output.quantity; }
QString TParsedTransactionView::ActiveDateFormat() { return state().active.date; }
QString TParsedTransactionView::ActiveAmountFormat() { return state().active.amount; }
QString TParsedTransactionView::ActivePriceFormat() { return state().active.price; }
QString TParsedTransactionView::ActiveQuantityFormat() { return state().active.quantity; }

void TParsedTransactionView::ResetFormats()
{
    // Also overwrites active with the view set, so an earlier SetFormats(true) is undone.
    state().reset();
}

const QStringList &TParsedTransactionView::RightColumns()
{
    ViewState &s = state();
    // Rebuilt on each call: 11 transaction captions (including the rate caption) plus the 8 split
    // amount captions, 19 in all. Debit, Credit, Balance and the rate are not layout entries.
    s.right = QStringList{
        TransactionCaption(tcRowNumber), TransactionCaption(tcDebit),    TransactionCaption(tcCredit),
        TransactionCaption(tcAmount),    TransactionCaption(tcPrice),    RateCaption(),
        TransactionCaption(tcQuantity),  TransactionCaption(tcCommission), TransactionCaption(tcWithdrawal),
        TransactionCaption(tcDeposit),   TransactionCaption(tcBalance),
    };
    for (int k = 0; k < 8; ++k)
        s.right.append(SplitCaption(SplitAmountCaption(k)));
    s.rightBuilt = true;
    return s.right;
}

bool TParsedTransactionView::IsRightColumn(int N)
{
    const QStringList &header = Header();
    if (N < 0 || N >= int(header.size()))
        return false;
    // The match is by caption text, so it follows the current captions; for example, column 2
    // (Amount) is right-aligned because tcAmount's caption is in the list.
    return RightColumns().contains(header.at(N));
}

QStringList TParsedTransactionView::DateAmountColumns()
{
    // A copy of the right-column captions with four date captions added, 23 entries in all.
    QStringList list = RightColumns();
    list << TransactionCaption(tcDate) << TransactionCaption(tcSettleDate) << TransactionCaption(tcTradeDate)
         << TransactionCaption(tcInitiated);
    return list;
}

// ---------------------------------------------------------------------------------------
// Other row layouts.
// ---------------------------------------------------------------------------------------

QStringList TParsedTransactionView::MintHeader()
{
    return {QStringLiteral("Date"),         QStringLiteral("Description"), QStringLiteral("Original Description"),
            QStringLiteral("Amount"),       QStringLiteral("Transaction Type"), QStringLiteral("Category"),
            QStringLiteral("Account Name"), QStringLiteral("Labels"),      QStringLiteral("Notes")};
}

QStringList TParsedTransactionView::MintRow(const TParsedTransaction &T)
{
    // The payee falls back, after trimming, from the mapped payee to the memo and then the mapped
    // category; if all three are empty it stays empty.
    QString payee = Trim(T.MappedPayee());
    if (payee.isEmpty())
        payee = Trim(T.Memo());
    if (payee.isEmpty())
        payee = Trim(T.MappedCategory());
    const double amount = T.OutputAmount();
    const QString outputAmount = state().output.amount;
    // The date mask is fixed whatever the output date format is. The amount is written as its
    // absolute value in the output amount format, and the type carries the sign: -12.5 gives the
    // text of 12.5 and "debit", and 0 also gives "debit".
    return {formatDate(QStringLiteral("M\"/\"DD\"/\"YYYY"), T.Date()),
            MintCleanup(payee),
            MintCleanup(payee),
            formatNumber(outputAmount, std::fabs(amount)),
            amount > 0 ? QStringLiteral("credit") : QStringLiteral("debit"),
            MintCleanup(Trim(T.MappedCategory())),
            MintCleanup(T.AccountName()),
            MintCleanup(T.RawClass()),
            MintCleanup(T.Notes())};
}

QStringList TParsedTransactionView::QBHeader()
{
    return {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Amount")};
}

QStringList TParsedTransactionView::QBRow(const TParsedTransaction &T)
{
    // The date uses the start-up mask kInitialDateFormat, not the output date format; the amount
    // uses the output amount format.
    return {formatDate(kInitialDateFormat, T.Date()), T.Notes(), formatNumber(state().output.amount, T.OutputAmount())};
}

QStringList TParsedTransactionView::XeroHeader()
{
    return {QStringLiteral("Date"),        QStringLiteral("Amount"),    QStringLiteral("Payee"),
            QStringLiteral("Description"), QStringLiteral("Reference"), QStringLiteral("Check Number")};
}

QStringList TParsedTransactionView::XeroRow(const TParsedTransaction &T)
{
    const ViewState &s = state();
    // Unlike QBRow, both the date and the amount follow the output formats.
    return {formatDate(s.output.date, T.Date()), formatNumber(s.output.amount, T.OutputAmount()), T.MappedPayee(),
            T.Memo(), T.Reference2(), T.CheckNum()};
}

QStringList TParsedTransactionView::POSHHeader()
{
    return {QStringLiteral("tran_date"), QStringLiteral("tran_amount"), QStringLiteral("description")};
}

QStringList TParsedTransactionView::POSHRow(const TParsedTransaction &T)
{
    // Both masks are fixed, so this row ignores every configured format; the date mask puts the
    // day first.
    return {formatDate(QStringLiteral("DD\"/\"MM\"/\"YYYY"), T.Date()),
            formatNumber(QStringLiteral("0.00;-0.00"), T.OutputAmount()), T.Notes()};
}

QString TParsedTransactionView::MintCleanup(const QString &s)
{
    // Characters are paired by position: from and to hold 16 characters each, so the i-th accented
    // letter becomes the i-th plain one, for example "ñ" becomes "n". The euro sign is replaced by
    // "E" first.
    static const QString from = QString::fromUtf8("áâéíóúüñÁÂÉÍÓÚÝÑ");
    static const QString to = QStringLiteral("aaeiouunAAEIOUYN");
    QString r = s;
    r.replace(QChar(0x20AC), QLatin1Char('E'));
    for (int i = 0; i < from.size(); ++i)
        r.replace(from.at(i), to.at(i));
    return r;
}
