// What the window keeps of the user's review and what it says: the year box moves only dates
// that came without a year, the wheel changes only a box that has the focus, a refused file
// leaves the loaded work alone, "Input Dates:" reads every loaded file again, the output-date box
// at start, the output panel's width, the sort indicator and "Selected:" panel after a rebuild,
// the mapping grid's refusals and a failed shell open.

#include "tests/app/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include "core/qif/QIFParser.h"

namespace {

// Adds to the main-window fixture helpers that turn the loaded transactions into string lists, so
// a test can compare a whole review state in one equality check, and a helper that delivers wheel
// events straight to a widget.
class ReviewWorkKept : public MainWindowFixture
{
protected:
    // Gives dates in the order w.Transactions() returns them, not the grid's sorted display order.
    // The year-box test expects a row without a usable date to come out as 1899-12-30 here.
    QStringList Dates(TfmMain &w) const
    {
        QStringList dates;
        for (const TParsedTransaction *T : w.Transactions())
            dates.append(QDateFromDateTime(T->Date()).toString(Qt::ISODate));
        return dates;
    }
    // Payee and amount of each row in display order, "-" in front of unchecked rows.
    static QStringList Review(TfmMain &w)
    {
        // GridRows supplies the display order and the "-" for unchecked rows. QString::number
        // prints doubles in their shortest form, so an unchecked row with amount -12.5 reads
        // "-ACME Store -12.5" and -100.0 reads "-100".
        return GridRows(w, [](const TParsedTransaction &T) {
            return T.Payee() + QLatin1Char(' ') + QString::number(T.Amount());
        });
    }
    // One notch of the wheel over the middle of w, as the system delivers it.
    static void WheelOver(QWidget *w, int notches)
    {
        // The event is placed at the widget's centre in local coordinates, with the matching
        // global point, so the widget gets it as though the pointer were over it.
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        // 120 units of angle delta is one standard wheel notch, so notches = -2 sends a single
        // event of -240, two steps down. The pixel delta stays empty, as from a mouse wheel rather
        // than a touchpad.
        QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent is synchronous: the box has handled the event before this returns, so callers
        // can read its value on the next line.
        QApplication::sendEvent(w, &event);
    }
};

// Builds one QIF record of date, amount and payee lines, each ending in CRLF, then the "^"
// terminator. Record("3/5", "-1", "NoYear") gives "D3/5\r\nT-1\r\nPNoYear\r\n^\r\n".
QByteArray Record(const QByteArray &date, const QByteArray &amount, const QByteArray &payee)
{
    return "D" + date + "\r\nT" + amount + "\r\nP" + payee + "\r\n^\r\n";
}

TEST_F(ReviewWorkKept, TheYearBoxMovesOnlyDatesThatCameWithoutAYear)
{
    TfmMain &w = OpenInstalled();
    LoadFromDialog({WriteFile(QStringLiteral("mixed.qif"),
                              "!Type:Bank\r\n" + Record("3/5", "-1", "NoYear") + Record("12/24/2023", "-2", "Full") +
                                  Record("1/2'24", "-3", "Apostrophe") + Record("7/8", "-4", "Again"))});
    // The two year-less dates take 2024, and "1/2'24" counts as a date that gave its own year,
    // which is why the year box must leave it alone below.
    ASSERT_EQ(Dates(w), (QStringList{"2024-03-05", "2023-12-24", "2024-01-02", "2024-07-08"}))
        << "a date without a year takes the box's year";
    // A user's uncheck made before the year changes. The check after the change shows that
    // re-dating rows does not reset it.
    w.GridModel()->SetChecked(1, false);

    auto *year = Find<QSpinBox>("edYear");
    // Typed and committed with Enter, as the user does.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // selectAll makes the typed digits replace the current year instead of being inserted beside
    // it.
    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2028"));
    QTest::keyClick(year, Qt::Key_Return);
    ASSERT_EQ(year->value(), 2028);
    // Only the first and last rows move to 2028. The apostrophe date keeps 2024 even though its
    // year had two digits.
    EXPECT_EQ(Dates(w), (QStringList{"2028-03-05", "2023-12-24", "2024-01-02", "2028-07-08"}));
    EXPECT_FALSE(w.GridModel()->IsChecked(1));

    // A file loaded afterwards gives its year-less dates the box's year; its full dates stay.
    services->queueOpenFiles({WriteFile(QStringLiteral("later.qif"),
                                        "!Type:Bank\r\n" + Record("2/29", "-1", "Leap") + Record("5/6/2021", "-1", "Old"))});
    Find<QPushButton>("btReadFile")->click();
    // Loading replaces the earlier rows, so only the two new rows remain. 2028 is a leap year, so
    // 29 February is a real date.
    EXPECT_EQ(Dates(w), (QStringList{"2028-02-29", "2021-05-06"}));
    // 2027 has no 29 February: the row has no date and is not converted until a year has the day.
    year->setValue(2027);
    // With no 29 February in 2027 the row loses its date, and the program unchecks it so it is not
    // converted.
    EXPECT_EQ(Dates(w), (QStringList{"1899-12-30", "2021-05-06"}));
    EXPECT_FALSE(w.GridModel()->IsChecked(0));
    year->setValue(2026);
    // 2026 has no 29 February either, so the row stays without a date.
    EXPECT_EQ(Dates(w), (QStringList{"1899-12-30", "2021-05-06"}));
    year->setValue(2032);
    EXPECT_EQ(Dates(w), (QStringList{"2032-02-29", "2021-05-06"}));
    // Back in a leap year the row is checked again, because the uncheck was the program's and not
    // the user's.
    EXPECT_TRUE(w.GridModel()->IsChecked(0));
}

TEST_F(ReviewWorkKept, TheWheelChangesOnlyABoxThatHasTheFocus)
{
    OpenInstalled();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The file box takes the focus so that none of the boxes tested below has it.
    QApplication::setActiveWindow(window.get());
    auto *fileBox = Find<QLineEdit>("edFileName");
    fileBox->setFocus();
    ASSERT_TRUE(fileBox->hasFocus());

    QList<QWidget *> boxes;
    // Every spin box is included. Drop-downs are included only if visible and holding more than
    // one item, so a wheel step could change them.
    for (QSpinBox *box : window->findChildren<QSpinBox *>())
        boxes.append(box);
    for (QComboBox *box : window->findChildren<QComboBox *>())
        if (box->isVisible() && box->count() > 1)
            boxes.append(box);
    ASSERT_GE(boxes.size(), 6) << "year, decimals, target, encoding, show dates, input dates";
    auto valueOf = [](QWidget *w) {
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            return QString::number(spin->value());
        return static_cast<QComboBox *>(w)->currentText();
    };
    for (QWidget *box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        if (auto *spin = qobject_cast<QSpinBox *>(box))
            spin->setValue((spin->minimum() + spin->maximum()) / 2);
        const QString before = valueOf(box);
        const qsizetype messages = services->messageTexts().size();
        // -2 then +1 nets one notch down for a spin box, so a box that did take the wheel would
        // end with a different value.
        WheelOver(box, -2);
        WheelOver(box, 1);
        EXPECT_EQ(valueOf(box), before);
        // The wheel must not trigger any message, even through a side effect of a value change.
        EXPECT_EQ(services->messageTexts().size(), messages);
    }
    // A drop-down takes one step per event whatever the event's size, so the two notches above
    // would cancel out there: each drop-down gets one more, in a direction it can move.
    for (QWidget *box : boxes) {
        auto *combo = qobject_cast<QComboBox *>(box);
        if (!combo)
            continue;
        SCOPED_TRACE(box->objectName().toStdString());
        const int before = combo->currentIndex();
        WheelOver(combo, before == combo->count() - 1 ? 1 : -1);
        EXPECT_EQ(combo->currentIndex(), before);
    }
    // With the focus the wheel steps the box.
    auto *year = Find<QSpinBox>("edYear");
    year->setFocus();
    ASSERT_TRUE(year->hasFocus());
    const int before = year->value();
    WheelOver(year, 1);
    // With the focus, one notch (120 units) moves the spin box by exactly one.
    EXPECT_EQ(year->value(), before + 1);
    auto *showDates = Find<QComboBox>("ShowDates");
    showDates->setFocus();
    ASSERT_TRUE(showDates->hasFocus());
    const int index = showDates->currentIndex();
    WheelOver(showDates, index == showDates->count() - 1 ? 1 : -1);
    EXPECT_NE(showDates->currentIndex(), index);
}

TEST_F(ReviewWorkKept, AtStartTheOutputDatesBoxIsAsPickingTheStoredTargetMakesIt)
{
    const struct {
        const char *target;
        const char *stored;
    } cases[] = {
        {"Quicken UK", "YYYY-MM-DD"},
        {"Quicken 2017 Win", "DD.MM.YYYY"},
        {"Quicken 4", "MM/DD'YYYY"},
        {"YNAB", "DD.MM.YYYY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        // Settings are written before the window opens, so the target and date format come from
        // storage at start.
        Store({{QStringLiteral("FileTarget"), QString::fromLatin1(c.target)},
               {QStringLiteral("DateFormat"), QString::fromLatin1(c.stored)}});
        OpenInstalled();
        auto *target = Find<QComboBox>("cbTarget");
        auto *dates = Find<QComboBox>("edQIFDateFormat");
        auto *sample = Find<QLabel>("laQIFDateFormatSample");
        ASSERT_EQ(target->currentText(), QString::fromLatin1(c.target));
        const QString atStart = dates->currentText();
        const bool enabledAtStart = dates->isEnabled();
        const QString sampleAtStart = sample->toolTip();
        // The same target picked by hand.
        emit target->activated(target->currentIndex());
        EXPECT_EQ(atStart, dates->currentText());
        EXPECT_EQ(enabledAtStart, dates->isEnabled());
        EXPECT_EQ(sampleAtStart, sample->toolTip());
        const QString fixed = TQIFParser::OutputDateFormatForTarget(TQIFTarget(target->currentIndex()));
        // An empty result from OutputDateFormatForTarget means the target fixes no format. The box
        // then shows the stored format and stays editable; otherwise it shows the fixed one,
        // disabled.
        EXPECT_EQ(atStart, fixed.isEmpty() ? QString::fromLatin1(c.stored) : fixed);
        EXPECT_EQ(enabledAtStart, fixed.isEmpty());
        // Restart discards this window, so the next case reads its settings afresh.
        Restart();
    }
}

TEST_F(ReviewWorkKept, ATargetThatFixesItsDatesShowsAndWritesItsFormatAndKeepsTheUsersOwn)
{
    const struct {
        const char *target;
        const char *written; // the date 03/05/2024 as the target's format writes it
    } cases[] = {
        {"NetSuite", "D05/03/2024"},
        {"Quicken 4", "D03/05/24"},
        {"Quicken 2017 Win", "D03/05'2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        Store({{QStringLiteral("FileTarget"), QString::fromLatin1(c.target)},
               {QStringLiteral("DateFormat"), QStringLiteral("YYYY-MM-DD")}});
        TfmMain &w = OpenInstalled();
        auto *target = Find<QComboBox>("cbTarget");
        auto *dates = Find<QComboBox>("edQIFDateFormat");
        const QString fixed = TQIFParser::OutputDateFormatForTarget(TQIFTarget(target->currentIndex()));
        ASSERT_FALSE(fixed.isEmpty());
        // A target that fixes its format overrides the stored "YYYY-MM-DD" both on screen and, as
        // checked below, in the file.
        EXPECT_EQ(dates->currentText(), fixed);
        EXPECT_FALSE(dates->isEnabled());

        // Converting writes the target's format.
        LoadFromDialog({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
        EXPECT_TRUE(ConvertInWindow().contains(c.written));

        // Closed with the target chosen, the user's own format is what is stored.
        w.close();
        // The fixed format shown on screen is never stored. Storage keeps what the user chose.
        EXPECT_EQ(Stored(QStringLiteral("DateFormat")), QStringLiteral("YYYY-MM-DD"));
        Restart();

        // A target that fixes none gives it back, in the same window and after a start.
        OpenInstalled();
        target = Find<QComboBox>("cbTarget");
        dates = Find<QComboBox>("edQIFDateFormat");
        const int ynab = target->findText(QStringLiteral("YNAB"));
        target->setCurrentIndex(ynab);
        // Switching to a target that fixes no format must restore the user's own format and enable
        // the box again.
        emit target->activated(ynab);
        EXPECT_EQ(dates->currentText(), QStringLiteral("YYYY-MM-DD"));
        EXPECT_TRUE(dates->isEnabled());
        // Set while the box is free. This is the value that must end up stored, even after
        // switching back to a fixing target.
        dates->setEditText(QStringLiteral("DD.MM.YYYY"));
        const int back = target->findText(QString::fromLatin1(c.target));
        target->setCurrentIndex(back);
        emit target->activated(back);
        EXPECT_EQ(dates->currentText(), fixed);
        window->close();
        EXPECT_EQ(Stored(QStringLiteral("DateFormat")), QStringLiteral("DD.MM.YYYY")) << "what the user typed last";
        Restart();
        // Removing the settings file means the next case starts only from what Store writes.
        QFile::remove(productIni);
    }
}

TEST_F(ReviewWorkKept, ARefusedFileLeavesTheLoadedWorkAndSaysWhyOnce)
{
    TfmMain &w = OpenInstalled();
    const QString qif = WriteFile(QStringLiteral("bank.qif"), SmallQif());
    LoadFromDialog({qif});
    w.GridModel()->SetChecked(0, false);
    w.GridModel()->FlipSign(1);
    ASSERT_NE(w.AccountNameBox(0), nullptr);
    const QStringList review = Review(w);
    // Row 0 was unchecked and row 1's sign flipped. These are the review marks that a refused file
    // must leave alone.
    ASSERT_EQ(review, (QStringList{"-ACME Store -12.5", "Employer -100"}));
    const QString csv = WriteFile(QStringLiteral("statement.csv"), "Date,Amount\r\n1/2/2024,3\r\n");
    auto *box = Find<QLineEdit>("edFileName");

    const struct {
        const char *how;
        std::function<void()> choose;
    } ways[] = {
        {"Browse", [&] { LoadFromDialog({csv}); }},
        {"Browse, two refused", [&] { LoadFromDialog({csv, WriteFile(QStringLiteral("x.ofc"), "OFC")}); }},
        {"typed path and Enter", [&] {
             box->setText(csv);
             QTest::keyClick(box, Qt::Key_Return);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        services->clear();
        way.choose();
        EXPECT_EQ(Review(w), review);
        EXPECT_EQ(TabText(), QStringLiteral("Transactions (2)"));
        EXPECT_NE(w.AccountNameBox(0), nullptr) << "the account row stays";
        ASSERT_EQ(services->messageTexts().size(), 1);
        EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("statement.csv")))
            << services->messageTexts().at(0).toStdString();
        // Restores the box to the loaded file's name, so the typed-path case begins the way the
        // others do.
        box->setText(qif);
    }
    // Convert still writes the reviewed rows.
    services->clear();
    const QByteArray written = ConvertInWindow();
    EXPECT_FALSE(written.contains("ACME")) << "the unchecked row";
    // ConvertInWindow writes the review, not a fresh read: the unchecked row is left out and the
    // flipped amount comes out as -100.00.
    EXPECT_TRUE(written.contains("T-100.00")) << "the flipped sign";
}

TEST_F(ReviewWorkKept, InputDatesReadsEveryLoadedFileAgainKeepingTheReview)
{
    TfmMain &w = OpenInstalled();
    const QString a = WriteFile(QStringLiteral("a.qif"), "!Type:Bank\r\n" + Record("03/05/2024", "-1", "One") +
                                                             Record("04/06/2024", "-2", "Two"));
    // Two identical records. The review must stay attached to the right one of them, not just to
    // an equal row.
    const QString b = WriteFile(QStringLiteral("b.qif"), "!Type:Bank\r\n" + Record("07/08/2024", "-3", "Three") +
                                                             Record("07/08/2024", "-3", "Three"));
    LoadFromDialog({a, b});
    ASSERT_EQ(Dates(w), (QStringList{"2024-03-05", "2024-04-06", "2024-07-08", "2024-07-08"}));
    w.GridModel()->SetChecked(0, false);
    w.GridModel()->FlipSign(3);
    w.GridModel()->SetChecked(3, false);

    auto *order = Find<QComboBox>("cbInputDateFormat");
    const int dmy = order->findText(QStringLiteral("D/M/Y"));
    ASSERT_GE(dmy, 0);
    order->setCurrentIndex(dmy);
    emit order->activated(dmy);
    EXPECT_EQ(Dates(w), (QStringList{"2024-05-03", "2024-06-04", "2024-08-07", "2024-08-07"}));
    // The review survives a re-read in another date order. Only the fourth row was flipped and
    // unchecked, so its twin stays "Three -3", checked.
    EXPECT_EQ(Review(w), (QStringList{"-One -1", "Two -2", "Three -3", "-Three 3"}))
        << "the second of two equal rows keeps its own uncheck and sign";
    EXPECT_EQ(TabText(), QStringLiteral("Transactions (4)"));

    // A row that is gone after the file changed takes its review with it; new rows come checked.
    WriteFile(QStringLiteral("a.qif"), "!Type:Bank\r\n" + Record("03/05/2024", "-1", "One") +
                                           Record("09/10/2024", "-5", "Five"));
    const int mdy = order->findText(QStringLiteral("M/D/Y"));
    order->setCurrentIndex(mdy);
    emit order->activated(mdy);
    // "One" is still in the file, so its uncheck stays. "Five" is a new row and comes checked.
    EXPECT_EQ(Review(w), (QStringList{"-One -1", "Five -5", "Three -3", "-Three 3"}));
    EXPECT_EQ(Dates(w), (QStringList{"2024-03-05", "2024-09-10", "2024-07-08", "2024-07-08"}));
}

TEST_F(ReviewWorkKept, TheOutputPanelKeepsItsWidthWhateverTheSampleSays)
{
    OpenInstalled();
    // A fixed window size makes the widths taken before the loop comparable with those taken
    // inside it.
    window->resize(1024, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *target = Find<QComboBox>("cbTarget");
    const int ynab = target->findText(QStringLiteral("YNAB"));
    target->setCurrentIndex(ynab);
    // A target that fixes no format leaves the date box editable, so the formats can be typed.
    emit target->activated(ynab);
    auto *panel = Find<QScrollArea>("paOutputBox");
    auto *dates = Find<QComboBox>("edQIFDateFormat");
    auto *sample = Find<QLabel>("laQIFDateFormatSample");
    QApplication::processEvents();
    const int panelWidth = panel->width();
    const int contentWidth = panel->widget()->width();
    const int sampleHeight = sample->height();

    // Two formats of 130 characters, one with 120 dashes inside quotes and one with 120 trailing
    // x's, push long text into the sample label.
    const QString longValid = QStringLiteral("DD/MM/YYYY\"") + QString(120, QLatin1Char('-')) + QLatin1Char('"');
    const QString longRefused = QStringLiteral("DD/MM/YYYY") + QString(120, QLatin1Char('x'));
    for (const QString &format : {longValid, longRefused, QStringLiteral("DD/MM/YYYY"), QStringLiteral("DDD")}) {
        SCOPED_TRACE(format.toStdString());
        dates->setFocus();
        dates->lineEdit()->selectAll();
        QTest::keyClicks(dates->lineEdit(), format);
        QTest::keyClick(dates->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(panel->width(), panelWidth);
        EXPECT_LE(panel->widget()->width(), contentWidth) << "nothing is pushed past the frame";
        EXPECT_LE(panel->widget()->minimumSizeHint().width(), contentWidth);
        EXPECT_EQ(sample->height(), sampleHeight) << "a refusal does not re-flow the panel";
        // The expected tooltip start follows OutputDateFormatProblem: with no problem, "e.g. " and
        // the sample; otherwise "Not usable: ".
        const QString full = TfmMain::OutputDateFormatProblem(format).isEmpty()
                                 ? QStringLiteral("e.g. ") + TfmMain::OutputDateSample(format)
                                 : QStringLiteral("Not usable: ");
        EXPECT_TRUE(sample->toolTip().startsWith(full)) << sample->toolTip().toStdString();
        // The label's first line must fit its contents rect, so long text is shortened or wrapped
        // rather than widening the panel.
        EXPECT_LE(sample->fontMetrics().horizontalAdvance(sample->text().section(QLatin1Char('\n'), 0, 0)),
                  sample->contentsRect().width());
    }
}

TEST_F(ReviewWorkKept, SortIndicatorAndSelectedPanelFollowARebuild)
{
    TfmMain &w = OpenInstalled();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    LoadFromDialog({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
    auto *view = Find<QTreeView>("lvImport");
    const int amount = TransactionColumnId(tcAmount);
    emit view->header()->sectionClicked(amount);
    // The second click on the same column reverses the order, so the largest amount comes first.
    emit view->header()->sectionClicked(amount); // descending: Employer first
    ASSERT_EQ(w.GridModel()->TransactionAt(0)->Payee(), QStringLiteral("Employer"));
    view->selectionModel()->select(w.GridModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(Find<QWidget>("paSelected")->isVisible());

    // Toggling this box rebuilds the rows, which must reset the sort and the selection shown in
    // the header and the panel.
    Find<QCheckBox>("SwitchPayeeMemo")->click(); // a rebuild: rows in Row # order again
    EXPECT_EQ(w.GridModel()->TransactionAt(0)->Row(), 1);
    EXPECT_EQ(view->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_FALSE(view->selectionModel()->hasSelection());
    EXPECT_FALSE(Find<QWidget>("paSelected")->isVisible());
    // The next click on "Amount" starts it ascending again.
    emit view->header()->sectionClicked(amount);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending by amount puts -12.5, the smaller of the two amounts, first.
    EXPECT_DOUBLE_EQ(w.GridModel()->TransactionAt(0)->Amount(), -12.5);
}

TEST_F(ReviewWorkKept, TheMappingGridSaysWhyItUndoesAnEntry)
{
    OpenInstalled();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *grid = Find<NameValueGrid>("PayeeMapping");
    // "Shop" is row 1 and the row edited below. Row 0's "ACME" is the key that case-only variants
    // collide with.
    grid->SetStrings({QStringLiteral("ACME=Acme Inc"), QStringLiteral("Shop=Shopping")});
    const struct {
        const char *typed;
        const char *says;
    } cases[] = {
        {"acme", "already"},
        {"A=B", "\"=\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QToolTip::hideText();
        grid->setCurrentCell(1, 0); // the cell the user types into
        // Setting the item's text directly runs the grid's check without opening a cell editor.
        grid->item(1, 0)->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(grid->Key(1), QStringLiteral("Shop")) << "the entry is undone";
        EXPECT_TRUE(grid->LastRefusal().contains(QString::fromLatin1(c.says))) << grid->LastRefusal().toStdString();
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), grid->LastRefusal());
    }
    // A key that clashes with nothing and holds no "=" is kept.
    grid->item(1, 0)->setText(QStringLiteral("Store"));
    EXPECT_EQ(grid->Key(1), QStringLiteral("Store"));
}

TEST_F(ReviewWorkKept, AFailedShellOpenSaysSo)
{
    OpenInstalled();
    // From here on every shell open reports failure, so each way of opening should produce a
    // message.
    services->setShellOpenSucceeds(false);
    const struct {
        const char *what;
        std::function<void()> open;
    } ways[] = {
        {"Online Help", [&] { Find<QAction>("mnOnlineHelp")->trigger(); }},
        {"Open guide", [] { TConverterFirstNotice::OpenGuideClick(); }},
        {"Open After Save", [&] {
             services->queueOpenFiles({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
             Find<QPushButton>("btReadFile")->click();
             Find<QCheckBox>("ckOpenAfterSave")->setChecked(true);
             // Clears what the load recorded, so the counts after the save cover only the save and
             // the open that follows it.
             services->clear();
             services->queueSaveFile(home.path() + QStringLiteral("/out.qif"));
             Find<QPushButton>("btSave")->click();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        services->clear();
        way.open();
        ASSERT_EQ(services->openedTargets().size(), 1);
        ASSERT_EQ(services->messageTexts().size(), 1);
        // Exactly one open attempt and one message, and the message names the target that failed
        // to open.
        EXPECT_TRUE(services->messageTexts().at(0).contains(services->openedTargets().at(0)))
            << services->messageTexts().at(0).toStdString();
    }
    // An open that works says nothing.
    services->setShellOpenSucceeds(true);
    services->clear();
    Find<QAction>("mnOnlineHelp")->trigger();
    EXPECT_EQ(services->openedTargets().size(), 1);
    // A successful open is still recorded but produces no message.
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

} // namespace
