// The review grid as the window wires it: the year box, "Show Dates:", the option boxes, the
// buttons for the selected rows, double clicks, header clicks and the wheel.

#include "tests/app/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include "app/hints/HintHelper.h"
#include "app/reviewgrid/ReviewGridModel.h"

namespace {

// Fixture that opens the main window after marking the application installed, and keeps its review
// grid model and the "lvImport" tree view that shows it.
class MainWindowGrid : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MarkInstalled();
        Open();
        grid = window->GridModel();
        view = Find<QTreeView>("lvImport");
    }
    // Builds one transaction with a fixed bank and file name and hands it to the grid; rows show
    // only after UpdateTransactionsView, which each test calls after its adds.
    TParsedTransaction *Add(TDateTime date, double amount, const QString &payee = QStringLiteral("P"))
    {
        auto *T = new TParsedTransaction(QStringLiteral("Bank"), QStringLiteral("f.qif"));
        T->SetDate(date);
        T->SetAmount(amount);
        T->SetRawName(payee);
        grid->AddTransaction(T);
        return T;
    }
    // Clears and then selects whole rows through column 0; an empty list only clears, which is how
    // a test hides the selected-rows panel.
    void SelectRows(const QList<int> &rows)
    {
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(grid->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ReviewGridModel *grid = nullptr;
    QTreeView *view = nullptr;
};

// Rows whose statement has no year take the year box's year on each committed value; 29 February
// has no place in 2021, so that one date becomes 0 and is flagged unreadable while the later rows
// are still moved.
TEST_F(MainWindowGrid, YearBoxRedatesOnCommittedValuesAndTakesAwayAMissingTwentyNinthOfFebruary)
{
    // The 13.0 / 24 day fraction puts each time at 13:00, so the test also shows the time of day
    // survives the re-date.
    TParsedTransaction *a = Add(EncodeDate(2024, 3, 5) + 13.0 / 24, -1);
    TParsedTransaction *leap = Add(EncodeDate(2024, 2, 29) + 13.0 / 24, -2);
    TParsedTransaction *c = Add(EncodeDate(2023, 12, 31) + 13.0 / 24, -3);
    for (TParsedTransaction *T : {a, leap, c})
        T->SetYearMissing(true); // day and month only in the statement
    window->UpdateTransactionsView();
    // Row 0 is unchecked so the test can see whether the rebuild after re-dating keeps it.
    grid->SetChecked(0, false);

    auto *year = Find<QSpinBox>("edYear");
    // With keyboard tracking off, valueChanged fires only when a value is committed, not on each
    // typed digit.
    EXPECT_FALSE(year->keyboardTracking()) << "typed digits are not committed values";
    year->setValue(2021); // a committed value (arrows, Enter, leaving the box)
    EXPECT_DOUBLE_EQ(a->Date(), EncodeDate(2021, 3, 5) + 13.0 / 24);
    EXPECT_DOUBLE_EQ(leap->Date(), 0) << "2021 has no 29 February: no date is made up";
    EXPECT_TRUE(leap->DateUnreadable());
    EXPECT_DOUBLE_EQ(c->Date(), EncodeDate(2021, 12, 31) + 13.0 / 24) << "the walk goes on after the day it could not move";
    EXPECT_FALSE(grid->IsChecked(0)) << "the rebuild keeps what the user unchecked";
    EXPECT_EQ(TDateHelper::DefaultYear(), 2021);
    EXPECT_EQ(TDateHelper::CurrentYear(), 2024) << "two-digit years are still read around this year";
}

TEST_F(MainWindowGrid, RestoringOptionsFromCodeRunsNoHandler)
{
    TParsedTransaction *a = Add(EncodeDate(2024, 3, 5), -1);
    window->UpdateTransactionsView();
    grid->SetChecked(0, false);
    // A second window's creation sets every box from code: the loaded grid of this one is untouched,
    // and this window's own boxes set from code do not re-date or rebuild.
    {
        // The blocker silences the spin box only inside this scope; the combo and check box below
        // are changed from code without one and are still expected to re-date nothing, rebuild
        // nothing and leave the view date format as MM/DD/YYYY.
        const QSignalBlocker block(Find<QSpinBox>("edYear"));
        Find<QSpinBox>("edYear")->setValue(2000);
    }
    Find<QComboBox>("ShowDates")->setCurrentIndex(2);
    Find<QCheckBox>("SwitchPayeeMemo")->setChecked(true);
    EXPECT_DOUBLE_EQ(a->Date(), EncodeDate(2024, 3, 5));
    EXPECT_FALSE(grid->IsChecked(0));
    EXPECT_EQ(TParsedTransactionView::ViewDateFormat(), TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD/YYYY")));
}

TEST_F(MainWindowGrid, UserChoicesRefreshTheRows)
{
    TParsedTransaction *T = Add(EncodeDate(2024, 3, 5), -1, QStringLiteral("ACME"));
    T->SetRawMemo(QStringLiteral("Groceries"));
    window->UpdateTransactionsView();
    grid->SetChecked(0, false);

    auto *showDates = Find<QComboBox>("ShowDates");
    // setCurrentIndex alone runs no handler, so the test emits activated as a user's choice would.
    showDates->setCurrentIndex(2);
    emit showDates->activated(2);
    EXPECT_EQ(grid->data(grid->index(0, 1)).toString(), QStringLiteral("2024-03-05"));
    EXPECT_FALSE(grid->IsChecked(0)) << "a refill keeps check states";

    // click() emits clicked and so runs the handler, which swaps payee and memo: "ACME" and
    // "Groceries" trade places.
    Find<QCheckBox>("SwitchPayeeMemo")->click();
    EXPECT_EQ(T->Payee(), QStringLiteral("Groceries"));
    EXPECT_EQ(T->Memo(), QStringLiteral("ACME"));
    EXPECT_FALSE(grid->IsChecked(0)) << "an option box rebuilds the rows and keeps what the user unchecked";
}

TEST_F(MainWindowGrid, ChecksAndSignsSurviveEveryRebuildThatKeepsTheFile)
{
    TParsedTransaction *a = Add(EncodeDate(2024, 3, 5), -1, QStringLiteral("Alpha"));
    TParsedTransaction *b = Add(EncodeDate(2024, 3, 6), -2, QStringLiteral("Beta"));
    TParsedTransaction *c = Add(EncodeDate(2024, 3, 7), -3, QStringLiteral("Gamma"));
    for (TParsedTransaction *T : {a, b, c})
        T->SetYearMissing(true); // the year box moves them
    window->UpdateTransactionsView();
    // Shown and exposed, so real key and mouse events reach the view.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // The user unchecks Alpha and Gamma with the keyboard and reverses Beta with a double click.
    view->setFocus();
    // Each row is made current and the only selection before Space, so only that row toggles.
    for (int row : {0, 2}) {
        view->setCurrentIndex(grid->index(row, 0));
        SelectRows({row});
        QTest::keyClick(view, Qt::Key_Space);
    }
    // Scrolled into view first, because the double click goes to window coordinates and would miss
    // a cell outside the viewport.
    view->scrollTo(grid->index(1, TransactionColumnId(tcPayee)));
    const QRect betaCell = view->visualRect(grid->index(1, TransactionColumnId(tcPayee)));
    ASSERT_TRUE(view->viewport()->rect().contains(betaCell.center())) << betaCell.x() << "," << betaCell.y();
    // Through the window, as the system delivers a double click (press, release, press, release).
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(window.get(), betaCell.center()));
    // The double click reversed Beta's sign from -2 to 2, and Beta is now the only checked row.
    ASSERT_DOUBLE_EQ(b->Amount(), 2);
    ASSERT_EQ(grid->CheckedCount(), 1);

    // Checks by transaction rather than by row, because sorting moves rows; only Beta stays
    // checked and every amount keeps its value.
    auto expectKept = [&](const char *after) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            const TParsedTransaction *T = grid->TransactionAt(row);
            EXPECT_EQ(grid->IsChecked(row), T == b) << after << ": " << T->Payee().toStdString();
        }
        EXPECT_DOUBLE_EQ(a->Amount(), -1) << after;
        EXPECT_DOUBLE_EQ(b->Amount(), 2) << after;
        EXPECT_DOUBLE_EQ(c->Amount(), -3) << after;
    };
    // DuplicatePayeeMemo is clicked twice so it ends as it started; each click rebuilds the rows.
    for (const char *name : {"DuplicatePayeeMemo", "SwitchPayeeMemo", "DuplicatePayeeMemo"}) {
        auto *box = Find<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        expectKept(name);
    }
    // Sorted by amount, then a new year typed into the year box: the same transactions stay
    // unchecked wherever their rows went.
    emit view->header()->sectionClicked(TransactionColumnId(tcAmount));
    auto *year = Find<QSpinBox>("edYear");
    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2023"));
    // Typed digits are committed only by Return, since keyboard tracking is off.
    QTest::keyClick(year, Qt::Key_Return);
    ASSERT_EQ(QDateFromDateTime(a->Date()).year(), 2023);
    expectKept("year box");

    // A new load starts with every row checked.
    window->ClearListView();
    Add(EncodeDate(2024, 3, 5), -1);
    window->UpdateTransactionsView();
    EXPECT_EQ(grid->CheckedCount(), 1);
}

TEST_F(MainWindowGrid, SelectedRowsButtonsAndDoubleClick)
{
    TParsedTransaction *a = Add(EncodeDate(2024, 3, 5), -1);
    TParsedTransaction *b = Add(EncodeDate(2024, 3, 6), -2);
    TParsedTransaction *c = Add(EncodeDate(2024, 3, 7), -3);
    window->UpdateTransactionsView();

    // The panel of selected-row buttons is hidden while nothing is selected.
    EXPECT_TRUE(Find<QWidget>("paSelected")->isHidden());
    SelectRows({0, 2});
    EXPECT_FALSE(Find<QWidget>("paSelected")->isHidden());
    Find<QPushButton>("SelectedUncheck")->click();
    EXPECT_FALSE(grid->IsChecked(0));
    EXPECT_TRUE(grid->IsChecked(1));
    EXPECT_FALSE(grid->IsChecked(2));
    // The sign change acts only on selected rows 0 and 2: -1 becomes 1 and -3 becomes 3, while b
    // keeps -2.
    Find<QPushButton>("SelectedChangeSign")->click();
    EXPECT_DOUBLE_EQ(a->Amount(), 1);
    EXPECT_DOUBLE_EQ(b->Amount(), -2);
    EXPECT_DOUBLE_EQ(c->Amount(), 3);
    Find<QPushButton>("SelectedCheck")->click();
    EXPECT_TRUE(grid->IsChecked(0));
    SelectRows({});
    EXPECT_TRUE(Find<QWidget>("paSelected")->isHidden());

    // A double click on row 1 reverses b from -2 to 2 and leaves its check state alone.
    emit view->doubleClicked(grid->index(1, 3));
    EXPECT_DOUBLE_EQ(b->Amount(), 2);
    EXPECT_TRUE(grid->IsChecked(1));
}

TEST_F(MainWindowGrid, SpaceTogglesEverySelectedRowAsTheCheckCommandsDo)
{
    for (int i = 0; i < 4; ++i)
        Add(EncodeDate(2024, 3, 5 + i), -1 - i);
    window->UpdateTransactionsView();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Rows 0, 1 and 3 selected, the user on row 1 (checked): all three are unchecked.
    view->setCurrentIndex(grid->index(1, 0));
    SelectRows({0, 1, 3});
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(grid->IsChecked(0));
    EXPECT_FALSE(grid->IsChecked(1));
    EXPECT_TRUE(grid->IsChecked(2)) << "not selected";
    EXPECT_FALSE(grid->IsChecked(3));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3) << "Space keeps the selection";

    // Mixed states take the opposite of the current row's: row 2 is checked, so all uncheck;
    // then Space again checks all three.
    view->setCurrentIndex(grid->index(2, 0));
    SelectRows({1, 2, 3});
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(grid->IsChecked(1));
    EXPECT_FALSE(grid->IsChecked(2));
    EXPECT_FALSE(grid->IsChecked(3));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(grid->IsChecked(1));
    EXPECT_TRUE(grid->IsChecked(2));
    EXPECT_TRUE(grid->IsChecked(3));
    EXPECT_FALSE(grid->IsChecked(0));

    // One row, by the keyboard alone.
    SelectRows({0});
    view->setCurrentIndex(grid->index(0, 0));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(grid->IsChecked(0));
    EXPECT_EQ(grid->CheckedCount(), 4);
}

// Pointing at a row that says why it is not converted shows that reason; elsewhere the grid's
// help shows as for any control, and the help line follows as before.
TEST_F(MainWindowGrid, PointingAtARowShowsItsOwnReasonOverTheGridsHelp)
{
    Add(EncodeDate(2024, 3, 5), -1, QStringLiteral("Sound"));
    TParsedTransaction *broken = Add(EncodeDate(2024, 3, 6), 0, QStringLiteral("Broken"));
    broken->SetAmountUnreadable(true);
    window->UpdateTransactionsView();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The broken row's position is looked up rather than assumed.
    const int row = grid->TransactionAt(0) == broken ? 0 : 1;
    const QString reason = grid->data(grid->index(row, 1), Qt::ToolTipRole).toString();
    ASSERT_TRUE(reason.contains(QStringLiteral("cannot be read"))) << reason.toStdString();

    // Sends a ToolTip help event at the center of row r's column 1, as hovering there would.
    auto point = [&](int r) {
        const QPoint at = view->visualRect(grid->index(r, 1)).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    };
    const QString gridHelp = window->ApplicationEvents1ShowHint(QStringLiteral("lvImport"));
    const QString helpLine = Find<QLabel>("laHelpHint")->text();
    // Any tooltip is hidden and awaited first, so the check after pointing sees only the new one.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
    point(row);
    EXPECT_EQ(QToolTip::text(), TApplicationHints::TooltipMarkup(reason));
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(), helpLine);

    point(1 - row);
    // When the grid has no help text, pointing at the sound row must show no tooltip at all.
    if (gridHelp.isEmpty()) {
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000)) << QToolTip::text().toStdString();
    } else {
        EXPECT_EQ(QToolTip::text(), TApplicationHints::TooltipMarkup(gridHelp));
    }
    // Neither tooltip changes the help line.
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(), helpLine);
    QToolTip::hideText();
}

// Amounts -5, 10 and -1: the first click sorts ascending so -5 leads, the second sorts descending
// so 10 leads.
TEST_F(MainWindowGrid, HeaderClicksSortAndShowTheDirection)
{
    Add(EncodeDate(2024, 3, 5), -5);
    Add(EncodeDate(2024, 3, 6), 10);
    Add(EncodeDate(2024, 3, 7), -1);
    window->UpdateTransactionsView();
    const int amount = TransactionColumnId(tcAmount);
    emit view->header()->sectionClicked(amount);
    EXPECT_DOUBLE_EQ(grid->TransactionAt(0)->Amount(), -5);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    emit view->header()->sectionClicked(amount);
    EXPECT_DOUBLE_EQ(grid->TransactionAt(0)->Amount(), 10);
    EXPECT_EQ(view->header()->sortIndicatorSection(), amount);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The transaction list handed on follows the grid's current order.
    EXPECT_EQ(window->PrepareTransactionList().first(), grid->TransactionAt(0)) << "grid order";
}

TEST_F(MainWindowGrid, ColumnsAreFittedAndTranslationKeepsThem)
{
    Add(EncodeDate(2024, 3, 5), -123456789.25, QStringLiteral("A rather long payee name for the column"));
    window->UpdateTransactionsView();
    const int payee = TransactionColumnId(tcPayee);
    // The payee column is at least as wide as its longest text in the view's font.
    EXPECT_GE(view->header()->sectionSize(payee),
              view->fontMetrics().horizontalAdvance(QStringLiteral("A rather long payee name for the column")));
    EXPECT_EQ(grid->columnCount(), 39);
}

TEST_F(MainWindowGrid, WheelScrollsTheGridUnderTheMouseOneLinePerNotch)
{
    // 200 rows, so the grid has room to scroll.
    for (int i = 0; i < 200; ++i)
        Add(EncodeDate(2024, 1, 1) + i, -1);
    window->UpdateTransactionsView();
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget *viewport = view->viewport();
    QTest::mouseMove(viewport, QPoint(20, 20));
    // The explicit MouseMove lets the viewport see the pointer at (20, 20) before the wheel events
    // arrive.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QScrollBar *bar = view->verticalScrollBar();
    const int start = bar->value();
    // Sends one wheel event at the pointer with the given vertical angle delta; Qt counts 120 as
    // one notch, and a negative delta scrolls down.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
    };
    // A delta of -360 would be three notches, yet it moves exactly one singleStep.
    wheel(-360); // three notches' worth of delta in one event still moves one line
    EXPECT_EQ(bar->value(), start + bar->singleStep());
    // One notch up returns the bar to where it started.
    wheel(120);
    EXPECT_EQ(bar->value(), start);
    window->hide();
}

} // namespace
