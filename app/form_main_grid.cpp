// The review grid of the main window: its rows, header and column widths, the check, uncheck
// and sign commands, "Show Dates:", the year box and the option boxes that refresh the rows.

#include "form_main.h"
#include "ui_form_main.h"

#include "DateHelper.h"
#include "NameValueGrid.h"
#include "ParsedTransaction.h"
#include "ReviewGridModel.h"

#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>

QList<TParsedTransaction *> TfmMain::Transactions() const
{
    const auto &all = FGrid->Transactions();
    return QList<TParsedTransaction *>(all.begin(), all.end());
}

ReviewGridOptions TfmMain::CurrentGridOptions() const
{
    ReviewGridOptions options;
    options.switchPayeeMemo = ui->SwitchPayeeMemo->isChecked();
    options.duplicatePayeeMemo = ui->DuplicatePayeeMemo->isChecked();
    options.payeeMapping = ui->PayeeMapping->Strings();
    options.payeeCategoryMapping = ui->PayeeCategoryMapping->Strings();
    options.categoryMapping = ui->CategoryMapping->Strings();
    return options;
}

void TfmMain::ClearListView()
{
    FGrid->Clear();
    LoadList.clear();
    FMappedAccounts.clear();
    clearAccountRows();
}

void TfmMain::UpdateTransactionsView()
{
    FGrid->SetOptions(CurrentGridOptions());
    FGrid->Rebuild();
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
    const int year = ui->edYear->value();
    TDateHelper::SetCurrentYear(year);
    AdjustYear(year);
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
