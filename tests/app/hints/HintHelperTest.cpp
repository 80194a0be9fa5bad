// Context hints: the help text chosen by a control's name, and the main window showing it in its
// help panel and as the control's tooltip.

#include "tests/app/MainWindowFixture.h"

#include "app/hints/HintHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

namespace {

TEST(HintHelper, TheFirstKeyFoundAnywhereInTheNameChoosesTheText)
{
    ResetHintTexts();
    const struct {
        const char *name;
        int text; // -1: no text
    } cases[] = {
        {"cbTarget", 23},
        {"edBalance", 6},
        {"openingbalance", 6},            // any case
        {"edAccountTypeBalance", 3},      // the earlier key wins
        {"cbOFXCurrency", -1},            // "Currency" matches and gives nothing
        {"CurrencyBalanceTarget", 6},     // ... but "Balance" comes before it
        {"edCurrencyTarget", -1},         // and it stops the search before "Target"
        {"edAccountNumber", 4},
        {"edAccount#", -1},               // the name loses its "#", the key keeps it
        {"cbAccountName", 5},
        {"AmountSignSwitch", 2},
        {"edBankID", 7},
        {"edBranchID", 8},
        {"ckMarkAllCleared", 10},
        {"edQIFDateFormat", 12},
        {"ckDeterministicReference", 14},
        {"ckDetectCreditCard", 15},
        {"DuplicatePayeeMemo", 16},
        {"QIFOutputEncoding", 17},
        {"rgFieldSeparator", 18},
        {"edINTU.BID", 19},               // punctuation goes
        {"ckLimitMemo", 20},
        {"ckNoBodyDetection", 21},
        {"ckOpenAfterSave", 22},
        {"cbPDFLibrary", 24},
        {"AllowEmptyName", 1},
        {"rgCreditCardSwitch", 0},
        {"btReadFile", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        const THintPackage p = THintHelper::GetHint(QString::fromLatin1(c.name), QStringLiteral("Corvatel"));
        EXPECT_EQ(p.Hint, c.text < 0 ? QString() : HintText(c.text)) << c.name;
        EXPECT_TRUE(p.ButtonURL.isEmpty()) << c.name;
    }
    EXPECT_EQ(THintHelper::GetHint(QStringLiteral("cbTarget"), QString()).Hint,
              THintHelper::GetHint(QStringLiteral("cbTarget"), QStringLiteral("Other")).Hint)
        << "the product has no effect";
}

TEST(HintHelper, TheTextsAreThe26BuiltInOnes)
{
    ResetHintTexts();
    ASSERT_EQ(HintTexts().size(), 26);
    EXPECT_EQ(HintText(10), QStringLiteral("To set imported transactions as cleared, use the \"Mark transactions as "
                                           "cleared\" checkbox."));
    EXPECT_EQ(HintText(12), QStringLiteral("Quicken expects date format as MM/DD'YYYY, regardless of your system "
                                           "settings, and other software may expect your system date format."));
    EXPECT_EQ(HintText(25), QStringLiteral("Hover your mouse over things that are not clear. Visit Help page to see a "
                                           "brief introduction about how the process works"));
    SetHintText(25, QStringLiteral("x"));
    SetHintText(26, QStringLiteral("ignored"));
    EXPECT_EQ(HintText(25), QStringLiteral("x"));
    ResetHintTexts();
    EXPECT_EQ(HintText(25).left(5), QStringLiteral("Hover"));
}

using MainWindowHints = MainWindowFixture;

TEST_F(MainWindowHints, PointingAtAControlFillsThePanelAndTheTooltip)
{
    MarkInstalled();
    TfmMain &w = Open();
    auto *panel = Find<QLabel>("laHelpHint");
    EXPECT_EQ(panel->text(), HintText(25)) << "the default text at creation";
    // A catalog's text is shown as written, never read as markup.
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Find<QPushButton>("btHint")->isHidden());

    auto point = [&](QWidget *control) {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(control, &event);
    };
    w.show();
    point(Find<QComboBox>("cbTarget"));
    EXPECT_EQ(panel->text(), HintText(23));
    EXPECT_EQ(QToolTip::text(), TApplicationHints::TooltipMarkup(HintText(23)));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("width=\"200\"")));

    // A control whose name matches no key: the default text and no tooltip.
    point(Find<QPushButton>("btReadFile"));
    EXPECT_EQ(panel->text(), HintText(25));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));

    // A part of a control without a name of ours counts as the control.
    QWidget *viewport = Find<QTreeView>("lvImport")->viewport();
    EXPECT_EQ(HintControlName(viewport), QStringLiteral("lvImport"));

    // A text put there as it is: no tooltip, the button hidden.
    EXPECT_EQ(w.SetHint(QStringLiteral("The file is loaded."), true), QString());
    EXPECT_EQ(panel->text(), QStringLiteral("The file is loaded."));
    EXPECT_EQ(w.SetHint(QStringLiteral("DuplicatePayeeMemo"), false), HintText(16));

    // A catalog that empties the default text: the panel keeps what it showed.
    SetHintText(25, QString());
    EXPECT_EQ(w.SetHint(QStringLiteral("btReadFile"), false), QString());
    EXPECT_EQ(panel->text(), HintText(16));
    w.hide();
}

} // namespace

namespace {

using ReadmeHints = MainWindowFixture;

// What the README says of the help panel holds for the window as it is: it names each visible
// control that has a help text of its own by its caption, and claims nothing for the others.
TEST_F(ReadmeHints, TheReadmeNamesTheControlsThatExplainThemselves)
{
    MarkInstalled();
    TfmMain &w = Open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList explained;
    for (QWidget *control : w.findChildren<QWidget *>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !control->isVisibleTo(&w) ||
            HintControlName(control) != name)
            continue;
        if (!THintHelper::GetHint(name, QStringLiteral("Corvatel")).Hint.isEmpty())
            explained.append(name);
    }
    // Their captions: a label's (ending in ":") or a check box's own; a box counts through the
    // label before it.
    QStringList captions;
    for (const QString &name : explained) {
        const QObject *control = w.findChild<QObject *>(name);
        QString caption;
        if (const auto *label = qobject_cast<const QLabel *>(control))
            caption = label->text().endsWith(QLatin1Char(':')) ? label->text() : QString();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            caption = button->text();
        if (!caption.isEmpty())
            captions.append(caption);
    }
    ASSERT_GE(captions.size(), 5);
    EXPECT_TRUE(captions.contains(QStringLiteral("Target:")));

    QFile readme(QStringLiteral(CORVATEL_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("## Languages and help"));
    ASSERT_GE(start, 0);
    const QString section = text.mid(start, text.indexOf(QStringLiteral("\n## "), start + 1) - start);
    const QString said = QString(section).replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_FALSE(said.contains(QStringLiteral("Every control explains itself"))) << "only some do";
    for (const QString &caption : captions)
        EXPECT_TRUE(said.contains(QLatin1Char('"') + caption + QLatin1Char('"'))) << caption.toStdString();
}

} // namespace
