// The translator: catalog reading, translation passes, language switches, the search path
// and the choice of the first language.

#include "tests/localization/TranslatorTestSupport.h"

#include <QCoreApplication>

#include "tests/support/NonRegularFiles.h"

namespace {

using Sections = QList<TMirvaneTranslator::TSection>;

// The fixture adds a helper that gives each test its own translator on a single catalog.
class TranslatorTest : public TranslatorFixture
{
protected:
    // A translator searching only the temporary folder, set to language "xx".
    std::unique_ptr<TMirvaneTranslator> withCatalog(const QByteArray &bytes, const QString &code = QStringLiteral("xx"))
    {
        // The catalog is written into the temporary folder, which is the only folder on this
        // translator's search path.
        writeFile(code + QStringLiteral(".lng"), bytes);
        auto t = std::make_unique<TMirvaneTranslator>(QStringLiteral("Corvatel"));
        t->AppendPath(folder);
        // Choosing the language right away means each call can be made on a ready translator.
        t->SetLanguage(code);
        return t;
    }
};

TEST_F(TranslatorTest, CatalogSectionsAreReadAsWritten)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        Sections expected;
    };
    // This name marks the section made from lines that come before the first header.
    const QString def = QStringLiteral("---default---");
    // Example: "[ Open sect" has no "]", so the name runs to the end of the line and keeps its
    // leading blank. "x]y[z]" takes the text between the first "[" and the first "]" after it,
    // which is "z"... the case expects "", showing that the "]" found is the one before the "[".
    const Case cases[] = {
        {"lines before the first header form the default section",
         "1=a\n[S]\n2=b\n", {{def, {"1=a"}}, {"S", {"2=b"}}}},
        {"a byte-order mark never reaches the first line",
         "\xEF\xBB\xBF[S]\r\n5=x\r\n", {{"S", {"5=x"}}}},
        {"CR, LF and CR LF all end lines; empty lines are skipped",
         "[S]\r1=a\r\n\r\n2=b\n\n3=c", {{"S", {"1=a", "2=b", "3=c"}}}},
        {"a line of blanks is content, kept unchanged",
         "[S]\n  \n 7 = x \n", {{"S", {"  ", " 7 = x "}}}},
        {"a header without ']' runs to the end of the line, untrimmed",
         "[ Open sect\n1=a\n", {{" Open sect", {"1=a"}}}},
        {"a ']' before the '[' gives an empty name",
         "x]y[z]\n1=a\n", {{"", {"1=a"}}}},
        {"'[' anywhere makes a header",
         "text [Mid] more\n1=a\n", {{"Mid", {"1=a"}}}},
        {"a header directly followed by a header creates nothing",
         "[Empty]\n[Full]\n1=a\n", {{"Full", {"1=a"}}}},
        {"a repeated name gets a second entry",
         "[S]\n1=a\n[T]\n2=b\n[S]\n3=c\n", {{"S", {"1=a"}}, {"T", {"2=b"}}, {"S", {"3=c"}}}},
        {"invalid UTF-8 is replaced, not fatal",
         "[S]\n1=\xFF\xFE ok\n", {{"S", {QString::fromUtf8("1=\xFF\xFE ok")}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto t = withCatalog(c.bytes);
        // The sections become visible only after LoadLanguageFile has read the catalog.
        t->LoadLanguageFile();
        EXPECT_EQ(t->LanguageFileContent(), c.expected);
    }
}

TEST_F(TranslatorTest, SectionLookupIgnoresCaseAndFallsBackToDefaultSection)
{
    // Two sections differ only in case. Lookup ignores case and takes the first, so "2=…" is never
    // returned.
    auto t = withCatalog("0=top\n[tfmmain]\n1=main\n[TfmMain]\n2=second entry, never found\n");
    EXPECT_EQ(t->GetTranslateStrings(QStringLiteral("TFMMAIN")), QStringList{"1=main"});
    // A window whose section is missing receives the lines before the first header.
    EXPECT_EQ(t->GetTranslateStrings(QStringLiteral("TfmOther")), QStringList{"0=top"});

    // Without lines before the first header there is no default section, so a missing name gives
    // an empty list.
    auto u = withCatalog("[A]\n1=a\n", QStringLiteral("yy"));
    EXPECT_TRUE(u->GetTranslateStrings(QStringLiteral("B")).isEmpty());
}

TEST_F(TranslatorTest, TranslatePassHandsEveryLineOverTrimmedAndInOrder)
{
    // Trace: 70000 keeps its low 16 bits, 70000 − 65536 = 4464. -1 becomes 0xFFFF. A value that
    // does not fit at all gives 0. Lines with no number or no "=" get id 0 but are still handed
    // over.
    auto t = withCatalog("[W]\n"
                         "  10003  =   Durch suchen  \n" // blanks around id, '=' and text
                         "10015=first\n"
                         "10015=second\n"              // later one last
                         "abc=not a number\n"          // id 0
                         "no equals sign\n"            // id 0, empty text
                         " 10036 \n"                   // digits but no '=': still id 0
                         "$1F=hex dollar\n"
                         "0x20=hex prefix\n"
                         "70000=wraps\n"               // low 16 bits: 4464
                         "-1=minus one\n"              // 0xFFFF
                         "99999999999=too big\n"       // out of range: 0
                         "10016=a=b\n");               // text after the first '='
    // The window records every (id, text) pair it receives and counts how often the step after a
    // pass runs.
    RecordingWindow w(QStringLiteral("W"));
    EXPECT_TRUE(t->Translate(&w));

    const QList<QPair<quint16, QString>> expected = {
        {10003, QStringLiteral("Durch suchen")},
        {10015, QStringLiteral("first")},
        {10015, QStringLiteral("second")},
        {0, QStringLiteral("not a number")},
        {0, QString()},
        {0, QString()},
        {0x1F, QStringLiteral("hex dollar")},
        {0x20, QStringLiteral("hex prefix")},
        {4464, QStringLiteral("wraps")},
        {0xFFFF, QStringLiteral("minus one")},
        {0, QStringLiteral("too big")},
        {10016, QStringLiteral("a=b")},
    };
    EXPECT_EQ(w.calls, expected);
    // The step after a pass runs once, after all the lines.
    EXPECT_EQ(w.postCount, 1);
    EXPECT_EQ(t->TranslatedForms(), QList<ITranslatable *>{&w});
}

TEST_F(TranslatorTest, WindowWithoutCatalogIsStillFinishedAndRegisteredOnce)
{
    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    t.AppendPath(folder);
    t.SetLanguage(QStringLiteral("zz"));
    RecordingWindow w(QStringLiteral("TfmMain"));
    EXPECT_TRUE(t.Translate(&w));
    EXPECT_TRUE(t.Translate(&w));
    // A null window is accepted and reports success.
    EXPECT_TRUE(t.Translate(nullptr));
    EXPECT_TRUE(w.calls.isEmpty());
    // The step after a pass runs on every call even when no catalog exists, but the window is
    // registered only once.
    EXPECT_EQ(w.postCount, 2);
    EXPECT_EQ(t.TranslatedForms().size(), 1);
}

TEST_F(TranslatorTest, LanguageSwitchRetranslatesRememberedWindowsInOrder)
{
    writeFile(QStringLiteral("aa.lng"), "[W]\n1=alpha\n2=beta\n");
    writeFile(QStringLiteral("bb.lng"), "[W]\n1=uno\n");
    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    t.AppendPath(folder);
    t.SetLanguage(QStringLiteral("aa"));

    RecordingWindow first(QStringLiteral("W")), second(QStringLiteral("W")), gone(QStringLiteral("W"));
    t.Translate(&first);
    t.Translate(&second);
    t.Translate(&gone);
    // Removing a window that is not registered does nothing.
    t.RemoveForm(&gone);
    t.RemoveForm(&gone); // absent: nothing happens
    first.calls.clear();
    second.calls.clear();
    gone.calls.clear();

    // Switching the language translates every registered window again, in the order they were
    // registered.
    t.SetLanguage(QStringLiteral("bb"));
    EXPECT_EQ(t.Language(), QStringLiteral("bb"));
    // bb holds only id 1, so nothing is sent for id 2.
    EXPECT_EQ(first.calls, (QList<QPair<quint16, QString>>{{1, QStringLiteral("uno")}}));
    EXPECT_EQ(second.calls, first.calls);
    EXPECT_TRUE(gone.calls.isEmpty()) << "a removed window is never translated again";
    EXPECT_EQ(t.TranslatedForms(), (QList<ITranslatable *>{&first, &second}));

    // A code without any catalog: no texts arrive, so the windows keep the previous language.
    t.SetLanguage(QStringLiteral("none"));
    EXPECT_EQ(first.textOf(1), QStringLiteral("uno"));
    EXPECT_EQ(first.calls.size(), 1);
    // Three passes: the first Translate, the switch to bb and the switch to none. The last pass
    // ran but changed no text.
    EXPECT_EQ(first.postCount, 3);
}

TEST_F(TranslatorTest, ErrorsOfOneWindowStayWithThatWindow)
{
    auto t = withCatalog("[W]\n1=a\n2=b\n3=c\n");
    RecordingWindow fussy(QStringLiteral("W")), calm(QStringLiteral("W"));
    // The window throws when it receives id 2.
    fussy.throwOn = [](quint16 id) { return id == 2; };
    EXPECT_NO_THROW(t->Translate(&fussy));
    // The line that threw is skipped and the pass goes on with id 3.
    EXPECT_EQ(fussy.calls, (QList<QPair<quint16, QString>>{{1, "a"}, {3, "c"}}));
    EXPECT_EQ(fussy.postCount, 1);

    t->Translate(&calm);
    calm.calls.clear();
    // Choosing the current code again still translates all registered windows. The throw from
    // fussy, registered first, does not stop calm.
    EXPECT_NO_THROW(t->SetLanguage(QStringLiteral("xx")));
    EXPECT_EQ(calm.calls.size(), 3) << "the window after the failing one is still translated";
}

TEST_F(TranslatorTest, FileCatalogReplacesBuiltInEntirely)
{
    QStringList builtIn;
    // Without any search path, the probe can only find the built-in catalog.
    TMirvaneTranslator probe(QStringLiteral("Corvatel"));
    probe.GetLanguageFile(QStringLiteral("de"), builtIn);
    ASSERT_FALSE(builtIn.isEmpty());

    auto t = withCatalog("[TfmMain]\n10003=Suchen\n", QStringLiteral("de"));
    // A file in the search path takes priority over the built-in catalog of the same code.
    EXPECT_EQ(t->GetTranslationType(QStringLiteral("de")), tlftFile);
    RecordingWindow w(QStringLiteral("TfmMain"));
    t->Translate(&w);
    EXPECT_EQ(w.calls, (QList<QPair<quint16, QString>>{{10003, QStringLiteral("Suchen")}}));

    // GetLanguageFile replaces the list's contents, so "kept" disappears.
    QStringList raw{QStringLiteral("kept")};
    t->GetLanguageFile(QStringLiteral("de"), raw);
    EXPECT_EQ(raw, (QStringList{"[TfmMain]", "10003=Suchen"}));
    // A code with no catalog leaves the list exactly as it was.
    t->GetLanguageFile(QStringLiteral("zz"), raw);
    EXPECT_EQ(raw, (QStringList{"[TfmMain]", "10003=Suchen"})) << "no catalog leaves the list alone";
}

TEST_F(TranslatorTest, FileNamesFollowTheSearchPath)
{
    QTemporaryDir second;
    const QString secondFolder = second.path() + QLatin1Char('/');
    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    // Without any search path there is neither a file name nor a place to write.
    EXPECT_EQ(t.GetFileName(QStringLiteral("fr")), QString());
    EXPECT_EQ(t.GetPathToWrite(), QString());

    t.AppendPath(folder);
    t.InsertPathFirst(secondFolder);
    t.InsertPathFirst(secondFolder.toUpper());
    // Inserting a folder that is already listed does not move it, so folder stays last.
    t.InsertPathFirst(folder);
    // The upper-cased copy differs only in case: never added twice.
    ASSERT_EQ(t.PathList(), (QStringList{secondFolder, folder}));
    // New catalogs are written to the first folder in the path.
    EXPECT_EQ(t.GetPathToWrite(), secondFolder);

    // With a folder given, the name is built there whether or not the file exists.
    EXPECT_EQ(t.GetFileName(QStringLiteral("fr"), QStringLiteral("/x/")), QStringLiteral("/x/fr.lng"));
    EXPECT_EQ(t.GetFileName(QStringLiteral("fr")), folder + QStringLiteral("fr.lng")) << "none exists: last folder";
    writeFile(QStringLiteral("fr.lng"), "1=a\n");
    EXPECT_EQ(t.GetFileName(QStringLiteral("fr")), folder + QStringLiteral("fr.lng"));
    writeFile(QStringLiteral("fr.lng"), "1=b\n", secondFolder);
    EXPECT_EQ(t.GetFileName(QStringLiteral("fr")), secondFolder + QStringLiteral("fr.lng")) << "first existing wins";
    // An empty code means the current language.
    t.SetLanguage(QStringLiteral("fr"));
    // An empty code stands for the current language.
    EXPECT_EQ(t.GetFileName(QString()), secondFolder + QStringLiteral("fr.lng"));
}

TEST_F(TranslatorTest, AvailabilityDistinguishesFilesResourcesAndNothing)
{
    EXPECT_EQ(TMirvaneTranslator::GetResourceLanguageName(QStringLiteral("en-ca")), QStringLiteral("EN_CA"));
    // Only the first "-" becomes "_", and the whole code is upper-cased.
    EXPECT_EQ(TMirvaneTranslator::GetResourceLanguageName(QStringLiteral("a-b-c")), QStringLiteral("A_B-C"));
    EXPECT_EQ(TMirvaneTranslator::GetResourceLanguageFileName(QStringLiteral("de")), QStringLiteral("LNG_DE"));

    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    t.AppendPath(folder);
    writeFile(QStringLiteral("xx.lng"), "1=a\n");
    struct Case
    {
        const char *code;
        TTranlationLanguageFileType type;
    };
    // Codes are matched regardless of case; "default" has no built-in catalog, and a code holding
    // a path step is never available.
    const Case cases[] = {
        {"xx", tlftFile},      {"de", tlftResource},      {"en-ca", tlftResource},
        {"EN-CA", tlftResource}, {"de-de", tlftNotAvailable}, {"default", tlftNotAvailable},
        {"../de", tlftNotAvailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(t.GetTranslationType(QString::fromLatin1(c.code)), c.type);
        EXPECT_EQ(t.IsTranslationAvailable(QString::fromLatin1(c.code)), c.type != tlftNotAvailable);
    }
    writeFile(QStringLiteral("default.lng"), "1=a\n");
    // A file named default.lng does make "default" available.
    EXPECT_TRUE(t.IsTranslationAvailable(QStringLiteral("default")));
}

TEST_F(TranslatorTest, FirstLanguageComesFromInstallerOrUserLocale)
{
    struct Case
    {
        const char *userLocale;
        QVariant installer; // invalid: no value
        const char *expected;
    };
    const Case cases[] = {
        {"de_DE", QVariant(), "de"},                   // no de-de catalog: the bare language
        {"en_CA", QVariant(), "en-ca"},
        {"en_US", QVariant(), "en"},
        {"ja_JP", QVariant(), "default"},              // no catalog at all
        {"en_US", QStringLiteral("1031"), "de"},       // the installer's German wins
        {"en_US", QStringLiteral("4105"), "en-ca"},
        {"de_DE", QStringLiteral("German"), "de"},     // not a number: user locale
        {"de_DE", QVariant(1049), "de"},               // not text: missing
        {"ja_JP", QStringLiteral("1041"), "default"},
        {"fr_FR", QStringLiteral("99999"), "fr"},      // unknown locale: no language names
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.userLocale) + " / " + c.installer.toString().toStdString());
        // Each case starts from an empty registry so that no installer value carries over.
        Registry::ClearTestValues();
        if (c.installer.isValid())
            Registry::SetTestValue(QStringLiteral("Software\\Corvatel"), QStringLiteral("Installer Language"), c.installer);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.userLocale)));
        TMirvaneTranslator t(QStringLiteral("Corvatel"));
        EXPECT_EQ(t.GetDefaultAvailableLanguage(), QString::fromLatin1(c.expected));
    }
}

TEST_F(TranslatorTest, FirstLanguageNeverTakesAnEmptyCode)
{
    // A locale without names yields "" and "-" as codes; catalogs with those names (and the
    // "default" catalog that an empty code would stand for) must not be chosen through them.
    writeFile(QStringLiteral(".lng"), "1=a\n");
    writeFile(QStringLiteral("-.lng"), "1=a\n");
    writeFile(QStringLiteral("default.lng"), "1=a\n");
    // The installer value gives no usable code, so it must not lead to the empty, "-" or default
    // catalogs.
    Registry::SetTestValue(QStringLiteral("Software\\Corvatel"), QStringLiteral("Installer Language"), QStringLiteral("77777"));
    QLocale::setDefault(QLocale(QStringLiteral("it_IT")));
    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    t.AppendPath(folder);
    // With every empty-code route refused, the choice falls back to the user locale's language.
    EXPECT_EQ(t.GetDefaultAvailableLanguage(), QStringLiteral("it"));
}

TEST_F(TranslatorTest, InstanceIsMadeOnceWithExecutableFolderAndFirstLanguage)
{
    QLocale::setDefault(QLocale(QStringLiteral("pl_PL")));
    SetTranslatorAppName(QStringLiteral("Corvatel"));
    TMirvaneTranslator *t = TranslatorInstance();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TranslatorInstance(), t);
    const QString exeFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // A fresh instance searches only the executable's folder.
    EXPECT_EQ(t->PathList(), QStringList{exeFolder});
    EXPECT_EQ(t->Language(), QStringLiteral("pl"));

    // AddTranslationPath returns the shared instance; adding the same folder again does not
    // duplicate it.
    EXPECT_EQ(AddTranslationPath(folder), t);
    AddTranslationPath(folder);
    EXPECT_EQ(t->PathList(), (QStringList{folder, exeFolder}));
    // With the company folder first, a missing catalog's candidate is in the executable's folder.
    EXPECT_EQ(t->GetFileName(QStringLiteral("fr")), exeFolder + QStringLiteral("fr.lng"));

    // After a reset the next instance is made again, so it picks up the locale set afterwards.
    ResetTranslator();
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(TranslatorInstance()->Language(), QStringLiteral("ru")) << "reset makes a fresh translator";
}

TEST_F(TranslatorTest, LocaleInfoCaptionsAndCodes)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_CA")));
    TMirvaneTranslator t(QStringLiteral("Corvatel"));
    EXPECT_EQ(t.GetDefaultLanguage(), QStringLiteral("en-ca"));
    EXPECT_EQ(t.GetDefaultCountry(), QStringLiteral("ca"));
    EXPECT_EQ(TMirvaneTranslator::GetLanguageForLocale(1031, false), QStringLiteral("de"));
    EXPECT_EQ(TMirvaneTranslator::GetLanguageForLocale(1031, true), QStringLiteral("de-de"));
    EXPECT_EQ(TMirvaneTranslator::MyGetLocaleStr(99999, LocaleInfo::Iso639LanguageName, QStringLiteral("?")), QStringLiteral("?"));

    const TMyLocaleInfo withCountry = TMirvaneTranslator::GetMyLocaleInfo(4105, true);
    // GetMyLocaleInfo leaves LocaleID at 0; the caller has to set it.
    EXPECT_EQ(withCountry.LocaleID, 0u) << "the locale id is the caller's to fill";
    EXPECT_EQ(withCountry.Language, QStringLiteral("en"));
    EXPECT_EQ(withCountry.Country, QStringLiteral("ca"));
    EXPECT_EQ(withCountry.CountryLanguage, QStringLiteral("en-ca"));
    EXPECT_EQ(withCountry.Caption, QStringLiteral("en - English ( Canada )"));

    const TMyLocaleInfo bare = TMirvaneTranslator::GetMyLocaleInfo(3079, false); // German (Austria)
    EXPECT_EQ(bare.CountryLanguage, QStringLiteral("de"));
    EXPECT_EQ(bare.Caption, QStringLiteral("de - Deutsch"));
    // Without the country, both locales give the same caption, so the language is listed only
    // once.
    EXPECT_EQ(TMirvaneTranslator::GetMyLocaleInfo(1031, false).Caption, bare.Caption)
        << "two German locales give one entry without country";
    EXPECT_EQ(TMirvaneTranslator::GetMyLocaleInfo(1049, true).Caption,
              QString::fromUtf8("ru - русский ( Россия )"));
}

// A catalog name that holds a named pipe, a link (to an endless device), the device itself or a
// file larger than any catalog: passed over at once and said, and the built-in catalog of that
// language serves as if no file were there.
TEST_F(TranslatorTest, ACatalogThatIsNoRegularFileIsPassedOverForTheBuiltInOne)
{
    QStringList builtIn;
    TMirvaneTranslator probe(QStringLiteral("Corvatel"));
    probe.GetLanguageFile(QStringLiteral("de"), builtIn);
    ASSERT_FALSE(builtIn.isEmpty());
    for (const NonRegularFiles::Case &c : NonRegularFiles::kCases) {
        SCOPED_TRACE(c.label);
        const QString name = folder + QStringLiteral("de.lng");
        // Each case starts with no file at the catalog's name.
        QFile::remove(name);
        if (!NonRegularFiles::Make(c.kind, name, "[TfmMain]\n10003=Suchen\n"))
            continue; // a device needs root
        // RunBounded returns -1 when the work blocks or never ends, so a hanging read fails the
        // case instead of stopping the test.
        const int outcome = NonRegularFiles::RunBounded([&] {
            QString said;
            // Notices about passed-over files are collected so the test can check that the file's
            // name was reported.
            SetOwnFileNotice([&said](const QString &text) { said += text; });
            TMirvaneTranslator t(QStringLiteral("Corvatel"));
            t.AppendPath(folder);
            QStringList lines;
            t.GetLanguageFile(QStringLiteral("de"), lines);
            SetOwnFileNotice({});
            // Bit 1 is set when the lines are not the built-in catalog, and bit 2 when the name
            // was not reported.
            return (lines == builtIn ? 0 : 1) | (said.contains(name) ? 0 : 2);
        });
        EXPECT_EQ(outcome, 0) << "-1: blocked or read without end; 1: not the built-in catalog; 2: not said";
    }
}

} // namespace
