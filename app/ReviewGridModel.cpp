/*
 * Presents parsed transactions as a flat, checkable, sortable table for Qt views. The model owns
 * every transaction handed to it in m_transactions, kept in load order, and deletes them in
 * freeAll. m_rows holds the displayed order: each entry points at one of those transactions and
 * carries its own check flag. Rebuild recreates the rows from the owned list, numbering each
 * transaction and deriving its display values with the current options, while Repopulate only
 * re-derives them in place. Sorting permutes m_rows alone, so load order and the row numbers set
 * by Rebuild survive any sort; captions and cell texts come from TParsedTransactionView, and only
 * column 0 carries a check box.
 */
#include "ReviewGridModel.h"

#include "DateHelper.h"
#include "DateTimeValue.h"
#include "ParsedTransaction.h"
#include "ParsedTransactionColumnNames.h"
#include "ParsedTransactionView.h"
#include "ParserCommons.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// How a column's rows are ordered.
enum class SortKind { Text, Date, Amount, Deposit, Withdrawal, RowNumber, Price, Quantity, Commission };

// Maps a column to the numeric key it sorts by, comparing it with the column id of each listed
// caption; a caption whose id is NoColumnId never matches, and every unlisted column sorts by its
// displayed text.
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

// Reads the field that the kind names from the transaction; the Text kind reads nothing and yields
// 0.
double sortNumber(const TParsedTransaction &T, SortKind kind)
{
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

// Reverses the sign of the transaction's amount and of the split amount of each non-null part it
// lists, so one flip changes the whole and its parts together.
void negateAmounts(TParsedTransaction &T)
{
    T.SetAmount(-T.Amount());
    for (TParsedTransaction *part : T.Split()) {
        if (part)
            part->SetSplitAmount(-part->SplitAmount());
    }
}

// Room for the check box in the first column and the cell margins elsewhere.
constexpr int kCellMargin = 12;
constexpr int kCheckBoxRoom = 24;

} // namespace

// Captions and alignment flags are set together, because data and headerData index m_rightAligned
// by column and need it to be as long as m_captions.
ReviewGridModel::ReviewGridModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    m_captions = TParsedTransactionView::Header();
    refreshAlignment();
}

// Deleting the model deletes every transaction it was given.
ReviewGridModel::~ReviewGridModel()
{
    freeAll();
}

// ---------------------------------------------------------------------------------------
// QAbstractItemModel
// ---------------------------------------------------------------------------------------

QModelIndex ReviewGridModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model is flat: any valid parent, or a row or column outside the current rows and
    // captions, yields an invalid index.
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
    // Rows are looked up in display order, so row i is the i-th entry after the last sort.
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row without a transaction shows an empty text in every column.
        return row.transaction ? TParsedTransactionView::ViewColumnValue(*row.transaction, index.column()) : QString();
    case Qt::CheckStateRole:
        // Only column 0 reports a check state; other columns return no value, so views draw no box
        // there.
        if (index.column() == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        // Cells and headers share one alignment per column: right for captions listed by
        // RightColumns, left otherwise, both centred vertically.
        return QVariant::fromValue(Qt::Alignment(
            (m_rightAligned[size_t(index.column())] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

bool ReviewGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check state of column 0 can be edited; anything else is refused with false.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= int(m_rows.size()))
        return false;
    // Goes through SetChecked, which ignores an unchanged state and announces only the check role.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ReviewGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Matches the check state that data reports for column 0.
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ReviewGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get no data, so row headers come from the view itself.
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
    // Qt's sort entry point, taking the same path as ColumnClicked but with the order given by the
    // caller.
    SortByColumn(column, order);
}

// ---------------------------------------------------------------------------------------
// Transactions and rows
// ---------------------------------------------------------------------------------------

void ReviewGridModel::AddTransaction(TParsedTransaction *T)
{
    // Takes ownership of a non-null transaction and drops null. Adding alone creates no row: rows
    // appear only at the next Rebuild, as Fill does.
    if (T)
        m_transactions.push_back(T);
}

void ReviewGridModel::Fill(const QList<TParsedTransaction *> &list)
{
    m_transactions.reserve(m_transactions.size() + size_t(list.size()));
    for (TParsedTransaction *T : list)
        AddTransaction(T);
    // Rebuild recreates every row, so rows added earlier are checked again and return to load
    // order.
    Rebuild();
}

void ReviewGridModel::Rebuild()
{
    // A reset rather than row insertions, since every row's position, number and check state may
    // change at once.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(m_transactions.size());
    for (TParsedTransaction *T : m_transactions) {
        m_rows.push_back({T, true});
        // Row numbers count from 1 in load order: the first transaction gets 1 because the number
        // is read after push_back.
        T->SetRow(int(m_rows.size()));
        DeriveRowValues(*T, m_options);
    }
    endResetModel();
}

void ReviewGridModel::Repopulate()
{
    // Row order and check states are kept; only derived texts change, so one dataChanged over the
    // whole table is enough.
    for (const Row &row : m_rows) {
        if (row.transaction)
            DeriveRowValues(*row.transaction, m_options);
    }
    emitAllChanged();
}

void ReviewGridModel::Clear()
{
    beginResetModel();
    // Freed between the begin and end of the reset, so views never see rows whose transactions are
    // gone.
    freeAll();
    endResetModel();
}

void ReviewGridModel::freeAll()
{
    // Rows first, so nothing refers to a freed transaction while they go.
    std::vector<Row>().swap(m_rows);
    // The owned list is taken out before the deletes, so m_transactions is already empty while
    // they run.
    std::vector<TParsedTransaction *> owned;
    owned.swap(m_transactions);
    for (TParsedTransaction *T : owned)
        delete T;
}

void ReviewGridModel::RefreshHeader()
{
    m_captions = TParsedTransactionView::Header();
    refreshAlignment();
    // The sort state goes back to column 0 ascending without reordering the rows, so the next
    // click on column 0 sorts it descending.
    m_sortColumn = 0;
    m_sortOrder = Qt::AscendingOrder;
    if (!m_captions.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_captions.size()) - 1);
    // With no rows there is nothing to re-derive or announce.
    if (!m_rows.empty())
        Repopulate();
}

void ReviewGridModel::refreshAlignment()
{
    // Flags are matched by caption text, so a caption listed in RightColumns is right-aligned
    // wherever it appears.
    m_rightAligned.assign(size_t(m_captions.size()), false);
    const QStringList &right = TParsedTransactionView::RightColumns();
    for (int c = 0; c < int(m_captions.size()); ++c)
        m_rightAligned[size_t(c)] = right.contains(m_captions.at(c));
}

TParsedTransaction *ReviewGridModel::TransactionAt(int row) const
{
    // Out of range, including any row of an empty model, gives null.
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_rows[size_t(row)].transaction;
}

void ReviewGridModel::emitAllChanged()
{
    // With no rows or no columns, index(0, 0) and the far corner would be invalid, so nothing is
    // emitted.
    if (m_rows.empty() || m_captions.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_captions.size()) - 1));
}

void ReviewGridModel::emitRowChanged(int row)
{
    // FlipSign calls this only for rows that TransactionAt found.
    emit dataChanged(index(row, 0), index(row, int(m_captions.size()) - 1));
}

// ---------------------------------------------------------------------------------------
// Options and derived values
// ---------------------------------------------------------------------------------------

void ReviewGridModel::OptionsChanged(const ReviewGridOptions &options)
{
    // Options are stored even with no transactions, so the next Fill or Rebuild uses them.
    m_options = options;
    // Rebuild rather than Repopulate: every row is re-derived, but all checks return to checked
    // and rows return to load order.
    if (!m_transactions.empty())
        Rebuild();
}

// Fills memo, payee, mapped payee and mapped category from the raw fields and the options. It
// starts from raw values each time, so running it again on an unchanged transaction gives the same
// result.
void ReviewGridModel::DeriveRowValues(TParsedTransaction &T, const ReviewGridOptions &options)
{
    QString memo = T.RawMemo();
    QString name = T.RawName();
    // With the switch on, the raw name becomes the memo and the raw memo becomes the payee.
    if (options.switchPayeeMemo)
        std::swap(memo, name);

    T.SetMemo(memo);
    // An empty memo falls back to the second reference, e.g. Reference2 "4471" gives the memo
    // "Reference 4471".
    if (T.Memo().isEmpty() && !T.Reference2().isEmpty())
        T.SetMemo(QStringLiteral("Reference ") + T.Reference2());

    // A non-empty name is the payee. Otherwise, with duplicatePayeeMemo on, the payee is extracted
    // from the memo just set; with it off, the payee is empty.
    if (!name.isEmpty())
        T.SetPayee(name);
    else if (options.duplicatePayeeMemo)
        T.SetPayee(ExtractPayee(T.Memo()));
    else
        T.SetPayee(QString());

    // Empty rule lists map nothing; skipping them keeps a million-row rebuild quick.
    const auto map = [](const QString &text, const QStringList &rules, const QString &def, bool valueOnly) {
        return rules.isEmpty() ? def : MapValue(text, rules, def, valueOnly);
    };
    const QString payee = T.Payee();
    // Without payee rules, the mapped payee is the payee itself.
    T.SetMappedPayee(map(payee, options.payeeMapping, payee, false));

    // A payee rule names a category as a whole: its value is taken alone, never spliced into
    // the payee text. A rule of the category grid wins over one of the payee-to-category grid.
    const QString rawCategory = T.RawJustCategory();
    // byPayee becomes the category grid's default: the raw category when there are no
    // payee-to-category rules, otherwise what those rules give, with the raw category as their own
    // default.
    const QString byPayee = map(payee, options.payeeCategoryMapping, rawCategory, true);
    T.SetMappedCategory(map(rawCategory, options.categoryMapping, byPayee, false));
}

// ---------------------------------------------------------------------------------------
// Check states
// ---------------------------------------------------------------------------------------

bool ReviewGridModel::IsChecked(int row) const
{
    // Out-of-range rows read as unchecked.
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].checked;
}

void ReviewGridModel::SetChecked(int row, bool checked)
{
    // An unchanged state emits nothing.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].checked == checked)
        return;
    m_rows[size_t(row)].checked = checked;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ReviewGridModel::CheckAll()
{
    // One signal over column 0 of all rows instead of one signal per row.
    for (Row &row : m_rows)
        row.checked = true;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void ReviewGridModel::UncheckAll()
{
    for (Row &row : m_rows)
        row.checked = false;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void ReviewGridModel::CheckRows(const QList<int> &rows)
{
    // Each row goes through SetChecked, so out-of-range numbers are skipped and duplicates are
    // harmless.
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
    // The list follows the current display order, not load order, and skips rows without a
    // transaction.
    for (const Row &row : m_rows) {
        if (row.checked && row.transaction)
            list.append(row.transaction);
    }
    return list;
}

// ---------------------------------------------------------------------------------------
// Sign
// ---------------------------------------------------------------------------------------

void ReviewGridModel::FlipSign(int row)
{
    // Out-of-range rows do nothing.
    TParsedTransaction *T = TransactionAt(row);
    if (!T)
        return;
    negateAmounts(*T);
    DeriveRowValues(*T, m_options);
    emitRowChanged(row);
}

void ReviewGridModel::FlipSign(const QList<int> &rows)
{
    // A row named twice is flipped once.
    QList<int> unique = rows;
    // Two flips of one row would cancel out. Sorting and then std::unique drops repeats, e.g. [3,
    // 1, 3] becomes [1, 3].
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (int r : unique)
        FlipSign(r);
}

// ---------------------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------------------

Qt::SortOrder ReviewGridModel::ColumnClicked(int column)
{
    // A click on the column already sorted ascending sorts it descending; any other click,
    // including one on a descending column, sorts ascending.
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    SortByColumn(column, order);
    return order;
}

void ReviewGridModel::SortByColumn(int column, Qt::SortOrder order)
{
    // Out-of-range columns leave the sort state unchanged.
    if (column < 0 || column >= int(m_captions.size()))
        return;
    // Recorded before the size check, so with fewer than two rows ColumnClicked still toggles.
    m_sortColumn = column;
    m_sortOrder = order;
    const size_t n = m_rows.size();
    if (n < 2)
        return;

    const int dir = order == Qt::AscendingOrder ? 1 : -1;
    std::vector<int> perm(n);
    // perm[i] will hold the old position of the row that ends at position i; it starts as the
    // identity.
    std::iota(perm.begin(), perm.end(), 0);

    const SortKind kind = sortKindOf(column);
    if (kind != SortKind::Text) {
        // Keys are computed once per row rather than once per comparison; rows without a
        // transaction sort as 0.
        std::vector<double> keys(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = m_rows[i].transaction ? sortNumber(*m_rows[i].transaction, kind) : 0.0;
        // stable_sort keeps rows with equal keys in their current relative order, so an earlier
        // sort still orders the ties of a later one.
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const double ka = keys[size_t(a)], kb = keys[size_t(b)];
            // The three-way sign times dir is negative only when a must come first: ka < kb when
            // ascending, ka > kb when descending.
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
            // A plain comparison is enough, since folding has already removed case.
            const int c = QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseSensitive);
            return dir * ((c > 0) - (c < 0)) < 0;
        });
    }

    // Announced with the vertical sort hint before the rows move, and again once persistent
    // indexes have followed them.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted(n);
    std::vector<int> newPosition(n);
    // Example: perm [2, 0, 1] moves old row 2 to position 0, so newPosition becomes [1, 2, 0].
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = m_rows[size_t(perm[i])];
        newPosition[size_t(perm[i])] = int(i);
    }
    m_rows.swap(sorted);
    // Persistent indexes, such as a view's selection and current cell, move to their rows' new
    // positions, so they stay on the same transactions.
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
    // The formats offered for display; the text chosen is passed to SetShowDates.
    return {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"),
            QStringLiteral("DD.MM.YYYY")};
}

void ReviewGridModel::SetShowDates(const QString &text)
{
    // The format applies to every view, not to this model alone; Repopulate then emits a
    // whole-table change so views redraw the dates.
    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat(text));
    Repopulate();
}

// Moves each dated transaction to year, keeping month, day and time of day, and returns how many
// dates could not be moved. Null entries and zero dates are skipped and not counted.
int ReviewGridModel::AdjustYear(const std::vector<TParsedTransaction *> &list, int year)
{
    int kept = 0;
    for (TParsedTransaction *T : list) {
        if (!T)
            continue;
        const double value = T->Date();
        if (value == 0)
            continue; // no date stays no date
        int y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        TDateTime day = 0;
        if (!TryEncodeDate(year, m, d, day)) {
            ++kept; // 29 February in a year without it: the date stays as it was
            continue;
        }
        // The fraction of the day is kept as a positive value, e.g. 45000.75 keeps 0.75, and the
        // new date is the encoded day plus 0.75.
        const double timeOfDay = std::fabs(value - std::trunc(value));
        T->SetDate(day + timeOfDay);
    }
    return kept;
}

void ReviewGridModel::SetYear(int year)
{
    // The current year is set before the dates move and the default year after. Rebuild then
    // re-derives every row, checking all rows and restoring load order.
    TDateHelper::SetCurrentYear(year);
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
    // The caption's width plus 20 pixels of room.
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
    // With up to three samples' worth of rows, every row is measured. Beyond that, the first rows,
    // a spread over the middle and the last rows are measured: for n = 100 and sampleSize = 10
    // these are rows 0..9, then 10 + i*80/10 = 10, 18, ..., 82, then 90..99.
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

    for (int r : sample) {
        const TParsedTransaction *T = m_rows[size_t(r)].transaction;
        if (!T)
            continue;
        for (int c = 0; c < columns; ++c) {
            const QString text = TParsedTransactionView::ViewColumnValue(*T, c);
            // Empty cells add nothing, so a column whose sampled cells are all empty keeps its
            // caption width.
            if (text.isEmpty())
                continue;
            // Each text adds the cell margin, and in column 0 also the check box room.
            const int w = metrics.horizontalAdvance(text) + kCellMargin + (c == 0 ? kCheckBoxRoom : 0);
            widths[c] = std::max(widths[c], w);
        }
    }
    return widths;
}

bool ReviewGridModel::NeedsReverse() const
{
    // Each row adds its transaction's NeedReverse value; the result is true only when the total is
    // above zero.
    qint64 votes = 0;
    for (const Row &row : m_rows) {
        if (row.transaction)
            votes += row.transaction->NeedReverse();
    }
    return votes > 0;
}
