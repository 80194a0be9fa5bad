#pragma once
// The first-run notice: a modal window, built when shown, telling the user which options to set
// before converting, with an "Open guide" button for the online guide.

#include <QString>

#include <functional>

class QDialog;

class TConverterFirstNotice
{
public:
    TConverterFirstNotice() = delete;

    // Builds the notice, shows it modally, frees it when closed.
    static void Show();
    // "Open guide": opens the application object's guide address; the window stays open.
    static void OpenGuideClick();

    // The notice's text (five lines joined with line breaks).
    static QString NoticeText();
    // The same text as the notice's view shows it: one line per line of the text.
    static QString NoticeHtml();

    // Tests: called with the built window instead of running it modally; its result stands for
    // the window's result. Empty: the window runs modally.
    using ExecHook = std::function<int(QDialog &)>;
    static void SetExecHook(ExecHook hook);
};
