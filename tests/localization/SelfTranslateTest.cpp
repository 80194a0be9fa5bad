// The translation editor: language lists and modes, the grid, saving a catalog byte for byte,
// the refused "[", and the upload's exact multipart body against a server on 127.0.0.1.

#include "tests/localization/TranslatorTestSupport.h"
#include "tests/support/LocalHttpServer.h"

#include "platform/UserPrompts.h"
#include "localization/SelfTranslate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Shown {
    QString text;
    int flags;
};

class SelfTranslateTest : public TranslatorFixture
{
protected:
    void SetUp() override
    {
        TranslatorFixture::SetUp();
        // Messages are reset on both sides of each test because EditorMessage texts change once a
        // translated editor has run (see TheEditorIsTranslatedByItsIds), and that must not carry
        // into the next test.
        ResetEditorMessages();
        TUserPrompts prompts;
        // Every message box is logged to shown with its text and flags, then answered from the
        // answers queue in order.
        prompts.MessageBox = [this](const QString &text, int flags) {
            shown.append({text, flags});
            // With the queue empty, every box is answered IdNo, so a save goes on to the upload
            // only when a test queues IdYes first.
            return answers.isEmpty() ? MsgBox::IdNo : answers.takeFirst();
        };
        // Every save dialog is logged as "title|proposed file name" so that tests can compare the
        // whole proposal in one string.
        prompts.SaveDialog = [this](const QString &title, const QString &fileName) {
            dialogs.append(title + QLatin1Char('|') + fileName);
            // An empty string acts as a cancelled dialog. Once dialogAnswers is used up, every
            // further dialog cancels, which is what ends the editor's repeated asking in
            // AnEmptyGridWritesNothingAndAsksAgainUntilCancelled.
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        };
        SetUserPrompts(prompts);
    }
    void TearDown() override
    {
        // The exec hook refers to the lambda made in Run, so it is cleared before the fixture goes
        // away. The prompts are put back to their defaults for the same reason.
        TfmSelfTranslate::SetExecHook({});
        SetUserPrompts({});
        ResetEditorMessages();
        TranslatorFixture::TearDown();
    }
    // A translator for a user of this locale, with the temporary folder first in the search path.
    void StartFor(QLocale::Language language, QLocale::Territory country)
    {
        // The locale is set before TranslatorInstance is first used, because a new instance picks
        // its first language from the user locale (see
        // InstanceIsMadeOnceWithExecutableFolderAndFirstLanguage).
        QLocale::setDefault(QLocale(language, country));
        SetTranslatorAppName(QStringLiteral("Corvatel"));
        // AddTranslationPath puts the folder ahead of the executable's folder, so catalogs written
        // there are found first and the editor proposes to save there.
        AddTranslationPath(folder);
    }
    // Runs the editor; `work` acts on the window in place of the user.
    QString Run(const std::function<void(TfmSelfTranslate &)> &work, const QString &url = QString())
    {
        // The hook takes the place of the modal loop: work runs on the fully built form, and
        // form.result() ends it. The tests check what ShowSelfTranslate returns, which is a
        // language code: the saved one, or the unchanged current language when nothing was saved.
        TfmSelfTranslate::SetExecHook([&](TfmSelfTranslate &form) {
            work(form);
            return form.result();
        });
        return TfmSelfTranslate::ShowSelfTranslate(TranslatorInstance()->Language(), QStringLiteral("Corvatel"),
                                                   QStringLiteral("3.3.0.0"), url);
    }
    template <typename T> static T *Child(QWidget &form, const char *name)
    {
        // EXPECT_NE is used instead of ASSERT_NE because gtest's ASSERT macros only work in
        // functions returning void. The widget name goes into the failure text.
        T *w = form.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QTableWidget *Grid(QWidget &form) { return Child<QTableWidget>(form, "listTranslation"); }
    static void Choose(QComboBox *box, const QString &code)
    {
        // findData gives -1 for a code that is not listed; the assertion below turns that into a
        // fatal failure that names the code.
        box->setCurrentIndex(box->findData(code));
        ASSERT_GE(box->currentIndex(), 0) << code.toStdString();
    }

    QList<Shown> shown;
    QList<int> answers;
    QStringList dialogs;
    QStringList dialogAnswers;
};

// The German user has no de-de catalog, so the editor opens in create mode with target de-de based
// on de. Saving the untouched grid must then give exactly the built-in bytes.
TEST_F(SelfTranslateTest, GermanUserCreatesDeDeFromTheBuiltInGermanCatalogByteForByte)
{
    StartFor(QLocale::German, QLocale::Germany);
    ASSERT_EQ(TranslatorInstance()->Language(), QStringLiteral("de"));
    const QByteArray builtIn = ReadBytes(TMirvaneTranslator::ResourcePrefix() + QStringLiteral("LNG_DE"));
    ASSERT_FALSE(builtIn.isEmpty());

    const QString result = Run([&](TfmSelfTranslate &form) {
        EXPECT_TRUE(Child<QRadioButton>(form, "rbCreateNewTranslation")->isChecked());
        EXPECT_FALSE(Child<QComboBox>(form, "cbLanguageLocale")->isHidden());
        EXPECT_EQ(form.SelectedTargetLanguage(), QStringLiteral("de-de"));
        EXPECT_EQ(form.SelectedBaseLanguage(), QStringLiteral("de"));
        QTableWidget *grid = Grid(form);
        // Each catalog line, empty ones included, is one grid row. The count of CR LF pairs
        // therefore equals the row count when every line, the last one too, ends in CR LF.
        EXPECT_EQ(grid->rowCount(), builtIn.count("\r\n"));
        // A section header is read-only; an id row shows its text on both sides.
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("[credits]"));
        EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
        // A new language starts as a copy of its base, so the text appears in both columns of one
        // row. Either hit gives that row.
        const QList<QTableWidgetItem *> hits = grid->findItems(QStringLiteral("Durchsuchen"), Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 2);
        EXPECT_TRUE(grid->item(hits.at(1)->row(), 1)->flags() & Qt::ItemIsEditable);
        // Saving writes the file and then asks one question. The fixture answers No, so no upload
        // follows and shown holds exactly one entry.
        form.btSaveClick();
    });
    EXPECT_EQ(result, QStringLiteral("de-de"));
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("de-de.lng")), builtIn) << "UTF-8 with its mark, CR LF";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).text, EditorMessage(4));
    EXPECT_EQ(shown.at(0).flags, 36);
}

TEST_F(SelfTranslateTest, EditingAUserCatalogAndSavingReproducesItsBytes)
{
    // The catalog holds an empty line, blanks around id and text, a line without "=", a second "="
    // and non-ASCII text. The loader and the saver must keep every one of these as it is.
    const QByteArray catalog = "\xEF\xBB\xBF[credits]\r\n1=Anna\r\n\r\n[TfmMain]\r\n10003 = Durchsuchen \r\n"
                               "no equals sign here\r\n10436=Konvertieren=jetzt\r\n10015=Bücher ✓\r\n";
    writeFile(QStringLiteral("de.lng"), catalog);
    StartFor(QLocale::German, QLocale::Germany);
    // With de current and no de-de file, the editor would open in create mode on de-de, so edit
    // mode is chosen by clicking below.
    TranslatorInstance()->SetLanguage(QStringLiteral("de"));
    const QString result = Run([&](TfmSelfTranslate &form) {
        // In edit mode the new-language list and the "based on" label are hidden, and the target
        // becomes the chosen existing language, here the current de.
        Child<QRadioButton>(form, "rbEditExistingTranslation")->click();
        EXPECT_TRUE(Child<QComboBox>(form, "cbLanguageLocale")->isHidden());
        EXPECT_TRUE(Child<QLabel>(form, "laBasedOn")->isHidden());
        EXPECT_EQ(form.SelectedTargetLanguage(), QStringLiteral("de"));
        form.btLoadClick();
        // Eight lines: the empty line after "1=Anna" counts as a line, just as in the saved file.
        EXPECT_EQ(form.GridLines().size(), 8);
        form.btSaveClick();
    });
    EXPECT_EQ(result, QStringLiteral("de"));
    // Byte equality proves that the order, the mark, the blanks and the non-ASCII text all survive
    // the load and the save.
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("de.lng")), catalog);
}

TEST_F(SelfTranslateTest, TheOriginalColumnShowsTheFirstBaseTextOfEachNameIgnoringCase)
{
    // The base: a name twice (the first counts), names in other case, a name with a blank before
    // it (blanks count), an empty value, and a line without "=".
    writeFile(QStringLiteral("de.lng"), "\xEF\xBB\xBF[TfmMain]\r\n10003=Basis eins\r\n10003=Basis zwei\r\n"
                                        "abc=Basis ABC\r\n 10036=mit Blank\r\n10040=\r\nkein Gleichheitszeichen\r\n"
                                        "\u00C4Bc=Umlaut\r\n");
    writeFile(QStringLiteral("de-de.lng"), "\xEF\xBB\xBF[TfmMain]\r\n10003=Ziel eins\r\nABC=Ziel abc\r\n"
                                           "10036=Ziel 36\r\n10040=Ziel 40\r\n99999=Ziel neu\r\n\u00E4bC=Ziel Umlaut\r\n"
                                           "kein Gleichheitszeichen\r\n");
    StartFor(QLocale::German, QLocale::Germany);
    TranslatorInstance()->SetLanguage(QStringLiteral("de"));
    Run([&](TfmSelfTranslate &form) {
        // Even with a de-de file present, the target stays de-de and the base de. The grid rows
        // follow the target catalog, not the base.
        ASSERT_EQ(form.SelectedTargetLanguage(), QStringLiteral("de-de"));
        ASSERT_EQ(form.SelectedBaseLanguage(), QStringLiteral("de"));
        QTableWidget *grid = Grid(form);
        QStringList shown;
        for (int row = 0; row < grid->rowCount(); ++row)
            shown << grid->item(row, 0)->text() + QLatin1Char('|') + grid->item(row, 1)->text();
        // Trace: 10003 takes the first base value "Basis eins". ABC finds abc regardless of case,
        // and so does äbC against ÄBc. " 10036" does not match 10036, and the base 10040 is empty,
        // so both show the target text on the left. 99999 has no base and shows its own text. The
        // line without "=" goes into the left column with the right one empty. The header row
        // leaves the right column empty.
        EXPECT_EQ(shown, QStringList({QStringLiteral("[TfmMain]|"), QStringLiteral("Basis eins|Ziel eins"),
                                      QStringLiteral("Basis ABC|Ziel abc"), QStringLiteral("Ziel 36|Ziel 36"),
                                      QStringLiteral("Ziel 40|Ziel 40"), QStringLiteral("Ziel neu|Ziel neu"),
                                      QStringLiteral("Umlaut|Ziel Umlaut"), QStringLiteral("kein Gleichheitszeichen|")}));
    });
}

TEST_F(SelfTranslateTest, CanadianUserOpensInEditModeOnEnCa)
{
    // en-ca has a built-in catalog, so a Canadian user starts out editing it instead of creating a
    // new one.
    StartFor(QLocale::English, QLocale::Canada);
    ASSERT_EQ(TranslatorInstance()->Language(), QStringLiteral("en-ca"));
    Run([&](TfmSelfTranslate &form) {
        EXPECT_TRUE(Child<QRadioButton>(form, "rbEditExistingTranslation")->isChecked());
        EXPECT_TRUE(Child<QComboBox>(form, "cbLanguageLocale")->isHidden());
        EXPECT_EQ(form.SelectedTargetLanguage(), QStringLiteral("en-ca"));
        // Each language once; the existing list holds only languages with a catalog.
        QComboBox *existing = Child<QComboBox>(form, "cbExistingLanguageLocale");
        QStringList codes;
        for (int i = 0; i < existing->count(); ++i)
            codes << existing->itemData(i).toString();
        EXPECT_TRUE(codes.contains(QStringLiteral("de")));
        EXPECT_TRUE(codes.contains(QStringLiteral("en-ca")));
        // de-de has no catalog in this test, so it is not offered as an existing language.
        EXPECT_FALSE(codes.contains(QStringLiteral("de-de")));
        // removeDuplicates returns how many entries it removed, so 0 shows that no code was listed
        // twice.
        EXPECT_EQ(codes.removeDuplicates(), 0);
    });
}

TEST_F(SelfTranslateTest, ABracketIsRefusedAndEditsSurviveAListChangeButNotLoad)
{
    StartFor(QLocale::German, QLocale::Germany);
    Run([&](TfmSelfTranslate &form) {
        QTableWidget *grid = Grid(form);
        const int row = grid->findItems(QStringLiteral("Durchsuchen"), Qt::MatchExactly).at(1)->row();
        // A placeholder tooltip is shown first, so the check below proves that the refusal
        // replaced it.
        QToolTip::showText(QPoint(), QStringLiteral("-"), grid);
        // A refused edit returns false and leaves the cell as it was.
        EXPECT_FALSE(form.listTranslationSetEditText(row, QStringLiteral("Suchen [neu]")));
        EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("Durchsuchen"));
        EXPECT_EQ(QToolTip::text(), EditorMessage(5)) << "the refusal is explained at the cell";
        EXPECT_FALSE(EditorMessage(5).isEmpty());
        // Setting the item text directly goes through the same check: the old text comes back, and
        // Dirty stays false because nothing was accepted.
        grid->item(row, 1)->setText(QStringLiteral("[TfmMain]")); // as the cell editor would
        EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("Durchsuchen"));
        EXPECT_FALSE(form.Dirty());

        grid->item(row, 1)->setText(QStringLiteral("Suchen"));
        EXPECT_TRUE(form.Dirty());
        // An accepted edit shows up in GridLines as "id=text", with the id of that row.
        EXPECT_TRUE(form.GridLines().contains(QStringLiteral("10003=Suchen")));

        // After an edit, another base leaves the grid alone; "Load" replaces it.
        Choose(Child<QComboBox>(form, "cbExistingLanguageLocale"), QStringLiteral("fr"));
        // While edits are pending, changing the existing-language choice leaves the grid
        // untouched.
        form.cbExistingLanguageLocaleChange();
        EXPECT_TRUE(form.GridLines().contains(QStringLiteral("10003=Suchen")));
        // Load throws the pending edits away and rebuilds the grid from the newly chosen base, fr.
        form.btLoadClick();
        EXPECT_FALSE(form.GridLines().contains(QStringLiteral("10003=Suchen")));
        EXPECT_NE(grid->item(row, 1)->text(), QStringLiteral("Durchsuchen"));
        EXPECT_EQ(grid->item(row, 0)->text(), grid->item(row, 1)->text()) << "a new language is a copy of the base";
    });
}

TEST_F(SelfTranslateTest, ALineBreakIsRefusedLikeABracket)
{
    // A pasted line break would split the saved line: the rest of the text would become a line
    // of its own (and could carry an id of its own).
    StartFor(QLocale::German, QLocale::Germany);
    Run([&](TfmSelfTranslate &form) {
        QTableWidget *grid = Grid(form);
        const int row = grid->findItems(QStringLiteral("Durchsuchen"), Qt::MatchExactly).at(1)->row();
        // Each break form is tried, LF, CR LF and a lone CR, because any of them would end the
        // saved line.
        for (const char *text : {"Suchen\n10036=Sprache", "Suchen\r\nneu", "Suchen\r"}) {
            EXPECT_FALSE(form.listTranslationSetEditText(row, QString::fromLatin1(text))) << text;
            grid->item(row, 1)->setText(QString::fromLatin1(text)); // as the cell editor would
            EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("Durchsuchen")) << text;
        }
        EXPECT_FALSE(form.Dirty());
        EXPECT_TRUE(form.GridLines().contains(QStringLiteral("10003=Durchsuchen")));

        // The cell editor refuses them as it is typed or pasted.
        QStyleOptionViewItem option;
        // The editor is made directly from the column's delegate, without starting a cell edit, so
        // its validator can be tested alone.
        QWidget *editor = grid->itemDelegateForColumn(1)->createEditor(grid->viewport(), option, grid->model()->index(row, 1));
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->validator(), nullptr);
        for (const char *text : {"a[b", "a\nb", "a\r\nb"}) {
            QString input = QString::fromLatin1(text);
            int pos = 0;
            // QLineEdit drops any keystroke or paste for which the validator returns Invalid, so
            // these inputs can never reach the cell.
            EXPECT_EQ(line->validator()->validate(input, pos), QValidator::Invalid) << text;
        }
        QString plain = QStringLiteral("Suchen (neu) = gut");
        int pos = 0;
        // "=" and parentheses are allowed; only "[" and line breaks are refused.
        EXPECT_EQ(line->validator()->validate(plain, pos), QValidator::Acceptable);
        // A refused key says why instead of doing nothing; an accepted one says nothing.
        line->setText(QStringLiteral("Suchen"));
        QToolTip::showText(QPoint(), QStringLiteral("-"), line);
        // An accepted key is appended and leaves the placeholder tooltip in place.
        QTest::keyClick(line, Qt::Key_N, Qt::NoModifier);
        EXPECT_EQ(line->text(), QStringLiteral("Suchenn"));
        EXPECT_EQ(QToolTip::text(), QStringLiteral("-"));
        // The refused bracket leaves the text unchanged and shows the refusal message at the
        // editor.
        QTest::keyClick(line, Qt::Key_BracketLeft, Qt::NoModifier);
        EXPECT_EQ(line->text(), QStringLiteral("Suchenn"));
        EXPECT_EQ(QToolTip::text(), EditorMessage(5));
        QToolTip::hideText();
        delete editor;
    });
}

TEST_F(SelfTranslateTest, SaveIsDisabledWithoutATargetLanguage)
{
    StartFor(QLocale::German, QLocale::Germany);
    Run([&](TfmSelfTranslate &form) {
        auto *save = Child<QPushButton>(form, "btSave");
        EXPECT_TRUE(save->isEnabled());
        // Index -1 leaves no new language selected, so the target code is empty.
        Child<QComboBox>(form, "cbLanguageLocale")->setCurrentIndex(-1);
        // The change handler works out the button states again, which disables Save.
        form.cbExistingLanguageLocaleChange();
        EXPECT_FALSE(save->isEnabled());
        // Clicking Save anyway writes no ".lng" file for the empty code and opens no dialog.
        form.btSaveClick();
    });
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral(".lng")));
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(SelfTranslateTest, AnEmptyGridWritesNothingAndAsksAgainUntilCancelled)
{
    // A Swedish user without any catalog of that language and no current language.
    StartFor(QLocale::Swedish, QLocale::Sweden);
    // "default" is the code used when no catalog fits the locale; it also stays the result when
    // nothing is saved.
    ASSERT_EQ(TranslatorInstance()->Language(), QStringLiteral("default"));
    // Two places are offered; the third dialog then finds the queue empty and cancels.
    dialogAnswers = {folder + QStringLiteral("a.lng"), folder + QStringLiteral("b.lng")};
    const QString result = Run([&](TfmSelfTranslate &form) {
        EXPECT_EQ(Grid(form)->rowCount(), 0);
        form.btSaveClick();
    });
    EXPECT_EQ(result, QStringLiteral("default")) << "not saved: the language stays";
    // An empty grid is never written: the editor asks for another place after each refusal and
    // stops only at the cancel, which makes three dialogs.
    ASSERT_EQ(dialogs.size(), 3);
    // The first proposal is the sv-se name inside the first search folder.
    EXPECT_EQ(dialogs.at(0), QStringLiteral("Save the language file|") + folder + QStringLiteral("sv-se.lng"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(SelfTranslateTest, AFailedWriteSaysSoAndOffersAnotherPlace)
{
    StartFor(QLocale::German, QLocale::Germany);
    // The missing folder goes first in the search path, so the proposed place lies in a folder
    // that does not exist and the first write fails.
    AddTranslationPath(folder + QStringLiteral("missing/folder/"));
    dialogAnswers = {folder + QStringLiteral("elsewhere.lng")};
    const QString result = Run([&](TfmSelfTranslate &form) { form.btSaveClick(); });
    EXPECT_EQ(result, QStringLiteral("de-de"));
    ASSERT_GE(shown.size(), 1);
    // The built-in German catalog translates the editor's own messages, so the failure text is the
    // German one.
    EXPECT_EQ(shown.at(0).text, EditorMessage(0)) << "in German: the editor was translated";
    EXPECT_NE(EditorMessage(0), QStringLiteral("Could not save the language file. Please select another location"));
    // The failure box uses flags 16, unlike the question after a successful save, which uses 36.
    EXPECT_EQ(shown.at(0).flags, 16);
    ASSERT_EQ(dialogs.size(), 1);
    // The dialog proposes the place that failed, and the second answer is then written.
    EXPECT_EQ(dialogs.at(0), QStringLiteral("Save the language file|") + folder + QStringLiteral("missing/folder/de-de.lng"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("elsewhere.lng")));
}

TEST_F(SelfTranslateTest, ACatalogIsNeverWrittenThroughALink)
{
    // A link at the catalog's name is a failed write: what it leads to stays as it was, and the
    // user is offered another place.
    writeFile(QStringLiteral("victim.txt"), "someone else's");
    // QFile::link makes a symbolic link at the catalog's name, pointing to the other file.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("victim.txt"), folder + QStringLiteral("de-de.lng")));
    StartFor(QLocale::German, QLocale::Germany);
    // Adding the folder again does not duplicate it in the path, so the link stays the first
    // candidate.
    AddTranslationPath(folder);
    dialogAnswers = {folder + QStringLiteral("elsewhere.lng")};
    Run([&](TfmSelfTranslate &form) { form.btSaveClick(); });
    QFile victim(folder + QStringLiteral("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("someone else's"));
    // The link itself is kept as a link: it is neither replaced by a file nor removed.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("de-de.lng")).isSymLink());
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("elsewhere.lng")));
}

TEST_F(SelfTranslateTest, TheEditorIsTranslatedByItsIds)
{
    // The editor's texts come from section TfmSelfTranslate by id: 32001 is the title, and 32011
    // to 32015 are messages 0, 2, 3, 4 and 5.
    writeFile(QStringLiteral("de.lng"),
              "[TfmSelfTranslate]\r\n32001=Titel\r\n32002=Neu\r\n32003=Bearbeiten\r\n32004=x\r\n32005=Text:\r\n"
              "32006=y\r\n32007=Laden\r\n32008=Quelle\r\n32009=Ziel\r\n32010=Sichern\r\n32011=m0\r\n32012=m2\r\n"
              "32013=m3\r\n32014=m4\r\n32015=m5\r\n");
    StartFor(QLocale::German, QLocale::Germany);
    TranslatorInstance()->SetLanguage(QStringLiteral("de"));
    Run([&](TfmSelfTranslate &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Titel"));
        EXPECT_EQ(Child<QRadioButton>(form, "rbCreateNewTranslation")->text(), QStringLiteral("Neu"));
        EXPECT_EQ(Child<QRadioButton>(form, "rbEditExistingTranslation")->text(), QStringLiteral("Bearbeiten"));
        EXPECT_EQ(Child<QLabel>(form, "laStep3")->text(), QStringLiteral("Text:"));
        // laBasedOn keeps its English caption although the catalog holds 32004 and 32006, so
        // neither of those ids reaches that label.
        EXPECT_EQ(Child<QLabel>(form, "laBasedOn")->text(), QStringLiteral("Based on:"));
        EXPECT_EQ(Child<QPushButton>(form, "btLoad")->text(), QStringLiteral("Laden"));
        EXPECT_EQ(Child<QPushButton>(form, "btSave")->text(), QStringLiteral("Sichern"));
        EXPECT_EQ(Grid(form)->horizontalHeaderItem(0)->text(), QStringLiteral("Quelle"));
        EXPECT_EQ(Grid(form)->horizontalHeaderItem(1)->text(), QStringLiteral("Ziel"));
        // The open editor is registered with the translator, so a language switch would translate
        // it again.
        EXPECT_TRUE(TranslatorInstance()->TranslatedForms().contains(&form));
    });
    // The form is destroyed when ShowSelfTranslate returns, and that takes it off the translator's
    // list.
    EXPECT_TRUE(TranslatorInstance()->TranslatedForms().isEmpty()) << "unregistered when freed";
    EXPECT_EQ(EditorMessage(0), QStringLiteral("m0"));
    // Message 1 has no id among those in the catalog, so it keeps its English text.
    EXPECT_EQ(EditorMessage(1), QStringLiteral("Save the language file"));
    EXPECT_EQ(EditorMessage(2), QStringLiteral("m2"));
    EXPECT_EQ(EditorMessage(3), QStringLiteral("m3"));
    EXPECT_EQ(EditorMessage(4), QStringLiteral("m4"));
    EXPECT_EQ(EditorMessage(5), QStringLiteral("m5"));
}

// --- upload ---

TEST_F(SelfTranslateTest, UploadSendsTheExactMultipartBodyAndShowsTheAnswer)
{
    const QByteArray content = "\xEF\xBB\xBF[TfmMain]\r\n10003=Durchsuchen\r\n";
    const QString file = writeFile(QStringLiteral("de-de.lng"), content);
    // The test server answers every request with status 200 and this body.
    LocalHttpServer server(200, "Danke sch\xF6n");
    ASSERT_TRUE(TfmSelfTranslate::SendLanguageFile(QStringLiteral("de-de"), file, QStringLiteral("Corvatel"),
                                                   QStringLiteral("3.3.0.0"), server.base() + QStringLiteral("/")));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requestLine(), QByteArray("POST /lib/translate.php HTTP/1.1")) << "no double slash";
    const QByteArray type = server.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
    // The boundary is whatever follows the first "=" of the Content-Type header, so the expected
    // body is built from the same value.
    const QByteArray b = type.mid(type.indexOf('=') + 1);
    // Three text fields come first, each with its own UTF-8 text/plain header. The file part
    // carries the file's name and its bytes unchanged, byte-order mark included. A final "--"
    // closes the body.
    const QByteArray expected = "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"type\"\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
                                "Corvatel\r\n"
                                "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"version\"\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
                                "3.3.0.0\r\n"
                                "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"language\"\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
                                "de-de\r\n"
                                "--" + b + "\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"de-de.lng\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                content + "\r\n"
                                "--" + b + "--\r\n";
    EXPECT_EQ(server.body(), expected);
    // Content-Length must equal the exact body size.
    EXPECT_EQ(server.header("Content-Length"), QByteArray::number(expected.size()));
    ASSERT_EQ(shown.size(), 1);
    // The answer is shown after a "Received response:" line.
    EXPECT_EQ(shown.at(0).text, QStringLiteral("Received response:\r\nDanke sch\u00F6n")) << "answer read as ANSI";
    EXPECT_EQ(shown.at(0).flags, 64);
}

TEST_F(SelfTranslateTest, UploadFailuresShowTheFailureMessage)
{
    const QString file = writeFile(QStringLiteral("de.lng"), "[TfmMain]\r\n10003=x\r\n");
    const QString failure = EditorMessage(3);
    // Only the beginning up to the opening parenthesis is checked, because the rest of the text
    // follows it.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Unable to send the file.\r\nPlease send us the file by email (")));

    const struct {
        const char *what;
        int status;
        QByteArray headers;
    } cases[] = {
        {"server error", 500, QByteArray()},
        {"not found", 404, QByteArray()},
        {"redirect not followed", 302, "Location: /elsewhere\r\n"},
    };
    for (const auto &c : cases) {
        shown.clear();
        LocalHttpServer server(c.status, "no", c.headers);
        EXPECT_FALSE(TfmSelfTranslate::SendLanguageFile(QStringLiteral("de"), file, QStringLiteral("Corvatel"),
                                                        QStringLiteral("3.3.0.0"), server.base()))
            << c.what;
        // Each failing status still means exactly one request reached the server.
        EXPECT_EQ(server.requests.size(), 1) << c.what;
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_EQ(shown.at(0).text, failure) << c.what;
        EXPECT_EQ(shown.at(0).flags, 64) << c.what;
    }

    // A catalog that cannot be read is a failure like any other, and nothing is sent.
    shown.clear();
    // No request is expected here, so the server's defaults are enough.
    LocalHttpServer server;
    EXPECT_FALSE(TfmSelfTranslate::SendLanguageFile(QStringLiteral("de"), folder + QStringLiteral("absent.lng"),
                                                    QStringLiteral("Corvatel"), QStringLiteral("3.3.0.0"),
                                                    server.base()));
    // Reading the catalog fails before anything is sent.
    EXPECT_TRUE(server.requests.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).text, failure);

    // Nobody listening.
    shown.clear();
    EXPECT_FALSE(TfmSelfTranslate::SendLanguageFile(QStringLiteral("de"), file, QStringLiteral("Corvatel"),
                                                    QStringLiteral("3.3.0.0"), QStringLiteral("http://127.0.0.1:1")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).text, failure);
}

TEST_F(SelfTranslateTest, SavingThenAgreeingUploadsTheSavedFileAndClosesWhateverTheUploadDid)
{
    StartFor(QLocale::German, QLocale::Germany);
    // Both statuses give the same result code, because the catalog is saved before the upload is
    // offered.
    for (const int status : {200, 500}) {
        shown.clear();
        // Yes to the question after saving starts the upload to the URL given to Run.
        answers = {MsgBox::IdYes};
        LocalHttpServer server(status, "ok");
        const QString result = Run([&](TfmSelfTranslate &form) { form.btSaveClick(); }, server.base());
        EXPECT_EQ(result, QStringLiteral("de-de")) << status;
        ASSERT_EQ(server.requests.size(), 1) << status;
        EXPECT_TRUE(server.body().contains("name=\"language\"\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nde-de\r\n"));
        // The uploaded part holds exactly the bytes that were just saved to de-de.lng.
        EXPECT_TRUE(server.body().contains(ReadBytes(folder + QStringLiteral("de-de.lng"))));
        // Two boxes appear: the question and then the outcome of the upload.
        ASSERT_EQ(shown.size(), 2) << status;
        // Success shows message 2 followed by the server's answer on a new line; failure shows
        // message 3 alone.
        EXPECT_EQ(shown.at(1).text, status == 200 ? EditorMessage(2) + QStringLiteral("\r\nok") : EditorMessage(3));
    }
}

} // namespace
