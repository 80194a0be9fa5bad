#pragma once
// A small name/value editor over QTableWidget: two columns (key and value) whose titles are the
// header, one data row per rule. Keys are unique without regard to case and never contain "="
// (a rule is stored as one "key=value" line). The grid always shows at least one (possibly empty)
// row so the user has a place to type.
//
// Keys: Insert or Down on the last row appends an empty row; Ctrl+Delete removes the current row.

#include <QStringList>
#include <QTableWidget>

class NameValueGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit NameValueGrid(QWidget *parent = nullptr);
    ~NameValueGrid() override;

    void SetTitles(const QString &keyTitle, const QString &valueTitle);
    QString KeyTitle() const;
    QString ValueTitle() const;

    // The rules as "key=value" lines, in row order; rows with neither key nor value are left out.
    QStringList Strings() const;
    // Replaces every row with the lines given (split at the first "="; a line without "=" is a
    // key with an empty value). Empty lines and repeated keys are skipped.
    void SetStrings(const QStringList &lines);

    // Data rows (the title is the header, not a row).
    int DataRowCount() const { return rowCount(); }
    QString Key(int row) const;
    QString Value(int row) const;
    void SetKey(int row, const QString &key);
    void SetValue(int row, const QString &value);
    // Row holding key (compared without regard to case), -1 when none. The empty key is never found.
    int FindRow(const QString &key) const;
    // Appends a row; false (nothing added) when the key is empty, holds "=" or is already present.
    bool AppendRow(const QString &key, const QString &value = QString());
    // Appends a row (empty value) for every key not yet present, in the order given; empty keys,
    // keys holding "=" and repeats are skipped. Returns the number of rows added.
    int AppendMissingKeys(const QStringList &keys);
    // Removes a row; the last remaining row is emptied instead.
    void DeleteDataRow(int row);
    // Removes every row without both a key and a value, in one pass; when none is left, one
    // empty row stays.
    void RemoveIncompleteRows();
    // Takes the text of an open cell editor into its cell and closes the editor, as Enter does.
    // False when no editor was open.
    bool CommitEdit();
    // Why the last refused key edit was undone (empty while none was).
    QString LastRefusal() const { return m_lastRefusal; }

signals:
    // The user left the grid: the focus went from the grid or its cell editor to another
    // control. An open editor's text is already in its cell.
    void gridExited();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void appendEmptyRow();
    // A row for a new rule at the end; the placeholder row of an empty grid takes it.
    void putNewRow(const QString &key, const QString &value);
    void onItemChanged(QTableWidgetItem *item);
    // Shows why the key of row was refused, at its cell, and again once the edit has ended if
    // that hid it (waiting up to retries turns while a mouse button is held).
    void showRefusal(int row, int retries);
    static constexpr int RefusalRetries = 100; // turns of 50 ms
    void onFocusChanged(QWidget *old, QWidget *now);
    bool holds(const QWidget *w) const { return w && (w == this || isAncestorOf(w)); }
    static QString cellText(const QTableWidgetItem *item);

    QString m_lastKeyText; // key text before the current edit, to undo a rejected key
    QString m_lastRefusal;
};
