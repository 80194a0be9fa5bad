#pragma once
// Context help: the help text of a control, found by its name, and the application-wide hook that
// shows it in the main window's help panel and as the control's tooltip.
//
// A control's name is stripped of punctuation and blanks and upper-cased; the first key of a fixed
// list that occurs in it selects the text. A catalog may replace the texts that have an id (the
// main window hands them over by id).

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct THintPackage {
    QString Hint;      // the help text; empty when no key matched
    QString ButtonURL; // address for the help button; no key fills it
};

inline constexpr int HintTextCount = 26;
// The entry shown when a control has no text of its own.
inline constexpr int DefaultHintIndex = 25;

// The help texts (built-in English until a catalog replaces them).
const QStringList &HintTexts();
// Entry index, empty out of range.
QString HintText(int index);
// Replaces one entry; an index out of range is ignored.
void SetHintText(int index, const QString &text);
// Puts every built-in text back.
void ResetHintTexts();

class THintHelper
{
public:
    THintHelper() = delete;
    // The help text for the control name s. The product has no effect on the result.
    static THintPackage GetHint(const QString &s, const QString &product);
};

// How long a tooltip stays and how wide it wraps.
inline constexpr int HintDisplayMs = 10000;
inline constexpr int HintMaxWidth = 200;

// The name a control is known by for its help: the widget's own objectName, or for a toolkit part
// without a name of ours (a view's viewport, a combo box's edit) the nearest named parent.
QString HintControlName(const QWidget *widget);

// Watches every tooltip request of the application. For a control of `window` it asks `showHint`
// for the text (with the control's name) and shows that text as the tooltip, for ten seconds and
// wrapped at 200 pixels; an empty text shows no tooltip. Requests of other windows pass on, and
// so do those of a control whose property OwnToolTipProperty is true: it shows its own tooltip
// (a text shown shortened, in full).
inline constexpr const char *OwnToolTipProperty = "ownToolTip";
class TApplicationHints : public QObject
{
public:
    using ShowHint = std::function<QString(const QString &controlName)>;
    TApplicationHints(QWidget *window, ShowHint showHint);
    ~TApplicationHints() override;

    // The tooltip as shown: the text escaped and wrapped to the maximum width.
    static QString TooltipMarkup(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    ShowHint m_showHint;
};
