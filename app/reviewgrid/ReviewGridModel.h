#pragma once
// The review grid: one row per loaded transaction, a check box per row (checked = converted),
// the 39 columns of TParsedTransactionView, sorting by column, the sign flip and the
// refreshing of rows when the user's options change. Shown in a QTreeView by the main window.
//
// Ownership: the model owns every transaction handed to it (AddTransaction, Fill) from that
// moment on; Clear() and the destructor free them. The model must therefore be cleared before
// the process-wide account list is freed (an account frees the transactions still on it).
//
// Cell texts are computed on demand in data(); nothing is cached per cell, so a million rows
// cost one pointer and one flag each. GUI thread only.

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <unordered_set>
#include <vector>

class QFontMetrics;
class TParsedTransaction;

// The options that decide a row's payee, memo and mapped values.
struct ReviewGridOptions {
    bool switchPayeeMemo = false;    // "Switch Payee and Memo"
    bool duplicatePayeeMemo = true;  // "Duplicate Name as Memo when missing"
    QStringList payeeMapping;         // lines "input payee=output payee"
    QStringList payeeCategoryMapping; // lines "input payee=output category"
    QStringList categoryMapping;      // lines "input category=output category"
};

class ReviewGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ReviewGridModel(QObject *parent = nullptr);
    ~ReviewGridModel() override;

    // --- QAbstractItemModel (flat: one level of rows) ---
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Stable sort of the rows by column (see SortByColumn).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // --- the loaded transactions (arrival order) ---
    // Takes ownership of T (nullptr is ignored). No row shows it until the next Rebuild().
    // Each transaction may be handed over once.
    void AddTransaction(TParsedTransaction *T);
    // Every loaded transaction in arrival order (owned by the model).
    const std::vector<TParsedTransaction *> &Transactions() const { return m_transactions; }
    int TransactionCount() const { return int(m_transactions.size()); }
    // Takes ownership of every transaction of list, appends them and rebuilds the rows.
    void Fill(const QList<TParsedTransaction *> &list);

    // --- rows ---
    // One row per loaded transaction in arrival order, Row numbers 1, 2, ..., every row's
    // payee, memo and mapped values derived again, every row checked; the sort is "Row #"
    // ascending again.
    void Rebuild();
    // Rows for the transactions handed over since the rows were last made, after the rows there,
    // checked and derived under the current options; the rows there stay as they are.
    void AppendNewRows();
    // Derives every row's values again; order and check states stay.
    void Repopulate();
    // Frees every loaded transaction and removes all rows.
    void Clear();
    // Re-reads the column captions and alignment (after a translation) and sets the sort
    // indicator to column 0 ascending; rows keep their order and check states.
    void RefreshHeader();

    TParsedTransaction *TransactionAt(int row) const; // nullptr when out of range

    // --- options ---
    void SetOptions(const ReviewGridOptions &options) { m_options = options; }
    const ReviewGridOptions &Options() const { return m_options; }
    // An option box was clicked: take the new options and rebuild when anything is loaded.
    void OptionsChanged(const ReviewGridOptions &options);
    // Payee, memo, mapped payee and mapped category of T from its raw values under options.
    static void DeriveRowValues(TParsedTransaction &T, const ReviewGridOptions &options);

    // --- check states ---
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void CheckAll();
    void UncheckAll();
    void CheckRows(const QList<int> &rows);
    void UncheckRows(const QList<int> &rows);
    int CheckedCount() const;
    // The transactions of the checked rows in display order (not owning).
    QList<TParsedTransaction *> CheckedTransactions() const;

    // --- sign ---
    // Negates the amount and every split part's amount of each row given (double click: one
    // row; "Change + / -": the selected rows). Check states stay. Rows out of range are skipped,
    // and so are rows whose sign the QIF file does not take from them (SignFixedByWriter): the
    // grid never shows a flip the file would not. Returns the number of rows so left.
    int FlipSign(int row);
    int FlipSign(const QList<int> &rows);
    // True when the written file has T's amount without its sign, whatever the grid shows.
    static bool SignFixedByWriter(const TParsedTransaction *T);
    // Why such a row does not change its sign (its tooltip).
    static QString SignFixedText();
    // Why a row whose amount cannot be read is unchecked (its tooltip).
    static QString AmountUnreadableText();
    // True when the user reversed T's sign (an odd number of flips).
    bool IsFlipped(const TParsedTransaction *T) const { return m_flipped.count(T) != 0; }

    // --- sorting ---
    // A click on a column header: ascending on the first click, then descending and ascending
    // in turn; clicking another column starts it at ascending. Sorts and returns the order.
    Qt::SortOrder ColumnClicked(int column);
    // Stable sort of the rows. Date, Amount, Deposit, Withdrawal, Row #, Price, Quantity of
    // Shares and Commission compare their numbers; every other column compares its cell texts
    // without regard to case.
    void SortByColumn(int column, Qt::SortOrder order);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    // --- "Show Dates:" and the year box ---
    static QStringList ShowDatesChoices(); // "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "DD.MM.YYYY"
    // The grid's date format := the normalised text; every row is refilled (check states stay).
    void SetShowDates(const QString &text);
    // The year box's value: default year := year, every loaded transaction
    // whose statement gave no year re-dated into that year, then Rebuild(). A date the new year
    // lacks (29 February) and a transaction without date keep their dates. The reference year of
    // two-digit years stays: the box does not change how a year written in a statement is read.
    void SetYear(int year);
    // Gives every transaction of list whose statement gave no year (YearMissing) the same month,
    // day and time of day in year; dates given with their year stay. Returns the number of
    // transactions whose date could not be moved (29 February) and were kept.
    static int AdjustYear(const std::vector<TParsedTransaction *> &list, int year);

    // --- column widths ---
    // Width of every column from a sample of rows (the first, the last and some spread
    // between, about sampleSize each) and the caption (+20 pixels).
    QVector<int> ColumnWidths(const QFontMetrics &metrics, int sampleSize = 200) const;
    // The caption's width + 20 pixels.
    int HeaderWidth(int column, const QFontMetrics &metrics) const;
    // The width each column needs for the cell texts of the rows given (0 for a column whose
    // cells there are empty).
    QVector<int> CellWidths(const QFontMetrics &metrics, const QList<int> &rows) const;

    // True when the statement's signs look reversed (sum of the votes of the rows > 0).
    bool NeedsReverse() const;

    // Why T's row cannot be checked (a row without a date or an amount that could be read);
    // empty when it can.
    static QString UncheckableText(const TParsedTransaction *T);

signals:
    // A row was asked to be checked that cannot be (UncheckableText says why).
    void CheckRefused(int row);

private:
    struct Row {
        TParsedTransaction *transaction;
        bool checked;
    };

public:
    // What the grid holds (its transactions, the rows with their checks, the sign flips and the
    // sort), taken out whole: put back with PutBack, or freed with the object.
    class Held {
    public:
        Held() = default;
        Held(Held &&other) noexcept;
        Held &operator=(Held &&other) noexcept;
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        ~Held();
        bool IsEmpty() const { return m_transactions.empty(); }
        // The number of transactions taken (arrival indexes run below it).
        size_t Size() const { return m_transactions.size(); }

    private:
        friend class ReviewGridModel;
        void free();
        std::vector<TParsedTransaction *> m_transactions;
        std::vector<Row> m_rows;
        std::unordered_set<const TParsedTransaction *> m_flipped;
        int m_sortColumn = 0;
        Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    };
    // Empties the grid without freeing anything: the caller holds what it held.
    Held TakeAll();
    // Moves the transactions [first, last) of held (arrival order) to the end of the grid, each
    // with its row's check and its sign flip; held keeps the rest. Rows must exist for every
    // transaction already in the grid.
    void Adopt(Held &held, size_t first, size_t last);
    // Frees the transactions from arrival index `from` on; none of them has a row yet.
    void DropFrom(size_t from);
    // Frees what the grid holds and gives it back what was taken, as it was.
    void PutBack(Held &&held);

private:
    void freeAll();
    // Frees the transactions, the rows first so that nothing refers to a freed one meanwhile.
    static void freeTransactions(std::vector<Row> &rows, std::unordered_set<const TParsedTransaction *> &flipped,
                                 std::vector<TParsedTransaction *> &transactions);
    // Trades what the grid holds, sort included, with held.
    void swapHeld(Held &held);
    void setAllChecked(bool checked);
    // A transaction without a date or an amount that could be read is never converted: there is
    // no value to write.
    static bool Checkable(const TParsedTransaction *T);
    void refreshAlignment();
    // Widens widths to fit the cell texts of the rows given (valid row numbers).
    void widenForRows(const QFontMetrics &metrics, const std::vector<int> &rows, QVector<int> &widths) const;
    void emitAllChanged();

    std::vector<TParsedTransaction *> m_transactions; // owned, arrival order
    std::vector<Row> m_rows;                          // display order
    QStringList m_captions;                           // header texts, refreshed by RefreshHeader
    std::vector<bool> m_rightAligned;                 // per column
    ReviewGridOptions m_options;
    std::unordered_set<const TParsedTransaction *> m_flipped; // sign reversed by the user
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
