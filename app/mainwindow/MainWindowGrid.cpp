// The review grid of the main window: its rows, header and column widths, the check, uncheck
// and sign commands, "Show Dates:", the year box and the option boxes that refresh the rows.

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "ui_MainWindow.h"

#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "app/mapping/NameValueGrid.h"
#include "core/model/ParsedTransaction.h"
#include "app/reviewgrid/ReviewGridModel.h"

#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>
#include <cmath>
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
    FDefaultNamedAccounts.clear();
    FUndatedDays.clear();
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
    case 2: flipSigns(rows); break;
    default: break;
    }
}

void TfmMain::flipSigns(const QList<int> &rows)
{
    const int fixed = FGrid->FlipSign(rows);
    // A row the writer writes without its sign keeps it, and the help line says why; once rows
    // flip again, that reason no longer stands there.
    if (fixed > 0)
        SetHint(ReviewGridModel::SignFixedText(), true);
    else if (!FHintFollowsControl && ui->laHelpHint->text() == ReviewGridModel::SignFixedText())
        SetHint(QString(), false);
    // An amount that moved into another column (Deposit, Withdrawal) is shown whole.
    const QVector<int> need = FGrid->CellWidths(ui->lvImport->fontMetrics(), rows);
    QHeaderView *header = ui->lvImport->header();
    for (int c = 0; c < need.size(); ++c)
        if (need.at(c) > header->sectionSize(c))
            header->resizeSection(c, need.at(c));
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
    flipSigns({row});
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
    // Every transaction is walked. A day the year lacks (29 February) leaves its row without a
    // date and unchecked, and one the year has comes back with the check the user gave it.
    const QList<QPair<const TParsedTransaction *, bool>> back = RedateYearlessDaysInto(newyear);
    ReviewGridModel::AdjustYear(FGrid->Transactions(), newyear);
    TDateHelper::SetDefaultYear(newyear);
    UpdateTransactionsView();
    if (!back.isEmpty()) {
        std::unordered_set<const TParsedTransaction *> check;
        for (const auto &given : back)
            if (given.second)
                check.insert(given.first);
        QList<int> rows;
        for (int row = 0; row < FGrid->rowCount(); ++row)
            if (check.count(FGrid->TransactionAt(row)) != 0)
                rows.append(row);
        if (!rows.isEmpty())
            FGrid->CheckRows(rows);
    }
}

QList<QPair<const TParsedTransaction *, bool>> TfmMain::RedateYearlessDaysInto(int year)
{
    QList<QPair<const TParsedTransaction *, bool>> back;
    std::unordered_set<const TParsedTransaction *> unchecked;
    for (int row = 0; row < FGrid->rowCount(); ++row)
        if (!FGrid->IsChecked(row))
            unchecked.insert(FGrid->TransactionAt(row));
    int lost = 0;
    QString firstRaw;
    int firstMonth = 0, firstDay = 0;
    for (TParsedTransaction *T : FGrid->Transactions()) {
        if (!T)
            continue;
        const auto undated = FUndatedDays.find(T);
        if (undated != FUndatedDays.end() || T->DateUnreadable()) {
            // A row without a date: a day without a year comes back in a year that has it.
            UndatedDay was = undated != FUndatedDays.end() ? undated->second : UndatedDay();
            if (was.month == 0 && !YearlessDay(T->RawDate(), was.month, was.day, was.timeOfDay))
                continue;
            TDateTime day = 0;
            if (!TryEncodeDate(year, was.month, was.day, day))
                continue;
            T->SetDateUnreadable(false);
            T->SetYearMissing(true);
            T->SetDate(day + was.timeOfDay);
            back.append({T, was.checked});
            if (undated != FUndatedDays.end())
                FUndatedDays.erase(undated);
            continue;
        }
        if (!T->YearMissing() || T->Date() == 0)
            continue;
        int y = 0, m = 0, d = 0;
        DecodeDate(T->Date(), y, m, d);
        TDateTime day = 0;
        if (TryEncodeDate(year, m, d, day))
            continue;
        // The year has no such day: no date is made up; the row waits for a year that has it.
        FUndatedDays[T] = UndatedDay{unchecked.count(T) == 0, m, d, T->Date() - std::trunc(T->Date())};
        if (lost++ == 0) {
            firstRaw = T->RawDate();
            firstMonth = m;
            firstDay = d;
        }
        T->SetDate(0);
        T->SetDateUnreadable(true);
    }
    if (lost > 0)
        AppMessageBox(YearlessDaysText(QString(), lost, firstRaw, firstMonth, firstDay, year),
                      MsgBox::Ok | MsgBox::IconWarning);
    return back;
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
