/*
 * Checks the main-window message catalog and the text formatter. The catalog test walks a table of
 * every built-in entry, checking its text and numeric id and that each nonzero id maps back to its
 * index. Indexes outside the catalog give empty text, and unknown ids give -1. The second test
 * shows that replacing an entry changes what MainMessage returns but not the built-in text, and
 * that ResetMainMessages brings the built-ins back. The formatter test feeds patterns with good,
 * surplus and malformed placeholders and expects malformed ones to stay as written instead of
 * failing.
 */
#include <gtest/gtest.h>

#include "core/text/FormatText.h"
#include "app/mainwindow/MainMessages.h"

namespace {

TEST(MainMessagesTest, BuiltInTextsAndIds)
{
    // Reset first, so an entry replaced earlier in the same process cannot leak into the
    // comparison.
    ResetMainMessages();
    struct Row { int index; const char *text; int id; };
    // Each row is catalog index, built-in text and id; an id of 0 means the entry has none and is
    // not looked up in reverse.
    const Row rows[] = {
        {0, "Select a folder to save data file", 10092},
        {1, "Transactions", 10015},
        {2, "Clipboard", 0},
        {3, "Could not parse what is in clipboard", 10203},
        {4, "Clipboard appears to be empty. Please your data to clipboard first", 10204},
        {5, "Type a file name here or browse and load...", 10211},
        {6, "[auto]", 10421},
        {7, "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
            "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
            "clipboard here.", 0},
        {8, "It looks like I cannot parse this PDF file. Please contact support at support@vantorelle.com", 0},
        {9, "I could not find any text data in this file. Please make sure it is not scanned PDF file, and it has "
            "transaction data.", 0},
        {10, "I could not find any transactions in this file. Please check the source tab.", 0},
        {11, "Would you like to see the manual?", 10102},
        {12, "The application is up to date", 10045},
        {13, "Updates are not available at this moment", 10047},
        {14, "Cannot open the file. If you have it opened in Excel, please close it first.", 10049},
        {15, "Cannot save to this file", 10063},
        {16, "Format is invalid", 10060},
        {17, "Switch to Excel or other software and press CTRL+V to paste", 0},
        {18, "All Files", 0},
        {19, "Data is copied to the clipboard. Switch to other application and paste.", 10026},
        {20, "The file is loaded, but no bank or credit card transactions are found.", 10027},
        {21, "The file is loaded and %d bank or credit card transactions are found.", 10028},
        {22, "transactions", 10401},
        {23, "Save", 10008},
        {24, "Save and Open", 10083},
    };
    // ASSERT rather than EXPECT, so a catalog of the wrong size stops the test before the per-row
    // checks.
    ASSERT_EQ(MainMessages().size(), MainMessageCount);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(MainMessage(r.index), QString::fromUtf8(r.text));
        EXPECT_EQ(MainMessageId(r.index), r.id);
        if (r.id) {
            // Only nonzero ids round-trip, since id 0 is expected to give -1 below.
            EXPECT_EQ(MainMessageIndexOfId(r.id), r.index);
        }
    }
    EXPECT_EQ(MainMessageIndexOfId(0), -1);
    // An id that no row in the table carries.
    EXPECT_EQ(MainMessageIndexOfId(10066), -1);
    // Indexes just outside the range 0 to MainMessageCount - 1 must give empty text at both ends.
    EXPECT_TRUE(MainMessage(-1).isEmpty());
    EXPECT_TRUE(MainMessage(MainMessageCount).isEmpty());
}

TEST(MainMessagesTest, EntriesAreReplaceableAndReset)
{
    SetMainMessage(MainMsg::Transactions, QStringLiteral("Transaktionen"));
    // An out-of-range index must not grow the catalog; the size check after the reset relies on
    // that.
    SetMainMessage(99, QStringLiteral("ignored"));
    EXPECT_EQ(MainMessage(1), QStringLiteral("Transaktionen"));
    // The built-in text stays reachable while the entry is replaced.
    EXPECT_EQ(MainMessageBuiltIn(1), QStringLiteral("Transactions"));
    ResetMainMessages();
    EXPECT_EQ(MainMessage(1), QStringLiteral("Transactions"));
    EXPECT_EQ(MainMessages().size(), MainMessageCount);
}

TEST(FormatTextTest, FillsPlaceholdersAndNeverFailsOnABadText)
{
    struct Case { const char *pattern; const char *expected; };
    // Each pattern is formatted with the single argument 42, so any second placeholder has nothing
    // to take.
    const Case oneNumber[] = {
        {"The file is loaded and %d bank or credit card transactions are found.",
         "The file is loaded and 42 bank or credit card transactions are found."},
        {"%s found", "42 found"},          // a catalog that uses %s for the number
        {"%d and %d", "42 and %d"},        // more placeholders than arguments
        {"100% sure", "100% sure"},        // a lone "%"
        {"ends with %", "ends with %"},
        {"%% of %d", "% of 42"},
        {"[%5d]", "[   42]"},
        {"[%-5d]", "[42   ]"},
        {"%x", "2A"},
        {"%1:d", "%1:d"},                  // an index past the arguments
        {"%z%q", "%z%q"},
        {"%.2f", "42.00"},
        {"", ""},
    };
    for (const Case &c : oneNumber) {
        SCOPED_TRACE(c.pattern);
        // For example "%x" renders 42 as hexadecimal "2A", and "[%5d]" pads "42" with three
        // leading spaces to width 5.
        EXPECT_EQ(FormatText(QString::fromUtf8(c.pattern), {42}), QString::fromUtf8(c.expected));
    }
    // A string argument fills a %d placeholder unchanged.
    EXPECT_EQ(FormatText(QStringLiteral("%d files"), {QStringLiteral("three")}), QStringLiteral("three files"));
    // "%1:s" takes "b" and "%0:s" takes "a"; the plain %s then takes the argument after the last
    // indexed one, index 1, so "b" again.
    EXPECT_EQ(FormatText(QStringLiteral("%1:s, %0:s, %s"), {"a", "b"}), QStringLiteral("b, a, b"));
    EXPECT_EQ(FormatText(QStringLiteral("%s (*.*)|*.*"), {QStringLiteral("Alle Dateien")}),
              QStringLiteral("Alle Dateien (*.*)|*.*"));
    // With no arguments the placeholder is left as written.
    EXPECT_EQ(FormatText(QStringLiteral("%s"), {}), QStringLiteral("%s"));
    // A requested width this large is capped, so the result holds 4096 characters.
    EXPECT_EQ(FormatText(QStringLiteral("%999999999999d"), {1}).size(), 4096); // width bounded
}

} // namespace
