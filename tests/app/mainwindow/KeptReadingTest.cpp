// What the window keeps when a file cannot be read again, what the year box does to a day that
// a year lacks, a save onto a name that differs from ".qif" only in case, a sign flip the written
// file would not show, settings that cannot be written at close, and what the loading says: a
// refused typed name, a file without transactions, several files that could not be read, and
// the order a file's dates proved.

#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

class KeptReading : public MainWindowFixture
{
protected:
    // Payee, amount and date of each row in display order, "-" in front of unchecked rows,
    // "none" for a row without a date.
    static QStringList Rows(TfmMain &w)
    {
        return GridRows(w, [](const TParsedTransaction &T) {
            return T.Payee() + QLatin1Char(' ') + QString::number(T.Amount()) + QLatin1Char(' ') +
                   (T.DateUnreadable() ? QStringLiteral("none") : QDateFromDateTime(T.Date()).toString(Qt::ISODate));
        });
    }
    // The account rows as "label=name", in row order.
    static QStringList AccountRows(TfmMain &w)
    {
        QStringList rows;
        for (int k = 0; k < w.MappedAccounts().size(); ++k) {
            QComboBox *box = w.AccountNameBox(k);
            rows.append(w.MappedAccounts().at(k)->AccountLabel() + QLatin1Char('=') +
                        (box ? box->currentText() : QStringLiteral("(no row)")));
        }
        return rows;
    }
    void TypeAccountName(TfmMain &w, int k, const QString &name)
    {
        QComboBox *box = w.AccountNameBox(k);
        ASSERT_NE(box, nullptr);
        box->setEditText(name); // as typing does: the edit text changes
    }
    QByteArray Convert(const QString &name = QStringLiteral("out.qif"))
    {
        const QString out = home.path() + QLatin1Char('/') + name;
        QFile::remove(out);
        services->queueSaveFile(out);
        Find<QPushButton>("btSave")->click();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QByteArray Record(const QByteArray &date, const QByteArray &amount, const QByteArray &payee)
{
    return "D" + date + "\r\nT" + amount + "\r\nP" + payee + "\r\n^\r\n";
}

QByteArray Account(const QByteArray &name)
{
    return "!Account\r\nN" + name + "\r\nTBank\r\n^\r\n!Type:Bank\r\n";
}

TEST_F(KeptReading, AFileThatCannotBeReadAgainKeepsItsRowsMarksAndAccountNames)
{
    const struct {
        const char *how;
        std::function<void(const QString &)> spoil;
        const char *reason;
    } ways[] = {
        {"moved away", [](const QString &path) { QFile::rename(path, path + QStringLiteral(".moved")); }, "no longer"},
        {"emptied", [this](const QString &) { WriteFile(QStringLiteral("a.qif"), QByteArray()); }, "no transaction"},
        {"now a picture",
         [this](const QString &) { WriteFile(QStringLiteral("a.qif"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)); },
         "no transaction"},
        // The reason names what the reader found, so that the user can mend the file.
        {"damaged since",
         [this](const QString &) {
             WriteFile(QStringLiteral("a.qif"), Account("Savings A") + Record("03/05/2024", "-1", "One") +
                                                    Record("04/06/2024", "-2", "Two") + Record("05/07/2024", "-4", "Four") +
                                                    Record("06/07/2024", "-1.0.0", "Broken"));
         },
         "transaction 4 of the file has an amount that cannot be read (\"T-1.0.0\")"},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        TfmMain &w = OpenInstalled();
        const QString a = WriteFile(QStringLiteral("a.qif"), Account("Savings A") + Record("03/05/2024", "-1", "One") +
                                                                 Record("04/06/2024", "-2", "Two") +
                                                                 Record("05/07/2024", "-4", "Four"));
        const QString b = WriteFile(QStringLiteral("b.qif"), Account("Checking B") +
                                                                 Record("07/08/2024", "-3", "Three") +
                                                                 Record("08/09/2024", "10", "Ten"));
        LoadFromDialog({a, b});
        ASSERT_EQ(TabText(), QStringLiteral("Transactions (5)"));
        ASSERT_EQ(w.MappedAccounts().size(), 2);
        w.GridModel()->SetChecked(1, false);
        w.GridModel()->FlipSign(2);
        w.GridModel()->FlipSign(4);
        TypeAccountName(w, 0, QStringLiteral("Main Acct"));
        TypeAccountName(w, 1, QStringLiteral("Other Acct"));
        const QStringList accounts = AccountRows(w);
        ASSERT_EQ(accounts, (QStringList{"Savings A=Main Acct", "Checking B=Other Acct"}));

        way.spoil(a);
        services->clear();
        PickInputDates("D/M/Y");
        // a.qif keeps its earlier reading (month first); b.qif is read in the order picked.
        EXPECT_EQ(Rows(w), (QStringList{"One -1 2024-03-05", "-Two -2 2024-04-06", "Four 4 2024-05-07",
                                        "Three -3 2024-08-07", "Ten -10 2024-09-08"}));
        EXPECT_EQ(TabText(), QStringLiteral("Transactions (5)"));
        EXPECT_EQ(AccountRows(w), accounts) << "typed names stay with their accounts";
        ASSERT_EQ(services->messageTexts().size(), 1) << services->messageTexts().join(QLatin1Char('\n')).toStdString();
        const QString said = services->messageTexts().at(0);
        EXPECT_TRUE(said.contains(QStringLiteral("a.qif"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("earlier reading"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(way.reason))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("b.qif"))) << said.toStdString();

        // Convert writes what the grid holds checked, each under its own account's name.
        const QByteArray written = Convert();
        const QByteArray body = written.mid(written.indexOf("!Clear:AutoSwitch"));
        EXPECT_EQ(body.count("\r\nP"), 4) << written.toStdString();
        const qsizetype mainAt = body.indexOf("NMain Acct");
        const qsizetype otherAt = body.indexOf("NOther Acct");
        ASSERT_GE(mainAt, 0) << written.toStdString();
        ASSERT_GE(otherAt, 0) << written.toStdString();
        const qsizetype oneAt = body.indexOf("POne"), threeAt = body.indexOf("PThree");
        EXPECT_TRUE(mainAt < oneAt && oneAt < otherAt) << "One is written under Main Acct";
        EXPECT_TRUE(otherAt < threeAt) << "Three is written under Other Acct";
        EXPECT_FALSE(written.contains("PTwo"));

        // Once the file is back, it is read again as any other.
        QFile::remove(a);
        QFile::rename(a + QStringLiteral(".moved"), a);
        if (!QFileInfo(a).isFile() || QFileInfo(a).size() < 20 || QString::fromLatin1(way.how) == u"damaged since")
            WriteFile(QStringLiteral("a.qif"), Account("Savings A") + Record("03/05/2024", "-1", "One") +
                                                   Record("04/06/2024", "-2", "Two") + Record("05/07/2024", "-4", "Four"));
        services->clear();
        PickInputDates("M/D/Y");
        EXPECT_EQ(Rows(w), (QStringList{"One -1 2024-03-05", "-Two -2 2024-04-06", "Four 4 2024-05-07",
                                        "Three -3 2024-07-08", "Ten -10 2024-08-09"}));
        EXPECT_EQ(AccountRows(w), accounts);
        EXPECT_TRUE(services->messageTexts().isEmpty()) << services->messageTexts().join(QLatin1Char('\n')).toStdString();
        Restart();
    }
}

// Read again, an other asset or liability keeps its type in its row as in the file, with the
// type box offering it; so does a type the user picked for it.
TEST_F(KeptReading, AnOtherLiabilityKeepsItsTypeThroughAReadAgain)
{
    TfmMain &w = OpenInstalled();
    const QString loan = WriteFile(QStringLiteral("loan.qif"),
                                   "!Option:AutoSwitch\r\n!Account\r\nNHouse loan\r\nTOth L\r\n^\r\n"
                                   "!Clear:AutoSwitch\r\n!Type:Oth L\r\n" +
                                       Record("03/05/2024", "-1250", "Mortgage") + Record("03/20/2024", "-75", "Interest"));
    const QString bank = WriteFile(QStringLiteral("bank.qif"), Account("Checking") + Record("07/08/2024", "-3", "Three"));
    LoadFromDialog({loan, bank});
    ASSERT_EQ(w.MappedAccounts().size(), 2);
    auto types = [&w] {
        QStringList t;
        for (int k = 0; k < w.MappedAccounts().size(); ++k)
            t.append(w.AccountTypeBox(k)->currentText() + QLatin1Char('/') +
                     w.MappedAccounts().at(k)->FinalAccountRawType());
        return t;
    };
    ASSERT_EQ(types(), (QStringList{"Oth L/Oth L", "Bank/Bank"}));
    // A type remembered for the first row from another account does not change this one's.
    w.MemorizedAccountMapping() = {QStringLiteral("T0=Bank")};
    PickInputDates("D/M/Y");
    EXPECT_EQ(types(), (QStringList{"Oth L/Oth L", "Bank/Bank"}));
    EXPECT_GE(w.AccountTypeBox(0)->findText(QStringLiteral("Oth L")), 0);

    // The user's pick stays through the next read, and the account's own type is still offered.
    w.AccountTypeBox(0)->setCurrentIndex(w.AccountTypeBox(0)->findText(QStringLiteral("CCard")));
    PickInputDates("M/D/Y");
    EXPECT_EQ(types(), (QStringList{"CCard/CCard", "Bank/Bank"}));
    EXPECT_GE(w.AccountTypeBox(0)->findText(QStringLiteral("Oth L")), 0);
    EXPECT_TRUE(Convert().contains("!Type:CCard"));
}

TEST_F(KeptReading, AStatementCutShortSinceKeepsItsWholeEarlierReading)
{
    TfmMain &w = OpenInstalled();
    const QByteArray head = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                            "<CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n"
                            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-5.00<FITID>1<NAME>Coffee</STMTTRN>\r\n";
    const QString ofx = WriteFile(QStringLiteral("bank.ofx"),
                                  head + "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-7.00<FITID>2<NAME>Lunch</STMTTRN>\r\n"
                                         "</BANKTRANLIST><LEDGERBAL><BALAMT>10<DTASOF>20240104</LEDGERBAL></STMTRS>"
                                         "</STMTTRNRS></BANKMSGSRSV1></OFX>\r\n");
    const QString qif = WriteFile(QStringLiteral("b.qif"), "!Type:Bank\r\n" + Record("07/08/2024", "-3", "Three"));
    LoadFromDialog({ofx, qif});
    ASSERT_EQ(TabText(), QStringLiteral("Transactions (3)"));
    w.GridModel()->SetChecked(1, false);
    const QStringList before = GridRows(w, [](const TParsedTransaction &T) { return T.Payee(); });

    WriteFile(QStringLiteral("bank.ofx"), head + "<STMTTRN><TRNTYPE>DEBIT<DTPOS"); // cut short
    services->clear();
    PickInputDates("D/M/Y");
    EXPECT_EQ(GridRows(w, [](const TParsedTransaction &T) { return T.Payee(); }), before);
    ASSERT_EQ(services->messageTexts().size(), 1) << services->messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("bank.ofx")));
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("earlier reading")));
}

TEST_F(KeptReading, TheYearBoxTakesTheTwentyNinthOfFebruaryAwayAndGivesItBack)
{
    TfmMain &w = OpenInstalled();
    auto *year = Find<QSpinBox>("edYear");
    ASSERT_EQ(year->value(), 2024);
    const QString file = WriteFile(QStringLiteral("leap.qif"), "!Type:Bank\r\n" + Record("2/29", "-1", "Leap") +
                                                                  Record("3/5", "-2", "March") +
                                                                  Record("1/2/2022", "-3", "Dated"));
    LoadFromDialog({file});
    ASSERT_EQ(Rows(w), (QStringList{"Leap -1 2024-02-29", "March -2 2024-03-05", "Dated -3 2022-01-02"}));

    services->clear();
    year->setValue(2023);
    EXPECT_EQ(Rows(w), (QStringList{"-Leap -1 none", "March -2 2023-03-05", "Dated -3 2022-01-02"}));
    ASSERT_EQ(services->messageTexts().size(), 1);
    const QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("2023"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("29 February"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("damaged"))) << said.toStdString();
    const QByteArray written = Convert();
    EXPECT_FALSE(written.contains("PLeap")) << written.toStdString();
    EXPECT_FALSE(written.contains("02/29")) << written.toStdString();

    // A leap year gives the date back, and the row its check.
    year->setValue(2028);
    EXPECT_EQ(Rows(w), (QStringList{"Leap -1 2028-02-29", "March -2 2028-03-05", "Dated -3 2022-01-02"}));
    // An uncheck of the user's stays through a year without the day.
    w.GridModel()->SetChecked(0, false);
    year->setValue(2027);
    year->setValue(2024);
    EXPECT_EQ(Rows(w), (QStringList{"-Leap -1 2024-02-29", "March -2 2024-03-05", "Dated -3 2022-01-02"}));

    // Read while the box shows a year without the day: the message names the reason, and a leap
    // year gives the date back.
    year->setValue(2023);
    services->clear();
    LoadFromDialog({file});
    EXPECT_EQ(Rows(w), (QStringList{"-Leap -1 none", "March -2 2023-03-05", "Dated -3 2022-01-02"}));
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_FALSE(services->messageTexts().at(0).contains(QStringLiteral("damaged")))
        << services->messageTexts().at(0).toStdString();
    EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("29 February")));
    year->setValue(2024);
    EXPECT_EQ(Rows(w), (QStringList{"Leap -1 2024-02-29", "March -2 2024-03-05", "Dated -3 2022-01-02"}));
}

TEST_F(KeptReading, TheTwentyNinthOfFebruaryFollowsTheOrderItsFileShowedNotTheBox)
{
    // The first file's dates can only be month-first; the second's read either way, so the box
    // keeps the order picked. The first file's "2/29" is 29 February whatever the box says.
    TfmMain &w = OpenInstalled();
    auto *year = Find<QSpinBox>("edYear");
    year->setValue(2023);
    const QString usa = WriteFile(QStringLiteral("usa.qif"), "!Type:Bank\r\n" + Record("1/15/2024", "-1", "Jan") +
                                                                 Record("2/29", "-2", "Leap"));
    const QString either = WriteFile(QStringLiteral("either.qif"), "!Type:Bank\r\n" + Record("2/3/2024", "-3", "Either"));
    LoadFromDialog({usa, either});
    ASSERT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "-Leap -2 none", "Either -3 2024-02-03"}));

    services->clear();
    PickInputDates("D/M/Y");
    ASSERT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QStringLiteral("D/M/Y"));
    EXPECT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "-Leap -2 none", "Either -3 2024-03-02"}));
    const QString said = services->messageTexts().join(QLatin1Char('\n'));
    EXPECT_FALSE(said.contains(QStringLiteral("damaged"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("29 February"))) << said.toStdString();

    // A leap year gives the day back, in the file's own order.
    year->setValue(2024);
    EXPECT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "Leap -2 2024-02-29", "Either -3 2024-03-02"}));
    year->setValue(2023);
    year->setValue(2028);
    EXPECT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "Leap -2 2028-02-29", "Either -3 2024-03-02"}));
    // The user's uncheck stays through a year without the day and a new read meanwhile.
    w.GridModel()->SetChecked(1, false);
    year->setValue(2023);
    PickInputDates("M/D/Y");
    EXPECT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "-Leap -2 none", "Either -3 2024-02-03"}));
    year->setValue(2024);
    EXPECT_EQ(Rows(w), (QStringList{"Jan -1 2024-01-15", "-Leap -2 2024-02-29", "Either -3 2024-02-03"}));
}

TEST_F(KeptReading, ASaveOntoANameWhoseExtensionDiffersInCaseReplacesThatFile)
{
    OpenInstalled();
    LoadFromDialog({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
    const QString upper = WriteFile(QStringLiteral("STATEMENT.QIF"), "old content\r\n");
    services->clear();
    const QByteArray written = Convert(QStringLiteral("STATEMENT.QIF"));
    EXPECT_TRUE(written.contains("PACME Store")) << written.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/STATEMENT.qif")));
    EXPECT_TRUE(services->messageTexts().isEmpty()) << "the dialog asked already";
    Q_UNUSED(upper);
}

TEST_F(KeptReading, ASignTheWriterFixesDoesNotFlipInTheGrid)
{
    TfmMain &w = OpenInstalled();
    LoadFromDialog({WriteFile(QStringLiteral("invest.qif"),
                              "!Type:Invst\r\nD01/05/2024\r\nNBuy\r\nYACME Corp\r\nI478.60\r\nQ100\r\nT-47860.00\r\n^\r\n"
                              "D01/06/2024\r\nNSell\r\nYACME Corp\r\nI480.00\r\nQ10\r\nT4800.00\r\n^\r\n")});
    ASSERT_EQ(w.GridModel()->rowCount(), 2);
    const QByteArray before = Convert();
    ASSERT_TRUE(before.contains("T47860.00")) << before.toStdString();

    services->clear();
    w.lvImportItemDblClick(0);
    EXPECT_EQ(w.GridModel()->TransactionAt(0)->Amount(), -47860.0);
    EXPECT_FALSE(w.GridModel()->IsFlipped(w.GridModel()->TransactionAt(0)));
    EXPECT_TRUE(Find<QLabel>("laHelpHint")->text().contains(QStringLiteral("sign"))) << "the user is told why";
    EXPECT_EQ(Convert(), before);
    // "Change + / -" on both rows: only the row the writer writes as it stands is flipped.
    auto *view = Find<QTreeView>("lvImport");
    view->selectAll();
    w.SelectedCheckClick(2);
    EXPECT_EQ(w.GridModel()->TransactionAt(0)->Amount(), -47860.0);
    EXPECT_EQ(w.GridModel()->TransactionAt(1)->Amount(), -4800.0);
    // The row says why in its tooltip.
    const QString tip = w.GridModel()->data(w.GridModel()->index(0, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("sign"))) << tip.toStdString();
    // A row that does flip afterwards is not left under the help line of the one that did not.
    w.lvImportItemDblClick(1);
    EXPECT_EQ(w.GridModel()->TransactionAt(1)->Amount(), 4800.0);
    EXPECT_FALSE(Find<QLabel>("laHelpHint")->text().contains(QStringLiteral("does not change")))
        << Find<QLabel>("laHelpHint")->text().toStdString();

    // A flip that puts an amount into another column widens it to show the amount whole.
    const int deposit = int(TParsedTransactionView::Header().indexOf(TransactionCaption(tcDeposit)));
    const int withdrawal = int(TParsedTransactionView::Header().indexOf(TransactionCaption(tcWithdrawal)));
    ASSERT_GE(deposit, 0);
    LoadFromDialog({WriteFile(QStringLiteral("bank.qif"), "!Type:Bank\r\n" + Record("01/05/2024", "-47860.00", "Big"))});
    w.lvImportItemDblClick(0);
    const QVector<int> need = w.GridModel()->ColumnWidths(view->fontMetrics());
    EXPECT_GE(view->header()->sectionSize(deposit), need.at(deposit));
    w.lvImportItemDblClick(0);
    EXPECT_GE(view->header()->sectionSize(withdrawal), w.GridModel()->ColumnWidths(view->fontMetrics()).at(withdrawal));
}

TEST_F(KeptReading, SettingsThatCannotBeWrittenAtCloseAreToldBeforeClosing)
{
    TfmMain &w = OpenInstalled();
    Find<QComboBox>("cbTarget")->setCurrentIndex(3);
    // The settings folder becomes a file: nothing can be written under it.
    ASSERT_TRUE(QDir(settingsFolder).removeRecursively());
    QFile blocker(settingsFolder.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    services->clear();
    w.close();
    ASSERT_EQ(services->messageTexts().size(), 1);
    const QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(productIni)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(": "))) << "and why: " << said.toStdString();
}

TEST_F(KeptReading, ARefusedTypedNameLeavesTheLoadedNameInTheBox)
{
    TfmMain &w = OpenInstalled();
    const QString good = WriteFile(QStringLiteral("bank.qif"), SmallQif());
    LoadFromDialog({good});
    const QString notes = WriteFile(QStringLiteral("notes.csv"), "a,b\r\n1,2\r\n");
    auto *box = Find<QLineEdit>("edFileName");
    box->setText(notes);
    services->clear();
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(services->messageTexts().size(), 1);
    EXPECT_EQ(box->text(), good);
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    w.close();
    EXPECT_EQ(Stored(QStringLiteral("loadpath")), good);
}

TEST_F(KeptReading, AOneRowFileThatCannotBeReadAgainKeepsItsRowMarkAndAccount)
{
    // The file of one row stands first and last among the loaded files.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first" : "last");
        TfmMain &w = OpenInstalled();
        const QString a = WriteFile(QStringLiteral("a.qif"), Account("Savings A") + Record("03/05/2024", "-1", "One"));
        const QString b = WriteFile(QStringLiteral("b.qif"), Account("Checking B") +
                                                                 Record("07/08/2024", "-3", "Three") +
                                                                 Record("08/09/2024", "10", "Ten"));
        LoadFromDialog(first ? QStringList{a, b} : QStringList{b, a});
        ASSERT_EQ(TabText(), QStringLiteral("Transactions (3)"));
        const int one = first ? 0 : 2;
        w.GridModel()->SetChecked(one, false);
        TypeAccountName(w, first ? 0 : 1, QStringLiteral("Main Acct"));

        QFile::rename(a, a + QStringLiteral(".moved"));
        services->clear();
        PickInputDates("D/M/Y");
        const QStringList others{"Three -3 2024-08-07", "Ten 10 2024-09-08"};
        EXPECT_EQ(Rows(w), first ? QStringList{"-One -1 2024-03-05"} + others : others + QStringList{"-One -1 2024-03-05"});
        EXPECT_EQ(TabText(), QStringLiteral("Transactions (3)"));
        EXPECT_TRUE(AccountRows(w).contains(QStringLiteral("Savings A=Main Acct"))) << AccountRows(w).join('|').toStdString();
        ASSERT_EQ(services->messageTexts().size(), 1);
        EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("earlier reading")));
        // The next start reads month first again.
        Restart();
        QFile::remove(a + QStringLiteral(".moved"));
        QFile::remove(productIni);
        TDateHelper::Reset();
    }
}

TEST_F(KeptReading, AFileWithoutTransactionsSaysTheLoadedWorkWasKept)
{
    OpenInstalled();
    LoadFromDialog({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
    services->clear();
    LoadFromDialog({WriteFile(QStringLiteral("empty.ofx"), QByteArray())});
    ASSERT_EQ(services->messageTexts().size(), 1);
    const QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("empty.ofx"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("kept"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("source tab"))) << said.toStdString();
}

TEST_F(KeptReading, OneMessageNamesEveryFileThatCouldNotBeReadWhole)
{
    OpenInstalled();
    QStringList files{WriteFile(QStringLiteral("good.qif"), SmallQif())};
    for (int i = 1; i <= 14; ++i)
        files.append(WriteFile(QStringLiteral("bad%1.qif").arg(i), "!Type:Bank\r\n" + Record("2024/13/01", "-1", "Bad") +
                                                                   Record("09/10/2024", "-2", "Good")));
    services->clear();
    LoadFromDialog(files);
    ASSERT_EQ(services->messageTexts().size(), 1);
    QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("14"))) << "the count: " << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("bad1.qif"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("good.qif"))) << said.toStdString();
    services->clear();
    PickInputDates("D/M/Y");
    ASSERT_EQ(services->messageTexts().size(), 1);
    said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("14"))) << said.toStdString();
}

TEST_F(KeptReading, AManyFileMessageSaysWhatEachListedFileGoesOnToSay)
{
    // More files than the message lists: eleven without a transaction, then one read whole whose
    // year-less 29 February the year set lacks. What the message says of that file comes with
    // its name, and the count does not call it unreadable.
    OpenInstalled();
    Find<QSpinBox>("edYear")->setValue(2023);
    QStringList files;
    for (int i = 1; i <= 11; ++i)
        files.append(WriteFile(QStringLiteral("empty%1.qif").arg(i), "no statement here\r\n"));
    files.append(WriteFile(QStringLiteral("leap.qif"), "!Type:Bank\r\n" + Record("2/29", "-1", "Leap") +
                                                          Record("3/1/2024", "-2", "March")));
    services->clear();
    LoadFromDialog(files);
    ASSERT_EQ(services->messageTexts().size(), 1);
    const QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("leap.qif"))) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("It is shown without a date")), said.contains(QStringLiteral("leap.qif")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("11 files could not be read whole"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("12 files could not be read whole"))) << said.toStdString();
}

TEST_F(KeptReading, InputDatesGoingBackSaysWhichFileShowedTheOrder)
{
    OpenInstalled();
    LoadFromDialog({WriteFile(QStringLiteral("usa.qif"), "!Type:Bank\r\n" + Record("12/25/2024", "-1", "Xmas") +
                                                             Record("01/02/2024", "-2", "Jan"))});
    services->clear();
    PickInputDates("D/M/Y");
    EXPECT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QStringLiteral("M/D/Y"));
    ASSERT_EQ(services->messageTexts().size(), 1);
    const QString said = services->messageTexts().at(0);
    EXPECT_TRUE(said.contains(QStringLiteral("usa.qif"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("M/D/Y"))) << said.toStdString();
}

} // namespace
