/*
 * Holds the loaded transactions in two vectors: the owned ones in arrival order, and the rows,
 * which pair a transaction with its check in display order. Rebuild, AppendNewRows and Adopt make
 * rows, number them from 1 and let a RowDeriver work out each payee, memo and mapped value from
 * the options. Repopulate, FlipSign and SetShowDates change values in place and only signal the
 * changed cells, while SortByColumn permutes the rows and moves persistent indexes with them. Held
 * carries the transactions, rows, flips and sort out whole (TakeAll) and back again (PutBack), or
 * part by part (Adopt). Cell texts are made by TParsedTransactionView whenever they are asked for.
 */
#include "app/reviewgrid/ReviewGridModel.h"

#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "app/reviewgrid/ParsedTransactionView.h"
#include "core/payees/PayeeCleanup.h"
#include "core/qif/QIFParser.h"
#include "core/text/TextUtils.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

// How a column's rows are ordered.
enum class SortKind { Text, Date, Amount, Deposit, Withdrawal, RowNumber, Price, Quantity, Commission };

// Maps a column to its sort kind by comparing it with the column id of each numeric caption; a
// caption that has no column (NoColumnId) is skipped, and any column not listed sorts as text.
SortKind sortKindOf(int column)
{
    const struct {
        int caption;
        SortKind kind;
    } numeric[] = {
        {tcDate, SortKind::Date},         {tcAmount, SortKind::Amount},     {tcWithdrawal, SortKind::Withdrawal},
        {tcDeposit, SortKind::Deposit},   {tcRowNumber, SortKind::RowNumber}, {tcPrice, SortKind::Price},
        {tcQuantity, SortKind::Quantity}, {tcCommission, SortKind::Commission},
    };
    for (const auto &n : numeric) {
        if (TransactionColumnId(n.caption) != NoColumnId && TransactionColumnId(n.caption) == column)
            return n.kind;
    }
    return SortKind::Text;
}

double sortNumber(const TParsedTransaction &T, SortKind kind)
{
    // Text never reaches this function from SortByColumn; it yields 0 here. A NaN amount, for
    // example, gets the key 0 and sorts among the zero amounts.
    double v = 0;
    switch (kind) {
    case SortKind::Date: v = T.Date(); break;
    case SortKind::Amount: v = T.Amount(); break;
    case SortKind::Withdrawal: v = T.AmountOut(); break;
    case SortKind::Deposit: v = T.AmountIn(); break;
    case SortKind::RowNumber: v = T.Row(); break;
    case SortKind::Price: v = T.Price(); break;
    case SortKind::Quantity: v = T.Quantity(); break;
    case SortKind::Commission: v = T.Commission(); break;
    case SortKind::Text: break;
    }
    // A value that compares with nothing would break the ordering: it counts as 0.
    return std::isnan(v) ? 0.0 : v;
}

// Negation is its own inverse: flipping twice gives back the amounts as they were. Null split
// parts are skipped.
void negateAmounts(TParsedTransaction &T)
{
    T.SetAmount(-T.Amount());
    for (TParsedTransaction *part : T.Split()) {
        if (part)
            part->SetSplitAmount(-part->SplitAmount());
    }
}

// Derives the rows' payee, memo and mapped values under one set of options. The rule lists
// are read once per pass, and the mapping of a payee or a category is worked out once for all
// the rows that repeat it.
class RowDeriver {
public:
    // The three value maps are built from the option line lists here, once per deriver, so every
    // Derive call of a pass reuses them and their caches.
    explicit RowDeriver(const ReviewGridOptions &options)
        : m_switchPayeeMemo(options.switchPayeeMemo), m_duplicatePayeeMemo(options.duplicatePayeeMemo),
          m_payeeMap(options.payeeMapping), m_payeeCategoryMap(options.payeeCategoryMapping),
          m_categoryMap(options.categoryMapping)
    {
    }

    // The memo is set before the payee because the payee may be extracted from it. Example: with
    // an empty raw memo, Reference2 "123" and no name, the memo becomes "Reference 123", and with
    // duplicatePayeeMemo on the payee is extracted from that text.
    void Derive(TParsedTransaction &T)
    {
        QString memo = m_switchPayeeMemo ? T.RawName() : T.RawMemo();
        const QString name = m_switchPayeeMemo ? T.RawMemo() : T.RawName();
        if (memo.isEmpty()) {
            const QString reference = T.Reference2();
            if (!reference.isEmpty())
                memo = QStringLiteral("Reference ") + reference;
        }
        T.SetMemo(memo);

        // Setting the payee sets the mapped payee to it as well.
        if (!name.isEmpty())
            T.SetPayee(name);
        else if (m_duplicatePayeeMemo)
            T.SetPayee(ExtractPayee(T.Memo()));
        else
            T.SetPayee(QString());

        // A payee rule names a category as a whole: its value is taken alone, never spliced
        // into the payee text. A rule of the category grid wins over one of the
        // payee-to-category grid.
        QString category = T.RawJustCategory();
        // The lookup runs only when a payee rule exists. Without a payee-to-payee rule the mapped
        // payee stays the one SetPayee gave.
        if (!m_payeeMap.IsEmpty() || !m_payeeCategoryMap.IsEmpty()) {
            const PayeeResult &p = LookUpPayee(T.Payee());
            if (!m_payeeMap.IsEmpty())
                T.SetMappedPayee(p.mappedPayee);
            if (p.hasCategory)
                category = p.category;
        }
        if (!m_categoryMap.IsEmpty()) {
            // The category grid is keyed by the raw category, not by the category a payee rule
            // chose. When it matches, its result replaces the payee rule's category.
            const CategoryResult &c = LookUpCategory(T.RawJustCategory());
            if (c.matched)
                category = c.mapped;
        }
        T.SetMappedCategory(category);
    }

private:
    struct PayeeResult {
        QString mappedPayee;
        bool hasCategory = false;
        QString category;
    };
    struct CategoryResult {
        bool matched = false;
        QString mapped;
    };
    // Texts that never recur must not grow the tables without end.
    static constexpr size_t kMaxCached = 100000;

    // Results are cached by payee text. Past kMaxCached entries, the result goes into
    // m_scratchPayee, which the next uncached lookup overwrites, so the returned reference must be
    // used before the next lookup, as Derive does. References into the unordered_map stay valid
    // when it rehashes.
    const PayeeResult &LookUpPayee(const QString &payee)
    {
        if (const auto it = m_payees.find(payee); it != m_payees.end())
            return it->second;
        PayeeResult &r = m_payees.size() < kMaxCached ? m_payees[payee] : m_scratchPayee;
        r = PayeeResult();
        r.mappedPayee = m_payeeMap.Map(payee, payee);
        r.hasCategory = m_payeeCategoryMap.TryMap(payee, true, r.category);
        return r;
    }

    // Same caching as LookUpPayee, keyed by the raw category; the scratch result is likewise only
    // valid until the next uncached lookup.
    const CategoryResult &LookUpCategory(const QString &rawCategory)
    {
        if (const auto it = m_categories.find(rawCategory); it != m_categories.end())
            return it->second;
        CategoryResult &r = m_categories.size() < kMaxCached ? m_categories[rawCategory] : m_scratchCategory;
        r = CategoryResult();
        r.matched = m_categoryMap.TryMap(rawCategory, false, r.mapped);
        return r;
    }

    const bool m_switchPayeeMemo;
    const bool m_duplicatePayeeMemo;
    const TValueMap m_payeeMap;
    const TValueMap m_payeeCategoryMap;
    const TValueMap m_categoryMap;
    std::unordered_map<QString, PayeeResult, QuickTextHasher, TextViewEqual> m_payees;
    std::unordered_map<QString, CategoryResult, QuickTextHasher, TextViewEqual> m_categories;
    PayeeResult m_scratchPayee;
    CategoryResult m_scratchCategory;
};

// Room for the check box in the first column and the cell margins elsewhere.
constexpr int kCellMargin = 12;
constexpr int kCheckBoxRoom = 24;

} // namespace

// The captions must be read before refreshAlignment, which sizes the alignment flags from them.
ReviewGridModel::ReviewGridModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    m_captions = TParsedTransactionView::Header();
    refreshAlignment();
}

// The model owns its transactions: they are deleted here along with the rows that point to them.
ReviewGridModel::~ReviewGridModel()
{
    freeAll();
}

// ---------------------------------------------------------------------------------------
// QAbstractItemModel
// ---------------------------------------------------------------------------------------

QModelIndex ReviewGridModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model is flat: only top-level indexes exist, and a child of any index is invalid.
    if (parent.isValid() || row < 0 || column < 0 || row >= int(m_rows.size()) || column >= int(m_captions.size()))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ReviewGridModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ReviewGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReviewGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant ReviewGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_captions.size()))
        return QVariant();
    // Nothing is cached per cell: the display text is made on each call, and a null transaction
    // shows an empty cell.
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.transaction ? TParsedTransactionView::ViewColumnValue(*row.transaction, index.column()) : QString();
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::ToolTipRole: {
        QStringList tips;
        // A tooltip can join up to two reasons, one per line: an unreadable amount and a sign the
        // QIF file fixes.
        if (row.transaction && row.transaction->AmountUnreadable())
            tips.append(AmountUnreadableText());
        if (SignFixedByWriter(row.transaction))
            tips.append(SignFixedText());
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(QLatin1Char('\n')));
    }
    case Qt::TextAlignmentRole:
        // m_rightAligned has one flag per caption, so the column checked above is in range.
        return QVariant::fromValue(Qt::Alignment(
            (m_rightAligned[size_t(index.column())] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

bool ReviewGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check box of column 0 can be set. A refused check is reported by the CheckRefused
    // signal, not by the return value.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= int(m_rows.size()))
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ReviewGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable; only column 0 gets a check box.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ReviewGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_captions.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_captions.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((m_rightAligned[size_t(section)] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return QVariant();
}

void ReviewGridModel::sort(int column, Qt::SortOrder order)
{
    // A sort asked for by the view takes the same path as a header click, so the sort column and
    // order are recorded either way.
    SortByColumn(column, order);
}

// ---------------------------------------------------------------------------------------
// Transactions and rows
// ---------------------------------------------------------------------------------------

void ReviewGridModel::AddTransaction(TParsedTransaction *T)
{
    // The transaction is owned from here on, but it gets no row until Rebuild or AppendNewRows.
    if (T)
        m_transactions.push_back(T);
}

void ReviewGridModel::Fill(const QList<TParsedTransaction *> &list)
{
    m_transactions.reserve(m_transactions.size() + size_t(list.size()));
    for (TParsedTransaction *T : list)
        AddTransaction(T);
    Rebuild();
}

bool ReviewGridModel::Checkable(const TParsedTransaction *T)
{
    // A null transaction counts as checkable; only an unreadable date or amount blocks the check.
    return !T || (!T->DateUnreadable() && !T->AmountUnreadable());
}

QString ReviewGridModel::UncheckableText(const TParsedTransaction *T)
{
    if (T && T->AmountUnreadable())
        return AmountUnreadableText();
    if (T && T->DateUnreadable())
        return QStringLiteral("This transaction has no date that can be read: it is not converted.");
    return QString();
}

QString ReviewGridModel::AmountUnreadableText()
{
    return QStringLiteral("An amount of this transaction cannot be read in the file: it is shown without it and "
                          "is not converted.");
}

// Every row is made again: earlier checks and display order are lost, and checkable rows come back
// checked. m_flipped is kept, since the negated amounts stay on the transactions.
void ReviewGridModel::Rebuild()
{
    beginResetModel();
    // The rows come back in Row # order, and so the sort says.
    m_sortColumn = 0;
    m_sortOrder = Qt::AscendingOrder;
    m_rows.clear();
    m_rows.reserve(m_transactions.size());
    RowDeriver deriver(m_options);
    for (TParsedTransaction *T : m_transactions) {
        m_rows.push_back({T, Checkable(T)});
        // Row numbers are 1-based and follow arrival order: the third transaction gets Row 3.
        T->SetRow(int(m_rows.size()));
        deriver.Derive(*T);
    }
    endResetModel();
}

void ReviewGridModel::AppendNewRows()
{
    // The rows always show the first of the transactions (in any order): the rest are new.
    const size_t from = m_rows.size();
    // Example: with 10 rows and 15 transactions, rows 10 to 14 are inserted and numbered 11 to 15.
    if (from >= m_transactions.size())
        return;
    beginInsertRows(QModelIndex(), int(from), int(m_transactions.size()) - 1);
    RowDeriver deriver(m_options);
    for (size_t i = from; i < m_transactions.size(); ++i) {
        TParsedTransaction *T = m_transactions[i];
        m_rows.push_back({T, Checkable(T)});
        T->SetRow(int(m_rows.size()));
        deriver.Derive(*T);
    }
    endInsertRows();
}

// The rows and their order stay; only the derived values change, so one dataChanged over the whole
// grid suffices.
void ReviewGridModel::Repopulate()
{
    RowDeriver deriver(m_options);
    for (const Row &row : m_rows) {
        if (row.transaction)
            deriver.Derive(*row.transaction);
    }
    emitAllChanged();
}

void ReviewGridModel::Clear()
{
    beginResetModel();
    freeAll();
    endResetModel();
}

// The source's vectors are cleared so that its destructor finds nothing left to free.
ReviewGridModel::Held::Held(Held &&other) noexcept
    : m_transactions(std::move(other.m_transactions)), m_rows(std::move(other.m_rows)),
      m_flipped(std::move(other.m_flipped)), m_sortColumn(other.m_sortColumn), m_sortOrder(other.m_sortOrder)
{
    other.m_transactions.clear();
    other.m_rows.clear();
    other.m_flipped.clear();
}

ReviewGridModel::Held &ReviewGridModel::Held::operator=(Held &&other) noexcept
{
    // Our own transactions are freed first, which leaves our vectors empty; after the swaps, other
    // is left empty as well.
    if (this != &other) {
        free();
        std::swap(m_transactions, other.m_transactions);
        std::swap(m_rows, other.m_rows);
        std::swap(m_flipped, other.m_flipped);
        m_sortColumn = other.m_sortColumn;
        m_sortOrder = other.m_sortOrder;
    }
    return *this;
}

ReviewGridModel::Held::~Held()
{
    free();
}

void ReviewGridModel::Held::free()
{
    freeTransactions(m_rows, m_flipped, m_transactions);
}

void ReviewGridModel::swapHeld(Held &held)
{
    held.m_transactions.swap(m_transactions);
    held.m_rows.swap(m_rows);
    held.m_flipped.swap(m_flipped);
    std::swap(held.m_sortColumn, m_sortColumn);
    std::swap(held.m_sortOrder, m_sortOrder);
}

// A default Held is empty with column 0 ascending, so the grid is left in that state after the
// swap.
ReviewGridModel::Held ReviewGridModel::TakeAll()
{
    Held held; // empty, unsorted: what the grid is left with
    beginResetModel();
    swapHeld(held);
    endResetModel();
    return held;
}

void ReviewGridModel::Adopt(Held &held, size_t first, size_t last)
{
    // last is clamped to the size; when first is not below it, nothing is taken. Taken slots are
    // set to null rather than removed, so the arrival indexes of what held keeps do not change and
    // later Adopt calls can use them.
    last = std::min(last, held.m_transactions.size());
    std::vector<TParsedTransaction *> taken;
    for (size_t i = first; i < last; ++i)
        if (TParsedTransaction *T = std::exchange(held.m_transactions[i], nullptr))
            taken.push_back(T);
    if (taken.empty())
        return;
    std::unordered_map<const TParsedTransaction *, bool> checks;
    // A transaction that has no row in held starts with the check Checkable gives it; one that has
    // a row takes that row's check instead.
    for (const TParsedTransaction *T : taken)
        checks.emplace(T, Checkable(T));
    // held's rows no longer show what it gives away; their checks come along.
    std::erase_if(held.m_rows, [&checks](const Row &row) {
        const auto it = checks.find(row.transaction);
        if (it == checks.end())
            return false;
        it->second = row.checked;
        return true;
    });
    const size_t from = m_rows.size();
    beginInsertRows(QModelIndex(), int(from), int(from + taken.size()) - 1);
    // Adopted rows are appended in arrival order, not in held's display order, and numbered after
    // the grid's existing rows.
    for (TParsedTransaction *T : taken) {
        m_transactions.push_back(T);
        m_rows.push_back({T, checks.at(T)});
        T->SetRow(int(m_rows.size()));
        if (held.m_flipped.erase(T))
            m_flipped.insert(T);
    }
    endInsertRows();
}

void ReviewGridModel::DropFrom(size_t from)
{
    // Rows that point to dropped transactions are erased before those are deleted, so no row ever
    // points to a freed transaction. The reset runs only when such rows exist.
    if (from >= m_transactions.size())
        return;
    std::vector<TParsedTransaction *> dropped(m_transactions.begin() + std::ptrdiff_t(from), m_transactions.end());
    m_transactions.resize(from);
    if (m_rows.size() > m_transactions.size()) {
        const std::unordered_set<const TParsedTransaction *> gone(dropped.begin(), dropped.end());
        beginResetModel();
        std::erase_if(m_rows, [&gone](const Row &row) { return gone.count(row.transaction) != 0; });
        endResetModel();
    }
    for (TParsedTransaction *T : dropped) {
        m_flipped.erase(T);
        delete T;
    }
}

// After the swap, held has the emptied vectors and the grid's former sort; its destruction frees
// nothing.
void ReviewGridModel::PutBack(Held &&held)
{
    beginResetModel();
    freeAll();
    swapHeld(held);
    endResetModel();
}

void ReviewGridModel::freeAll()
{
    freeTransactions(m_rows, m_flipped, m_transactions);
}

void ReviewGridModel::freeTransactions(std::vector<Row> &rows, std::unordered_set<const TParsedTransaction *> &flipped,
                                       std::vector<TParsedTransaction *> &transactions)
{
    // Swapping with a temporary also releases the vector's memory, which clear would keep.
    std::vector<Row>().swap(rows);
    flipped.clear();
    std::vector<TParsedTransaction *> owned;
    // The transactions are moved to a local vector first, so the member is already empty while
    // they are deleted.
    owned.swap(transactions);
    for (TParsedTransaction *T : owned)
        delete T;
}

void ReviewGridModel::RefreshHeader()
{
    m_captions = TParsedTransactionView::Header();
    refreshAlignment();
    // The sort indicator goes back to column 0 ascending, but the rows are not sorted again.
    m_sortColumn = 0;
    m_sortOrder = Qt::AscendingOrder;
    if (!m_captions.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_captions.size()) - 1);
    // The cells follow on their own: their texts are made when shown.
    emitAllChanged();
}

void ReviewGridModel::refreshAlignment()
{
    // A column is right-aligned when its caption text is listed in RightColumns, so alignment
    // follows a translated caption.
    m_rightAligned.assign(size_t(m_captions.size()), false);
    const QStringList &right = TParsedTransactionView::RightColumns();
    for (int c = 0; c < int(m_captions.size()); ++c)
        m_rightAligned[size_t(c)] = right.contains(m_captions.at(c));
}

TParsedTransaction *ReviewGridModel::TransactionAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[size_t(row)].transaction;
}

void ReviewGridModel::emitAllChanged()
{
    // With no rows or columns, index() would return invalid indexes, so nothing is emitted.
    if (m_rows.empty() || m_captions.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_captions.size()) - 1));
}

// ---------------------------------------------------------------------------------------
// Options and derived values
// ---------------------------------------------------------------------------------------

void ReviewGridModel::OptionsChanged(const ReviewGridOptions &options)
{
    // When nothing is loaded the options are only stored. Otherwise Rebuild re-derives every row,
    // but it also resets the checks and the sort order.
    m_options = options;
    if (!m_transactions.empty())
        Rebuild();
}

void ReviewGridModel::DeriveRowValues(TParsedTransaction &T, const ReviewGridOptions &options)
{
    // A fresh deriver is made for each call, so no mapping result is shared between calls.
    RowDeriver(options).Derive(T);
}

// ---------------------------------------------------------------------------------------
// Check states
// ---------------------------------------------------------------------------------------

bool ReviewGridModel::IsChecked(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].checked;
}

void ReviewGridModel::SetChecked(int row, bool checked)
{
    // Setting a check to the value it already has does nothing and emits nothing.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].checked == checked)
        return;
    // Only checking can be refused; unchecking is always allowed.
    if (checked && !Checkable(m_rows[size_t(row)].transaction)) {
        emit CheckRefused(row);
        return;
    }
    m_rows[size_t(row)].checked = checked;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ReviewGridModel::CheckAll()
{
    setAllChecked(true);
}

void ReviewGridModel::UncheckAll()
{
    setAllChecked(false);
}

void ReviewGridModel::setAllChecked(bool checked)
{
    // On CheckAll, uncheckable rows stay unchecked without any CheckRefused signal.
    for (Row &row : m_rows)
        row.checked = checked && Checkable(row.transaction);
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void ReviewGridModel::CheckRows(const QList<int> &rows)
{
    // Each row goes through SetChecked, so every refused row sends its own CheckRefused and
    // out-of-range rows are skipped.
    for (int r : rows)
        SetChecked(r, true);
}

void ReviewGridModel::UncheckRows(const QList<int> &rows)
{
    for (int r : rows)
        SetChecked(r, false);
}

int ReviewGridModel::CheckedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.checked; }));
}

QList<TParsedTransaction *> ReviewGridModel::CheckedTransactions() const
{
    QList<TParsedTransaction *> list;
    // The rows are read in display order, so the list follows the current sort, not arrival order.
    for (const Row &row : m_rows) {
        if (row.checked && row.transaction)
            list.append(row.transaction);
    }
    return list;
}

// ---------------------------------------------------------------------------------------
// Sign
// ---------------------------------------------------------------------------------------

bool ReviewGridModel::SignFixedByWriter(const TParsedTransaction *T)
{
    return T && QIFWriterFixesAmountSign(*T);
}

QString ReviewGridModel::SignFixedText()
{
    return QStringLiteral("The sign of this amount does not change: the QIF file gives a buy or a reinvestment of "
                          "shares its amount without a sign, so a reversed sign would not reach the file.");
}

int ReviewGridModel::FlipSign(int row)
{
    return FlipSign(QList<int>{row});
}

int ReviewGridModel::FlipSign(const QList<int> &rows)
{
    int fixed = 0;
    // A row named twice is flipped once.
    QList<int> unique = rows;
    // Sorting and de-duplicating the rows means a row named twice is flipped once. Example: {5, 2,
    // 5} becomes {2, 5}.
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    // The rules are read once for all the rows flipped, and the view hears of one span.
    RowDeriver deriver(m_options);
    int first = -1, last = -1;
    for (int r : unique) {
        TParsedTransaction *T = TransactionAt(r);
        if (!T)
            continue;
        if (SignFixedByWriter(T)) {
            ++fixed;
            continue;
        }
        negateAmounts(*T);
        // m_flipped records an odd number of flips: the pointer is removed when present and added
        // when it is not.
        if (!m_flipped.erase(T))
            m_flipped.insert(T);
        deriver.Derive(*T);
        // The changed span runs from the first to the last flipped row and also covers unflipped
        // rows in between. Example: in {2, 5}, if row 2 flips and row 5 is fixed by the writer, it
        // returns 1 and refreshes row 2 only.
        if (first < 0)
            first = r;
        last = r;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, int(m_captions.size()) - 1));
    return fixed;
}

// ---------------------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------------------

Qt::SortOrder ReviewGridModel::ColumnClicked(int column)
{
    Qt::SortOrder order = Qt::AscendingOrder;
    // Example: clicking column 3 when it is sorted ascending gives descending; clicking it again,
    // or clicking another column, gives ascending.
    if (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    SortByColumn(column, order);
    return order;
}

void ReviewGridModel::SortByColumn(int column, Qt::SortOrder order)
{
    // An invalid column leaves the recorded sort as it was. A valid one is recorded even when
    // there are fewer than two rows to move.
    if (column < 0 || column >= int(m_captions.size()))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    const size_t n = m_rows.size();
    if (n < 2)
        return;

    const int dir = order == Qt::AscendingOrder ? 1 : -1;
    // perm lists old row positions. Keys are computed once per row, not once per comparison.
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);

    const SortKind kind = sortKindOf(column);
    if (kind != SortKind::Text) {
        std::vector<double> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = m_rows[i].transaction ? sortNumber(*m_rows[i].transaction, kind) : 0.0;
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const double ka = keys[size_t(a)], kb = keys[size_t(b)];
            // The comparator tests dir times the sign of the comparison. Ascending with 1 and 2
            // gives -1 < 0, so 1 comes first; descending gives 1, so 2 comes first. Equal keys
            // compare false both ways, so the stable sort keeps their current order in either
            // direction.
            return dir * ((ka > kb) - (ka < kb)) < 0;
        });
    } else {
        // Texts compare without regard to case: fold each once, then compare plainly.
        std::vector<QString> keys(n);
        for (size_t i = 0; i < n; ++i) {
            if (m_rows[i].transaction)
                keys[i] = TParsedTransactionView::ViewColumnValue(*m_rows[i].transaction, column).toCaseFolded();
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseSensitive);
            return dir * ((c > 0) - (c < 0)) < 0;
        });
    }

    // The signal must come before m_rows changes, so that views can save their persistent state.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted(n);
    std::vector<int> newPosition(n);
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = m_rows[size_t(perm[i])];
        // newPosition inverts perm. Example: with perm {2, 0, 1}, old row 2 moves to 0, old row 0
        // to 1 and old row 1 to 2.
        newPosition[size_t(perm[i])] = int(i);
    }
    m_rows.swap(sorted);
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &i : persistent)
            moved.append(index(newPosition[size_t(i.row())], i.column()));
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------------------
// "Show Dates:" and the year box
// ---------------------------------------------------------------------------------------

QStringList ReviewGridModel::ShowDatesChoices()
{
    return {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"),
            QStringLiteral("DD.MM.YYYY")};
}

void ReviewGridModel::SetShowDates(const QString &text)
{
    // The format is set through TParsedTransactionView rather than on this model, and each row's
    // texts are then refreshed.
    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat(text));
    Repopulate();
}

int ReviewGridModel::AdjustYear(const std::vector<TParsedTransaction *> &list, int year)
{
    int kept = 0;
    for (TParsedTransaction *T : list) {
        // A date the statement gave in full keeps its year; no date stays no date.
        if (!T || !T->YearMissing())
            continue;
        // A date is a day number whose fraction is the time of day; 0 means the transaction has no
        // date.
        const double value = T->Date();
        if (value == 0)
            continue;
        int y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        TDateTime day = 0;
        if (!TryEncodeDate(year, m, d, day)) {
            ++kept; // 29 February in a year without it: the date stays as it was
            continue;
        }
        // Example: 15 March 2023 at 14:30 with year 2024 becomes 15 March 2024 at 14:30. The
        // fraction is taken as an absolute value before it is added to the new day.
        const double timeOfDay = std::fabs(value - std::trunc(value));
        T->SetDate(day + timeOfDay);
    }
    return kept;
}

void ReviewGridModel::SetYear(int year)
{
    // Only the transactions without a given year move. Rebuild then re-derives all rows, which
    // also resets the checks and the sort.
    AdjustYear(m_transactions, year);
    TDateHelper::SetDefaultYear(year);
    Rebuild();
}

// ---------------------------------------------------------------------------------------
// Column widths
// ---------------------------------------------------------------------------------------

int ReviewGridModel::HeaderWidth(int column, const QFontMetrics &metrics) const
{
    if (column < 0 || column >= int(m_captions.size()))
        return 0;
    // 20 pixels are added to the caption text so that the header has room beyond its text.
    return metrics.horizontalAdvance(m_captions.at(column)) + 20;
}

QVector<int> ReviewGridModel::ColumnWidths(const QFontMetrics &metrics, int sampleSize) const
{
    const int columns = int(m_captions.size());
    QVector<int> widths(columns);
    for (int c = 0; c < columns; ++c)
        widths[c] = HeaderWidth(c, metrics);

    const int n = int(m_rows.size());
    if (sampleSize < 1)
        sampleSize = 1;
    std::vector<int> sample;
    // Example: with 1000 rows and sampleSize 200, rows 0 to 199, then 200 + 3i (200 to 797), then
    // 800 to 999 are measured. With 600 rows or fewer, every row is measured. The qint64 keeps i *
    // middle from overflowing.
    if (n <= 3 * sampleSize) {
        sample.resize(size_t(n));
        std::iota(sample.begin(), sample.end(), 0);
    } else {
        for (int i = 0; i < sampleSize; ++i)
            sample.push_back(i);
        const int middle = n - 2 * sampleSize;
        for (int i = 0; i < sampleSize; ++i)
            sample.push_back(sampleSize + int(qint64(i) * middle / sampleSize));
        for (int i = n - sampleSize; i < n; ++i)
            sample.push_back(i);
    }

    widenForRows(metrics, sample, widths);
    return widths;
}

QVector<int> ReviewGridModel::CellWidths(const QFontMetrics &metrics, const QList<int> &rows) const
{
    QVector<int> widths(int(m_captions.size()), 0);
    std::vector<int> valid;
    // Rows out of range are dropped here because widenForRows indexes the rows without checking.
    for (int r : rows)
        if (r >= 0 && r < int(m_rows.size()))
            valid.push_back(r);
    widenForRows(metrics, valid, widths);
    return widths;
}

void ReviewGridModel::widenForRows(const QFontMetrics &metrics, const std::vector<int> &rows, QVector<int> &widths) const
{
    // Only columns present in both widths and the captions are measured.
    const int columns = int(std::min<qsizetype>(widths.size(), m_captions.size()));
    for (int r : rows) {
        const TParsedTransaction *T = m_rows[size_t(r)].transaction;
        if (!T)
            continue;
        for (int c = 0; c < columns; ++c) {
            const QString text = TParsedTransactionView::ViewColumnValue(*T, c);
            if (text.isEmpty())
                continue;
            // A column never needs to be wider than a screen: a bounded start of the text is
            // measured, so a huge memo costs no text layout of its whole length.
            constexpr qsizetype kMeasuredLength = 512;
            // Example: a 2000-character memo is measured by its first 512 characters only. Column
            // 0 also gets room for its check box.
            const int w = metrics.horizontalAdvance(text.size() > kMeasuredLength ? text.left(kMeasuredLength) : text) +
                          kCellMargin + (c == 0 ? kCheckBoxRoom : 0);
            widths[c] = std::max(widths[c], w);
        }
    }
}

bool ReviewGridModel::NeedsReverse() const
{
    // Each row adds its vote. An empty grid or a sum of zero or less gives false.
    qint64 votes = 0;
    for (const Row &row : m_rows) {
        if (row.transaction)
            votes += row.transaction->NeedReverse();
    }
    return votes > 0;
}
