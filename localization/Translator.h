#pragma once
// The translator: lets windows appear in the user's language without knowing where the
// texts come from.
//
// A catalog is UTF-8 text of "[section]" headers and "id = text" lines. It is a file named
// "<code>.lng" in one of the search folders or, when no such file exists, the built-in
// catalog ":/catalogs/LNG_<CODE>". Language codes are lower-case ISO 639 names, optionally
// followed by "-" and a lower-case ISO 3166 name ("de", "en-ca"); "default" means no catalog.
// An empty language argument means the current language.
//
// GUI thread only. No operation lets an exception escape: a catalog that cannot be read
// counts as no catalog, and an error raised by one window does not stop the others.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Identifier of the translatable-window interface.
inline constexpr const char *ITranslatableIID = "{3FA6E4D5-843D-49EC-945C-D4FAFBEEAF8B}";

// Implemented by every translatable window. The translator does not own the windows: each
// window calls TMirvaneTranslator::RemoveForm when it is destroyed.
class ITranslatable
{
public:
    virtual ~ITranslatable() = default;
    // Sets the text with id iKey; ids the window does not know are ignored.
    virtual void Translate(quint16 iKey, const QString &value) = 0;
    // The catalog section of the window (its class name).
    virtual QString GetTranslateSectionName() = 0;
    // Called once after all lines of a translation pass, also when no line was found.
    virtual void PostTranslate() = 0;
};

struct TMyLocaleInfo
{
    quint32 LocaleID = 0; // not filled by the translator
    QString Language;
    QString Country;
    QString CountryLanguage;
    QString Caption;
};

enum TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

class TMirvaneTranslator
{
public:
    using TSection = QPair<QString, QStringList>;

    explicit TMirvaneTranslator(const QString &appName);
    ~TMirvaneTranslator();
    TMirvaneTranslator(const TMirvaneTranslator &) = delete;
    TMirvaneTranslator &operator=(const TMirvaneTranslator &) = delete;

    // Current language code; "default" after construction. Setting it translates every
    // remembered window again, in the order of their first translation.
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString &value);

    // Catalog search folders in search order, exactly as passed in; the first is the write folder.
    const QStringList &PathList() const { return FPathList; }
    // Appends a folder at the end of the search path (used when the translator is made).
    void AppendPath(const QString &folder);
    // Inserts a folder at the front unless the path already holds it (ignoring case).
    void InsertPathFirst(const QString &folder);

    // Translates one window with the current catalog and remembers it. Always true.
    bool Translate(ITranslatable *O);
    // Forgets a window (called by every translatable window when it is destroyed).
    void RemoveForm(ITranslatable *O);
    // The windows translated so far, in the order of their first translation.
    const QList<ITranslatable *> &TranslatedForms() const { return FTranslatedForms; }

    // Reads the current language's catalog into LanguageFileContent().
    void LoadLanguageFile();
    const QList<TSection> &LanguageFileContent() const { return FLanguageFileContent; }
    // Reads the catalog, then returns the lines of section `name` (ignoring case), else of
    // "---default---", else nothing.
    QStringList GetTranslateStrings(const QString &name);
    // Puts the raw lines of a language's catalog into `list`; leaves it unchanged when the
    // language has no catalog (or its file cannot be read).
    void GetLanguageFile(const QString &aLanguage, QStringList &list);

    // With aPath: aPath + code + ".lng". Otherwise the first "<folder><code>.lng" of the search
    // path that exists as a file, else the candidate in the last folder (empty with no folder).
    QString GetFileName(const QString &aLang, const QString &aPath = QString()) const;
    QString GetPathToWrite() const;

    static QString GetResourceLanguageName(const QString &aLang);     // "en-ca" -> "EN_CA"
    static QString GetResourceLanguageFileName(const QString &aLang); // "en-ca" -> "LNG_EN_CA"
    bool IsResourceLanguageFileAvailable(const QString &aLang) const;
    TTranlationLanguageFileType GetTranslationType(const QString &aLanguage) const;
    bool IsTranslationAvailable(const QString &aLanguage) const;

    // Locale information text of one kind (see platform LocaleInfo) or Default.
    static QString MyGetLocaleStr(qint32 Locale, qint32 LocaleType, const QString &Default);
    // "de", or with AddCountry "de-de"; lower case.
    static QString GetLanguageForLocale(qint32 Locale, bool AddCountry);
    QString GetDefaultLanguage() const;
    QString GetDefaultCountry() const;
    // The locale identifier an installer left in the registry, else the user's default locale.
    qint32 GetInstallerLocale() const;
    // The first language: the first of the installer's and the user's language (with and
    // without country) that has a catalog, else "default". Empty codes never qualify.
    QString GetDefaultAvailableLanguage() const;
    static TMyLocaleInfo GetMyLocaleInfo(quint32 LocaleID, bool CaptionCountry);

    // Where the built-in catalogs live.
    static QString ResourcePrefix() { return QStringLiteral(":/catalogs/"); }

private:
    bool readCatalogLines(const QString &aLanguage, QStringList &lines) const;

    QString FLanguage;
    qint32 FCurrentLocale;
    QString FAppName;
    QList<ITranslatable *> FTranslatedForms;
    QList<TSection> FLanguageFileContent;
    QStringList FPathList;
};

// Stores the application name for the translator made later.
void SetTranslatorAppName(const QString &name);
// The process-wide translator, made on first call: the stored application name, the
// executable's folder as the only search folder, and the first language chosen.
TMirvaneTranslator *TranslatorInstance();
// Puts a folder first in the search path (unless already there). Returns the translator.
TMirvaneTranslator *AddTranslationPath(const QString &folder);
// Frees the translator and clears the stored application name (program end, test fixtures).
void ResetTranslator();
