/*
 * Builds and runs the first-run notice window on demand. Show looks up the application's main
 * window and sizes a dialog from it. It fills a text browser with NoticeHtml, which is derived
 * from NoticeText, and adds a guide button and an Ok button. A function-static hook set by
 * SetExecHook replaces the modal run when it is non-empty, so the built dialog can be inspected
 * instead of blocking.
 */
#include "app/notices/FirstRunNotice.h"

#include "app/application/ApplicationObject.h"
#include "app/services/DesktopHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Function-local static, so the hook exists before any caller needs it; it stays empty until
// SetExecHook stores one.
TConverterFirstNotice::ExecHook &execHook()
{
    static TConverterFirstNotice::ExecHook hook;
    return hook;
}

// Returns the first top-level QMainWindow whose isApplicationMainWindow property is true, or
// nullptr when none matches, which leaves the notice without a parent.
QWidget *mainWindowOf()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QMainWindow") && w->property("isApplicationMainWindow").toBool())
            return w;
    }
    return nullptr;
}

} // namespace

void TConverterFirstNotice::SetExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

QString TConverterFirstNotice::NoticeText()
{
    const QStringList lines = {
        QStringLiteral("IMPORTANT! Please read below."),
        QStringLiteral("<br>Before converting, make sure to set the following:"),
        QStringLiteral("- QIF Target - select the application you would like to import into, if not listed select \"MS Money or other\""),
        QStringLiteral("- For the \"MS Money or other\" set required date format"),
        QStringLiteral("- Backup your Quicken or other accounting software data file before importing"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString TConverterFirstNotice::NoticeHtml()
{
    // HTML would run the plain line ends together: each becomes a break, the text between the
    // text's own "<br>" marks is escaped, the marks stay.
    QStringList lines = NoticeText().split(QLatin1Char('\n'));
    // Example: the text's second line starts with "<br>", so it splits into an empty part and the
    // sentence. Each part is escaped (quotes become &quot;) and the mark is put back between them.
    for (QString &line : lines) {
        QStringList parts = line.split(QStringLiteral("<br>"));
        for (QString &part : parts)
            part = part.toHtmlEscaped();
        line = parts.join(QStringLiteral("<br>"));
    }
    return lines.join(QStringLiteral("<br>\n"));
}

void TConverterFirstNotice::OpenGuideClick()
{
    ShellOpenOrSay(AppObject().ManualURL);
}

void TConverterFirstNotice::Show()
{
    QWidget *main = mainWindowOf();
    QDialog form(main);
    form.setObjectName(QStringLiteral("ConverterFirstNotice"));
    form.setWindowTitle(AppObject().Caption());
    // Example: a 1000 x 800 main window gives a 700 x 640 notice; without a main window the size
    // is a fixed 300 x 200.
    if (main)
        form.resize(main->width() * 7 / 10, main->height() * 8 / 10);
    else
        form.resize(300, 200);

    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(&form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(20, 0, 20, 0);
    auto *view = new QTextBrowser(inner);
    view->setObjectName(QStringLiteral("NoticeView"));
    // Links are not followed inside the browser; a clicked anchor goes to ShellOpen through the
    // connection below instead.
    view->setOpenExternalLinks(false);
    view->setOpenLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, view, [](const QUrl &url) { ShellOpen(url.toString()); });
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setHtml(NoticeHtml());
    innerLayout->addWidget(view);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto *panel = new QWidget(&form);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(20, 8, 20, 8);
    auto *guide = new QPushButton(QStringLiteral("Open guide"), panel);
    guide->setObjectName(QStringLiteral("btOpenGuide"));
    auto *ok = new QPushButton(QStringLiteral("Ok"), panel);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    panelLayout->addWidget(guide);
    panelLayout->addStretch(1);
    panelLayout->addWidget(ok);
    layout->addWidget(panel);

    QObject::connect(guide, &QPushButton::clicked, &form, [] { OpenGuideClick(); });
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.done(QDialog::Accepted); });

    // The dialog lives on the stack, so it and every child widget are freed when Show returns,
    // whether the hook or exec ran it.
    if (execHook())
        execHook()(form);
    else
        form.exec();
}
