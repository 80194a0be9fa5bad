// Loading statement files into the main window: several files at once, decoding, the day/month
// order found in a later file, progress on the tab, the file box's Enter key, the "Input Dates:"
// reload, unreadable files and what is refused while a read runs.

#include "tests/app/MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "app/reviewgrid/ParsedTransactionView.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "app/services/DesktopHelpers.h"
#include "core/model/ParsedTransactionColumnNames.h"

namespace {

class Loading : public MainWindowFixture
{
protected:
    // The dates of the loaded transactions, arrival order, as yyyy-MM-dd.
    QStringList Dates(TfmMain &w) const
    {
        QStringList dates;
        for (const TParsedTransaction *T : w.Transactions())
            dates.append(T->DateUnreadable() ? QString() : QDateFromDateTime(T->Date()).toString(Qt::ISODate));
        return dates;
    }
    QStringList Payees(TfmMain &w) const
    {
        QStringList payees;
        for (const TParsedTransaction *T : w.Transactions())
            payees.append(T->Payee());
        return payees;
    }
    QString Sub(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QDir(home.path()).mkpath(folder);
        return WriteFile(folder + QLatin1Char('/') + name, bytes);
    }
};

QByteArray OneQif(const QByteArray &date, const QByteArray &payee)
{
    return "!Type:Bank\r\nD" + date + "\r\nT-1.00\r\nP" + payee + "\r\n^\r\n";
}

TEST_F(Loading, ThreeFilesFromTheDialogAccumulateAndTheLastOneIsShown)
{
    TfmMain &w = OpenInstalled();
    const QString a = Sub(QStringLiteral("one"), QStringLiteral("a.qif"), OneQif("01/02/2024", "Alpha"));
    const QString b = Sub(QStringLiteral("two"), QStringLiteral("b.qmtf"), OneQif("01/03/2024", "Beta"));
    const QString c = Sub(QStringLiteral("three"), QStringLiteral("c.QIF"), SmallQif());
    const QString skipped = Sub(QStringLiteral("three"), QStringLiteral("d.csv"), "Date,Amount\r\n1/2/2024,3\r\n");
    services->queueOpenFiles({a, b, skipped, c});
    // Each file's rows show as it is read.
    QList<int> shownRows;
    QObject::connect(w.GridModel(), &QAbstractItemModel::rowsInserted, &w,
                     [&](const QModelIndex &, int first, int last) { shownRows.append(last - first + 1); });
    Find<QPushButton>("btReadFile")->click();

    EXPECT_EQ(Payees(w), (QStringList{"Alpha", "Beta", "ACME Store", "Employer"})) << "a .qmtf is read, a .csv not";
    EXPECT_EQ(w.GridModel()->rowCount(), 4);
    EXPECT_EQ(shownRows, (QList<int>{1, 1, 2}));
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(w.GridModel()->IsChecked(row)) << row;
    // The mapping grids and the account rows cover the whole selection.
    EXPECT_EQ(Find<NameValueGrid>("PayeeMapping")->Strings(),
              (QStringList{"ACME Store=", "Alpha=", "Beta=", "Employer="}));
    ASSERT_NE(w.AccountNameBox(0), nullptr);
    EXPECT_EQ(w.AccountNameBox(1), nullptr) << "the three files share one account";
    EXPECT_EQ(Find<QLineEdit>("edFileName")->text(), c);
    EXPECT_EQ(w.RawViewText(), QString::fromLatin1(SmallQif()));
    EXPECT_EQ(QDir(w.OpenDialog1().initialFolder), QDir(home.path() + QStringLiteral("/three")));
    auto *tabs = Find<QTabWidget>("pcMain");
    EXPECT_EQ(tabs->tabText(tabs->indexOf(Find<QWidget>("tsGrid"))), QStringLiteral("Transactions (4)"));
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).startsWith(QStringLiteral("Not loaded: d.csv\n"))) << "named once, after the others";

    // The raw view is filled when it is shown.
    w.show();
    tabs->setCurrentWidget(Find<QWidget>("tsSource"));
    auto *source = Find<QTabWidget>("pcSource");
    source->setCurrentWidget(Find<QWidget>("tsSourceRawView"));
    EXPECT_TRUE(Find<QPlainTextEdit>("meFileSource")->toPlainText().contains(QStringLiteral("PEmployer")));

    // A second dialog starts from a cleared grid; cancelling it keeps what is loaded.
    services->queueCancelledDialog();
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(w.GridModel()->rowCount(), 4);
    services->queueOpenFiles({a});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(Payees(w), QStringList{"Alpha"});
}

TEST_F(Loading, TheDialogStartsInTheFolderWrittenInTheBoxElseInDownloads)
{
    TfmMain &w = OpenInstalled();
    const QString downloads = DownloadsFolderPath();
    const QString named = Sub(QStringLiteral("named"), QStringLiteral("x.qif"), SmallQif());
    const QString namedFolder = home.path() + QStringLiteral("/named/");
    const struct {
        QString box, folder, fileName;
    } cases[] = {
        {named, namedFolder, QStringLiteral("x.qif")},
        {QStringLiteral("  ") + named, namedFolder, QStringLiteral("x.qif")}, // folder from the trimmed text
        {home.path() + QStringLiteral("/gone/y.qif"), downloads, QStringLiteral("y.qif")},
        {QStringLiteral("bare.qif"), downloads, QStringLiteral("bare.qif")}, // a bare name names no folder
        {QString(), downloads, QString()},
        {MainMessage(MainMsg::FileNamePlaceholder), downloads, QStringLiteral("kept.qif")},
    };
    auto *box = Find<QLineEdit>("edFileName");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        w.OpenDialog1().initialFolder.clear();
        w.OpenDialog1().fileName = QStringLiteral("kept.qif");
        box->setText(c.box);
        services->clear();
        Find<QPushButton>("btReadFile")->click();
        const auto dialogs = services->callsOf(RecordingServices::CallKind::OpenDialog);
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(QDir(dialogs.at(0).dialog.initialFolder), QDir(c.folder));
        EXPECT_EQ(dialogs.at(0).dialog.fileName, c.fileName);
    }
}

TEST_F(Loading, ALaterFileThatRevealsDayMonthOrderRedatesTheEarlierOnes)
{
    TfmMain &w = OpenInstalled();
    TDateHelper::SetDefaultYear(2023); // "29/02" without a year has no day in 2023
    // Read month-first, the first file says 5 March; the blank in its date is ignored like the
    // reader ignores it. "29/02" is no date in 2023: the row has none.
    const QString first = WriteFile(QStringLiteral("first.qif"),
                                    "!Type:Bank\r\nD03/05/ 2024\r\nT-1.00\r\nPOne\r\n^\r\nD29/02\r\nT-2.00\r\nPTwo\r\n^\r\n");
    const QString second = WriteFile(QStringLiteral("second.qif"), OneQif("25/12/2023", "Three"));
    services->queueOpenFiles({first, second});
    Find<QPushButton>("btReadFile")->click();

    EXPECT_EQ(Dates(w), (QStringList{"2024-05-03", "", "2023-12-25"}));
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(TDateHelper::PreferredDateFormat()), 1) << "day first from now on";

    // An order confirmed by something else before a read does not re-date the next file.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("d/m/y"));
    services->queueOpenFiles({WriteFile(QStringLiteral("third.qif"), OneQif("03/05/2024", "Four"))});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(Dates(w), QStringList{"2024-03-05"});
}

TEST_F(Loading, EachFileKeepsTheOrderItsOwnDatesShow)
{
    // Files whose dates show their order keep it whatever the files after them show; a file that
    // shows none follows the order shown last.
    TfmMain &w = OpenInstalled();
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    const QString dayFirst = WriteFile(QStringLiteral("day.qif"), OneQif("05/08/13", "A") + OneQif("15/08/13", "B"));
    const QString monthFirst = WriteFile(QStringLiteral("month.qif"), OneQif("05/08/13", "C") + OneQif("08/15/13", "D"));
    const QString undecided = WriteFile(QStringLiteral("undecided.qif"), OneQif("04/03/13", "E"));
    services->queueOpenFiles({undecided, dayFirst, monthFirst, dayFirst});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(Dates(w), (QStringList{"2013-03-04", "2013-08-05", "2013-08-15", "2013-05-08", "2013-08-15",
                                     "2013-08-05", "2013-08-15"}));
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(TDateHelper::PreferredDateFormat()), 1);

    // Dates that only confirm the order in force show it as well: a later file of the same
    // selection that shows the other order leaves them as they were read.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("d/m/y"));
    const QString confirms = WriteFile(QStringLiteral("confirms.qif"), OneQif("13/01/2024", "F") + OneQif("05/02/2024", "G"));
    const QString other = WriteFile(QStringLiteral("other.qif"), OneQif("01/13/2024", "H"));
    services->queueOpenFiles({confirms, other});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(Dates(w), (QStringList{"2024-01-13", "2024-02-05", "2024-01-13"}));
}

TEST_F(Loading, TransactionsWithoutADateAreShownEmptyUncheckedAndCounted)
{
    TfmMain &w = OpenInstalled();
    const struct {
        const char *name;
        QByteArray bytes;
        int undated;
        const char *said;
    } cases[] = {
        {"one.qif", OneQif("2024/13/01", "Bad") + OneQif("01/02/2024", "Good"), 1, "transaction 1 of the file, dated \"2024/13/01\""},
        {"two.qif", "!Type:Bank\r\nD01/02/2024\r\nT1\r\n^\r\nDgarbage\r\nT2\r\n^\r\nT3\r\n^\r\n", 2,
         "2 transactions have no date that can be read (the first is transaction 2 of the file, dated \"garbage\")"},
        {"none.ofx",
         "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
         "<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2024XX02<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>"
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>garbage<DTUSER>20240103<TRNAMT>-6.00<FITID>2<NAME>Tea</STMTTRN>"
         "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n",
         1, "transaction 1 of the file, dated \"2024XX02\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services->clear();
        services->queueOpenFiles({WriteFile(QString::fromLatin1(c.name), c.bytes)});
        Find<QPushButton>("btReadFile")->click();
        ReviewGridModel *grid = w.GridModel();
        ASSERT_EQ(grid->rowCount(), 2 + (c.undated == 2));
        EXPECT_EQ(grid->CheckedCount(), grid->rowCount() - c.undated);
        TParsedTransactionView::Header();
        const int dateColumn = TransactionColumnId(tcDate);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const bool undated = grid->TransactionAt(row)->DateUnreadable();
            EXPECT_EQ(grid->IsChecked(row), !undated);
            if (undated && dateColumn >= 0)
                EXPECT_EQ(grid->data(grid->index(row, dateColumn)).toString(), QString());
        }
        // Checking every row leaves the rows without a date out: there is no date to write.
        grid->CheckAll();
        EXPECT_EQ(grid->CheckedCount(), grid->rowCount() - c.undated);
        const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.at(0).text.contains(QString::fromUtf8(c.said))) << boxes.at(0).text.toStdString();
        // Nor does a click on such a row's box check it, or Space with it the current row among
        // the selected ones; the saved file holds the other rows only.
        auto *view = Find<QTreeView>("lvImport");
        QStringList undatedPayees;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (!grid->TransactionAt(row)->DateUnreadable())
                continue;
            undatedPayees << grid->TransactionAt(row)->Payee();
            view->setCurrentIndex(grid->index(row, 0));
            view->selectAll();
            QTest::keyClick(view, Qt::Key_Space);
            EXPECT_FALSE(grid->IsChecked(row)) << row;
            grid->setData(grid->index(row, 0), Qt::Checked, Qt::CheckStateRole);
            EXPECT_FALSE(grid->IsChecked(row)) << row;
        }
        EXPECT_EQ(grid->CheckedCount(), grid->rowCount() - c.undated);
        const QString out = home.filePath(QStringLiteral("undated-out.qif"));
        services->queueSaveFile(out);
        Find<QPushButton>("btSave")->click();
        QFile saved(out);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray written = saved.readAll();
        EXPECT_EQ(written.count("\r\n^"), grid->rowCount() - c.undated) << written.toStdString();
        for (const QString &payee : undatedPayees)
            if (!payee.isEmpty())
                EXPECT_FALSE(written.contains("P" + payee.toLatin1() + "\r\n")) << written.toStdString();
    }
}

TEST_F(Loading, BytesAreDecodedByTheirMarkElseAsAnsi)
{
    const QByteArray body = OneQif("01/02/2024", "Caf\xC3\xA9 \xD7\xA9");
    const QByteArray bom = "\xEF\xBB\xBF";
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : QString::fromUtf8(body)) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    const struct {
        const char *name;
        QByteArray bytes;
        QString payee;
    } cases[] = {
        {"utf8-mark", bom + body, QString::fromUtf8("Caf\xC3\xA9 \xD7\xA9")},
        {"utf16le-mark", utf16le, QString::fromUtf8("Caf\xC3\xA9 \xD7\xA9")},
        {"ansi", OneQif("01/02/2024", "Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9")},
        // A mark followed by bytes that are no UTF-8: read as ANSI, without the mark in line 1.
        {"broken-utf8-mark", bom + OneQif("01/02/2024", "Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9")},
        // Valid UTF-8 up to a sequence cut short at the end of the file: ANSI as well.
        {"cut-utf8-mark", bom + OneQif("01/02/2024", "Caf\xC3\xA9") + "\xE2\x82", QString::fromUtf8("Caf\xC3\x83\xC2\xA9")},
    };
    TfmMain &w = OpenInstalled();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(QString::fromLatin1(c.name) + QStringLiteral(".qif"), c.bytes);
        services->queueOpenFiles({path});
        Find<QPushButton>("btReadFile")->click();
        EXPECT_EQ(Payees(w), QStringList{c.payee});
        EXPECT_TRUE(w.RawViewText().startsWith(QStringLiteral("!Type:Bank\r\n"))) << w.RawViewText().left(12).toStdString();
    }
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

TEST_F(Loading, MissingAndUnreadableFilesGetAMessageAndTheOthersStillLoad)
{
    TfmMain &w = OpenInstalled();
    const QString good = WriteFile(QStringLiteral("good.qif"), SmallQif());
    // A file that exists but whose bytes cannot be read, even by root.
    const QString unreadable = home.path() + QStringLiteral("/mem.qif");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    services->queueOpenFiles({unreadable, good});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).contains(unreadable));

    services->clear();
    w.LoadFile(home.path() + QStringLiteral("/gone.qif"));
    EXPECT_EQ(services->messageTexts(), QStringList{"Please rename the file, so it does not have accented characters."});
    EXPECT_EQ(services->calls().last().flags, MsgBox::Ok) << "a plain box, without an icon";
    EXPECT_EQ(w.GridModel()->TransactionCount(), 2);
}

TEST_F(Loading, EnterInTheBoxLoadsThatFileAloneOrOpensTheDialog)
{
    TfmMain &w = OpenInstalled();
    services->queueOpenFiles({WriteFile(QStringLiteral("a.qif"), OneQif("01/02/2024", "Alpha"))});
    Find<QPushButton>("btReadFile")->click();
    ASSERT_EQ(w.GridModel()->rowCount(), 1);

    auto *box = Find<QLineEdit>("edFileName");
    box->setText(WriteFile(QStringLiteral("b.qif"), SmallQif()));
    services->clear();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Payees(w), (QStringList{"ACME Store", "Employer"}));
    EXPECT_TRUE(services->callsOf(RecordingServices::CallKind::OpenDialog).isEmpty());

    box->setText(home.path() + QStringLiteral("/nothere.qif"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::OpenDialog).size(), 1);
    EXPECT_EQ(w.GridModel()->rowCount(), 2) << "the cancelled dialog changes nothing";

    // An existing file of another type: refused with a message; what is loaded stays, and the
    // raw view keeps the last file read.
    auto *tabs = Find<QTabWidget>("pcMain");
    const int gridTab = tabs->indexOf(Find<QWidget>("tsGrid"));
    EXPECT_EQ(tabs->tabText(gridTab), QStringLiteral("Transactions (2)"));
    services->clear();
    box->setText(WriteFile(QStringLiteral("c.csv"), "Date,Amount\r\n1/2/2024,3\r\n"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    EXPECT_EQ(tabs->tabText(gridTab), QStringLiteral("Transactions (2)"));
    EXPECT_EQ(services->messageTexts().size(), 1);
    EXPECT_EQ(w.RawViewText(), QString::fromLatin1(SmallQif()));
}

TEST_F(Loading, AnEmptyBoxShowsTheGreyItalicPlaceholderAndEnteringEmptiesIt)
{
    TfmMain &w = OpenInstalled();
    auto *box = Find<QLineEdit>("edFileName");
    const QColor grey = QApplication::palette(box).color(QPalette::Disabled, QPalette::Text);
    box->clear();
    w.edFileNameExit();
    EXPECT_EQ(box->text(), MainMessage(MainMsg::FileNamePlaceholder));
    EXPECT_TRUE(box->font().italic());
    EXPECT_EQ(box->palette().color(QPalette::Text), grey);

    w.edFileNameEnter();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->font().italic());
    EXPECT_EQ(box->palette().color(QPalette::Text), QApplication::palette(box).color(QPalette::Text));

    // Leaving a box that holds a name keeps it, upright.
    box->setText(QStringLiteral("/some/file.qif"));
    w.edFileNameExit();
    EXPECT_EQ(box->text(), QStringLiteral("/some/file.qif"));
    EXPECT_FALSE(box->font().italic());
}

TEST_F(Loading, InputDatesChangeReloadsTheNamedFile)
{
    TfmMain &w = OpenInstalled();
    auto *dates = Find<QComboBox>("cbInputDateFormat");
    ASSERT_GE(dates->count(), 2);
    emit dates->activated(1); // nothing named: nothing happens
    EXPECT_EQ(w.GridModel()->rowCount(), 0);

    services->queueOpenFiles({WriteFile(QStringLiteral("a.qif"), SmallQif())});
    Find<QPushButton>("btReadFile")->click();
    w.GridModel()->SetChecked(0, false);
    emit dates->activated(1);
    EXPECT_EQ(w.GridModel()->rowCount(), 2) << "each transaction once";
    EXPECT_EQ(w.GridModel()->CheckedCount(), 1) << "the uncheck stays";
}

TEST_F(Loading, InputDatesNamesTheOrderTheFileIsReadIn)
{
    // Stored, the box's order is the one the readers start with (here against the region's).
    Store({{QStringLiteral("inputdateformat"), QStringLiteral("D/M/Y")}});
    TfmMain &w = OpenInstalled();
    auto *dates = Find<QComboBox>("cbInputDateFormat");
    ASSERT_EQ(dates->currentText(), QStringLiteral("D/M/Y"));
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(TDateHelper::PreferredDateFormat()), 1);

    // Nothing in the file decides: the box does, both ways.
    services->queueOpenFiles({WriteFile(QStringLiteral("ambiguous.qif"),
                                        OneQif("03/05/2024", "One") + OneQif("04/06/2024", "Two"))});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_EQ(Dates(w), (QStringList{"2024-05-03", "2024-06-04"}));
    const struct {
        const char *order;
        QStringList dates;
    } choices[] = {
        {"D/M/Y", {"2024-05-03", "2024-06-04"}},
        {"M/D/Y", {"2024-03-05", "2024-04-06"}},
        {"D/M/Y", {"2024-05-03", "2024-06-04"}},
    };
    for (const auto &c : choices) {
        const int index = dates->findText(QString::fromLatin1(c.order));
        ASSERT_GE(index, 0);
        dates->setCurrentIndex(index);
        emit dates->activated(index);
        EXPECT_EQ(Dates(w), c.dates) << c.order;
        EXPECT_EQ(w.GridModel()->rowCount(), 2);
    }

    // A date in the file that decides still confirms its order and re-dates the rest.
    const int monthFirst = dates->findText(QStringLiteral("M/D/Y"));
    services->queueOpenFiles({WriteFile(QStringLiteral("deciding.qif"),
                                        OneQif("03/05/2024", "One") + OneQif("25/12/2023", "Two"))});
    Find<QPushButton>("btReadFile")->click();
    dates->setCurrentIndex(monthFirst);
    emit dates->activated(monthFirst);
    EXPECT_EQ(Dates(w), (QStringList{"2024-05-03", "2023-12-25"}));
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(TDateHelper::PreferredDateFormat()), 1);
    EXPECT_EQ(dates->currentText(), QStringLiteral("D/M/Y")) << "the box shows the order the file proved";
}

// Picks the entry "Input Dates:" shows, as a user does: the list opened from the keyboard and
// Enter on the current entry.
void PickShownEntry(QComboBox *box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(box->view()->isVisible()) << "the list is open";
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_FALSE(box->view()->isVisible());
}

TEST_F(Loading, InputDatesAlwaysShowsTheOrderTheReadersUse)
{
    // 01/05/2024 is 1 May day first and 5 January month first.
    const struct {
        const char *region;
        const char *stored; // "" = nothing stored
        const char *shown;
        const char *date;
    } cases[] = {
        {"en_GB", "", "D/M/Y", "2024-05-01"},
        {"en_US", "", "M/D/Y", "2024-01-05"},
        {"en_US", "D/M/Y", "D/M/Y", "2024-05-01"},
        {"en_GB", "M/D/Y", "M/D/Y", "2024-01-05"},
    };
    const QString file = WriteFile(QStringLiteral("ambiguous.qif"), OneQif("01/05/2024", "One"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.region) + " stored " + c.stored);
        Restart();
        QFile::remove(productIni);
        MarkInstalled();
        if (*c.stored)
            Store({{QStringLiteral("inputdateformat"), QString::fromLatin1(c.stored)}});
        UseRegion(c.region);
        TfmMain &w = Open({file});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto *box = Find<QComboBox>("cbInputDateFormat");
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Dates(w), QStringList{QString::fromLatin1(c.date)});
        // Choosing what the box shows reads the file the same way.
        PickShownEntry(box);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Dates(w), QStringList{QString::fromLatin1(c.date)});
        w.close();
        EXPECT_EQ(Stored(QStringLiteral("inputdateformat")), QString::fromLatin1(c.shown));
    }
}

TEST_F(Loading, AFileThatYieldsNoTransactionSaysSo)
{
    TfmMain &w = OpenInstalled();
    const QString text = WriteFile(QStringLiteral("notes.ofx"), "These are my notes, not a statement.\r\n");
    const QString picture = WriteFile(QStringLiteral("picture.qfx"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01", 20));
    const QString empty = WriteFile(QStringLiteral("empty.qif"), QByteArray());
    const QString good = WriteFile(QStringLiteral("good.qif"), SmallQif());
    for (const QString &file : {text, picture, empty}) {
        SCOPED_TRACE(file.toStdString());
        services->clear();
        services->queueOpenFiles({file});
        Find<QPushButton>("btReadFile")->click();
        EXPECT_EQ(w.GridModel()->rowCount(), 0);
        ASSERT_EQ(services->messageTexts(), QStringList{MainMessage(MainMsg::NoTransactionsInFile)});
        EXPECT_EQ(services->calls().last().flags, MsgBox::Ok | MsgBox::IconInformation);
    }

    // In a selection, the file that yields nothing is named once, before the message's own words,
    // whichever file the source tab shows; the others load.
    for (const QStringList &selection : {QStringList{good, text}, QStringList{text, good}}) {
        services->clear();
        services->queueOpenFiles(selection);
        Find<QPushButton>("btReadFile")->click();
        EXPECT_EQ(w.GridModel()->rowCount(), 2);
        EXPECT_EQ(services->messageTexts(), QStringList{text + QStringLiteral(": ") + MainMessage(MainMsg::NoTransactionsInFile)});
    }

    // A statement with transactions says nothing; a file of another type chosen in the dialog
    // is named as not loaded.
    services->clear();
    services->queueOpenFiles({good});
    Find<QPushButton>("btReadFile")->click();
    EXPECT_TRUE(services->messageTexts().isEmpty());
    const QString csv = WriteFile(QStringLiteral("c.csv"), "Date,Amount\r\n");
    services->queueOpenFiles({good, csv});
    Find<QPushButton>("btReadFile")->click();
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_TRUE(services->messageTexts().at(0).startsWith(QStringLiteral("Not loaded: c.csv\n")));
    // The file box names the statement that was loaded, so Enter reloads it instead of emptying
    // the grid with the refused file.
    EXPECT_EQ(Find<QLineEdit>("edFileName")->text(), good);
    const int rows = w.GridModel()->rowCount();
    EXPECT_GT(rows, 0);
    Find<QLineEdit>("edFileName")->setFocus();
    QTest::keyClick(Find<QLineEdit>("edFileName"), Qt::Key_Return);
    EXPECT_EQ(w.GridModel()->rowCount(), rows);
}

TEST_F(Loading, WithoutDocumentsTheDialogStartsInTheHomeFolder)
{
    TfmMain &w = OpenInstalled();
    ASSERT_FALSE(QFileInfo(home.path() + QStringLiteral("/Documents")).exists());
    ASSERT_TRUE(w.FileNameIsPlaceholder());
    w.OpenDialog1().initialFolder.clear();
    Find<QPushButton>("btReadFile")->click();
    const auto dialogs = services->callsOf(RecordingServices::CallKind::OpenDialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(QDir(dialogs.at(0).dialog.initialFolder), QDir(home.path()));
    EXPECT_TRUE(QFileInfo(dialogs.at(0).dialog.initialFolder).isDir());
    EXPECT_EQ(dialogs.at(0).dialog.filter, QStringLiteral("(QIF, OFX, QFX, QBO)|*.QIF;*.QMTF;*.QBO;*.OFX;*.QFX|(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*"));
}

// The recorded services with the real open dialog, for what a user types into it.
class RealOpenDialog : public RecordingServices
{
public:
    FileDialogResult openFileDialog(const FileDialogRequest &request) override
    {
        RecordingServices::openFileDialog(request);
        return DesktopServices().openFileDialog(request);
    }
};

QByteArray SmallOfx()
{
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
           "<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n"
           "</BANKTRANLIST><LEDGERBAL><BALAMT>10<DTASOF>20240104</LEDGERBAL></STMTRS>"
           "</STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

TEST_F(Loading, TheDialogShowsEveryStatementAtFirstAndLoadsEveryTypedName)
{
    RealOpenDialog dialogs;
    AppServices::setCurrent(&dialogs);
    TfmMain &w = OpenInstalled();
    const QString folder = home.path() + QStringLiteral("/statements");
    QDir().mkpath(folder);
    WriteFile(QStringLiteral("statements/test.qif"), SmallQif());
    WriteFile(QStringLiteral("statements/bank.ofx"), SmallOfx());
    WriteFile(QStringLiteral("statements/card.QFX"), SmallOfx());
    WriteFile(QStringLiteral("statements/notes.txt"), "notes\r\n");
    w.OpenDialog1().initialFolder = folder;

    // The names the dialog lists, and what a user then types into its name box.
    struct Pass {
        int filterIndex;
        QString typed;
        QStringList listed;
        QStringList payees;
        QString notLoaded;
    };
    const Pass passes[] = {
        // At first every statement the program reads is shown.
        {1, QStringLiteral("\"bank.ofx\" \"test.qif\""), {"bank.ofx", "card.QFX", "test.qif"}, {"Coffee", "ACME Store", "Employer"}, {}},
        // With the QIF entry chosen, names it hides still load; a name of no file is told.
        {2, QStringLiteral("\"test.qif\" \"bank.ofx\" \"gone.qfx\""), {"test.qif"}, {"ACME Store", "Employer", "Coffee"}, "gone.qfx"},
        {3, QStringLiteral("\"card.QFX\" \"notes.txt\""), {"bank.ofx", "card.QFX", "notes.txt", "test.qif"}, {"Coffee"}, "notes.txt"},
    };
    for (const Pass &pass : passes) {
        SCOPED_TRACE(pass.typed.toStdString());
        dialogs.clear();
        w.OpenDialog1().filterIndex = pass.filterIndex;
        w.OpenDialog1().fileName.clear();
        QStringList listed;
        bool typed = false;
        int tries = 0, steady = 0, lastCount = -1;
        std::function<void()> drive = [&] {
            // The dialog reads its folder in the background: its list is taken once it has
            // stopped growing.
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *list = dialog ? dialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
            const int count = list ? list->model()->rowCount(list->rootIndex()) : -1;
            steady = count == lastCount ? steady + 1 : 0;
            lastCount = count;
            if ((count <= 0 || steady < 5) && (!dialog || ++tries < 500)) {
                QTimer::singleShot(20, drive);
                return;
            }
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            // Names the filter leaves out are greyed: they cannot be picked.
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
                const QModelIndex entry = list->model()->index(r, 0, list->rootIndex());
                if (!list->isRowHidden(r) && (entry.flags() & Qt::ItemIsEnabled))
                    listed.append(entry.data().toString());
            }
            // The names go in whole, as pasted (typed letter by letter, the box's completion
            // would mix in names of its own), then Enter.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            EXPECT_TRUE(name->hasFocus());
            name->setText(pass.typed);
            QTest::keyClick(name, Qt::Key_Return);
            typed = true;
        };
        QTimer::singleShot(0, drive);
        Find<QPushButton>("btReadFile")->click();
        ASSERT_TRUE(typed);
        listed.sort(Qt::CaseInsensitive);
        EXPECT_EQ(listed, pass.listed);
        EXPECT_EQ(Payees(w), pass.payees);
        if (pass.notLoaded.isEmpty()) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('|').toStdString();
        } else {
            ASSERT_EQ(dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(dialogs.messageTexts().at(0).startsWith(QStringLiteral("Not loaded: ") + pass.notLoaded))
                << dialogs.messageTexts().at(0).toStdString();
        }
    }
    AppServices::setCurrent(services.get());
}

TEST_F(Loading, AReadRefusesClosingAndAnotherLoad)
{
    TfmMain &w = OpenInstalled();
    w.show();
    const QString path = WriteFile(QStringLiteral("a.qif"), SmallQif());
    bool sawLoading = false;
    // Runs inside the read's message pump (the first progress report pumps at once).
    QTimer::singleShot(0, &w, [&] {
        sawLoading = w.IsLoading();
        w.close();
        services->queueOpenFiles({path});
        w.btReadFileClick();
        Find<QLineEdit>("edFileName")->setText(path);
        w.ReloadFile();
    });
    w.LoadAndShowFile(path);
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(w.isVisible()) << "the close was refused";
    EXPECT_TRUE(services->callsOf(RecordingServices::CallKind::OpenDialog).isEmpty());
    EXPECT_EQ(w.GridModel()->TransactionCount(), 2);
    EXPECT_TRUE(Stored(QStringLiteral("FileTarget")).isEmpty()) << "the close query did not run";
    EXPECT_FALSE(w.IsLoading());
    w.close();
    EXPECT_FALSE(w.isVisible());
}

} // namespace
