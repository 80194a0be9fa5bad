#include "app/hints/HintHelper.h"

#include "core/text/MatchHelper.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QRect>
#include <QToolTip>
#include <QWidget>

#include <array>

namespace {

const std::array<const char *, HintTextCount> kBuiltIn = {
    /* 0 */ "Expenses must be negative and payments to the account must be positive. Your credit card file may have "
            "expenses positive.",
    /* 1 */ "QBO/QFX/OFX files require name to be present for transactions. Quickbooks, Quicken and other software may "
            "not import created file if name is not present. Leave unchecked unless you know it is what you want.",
    /* 2 */ "Use Change +/- to reverse amount signs for whole file. Useful for credit card files with positive amounts "
            "for expenses",
    /* 3 */ "Account Type is important as the account type from your file is used to show you existing accounts",
    /* 4 */ "Account ID(#,number) is important for multiple accounts. Use different number for different accounts.",
    /* 5 */ "Account Name on the QIF file must match the account name in the accounting software. Check the tutorial "
            "for all details.",
    /* 6 */ "Balance is not important as you are importing transactions, buy you can set it your software uses it.",
    /* 7 */ "Bank ID can be any number, unless you specifically want to set it.",
    /* 8 */ "Branch ID is optional in most cases, and you can set it if needed by your accounting software.",
    /* 9 */ "Currency should USD even for non-USD accounts for QB USA edition. For Canadian and UK editions, currency "
            "is not important.",
    /* 10 */ "To set imported transactions as cleared, use the \"Mark transactions as cleared\" checkbox.",
    /* 11 */ "Quickbooks expects MM/DD/YYYY regardless of your systems settings, for other software the format can be "
             "changed.",
    /* 12 */ "Quicken expects date format as MM/DD'YYYY, regardless of your system settings, and other software may "
             "expect your system date format.",
    /* 13 */ "Check with your accounting software for expected format, in many cases it has to be the system where you "
             "import data, expect for Quicken and Quickbooks.",
    /* 14 */ "Unless assigned from your file, references are generated to be unique to guarantee import. When files "
             "overlap, try to set the \"Generate the reference from date, amount, payee, check\".",
    /* 15 */ "Some credit card files have expenses as positive amounts. For some cases this can be detected and "
             "reversed. Use \"Change +/-\" to make expenses negative.",
    /* 16 */ "When payee or memo is missing, fill payee or memo from each other. This helps as different software may "
             "show only payee or memo during import.",
    /* 17 */ "For non-lating characters, use Encoding to read or save the file in expected codepage.",
    /* 18 */ "CSV files separate fields with coma, semicolon or tab. If the converter does not detect it correctly, set "
             "it manually.",
    /* 19 */ "INTU.BID defines bank label shown during import. Keep default value if your bank is not listed.",
    /* 20 */ "Some software does not import long memos, for example, Quicken limits memo to 63 characters.",
    /* 21 */ "Some CSV files have additional info that is skipped. If actual transactions are skipped set \"Parse as "
             "is\" checkbox.",
    /* 22 */ "Set \"Open After Save\" to open application handling converted files to start import right after the "
             "conversion.",
    /* 23 */ "Accounting software has different expectactions for the same format. Choose correct application before "
             "converting.",
    /* 24 */ "Try a different library if your PDF file is not parsed correctly by selected library.",
    /* 25 */ "Hover your mouse over things that are not clear. Visit Help page to see a brief introduction about how the "
             "process works",
};

QStringList builtInTexts()
{
    QStringList texts;
    for (const char *t : kBuiltIn)
        texts.append(QString::fromUtf8(t));
    return texts;
}

QStringList &texts()
{
    static QStringList table = builtInTexts();
    return table;
}

// The keys in the order they are tried; the first that occurs in the name decides. -1: the key
// matches but gives no text (it stops the search all the same).
struct HintKey {
    const char *keys; // comma text of quoted keys
    int text;
};
const HintKey kKeys[] = {
    {"\"AmountSign\"", 2},
    {"\"AccountType\"", 3},
    {"\"AccountNumber\",\"Account#\"", 4},
    {"\"AccountName\"", 5},
    {"\"Balance\"", 6},
    {"\"BankID\"", 7},
    {"\"BranchID\"", 8},
    {"\"Currency\"", -1},
    {"\"Cleared\"", 10},
    {"\"DateFormat\"", 12},
    {"\"DeterministicReference\"", 14},
    {"\"DetectCreditCard\"", 15},
    {"\"Duplicate\"", 16},
    {"\"Encoding\"", 17},
    {"\"FieldSeparator\"", 18},
    {"\"INTUBID\"", 19},
    {"\"LimitMemo\"", 20},
    {"\"NoBodyDetection\"", 21},
    {"\"OpenAfter\"", 22},
    {"\"PDFLIBRARY\"", 24},
    {"\"EMPTYNAME\"", 1},
    {"\"CREDITCARDSWITCH\"", 0},
    {"\"Target\"", 23},
};

} // namespace

const QStringList &HintTexts()
{
    return texts();
}

QString HintText(int index)
{
    return texts().value(index);
}

void SetHintText(int index, const QString &text)
{
    if (index >= 0 && index < texts().size())
        texts()[index] = text;
}

void ResetHintTexts()
{
    texts() = builtInTexts();
}

THintPackage THintHelper::GetHint(const QString &s, const QString &product)
{
    Q_UNUSED(product);
    THintPackage package;
    if (s.isEmpty())
        return package;
    for (const HintKey &key : kKeys) {
        if (TMatchHelper::Match(s, QString::fromLatin1(key.keys), false, false, QString())) {
            if (key.text >= 0)
                package.Hint = HintText(key.text);
            break;
        }
    }
    return package;
}

QString HintControlName(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
        if (w->isWindow())
            break;
    }
    return QString();
}

TApplicationHints::TApplicationHints(QWidget *window, ShowHint showHint)
    : QObject(window)
    , m_window(window)
    , m_showHint(std::move(showHint))
{
    if (qApp)
        qApp->installEventFilter(this);
}

TApplicationHints::~TApplicationHints()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QString TApplicationHints::TooltipMarkup(const QString &text)
{
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(HintMaxWidth).arg(text.toHtmlEscaped());
}

bool TApplicationHints::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window || widget->property(OwnToolTipProperty).toBool())
        return false;
    QString text;
    try {
        text = m_showHint ? m_showHint(HintControlName(widget)) : QString();
    } catch (...) {
        text.clear();
    }
    auto *help = static_cast<QHelpEvent *>(event);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), TooltipMarkup(text), widget, QRect(), HintDisplayMs);
    return true;
}
