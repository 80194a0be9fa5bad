// Context hints: the help text chosen by a control's name, and the main window showing it in its
// help panel and as the control's tooltip.

#include "tests/app/MainWindowFixture.h"

#include "app/hints/HintHelper.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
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

// The 26 built-in help texts, word for word as the user reads them (the misspellings included).
const char *const kExpectedHintTexts[] = {
    /*  0 */ "Expenses must be negative and payments to the account must be positive. Your credit card "
             "file may have expenses positive.",
    /*  1 */ "QBO/QFX/OFX files require name to be present for transactions. Quickbooks, Quicken and "
             "other software may not import created file if name is not present. Leave unchecked unless "
             "you know it is what you want.",
    /*  2 */ "Use Change +/- to reverse amount signs for whole file. Useful for credit card files with "
             "positive amounts for expenses",
    /*  3 */ "Account Type is important as the account type from your file is used to show you existing "
             "accounts",
    /*  4 */ "Account ID(#,number) is important for multiple accounts. Use different number for different "
             "accounts.",
    /*  5 */ "Account Name on the QIF file must match the account name in the accounting software. Check "
             "the tutorial for all details.",
    /*  6 */ "Balance is not important as you are importing transactions, buy you can set it your "
             "software uses it.",
    /*  7 */ "Bank ID can be any number, unless you specifically want to set it.",
    /*  8 */ "Branch ID is optional in most cases, and you can set it if needed by your accounting "
             "software.",
    /*  9 */ "Currency should USD even for non-USD accounts for QB USA edition. For Canadian and UK "
             "editions, currency is not important.",
    /* 10 */ "To set imported transactions as cleared, use the \"Mark transactions as cleared\" checkbox.",
    /* 11 */ "Quickbooks expects MM/DD/YYYY regardless of your systems settings, for other software the "
             "format can be changed.",
    /* 12 */ "Quicken expects date format as MM/DD'YYYY, regardless of your system settings, and other "
             "software may expect your system date format.",
    /* 13 */ "Check with your accounting software for expected format, in many cases it has to be the "
             "system where you import data, expect for Quicken and Quickbooks.",
    /* 14 */ "Unless assigned from your file, references are generated to be unique to guarantee import. "
             "When files overlap, try to set the \"Generate the reference from date, amount, payee, check\".",
    /* 15 */ "Some credit card files have expenses as positive amounts. For some cases this can be "
             "detected and reversed. Use \"Change +/-\" to make expenses negative.",
    /* 16 */ "When payee or memo is missing, fill payee or memo from each other. This helps as different "
             "software may show only payee or memo during import.",
    /* 17 */ "For non-lating characters, use Encoding to read or save the file in expected codepage.",
    /* 18 */ "CSV files separate fields with coma, semicolon or tab. If the converter does not detect it "
             "correctly, set it manually.",
    /* 19 */ "INTU.BID defines bank label shown during import. Keep default value if your bank is not "
             "listed.",
    /* 20 */ "Some software does not import long memos, for example, Quicken limits memo to 63 characters.",
    /* 21 */ "Some CSV files have additional info that is skipped. If actual transactions are skipped set "
             "\"Parse as is\" checkbox.",
    /* 22 */ "Set \"Open After Save\" to open application handling converted files to start import right "
             "after the conversion.",
    /* 23 */ "Accounting software has different expectactions for the same format. Choose correct "
             "application before converting.",
    /* 24 */ "Try a different library if your PDF file is not parsed correctly by selected library.",
    /* 25 */ "Hover your mouse over things that are not clear. Visit Help page to see a brief "
             "introduction about how the process works",
};

TEST(HintHelper, TheTextsAreThe26BuiltInOnes)
{
    ResetHintTexts();
    ASSERT_EQ(HintTexts().size(), 26);
    ASSERT_EQ(std::size(kExpectedHintTexts), 26u);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(HintText(i), QString::fromUtf8(kExpectedHintTexts[i])) << "text " << i;
    SetHintText(25, QStringLiteral("x"));
    SetHintText(26, QStringLiteral("ignored"));
    EXPECT_EQ(HintText(25), QStringLiteral("x"));
    ResetHintTexts();
    EXPECT_EQ(HintText(25), QString::fromUtf8(kExpectedHintTexts[25]));
}

// The intervals of the timers running on the tooltip now shown (the one that takes it down after
// its display time, and any other); empty without a tooltip.
QList<int> TooltipTimers()
{
    QList<int> intervals;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("qtooltip_label") || !w->isVisible())
            continue;
        for (const QAbstractEventDispatcher::TimerInfo &t : QAbstractEventDispatcher::instance()->registeredTimers(w))
            intervals.append(t.interval);
    }
    return intervals;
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
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
    // A control whose name matches no key, pointed at while no tooltip shows: the panel shows the
    // default text, and no tooltip appears at all (looked at at once, not after it would be gone).
    point(Find<QPushButton>("btReadFile"));
    EXPECT_EQ(panel->text(), HintText(25));
    EXPECT_TRUE(QToolTip::text().isEmpty()) << QToolTip::text().toStdString();
    EXPECT_FALSE(QToolTip::isVisible());

    point(Find<QComboBox>("cbTarget"));
    EXPECT_EQ(panel->text(), HintText(23));
    EXPECT_EQ(QToolTip::text(), TApplicationHints::TooltipMarkup(HintText(23)));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("width=\"200\"")));
    // The tooltip stays ten seconds: the one timer that will take it down runs that long.
    EXPECT_EQ(TooltipTimers(), QList<int>{10000});

    // Pointing at an unmatched control while a tooltip shows takes it down.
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
