// The payee and category grids (clean-up and top-up) and the account rows (defaults, remembered
// choices, recent names).

#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "app/mapping/NameValueGrid.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/qif/QIFParser.h"

namespace {

class MainWindowMapping : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MarkInstalled();
        Open();
    }
    // A transaction on an account of the given label, name and type, with payee and category.
    TParsedTransaction *Add(const QString &label, const QString &name, quint8 type, const QString &payee,
                            const QString &category = QString())
    {
        auto *T = new TParsedTransaction(label, QStringLiteral("f.qif"));
        T->Account()->SetAccountName(name);
        T->Account()->SetAccountID(label);
        T->Account()->SetAccountType(type);
        T->SetRawName(payee); // as the readers hand them over: raw name and payee
        T->SetPayee(payee);
        T->SetRawCategory(category);
        T->SetAmount(-1);
        window->GridModel()->AddTransaction(T);
        return T;
    }
    void Refresh()
    {
        window->FillPayeeCategoryMapping();
        window->UpdateTransactionsView();
        window->UpdateAccountMapping();
    }
    static QStringList Keys(NameValueGrid *g)
    {
        QStringList k;
        for (int r = 0; r < g->DataRowCount(); ++r)
            k << g->Key(r);
        return k;
    }
};

TEST_F(MainWindowMapping, CleanupKeepsOnlyCompleteRulesAndOneEmptyRow)
{
    NameValueGrid grid;
    const struct {
        QStringList lines;
        QStringList after;
        int rows;
    } cases[] = {
        {{"A=1", "B=", "C=3"}, {"A=1", "C=3"}, 2},
        {{"A=1", "C=3"}, {"A=1", "C=3"}, 2},
        {{"A=", "B=2", "C=", "D=4", "E="}, {"B=2", "D=4"}, 2},
        {{"B="}, {}, 1},
        {{"B=", "D="}, {}, 1},
        {{"=x", "A=1"}, {"A=1"}, 1},
        {{}, {}, 1},
    };
    for (const auto &c : cases) {
        grid.SetStrings(c.lines);
        TfmMain::MappingCleanup(&grid);
        EXPECT_EQ(grid.Strings(), c.after) << c.lines.join(',').toStdString();
        EXPECT_EQ(grid.DataRowCount(), c.rows) << c.lines.join(',').toStdString();
    }
}

TEST_F(MainWindowMapping, TopUpAddsEachNewNameOnceSortedAfterTheRulesAndSkipsNamesWithEquals)
{
    auto *payees = Find<NameValueGrid>("PayeeMapping");
    auto *payeeCategories = Find<NameValueGrid>("PayeeCategoryMapping");
    auto *categories = Find<NameValueGrid>("CategoryMapping");
    payees->SetStrings({QStringLiteral("Zeta=Z Corp"), QStringLiteral("Old=")});
    categories->SetStrings({QStringLiteral("Salary=Income")});
    Add("Bank1", "", atcBank, "acme", "Groceries");
    Add("Bank1", "", atcBank, "ACME", "groceries");
    Add("Bank1", "", atcBank, "Bob", "Salary");
    Add("Bank1", "", atcBank, "a=b", "x=y");
    Add("Bank1", "", atcBank, "zeta");
    Refresh();

    EXPECT_EQ(Keys(payees), (QStringList{"Zeta", "acme", "Bob"})) << "rules first, then new names sorted ignoring case";
    EXPECT_EQ(Keys(payeeCategories), (QStringList{"acme", "Bob", "zeta"}));
    EXPECT_EQ(Keys(categories), (QStringList{"Salary", "Groceries"}));

    // The next load's clean-up drops the names still without a value.
    payees->SetValue(1, QStringLiteral("Acme Ltd"));
    window->ClearListView();
    Refresh();
    EXPECT_EQ(payees->Strings(), (QStringList{"Zeta=Z Corp", "acme=Acme Ltd"}));
    EXPECT_EQ(payeeCategories->DataRowCount(), 1);
}

TEST_F(MainWindowMapping, RulesApplyToTheRowsWhenAGridIsLeft)
{
    TParsedTransaction *T = Add("Bank1", "", atcBank, "ACME", "Food");
    Refresh();
    auto *payees = Find<NameValueGrid>("PayeeMapping");
    payees->SetValue(payees->FindRow(QStringLiteral("acme")), QStringLiteral("Acme Ltd"));
    auto *categories = Find<NameValueGrid>("CategoryMapping");
    categories->SetValue(categories->FindRow(QStringLiteral("Food")), QStringLiteral("Groceries"));
    emit payees->gridExited();
    EXPECT_EQ(T->MappedPayee(), QStringLiteral("Acme Ltd"));
    EXPECT_EQ(T->MappedCategory(), QStringLiteral("Groceries"));
}

TEST_F(MainWindowMapping, AccountRowsOfferDefaultsByTypeAndPosition)
{
    Add("Checking", "My Checking", atcBank, "x");
    Add("Card", "", atcCreditCard, "y");
    Add("Brokerage", "", atcInvestment, "z");
    Refresh();
    ASSERT_EQ(window->MappedAccounts().size(), 3);
    EXPECT_NE(window->findChild<QLabel *>(QStringLiteral("AccountMappingLabel")), nullptr);

    const struct {
        int k;
        const char *name;
        const char *type;
    } expected[] = {{0, "My Checking", "Bank"}, {1, "CreditCard1", "CCard"}, {2, "Investments2", "Invst"}};
    for (const auto &e : expected) {
        ASSERT_NE(window->AccountNameBox(e.k), nullptr);
        EXPECT_EQ(window->AccountNameBox(e.k)->currentText(), QString::fromLatin1(e.name));
        EXPECT_EQ(window->AccountTypeBox(e.k)->currentText(), QString::fromLatin1(e.type));
        EXPECT_EQ(window->MappedAccounts().at(e.k)->OrderID(), e.k);
        EXPECT_EQ(window->MappedAccounts().at(e.k)->TargetAccountName(), QString::fromLatin1(e.name));
        EXPECT_EQ(window->MappedAccounts().at(e.k)->TargetAccountRawType(), QString::fromLatin1(e.type));
    }
    EXPECT_TRUE(window->MemorizedAccountMapping().isEmpty()) << "setting up a row records nothing";
    EXPECT_EQ(window->AccountTypeBox(0)->count(), 4) << "Bank, CCard, Cash, Invst";

    window->ClearListView();
    EXPECT_TRUE(window->MappedAccounts().isEmpty());
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("AccountMappingLabel")), nullptr);
    EXPECT_EQ(window->AccountNameBox(0), nullptr);
}

// An other asset or liability keeps its type: a loan written as a bank account is booked as one.
TEST_F(MainWindowMapping, OtherAssetAndLiabilityAccountsKeepTheirType)
{
    Add("House loan", "House loan", atcOtherLiability, "x");
    Add("Car", "Car", atcOtherAsset, "y");
    TParsedTransaction *t = Add("Mortgage", "Mortgage", atcUnknown, "z");
    t->Account()->SetAccountRawType(QStringLiteral("LIABILITY"));
    Add("Misc", "Misc", atcUnknown, "w")->Account()->SetAccountRawType(QStringLiteral("Mutual"));
    Refresh();
    ASSERT_EQ(window->MappedAccounts().size(), 4);
    const char *const expected[] = {"Oth L", "Oth A", "Oth L", "Bank"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(window->MappedAccounts().at(k)->TargetAccountRawType(), QString::fromLatin1(expected[k]));
        EXPECT_EQ(window->AccountTypeBox(k)->currentText(), QString::fromLatin1(expected[k]));
        EXPECT_EQ(TQIFParser::QIFAccountType(window->MappedAccounts().at(k)->FinalAccountRawType()),
                  QString::fromLatin1(expected[k]));
    }
    // The user may still pick another type, and come back.
    window->AccountTypeBox(0)->setCurrentIndex(0);
    EXPECT_EQ(window->MappedAccounts().at(0)->TargetAccountRawType(), QStringLiteral("Bank"));
    window->AccountTypeBox(0)->setCurrentIndex(window->AccountTypeBox(0)->findText(QStringLiteral("Oth L")));
    EXPECT_EQ(window->MappedAccounts().at(0)->TargetAccountRawType(), QStringLiteral("Oth L"));
}

TEST_F(MainWindowMapping, RememberedChoicesWinAndUserChangesAreRemembered)
{
    window->MemorizedAccountMapping() = {QStringLiteral("ACREDITCARD1=Visa"), QStringLiteral("T1=Cash"),
                                         QStringLiteral("T0=Nonsense")};
    window->MemorizedAccounts() = {QStringLiteral("Visa"), QStringLiteral("House")};
    Add("Checking", "", atcBank, "x");
    Add("Card", "", atcCreditCard, "y");
    Refresh();
    EXPECT_EQ(window->AccountNameBox(0)->currentText(), QStringLiteral("Checking"));
    EXPECT_EQ(window->AccountTypeBox(0)->currentText(), QStringLiteral("Bank")) << "a remembered type outside the list";
    EXPECT_EQ(window->AccountNameBox(1)->currentText(), QStringLiteral("Visa"));
    EXPECT_EQ(window->AccountTypeBox(1)->currentText(), QStringLiteral("Cash"));
    EXPECT_EQ(window->AccountNameBox(1)->count(), 2) << "recent names are offered";

    window->AccountNameBox(0)->setEditText(QStringLiteral("  Joint  "));
    EXPECT_EQ(window->MappedAccounts().at(0)->TargetAccountName(), QStringLiteral("Joint"));
    EXPECT_TRUE(window->MemorizedAccountMapping().contains(QStringLiteral("ACHEQUING0=Joint")));
    window->AccountTypeBox(0)->setCurrentIndex(1);
    EXPECT_EQ(window->MappedAccounts().at(0)->TargetAccountRawType(), QStringLiteral("CCard"));
    EXPECT_TRUE(window->MemorizedAccountMapping().contains(QStringLiteral("T0=CCard")));

    // Cleared, the row forgets the name and the program names the account again.
    window->AccountNameBox(1)->setEditText(QString());
    EXPECT_EQ(window->MappedAccounts().at(1)->FinalAccountName(), QStringLiteral("CreditCard1"));
    EXPECT_FALSE(window->MemorizedAccountMapping().join('|').contains(QStringLiteral("ACREDITCARD1")));
}

TEST_F(MainWindowMapping, EqualLabelsBecomeOneAccountAndOneRow)
{
    TParsedTransaction *first = Add("Bank1", "", atcBank, "x");
    // An account of a second file with the same label (ignoring case).
    auto *other = new TParsedAccount(QStringLiteral("g.qif"));
    other->SetAccountID(QStringLiteral("BANK1"));
    auto *second = new TParsedTransaction(other);
    second->SetRawName(QStringLiteral("y"));
    window->GridModel()->AddTransaction(second);
    ASSERT_NE(first->Account(), other);
    Refresh();
    EXPECT_EQ(window->MappedAccounts().size(), 1);
    EXPECT_EQ(second->Account(), first->Account());
}

TEST_F(MainWindowMapping, ANameTheProgramChoseThatAnotherAccountHasIsMadeItsOwn)
{
    // Each account: its number (and label), the name the statement gives, its type.
    struct Account {
        const char *id, *name;
        quint8 type;
    };
    const struct {
        const char *why;
        QList<Account> accounts;
        QStringList remembered;
        QStringList expected;
    } cases[] = {
        {"the statement's name comes after", {{"123456789", "", atcBank}, {"Q1", "Checking", atcBank}}, {},
         {"Checking 6789", "Checking"}},
        {"the statement's name comes first, in other case", {{"Q2", "checking1", atcBank}, {"987654321", "", atcBank}}, {},
         {"checking1", "Checking 4321"}},
        {"a number of fewer digits", {{"acct-42", "", atcCreditCard}, {"Q3", "CreditCard", atcCreditCard}}, {},
         {"CreditCard 42", "CreditCard"}},
        {"no digits in the number", {{"ABC", "", atcBank}, {"Q4", "Checking", atcBank}}, {}, {"Checking1", "Checking"}},
        {"its digits taken too",
         {{"11116789", "", atcBank}, {"Q5", "Checking", atcBank}, {"Q6", "Checking 6789", atcBank}, {"Q7", "Checking1", atcBank}},
         {},
         {"Checking2", "Checking", "Checking 6789", "Checking1"}},
        {"names the statements gave stay", {{"S1", "Savings", atcBank}, {"S2", "Savings", atcBank}}, {},
         {"Savings", "Savings"}},
        {"a name the user gave stays", {{"U1", "", atcBank}, {"U2", "Joint", atcBank}}, {"ACHEQUING0=Joint"},
         {"Joint", "Joint"}},
        {"defaults apart stay", {{"D1", "", atcBank}, {"D2", "", atcBank}, {"D3", "", atcCash}}, {},
         {"Checking", "Checking1", "Cash2"}},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        window->ClearListView();
        window->MemorizedAccountMapping() = c.remembered;
        // Labels of their own for each case: the accounts of earlier cases stay in the process.
        ++run;
        for (const Account &a : c.accounts) {
            TParsedTransaction *T = Add(QString::fromLatin1(a.id) + QLatin1Char('#') + QString::number(run),
                                        QString::fromLatin1(a.name), a.type, QStringLiteral("p"));
            T->Account()->SetAccountID(QString::fromLatin1(a.id));
        }
        Refresh();
        ASSERT_EQ(window->MappedAccounts().size(), c.expected.size());
        QStringList names, shown;
        for (int k = 0; k < c.expected.size(); ++k) {
            names.append(window->MappedAccounts().at(k)->FinalAccountName());
            shown.append(window->AccountNameBox(k)->currentText());
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(shown, c.expected);
        if (c.remembered.isEmpty()) {
            EXPECT_TRUE(window->MemorizedAccountMapping().isEmpty()) << "a name the program chose is not remembered";
        }
    }

    // A name the user types is theirs, even one another account has: the name the program chose
    // makes way at once, so the rows show what the file gets.
    window->ClearListView();
    window->MemorizedAccountMapping().clear();
    Add("TA", "", atcBank, "p");
    Add("TB", "Checking", atcBank, "p");
    Refresh();
    ASSERT_EQ(window->AccountNameBox(0)->currentText(), QStringLiteral("Checking1"));
    window->AccountNameBox(1)->setEditText(QStringLiteral("Checking1"));
    EXPECT_EQ(window->MappedAccounts().at(1)->FinalAccountName(), QStringLiteral("Checking1"));
    EXPECT_EQ(window->MappedAccounts().at(0)->FinalAccountName(), QStringLiteral("Checking2"));
    EXPECT_EQ(window->AccountNameBox(0)->currentText(), QStringLiteral("Checking2"));
    EXPECT_EQ(window->MemorizedAccountMapping(), QStringList{QStringLiteral("ACHEQUING1=Checking1")});
    Add("TC", "", atcCash, "p");
    Refresh();
    EXPECT_EQ(window->AccountNameBox(0)->currentText(), QStringLiteral("Checking2"));
    EXPECT_EQ(window->AccountNameBox(1)->currentText(), QStringLiteral("Checking1"));
    EXPECT_EQ(window->AccountNameBox(2)->currentText(), QStringLiteral("Cash2"));
}

TEST_F(MainWindowMapping, AClearedNameBoxLeavesTheAccountNamedAndApart)
{
    // Two nameless accounts beside one the statement calls "Checking", and one with a name of its
    // own: clearing a box gives no account an empty name, and no two accounts one name.
    Add("111116789", "", atcBank, "p");
    Add("Q1", "Checking", atcBank, "p");
    Add("222224321", "", atcBank, "p");
    Add("L1", "House loan", atcOtherLiability, "p");
    Refresh();
    ASSERT_EQ(window->MappedAccounts().size(), 4);
    auto names = [this] {
        QStringList n;
        for (const TParsedAccount *A : window->MappedAccounts())
            n.append(A->FinalAccountName());
        return n;
    };
    ASSERT_EQ(names(), (QStringList{"Checking 6789", "Checking", "Checking2", "House loan"}));

    // Cleared as a user clears a box: the program names the account again, kept apart from the
    // others; the box stays empty for the user's typing and shows, greyed, what the file gets.
    for (int k : {0, 2, 3}) {
        window->AccountNameBox(k)->setEditText(QString());
        EXPECT_TRUE(window->AccountNameBox(k)->currentText().isEmpty()) << k;
    }
    const QStringList cleared = names();
    EXPECT_EQ(cleared, (QStringList{"Checking 6789", "Checking", "Checking2", "House loan"}));
    for (int k : {0, 2, 3})
        EXPECT_EQ(window->AccountNameBox(k)->lineEdit()->placeholderText(), cleared.at(k)) << k;

    // A name typed afterwards is the user's again, and a program-named account makes way for it.
    window->AccountNameBox(2)->setEditText(QStringLiteral("Checking 6789"));
    EXPECT_EQ(names(), (QStringList{"Checking1", "Checking", "Checking 6789", "House loan"}));
    EXPECT_TRUE(window->AccountNameBox(0)->currentText().isEmpty());
    EXPECT_EQ(window->AccountNameBox(0)->lineEdit()->placeholderText(), QStringLiteral("Checking1"));
}

// The same through files, a re-read and Convert: the output names every account, each once.
TEST_F(MainWindowMapping, ClearedNameBoxesStillGiveEachAccountItsOwnNameInTheFile)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const QByteArray &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    auto ofx = [](const char *acct) {
        return QByteArray("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                          "<CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>") +
               acct +
               "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240310"
               "<TRNAMT>-5.00<FITID>1<NAME>Shop</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
               "</BANKMSGSRSV1></OFX>\n";
    };
    const QString first = write("a.ofx", ofx("000123456789"));
    const QString qif = write("b.qif", "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n"
                                       "!Type:Bank\nD03/07/2024\nT-40.00\nPGrocer\n^\n");
    const QString second = write("c.ofx", ofx("000987654321"));
    LoadFromDialog({first, qif, second});
    ASSERT_EQ(window->MappedAccounts().size(), 3);
    window->AccountNameBox(0)->setEditText(QString());
    window->AccountNameBox(2)->setEditText(QString());
    PickInputDates("D/M/Y"); // read again
    ASSERT_EQ(window->MappedAccounts().size(), 3);

    const QString out = dir.filePath(QStringLiteral("out.qif"));
    Find<QComboBox>("cbTarget")->setCurrentIndex(TQIFParser::TargetQuicken2017Win); // writes account blocks
    services->queueSaveFile(out);
    Find<QPushButton>("btSave")->click();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QStringList names;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i).trimmed() == u"!ACCOUNT")
            names.append(lines.at(i + 1).trimmed());
    }
    names.removeDuplicates();
    names.sort();
    EXPECT_EQ(names, (QStringList{"NChecking", "NChecking 6789", "NChecking2"}));
}

TEST_F(MainWindowMapping, RecentNamesTakeUsedTargetNamesNewestFirstAtMostTen)
{
    for (int i = 0; i < 10; ++i)
        window->MemorizedAccounts().append(QStringLiteral("Old%1").arg(i));
    Add("A", "Own", atcBank, "x");
    Add("B", "", atcBank, "y");
    Refresh();
    window->AccountNameBox(1)->setEditText(QStringLiteral("old3"));
    window->MemorizeAccountMapping();
    EXPECT_EQ(window->MemorizedAccounts().size(), 10);
    EXPECT_EQ(window->MemorizedAccounts().first(), QStringLiteral("old3")) << "moved to the top, not repeated";
    EXPECT_FALSE(window->MemorizedAccounts().contains(QStringLiteral("Own"))) << "the account's own name is not recent";
    EXPECT_TRUE(window->MemorizedAccounts().contains(QStringLiteral("Old9")));

    window->AccountNameBox(1)->setEditText(QStringLiteral("Brand new"));
    window->MemorizeAccountMapping();
    EXPECT_EQ(window->MemorizedAccounts().first(), QStringLiteral("Brand new"));
    EXPECT_EQ(window->MemorizedAccounts().size(), 10);
    EXPECT_FALSE(window->MemorizedAccounts().contains(QStringLiteral("Old9"))) << "the oldest is pushed out";
}

} // namespace
