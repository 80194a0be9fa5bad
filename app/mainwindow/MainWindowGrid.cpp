// The review grid of the main window: its rows, header and column widths, the check, uncheck
// and sign commands, "Show Dates:", the year box and the option boxes that refresh the rows.

#include "app/mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "core/dates/DateHelper.h"
#include "app/mapping/NameValueGrid.h"
#include "core/model/ParsedTransaction.h"
#include "app/reviewgrid/ReviewGridModel.h"

#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>
#include <unordered_set>

QList<TParsedTransaction *> TfmMain::Transactions() const
{
    const auto &all = FGrid->Transactions();
    return QList<TParsedTransaction *>(all.begin(), all.end());
}

namespace {

// The lines of a mapping grid that can map anything: a name, "=" and a value. The grids list
// every loaded payee and category with an empty value; those lines never map, and leaving them
// out keeps each row's look-up as short as the rules the user filled in.
QStringList MappingRules(const QStringList &lines)
{
    QStringList rules;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && eq + 1 < line.size())
            rules.append(line);
    }
    return rules;
}

} // namespace

ReviewGridOptions TfmMain::CurrentGridOptions() const
{
    ReviewGridOptions options;
    options.switchPayeeMemo = ui->SwitchPayeeMemo->isChecked();
    options.duplicatePayeeMemo = ui->DuplicatePayeeMemo->isChecked();
    options.payeeMapping = MappingRules(ui->PayeeMapping->Strings());
    options.payeeCategoryMapping = MappingRules(ui->PayeeCategoryMapping->Strings());
    options.categoryMapping = MappingRules(ui->CategoryMapping->Strings());
    return options;
}

void TfmMain::ClearListView()
{
    FGrid->Clear();
    FLoadedFiles.clear();
    FDatesOnFaith.clear();
    LoadList.clear();
    FMappedAccounts.clear();
    clearAccountRows();
}

void TfmMain::UpdateTransactionsView()
{
    // The rows are made again from the loaded transactions; a transaction the user unchecked
    // stays unchecked (a reversed sign lives in the transaction itself). Transactions new to the
    // grid come in checked.
    std::unordered_set<const TParsedTransaction *> unchecked;
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (!FGrid->IsChecked(row))
            unchecked.insert(FGrid->TransactionAt(row));
    FGrid->SetOptions(CurrentGridOptions());
    FGrid->Rebuild();
    if (!unchecked.empty()) {
        QList<int> rows;
        for (int row = 0; row < FGrid->rowCount(); ++row)
            if (unchecked.count(FGrid->TransactionAt(row)) != 0)
                rows.append(row);
        FGrid->UncheckRows(rows);
    }
    FitColumnWidths();
}

void TfmMain::RepopulateItems()
{
    FGrid->SetOptions(CurrentGridOptions());
    FGrid->Repopulate();
}

void TfmMain::FitColumnWidths()
{
    const QVector<int> widths = FGrid->ColumnWidths(ui->lvImport->fontMetrics());
    QHeaderView *header = ui->lvImport->header();
    for (int c = 0; c < widths.size(); ++c)
        header->resizeSection(c, widths.at(c));
}

void TfmMain::PopulateColumnHeader()
{
    FGrid->RefreshHeader();
    QHeaderView *header = ui->lvImport->header();
    header->setSortIndicator(0, Qt::AscendingOrder);
    if (FGrid->rowCount() > 0) {
        RepopulateItems();
        FitColumnWidths();
    } else {
        const QFontMetrics metrics = ui->lvImport->fontMetrics();
        for (int c = 0; c < FGrid->columnCount(); ++c)
            header->resizeSection(c, FGrid->HeaderWidth(c, metrics));
    }
}

void TfmMain::SelectedCheckClick(int tag)
{
    QList<int> rows;
    for (const QModelIndex &index : ui->lvImport->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    switch (tag) {
    case 0: FGrid->CheckRows(rows); break;
    case 1: FGrid->UncheckRows(rows); break;
    case 2: FGrid->FlipSign(rows); break;
    default: break;
    }
}

void TfmMain::ToggleSelectedChecks()
{
    QList<int> rows;
    for (const QModelIndex &index : ui->lvImport->selectionModel()->selectedRows())
        rows.append(index.row());
    const int current = ui->lvImport->currentIndex().isValid() ? ui->lvImport->currentIndex().row() : -1;
    if (rows.isEmpty() && current >= 0)
        rows.append(current);
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    // One state for all of them, as "Check" and "Uncheck" give: the opposite of the row the
    // user is on (the first selected one when the current row is not selected).
    const int decides = rows.contains(current) ? current : rows.first();
    if (FGrid->IsChecked(decides))
        FGrid->UncheckRows(rows);
    else
        FGrid->CheckRows(rows);
}

void TfmMain::lvImportItemDblClick(int row)
{
    FGrid->FlipSign(row);
}

void TfmMain::ShowDatesChange()
{
    FGrid->SetShowDates(ui->ShowDates->currentText());
}

void TfmMain::edYearChange()
{
    // The box gives a year to dates that have none; it does not move the window in which a
    // two-digit year is read ("1/2/95" stays 1995 and readable whatever year the box shows).
    AdjustYear(ui->edYear->value());
}

void TfmMain::AdjustYear(int newyear)
{
    // Every transaction is walked; a day the year lacks (29 February) keeps its date.
    ReviewGridModel::AdjustYear(FGrid->Transactions(), newyear);
    TDateHelper::SetDefaultYear(newyear);
    UpdateTransactionsView();
}

void TfmMain::DuplicatePayeeMemoClick()
{
    if (FGrid->TransactionCount() > 0)
        UpdateTransactionsView();
}

void TfmMain::ckNoBodyDetectionClick()
{
    const QString name = ui->edFileName->text();
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        ClearListView();
        LoadAndShowFile(name);
    }
}
