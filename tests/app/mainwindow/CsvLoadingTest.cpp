// The main window's CSV path: loading with a detected or saved profile, the profile list, and
// "Review Mapping" driven through the mapping dialog's exec hook.

#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>

#include "app/csvmapping/CSVMapper.h"
#include "core/csv/CSVConfig.h"

namespace {

const QString Statement = QStringLiteral("Date,Description,Amount,Balance\r\n"
                                         "01/03/2024,COFFEE SHOP,-4.50,995.50\r\n"
                                         "01/05/2024,PAYROLL,2500.00,3495.50\r\n"
                                         "01/09/2024,GROCERY,-86.25,3409.25\r\n");

class CsvLoadingTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MarkInstalled();
    }
    void TearDown() override
    {
        TfmCSVMapper::SetExecHook(nullptr);
        MainWindowFixture::TearDown();
    }

    void WriteProfile(TfmMain &w, const QString &name, const QStringList &lines)
    {
        QFile f(w.ProfilesFolder() + name + QStringLiteral(".csvmap"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    QStringList ProfileNames()
    {
        QStringList names;
        auto *box = Find<QComboBox>("cbProfiles");
        for (int i = 0; i < box->count(); ++i)
            names.append(box->itemText(i));
        return names;
    }
};

TEST_F(CsvLoadingTest, DetectedProfileFillsTheGridAndTheSourceTable)
{
    TfmMain &w = Open();
    EXPECT_FALSE(Find<QPushButton>("btReviewMapping")->isEnabled());
    EXPECT_EQ(w.LoadCSVSource(Statement), 3);
    EXPECT_EQ(w.GridModel()->TransactionCount(), 3);
    auto *view = Find<QTableWidget>("CSVView");
    EXPECT_EQ(view->columnCount(), 4);
    EXPECT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
    EXPECT_EQ(w.CSVProfile().AmountField, QStringLiteral("Amount"));
    EXPECT_EQ(w.CSVLoadList(), QStringList{QStringLiteral("3")});
    EXPECT_TRUE(Find<QPushButton>("btReviewMapping")->isEnabled());
    EXPECT_EQ(Find<QTabWidget>("pcMain")->currentWidget(), Find<QWidget>("tsGrid"));
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(),
              QStringLiteral("The file is loaded and 3 bank or credit card transactions are found."));
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

TEST_F(CsvLoadingTest, NothingFoundShowsTheRawSourceAndSaysSo)
{
    TfmMain &w = Open();
    EXPECT_EQ(w.LoadCSVSource(QStringLiteral("just some words\r\nno columns at all\r\n")), 0);
    EXPECT_EQ(Find<QTabWidget>("pcMain")->currentWidget(), Find<QWidget>("tsSource"));
    EXPECT_EQ(Find<QTabWidget>("pcSource")->currentWidget(), Find<QWidget>("tsSourceRawView"));
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(),
              QStringLiteral("The file is loaded, but no bank or credit card transactions are found."));
    EXPECT_EQ(services->messageTexts(),
              QStringList{QStringLiteral("I could not find any transactions in this file. Please check the source tab.")});
}

TEST_F(CsvLoadingTest, ReviewMappingProposesTheNextFreeName)
{
    TfmMain &w = Open();
    w.LoadCSVSource(Statement);
    QString proposed;
    bool closedMeanwhile = true;
    TfmCSVMapper::SetExecHook([&](TfmCSVMapper &d) {
        proposed = d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->text();
        closedMeanwhile = w.close();
        return int(QDialog::Rejected);
    });
    Find<QPushButton>("btReviewMapping")->click();
    EXPECT_EQ(proposed, QStringLiteral("Mapping1"));
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_FALSE(w.IsLoading());
    WriteProfile(w, QStringLiteral("Mapping1"), {QStringLiteral("DATE=Date")});
    WriteProfile(w, QStringLiteral("Mapping2"), {QStringLiteral("DATE=Date")});
    Find<QPushButton>("btReviewMapping")->click();
    EXPECT_EQ(proposed, QStringLiteral("Mapping3"));
    // Cancelled: nothing saved.
    EXPECT_FALSE(QFileInfo::exists(w.ProfilesFolder() + QStringLiteral("Mapping3.csvmap")));
    EXPECT_TRUE(Stored(QStringLiteral("CurrentProfile")).isEmpty());
}

TEST_F(CsvLoadingTest, SavedProfileIsListedSelectedAndLoadedAgain)
{
    TfmMain &w = Open();
    WriteProfile(w, QStringLiteral("Other"), {QStringLiteral("DATE=Date")});
    w.LoadCSVSource(Statement);
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        // Map the memo to the balance column so that the reload shows the new profile at work.
        for (QLabel *label : d.findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Memo"))
                qobject_cast<QComboBox *>(label->buddy())->setCurrentIndex(4);
        d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->setText(QStringLiteral("Café bank"));
        return int(QDialog::Accepted);
    });
    Find<QPushButton>("btReviewMapping")->click();

    const QString path = w.ProfilesFolder() + QStringLiteral("Café bank.csvmap");
    ASSERT_TRUE(QFileInfo::exists(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("MEMO=Balance\r\n"));
    EXPECT_EQ(Stored(QStringLiteral("CurrentProfile")), QStringLiteral("Café bank"));

    QStringList names = ProfileNames();
    EXPECT_EQ(names.first(), QStringLiteral("[auto]"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Café bank"), QStringLiteral("Other"), QStringLiteral("[auto]")}));
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->currentText(), QStringLiteral("Café bank"));
    EXPECT_EQ(w.CurrentProfileName(), QStringLiteral("Café bank"));
    // Loaded again with the saved profile: one load, the memo from the balance column.
    EXPECT_EQ(w.CSVLoadList(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(w.CSVProfile().MemoField, QStringLiteral("Balance"));
    ASSERT_EQ(w.GridModel()->TransactionCount(), 3);
    EXPECT_EQ(w.GridModel()->Transactions().front()->Memo(), QStringLiteral("995.50"));

    // The next start lists the profiles and selects the remembered one.
    Restart();
    TfmMain &again = Open();
    EXPECT_EQ(again.CurrentProfileName(), QStringLiteral("Café bank"));
}

TEST_F(CsvLoadingTest, ProfileThatFindsNothingGivesWayToDetection)
{
    TfmMain &w = Open();
    WriteProfile(w, QStringLiteral("Wrong"), {QStringLiteral("DATE=Nope"), QStringLiteral("AMOUNT=Nothing"),
                                              QStringLiteral("HASHEADER=1"), QStringLiteral("FIELDSEPARATOR=;")});
    w.UpdateProfileList();
    auto *box = Find<QComboBox>("cbProfiles");
    box->setCurrentIndex(box->findText(QStringLiteral("Wrong")));
    EXPECT_EQ(w.LoadCSVSource(Statement), 3);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_TRUE(w.CurrentProfileName().isEmpty());
    EXPECT_EQ(w.CSVProfile().CFieldSeparator, QChar(','));
    EXPECT_TRUE(services->messageTexts().isEmpty());
}

TEST_F(CsvLoadingTest, ASelectedProfileDeletedBeforeTheFirstLoadGivesWayToDetection)
{
    TfmMain &w = Open();
    WriteProfile(w, QStringLiteral("Gone"), {QStringLiteral("DATE=Date"), QStringLiteral("AMOUNT=Amount")});
    w.UpdateProfileList();
    auto *box = Find<QComboBox>("cbProfiles");
    box->setCurrentIndex(box->findText(QStringLiteral("Gone")));
    ASSERT_TRUE(QFile::remove(w.ProfilesFolder() + QStringLiteral("Gone.csvmap")));

    EXPECT_EQ(w.LoadCSVSource(Statement), 3);
    EXPECT_EQ(w.CSVProfile().DateField, QStringLiteral("Date"));
    EXPECT_EQ(w.CSVProfile().AmountField, QStringLiteral("Amount"));
    const auto &loaded = w.GridModel()->Transactions();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_DOUBLE_EQ(loaded.at(0)->Amount(), -4.50);
    EXPECT_DOUBLE_EQ(loaded.at(1)->Amount(), 2500.00);
    EXPECT_EQ(loaded.at(0)->RawDate(), QStringLiteral("01/03/2024"));
}

TEST_F(CsvLoadingTest, AQuotedDescriptionOverTwoLinesKeepsItsRowAndAmount)
{
    TfmMain &w = Open();
    const QString text = QStringLiteral("Date,Description,Amount,Balance\r\n"
                                        "01/03/2024,\"COFFEE SHOP\r\nMAIN STREET\",-4.50,995.50\r\n"
                                        "01/05/2024,PAYROLL,2500.00,3495.50\r\n");
    EXPECT_EQ(w.LoadCSVSource(text), 2);
    const auto &loaded = w.GridModel()->Transactions();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_DOUBLE_EQ(loaded.at(0)->Amount(), -4.50);
    EXPECT_EQ(loaded.at(0)->Memo(), QStringLiteral("COFFEE SHOP MAIN STREET"));
    EXPECT_DOUBLE_EQ(loaded.at(1)->Amount(), 2500.00);
    auto *view = Find<QTableWidget>("CSVView");
    EXPECT_EQ(view->rowCount(), 2);
    EXPECT_EQ(view->item(0, 2)->text(), QStringLiteral("-4.50"));
}

TEST_F(CsvLoadingTest, ProfileNamesNeverLeaveTheFolder)
{
    TfmMain &w = Open();
    w.LoadCSVSource(Statement);
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->setText(QStringLiteral("../escaped"));
        return int(QDialog::Accepted);
    });
    Find<QPushButton>("btReviewMapping")->click();
    EXPECT_FALSE(QFileInfo::exists(w.ProfilesFolder() + QStringLiteral("../escaped.csvmap")));
    EXPECT_TRUE(Stored(QStringLiteral("CurrentProfile")).isEmpty());
}

TEST_F(CsvLoadingTest, ReloadWithoutSourceTextDoesNothing)
{
    TfmMain &w = Open();
    w.ReloadCSVFile();
    EXPECT_TRUE(w.CSVLoadList().isEmpty());
    EXPECT_EQ(Find<QTableWidget>("CSVView")->rowCount(), 0);
}

TEST_F(CsvLoadingTest, RowsArriveWithoutInputCloseOrSecondLoad)
{
    TfmMain &w = Open();
    bool sawLoading = false, closed = true;
    int secondLoad = -1;
    // A timer fires while the rows arrive (the loader keeps the window painting).
    QTimer::singleShot(0, &w, [&] {
        sawLoading = w.IsLoading();
        closed = w.close();
        secondLoad = w.LoadCSVSource(Statement);
    });
    EXPECT_EQ(w.LoadCSVSource(Statement), 3);
    EXPECT_TRUE(sawLoading);
    EXPECT_FALSE(closed);
    EXPECT_EQ(secondLoad, 0);
    EXPECT_FALSE(w.IsLoading());
    EXPECT_EQ(w.GridModel()->TransactionCount(), 3);
}

// A link at a profile's name (left by another user in a shared settings folder, or a stale one)
// is replaced by the profile, never written through: the profile is saved, and what the link led
// to stays as it was.
TEST_F(CsvLoadingTest, ALinkAtAProfileNameIsReplacedByTheProfile)
{
    TfmMain &w = Open();
    const QString victim = home.path() + QStringLiteral("/victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's");
    }
    const QString path = w.ProfilesFolder() + QStringLiteral("Linked.csvmap");
    ASSERT_TRUE(QFile::link(victim, path));
    w.LoadCSVSource(Statement);
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->setText(QStringLiteral("Linked"));
        return int(QDialog::Accepted);
    });
    Find<QPushButton>("btReviewMapping")->click();

    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("DATE=Date\r\n")) << bytes.constData();
    QFile original(victim);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("someone's"));
    EXPECT_EQ(Stored(QStringLiteral("CurrentProfile")), QStringLiteral("Linked"));
}

} // namespace
