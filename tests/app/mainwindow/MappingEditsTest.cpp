// A rule typed into a mapping grid's cell reaches the rows, the file and the settings however
// the user goes on: to another control, to "Convert", through the menus or by closing.

#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "app/mapping/NameValueGrid.h"
#include "app/reviewgrid/ReviewGridModel.h"

namespace {

class MappingEdits : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MarkInstalled();
        Open();
        services->queueOpenFiles({WriteFile(QStringLiteral("bank.qif"), SmallQif())});
        Find<QPushButton>("btReadFile")->click();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto *tabs = Find<QTabWidget>("pcMain");
        tabs->setCurrentWidget(Find<QWidget>("tsPayeeMapping"));
        payees = Find<NameValueGrid>("PayeeMapping");
        acme = payees->FindRow(QStringLiteral("ACME Store"));
        ASSERT_GE(acme, 0);
        out = home.path() + QStringLiteral("/out.qif");
        services->clear();
    }
    // Opens the editor of ACME Store's output payee, as a double click does, and types text
    // without pressing Enter.
    void TypeOutputPayee(const QString &text)
    {
        payees->setFocus();
        payees->setCurrentCell(acme, 1);
        payees->editItem(payees->item(acme, 1));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell editor has the focus";
        ASSERT_TRUE(payees->isAncestorOf(editor));
        const QString before = payees->Value(acme);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        ASSERT_EQ(payees->Value(acme), before) << "not committed yet";
    }
    // Enter in the cell editor: the view commits on the next turn of the event loop.
    static void PressEnter()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QString ShownPayee() const
    {
        for (int r = 0; r < window->GridModel()->rowCount(); ++r) {
            const TParsedTransaction *T = window->GridModel()->TransactionAt(r);
            if (T->Payee() == QStringLiteral("ACME Store"))
                return T->MappedPayee();
        }
        return QString();
    }
    QByteArray Written() const
    {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    NameValueGrid *payees = nullptr;
    int acme = -1;
    QString out;
};

TEST_F(MappingEdits, GoingToAnotherControlAppliesTheTypedRule)
{
    TypeOutputPayee(QStringLiteral("Acme Ltd"));
    QTest::mouseClick(Find<QLineEdit>("edFileName"), Qt::LeftButton);
    EXPECT_EQ(payees->Value(acme), QStringLiteral("Acme Ltd"));
    EXPECT_EQ(ShownPayee(), QStringLiteral("Acme Ltd")) << "the grid shows the mapped payee";

    // Moving inside the grid (editor back to the table) is not leaving it.
    TypeOutputPayee(QStringLiteral("Acme Inc"));
    PressEnter();
    EXPECT_EQ(payees->Value(acme), QStringLiteral("Acme Inc"));
    EXPECT_EQ(ShownPayee(), QStringLiteral("Acme Ltd"));
    QTest::mouseClick(Find<QLineEdit>("edFileName"), Qt::LeftButton);
    EXPECT_EQ(ShownPayee(), QStringLiteral("Acme Inc"));
}

TEST_F(MappingEdits, ConvertWritesTheTypedPayeeHoweverItIsStarted)
{
    // The button, clicked with the mouse straight from the cell editor.
    TypeOutputPayee(QStringLiteral("Acme Ltd"));
    services->queueSaveFile(out);
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    EXPECT_TRUE(Written().contains("PAcme Ltd\r\n")) << Written().toStdString();

    // File > Save...: the editor keeps the focus.
    TypeOutputPayee(QStringLiteral("Acme Inc"));
    services->queueSaveFile(out);
    Find<QAction>("mnSave")->trigger();
    EXPECT_TRUE(Written().contains("PAcme Inc\r\n")) << Written().toStdString();
    EXPECT_EQ(ShownPayee(), QStringLiteral("Acme Inc"));

    // Committed with Enter, the grid keeping the focus, then File > Save....
    TypeOutputPayee(QStringLiteral("Acme Group"));
    PressEnter();
    services->queueSaveFile(out);
    Find<QAction>("mnSave")->trigger();
    EXPECT_TRUE(Written().contains("PAcme Group\r\n")) << Written().toStdString();
}

TEST_F(MappingEdits, LoadingAndClosingKeepTheTypedRule)
{
    // File > Load..., the dialog cancelled: the rule is in the grid and on the rows.
    TypeOutputPayee(QStringLiteral("Acme Ltd"));
    services->queueCancelledDialog();
    Find<QAction>("mnLoad")->trigger();
    EXPECT_EQ(payees->Value(acme), QStringLiteral("Acme Ltd"));
    EXPECT_EQ(ShownPayee(), QStringLiteral("Acme Ltd"));

    // File > Exit stores it.
    TypeOutputPayee(QStringLiteral("Acme Inc"));
    Find<QAction>("mnExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    QStringList stored;
    for (const auto &line : Product().sectionValues(QStringLiteral("main_payeemapping")))
        stored.append(line.second);
    EXPECT_EQ(stored, QStringList{QStringLiteral("ACME Store=Acme Inc")});
}

TEST_F(MappingEdits, DestroyingTheWindowWithAnEditorOpenIsSafe)
{
    TypeOutputPayee(QStringLiteral("Acme Ltd"));
    window.reset();
    SUCCEED();
}

} // namespace
