// The main window's life cycle: first start, the options it restores and writes back, the first
// idle moment, the geometry, the menu commands and its texts by id.

#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "app/application/ApplicationObject.h"

namespace {

using MainWindowLifeCycle = MainWindowFixture;

// Pins every default a fresh start shows when no settings exist. It also pins the one-time
// first-run effects: the stored install day, a single install notice request, the machine id in
// its own ini, the profiles folder, and one notice and one open dialog on the first idle call.
TEST_F(MainWindowLifeCycle, FirstStartWithNoSettingsUsesEveryDefault)
{
    // Open returns the window by reference for calls on the window itself, while Find looks up its
    // child widgets by object name.
    TfmMain &w = Open();

    auto *target = Find<QComboBox>("cbTarget");
    // The target list holds 17 entries with index 0 selected; the date format checks that follow
    // depend on target 0 being current.
    EXPECT_EQ(target->count(), 17);
    EXPECT_EQ(target->currentIndex(), 0);
    // The QIF date format combo shows the format target 0 imposes and is disabled, so it cannot be
    // overridden while that target is selected.
    auto *dates = Find<QComboBox>("edQIFDateFormat");
    EXPECT_EQ(dates->currentText(), QStringLiteral("MM/DD'YYYY"));
    EXPECT_FALSE(dates->isEnabled()) << "target 0 fixes its date format";
    EXPECT_FALSE(Find<QCheckBox>("ckOpenAfterSave")->isChecked()) << "checked in the layout, unchecked by default";
    EXPECT_TRUE(Find<QCheckBox>("ckMarkAllCleared")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("edQIFDecimalAmounts")->value(), 2);
    EXPECT_EQ(Find<QSpinBox>("edQIFDecimalShares")->value(), 6);
    // The decimal separator radio pair starts on dot with comma off; the close test later flips it
    // to show the choice is stored.
    EXPECT_TRUE(Find<QRadioButton>("rbQIFOutDot")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("rbQIFOutComma")->isChecked());
    EXPECT_EQ(Find<QComboBox>("QIFOutputEncoding")->currentText(), QStringLiteral("Western"));
    EXPECT_EQ(Find<QComboBox>("ShowDates")->currentText(), QStringLiteral("MM/DD/YYYY"));
    EXPECT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QStringLiteral("M/D/Y"));
    EXPECT_TRUE(Find<QCheckBox>("DuplicatePayeeMemo")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("SwitchPayeeMemo")->isChecked());
    // The year spin box defaults to 2024, with bounds 124 below and 100 above it, and
    // TDateHelper's default year must agree with the control.
    auto *year = Find<QSpinBox>("edYear");
    EXPECT_EQ(year->value(), 2024);
    EXPECT_EQ(year->minimum(), 1900);
    EXPECT_EQ(year->maximum(), 2124);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);
    // The title comes from the application object's caption, not from the layout.
    EXPECT_EQ(w.windowTitle(), AppObject().Caption());
    // The file name field starts with the placeholder message text, which the close test shows is
    // later written back as loadpath.
    EXPECT_EQ(Find<QLineEdit>("edFileName")->text(), MainMessage(MainMsg::FileNamePlaceholder));
    // The filter is a pipe-separated list of label and pattern pairs: two format groups and then
    // All Files; translating id 10066 later swaps only that last label.
    EXPECT_EQ(w.OpenDialog1().filter, QStringLiteral("(QIF, OFX, QFX, QBO)|*.QIF;*.QMTF;*.QBO;*.OFX;*.QFX|(Quicken, MSMoney QIF)|*.QIF;*.QMTF|All Files (*.*)|*.*"));

    // The first run: "installed" is today's day number and the notice went out once.
    EXPECT_TRUE(w.FirstTimeRun());
    // Stored values are strings, so the result of EncodeDate is compared through QString::number
    // of a 64-bit integer.
    EXPECT_EQ(Stored(QStringLiteral("installed")), QString::number(qint64(EncodeDate(2024, 6, 15))));
    // ASSERT stops the test before at(0) could be read out of range when no request arrived.
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests.at(0).startsWith("POST /services/install-notice "));
    // The body is form-encoded: the version is percent-encoded, the machine id goes out as
    // Latin-1, fixed fields installed=1 and os=win follow, and a trailing ampersand is expected.
    EXPECT_EQ(server.body(), "app=Corvatel&version=" + QUrl::toPercentEncoding(AppObject().Version) + "&cin=" +
                                 AppObject().MachineID.toLatin1() + "&installed=1&os=win&");
    EXPECT_FALSE(AppObject().MachineID.isEmpty());
    // The machine id is kept in vantorelle.ini under section main, key cin, apart from the product
    // settings read through Product().
    EXPECT_EQ(IniFile(settingsFolder + QStringLiteral("vantorelle.ini")).readString(QStringLiteral("main"), QStringLiteral("cin")),
              AppObject().MachineID);
    // The CSV Mappings folder exists after the first start, and ProfilesFolder returns it with a
    // trailing slash.
    EXPECT_TRUE(QFileInfo(settingsFolder + QStringLiteral("CSV Mappings")).isDir());
    EXPECT_EQ(w.ProfilesFolder(), settingsFolder + QStringLiteral("CSV Mappings/"));
    // Creation writes nothing else.
    EXPECT_EQ(Product().keys(QStringLiteral("main")), QStringList{QStringLiteral("installed")});

    // First idle moment: the notice, then the open dialog; only once.
    EXPECT_TRUE(w.FirstTime());
    // Calling the idle handler twice tests the once-only guard: the notice count stays at 1 and
    // exactly one open dialog is recorded.
    w.ApplicationEvents1Idle();
    w.ApplicationEvents1Idle();
    EXPECT_EQ(noticesShown, 1);
    // RecordingServices records dialog requests, so the dialog's title and multiSelect flag can be
    // checked without a user.
    const auto dialogs = services->callsOf(RecordingServices::CallKind::OpenDialog);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.at(0).dialog.title, QStringLiteral("Select a transaction file(s)"));
    EXPECT_TRUE(dialogs.at(0).dialog.multiSelect);
}

// Creation hides the panels and actions for formats other than QIF, while the QIF output panel,
// the payee mapping tab and the import list remain.
TEST_F(MainWindowLifeCycle, OtherFormatsAreHiddenForGood)
{
    TfmMain &w = Open();
    // Each name is streamed into the failure message so the failing panel is identified.
    for (const char *name : {"paCSVInput", "paCSVMapping", "paOutputCSV", "paPDFParser", "paOutputIIF", "paOutputOFX", "paINTUBID"})
        EXPECT_TRUE(Find<QWidget>(name)->isHidden()) << name;
    EXPECT_FALSE(Find<QAction>("ConvertExcelwithIIFlayouttoIIFformat1")->isVisible());
    auto *tabs = Find<QTabWidget>("pcMain");
    // The log and issues tabs are hidden by tab visibility, the payee mapping tab stays visible,
    // and the first tab is current.
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(Find<QWidget>("tsLog"))));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(Find<QWidget>("tsIssues"))));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(Find<QWidget>("tsPayeeMapping"))));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(Find<QWidget>("paOutputQIF")->isHidden());
    // lvImport is found with findChild and a null test, so only its presence as a QTreeView is
    // asserted.
    EXPECT_TRUE(w.findChild<QTreeView *>(QStringLiteral("lvImport")) != nullptr);

    // What the creation leaves alone keeps its layout state.
    EXPECT_TRUE(Find<QMenu>("mnEdit")->menuAction()->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btHint")->isHidden()) << "no help text carries an address";
    // The hint button and its label share the help panel as parent; moving either out of paHelp
    // breaks these two checks.
    EXPECT_EQ(Find<QPushButton>("btHint")->parentWidget(), Find<QWidget>("paHelp"));
    EXPECT_EQ(Find<QLabel>("laHelpHint")->parentWidget(), Find<QWidget>("paHelp"));
    EXPECT_FALSE(Find<QPushButton>("btReviewMapping")->isEnabled());
    auto *paste = Find<QPushButton>("btPasteFromClipboard");
    EXPECT_FALSE(paste->isHidden()) << "the one control of the other formats that stays in sight";
    // The paste button sits outside the hidden CSV mapping panel, which is why it can stay in
    // sight while that panel is hidden.
    EXPECT_FALSE(Find<QWidget>("paCSVMapping")->isAncestorOf(paste));
    paste->click();
    // calls() is read with no kind filter, so the click must record no service call of any kind.
    EXPECT_TRUE(services->calls().isEmpty()) << "and it does nothing";
    // The source tabs start on the table view, the raw view is at index 1, and the CSV view lives
    // inside the table view page.
    auto *source = Find<QTabWidget>("pcSource");
    EXPECT_EQ(source->currentWidget(), Find<QWidget>("tsSourceTableView"));
    EXPECT_EQ(source->indexOf(Find<QWidget>("tsSourceRawView")), 1);
    EXPECT_TRUE(Find<QWidget>("tsSourceTableView")->isAncestorOf(Find<QWidget>("CSVView")));
}

// MarkInstalled stores an install marker before opening, so the window takes the later-start path:
// no request, no notice, the stored value untouched, yet the open dialog still comes up on idle.
TEST_F(MainWindowLifeCycle, SecondStartSendsNothingAndShowsNoNotice)
{
    MarkInstalled();
    TfmMain &w = Open();
    EXPECT_FALSE(w.FirstTimeRun());
    EXPECT_TRUE(server.requests.isEmpty());
    // The installed value stays as MarkInstalled wrote it instead of being replaced by the current
    // day number.
    EXPECT_EQ(Stored(QStringLiteral("installed")), QStringLiteral("45000"));
    w.ApplicationEvents1Idle();
    EXPECT_EQ(noticesShown, 0);
    // Only the notice depends on the first run; the open dialog is still requested on idle at a
    // later start.
    EXPECT_EQ(services->callsOf(RecordingServices::CallKind::OpenDialog).size(), 1);
}

// The notice request goes to a port where it fails, yet installed is stored anyway, so the next
// start does not count as a first run and sends nothing to the recording server.
TEST_F(MainWindowLifeCycle, FailedNoticeIsNeverSentAgain)
{
    BusinessModel::SetServiceBase(QStringLiteral("http://127.0.0.1:1")); // nothing listens there
    Open();
    EXPECT_FALSE(Stored(QStringLiteral("installed")).isEmpty());
    // After Restart the service base points back at the recording server, so any request sent by
    // the second open would be counted there.
    Restart();
    BusinessModel::SetServiceBase(server.base());
    TfmMain &w = Open();
    EXPECT_FALSE(w.FirstTimeRun());
    EXPECT_TRUE(server.requests.isEmpty());
}

// Changes every option, closes the window so the close query writes settings, checks the exact key
// set in section main, then restarts and checks each value comes back.
TEST_F(MainWindowLifeCycle, CloseWritesExactlyTheOptionKeysAndTheNextStartRestoresThem)
{
    MarkInstalled();
    TfmMain &w = Open();
    // The target is picked by its text so the test does not rely on YNAB's index; cbTargetChange
    // is then called directly to run the handler for the new target.
    Find<QComboBox>("cbTarget")->setCurrentIndex(Find<QComboBox>("cbTarget")->findText(QStringLiteral("YNAB")));
    w.cbTargetChange();
    // setEditText changes the editable combo's text without adding an item, and that text is what
    // comes back as the date format.
    Find<QComboBox>("edQIFDateFormat")->setEditText(QStringLiteral("YYYY-MM-DD"));
    // Encoding index 2 comes back as Hebrew after the restart.
    Find<QComboBox>("QIFOutputEncoding")->setCurrentIndex(2);
    Find<QSpinBox>("edQIFDecimalAmounts")->setValue(3);
    Find<QSpinBox>("edQIFDecimalShares")->setValue(4);
    Find<QRadioButton>("rbQIFOutComma")->setChecked(true);
    Find<QCheckBox>("ckMarkAllCleared")->setChecked(false);
    Find<QCheckBox>("ckOpenAfterSave")->setChecked(true);
    Find<QCheckBox>("DuplicatePayeeMemo")->setChecked(false);
    Find<QCheckBox>("SwitchPayeeMemo")->setChecked(true);
    Find<QComboBox>("ShowDates")->setCurrentIndex(3);
    Find<QComboBox>("cbInputDateFormat")->setCurrentIndex(1);
    Find<QCheckBox>("ckNoBodyDetection")->setChecked(true);
    Find<QRadioButton>("rbCreditCardPositive")->setChecked(true);
    // The Shop= rule has an empty value; after close, payeemapping holds 1, and the empty rule is
    // not restored.
    Find<NameValueGrid>("PayeeMapping")->SetStrings({QStringLiteral("ACME=Acme Ltd"), QStringLiteral("Shop=")});
    Find<NameValueGrid>("CategoryMapping")->SetStrings({QStringLiteral("Food=Groceries")});
    Find<NameValueGrid>("PayeeCategoryMapping")->SetStrings({QStringLiteral("Bob=Gifts")});
    // MemorizedAccounts and MemorizedAccountMapping return modifiable references, so the lists are
    // assigned in place.
    w.MemorizedAccounts() = {QStringLiteral("House")};
    w.MemorizedAccountMapping() = {QStringLiteral("T0=CCard")};
    w.close(); // the close query runs

    // Both lists are sorted case-insensitively, so only the set of key names matters, not the
    // order the ini yields them.
    QStringList keys = Product().keys(QStringLiteral("main"));
    keys.sort(Qt::CaseInsensitive);
    // Twenty-nine keys in their written case; form geometry, Maximized and the two grid heights
    // are written even though the test never changed them.
    QStringList expected = {
        "installed", "inputdateformat", "OpenAfterSave", "payeememoduplicate", "DateFormatList", "DateFormat",
        "MarkAllCleared", "FileTarget", "qifoutputencoding", "qifoutputdecimals", "qifoutputsharedecimals",
        "qifoutputdecimalseparator", "formtop", "formleft", "formwidth", "formheight", "Maximized", "nobodydetection",
        "creditcardswitch", "switchpayeedescription", "payeemapping", "payeecategorymapping", "categorymapping",
        "PayeeMapping.height", "CategoryMapping.height", "memorizedaccountnames", "AccountMapping", "showdates",
        "loadpath"};
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(keys, expected) << "no savepath without a save, no CurrentProfile with no profile selected";
    // FileTarget keeps the target's text rather than its index, which is why an unknown text falls
    // back to index 0 in the next test.
    EXPECT_EQ(Stored("FileTarget"), QStringLiteral("YNAB"));
    EXPECT_EQ(Stored("loadpath"), MainMessage(MainMsg::FileNamePlaceholder)) << "the placeholder, ignored at the next start";
    EXPECT_EQ(Stored("payeemapping"), QStringLiteral("1")) << "the empty rule was dropped";

    Restart();
    // w was taken before Restart, so the checks below go through Find and the window pointer
    // instead.
    Open();
    EXPECT_EQ(Find<QComboBox>("cbTarget")->currentText(), QStringLiteral("YNAB"));
    EXPECT_EQ(Find<QComboBox>("edQIFDateFormat")->currentText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_TRUE(Find<QComboBox>("edQIFDateFormat")->isEnabled()) << "the target handler does not run for target > 0";
    EXPECT_EQ(Find<QComboBox>("QIFOutputEncoding")->currentText(), QStringLiteral("Hebrew"));
    EXPECT_EQ(Find<QSpinBox>("edQIFDecimalAmounts")->value(), 3);
    EXPECT_EQ(Find<QSpinBox>("edQIFDecimalShares")->value(), 4);
    EXPECT_TRUE(Find<QRadioButton>("rbQIFOutComma")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("ckMarkAllCleared")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("ckOpenAfterSave")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("DuplicatePayeeMemo")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("SwitchPayeeMemo")->isChecked());
    EXPECT_EQ(Find<QComboBox>("ShowDates")->currentText(), QStringLiteral("DD.MM.YYYY"));
    // Restoring a ShowDates entry also sets the view's static date format to the normalized form
    // of that text.
    EXPECT_EQ(TParsedTransactionView::ViewDateFormat(), TDateHelper::NormalizeDateFormat(QStringLiteral("DD.MM.YYYY")));
    EXPECT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QStringLiteral("D/M/Y"));
    EXPECT_TRUE(Find<QCheckBox>("ckNoBodyDetection")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("rbCreditCardPositive")->isChecked());
    // Only the rule with a value survives; PayeeCategoryMapping was stored but is not checked
    // after the restart.
    EXPECT_EQ(Find<NameValueGrid>("PayeeMapping")->Strings(), QStringList{QStringLiteral("ACME=Acme Ltd")});
    EXPECT_EQ(Find<NameValueGrid>("CategoryMapping")->Strings(), QStringList{QStringLiteral("Food=Groceries")});
    EXPECT_EQ(window->MemorizedAccounts(), QStringList{QStringLiteral("House")});
    EXPECT_EQ(window->MemorizedAccountMapping(), QStringList{QStringLiteral("T0=CCard")});
}

// Stored texts that match no list item fall back to index 0 for target, encoding, shown dates,
// input date format and profile, and a profile that is gone is not written back as CurrentProfile.
TEST_F(MainWindowLifeCycle, StoredTextsOutsideTheirListsSelectTheFirstItem)
{
    Store({{"installed", "45000"},
           {"FileTarget", "Quicken 1999"},
           {"qifoutputencoding", "Klingon"},
           {"showdates", "YY/MM"},
           {"inputdateformat", "X/Y/Z"},
           {"CurrentProfile", "gone"},
           {"DateFormatList", "2"},
           {"DateFormat", "DD/MM/YYYY"}});
    // The date format items live in their own section main_DateFormatList under keys 0 and 1, with
    // DateFormatList in main set to 2; the combo ends with exactly those two items.
    IniFile ini(productIni);
    ini.writeString(QStringLiteral("main_DateFormatList"), QStringLiteral("0"), QStringLiteral("DD/MM/YYYY"));
    ini.writeString(QStringLiteral("main_DateFormatList"), QStringLiteral("1"), QStringLiteral("YYYY-MM-DD"));

    TfmMain &w = Open();
    EXPECT_EQ(Find<QComboBox>("cbTarget")->currentIndex(), 0);
    // Because the fallback target is 0, its fixed format overrides the stored DateFormat
    // DD/MM/YYYY.
    EXPECT_EQ(Find<QComboBox>("edQIFDateFormat")->currentText(), QStringLiteral("MM/DD'YYYY")) << "target 0 forces its format";
    EXPECT_EQ(Find<QComboBox>("edQIFDateFormat")->count(), 2) << "the stored item list replaces the layout's";
    EXPECT_EQ(Find<QComboBox>("QIFOutputEncoding")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("ShowDates")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("cbInputDateFormat")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->currentIndex(), 0) << "the profile's file is gone";
    // FormCloseQuery runs the close-time write without closing the window; CurrentProfile, stored
    // before, no longer exists afterwards.
    w.FormCloseQuery();
    EXPECT_FALSE(Product().valueExists(QStringLiteral("main"), QStringLiteral("CurrentProfile")));
}

// Stored geometry that fits is used as it is, Maximized=1 does not maximize, and geometry far off
// the screen is clamped into the primary screen's available area.
TEST_F(MainWindowLifeCycle, GeometryIsRestoredClampedAndMaximizedIsIgnored)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    Store({{"installed", "45000"}, {"formleft", "40"}, {"formtop", "30"}, {"formwidth", "500"}, {"formheight", "400"},
           {"Maximized", "1"}});
    Open();
    EXPECT_EQ(window->size(), QSize(500, 400));
    // ASSERT guards the position check: if the available area cannot hold 40,30 500x400, clamping
    // would move the window and the next expectation would test nothing about restoring.
    ASSERT_TRUE(avail.contains(QRect(40, 30, 500, 400)));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_FALSE(window->isMaximized());

    Restart();
    // A negative left, a huge top and an oversized width and height must all end up inside the
    // available area, the size included.
    Store({{"formleft", "-30000"}, {"formtop", "90000"}, {"formwidth", "100000"}, {"formheight", "70000"}});
    Open();
    const QRect g(window->pos(), window->size());
    EXPECT_TRUE(avail.contains(g)) << "window " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();

    // Shown, the window's frame stays on the screen too: its title bar and its bottom row of
    // buttons are in reach, also when the window is framed in its normal state only after it
    // appeared, as a window manager on X11 frames it. Here it appears maximized and turns normal.
    window->showMaximized();
    // The test fails here if the window never appears, because the frame check below needs a real
    // frame around a shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->showNormal();
    // processEvents delivers the state change and any move or resize it causes before
    // frameGeometry is read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->isMaximized());
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(avail.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                       << frame.height();
}

// A stored save path is split at the next start into the save dialog's folder and file name, and a
// run without a save writes the same full path back.
TEST_F(MainWindowLifeCycle, SavePathKeepsTheFolderOfTheLastSave)
{
    MarkInstalled();
    // WriteFile creates out.qif and returns its full path, which is the value expected in
    // savepath.
    const QString saved = WriteFile(QStringLiteral("out.qif"), "!Type:Bank\r\n");
    TfmMain &w = Open();
    // The save dialog's folder and file name are set directly; FormCloseQuery joins them into
    // savepath.
    w.SaveDialog1().initialFolder = home.path();
    w.SaveDialog1().fileName = QStringLiteral("out.qif");
    w.FormCloseQuery();
    EXPECT_EQ(Stored("savepath"), saved);

    Restart();
    Open();
    EXPECT_EQ(window->SaveDialog1().initialFolder, home.path());
    EXPECT_EQ(window->SaveDialog1().fileName, QStringLiteral("out.qif"));
    // A run without a save writes the same full path back, so the folder is not forgotten.
    window->FormCloseQuery();
    EXPECT_EQ(Stored("savepath"), saved);
}

TEST_F(MainWindowLifeCycle, LoadPathStartsTheOpenDialogInItsFolder)
{
    // A stored loadpath naming an existing file gives the open dialog that file's folder as its
    // start and the file's name as its file name.
    const QString file = WriteFile(QStringLiteral("bank.qif"), SmallQif());
    Store({{"installed", "45000"}, {"loadpath", file}});
    TfmMain &w = Open();
    EXPECT_EQ(w.OpenDialog1().initialFolder, home.path());
    EXPECT_EQ(w.OpenDialog1().fileName, QStringLiteral("bank.qif"));
}

// The stored language is applied at creation; clicking the current language changes nothing,
// clicking another switches and stores it at once, and the next start uses it.
TEST_F(MainWindowLifeCycle, StoredLanguageIsUsedAndTheMenuWritesANewOneAtOnce)
{
    Store({{"installed", "45000"}, {"language", "de"}});
    TfmMain &w = Open();
    EXPECT_EQ(TranslatorInstance()->Language(), QStringLiteral("de"));
    EXPECT_NE(Find<QPushButton>("btReadFile")->text(), QStringLiteral("Browse")) << "translated at creation";
    EXPECT_TRUE(TranslatorInstance()->TranslatedForms().contains(&w));

    w.LanguageItemClick(QStringLiteral("de")); // the checked entry: nothing happens
    EXPECT_EQ(Stored("language"), QStringLiteral("de"));
    // The new language is stored immediately, without waiting for the close query.
    w.LanguageItemClick(QStringLiteral("fr"));
    EXPECT_EQ(TranslatorInstance()->Language(), QStringLiteral("fr"));
    EXPECT_EQ(Stored("language"), QStringLiteral("fr"));

    // mnLanguageClick builds the language entries; each carries its code in data(), and only the
    // current language's entry is checked, while actions without a code are skipped.
    w.mnLanguageClick();
    QStringList codes;
    for (QAction *a : Find<QMenu>("mnLanguage")->actions()) {
        if (a->data().isValid() && !a->data().toString().isEmpty()) {
            codes << a->data().toString();
            EXPECT_EQ(a->isChecked(), a->data().toString() == QStringLiteral("fr"));
        }
    }
    // removeDuplicates returns how many items it removed, so 0 means no code appears twice.
    EXPECT_EQ(codes.removeDuplicates(), 0) << "each language once";
    w.mnLanguageClick();
    int entries = 0;
    // Entries are counted by the languageEntry property, so the second mnLanguageClick must
    // replace them rather than append; the count must equal the codes collected after the first
    // build.
    for (QAction *a : Find<QMenu>("mnLanguage")->actions())
        entries += a->property("languageEntry").toBool() ? 1 : 0;
    EXPECT_EQ(entries, codes.size()) << "reopening rebuilds the entries instead of adding to them";
    EXPECT_FALSE(Find<QAction>("Submitselectedtranslation1")->isEnabled()) << "built-in catalog";

    Restart();
    Open();
    EXPECT_EQ(TranslatorInstance()->Language(), QStringLiteral("fr"));
}

// Translate sets texts by numeric id: some ids change a message, some a control's caption, some
// several places at once, and an unknown id is accepted.
TEST_F(MainWindowLifeCycle, TextsById)
{
    MarkInstalled();
    TfmMain &w = Open();
    // Id 10421 becomes the auto profile message wrapped in brackets, so auto turns into [auto].
    w.Translate(10421, QStringLiteral("auto"));
    EXPECT_EQ(MainMessage(MainMsg::AutoProfile), QStringLiteral("[auto]"));
    w.Translate(10071, QStringLiteral("Bankleitzahl"));
    EXPECT_EQ(TransactionCaption(tcBankId), QStringLiteral("Bankleitzahl"));
    // The bank id label gets the same text with a colon appended.
    EXPECT_EQ(Find<QLabel>("laOFXBankID")->text(), QStringLiteral("Bankleitzahl:"));
    w.Translate(10066, QStringLiteral("Alle Dateien"));
    // Id 10066 rewrites only the All Files label inside the open dialog filter; the AllFiles
    // message itself keeps its English text.
    EXPECT_EQ(w.OpenDialog1().filter, QStringLiteral("(QIF, OFX, QFX, QBO)|*.QIF;*.QMTF;*.QBO;*.OFX;*.QFX|(Quicken, MSMoney QIF)|*.QIF;*.QMTF|Alle Dateien (*.*)|*.*"));
    EXPECT_EQ(MainMessage(MainMsg::AllFiles), QStringLiteral("All Files"));
    w.Translate(10015, QStringLiteral("Buchungen"));
    EXPECT_EQ(MainMessage(MainMsg::Transactions), QStringLiteral("Buchungen"));
    auto *tabs = Find<QTabWidget>("pcMain");
    // Id 10015 sets both the Transactions message and the grid tab's text.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(Find<QWidget>("tsGrid"))), QStringLiteral("Buchungen"));
    w.Translate(10038, QStringLiteral("Hilfe"));
    EXPECT_EQ(Find<QMenu>("mnHelp")->title(), QStringLiteral("Hilfe"));
    // Id 10038 sets the help menu title and the hint button's text.
    EXPECT_EQ(Find<QPushButton>("btHint")->text(), QStringLiteral("Hilfe"));
    w.Translate(10404, QStringLiteral("Positiv"));
    EXPECT_EQ(Find<QRadioButton>("rbCreditCardPositive")->text(), QStringLiteral("Positiv"));
    w.Translate(10022, QStringLiteral("Betrag"));
    w.PostTranslate();
    // The header text from id 10022 is checked only after PostTranslate, on column 2 of the grid
    // model.
    EXPECT_EQ(w.GridModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Betrag"));
    // An id with no meaning is accepted; nothing is checked afterwards, so the call only has to
    // return.
    w.Translate(12345, QStringLiteral("ignored"));

    // Every id that names a control: the caption (menu title, tab text, group title) it sets.
    const struct {
        int id;
        const char *control;
    } captions[] = {
        {10003, "btReadFile"}, {10016, "tsSource"}, {10029, "mnFile"}, {10030, "mnLoad"}, {10031, "mnSave"},
        {10032, "mnExit"}, {10033, "mnEdit"}, {10036, "mnLanguage"}, {10037, "mnAddEditTranslation"},
        {10039, "mnAbout"}, {10040, "mnOnlineHelp"}, {10046, "mnCheckForUpdates"},
        {10048, "Submitselectedtranslation1"}, {10084, "ckOpenAfterSave"}, {10100, "tsSourceTableView"},
        {10101, "tsSourceRawView"}, {10205, "SelectedChangeSign"}, {10207, "btReviewMapping"},
        {10208, "btPasteFromClipboard"}, {10402, "rgCreditCardSwitch"}, {10403, "rbCreditCardNegative"},
        {10405, "rgFieldSeparator"}, {10406, "rbFieldSeparatorAuto"}, {10407, "rbFieldSeparatorComma"},
        {10408, "rbFieldSeparatorSemicolon"}, {10409, "rbFieldSeparatorTab"}, {10410, "tsIssues"},
        {10411, "tsPayeeMapping"}, {10412, "laTarget1"}, {10413, "btLookUpINTUBID"}, {10414, "grQIFOutDecimals"},
        {10415, "rbQIFOutDot"}, {10416, "rbQIFOutComma"}, {10417, "laQIFAmountFormat"},
        {10418, "laQIFSharesFormat"}, {10419, "ckNoBodyDetection"}, {10420, "laOFXBranchID"},
        {10422, "laCSVDateFormat"}, {10423, "laDefaultYear"}, {10432, "laBalance"},
        {10433, "laOFXDefaultCurrency"}, {10434, "DuplicatePayeeMemo"}, {10435, "ckDeterministicReference"},
        {10436, "btSave"}, {10437, "OpenMappingFolder1"}, {10438, "laOFXEncoding"},
    };
    for (const auto &c : captions) {
        // Each caption is set to T followed by its id, for example T10003 for btReadFile, and the
        // streamed id names the pair that failed.
        const QString text = QStringLiteral("T%1").arg(c.id);
        // Translate takes a 16-bit id, so the int is narrowed to quint16; every listed id fits.
        w.Translate(quint16(c.id), text);
        EXPECT_EQ(CaptionOf(c.control), text) << c.id;
    }
    w.Translate(10043, QStringLiteral("Dateien"));
    w.Translate(10044, QStringLiteral("Speichern unter"));
    // Ids 10043 and 10044 set the open and save dialog titles.
    EXPECT_EQ(w.OpenDialog1().title, QStringLiteral("Dateien"));
    EXPECT_EQ(w.SaveDialog1().title, QStringLiteral("Speichern unter"));
    // This window's translations are looked up under the section name TfmMain.
    EXPECT_EQ(w.GetTranslateSectionName(), QStringLiteral("TfmMain"));
}

// The mapping folder and online help commands pass their targets to the services in call order,
// and the Exit action runs the close query, which writing formwidth proves.
TEST_F(MainWindowLifeCycle, MenuCommandsOpenTheirTargetsThroughTheServices)
{
    MarkInstalled();
    TfmMain &w = Open();
    w.OpenMappingFolder1Click();
    w.mnOnlineHelpClick();
    EXPECT_EQ(services->openedTargets(), (QStringList{w.ProfilesFolder(), AppObject().ManualURL}));
    Find<QAction>("mnExit")->trigger();
    EXPECT_TRUE(Product().valueExists(QStringLiteral("main"), QStringLiteral("formwidth"))) << "Exit runs the close query";
}

TEST_F(MainWindowLifeCycle, DestroyingWithoutClosingWritesNothing)
{
    MarkInstalled();
    Open();
    Find<QCheckBox>("ckOpenAfterSave")->setChecked(true);
    // Resetting the window pointer destroys the window without a close query, so the changed
    // option is not written and main keeps only installed.
    window.reset();
    EXPECT_EQ(Product().keys(QStringLiteral("main")), QStringList{QStringLiteral("installed")});
}

// With no main window the notice is 300x200; next to a main window flagged isApplicationMainWindow
// and sized 1000x500 it is 700x400, and its guide button opens the manual through the services.
TEST_F(MainWindowLifeCycle, FirstRunNoticeTextSizeAndGuide)
{
    TConverterFirstNotice::Show();
    EXPECT_EQ(noticesShown, 1);
    EXPECT_EQ(noticeSize, QSize(300, 200)) << "no main window";
    EXPECT_TRUE(TConverterFirstNotice::NoticeText().startsWith(QStringLiteral("IMPORTANT! Please read below.\n<br>Before")));
    // The raw text holds four newline characters, and its first line ends in an HTML break mark;
    // the view below shows six lines.
    EXPECT_EQ(TConverterFirstNotice::NoticeText().count(QLatin1Char('\n')), 4);

    // The view keeps one line per item; the text's own break mark leaves an empty line.
    QString shown;
    // The exec hook receives the built dialog and returns 1; this one copies the NoticeView text
    // as plain text.
    TConverterFirstNotice::SetExecHook([&shown](QDialog &dialog) {
        shown = dialog.findChild<QTextBrowser *>(QStringLiteral("NoticeView"))->toPlainText();
        return 1;
    });
    TConverterFirstNotice::Show();
    EXPECT_EQ(shown.split(QLatin1Char('\n')),
              (QStringList{"IMPORTANT! Please read below.", "", "Before converting, make sure to set the following:",
                           "- QIF Target - select the application you would like to import into, if not listed select "
                           "\"MS Money or other\"",
                           "- For the \"MS Money or other\" set required date format",
                           "- Backup your Quicken or other accounting software data file before importing"}));

    MarkInstalled();
    TfmMain &w = Open();
    w.resize(1000, 500);
    // The isApplicationMainWindow property marks w as the main window the notice sizes against.
    w.setProperty("isApplicationMainWindow", true);
    // This hook captures this to record the notice size and clicks btOpenGuide, which must leave
    // the manual URL as the only opened target.
    TConverterFirstNotice::SetExecHook([this](QDialog &dialog) {
        noticeSize = dialog.size();
        dialog.findChild<QPushButton *>(QStringLiteral("btOpenGuide"))->click();
        return 1;
    });
    TConverterFirstNotice::Show();
    EXPECT_EQ(noticeSize, QSize(700, 400));
    EXPECT_EQ(services->openedTargets(), QStringList{AppObject().ManualURL});
}

} // namespace
