// A rule typed into a mapping grid's cell reaches the rows, the file and the settings however
// the user goes on: to another control, to "Convert", through the menus or by closing.

#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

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

// A key the grid refuses (a repeat of another row's, or one holding "=") is undone, and the
// reason stays on screen after the edit ends however the user ends it: Enter and Tab close the
// cell editor and move the focus, a click elsewhere releases its button afterwards, and each of
// these hides a tooltip already shown.
TEST_F(MappingEdits, ARefusedKeySaysWhyAfterTheEditEnds)
{
    const int other = acme == 0 ? 1 : 0;
    const QString acmeKey = payees->Key(acme);
    const QString otherKey = payees->Key(other);
    ASSERT_FALSE(otherKey.isEmpty());
    enum class Ending { Enter, Tab, Click };
    const struct {
        QString typed;
        Ending ending;
        const char *says;
    } cases[] = {
        {otherKey.toLower(), Ending::Enter, "already"},
        {QStringLiteral("A=B"), Ending::Enter, "\"=\""},
        {otherKey.toUpper(), Ending::Tab, "already"},
        {QStringLiteral("X=Y"), Ending::Click, "\"=\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " ended by " + std::to_string(int(c.ending)));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        payees->setFocus();
        payees->setCurrentCell(acme, 0);
        payees->editItem(payees->item(acme, 0));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        switch (c.ending) {
        case Ending::Enter:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case Ending::Tab:
            QTest::keyClick(editor, Qt::Key_Tab);
            break;
        case Ending::Click: {
            // Through the window system, as a real click: the button is held a moment.
            const QPoint at = payees->viewport()->mapTo(window.get(), payees->visualItemRect(payees->item(other, 1)).center());
            QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
            QTest::qWait(100);
            QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
            break;
        }
        }
        QTest::qWait(400);
        EXPECT_EQ(payees->Key(acme), acmeKey) << "the entry is undone";
        EXPECT_TRUE(payees->LastRefusal().contains(QString::fromLatin1(c.says))) << payees->LastRefusal().toStdString();
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), payees->LastRefusal());
        if (auto *next = qobject_cast<QLineEdit *>(QApplication::focusWidget()); next && payees->isAncestorOf(next))
            QTest::keyClick(next, Qt::Key_Escape); // Tab opened the next cell
    }
}

TEST_F(MappingEdits, DestroyingTheWindowWithAnEditorOpenIsSafe)
{
    TypeOutputPayee(QStringLiteral("Acme Ltd"));
    window.reset();
    SUCCEED();
}

} // namespace
