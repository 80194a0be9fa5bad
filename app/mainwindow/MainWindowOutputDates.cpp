// "Output dates:": the QIF file's date format. Only a format the QIF writer can honour is used
// and remembered; beside the box the user sees at once a sample date in it, or why it is refused.

#include "app/mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/hints/HintHelper.h"
#include "core/dates/Clock.h"
#include "core/dates/DateMask.h"
#include "core/dates/DateTimeValue.h"
#include "core/text/TextUtils.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>

namespace {

bool IsLetter(QChar c, char upper)
{
    return c.unicode() == char16_t(upper) || c.unicode() == char16_t(upper - 'A' + 'a');
}

bool IsDatePartLetter(QChar c)
{
    return IsLetter(c, 'D') || IsLetter(c, 'M') || IsLetter(c, 'Y');
}

// Enter in the box takes a format into its list only when it is accepted.
class OutputDateFormatValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return TfmMain::OutputDateFormatProblem(input).isEmpty() ? Acceptable : Intermediate;
    }
};

} // namespace

QString TfmMain::OutputDateFormatProblem(const QString &format)
{
    // The writer drops double quotes and writes every character but the date parts as it stands:
    // D or DD day, M or MM month, YY or YYYY year, each once; other text goes in double quotes
    // and must not hold d, m or y, which the writer would take for date parts.
    if (Trim(format).isEmpty())
        return QStringLiteral("no format given");
    int days = 0, months = 0, years = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return QStringLiteral("a double quote is not closed");
            for (qsizetype k = i + 1; k < end; ++k)
                if (IsDatePartLetter(format.at(k)))
                    return QStringLiteral("quoted text may not hold d, m or y: \"%1\"").arg(format.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (IsDatePartLetter(c)) {
            const char letter = IsLetter(c, 'D') ? 'D' : IsLetter(c, 'M') ? 'M' : 'Y';
            qsizetype run = 1;
            while (i + run < n && IsLetter(format.at(i + run), letter))
                ++run;
            const QString token = format.mid(i, run);
            if (letter == 'Y' ? (run != 2 && run != 4) : run > 2) {
                const char *use = letter == 'D' ? "DD or D for the day" : letter == 'M' ? "MM or M for the month"
                                                                                         : "YYYY or YY for the year";
                return QStringLiteral("\"%1\" is no date part; use %2").arg(token, QLatin1String(use));
            }
            int &count = letter == 'D' ? days : letter == 'M' ? months : years;
            if (++count > 1) {
                const char *part = letter == 'D' ? "day" : letter == 'M' ? "month" : "year";
                return QStringLiteral("the %1 is given twice").arg(QLatin1String(part));
            }
            i += run;
            continue;
        }
        if (c.isLetter())
            return QStringLiteral("\"%1\" is no date part; put text in double quotes").arg(c);
        ++i;
    }
    if (days == 0)
        return QStringLiteral("no day (DD or D)");
    if (months == 0)
        return QStringLiteral("no month (MM or M)");
    if (years == 0)
        return QStringLiteral("no year (YYYY or YY)");
    return QString();
}

QString TfmMain::OutputDateSample(const QString &format)
{
    // The last day of the year tells day from month; the writer drops the quotes.
    QString mask = format;
    mask.remove(QLatin1Char('"'));
    return FormatDateMask(mask, EncodeDate(Clock::CurrentYear(), 12, 31));
}

QString TfmMain::OutputDateFormat() const
{
    const QString format = ui->edQIFDateFormat->currentText();
    return OutputDateFormatProblem(format).isEmpty() ? format : QString();
}

QString TfmMain::UserOutputDateFormat() const
{
    const QString format = FTargetDates ? FUserDateFormat : ui->edQIFDateFormat->currentText();
    return OutputDateFormatProblem(format).isEmpty() ? format : QString();
}

void TfmMain::edQIFDateFormatChange()
{
    const QString format = ui->edQIFDateFormat->currentText();
    const QString problem = OutputDateFormatProblem(format);
    QLabel *label = ui->laQIFDateFormatSample;
    // The full text is the label's tooltip; the label shows what fits its two lines.
    if (problem.isEmpty()) {
        label->setToolTip(QStringLiteral("e.g. %1").arg(OutputDateSample(format)));
        label->setStyleSheet(QString());
    } else {
        label->setToolTip(QStringLiteral("Not usable: %1. The target's default, %2, is written instead.")
                              .arg(problem, OutputDateSample(QStringLiteral("MM/DD'YYYY"))));
        label->setStyleSheet(QStringLiteral("color: #b00020;"));
    }
    fitDateSample();
}

void TfmMain::fitDateSample()
{
    // At most two lines of the label's width, broken between words where it can and anywhere
    // else where it must (a mask may be one long word), the second cut short with "..." when
    // the text goes on: a long mask or refusal never widens the output panel nor moves it.
    QLabel *label = ui->laQIFDateFormatSample;
    const QString full = label->toolTip();
    const int width = std::max(1, label->contentsRect().width());
    const QFontMetrics metrics(label->font());
    QTextLayout layout(full, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The last line shown takes the rest of the text, shortened to fit.
            lines.append(metrics.elidedText(full.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(full.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    label->setText(lines.join(QLatin1Char('\n')));
}

void TfmMain::connectOutputDates()
{
    ui->edQIFDateFormat->setValidator(new OutputDateFormatValidator(ui->edQIFDateFormat));
    connect(ui->edQIFDateFormat, &QComboBox::editTextChanged, this, [this] { edQIFDateFormatChange(); });
    // A long format in the list does not widen the box, nor the panel.
    ui->edQIFDateFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->edQIFDateFormat->setMinimumContentsLength(12);
    QLabel *label = ui->laQIFDateFormatSample;
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setMinimumWidth(0);
    const QMargins margins = label->contentsMargins();
    label->setFixedHeight(2 * label->fontMetrics().lineSpacing() + margins.top() + margins.bottom());
    label->setProperty(OwnToolTipProperty, true);
    label->installEventFilter(this);
}

QStringList TfmMain::AcceptedOutputDateFormats() const
{
    QStringList formats;
    for (int i = 0; i < ui->edQIFDateFormat->count(); ++i)
        if (OutputDateFormatProblem(ui->edQIFDateFormat->itemText(i)).isEmpty())
            formats.append(ui->edQIFDateFormat->itemText(i));
    return formats;
}
