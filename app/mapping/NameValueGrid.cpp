#include "app/mapping/NameValueGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

#include <utility>

NameValueGrid::NameValueGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    appendEmptyRow();
    connect(this, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem *current, QTableWidgetItem *) {
        m_lastKeyText = (current && current->column() == 0) ? cellText(current) : QString();
    });
    connect(this, &QTableWidget::itemChanged, this, &NameValueGrid::onItemChanged);
    // The cell editor, not the table, has the focus while a cell is edited: leaving the grid is
    // seen in the application's focus changes, whichever of the two had it.
    connect(qApp, &QApplication::focusChanged, this, &NameValueGrid::onFocusChanged);
}

NameValueGrid::~NameValueGrid()
{
    // The base classes' destructors delete the cell editor, which moves the focus: this grid
    // must not hear of it half destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

QString NameValueGrid::cellText(const QTableWidgetItem *item)
{
    return item ? item->text() : QString();
}

void NameValueGrid::SetTitles(const QString &keyTitle, const QString &valueTitle)
{
    setHorizontalHeaderLabels({keyTitle, valueTitle});
}

QString NameValueGrid::KeyTitle() const
{
    return horizontalHeaderItem(0) ? horizontalHeaderItem(0)->text() : QString();
}

QString NameValueGrid::ValueTitle() const
{
    return horizontalHeaderItem(1) ? horizontalHeaderItem(1)->text() : QString();
}

QString NameValueGrid::Key(int row) const
{
    return (row >= 0 && row < rowCount()) ? cellText(item(row, 0)) : QString();
}

QString NameValueGrid::Value(int row) const
{
    return (row >= 0 && row < rowCount()) ? cellText(item(row, 1)) : QString();
}

void NameValueGrid::SetKey(int row, const QString &key)
{
    if (row < 0 || row >= rowCount())
        return;
    const QSignalBlocker block(this);
    setItem(row, 0, new QTableWidgetItem(key));
}

void NameValueGrid::SetValue(int row, const QString &value)
{
    if (row < 0 || row >= rowCount())
        return;
    const QSignalBlocker block(this);
    setItem(row, 1, new QTableWidgetItem(value));
}

QStringList NameValueGrid::Strings() const
{
    QStringList lines;
    for (int r = 0; r < rowCount(); ++r) {
        const QString k = Key(r);
        const QString v = Value(r);
        if (k.isEmpty() && v.isEmpty())
            continue;
        lines.append(k + QLatin1Char('=') + v);
    }
    return lines;
}

void NameValueGrid::SetStrings(const QStringList &lines)
{
    const QSignalBlocker block(this);
    setRowCount(0);
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!key.isEmpty() && FindRow(key) >= 0)
            continue;
        const int r = rowCount();
        insertRow(r);
        setItem(r, 0, new QTableWidgetItem(key));
        setItem(r, 1, new QTableWidgetItem(value));
    }
    if (rowCount() == 0)
        appendEmptyRow();
}

int NameValueGrid::FindRow(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (Key(r).compare(key, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

bool NameValueGrid::AppendRow(const QString &key, const QString &value)
{
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || FindRow(key) >= 0)
        return false;
    const QSignalBlocker block(this);
    putNewRow(key, value);
    return true;
}

int NameValueGrid::AppendMissingKeys(const QStringList &keys)
{
    QSet<QString> present;
    for (int r = 0; r < rowCount(); ++r)
        present.insert(Key(r).toCaseFolded());
    const QSignalBlocker block(this);
    int added = 0;
    for (const QString &key : keys) {
        if (key.isEmpty() || key.contains(QLatin1Char('=')))
            continue;
        const QString folded = key.toCaseFolded();
        if (present.contains(folded))
            continue;
        present.insert(folded);
        putNewRow(key, QString());
        ++added;
    }
    return added;
}

void NameValueGrid::DeleteDataRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QSignalBlocker block(this);
    if (rowCount() > 1) {
        removeRow(row);
    } else {
        setItem(row, 0, new QTableWidgetItem());
        setItem(row, 1, new QTableWidgetItem());
    }
}

void NameValueGrid::putNewRow(const QString &key, const QString &value)
{
    int r = rowCount();
    // The placeholder row of an empty grid takes the first rule.
    if (r == 1 && Key(0).isEmpty() && Value(0).isEmpty())
        r = 0;
    else
        insertRow(r);
    setItem(r, 0, new QTableWidgetItem(key));
    setItem(r, 1, new QTableWidgetItem(value));
}

void NameValueGrid::RemoveIncompleteRows()
{
    auto complete = [this](int r) { return !Key(r).isEmpty() && !Value(r).isEmpty(); };
    const int count = rowCount();
    int first = 0;
    while (first < count && complete(first))
        ++first;
    if (first == count)
        return;
    // One pass: removing the rows one at a time would shift every row below each of them, and
    // a grid topped up from a large statement holds a row per payee.
    const QSignalBlocker block(this);
    QList<std::pair<QTableWidgetItem *, QTableWidgetItem *>> kept;
    for (int r = 0; r < count; ++r) {
        if (complete(r))
            kept.append(std::pair(takeItem(r, 0), takeItem(r, 1)));
    }
    setRowCount(0);
    if (kept.isEmpty()) {
        appendEmptyRow(); // the user keeps a place to type
        return;
    }
    setRowCount(int(kept.size()));
    for (int r = 0; r < int(kept.size()); ++r) {
        setItem(r, 0, kept.at(r).first);
        setItem(r, 1, kept.at(r).second);
    }
}

void NameValueGrid::appendEmptyRow()
{
    const QSignalBlocker block(this);
    const int r = rowCount();
    insertRow(r);
    setItem(r, 0, new QTableWidgetItem());
    setItem(r, 1, new QTableWidgetItem());
}

void NameValueGrid::onItemChanged(QTableWidgetItem *changed)
{
    if (!changed || changed->column() != 0)
        return;
    // A key holding "=" would become a broken rule, and keys are unique: undo such an edit.
    // The user is told why, at the cell, as the translation editor tells its refusals.
    const QString key = changed->text();
    QString refusal;
    if (key.contains(QLatin1Char('='))) {
        refusal = QStringLiteral("An input may not hold \"=\": it separates the input from its output.");
    } else if (!key.isEmpty()) {
        for (int r = 0; r < rowCount(); ++r) {
            if (r != changed->row() && Key(r).compare(key, Qt::CaseInsensitive) == 0) {
                refusal = QStringLiteral("\"%1\" is already in this list (row %2): each input has one rule.").arg(Key(r)).arg(r + 1);
                break;
            }
        }
    }
    if (!refusal.isEmpty()) {
        {
            const QSignalBlocker block(this);
            changed->setText(m_lastKeyText);
        }
        m_lastRefusal = refusal;
        showRefusal(changed->row(), RefusalRetries);
    } else {
        m_lastKeyText = key;
    }
}

void NameValueGrid::showRefusal(int row, int retries)
{
    const QRect cell = visualRect(model()->index(row, 0));
    // The tooltip stays while the pointer is anywhere over the grid: the click that ended the
    // edit may have been on another cell.
    QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()), m_lastRefusal, viewport(), viewport()->rect(), 10000);
    // The edit is refused while it ends: the cell editor closing next moves the focus, and a
    // click that ended it releases its button later; either hides a tooltip on screen. It is
    // shown again once that is over.
    if (retries <= 0)
        return;
    const QString refusal = m_lastRefusal;
    QTimer::singleShot(QGuiApplication::mouseButtons() == Qt::NoButton ? 0 : 50, this, [this, row, retries, refusal] {
        if (m_lastRefusal != refusal || row >= rowCount())
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            showRefusal(row, retries - 1);
            return;
        }
        if (!QToolTip::isVisible() || QToolTip::text() != refusal)
            showRefusal(row, 0);
    });
}

void NameValueGrid::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && row == rowCount() - 1 && !Key(row).isEmpty())) {
            appendEmptyRow();
            setCurrentCell(rowCount() - 1, 0);
            return;
        }
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            DeleteDataRow(row);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

bool NameValueGrid::CommitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return false;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void NameValueGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    // Moving between the table and its cell editor is not leaving the grid; the focus going
    // nowhere (another window became active) is not either: it comes back here.
    if (!now || !holds(old) || holds(now))
        return;
    // The editor commits itself when it loses the focus; one still open (its focus-out came
    // before the editor was told) is committed here, so the exit sees the text typed.
    CommitEdit();
    emit gridExited();
}
