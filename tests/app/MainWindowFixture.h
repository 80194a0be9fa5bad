#pragma once
// Shared pieces of the main-window tests: a temporary home with its settings folder, a local
// HTTP server standing in for the maker's install-notice service, recorded services and a
// recorded first-run notice, and a clean process-wide state around every test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QTabWidget>

#include <memory>
#include <ostream>

#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/dates/RegionalSettings.h"
#include "platform/IniFile.h"
#include "app/mainwindow/MainMessages.h"
#include "app/mapping/NameValueGrid.h"
#include "tests/app/HomeRedirect.h"
#include "tests/support/LocalHttpServer.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/model/ParsedTransaction.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "app/reviewgrid/ParsedTransactionView.h"
#include "platform/Registry.h"
#include "app/application/ProductDefinition.h"
#include "app/notices/FirstRunNotice.h"
#include "app/mainwindow/MainWindow.h"
#include "app/notices/InstallNotice.h"
#include "app/services/RecordingServices.h"
#include "app/application/SettingsStores.h"
#include "localization/Translator.h"
#include "app/hints/HintHelper.h"
#include "localization/SelfTranslate.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "[" << l.join(QStringLiteral(", ")).toStdString() << "]";
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

// The maker's install-notice service on 127.0.0.1: records each complete request and answers
// "OK" with status 200, or "fail" with another status.
class NoticeServer : public LocalHttpServer
{
public:
    explicit NoticeServer(int status = 200) : LocalHttpServer(status, status == 200 ? "OK" : "fail") {}
};

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        config = home.path() + QStringLiteral("/config/");
        redirect.Point(home.path(), config);
        QDir().mkpath(config);
        settingsFolder = config + QStringLiteral("Vantorelle/");
        productIni = settingsFolder + QStringLiteral("Corvatel.ini");

        ResetAll();
        Clock::SetFixed(EncodeDate(2024, 6, 15) + 0.5);
        // Month first, as in the United States, whatever the machine's region: the readers' order
        // and "Input Dates:" start from it. A test of another region sets it itself (UseRegion).
        RegionalSettings::set(RegionalSettings::enUS());
        TDateHelper::Reset();
        BusinessModel::SetServiceBase(server.base());
        SetFormPostTimeoutMs(3000);
        services = std::make_unique<RecordingServices>();
        previousServices = AppServices::setCurrent(services.get());
        TConverterFirstNotice::SetExecHook([this](QDialog &dialog) {
            ++noticesShown;
            noticeSize = dialog.size();
            return 1;
        });
    }
    void TearDown() override
    {
        window.reset();
        TConverterFirstNotice::SetExecHook({});
        AppServices::setCurrent(previousServices);
        BusinessModel::SetServiceBase(QString());
        SetFormPostTimeoutMs(15000);
        ResetAll();
        Clock::Reset();
        RegionalSettings::resetFromSystem();
        TDateHelper::Reset();
        redirect.Restore();
    }
    void ResetAll()
    {
        SetCommandLineArguments({});
        SetSetupStepFailed(false);
        FreeProcessWideLists();
        ResetTranslator();
        ResetSettingsStores();
        Registry::ClearTestValues();
        ResetMainMessages();
        ResetCaptionTexts();
        ResetHintTexts();
        ResetEditorMessages();
        TParsedTransactionView::ResetFormats();
    }

    // The regional settings of a locale ("en_GB": day first), for the window opened next.
    static void UseRegion(const char *locale)
    {
        RegionalSettings::set(RegionalSettings::fromLocale(QLocale(QString::fromLatin1(locale))));
        TDateHelper::Reset();
    }

    // Writes the product store before the window exists (section "main").
    void Store(const QList<QPair<QString, QString>> &values)
    {
        QDir().mkpath(settingsFolder);
        IniFile ini(productIni);
        for (const auto &v : values)
            ini.writeString(QStringLiteral("main"), v.first, v.second);
    }
    // A second start: "installed" present.
    void MarkInstalled() { Store({{QStringLiteral("installed"), QStringLiteral("45000")}}); }

    TfmMain &Open(const QStringList &arguments = {})
    {
        SetCommandLineArguments(arguments);
        window = std::make_unique<TfmMain>();
        return *window;
    }
    // A start after the first one: no first-run notice in the way.
    TfmMain &OpenInstalled()
    {
        MarkInstalled();
        return Open();
    }
    // Files chosen in the open dialog behind "Browse".
    void LoadFromDialog(const QStringList &files)
    {
        services->queueOpenFiles(files);
        Find<QPushButton>("btReadFile")->click();
    }
    // The grid's tab caption, "Transactions (N)".
    QString TabText()
    {
        auto *tabs = Find<QTabWidget>("pcMain");
        return tabs->tabText(tabs->indexOf(Find<QWidget>("tsGrid")));
    }
    // Picks the order of "Input Dates:" as the user does.
    void PickInputDates(const char *order)
    {
        auto *box = Find<QComboBox>("cbInputDateFormat");
        const int i = box->findText(QString::fromLatin1(order));
        ASSERT_GE(i, 0) << order;
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // One line a row in display order: "-" in front of an unchecked row, then what describe
    // says of its transaction.
    template <typename Describe>
    static QStringList GridRows(TfmMain &w, Describe describe)
    {
        QStringList rows;
        ReviewGridModel *grid = w.GridModel();
        for (int r = 0; r < grid->rowCount(); ++r)
            rows.append((grid->IsChecked(r) ? QString() : QStringLiteral("-")) + describe(*grid->TransactionAt(r)));
        return rows;
    }
    // Frees the window and the process-wide state as the program's end does, so the next Open
    // is a fresh start.
    void Restart()
    {
        window.reset();
        FreeProcessWideLists();
        ResetTranslator();
        ResetSettingsStores();
    }
    // Convert in the window, its save dialog answered with "out.qif" in home: the bytes written
    // (empty when no file was).
    QByteArray ConvertInWindow()
    {
        const QString out = home.path() + QStringLiteral("/out.qif");
        services->queueSaveFile(out);
        Find<QPushButton>("btSave")->click();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    IniFile Product() const { return IniFile(productIni); }
    QString Stored(const QString &key) const { return Product().readString(QStringLiteral("main"), key); }

    template <typename T> T *Find(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The built program, empty when it is not built.
    static QString BuiltProgram()
    {
        const QString program = QStringLiteral(CORVATEL_BINARY_DIR) + QStringLiteral("/corvatel");
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    // Runs the built program as a user does, without a display, on this test's home and
    // settings, and waits for its end.
    void RunProgram(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(BuiltProgram(), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
    }
    // The caption a control shows: a menu's title, an action's or button's or label's text, a
    // group's title, a tab page's tab text.
    QString CaptionOf(const char *name) const
    {
        QObject *o = window->findChild<QObject *>(QString::fromLatin1(name));
        if (auto *menu = qobject_cast<QMenu *>(o))
            return menu->title();
        if (auto *action = qobject_cast<QAction *>(o))
            return action->text();
        if (auto *button = qobject_cast<QAbstractButton *>(o))
            return button->text();
        if (auto *label = qobject_cast<QLabel *>(o))
            return label->text();
        if (auto *group = qobject_cast<QGroupBox *>(o))
            return group->title();
        if (auto *page = qobject_cast<QWidget *>(o)) {
            for (QWidget *p = page->parentWidget(); p; p = p->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(p))
                    return tabs->tabText(tabs->indexOf(page));
        }
        ADD_FAILURE() << "no control " << name;
        return QString();
    }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QTemporaryDir home;
    HomeRedirect redirect;
    QString config, settingsFolder, productIni;
    NoticeServer server;
    std::unique_ptr<RecordingServices> services;
    AppServices *previousServices = nullptr;
    std::unique_ptr<TfmMain> window;
    int noticesShown = 0;
    QSize noticeSize;
};

// Two small bank statements (QIF).
inline QByteArray SmallQif()
{
    return "!Type:Bank\r\nD03/05/2024\r\nT-12.50\r\nPACME Store\r\nLGroceries\r\n^\r\n"
           "D12/31/2023\r\nT100.00\r\nPEmployer\r\nLSalary\r\n^\r\n";
}
