// Reading loaded files again and loading over what is loaded: "Input Dates:" with files that
// show their own day/month order beside files that show none, rows without a date that can be
// read, the year box against dates that gave a two-digit year, and a chosen file that turns out
// to hold nothing, which must leave the loaded work as it was.

#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

class ReadAgain : public MainWindowFixture
{
protected:
    // Payee and date of each row in display order, "-" in front of unchecked rows, "none" for a
    // row without a date.
    static QStringList Rows(TfmMain &w)
    {
        return GridRows(w, [](const TParsedTransaction &T) {
            return T.Payee() + QLatin1Char(' ') +
                   (T.DateUnreadable() ? QStringLiteral("none") : QDateFromDateTime(T.Date()).toString(Qt::ISODate));
        });
    }
};

QByteArray Record(const QByteArray &date, const QByteArray &payee)
{
    return "D" + date + "\r\nT-1.00\r\nP" + payee + "\r\n^\r\n";
}

TEST_F(ReadAgain, InputDatesReadsTheFilesThatShowNoOrderInTheOrderPicked)
{
    TfmMain &w = OpenInstalled();
    // dayFirst shows its order (25/12); ambiguous shows none; damaged has a date no order reads.
    const QString dayFirst = WriteFile(QStringLiteral("dayfirst.qif"),
                                       "!Type:Bank\r\n" + Record("25/12/2024", "Xmas") + Record("03/05/2024", "May"));
    const QString ambiguous = WriteFile(QStringLiteral("ambiguous.qif"),
                                        "!Type:Bank\r\n" + Record("04/06/2024", "Amb") + Record("7/8", "NoYear"));
    const QString damaged = WriteFile(QStringLiteral("damaged.qif"),
                                      "!Type:Bank\r\n" + Record("2024/13/01", "Bad") + Record("09/10/2024", "Good"));
    LoadFromDialog({ambiguous, dayFirst, damaged});
    // On loading, the files that show no order follow the one that showed it.
    ASSERT_EQ(Rows(w), (QStringList{"Amb 2024-06-04", "NoYear 2024-08-07", "Xmas 2024-12-25", "May 2024-05-03",
                                    "-Bad none", "Good 2024-10-09"}));
    ASSERT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QStringLiteral("D/M/Y"));
    w.GridModel()->SetChecked(1, false);
    services->clear();

    const struct {
        const char *picked;
        QStringList rows;
    } picks[] = {
        {"M/D/Y", {"Amb 2024-04-06", "-NoYear 2024-07-08", "Xmas 2024-12-25", "May 2024-05-03", "-Bad none",
                   "Good 2024-09-10"}},
        {"D/M/Y", {"Amb 2024-06-04", "-NoYear 2024-08-07", "Xmas 2024-12-25", "May 2024-05-03", "-Bad none",
                   "Good 2024-10-09"}},
        {"M/D/Y", {"Amb 2024-04-06", "-NoYear 2024-07-08", "Xmas 2024-12-25", "May 2024-05-03", "-Bad none",
                   "Good 2024-09-10"}},
    };
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.picked);
        services->clear();
        PickInputDates(pick.picked);
        EXPECT_EQ(Rows(w), pick.rows) << "the file that showed its order keeps it; the others take the one picked";
        EXPECT_EQ(Find<QComboBox>("cbInputDateFormat")->currentText(), QString::fromLatin1(pick.picked));
        EXPECT_EQ(TabText(), QStringLiteral("Transactions (6)"));
        // The damaged file is named again, once; the row without a date stays unchecked.
        ASSERT_EQ(services->messageTexts().size(), 1);
        EXPECT_TRUE(services->messageTexts().at(0).contains(QStringLiteral("damaged.qif")));
    }
    w.close();
    EXPECT_EQ(Stored(QStringLiteral("inputdateformat")), QStringLiteral("M/D/Y"));
}

TEST_F(ReadAgain, TheYearBoxLeavesDatesWithTwoDigitYearsReadable)
{
    TfmMain &w = OpenInstalled();
    const QString file = WriteFile(QStringLiteral("short.qif"), "!Type:Bank\r\n" + Record("1/2/95", "Ninety") +
                                                                   Record("1/2/24", "Now") + Record("3/4", "NoYear"));
    LoadFromDialog({file});
    ASSERT_EQ(Rows(w), (QStringList{"Ninety 1995-01-02", "Now 2024-01-02", "NoYear 2024-03-04"}));
    auto *year = Find<QSpinBox>("edYear");
    for (const int y : {1950, 2090, 1990}) {
        SCOPED_TRACE(y);
        year->setValue(y);
        const QString noYear = QStringLiteral("NoYear %1-03-04").arg(y);
        EXPECT_EQ(Rows(w), (QStringList{"Ninety 1995-01-02", "Now 2024-01-02", noYear}));
        // Read again and loaded anew: a date that gave its year keeps it.
        services->clear();
        PickInputDates("M/D/Y");
        EXPECT_EQ(Rows(w), (QStringList{"Ninety 1995-01-02", "Now 2024-01-02", noYear}));
        LoadFromDialog({file});
        EXPECT_EQ(Rows(w), (QStringList{"Ninety 1995-01-02", "Now 2024-01-02", noYear}));
        EXPECT_TRUE(services->messageTexts().isEmpty()) << services->messageTexts().join(QLatin1Char('\n')).toStdString();
    }

    // 29 February without a year is no date in 2027 (the row comes unchecked, without a date);
    // read again in a leap year it is a date, and its row is checked again: the uncheck was the
    // program's, not the user's.
    year->setValue(2027);
    LoadFromDialog({WriteFile(QStringLiteral("leap.qif"), "!Type:Bank\r\n" + Record("2/29", "Leap") +
                                                             Record("3/1", "After"))});
    ASSERT_EQ(Rows(w), (QStringList{"-Leap none", "After 2027-03-01"}));
    w.GridModel()->SetChecked(1, false);
    year->setValue(2028);
    PickInputDates("M/D/Y");
    EXPECT_EQ(Rows(w), (QStringList{"Leap 2028-02-29", "-After 2028-03-01"}));
}

TEST_F(ReadAgain, AChosenFileThatHoldsNothingLeavesTheLoadedWork)
{
    TfmMain &w = OpenInstalled();
    const QString good = WriteFile(QStringLiteral("bank.qif"), SmallQif());
    LoadFromDialog({good});
    w.GridModel()->SetChecked(0, false);
    w.GridModel()->FlipSign(1);
    ASSERT_NE(w.AccountNameBox(0), nullptr);
    const QStringList rows = Rows(w);
    const QString raw = w.RawViewText();
    auto *box = Find<QLineEdit>("edFileName");

    const QString text = WriteFile(QStringLiteral("notes.qif"), "These are my notes, not a statement.\r\n");
    const QString picture = WriteFile(QStringLiteral("picture.ofx"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01", 20));
    const QString empty = WriteFile(QStringLiteral("empty.qfx"), QByteArray());
    const struct {
        const char *how;
        std::function<void()> choose;
    } ways[] = {
        {"Browse, a text", [&] { LoadFromDialog({text}); }},
        {"Browse, a picture", [&] { LoadFromDialog({picture}); }},
        {"Browse, an empty file", [&] { LoadFromDialog({empty}); }},
        {"Browse, two such", [&] { LoadFromDialog({text, empty}); }},
        {"typed path and Enter", [&] {
             box->setText(text);
             QTest::keyClick(box, Qt::Key_Return);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        services->clear();
        way.choose();
        EXPECT_EQ(Rows(w), rows);
        EXPECT_TRUE(w.GridModel()->IsFlipped(w.GridModel()->TransactionAt(1))) << "the sign flip stays";
        EXPECT_EQ(TabText(), QStringLiteral("Transactions (2)"));
        EXPECT_NE(w.AccountNameBox(0), nullptr) << "the account row stays";
        EXPECT_EQ(box->text(), good) << "the box names what is loaded";
        EXPECT_EQ(w.RawViewText(), raw);
        EXPECT_FALSE(services->messageTexts().isEmpty());
        if (QStringLiteral("Browse, two such") != QLatin1String(way.how))
            EXPECT_EQ(services->messageTexts().size(), 1);
    }
    // A reload still reads the statement, and Convert writes the reviewed rows.
    PickInputDates("M/D/Y");
    EXPECT_EQ(Rows(w), rows);
    services->clear();
    const QByteArray written = ConvertInWindow();
    EXPECT_FALSE(written.contains("ACME")) << "the unchecked row";
    EXPECT_TRUE(written.contains("T-100.00")) << "the flipped sign";

    // A file with transactions still replaces what is loaded.
    LoadFromDialog({WriteFile(QStringLiteral("other.qif"), "!Type:Bank\r\n" + Record("05/06/2024", "Other"))});
    EXPECT_EQ(Rows(w), QStringList{QStringLiteral("Other 2024-05-06")});
    EXPECT_EQ(TabText(), QStringLiteral("Transactions (1)"));
}

} // namespace
