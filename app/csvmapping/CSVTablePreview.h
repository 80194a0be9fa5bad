#pragma once
// Filling a table with the columns and rows of a CSV text, as the CSV reader hands them over (the
// mapping dialog's preview and the main window's source table).

#include <QStringList>
#include <QTableWidget>

// Empties the table and gives it one column per name, captioned with it.
inline void ShowCSVColumns(QTableWidget *view, const QStringList &names)
{
    view->clear();
    view->setRowCount(0);
    view->setColumnCount(int(names.size()));
    view->setHorizontalHeaderLabels(names);
}

// Appends one row whose cells are the fields in order.
inline void AppendCSVRow(QTableWidget *view, const QStringList &fields)
{
    const int r = view->rowCount();
    view->insertRow(r);
    if (view->columnCount() < fields.size())
        view->setColumnCount(int(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i)
        view->setItem(r, int(i), new QTableWidgetItem(fields.at(i)));
}
