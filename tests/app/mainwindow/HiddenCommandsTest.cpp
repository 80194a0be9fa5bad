// The main window's hidden commands: the spreadsheet-to-IIF conversion, the OFX currency box,
// the INTU.BID panel, the log search and the controls that do nothing.

#include "tests/app/MainWindowFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>

#include "platform/Spreadsheet.h"
#include "tests/platform/zip/ZipFixture.h"
#include "tests/support/WorkbookFixtures.h"

namespace {

// Helpers shared by the tests: each opens a window that counts as installed, reads output files,
// and runs the spreadsheet-to-IIF command with its dialog and question answers queued beforehand
// on the recording services.
class HiddenCommands : public MainWindowFixture
{
protected:
    // MarkInstalled comes before Open, and the record is cleared afterwards, so calls made while
    // the window starts do not count toward the exact call counts the tests assert later.
    TfmMain &OpenQuietly()
    {
        MarkInstalled();
        TfmMain &w = Open();
        services->clear();
        return w;
    }
    // A file that cannot be opened reads as an empty array, so a missing output fails the
    // comparison instead of stopping the test.
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the command on file, answering the overwrite question (when asked) with answer.
    void Convert(const QString &file, int answer = MsgBox::IdYes)
    {
        // Both answers are queued before the handler runs because it takes the open dialog's file
        // and the overwrite answer from the services. The answer is queued whether or not the
        // question comes.
        services->queueOpenFiles({file});
        services->queueMessageAnswer(answer);
        window->ConvertExcelwithIIFlayouttoIIFformat1Click();
    }
};

// The CSV starts with a UTF-8 BOM, has a quoted field holding a comma, an é in UTF-8 and a bare
// "\n" ending. The expected IIF drops the BOM, turns the comma inside the quotes into a tab too
// (the quotes stay), writes é as the single byte E9 and ends both lines with "\r\n".
TEST_F(HiddenCommands, CsvBecomesIifWithEveryCommaATab)
{
    OpenQuietly();
    const QString csv = WriteFile(QStringLiteral("list.CsV"), "\xEF\xBB\xBF!TRNS,\"a,b\",Caf\xC3\xA9\r\nTRNS,1,2\n");
    Convert(csv);
    // The output sits next to the input, takes its base name and gets the extension ".IIF",
    // whatever case "CsV" had.
    const QString out = home.path() + QStringLiteral("/list.IIF");
    EXPECT_EQ(Read(out), QByteArray("!TRNS\t\"a\tb\"\tCaf\xE9\r\nTRNS\t1\t2\r\n"));
    const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, out + QStringLiteral(" is created."));
    EXPECT_EQ(boxes.at(0).flags, 64);
    // The open dialog is the window's own, prepared from the file box.
    const auto dialogs = services->callsOf(RecordingServices::CallKind::OpenDialog);
    ASSERT_EQ(dialogs.size(), 1);
    // Filters are compared, not fixed text, so the command is tied to the window's own OpenDialog1
    // setup.
    EXPECT_EQ(dialogs.at(0).dialog.filter, window->OpenDialog1().filter);
}

TEST_F(HiddenCommands, OverwriteQuestionDecidesAboutAnExistingOutput)
{
    OpenQuietly();
    const QString csv = WriteFile(QStringLiteral("a.csv"), "x,y\r\n");
    const QString out = WriteFile(QStringLiteral("a.IIF"), "old");
    // With No, the existing "old" content must survive, and the question is the only message
    // shown.
    Convert(csv, MsgBox::IdNo);
    EXPECT_EQ(Read(out), QByteArray("old"));
    ASSERT_EQ(services->messageTexts(), QStringList({QStringLiteral("File ") + out + QStringLiteral(" exists. Overwrite?")}));
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::MessageBox).at(0).flags, 4);

    services->clear();
    Convert(csv, MsgBox::IdYes);
    EXPECT_EQ(Read(out), QByteArray("x\ty\r\n"));
    EXPECT_EQ(services->messageTexts().last(), out + QStringLiteral(" is created."));

    services->clear();
    // A cancelled open dialog ends the command silently, with no question and no message.
    services->queueCancelledDialog();
    window->ConvertExcelwithIIFlayouttoIIFformat1Click();
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

TEST_F(HiddenCommands, WorkbookBecomesIifAndFailuresShowTheExcelMessage)
{
    OpenQuietly();
    using WorkbookFixtures::Cell;
    const QString xls = WriteFile(QStringLiteral("book.xls"),
                                  WorkbookFixtures::XlsFile({{QStringLiteral("!TRNS"), QStringLiteral("AMOUNT")},
                                                             {QStringLiteral("TRNS"), -7.25}}));
    // The numeric cell -7.25 from the .xls comes out as the text "-7.25", tab-separated after the
    // header row.
    Convert(xls);
    const QString out = home.path() + QStringLiteral("/book.IIF");
    EXPECT_EQ(Read(out), QByteArray("!TRNS\tAMOUNT\r\nTRNS\t-7.25\r\n"));
    EXPECT_EQ(services->messageTexts(), QStringList({out + QStringLiteral(" is created.")}));

    services->clear();
    const QString xlsx = WriteFile(QStringLiteral("sheet.xlsx"),
                                   WorkbookFixtures::XlsxFile({{{QStringLiteral("!SPL"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
                                                                {QStringLiteral("SPL"), 1234.5}}}));
    // The .xlsx cell "été" arrives as UTF-16 and is written as Latin-1 bytes E9. 1234.5 keeps its
    // short form with no trailing zeros.
    Convert(xlsx);
    EXPECT_EQ(Read(home.path() + QStringLiteral("/sheet.IIF")), QByteArray("!SPL\t\xE9t\xE9\r\nSPL\t1234.5\r\n"));

    services->clear();
    // Plain text under an .xlsx name fails the same way as a missing file. No output is created,
    // and the override cursor must be gone afterwards, so the failure path also restores the
    // cursor.
    const QString text = WriteFile(QStringLiteral("notabook.xlsx"), "just text");
    Convert(text);
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/notabook.IIF")));
    const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, MainMessage(MainMsg::CannotOpenExcel));
    EXPECT_EQ(boxes.at(0).flags, 64);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    services->clear();
    Convert(home.path() + QStringLiteral("/gone.csv"));
    EXPECT_EQ(services->messageTexts(), QStringList({MainMessage(MainMsg::CannotOpenExcel)}));

    // Damaged stored bytes ("-7.25" read as "-9.25") and a zip bomb are failures, not IIF files
    // with changed numbers; an existing output is left alone and nothing is asked.
    ZipFixture::Archive book;
    // The workbook's three entries form the smallest chain the reader follows: workbook.xml names
    // rId1, the rels file maps rId1 to /xl/s.xml, and s.xml holds the one value.
    book.add("xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>", 0);
    book.add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"/xl/s.xml\"/></Relationships>", 0);
    book.add("xl/s.xml", "<worksheet><sheetData><row><c><v>-7.25</v></c></row></sheetData></worksheet>", 0);
    QByteArray damaged = book.bytes();
    // indexOf finds the sheet's text inside the archive bytes. The +1 skips the minus sign, so the
    // 7 becomes 9 in the stored data only.
    damaged[damaged.indexOf("-7.25") + 1] = '9';
    // big is a copy, so book and damaged stay unchanged. entries.back() is xl/s.xml, the entry
    // added last.
    ZipFixture::Archive big = book;
    big.entries.back().declaredSize = TSpreadsheet::MaxWorkbookBytes + 1; // what a bomb's sheet says it unpacks to
    const QByteArray bomb = big.bytes();
    // Each pass rewrites bad.xlsx and resets bad.IIF to "old", so an unchanged output shows that
    // this pass wrote nothing.
    for (const QByteArray &bytes : {damaged, bomb}) {
        services->clear();
        const QString bad = WriteFile(QStringLiteral("bad.xlsx"), bytes);
        const QString badOut = WriteFile(QStringLiteral("bad.IIF"), "old");
        Convert(bad);
        EXPECT_EQ(services->messageTexts(), QStringList({MainMessage(MainMsg::CannotOpenExcel)}));
        EXPECT_EQ(Read(badOut), QByteArray("old"));
    }
}

// A workbook holding a formula whose result was never stored (as a library writes formulas) is
// not read whole: the message names the file and the row, and no IIF file with an empty amount is
// written; an existing one is left alone and nothing is asked.
TEST_F(HiddenCommands, WorkbookWithAnUnreadableRowWritesNothing)
{
    OpenQuietly();
    using WorkbookFixtures::Formula;
    // The formula sits in the second row, second column, which is why the expected message names
    // row 2 and cell B2.
    const WorkbookFixtures::Sheet sheet = {{QStringLiteral("!TRNS"), QStringLiteral("AMOUNT")},
                                           {QStringLiteral("TRNS"), Formula{QStringLiteral("-12.5"), WorkbookFixtures::NoResult{}}}};
    const QList<std::pair<QString, QByteArray>> books = {{QStringLiteral("formulas.xlsx"), WorkbookFixtures::XlsxFile({sheet})},
                                                         {QStringLiteral("formulas.xls"), WorkbookFixtures::XlsFile(sheet)}};
    // The same case is run for .xlsx and .xls, and the expected message is identical for both.
    for (const auto &[name, bytes] : books) {
        services->clear();
        const QString book = WriteFile(name, bytes);
        // The output name is the book's base name plus ".IIF", so both workbooks share
        // formulas.IIF, and it is reset to "old" on each pass.
        const QString out = WriteFile(QStringLiteral("formulas.IIF"), "old");
        Convert(book);
        EXPECT_EQ(Read(out), QByteArray("old")) << name.toStdString();
        const auto boxes = services->callsOf(RecordingServices::CallKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1) << name.toStdString();
        EXPECT_EQ(boxes.at(0).text, QStringLiteral("The file %1 could not be read whole: row 2 cannot be read: cell B2 holds "
                                                   "a formula without a stored value.\nNo IIF file is written.")
                                        .arg(book));
        EXPECT_EQ(boxes.at(0).flags, MsgBox::Ok | MsgBox::IconWarning);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(HiddenCommands, CurrencyBoxListsCodesWithDescriptions)
{
    OpenQuietly();
    auto *box = Find<QComboBox>("edOFXCurrency");
    ASSERT_EQ(box->count(), 171);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items.mid(0, 8), QStringList({"USD", "GBP", "EUR", "AUD", "CAD", "NZD", "BRL", "AED"}));
    // A code from the leading eight can appear again further down the list. The test expects
    // exactly two USD entries, and MXP and PLZ are absent.
    EXPECT_EQ(items.count(QStringLiteral("USD")), 2);
    EXPECT_FALSE(items.contains(QStringLiteral("MXP")));
    EXPECT_FALSE(items.contains(QStringLiteral("PLZ")));
    EXPECT_EQ(items.last(), QStringLiteral("ZWD"));

    auto *delegate = qobject_cast<QStyledItemDelegate *>(box->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The delegate shows "code - description". A code it has no description for still gets the
    // separator, giving "XYZ - ".
    EXPECT_EQ(delegate->displayText(QStringLiteral("JPY"), QLocale()), QStringLiteral("JPY - Japan Yen"));
    EXPECT_EQ(delegate->displayText(QStringLiteral("XYZ"), QLocale()), QStringLiteral("XYZ - "));
    EXPECT_EQ(delegate->sizeHint(QStyleOptionViewItem(), box->model()->index(0, 0)).height(), 15);
    // The state's colour fills the whole row, the 2 pixels before the text included.
    for (const bool selected : {true, false}) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 15);
        option.palette = box->palette();
        option.font = box->font();
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QImage image(120, 15, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            delegate->paint(&painter, option, box->model()->index(0, 0));
        }
        const QColor fill = box->palette().color(selected ? QPalette::Highlight : QPalette::Base);
        for (const int x : {0, 1, 119})
            EXPECT_EQ(image.pixelColor(x, 14), fill) << "x " << x << " selected " << selected;
    }

    // Both expected widths are three times the box width: 60 becomes 180 here, and 70 becomes 210
    // below.
    box->resize(60, box->height());
    window->edOFXCurrencyDropDown();
    EXPECT_EQ(box->view()->window()->width(), 180);

    // Opening the list for real widens it the same way.
    window->show();
    // The window and the box's parent are shown first so showPopup opens a real popup.
    // processEvents lets its geometry settle before the width is read.
    box->parentWidget()->show();
    box->resize(70, box->height());
    box->showPopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->view()->window()->width(), 210);
    box->hidePopup();
}

TEST_F(HiddenCommands, IntuBidPanelRemembersTheBoxText)
{
    OpenQuietly();
    auto *box = Find<QComboBox>("edINTUBID");
    EXPECT_EQ(box->currentText(), QStringLiteral("3000"));
    // Leaving the box with the default text unchanged adds no duplicate. After " 3101 " is entered
    // it is trimmed and put first, so the list is exactly {3101, 3000}.
    window->edINTUBIDExit();
    box->setEditText(QStringLiteral(" 3101 "));
    window->edINTUBIDExit();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, QStringList({"3101", "3000"}));
    for (const char *name : {"btLookUpINTUBID", "btSetUSINTUBID", "btSetCanadaINTUBID"})
        Find<QPushButton>(name)->click();
    // The three buttons are clicked to show they ask the services for nothing and leave the box
    // text as it was.
    EXPECT_TRUE(services->calls().isEmpty());
    EXPECT_EQ(box->currentText(), QStringLiteral("3101"));

    // Leaving the box by focus does the same.
    window->show();
    window->activateWindow();
    // The window must really be active before focus moves, otherwise leaving the box by focus
    // would never reach the handler.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    box->parentWidget()->show();
    box->show();
    box->setFocus();
    QCoreApplication::processEvents();
    box->setEditText(QStringLiteral("3200"));
    Find<QPushButton>("btSetUSINTUBID")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->itemText(0), QStringLiteral("3200"));
}

TEST_F(HiddenCommands, LogSearchStepsThroughMatchesWithoutWrapping)
{
    OpenQuietly();
    auto *list = Find<QListWidget>("LogList");
    auto *search = Find<QLineEdit>("edlogsearch");
    list->addItems({"start", "Reading bank.ofx", "skip", "reading card.ofx", "done"});
    search->setText(QStringLiteral("READING"));
    // A key other than Enter is passed back unchanged and selects nothing. Enter (13) is also
    // returned and moves to the next match.
    EXPECT_EQ(window->edlogsearchKeyPress('a'), int('a'));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(window->edlogsearchKeyPress(13), 13);
    // The search ignores case: "READING" matches "Reading" at row 1 and "reading" at row 3.
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(search, Qt::Key_Return); // the real key reaches the same handler
    EXPECT_EQ(list->currentRow(), 3);
    window->edlogsearchKeyPress(13);
    EXPECT_EQ(list->currentRow(), 3) << "no wrap-around";
    search->setText(QString());
    list->setCurrentRow(0);
    window->edlogsearchKeyPress(13);
    // With empty search text, Enter leaves the current row where it was.
    EXPECT_EQ(list->currentRow(), 0) << "an empty search finds nothing";
}

TEST_F(HiddenCommands, HiddenPanelsHoldTheirControls)
{
    OpenQuietly();
    auto *pdf = Find<QComboBox>("PDFLibrary");
    ASSERT_EQ(pdf->count(), 2);
    EXPECT_EQ(pdf->itemText(0), QStringLiteral("Foxit"));
    EXPECT_EQ(pdf->itemText(1), QStringLiteral("PDFium"));
    EXPECT_EQ(Find<QLabel>("laPDFParser")->text(), QStringLiteral("PDF Library:"));
    EXPECT_EQ(Find<QLabel>("laINTUBID")->text(), QStringLiteral("INTU.BID:"));
    EXPECT_TRUE(Find<QLabel>("laIssues")->text().startsWith(QStringLiteral("Any messages below")));
    auto *log = Find<QTabWidget>("pcLog");
    ASSERT_EQ(log->count(), 2);
    EXPECT_EQ(log->tabText(0), QStringLiteral("Log"));
    EXPECT_EQ(log->tabText(1), QStringLiteral("Visual Parse"));
    // These handlers are called directly to show they change nothing visible: meIssues stays empty
    // and no service call is recorded.
    window->CheckForIssues();
    window->PDFLibraryChange();
    window->LogListDblClick();
    window->btPasteFromClipboardClick();
    EXPECT_TRUE(Find<QPlainTextEdit>("meIssues")->toPlainText().isEmpty());
    EXPECT_TRUE(services->calls().isEmpty());
}

} // namespace
