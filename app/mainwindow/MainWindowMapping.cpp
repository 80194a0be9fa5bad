// The payee, payee-to-category and category grids of the main window and the account rows under
// the output options (remembered names and types).

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "ui_MainWindow.h"

#include "app/mapping/NameValueGrid.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/text/TextUtils.h"
#include "app/notices/InstallNotice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <unordered_set>

namespace {

QString lineName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// The word an account without a name of its own is called by, for its type; numbered after the
// first row.
QString defaultAccountWord(const TParsedAccount &A)
{
    switch (A.AccountType()) {
    case atcCreditCard: return QStringLiteral("CreditCard");
    case atcCash: return QStringLiteral("Cash");
    case atcInvestment: return QStringLiteral("Investments");
    default: return QStringLiteral("Checking");
    }
}

QString defaultAccountName(const QString &word, qsizetype row)
{
    return row > 0 ? word + QString::number(row) : word;
}

// The name the program chose, shown in the account's box; a box the user emptied stays empty for
// their typing (its grey text says what the file gets).
void showAccountName(QComboBox *box, const QString &name)
{
    if (!box || box->currentText().isEmpty())
        return;
    const QSignalBlocker blocker(box);
    box->setEditText(name);
}

QStringList sortedWithoutCase(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

const QStringList &accountTypeWords()
{
    static const QStringList words = {QStringLiteral("Bank"), QStringLiteral("CCard"), QStringLiteral("Cash"),
                                      QStringLiteral("Invst")};
    return words;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Mapping grids
// ---------------------------------------------------------------------------------------

void TfmMain::MappingCleanup(NameValueGrid *valuelist)
{
    if (valuelist)
        valuelist->RemoveIncompleteRows();
}

void TfmMain::FillPayeeCategoryMapping()
{
    MappingCleanup(ui->CategoryMapping);
    MappingCleanup(ui->PayeeCategoryMapping);
    MappingCleanup(ui->PayeeMapping);
    // A quiet conversion applies only the stored rules: rows of new names without a value map
    // nothing, and a row of widgets per distinct name is where a large file ran out of memory
    // inside the toolkit, which does not survive that.
    if (isCommandLineQuiet())
        return;

    // One entry per name (ignoring case), in the order first seen; then sorted. Names repeat
    // across many transactions: each exact text is case-folded only the first time it is met.
    struct DistinctNames {
        QStringList names;
        std::unordered_set<QString, QuickTextHasher, TextViewEqual> exact, folded;
        void add(const QString &name)
        {
            if (name.isEmpty() || !exact.insert(name).second)
                return;
            if (folded.insert(name.toCaseFolded()).second)
                names.append(name);
        }
    };
    DistinctNames payees, categories;
    for (const TParsedTransaction *T : FGrid->Transactions()) {
        if (!T)
            continue;
        payees.add(T->Payee());
        categories.add(T->RawJustCategory());
    }
    const QStringList payeeNames = sortedWithoutCase(payees.names);
    const QStringList categoryNames = sortedWithoutCase(categories.names);

    // Names holding "=" would become broken rules; AppendMissingKeys leaves them out.
    ui->PayeeCategoryMapping->AppendMissingKeys(payeeNames);
    ui->PayeeMapping->AppendMissingKeys(payeeNames);
    ui->CategoryMapping->AppendMissingKeys(categoryNames);
}

void TfmMain::PayeeMappingExit()
{
    RepopulateItems();
}

void TfmMain::ApplyMappingEdits()
{
    for (NameValueGrid *grid : {ui->PayeeMapping, ui->PayeeCategoryMapping, ui->CategoryMapping})
        grid->CommitEdit();
    // Rules committed with Enter while the grid kept the focus have not reached the rows yet.
    const ReviewGridOptions now = CurrentGridOptions();
    const ReviewGridOptions &shown = FGrid->Options();
    if (now.payeeMapping != shown.payeeMapping || now.payeeCategoryMapping != shown.payeeCategoryMapping ||
        now.categoryMapping != shown.categoryMapping)
        PayeeMappingExit();
}

// ---------------------------------------------------------------------------------------
// Account rows
// ---------------------------------------------------------------------------------------

// The value of name in a "name=value" list; the list is written with SetFormField.
QString TfmMain::mappingValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        if (lineName(line).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(lineName(line).size() + 1);
    }
    return QString();
}

void TfmMain::clearAccountRows()
{
    const QList<QWidget *> rows = FAccountMappingLayouts;
    FAccountMappingLayouts.clear();
    AccountMappingLabel = nullptr;
    qDeleteAll(rows);
}

void TfmMain::UpdateAccountMapping()
{
    // Accounts with the same label (ignoring case) become one: the first one met.
    QHash<QString, TParsedAccount *> byLabel;
    QHash<const TParsedAccount *, TParsedAccount *> target; // each account's decision, made once
    QList<TParsedAccount *> noted;
    for (TParsedTransaction *T : FGrid->Transactions()) {
        if (!T || !T->Account())
            continue;
        TParsedAccount *A = T->Account();
        auto decided = target.constFind(A);
        if (decided == target.constEnd()) {
            const QString label = A->AccountLabel().toCaseFolded();
            const auto found = byLabel.constFind(label);
            TParsedAccount *into = A;
            if (found == byLabel.constEnd()) {
                byLabel.insert(label, A);
                noted.append(A);
            } else {
                into = found.value();
            }
            decided = target.insert(A, into);
        }
        if (decided.value() != A)
            T->SwitchAccount(decided.value());
    }
    for (TParsedAccount *A : noted)
        AddAccountMapping(A);
    if (!noted.isEmpty())
        SeparateDefaultAccountNames();
    // Every new widget asks to be polished through the event queue, and freeing a widget with
    // such a request pending searches the whole queue: with thousands of rows, both the next
    // clear and the window's end would take minutes. The requests are answered now.
    if (!noted.isEmpty() && !isCommandLineQuiet())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
}

void TfmMain::AddAccountMapping(TParsedAccount *A)
{
    // An account's order id is its row: a look there tells whether it has one already.
    if (!A || (A->OrderID() >= 0 && A->OrderID() < FMappedAccounts.size() && FMappedAccounts.at(A->OrderID()) == A))
        return;
    FMappedAccounts.append(A);
    const int k = int(FMappedAccounts.size()) - 1;
    A->SetOrderID(k);

    // Type: from the account's type code, unless this row position remembers a valid one.
    QString type;
    switch (A->AccountType()) {
    case atcCreditCard: type = QStringLiteral("CCard"); break;
    case atcCash: type = QStringLiteral("Cash"); break;
    case atcInvestment: type = QStringLiteral("Invst"); break;
    case atcOtherAsset: type = QStringLiteral("Oth A"); break;
    case atcOtherLiability: type = QStringLiteral("Oth L"); break;
    default:
        // An asset or a liability named by a word the type code does not tell ("Liability")
        // stays one: a loan must not become a bank account.
        type = TQIFParser::QIFAccountType(A->AccountRawType());
        if (type != u"Oth A" && type != u"Oth L")
            type = QStringLiteral("Bank");
        break;
    }
    const QString ownType = type;
    const QString rememberedType = mappingValue(FMemorizedAccountMapping, QStringLiteral("T%1").arg(k));
    if (accountTypeWords().contains(rememberedType))
        type = rememberedType;
    A->SetTargetAccountRawType(type);

    // Name: the account's own, else a word for its type (numbered after the first row),
    // unless this row position remembers one for this kind of account.
    QString name = A->AccountName();
    QString word; // the word for the type, when the program chooses the name
    if (name.isEmpty()) {
        word = defaultAccountWord(*A);
        name = defaultAccountName(word, k);
    }
    const QString rememberedName = mappingValue(
        FMemorizedAccountMapping, QStringLiteral("A") + TParsedAccount::GetAccountRawType(A->AccountType()) + QString::number(k));
    if (!rememberedName.isEmpty()) {
        name = rememberedName;
        word.clear();
    }
    A->SetTargetAccountName(name);
    if (!word.isEmpty())
        FDefaultNamedAccounts[A] = word;
    else
        FDefaultNamedAccounts.erase(A);

    // A quiet conversion shows no rows: the account's target name and type are all it needs.
    if (isCommandLineQuiet())
        return;

    QVBoxLayout *panel = ui->paAccountMappingLayout;
    if (!AccountMappingLabel) {
        AccountMappingLabel = new QLabel(QStringLiteral("Map Accounts:"), ui->paAccountMapping);
        AccountMappingLabel->setObjectName(QStringLiteral("AccountMappingLabel"));
        AccountMappingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        panel->addWidget(AccountMappingLabel);
        FAccountMappingLayouts.append(AccountMappingLabel);
    }

    auto *row = new QGroupBox(A->AccountLabel(), ui->paAccountMapping);
    row->setObjectName(QStringLiteral("AccountRow%1").arg(k));
    auto *form = new QFormLayout(row);
    form->setContentsMargins(6, 2, 2, 2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto *nameBox = new QComboBox(row);
    nameBox->setObjectName(QStringLiteral("AccountName%1").arg(k));
    nameBox->setEditable(true);
    nameBox->setInsertPolicy(QComboBox::NoInsert);
    nameBox->addItems(FMemorizedAccounts);
    nameBox->setProperty("tag", k);
    WheelOnlyWithFocus(nameBox);

    auto *typeBox = new QComboBox(row);
    typeBox->setObjectName(QStringLiteral("AccountType%1").arg(k));
    typeBox->setMaxVisibleItems(10);
    WheelOnlyWithFocus(typeBox);
    typeBox->addItems(accountTypeWords());
    // An other asset or liability is offered its own type beside the four, whatever type the
    // row shows now: the user can come back to it, and a read again can give it back.
    if (!accountTypeWords().contains(ownType))
        typeBox->addItem(ownType);
    typeBox->setProperty("tag", k);

    form->addRow(QStringLiteral("Account Name:"), nameBox);
    form->addRow(QStringLiteral("Account Type:"), typeBox);
    panel->addWidget(row);
    FAccountMappingLayouts.append(row);

    typeBox->setCurrentIndex(typeBox->findText(type));
    nameBox->setEditText(name);
    A->SetTargetAccountName(nameBox->currentText());

    // Only now: the set-up above records nothing.
    connect(nameBox, &QComboBox::editTextChanged, this, [this, nameBox] { MappingAccountChange(nameBox); });
    connect(typeBox, &QComboBox::currentIndexChanged, this, [this, typeBox] { MappingAccountTypeChange(typeBox); });
}

void TfmMain::SeparateDefaultAccountNames()
{
    // Every name of the output is taken, each as often as it stands (compared as the importing
    // programs compare account names, without regard to case); each account named by the
    // program, in row order, gives its own name back before it looks at it.
    QHash<QString, int> taken;
    for (const TParsedAccount *A : std::as_const(FMappedAccounts))
        ++taken[A->FinalAccountName().toCaseFolded()];
    for (qsizetype k = 0; k < FMappedAccounts.size(); ++k) {
        TParsedAccount *A = FMappedAccounts.at(k);
        const auto chosen = FDefaultNamedAccounts.find(A);
        if (chosen == FDefaultNamedAccounts.end())
            continue;
        const QString name = A->FinalAccountName();
        if (--taken[name.toCaseFolded()] == 0) {
            taken[name.toCaseFolded()] = 1;
            continue;
        }
        // The account number's last four digits tell the accounts apart as a bank does; without
        // them, or when they are taken too, the first free number.
        const QString &word = chosen->second;
        QString digits;
        for (const QChar c : A->GetAccountID())
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        QString separate = digits.isEmpty() ? QString() : word + QLatin1Char(' ') + digits.right(4);
        for (int n = 1; separate.isEmpty() || taken.value(separate.toCaseFolded()) > 0; ++n)
            separate = word + QString::number(n);
        ++taken[separate.toCaseFolded()];
        A->SetTargetAccountName(separate);
        // What the program chose, not the user's typing: the row position remembers nothing.
        showAccountName(AccountNameBox(int(k)), separate);
    }
    // Under a box the user emptied, the name the file gets.
    for (qsizetype k = 0; k < FMappedAccounts.size(); ++k) {
        QComboBox *box = AccountNameBox(int(k));
        if (box && box->lineEdit())
            box->lineEdit()->setPlaceholderText(FMappedAccounts.at(k)->FinalAccountName());
    }
}

QComboBox *TfmMain::AccountNameBox(int k) const
{
    return ui->paAccountMapping->findChild<QComboBox *>(QStringLiteral("AccountName%1").arg(k));
}

QComboBox *TfmMain::AccountTypeBox(int k) const
{
    return ui->paAccountMapping->findChild<QComboBox *>(QStringLiteral("AccountType%1").arg(k));
}

void TfmMain::MappingAccountChange(QComboBox *box)
{
    if (!box)
        return;
    const int k = box->property("tag").toInt();
    if (k < 0 || k >= FMappedAccounts.size())
        return;
    TParsedAccount *A = FMappedAccounts.at(k);
    const QString name = Trim(box->currentText());
    if (name.isEmpty() && A->AccountName().isEmpty()) {
        // No name from the user nor the statement: the program names the account again, as
        // when its row came, never with an empty name that an importing program would merge.
        const QString word = defaultAccountWord(*A);
        A->SetTargetAccountName(defaultAccountName(word, k));
        FDefaultNamedAccounts[A] = word;
    } else {
        A->SetTargetAccountName(name);
        // The user's name is theirs; one the program chose that it takes makes way.
        FDefaultNamedAccounts.erase(A);
    }
    SeparateDefaultAccountNames();
    SetFormField(FMemorizedAccountMapping,
                    QStringLiteral("A") + TParsedAccount::GetAccountRawType(A->AccountType()) + QString::number(k), name);
}

void TfmMain::MappingAccountTypeChange(QComboBox *box)
{
    if (!box)
        return;
    const int k = box->property("tag").toInt();
    if (k < 0 || k >= FMappedAccounts.size() || box->currentIndex() < 0)
        return;
    FMappedAccounts.at(k)->SetTargetAccountRawType(Trim(box->currentText()));
    SetFormField(FMemorizedAccountMapping, QStringLiteral("T%1").arg(k), box->currentText());
}

void TfmMain::MemorizeAccountMapping()
{
    for (const TParsedAccount *A : FMappedAccounts) {
        const QString name = A->TargetAccountName();
        if (name.isEmpty() || name == A->AccountName())
            continue;
        for (qsizetype i = FMemorizedAccounts.size() - 1; i >= 0; --i) {
            if (FMemorizedAccounts.at(i).compare(name, Qt::CaseInsensitive) == 0)
                FMemorizedAccounts.removeAt(i);
        }
        FMemorizedAccounts.prepend(name);
    }
    while (FMemorizedAccounts.size() > 10)
        FMemorizedAccounts.removeLast();
}
