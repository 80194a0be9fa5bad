// The main window's life cycle: creation, the options it restores and writes back, the first
// idle moment, the command line, the menu commands and the window's texts by id.

#include "app/mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/dates/Clock.h"
#include "platform/LocaleInfo.h"
#include "app/mainwindow/MainMessages.h"
#include "app/mapping/NameValueGrid.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "app/reviewgrid/ParsedTransactionView.h"
#include "core/qif/QIFParser.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/text/TextUtils.h"
#include "app/application/ApplicationObject.h"
#include "app/application/ProductDefinition.h"
#include "app/application/ProgramIcon.h"
#include "app/notices/FirstRunNotice.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "app/notices/InstallNotice.h"
#include "app/application/SettingsStores.h"
#include "app/services/DesktopHelpers.h"
#include "app/about/AboutBox.h"
#include "app/hints/HintHelper.h"
#include "app/services/UserPromptsRoute.h"
#include "localization/SelfTranslate.h"
#include "app/update/CheckForUpdates.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QSpinBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

QStringList &commandLine()
{
    static QStringList arguments;
    return arguments;
}

bool g_setupStepFailed = false;

const char *const kLanguageEntry = "languageEntry";

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Holds the wheel back from a box without the focus: the event is left unaccepted, so that it
// goes on to the box's parents.
class WheelNeedsFocus : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *box = qobject_cast<QWidget *>(watched);
            if (box && !box->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void WheelOnlyWithFocus(QWidget *box)
{
    static WheelNeedsFocus *filter = new WheelNeedsFocus(qApp);
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(filter);
}

void SetCommandLineArguments(const QStringList &arguments)
{
    commandLine() = arguments;
}

const QStringList &CommandLineArguments()
{
    return commandLine();
}

bool SetupStepFailed()
{
    return g_setupStepFailed;
}

void SetSetupStepFailed(bool failed)
{
    g_setupStepFailed = failed;
}

QString LowerFileExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < FileNameStart(path))
        return QString();
    return LowerAscii(path.mid(dot));
}

// ---------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------

TfmMain::TfmMain(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::fmMain>())
{
    ui->setupUi(this);
    ApplyProgramIcon();
    FGrid = new ReviewGridModel(this);
    ui->lvImport->setModel(FGrid);
    connectSignals();
    installHints();
    RouteUserPromptsThroughServices();
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

bool TfmMain::isCommandLineQuiet()
{
    return isCommandLineQuiet(CommandLineArguments());
}

bool TfmMain::isCommandLineQuiet(const QStringList &arguments)
{
    return !SetupStepFailed() && arguments.size() >= 2 && LowerFileExt(arguments.last()) == S(".qif");
}

void TfmMain::hideOtherFormats()
{
    ui->ConvertExcelwithIIFlayouttoIIFformat1->setVisible(false);
    for (QWidget *panel : {static_cast<QWidget *>(ui->paCSVInput), static_cast<QWidget *>(ui->paCSVMapping),
                           static_cast<QWidget *>(ui->paOutputCSV), static_cast<QWidget *>(ui->paPDFParser),
                           static_cast<QWidget *>(ui->paOutputIIF), static_cast<QWidget *>(ui->paOutputOFX),
                           static_cast<QWidget *>(ui->paINTUBID)})
        panel->setVisible(false);
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsIssues), false);
}

void TfmMain::updateOpenDialogFilter(const QString &allFilesText)
{
    // First, and so chosen at first, every statement the window reads.
    QStringList patterns;
    for (const QString &extension : StatementExtensions())
        patterns.append(QLatin1Char('*') + extension);
    FOpenDialog.filter = QStringLiteral("(QIF, OFX, QFX, QBO)|%1|(Quicken, MSMoney QIF)|*.QIF;*.QMTF|%2 (*.*)|*.*")
                             .arg(patterns.join(QLatin1Char(';')), allFilesText);
}

void TfmMain::FormCreate()
{
    // 1-2
    lasttick = 0;
    FFirstTime = false;
    FFirstTimeRun = false;
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsLog), false);
    FMappedAccounts.clear();
    FMemorizedAccounts.clear();
    FMemorizedAccountMapping.clear();

    // 3-4
    setWindowTitle(AppObject().Caption());
    hideOtherFormats();

    // 5-6: the translator's first choice of language reads settings named after the application.
    SetTranslatorAppName(S("Corvatel"));
    gridundermouse = nullptr;

    // 7
    FOpenDialog.title = S("Select a transaction file(s)");
    FOpenDialog.multiSelect = true;
    FOpenDialog.defaultExtension = S("QFX");
    updateOpenDialogFilter(MainMessage(MainMsg::AllFiles));
    FSaveDialog.title = S("Save data to...");
    FSaveDialog.filter = S("(*.QIF)|*.QIF");
    FSaveDialog.overwritePrompt = true;

    // 8-9
    LoadList.clear();
    ClearListView();
    SetupStorageLocations(S("Corvatel"));
    TStorage &store = ProductSettings();

    // 10
    TMirvaneTranslator *translator = TranslatorInstance();
    const QString language = store.ReadString(S("language"), translator->Language());
    if (language != translator->Language())
        translator->SetLanguage(language);

    // 11
    const QString loadPath = store.ReadString(S("loadpath"), QString());
    if (!loadPath.isEmpty() && QFileInfo(loadPath).isFile()) {
        FOpenDialog.initialFolder = QFileInfo(loadPath).absolutePath();
        FOpenDialog.fileName = QFileInfo(loadPath).fileName();
    }
    const QString savePath = store.ReadString(S("savepath"), QString());
    if (!savePath.isEmpty() && QFileInfo(savePath).isFile()) {
        FSaveDialog.initialFolder = QFileInfo(savePath).absolutePath();
        FSaveDialog.fileName = QFileInfo(savePath).fileName();
    }

    // 12
    ui->PayeeCategoryMapping->SetTitles(S("Input Payee"), S("Output Category"));
    ui->PayeeMapping->SetTitles(S("Input Payee"), S("Output Payee"));
    ui->CategoryMapping->SetTitles(S("Input Category"), S("Output Category"));

    // 13-17
    restoreOptions();

    // 18
    EnsureInstallationId(CompanySettings());

    // 19: the first run of the program for this user.
    if (store.ReadString(S("installed"), QString()).isEmpty()) {
        const qint64 today = qint64(std::floor(Clock::Today()));
        store.WriteString(S("installed"), QString::number(today));
        FFirstTimeRun = true;
        store.Flush();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const TMyApp &app = AppObject();
        NotifyInstalled(app.InstallNoticeURL, app.Name, app.Version, app.MachineID);
    }

    // 20-21: catalogs the user made take precedence from now on.
    AddTranslationPath(CompanySettings().StorageFolder());
    TranslatorInstance()->Translate(this);

    // 22-23
    {
        const QSignalBlocker block(ui->ckOpenAfterSave);
        ui->ckOpenAfterSave->setChecked(store.ReadBoolean(S("OpenAfterSave"), false));
    }
    ui->pcMain->setCurrentIndex(1);
    ui->pcMain->setCurrentIndex(0);
    ui->pcSource->setCurrentIndex(0);

    // 24-25
    FProfilesFolder = EnsureFolder(S("CSV Mappings"), CompanySettings().StorageFolder());
    {
        const QSignalBlocker block(ui->cbProfiles);
        ui->cbProfiles->clear();
        ui->cbProfiles->addItem(MainMessage(MainMsg::AutoProfile));
        UpdateProfileList();
        const QString current = store.ReadString(S("CurrentProfile"), QString());
        int index = 0;
        if (!current.isEmpty() && QFileInfo(FProfilesFolder + current + S(".csvmap")).isFile()) {
            const int found = ui->cbProfiles->findText(current, Qt::MatchFixedString);
            index = found >= 1 ? found : 0;
        }
        ui->cbProfiles->setCurrentIndex(index);
    }

    // 26
    edFileNameExit();

    // 27
    if (LoadFromCommandLine())
        return;

    // 28: an interactive start.
    store.ReadStringList(S("memorizedaccountnames"), FMemorizedAccounts);
    store.ReadStringList(S("AccountMapping"), FMemorizedAccountMapping);
    restoreGeometryClamped();
    ui->paOutputBox->verticalScrollBar()->setValue(0);
    SetHint(QString(), false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FFirstTime = true;
}

void TfmMain::restoreOptions()
{
    TStorage &store = ProductSettings();
    const QSignalBlocker b1(ui->PayeeMapping), b2(ui->PayeeCategoryMapping), b3(ui->CategoryMapping),
        b4(ui->ckNoBodyDetection), b5(ui->cbInputDateFormat), b6(ui->edQIFDateFormat), b7(ui->cbTarget),
        b8(ui->ckMarkAllCleared), b9(ui->QIFOutputEncoding), b10(ui->edQIFDecimalAmounts),
        b11(ui->edQIFDecimalShares), b12(ui->rbQIFOutComma), b13(ui->rbQIFOutDot), b14(ui->DuplicatePayeeMemo),
        b15(ui->SwitchPayeeMemo), b16(ui->ShowDates), b17(ui->edYear);

    // 13
    QStringList lines;
    store.ReadStringList(S("payeemapping"), lines);
    ui->PayeeMapping->SetStrings(lines);
    lines.clear();
    store.ReadStringList(S("payeecategorymapping"), lines);
    ui->PayeeCategoryMapping->SetStrings(lines);
    lines.clear();
    store.ReadStringList(S("categorymapping"), lines);
    ui->CategoryMapping->SetStrings(lines);
    ui->PayeeMapping->setFixedHeight(std::max(40, store.ReadInteger(S("PayeeMapping.height"), 135)));
    ui->CategoryMapping->setFixedHeight(std::max(40, store.ReadInteger(S("CategoryMapping.height"), 107)));
    ui->ckNoBodyDetection->setChecked(store.ReadBoolean(S("nobodydetection"), false));
    setCreditCardSwitch(store.ReadInteger(S("creditcardswitch"), 0));
    restoreInputDateOrder();
    if (store.ValueStored(S("DateFormatList"))) {
        QStringList formats;
        store.ReadStringList(S("DateFormatList"), formats);
        ui->edQIFDateFormat->clear();
        ui->edQIFDateFormat->addItems(formats);
    }
    ui->edQIFDateFormat->setEditText(store.ReadString(S("DateFormat"), S("MM/DD'YYYY")));
    FTargetDates = false; // the box holds the user's own format

    // 14
    QStringList targets;
    FillQIFTargets(&targets);
    ui->cbTarget->clear();
    ui->cbTarget->addItems(targets);
    const int target = targets.indexOf(store.ReadString(S("FileTarget"), QString()));
    ui->cbTarget->setCurrentIndex(target > 0 ? target : 0);
    // Whatever target was stored, the date box shows and allows what picking it by hand does: a
    // target that fixes its dates puts its format in and locks the box.
    cbTargetChange();

    // 15
    try {
        ui->ckMarkAllCleared->setChecked(store.ReadBoolean(S("MarkAllCleared"), true));
    } catch (...) {
    }
    setComboText(ui->QIFOutputEncoding, store.ReadString(S("qifoutputencoding"), S("Western")));
    ui->edQIFDecimalAmounts->setValue(store.ReadInteger(S("qifoutputdecimals"), 2));
    ui->edQIFDecimalShares->setValue(store.ReadInteger(S("qifoutputsharedecimals"), 6));
    const bool comma = store.ReadBoolean(S("qifoutputdecimalseparator"), false);
    ui->rbQIFOutComma->setChecked(comma);
    ui->rbQIFOutDot->setChecked(!comma);
    ui->DuplicatePayeeMemo->setChecked(store.ReadBoolean(S("payeememoduplicate"), true));
    ui->SwitchPayeeMemo->setChecked(store.ReadBoolean(S("switchpayeedescription"), false));
    setComboText(ui->ShowDates, store.ReadString(S("showdates"), QString()));

    edQIFDateFormatChange();

    // 16
    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat(ui->ShowDates->currentText()));

    // 17
    const int year = Clock::CurrentYear();
    ui->edYear->setRange(1900, year + 100);
    TDateHelper::SetDefaultYear(year);
    ui->edYear->setValue(year);
}

void TfmMain::restoreInputDateOrder()
{
    // A stored choice is the order the readers start with; without one the box shows the order
    // they start with anyway, the regional one.
    const QString stored = ProductSettings().ReadString(S("inputdateformat"), QString());
    if (!stored.isEmpty() && ui->cbInputDateFormat->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        TDateHelper::SetPreferredDateFormat(stored);
    showInputDateOrder();
}

void TfmMain::showInputDateOrder()
{
    const QString order = TDateHelper::GetDateFormatByIndex(TDateHelper::GetDateFormatIndex(TDateHelper::PreferredDateFormat()));
    const QSignalBlocker block(ui->cbInputDateFormat);
    setComboText(ui->cbInputDateFormat, UpperAscii(order));
}

void TfmMain::setComboText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

int TfmMain::creditCardSwitch() const
{
    return ui->rbCreditCardPositive->isChecked() ? 1 : 0;
}

void TfmMain::setCreditCardSwitch(int index)
{
    const QSignalBlocker a(ui->rbCreditCardNegative), b(ui->rbCreditCardPositive);
    ui->rbCreditCardPositive->setChecked(index == 1);
    ui->rbCreditCardNegative->setChecked(index != 1);
}

namespace {

// The available area of the screen that holds the centre of r (the primary screen when none
// does); empty when there is no screen.
QRect AvailableAreaFor(const QRect &r)
{
    QScreen *screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A window's place (r: the frame's top left and the inner size; frame: what the frame adds to
// that size) made to fit that area: no wider or higher than it, moved inside it.
QRect OnScreen(QRect r, QSize frame)
{
    const QRect avail = AvailableAreaFor(r);
    if (avail.width() <= 0 || avail.height() <= 0)
        return r;
    const QSize room = (avail.size() - frame).expandedTo(QSize(1, 1));
    const int width = std::clamp(r.width(), std::min(200, room.width()), room.width());
    const int height = std::clamp(r.height(), std::min(150, room.height()), room.height());
    const int left = std::clamp(r.left(), avail.left(), avail.left() + room.width() - width);
    const int top = std::clamp(r.top(), avail.top(), avail.top() + room.height() - height);
    return QRect(left, top, width, height);
}

} // namespace

QSize TfmMain::frameExtent() const
{
    // Known once the window is shown with its frame; nothing before.
    return (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
}

void TfmMain::fitMinimumSizeToScreen()
{
    // Long captions (a catalog may hold any text) must not make the window wider or higher than
    // the screen: its controls then share what the screen has.
    const QRect avail = AvailableAreaFor(geometry());
    if (avail.width() <= 0 || avail.height() <= 0)
        return;
    const QSize needed = QMainWindow::minimumSizeHint();
    const QSize capped = needed.boundedTo((avail.size() - frameExtent()).expandedTo(QSize(1, 1)));
    if (capped != needed) {
        setMinimumSize(capped);
        FMinimumCapped = true;
    } else if (FMinimumCapped) {
        // The layout's own smallest size applies again.
        setMinimumSize(0, 0);
        FMinimumCapped = false;
        if (layout())
            layout()->invalidate();
    }
}

void TfmMain::restoreGeometryClamped()
{
    TStorage &store = ProductSettings();
    const int top = store.ReadInteger(S("formtop"), y());
    const int left = store.ReadInteger(S("formleft"), x());
    const int width = store.ReadInteger(S("formwidth"), this->width());
    const int height = store.ReadInteger(S("formheight"), this->height());

    // A stored position from another screen layout must not put the window out of reach.
    fitMinimumSizeToScreen();
    const QRect r = OnScreen(QRect(left, top, width, height), frameExtent());
    move(r.topLeft());
    resize(r.size());
}

void TfmMain::FormDestroy()
{
    if (TranslatorInstance())
        TranslatorInstance()->RemoveForm(this);
    ClearListView();
    LoadList.clear();
    FMappedAccounts.clear();
    FMemorizedAccounts.clear();
    FMemorizedAccountMapping.clear();
}

void TfmMain::connectSignals()
{
    connectHiddenCommands();
    // Menus.
    connect(ui->mnLoad, &QAction::triggered, this, [this] { RunGuarded([this] { ui->btReadFile->click(); }); });
    connect(ui->mnSave, &QAction::triggered, this, [this] { RunGuarded([this] { ui->btSave->click(); }); });
    connect(ui->mnExit, &QAction::triggered, this, [this] { RunGuarded([this] { mnExitClick(); }); });
    connect(ui->OpenMappingFolder1, &QAction::triggered, this, [this] { RunGuarded([this] { OpenMappingFolder1Click(); }); });
    connect(ui->mnOnlineHelp, &QAction::triggered, this, [this] { RunGuarded([this] { mnOnlineHelpClick(); }); });
    connect(ui->mnCheckForUpdates, &QAction::triggered, this, [this] { RunGuarded([this] { mnCheckForUpdatesClick(); }); });
    connect(ui->mnAbout, &QAction::triggered, this, [this] { RunGuarded([this] { mnAboutClick(); }); });
    connect(ui->mnLanguage, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { mnLanguageClick(); }); });
    connect(ui->mnAddEditTranslation, &QAction::triggered, this, [this] { RunGuarded([this] { mnAddEditTranslationClick(); }); });
    connect(ui->Submitselectedtranslation1, &QAction::triggered, this,
            [this] { RunGuarded([this] { Submitselectedtranslation1Click(); }); });
    ui->mnAddEditTranslation->setProperty("tag", 1);
    ui->Submitselectedtranslation1->setProperty("tag", 1);

    // File box and buttons.
    connect(ui->btReadFile, &QPushButton::clicked, this, [this] { RunGuarded([this] { btReadFileClick(); }); });
    connect(ui->btSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSaveClick(); }); });
    ui->edFileName->installEventFilter(this);
    connect(ui->edFileName, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { edFileNameKeyPress(); }); });
    connect(ui->cbInputDateFormat, &QComboBox::activated, this, [this] { RunGuarded([this] { cbInputDateFormatChange(); }); });

    // Review grid.
    QHeaderView *header = ui->lvImport->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        RunGuarded([this, column] {
            const Qt::SortOrder order = FGrid->ColumnClicked(column);
            ui->lvImport->header()->setSortIndicator(column, order);
        });
    });
    connect(ui->lvImport, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        RunGuarded([this, index] { lvImportItemDblClick(index.row()); });
    });
    connect(ui->lvImport->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui->paSelected->setVisible(ui->lvImport->selectionModel()->hasSelection()); });
    ui->paSelected->setVisible(false);
    // A rebuild puts the rows back in Row # order and drops the selection without a signal of
    // the selection's own: the header's arrow and "Selected:" follow it.
    // A row that cannot be checked says why on the help line when the user tries.
    connect(FGrid, &ReviewGridModel::CheckRefused, this, [this](int row) {
        const QString why = ReviewGridModel::UncheckableText(FGrid->TransactionAt(row));
        if (!why.isEmpty())
            SetHint(why, true);
    });
    connect(FGrid, &QAbstractItemModel::modelReset, this, [this] {
        ui->lvImport->header()->setSortIndicator(FGrid->SortColumn(), FGrid->SortOrder());
        ui->paSelected->setVisible(ui->lvImport->selectionModel()->hasSelection());
    });
    ui->SelectedCheck->setProperty("tag", 0);
    ui->SelectedUncheck->setProperty("tag", 1);
    ui->SelectedChangeSign->setProperty("tag", 2);
    for (QPushButton *b : {ui->SelectedCheck, ui->SelectedUncheck, ui->SelectedChangeSign}) {
        connect(b, &QPushButton::clicked, this, [this, b] { RunGuarded([this, b] { SelectedCheckClick(b->property("tag").toInt()); }); });
    }
    ui->lvImport->installEventFilter(this);
    ui->lvImport->viewport()->installEventFilter(this);
    // The grid's tooltips are its own (eventFilter): a row can say why it is not converted.
    ui->lvImport->viewport()->setProperty(OwnToolTipProperty, true);
    ui->lvImport->viewport()->setMouseTracking(true);
    ui->meFileSource->viewport()->installEventFilter(this);
    ui->CSVView->viewport()->installEventFilter(this);
    ui->CSVView->viewport()->setMouseTracking(true);
    connect(ui->pcMain, &QTabWidget::currentChanged, this, [this] {
        gridundermouse = nullptr;
        if (ui->meFileSource->isVisible())
            fillRawView();
    });
    connect(ui->pcSource, &QTabWidget::currentChanged, this, [this] {
        gridundermouse = nullptr;
        if (ui->meFileSource->isVisible())
            fillRawView();
    });

    for (QAbstractSpinBox *box : findChildren<QAbstractSpinBox *>())
        WheelOnlyWithFocus(box);
    for (QComboBox *box : findChildren<QComboBox *>())
        WheelOnlyWithFocus(box);

    // Boxes that refresh the grid: user-only signals, so that restoring a value never reacts.
    connect(ui->ShowDates, &QComboBox::activated, this, [this] { RunGuarded([this] { ShowDatesChange(); }); });
    ui->edYear->setKeyboardTracking(false);
    connect(ui->edYear, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { edYearChange(); }); });
    for (QCheckBox *box : {ui->DuplicatePayeeMemo, ui->SwitchPayeeMemo, ui->DuplicateMemoPayee, ui->AllowEmptyName})
        connect(box, &QCheckBox::clicked, this, [this] { RunGuarded([this] { DuplicatePayeeMemoClick(); }); });
    connect(ui->ckNoBodyDetection, &QCheckBox::clicked, this, [this] { RunGuarded([this] { ckNoBodyDetectionClick(); }); });
    connect(ui->cbTarget, &QComboBox::activated, this, [this] { RunGuarded([this] { cbTargetChange(); }); });

    // Mapping grids: leaving one refills the grid's rows.
    for (NameValueGrid *grid : {ui->PayeeMapping, ui->PayeeCategoryMapping, ui->CategoryMapping})
        connect(grid, &NameValueGrid::gridExited, this, [this] { RunGuarded([this] { PayeeMappingExit(); }); });

    connectCsvSignals();
    connectOutputDates();
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shown, the window gets its frame: frame and all stay on the screen. A window manager adds
    // the frame only after the window appears; the place is then made good at the first move or
    // resize that comes with it.
    FPlaceAwaitsFrame = true;
    placeOnScreenWhenFramed();
    if (FFirstTime && !FIdleScheduled) {
        FIdleScheduled = true;
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { ApplicationEvents1Idle(); }); });
    }
}

void TfmMain::placeOnScreenWhenFramed()
{
    if (!FPlaceAwaitsFrame || isMaximized() || isFullScreen() || frameExtent() == QSize(0, 0))
        return;
    FPlaceAwaitsFrame = false;
    fitMinimumSizeToScreen();
    const QRect place = OnScreen(QRect(x(), y(), width(), height()), frameExtent());
    if (place != QRect(x(), y(), width(), height())) {
        move(place.topLeft());
        resize(place.size());
    }
}

void TfmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FTag = 1;
    placeOnScreenWhenFramed();
}

void TfmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    placeOnScreenWhenFramed();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    if (FLoading) {
        // A read in progress pumps messages; the window stays until it ends.
        event->ignore();
        return;
    }
    RunGuarded([this] { FormCloseQuery(); });
    event->accept();
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->laQIFDateFormatSample) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            fitDateSample();
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ui->edFileName) {
        if (event->type() == QEvent::FocusIn)
            RunGuarded([this] { edFileNameEnter(); });
        else if (event->type() == QEvent::FocusOut)
            RunGuarded([this] { edFileNameExit(); });
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ui->lvImport && event->type() == QEvent::KeyPress) {
        // Space toggles every selected row, not only the current one as the view would.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            RunGuarded([this] { ToggleSelectedChecks(); });
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ui->lvImport->viewport() && event->type() == QEvent::ToolTip) {
        // A row that says why it is not converted (an amount that cannot be read, a sign the file
        // keeps) shows that reason; elsewhere the grid's help shows, as for any control, and the
        // help line follows the grid either way.
        const auto *help = static_cast<QHelpEvent *>(event);
        QString text;
        try {
            text = ApplicationEvents1ShowHint(HintControlName(ui->lvImport->viewport()));
        } catch (...) {
            text.clear();
        }
        const QModelIndex index = ui->lvImport->indexAt(help->pos());
        const QString own = index.isValid() ? FGrid->data(index, Qt::ToolTipRole).toString() : QString();
        if (!own.isEmpty())
            text = own;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), TApplicationHints::TooltipMarkup(text), ui->lvImport->viewport(),
                               QRect(), HintDisplayMs);
        return true;
    }
    QAbstractScrollArea *area = nullptr;
    if (watched == ui->lvImport->viewport())
        area = ui->lvImport;
    else if (watched == ui->meFileSource->viewport())
        area = ui->meFileSource;
    else if (watched == ui->CSVView->viewport())
        area = ui->CSVView;
    if (area) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            gridundermouse = area;
        if (event->type() == QEvent::Wheel && gridundermouse) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const int dy = wheel->angleDelta().y();
            if (dy != 0) {
                // One line per notch in either direction, whatever the wheel's delta.
                auto *target = static_cast<QAbstractScrollArea *>(gridundermouse);
                target->verticalScrollBar()->triggerAction(dy < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                   : QAbstractSlider::SliderSingleStepSub);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::ApplicationEvents1Idle()
{
    if (!FFirstTime)
        return;
    FFirstTime = false;
    if (FFirstTimeRun)
        TConverterFirstNotice::Show();
    const QString text = ui->edFileName->text();
    if (text.isEmpty() || FileNameIsPlaceholder())
        ui->btReadFile->click();
}

// ---------------------------------------------------------------------------------------
// Close query: the options written back
// ---------------------------------------------------------------------------------------

QString TfmMain::saveDialogPath() const
{
    // The full path of the last save, so the save folder is remembered too.
    const QString name = FSaveDialog.fileName;
    if (name.isEmpty() || QFileInfo(name).isAbsolute() || FSaveDialog.initialFolder.isEmpty())
        return name;
    return QDir(FSaveDialog.initialFolder).filePath(name);
}

void TfmMain::FormCloseQuery()
{
    // A mapping still being typed is kept, as if Enter had been pressed.
    ApplyMappingEdits();
    TStorage &store = ProductSettings();
    store.WriteString(S("inputdateformat"), ui->cbInputDateFormat->currentText());
    if (!ui->edFileName->text().isEmpty())
        store.WriteString(S("loadpath"), ui->edFileName->text());
    if (!FSaveDialog.fileName.isEmpty())
        store.WriteString(S("savepath"), saveDialogPath());
    store.WriteBoolean(S("OpenAfterSave"), ui->ckOpenAfterSave->isChecked());
    store.WriteBoolean(S("payeememoduplicate"), ui->DuplicatePayeeMemo->isChecked());
    // A date format the writer cannot honour is never remembered: the last good one stays. Nor is
    // a target's fixed format: the user's own is.
    store.WriteStringList(S("DateFormatList"), AcceptedOutputDateFormats());
    if (!UserOutputDateFormat().isEmpty())
        store.WriteString(S("DateFormat"), UserOutputDateFormat());
    store.WriteBoolean(S("MarkAllCleared"), ui->ckMarkAllCleared->isChecked());
    store.WriteString(S("FileTarget"), ui->cbTarget->currentText());
    store.WriteString(S("qifoutputencoding"), ui->QIFOutputEncoding->currentText());
    store.WriteInteger(S("qifoutputdecimals"), ui->edQIFDecimalAmounts->value());
    store.WriteInteger(S("qifoutputsharedecimals"), ui->edQIFDecimalShares->value());
    store.WriteBoolean(S("qifoutputdecimalseparator"), ui->rbQIFOutComma->isChecked());
    store.WriteString(S("inputdateformat"), ui->cbInputDateFormat->currentText());
    // Only a place on the screen is remembered.
    const QRect place = OnScreen(QRect(x(), y(), width(), height()), frameExtent());
    store.WriteInteger(S("formtop"), place.top());
    store.WriteInteger(S("formleft"), place.left());
    store.WriteInteger(S("formwidth"), place.width());
    store.WriteInteger(S("formheight"), place.height());
    store.WriteBoolean(S("Maximized"), isMaximized());
    if (ui->cbProfiles->currentIndex() <= 0)
        store.DeleteValue(S("CurrentProfile"));
    else
        store.WriteString(S("CurrentProfile"), ui->cbProfiles->currentText());
    store.WriteBoolean(S("nobodydetection"), ui->ckNoBodyDetection->isChecked());
    store.WriteInteger(S("creditcardswitch"), creditCardSwitch());
    store.WriteBoolean(S("switchpayeedescription"), ui->SwitchPayeeMemo->isChecked());
    MappingCleanup(ui->PayeeMapping);
    MappingCleanup(ui->PayeeCategoryMapping);
    MappingCleanup(ui->CategoryMapping);
    store.WriteStringList(S("payeemapping"), ui->PayeeMapping->Strings());
    store.WriteStringList(S("payeecategorymapping"), ui->PayeeCategoryMapping->Strings());
    store.WriteStringList(S("categorymapping"), ui->CategoryMapping->Strings());
    store.WriteInteger(S("PayeeMapping.height"), ui->PayeeMapping->height());
    store.WriteInteger(S("CategoryMapping.height"), ui->CategoryMapping->height());
    store.WriteStringList(S("memorizedaccountnames"), FMemorizedAccounts);
    store.WriteStringList(S("AccountMapping"), FMemorizedAccountMapping);
    store.WriteString(S("showdates"), ui->ShowDates->currentText());
    // Every write above went to disk at once, or stayed pending when it could not: the user hears
    // of it before the window and what it holds are gone.
    if (!store.Flush())
        AppMessageBox(QStringLiteral("The settings could not be saved to %1: %2.\n"
                                     "The options, mappings and target chosen in this session will not be there "
                                     "at the next start.")
                          .arg(store.FileName(), store.WriteProblem()),
                      MsgBox::Ok | MsgBox::IconWarning);
}

// ---------------------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------------------

void TfmMain::NoteInputFailure(const QString &fileName)
{
    Q_UNUSED(fileName);
    ++FQuietFailures;
}

QString TfmMain::ShownFileName(const QString &name)
{
    return isCommandLineQuiet() ? OneLineText(name) : name;
}

void TfmMain::QuietFailure(const QString &text)
{
    ++FQuietFailures;
    AppMessageBox(text, MsgBox::Ok | MsgBox::IconError);
}

namespace {

// Why a named input cannot be read as a statement file; empty when it names a regular file.
// shown is the name as the message shows it.
QString InputFileProblem(const QString &name, const QString &shown)
{
    const QFileInfo info(name);
    if (!info.exists())
        return QStringLiteral("File not found: %1").arg(shown);
    if (info.isDir())
        return QStringLiteral("%1: a folder, not a statement file").arg(shown);
    if (!info.isFile())
        return QStringLiteral("%1: not a regular file").arg(shown);
    return QString();
}

} // namespace

bool TfmMain::LoadFromCommandLine()
{
    const QStringList &arguments = CommandLineArguments();
    qsizetype n = (SetupStepFailed() || arguments.isEmpty()) ? 0 : arguments.size();
    bool quiet = false;
    QString output;
    if (n >= 2 && LowerFileExt(arguments.at(n - 1)) == S(".qif")) {
        output = arguments.at(n - 1);
        --n;
        quiet = true;
    }
    if (!quiet) {
        BeginLoadingBatch();
        try {
            for (qsizetype i = 0; i < n; ++i) {
                const QString &name = arguments.at(i);
                if (QFileInfo(name).isFile()) {
                    ui->edFileName->setText(name);
                    edFileNameEnter();
                    LoadAndShowFile(name);
                }
            }
        } catch (...) {
            FLoadingBatch = false;
            ShowLoadNotes(false);
            throw;
        }
        EndLoadingBatch();
        ShowLoadNotes(false);
        return false;
    }

    // A quiet conversion writes its output only when every input was read completely; whatever
    // goes wrong is told on stderr, one line each, and the output path is left as it was.
    // The output is checked before anything is read: it is none of the inputs under any name,
    // and nothing but a regular file is replaced.
    FQuietDone = true;
    for (qsizetype i = 0; i < n; ++i) {
        if (SameExistingFile(arguments.at(i), output)) {
            QuietFailure(QStringLiteral("%1: the output is also an input, which its conversion would replace")
                             .arg(ShownFileName(output)));
            return true;
        }
    }
    if (RefuseOutputTarget(output)) {
        ++FQuietFailures;
        return true;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QString &name = arguments.at(i);
        const QString problem = InputFileProblem(name, ShownFileName(name));
        if (!problem.isEmpty()) {
            QuietFailure(problem);
            continue;
        }
        ui->edFileName->setText(name);
        edFileNameEnter();
        try {
            LoadAndShowFile(name);
        } catch (const std::bad_alloc &) {
            QuietFailure(QStringLiteral("Not enough memory to read the file %1").arg(ShownFileName(name)));
        }
    }
    // The grids are made once for all the files: work per file that grows with what was loaded
    // before would make a run of many files grow with their square.
    RefreshAfterLoading();
    if (FQuietFailures > 0) {
        AppMessageBox(QStringLiteral("Nothing was written to %1").arg(ShownFileName(output)),
                      MsgBox::Ok | MsgBox::IconError);
        return true;
    }
    QList<TParsedTransaction *> list = PrepareTransactionList();
    FQuietOutputWritten = SaveQIFFile(output, list);
    return true;
}

// ---------------------------------------------------------------------------------------
// Menu commands
// ---------------------------------------------------------------------------------------

void TfmMain::mnExitClick()
{
    close();
}

void TfmMain::OpenMappingFolder1Click()
{
    ShellOpenOrSay(FProfilesFolder);
}

void TfmMain::mnOnlineHelpClick()
{
    ShellOpenOrSay(AppObject().ManualURL);
}

void TfmMain::mnCheckForUpdatesClick()
{
    CheckForUpdatesNow(false);
}

void TfmMain::mnAboutClick()
{
    TfmAbout::ShowForm(S("Corvatel"), AppVersionText(), AppObject().ProductURL, 2008);
}

void TfmMain::mnLanguageClick()
{
    TMirvaneTranslator *translator = TranslatorInstance();
    for (QAction *action : ui->mnLanguage->actions()) {
        if (action->property(kLanguageEntry).toBool()) {
            ui->mnLanguage->removeAction(action);
            delete action;
        }
    }
    struct Entry {
        QString code;
        QString caption;
    };
    QList<Entry> entries;
    for (const quint32 locale : LocaleInfo::SupportedLocales()) {
        TMyLocaleInfo info = TMirvaneTranslator::GetMyLocaleInfo(locale, true);
        if (!translator->IsTranslationAvailable(info.CountryLanguage)) {
            info = TMirvaneTranslator::GetMyLocaleInfo(locale, false);
            if (!translator->IsTranslationAvailable(info.CountryLanguage))
                continue;
        }
        const bool seen = std::any_of(entries.cbegin(), entries.cend(),
                                      [&](const Entry &e) { return e.caption == info.Caption; });
        if (!seen)
            entries.append({info.CountryLanguage, info.Caption});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return QString::localeAwareCompare(a.caption.toLower(), b.caption.toLower()) < 0;
    });
    for (const Entry &e : entries) {
        auto *action = new QAction(e.caption, ui->mnLanguage);
        action->setProperty(kLanguageEntry, true);
        action->setProperty("tag", 0);
        action->setData(e.code);
        action->setStatusTip(e.code);
        action->setCheckable(true);
        action->setChecked(e.code.compare(translator->Language(), Qt::CaseInsensitive) == 0);
        const QString code = e.code;
        connect(action, &QAction::triggered, this, [this, code] { RunGuarded([this, code] { LanguageItemClick(code); }); });
        ui->mnLanguage->addAction(action);
    }
    ui->Submitselectedtranslation1->setEnabled(translator->GetTranslationType(translator->Language()) == tlftFile);
}

void TfmMain::LanguageItemClick(const QString &code)
{
    TMirvaneTranslator *translator = TranslatorInstance();
    if (code == translator->Language())
        return;
    translator->SetLanguage(code);
    ProductSettings().WriteString(S("language"), translator->Language());
}

void TfmMain::mnAddEditTranslationClick()
{
    TMirvaneTranslator *translator = TranslatorInstance();
    const QString result =
        TfmSelfTranslate::ShowSelfTranslate(translator->Language(), S("Corvatel"), AppVersionText(), AppObject().ProductURL);
    if (!result.isEmpty())
        translator->SetLanguage(result);
}

void TfmMain::Submitselectedtranslation1Click()
{
    TMirvaneTranslator *translator = TranslatorInstance();
    TfmSelfTranslate::SendLanguageFile(translator->Language(), translator->GetFileName(translator->Language(), QString()),
                                       S("Corvatel"), AppVersionText(), AppObject().ProductURL);
}

// ---------------------------------------------------------------------------------------
// Texts by id
// ---------------------------------------------------------------------------------------

void TfmMain::Translate(quint16 iKey, const QString &value)
{
    const int id = iKey;
    if (SetCaptionByTextId(id, value)) {
        if (id == 10071)
            ui->laOFXBankID->setText(value + QLatin1Char(':'));
        return;
    }
    const int message = MainMessageIndexOfId(id);
    if (message >= 0) {
        // The file box showing its prompt shows the prompt of the new language, not the old one
        // as if it were a name.
        const bool prompt = message == MainMsg::FileNamePlaceholder && FileNameIsPlaceholder();
        SetMainMessage(message, id == 10421 ? QLatin1Char('[') + value + QLatin1Char(']') : value);
        if (prompt)
            ui->edFileName->setText(MainMessage(MainMsg::FileNamePlaceholder));
        if (id == 10015) {
            // The tab keeps the count it shows after a load.
            const QString count = FLoadingCount >= 0 ? QStringLiteral(" (%1)").arg(FLoadingCount) : QString();
            ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsGrid), value + count);
        }
        return;
    }
    if (id >= 10439 && id <= 10460) {
        SetHintText(2 + (id - 10439), value);
        return;
    }
    auto tabText = [](QTabWidget *tabs, QWidget *page, const QString &text) { tabs->setTabText(tabs->indexOf(page), text); };
    switch (id) {
    case 10003: ui->btReadFile->setText(value); break;
    case 10016: tabText(ui->pcMain, ui->tsSource, value); break;
    case 10029: ui->mnFile->setTitle(value); break;
    case 10030: ui->mnLoad->setText(value); break;
    case 10031: ui->mnSave->setText(value); break;
    case 10032: ui->mnExit->setText(value); break;
    case 10033: ui->mnEdit->setTitle(value); break;
    case 10036: ui->mnLanguage->setTitle(value); break;
    case 10037: ui->mnAddEditTranslation->setText(value); break;
    case 10038:
        ui->mnHelp->setTitle(value);
        ui->btHint->setText(value);
        break;
    case 10039: ui->mnAbout->setText(value); break;
    case 10040: ui->mnOnlineHelp->setText(value); break;
    case 10043: FOpenDialog.title = value; break;
    case 10044: FSaveDialog.title = value; break;
    case 10046: ui->mnCheckForUpdates->setText(value); break;
    case 10048: ui->Submitselectedtranslation1->setText(value); break;
    case 10066: updateOpenDialogFilter(value); break;
    case 10084: ui->ckOpenAfterSave->setText(value); break;
    case 10100: tabText(ui->pcSource, ui->tsSourceTableView, value); break;
    case 10101: tabText(ui->pcSource, ui->tsSourceRawView, value); break;
    case 10205: ui->SelectedChangeSign->setText(value); break;
    case 10207: ui->btReviewMapping->setText(value); break;
    case 10208: ui->btPasteFromClipboard->setText(value); break;
    case 10402: ui->rgCreditCardSwitch->setTitle(value); break;
    case 10403: ui->rbCreditCardNegative->setText(value); break;
    case 10404: ui->rbCreditCardPositive->setText(value); break;
    case 10405: ui->rgFieldSeparator->setTitle(value); break;
    case 10406: ui->rbFieldSeparatorAuto->setText(value); break;
    case 10407: ui->rbFieldSeparatorComma->setText(value); break;
    case 10408: ui->rbFieldSeparatorSemicolon->setText(value); break;
    case 10409: ui->rbFieldSeparatorTab->setText(value); break;
    case 10410: tabText(ui->pcMain, ui->tsIssues, value); break;
    case 10411: tabText(ui->pcMain, ui->tsPayeeMapping, value); break;
    case 10412: ui->laTarget1->setText(value); break;
    case 10413: ui->btLookUpINTUBID->setText(value); break;
    case 10414: ui->grQIFOutDecimals->setTitle(value); break;
    case 10415: ui->rbQIFOutDot->setText(value); break;
    case 10416: ui->rbQIFOutComma->setText(value); break;
    case 10417: ui->laQIFAmountFormat->setText(value); break;
    case 10418: ui->laQIFSharesFormat->setText(value); break;
    case 10419: ui->ckNoBodyDetection->setText(value); break;
    case 10420: ui->laOFXBranchID->setText(value); break;
    case 10422: ui->laCSVDateFormat->setText(value); break;
    case 10423: ui->laDefaultYear->setText(value); break;
    case 10432: ui->laBalance->setText(value); break;
    case 10433: ui->laOFXDefaultCurrency->setText(value); break;
    case 10434: ui->DuplicatePayeeMemo->setText(value); break;
    case 10435: ui->ckDeterministicReference->setText(value); break;
    case 10436: ui->btSave->setText(value); break;
    case 10437: ui->OpenMappingFolder1->setText(value); break;
    case 10438:
        // The QIF panel's encoding label carries the same caption.
        ui->laOFXEncoding->setText(value);
        ui->laQIFEncoding->setText(value);
        break;
    case 10461: SetHintText(DefaultHintIndex, value); break;
    default: break;
    }
}

void TfmMain::PostTranslate()
{
    PopulateColumnHeader();
    RefreshHint();
    fitMinimumSizeToScreen();
}
