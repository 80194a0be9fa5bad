// The CSV mapping dialog, driven through its exec hook so that no test waits for a user.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/csvmapping/CSVMapper.h"
#include "core/csv/CSVDetection.h"
#include "core/model/ParsedTransactionColumnNames.h"
#include "tests/support/CoreState.h"

namespace {

// Runs the mapping dialog with CoreStateTest's state. Each test installs an exec hook that stands
// in for the user and returns the dialog result.
class CSVMapperTest : public CoreStateTest
{
protected:
    void TearDown() override
    {
        // Clearing the hook and the caption texts keeps a hook or a translated caption from one
        // test out of the next.
        TfmCSVMapper::SetExecHook(nullptr);
        ResetCaptionTexts();
        CoreStateTest::TearDown();
    }

    static TCSVConfig Profile()
    {
        // InitCSVConfig's starting profile, which each test then changes as it needs.
        TCSVConfig c;
        InitCSVConfig(c);
        return c;
    }

    // A header and two data rows give four columns, which the dialog lists after "Do not use":
    // five entries in each list.
    const QStringList text = {QStringLiteral("Date,Description,Amount,Balance"),
                              QStringLiteral("01/03/2024,COFFEE,-4.50,995.50"),
                              QStringLiteral("01/05/2024,PAYROLL,2500.00,3495.50")};
};

// The column list of the row captioned caption.
QComboBox *ListOf(TfmCSVMapper &d, const QString &caption)
{
    // Matches the label's exact text and returns the combo box set as its buddy. It gives null if
    // no label matches or the buddy is not a combo box.
    for (QLabel *label : d.findChildren<QLabel *>())
        if (label->text() == caption)
            return qobject_cast<QComboBox *>(label->buddy());
    return nullptr;
}

TEST_F(CSVMapperTest, OpensWithTheProfilesColumnsAndSavesTheChoices)
{
    TCSVConfig c = Profile();
    c.DateField = QStringLiteral("date");          // found without regard to case
    c.MemoField = QStringLiteral("Missing column"); // the file lacks it
    c.OutputAccountQIFType = QStringLiteral("Oth A");
    c.OutputAccountName = QStringLiteral("Checking");
    c.ReferenceField = QStringLiteral("Ref"); // no row carries it
    QString name = QStringLiteral("Mapping1");
    // -1 marks values the hook has not yet set.
    int previewRows = -1, previewColumns = -1;
    // The hook runs in place of the dialog's modal exec, and its return value is taken as the
    // result.
    TfmCSVMapper::SetExecHook([&](TfmCSVMapper &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("CSV Mapper"));
        QComboBox *date = ListOf(d, QStringLiteral("Date"));
        QComboBox *memo = ListOf(d, QStringLiteral("Memo"));
        QComboBox *amount = ListOf(d, QStringLiteral("Amount"));
        QComboBox *split8 = ListOf(d, QStringLiteral("Split 8"));
        EXPECT_TRUE(date && memo && amount && split8);
        if (!date || !memo || !amount || !split8)
            return int(QDialog::Rejected);
        EXPECT_EQ(date->count(), 5);
        EXPECT_EQ(date->itemText(0), QStringLiteral("Do not use"));
        EXPECT_EQ(date->currentText(), QStringLiteral("Date"));
        EXPECT_EQ(memo->currentIndex(), 0);
        EXPECT_EQ(d.AccountQIFType->currentText(), QStringLiteral("Bank"));
        EXPECT_EQ(d.AccountName->text(), QStringLiteral("Checking"));
        auto *view = d.findChild<QTableWidget *>(QStringLiteral("CSVView"));
        // The header is not a preview row, so the preview shows the two data rows by four columns.
        previewRows = view->rowCount();
        previewColumns = view->columnCount();
        // Index 0 is "Do not use", so index 3 is the third column, Amount.
        amount->setCurrentIndex(3);
        split8->setCurrentIndex(3); // two fields on one column
        d.AccountQIFType->setCurrentIndex(2);
        // The blanks around the name are trimmed when the dialog saves it.
        d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->setText(QStringLiteral("  My bank  "));
        return int(QDialog::Accepted);
    });
    // Accepted makes DoCSVMapping return true and write the choices into the profile and the name.
    ASSERT_TRUE(TfmCSVMapper::DoCSVMapping(text, c, name));
    EXPECT_EQ(name, QStringLiteral("My bank"));
    EXPECT_EQ(previewRows, 2);
    EXPECT_EQ(previewColumns, 4);
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    // Memo left at "Do not use" is saved as an empty field.
    EXPECT_TRUE(c.MemoField.isEmpty());
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    EXPECT_EQ(c.Split8Field, QStringLiteral("Amount"));
    // A field with no row keeps its value from the profile.
    EXPECT_EQ(c.ReferenceField, QStringLiteral("Ref"));
    // Choosing index 2 of the account type list is saved as "CCard".
    EXPECT_EQ(c.OutputAccountQIFType, QStringLiteral("CCard"));
    EXPECT_EQ(c.OutputAccountName, QStringLiteral("Checking"));
}

// The reader drops leading blank lines before it counts lines, and so does detection: the
// dialog's column lists name the same columns as its preview, and "Save" keeps the mapping.
TEST_F(CSVMapperTest, LeadingBlankLinesKeepTheColumns)
{
    QStringList blankFirst = {QString(), QStringLiteral("  ")};
    blankFirst += text;
    TCSVConfig c;
    // Detection fills the profile from the header line found after the blank lines.
    DetectCSVConfig(blankFirst, QStringLiteral("m/d/y"), c);
    ASSERT_EQ(c.DateField, QStringLiteral("Date"));
    ASSERT_EQ(c.AmountField, QStringLiteral("Amount"));
    QString name = QStringLiteral("Mapping1");
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        QComboBox *date = ListOf(d, QStringLiteral("Date"));
        EXPECT_TRUE(date && date->count() == 5 && date->currentText() == QStringLiteral("Date"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(TfmCSVMapper::DoCSVMapping(blankFirst, c, name));
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
}

TEST_F(CSVMapperTest, CancelChangesNothing)
{
    TCSVConfig c = Profile();
    c.DateField = QStringLiteral("Date");
    // A copy taken before the call shows that a rejected dialog leaves the profile as it was,
    // whatever the hook changed.
    const TCSVConfig before = c;
    QString name = QStringLiteral("Mapping2");
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        ListOf(d, QStringLiteral("Date"))->setCurrentIndex(0);
        ListOf(d, QStringLiteral("Memo"))->setCurrentIndex(2);
        d.findChild<QLineEdit *>(QStringLiteral("edProfile"))->setText(QStringLiteral("Other"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TfmCSVMapper::DoCSVMapping(text, c, name));
    EXPECT_EQ(c, before);
    EXPECT_EQ(name, QStringLiteral("Mapping2"));
}

TEST_F(CSVMapperTest, SaveNeedsARealProfileName)
{
    TCSVConfig c = Profile();
    QString name;
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        auto *box = d.findChild<QLineEdit *>(QStringLiteral("edProfile"));
        auto *save = d.findChild<QPushButton *>(QStringLiteral("btOk"));
        EXPECT_TRUE(save->isEnabled()); // an empty name given at opening changes no text
        // Leaving an empty box shows an italic placeholder and disables Save. A blank-only name
        // keeps it disabled, and a real name enables it.
        d.edProfileExit();
        EXPECT_EQ(box->text(), QStringLiteral("Enter profile name here"));
        EXPECT_TRUE(box->font().italic());
        EXPECT_FALSE(save->isEnabled());
        box->setText(QStringLiteral("   "));
        EXPECT_FALSE(save->isEnabled());
        box->setText(QStringLiteral("Card"));
        EXPECT_TRUE(save->isEnabled());
        box->setText(QStringLiteral("Enter profile name here"));
        // Entering a box that holds the placeholder text clears it and turns italic off.
        d.edProfileEnter();
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->font().italic());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TfmCSVMapper::DoCSVMapping(text, c, name));
}

TEST_F(CSVMapperTest, RowsFollowTranslatedCaptions)
{
    // Replacing the caption of one text id renames a row: the row is found only by its new text,
    // yet choosing in it still sets DateField.
    ASSERT_TRUE(SetCaptionByTextId(10019, QStringLiteral("Datum")));
    TCSVConfig c = Profile();
    QString name = QStringLiteral("Profil");
    TfmCSVMapper::SetExecHook([](TfmCSVMapper &d) {
        EXPECT_EQ(ListOf(d, QStringLiteral("Date")), nullptr);
        QComboBox *date = ListOf(d, QStringLiteral("Datum"));
        EXPECT_NE(date, nullptr);
        if (date)
            date->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(TfmCSVMapper::DoCSVMapping(text, c, name));
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
}

TEST_F(CSVMapperTest, KnowsCaptionsNoRowCarries)
{
    TCSVConfig c = Profile();
    // FieldByCaption maps captions to fields even when no row carries them, and gives null for an
    // unknown caption. IfTab turns "[TAB]" into a tab character and passes other separators
    // through.
    EXPECT_EQ(TfmCSVMapper::FieldByCaption(c, QStringLiteral("Unique Trans. ID")), &c.ReferenceField);
    EXPECT_EQ(TfmCSVMapper::FieldByCaption(c, QStringLiteral("Reference")), &c.Reference2Field);
    EXPECT_EQ(TfmCSVMapper::FieldByCaption(c, QStringLiteral("Parent Acc. #")), &c.ParentAccountIDField);
    EXPECT_EQ(TfmCSVMapper::FieldByCaption(c, QStringLiteral("Split 3")), &c.Split3Field);
    EXPECT_EQ(TfmCSVMapper::FieldByCaption(c, QStringLiteral("Settle Date")), nullptr);
    EXPECT_EQ(TfmCSVMapper::IfTab(QStringLiteral("[TAB]")), QStringLiteral("\t"));
    EXPECT_EQ(TfmCSVMapper::IfTab(QStringLiteral(";")), QStringLiteral(";"));
}

} // namespace
