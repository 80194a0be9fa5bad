#include "localization/Translator.h"

#include "core/files/OwnFiles.h"

#include "core/text/CodePage.h"
#include "platform/LocaleInfo.h"
#include "platform/Registry.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <exception>

namespace {

const QString kDefaultSection = QStringLiteral("---default---");
const QString kDefaultLanguage = QStringLiteral("default");

QString g_appName;
TMirvaneTranslator *g_translator = nullptr;

bool isCatalogFile(const QString &fileName)
{
    // A regular file at the name itself: a link, a pipe or a device is no catalog file.
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && !info.isSymLink() && info.isFile();
}

// Reads a whole catalog (file or resource). False when it cannot be opened or read.
bool readBytes(const QString &fileName, QByteArray &bytes)
{
    // A catalog file is read as a file of the program's own: a regular file only, never through a
    // link at its name, never a pipe or a device.
    if (!fileName.startsWith(QLatin1Char(':')))
        return ReadOwnFile(fileName, &bytes) == OwnFileRead::Read;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// UTF-8, a leading byte-order mark skipped, lines split at CR, LF or CR LF.
QStringList decodeCatalog(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return SplitLines(QString::fromUtf8(data));
}

// Section name of a header line (one that holds "["): the text after the first "[" up to,
// not including, the first "]"; to the end of the line when there is none; empty when
// the first "]" stands before the "[". Not trimmed.
QString sectionNameOf(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return line.mid(open + 1);
    if (close < open)
        return QString();
    return line.mid(open + 1, close - open - 1);
}

// Runs call; an exception it raises is reported as a warning and goes no further.
template <typename Call>
void guarded(const char *where, Call &&call)
{
    try {
        call();
    } catch (const std::exception &e) {
        qWarning("translator: %s failed: %s", where, e.what());
    } catch (...) {
        qWarning("translator: %s failed: unknown error", where);
    }
}

} // namespace

TMirvaneTranslator::TMirvaneTranslator(const QString &appName)
    : FLanguage(kDefaultLanguage), FCurrentLocale(LocaleInfo::LocaleUserDefault), FAppName(appName)
{
}

TMirvaneTranslator::~TMirvaneTranslator() = default;

void TMirvaneTranslator::AppendPath(const QString &folder)
{
    FPathList.append(folder);
}

void TMirvaneTranslator::InsertPathFirst(const QString &folder)
{
    for (const QString &p : std::as_const(FPathList))
        if (p.compare(folder, Qt::CaseInsensitive) == 0)
            return;
    FPathList.insert(0, folder);
}

void TMirvaneTranslator::SetLanguage(const QString &value)
{
    FLanguage = value;
    // Translate works on a copy of the list: a window may leave it while being translated.
    const QList<ITranslatable *> forms = FTranslatedForms;
    for (ITranslatable *form : forms) {
        if (FTranslatedForms.contains(form))
            Translate(form);
    }
}

bool TMirvaneTranslator::Translate(ITranslatable *O)
{
    if (!O)
        return true;
    // An error raised by the window for one text must not cost it the others, nor reach
    // whoever started the pass (the window's creation, a language switch).
    QStringList lines;
    guarded("reading a window's section", [&] { lines = GetTranslateStrings(O->GetTranslateSectionName()); });
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" has neither id nor text: it hands over id 0, which no window uses.
        const QString idText = eq < 0 ? QString() : line.left(eq);
        const QString text = eq < 0 ? QString() : Trim(line.mid(eq + 1));
        const int id = StrToIntDef(Trim(idText), 0, true);
        const auto key = static_cast<quint16>(static_cast<quint32>(id) & 0xFFFFu);
        guarded("applying a text", [&] { O->Translate(key, text); });
    }
    guarded("finishing a translation pass", [&] { O->PostTranslate(); });
    if (!FTranslatedForms.contains(O))
        FTranslatedForms.append(O);
    return true;
}

void TMirvaneTranslator::RemoveForm(ITranslatable *O)
{
    FTranslatedForms.removeAll(O);
}

bool TMirvaneTranslator::readCatalogLines(const QString &aLanguage, QStringList &lines) const
{
    bool found = false;
    guarded("reading a catalog", [&] {
        const QString code = aLanguage.isEmpty() ? FLanguage : aLanguage;
        const QString fileName = GetFileName(code);
        QByteArray bytes;
        // A catalog file that cannot be read counts as no catalog at all; a link, a pipe or a
        // device at its name is passed over (and said), as if no file were there.
        const OwnFileRead read = fileName.isEmpty() ? OwnFileRead::Missing : ReadOwnFile(fileName, &bytes);
        if (read == OwnFileRead::Failed && !QFileInfo(fileName).isDir()) {
            qWarning("translator: cannot read catalog %s", qPrintable(fileName));
            return;
        }
        if (read != OwnFileRead::Read
            && (!IsResourceLanguageFileAvailable(code)
                || !readBytes(ResourcePrefix() + GetResourceLanguageFileName(code), bytes)))
            return;
        lines = decodeCatalog(bytes);
        found = true;
    });
    return found;
}

void TMirvaneTranslator::LoadLanguageFile()
{
    FLanguageFileContent.clear();
    QStringList lines;
    if (!readCatalogLines(QString(), lines))
        return;

    QString section = kDefaultSection;
    bool open = false;
    for (const QString &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        if (line.contains(QLatin1Char('['))) {
            section = sectionNameOf(line);
            open = false;
            continue;
        }
        if (!open) {
            FLanguageFileContent.append(TSection(section, QStringList()));
            open = true;
        }
        FLanguageFileContent.last().second.append(line);
    }
}

QStringList TMirvaneTranslator::GetTranslateStrings(const QString &name)
{
    LoadLanguageFile();
    for (const TSection &s : std::as_const(FLanguageFileContent))
        if (s.first.compare(name, Qt::CaseInsensitive) == 0)
            return s.second;
    for (const TSection &s : std::as_const(FLanguageFileContent))
        if (s.first.compare(kDefaultSection, Qt::CaseInsensitive) == 0)
            return s.second;
    return QStringList();
}

void TMirvaneTranslator::GetLanguageFile(const QString &aLanguage, QStringList &list)
{
    QStringList lines;
    if (readCatalogLines(aLanguage, lines))
        list = lines;
}

QString TMirvaneTranslator::GetFileName(const QString &aLang, const QString &aPath) const
{
    const QString code = aLang.isEmpty() ? FLanguage : aLang;
    if (!aPath.isEmpty())
        return aPath + code + QStringLiteral(".lng");
    QString candidate;
    for (const QString &folder : FPathList) {
        candidate = folder + code + QStringLiteral(".lng");
        if (isCatalogFile(candidate))
            return candidate;
    }
    return candidate;
}

QString TMirvaneTranslator::GetPathToWrite() const
{
    return FPathList.isEmpty() ? QString() : FPathList.first();
}

QString TMirvaneTranslator::GetResourceLanguageName(const QString &aLang)
{
    QString name = UpperAscii(aLang);
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        name[dash] = QLatin1Char('_');
    return name;
}

QString TMirvaneTranslator::GetResourceLanguageFileName(const QString &aLang)
{
    return QStringLiteral("LNG_") + GetResourceLanguageName(aLang);
}

bool TMirvaneTranslator::IsResourceLanguageFileAvailable(const QString &aLang) const
{
    const QString code = aLang.isEmpty() ? FLanguage : aLang;
    if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')))
        return false;
    return QFileInfo(ResourcePrefix() + GetResourceLanguageFileName(code)).isFile();
}

TTranlationLanguageFileType TMirvaneTranslator::GetTranslationType(const QString &aLanguage) const
{
    const QString code = aLanguage.isEmpty() ? FLanguage : aLanguage;
    if (isCatalogFile(GetFileName(code)))
        return tlftFile;
    if (IsResourceLanguageFileAvailable(code))
        return tlftResource;
    return tlftNotAvailable;
}

bool TMirvaneTranslator::IsTranslationAvailable(const QString &aLanguage) const
{
    return GetTranslationType(aLanguage) != tlftNotAvailable;
}

QString TMirvaneTranslator::MyGetLocaleStr(qint32 Locale, qint32 LocaleType, const QString &Default)
{
    QString text;
    if (LocaleInfo::GetLocaleText(Locale, LocaleType, text))
        return text;
    return Default;
}

QString TMirvaneTranslator::GetLanguageForLocale(qint32 Locale, bool AddCountry)
{
    QString result = MyGetLocaleStr(Locale, LocaleInfo::Iso639LanguageName, QString()).toLower();
    if (AddCountry)
        result += QLatin1Char('-') + MyGetLocaleStr(Locale, LocaleInfo::Iso3166CountryName, QString()).toLower();
    return result;
}

QString TMirvaneTranslator::GetDefaultLanguage() const
{
    return GetLanguageForLocale(FCurrentLocale, true);
}

QString TMirvaneTranslator::GetDefaultCountry() const
{
    return MyGetLocaleStr(FCurrentLocale, LocaleInfo::Iso3166CountryName, QString()).toLower();
}

qint32 TMirvaneTranslator::GetInstallerLocale() const
{
    QString text;
    int id = 0;
    if (Registry::ReadInstallerLanguage(FAppName, text) && TryStrToInt(text, id, false))
        return id;
    return FCurrentLocale;
}

QString TMirvaneTranslator::GetDefaultAvailableLanguage() const
{
    QString language = kDefaultLanguage;
    guarded("choosing the first language", [&] {
        const qint32 installer = GetInstallerLocale();
        const QString candidates[] = {
            GetLanguageForLocale(installer, true),
            GetLanguageForLocale(installer, false),
            GetLanguageForLocale(FCurrentLocale, true),
            GetLanguageForLocale(FCurrentLocale, false),
        };
        for (const QString &code : candidates) {
            // A locale without a language name gives "" or "-xx": never a candidate (an empty
            // code would stand for the current language, and ".lng" is no catalog of any).
            if (code.isEmpty() || code.startsWith(QLatin1Char('-')))
                continue;
            if (IsTranslationAvailable(code)) {
                language = code;
                return;
            }
        }
    });
    return language;
}

TMyLocaleInfo TMirvaneTranslator::GetMyLocaleInfo(quint32 LocaleID, bool CaptionCountry)
{
    // LocaleID stays as a fresh record has it: the caller fills it when it needs it.
    TMyLocaleInfo info;
    const qint32 id = static_cast<qint32>(LocaleID);
    info.Language = MyGetLocaleStr(id, LocaleInfo::Iso639LanguageName, QString()).toLower();
    info.Country = MyGetLocaleStr(id, LocaleInfo::Iso3166CountryName, QString()).toLower();
    const QString nativeLanguage = MyGetLocaleStr(id, LocaleInfo::NativeLanguageName, info.Language);
    if (CaptionCountry) {
        info.CountryLanguage = info.Language + QLatin1Char('-') + info.Country;
        const QString nativeCountry = MyGetLocaleStr(id, LocaleInfo::NativeCountryName, info.Country);
        info.Caption = QStringLiteral("%1 - %2 ( %3 )").arg(info.Language, nativeLanguage, nativeCountry);
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = QStringLiteral("%1 - %2").arg(info.Language, nativeLanguage);
    }
    return info;
}

void SetTranslatorAppName(const QString &name)
{
    g_appName = name;
}

TMirvaneTranslator *TranslatorInstance()
{
    if (!g_translator) {
        g_translator = new TMirvaneTranslator(g_appName);
        QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        if (folder.isEmpty())
            folder = QStringLiteral(".");
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        g_translator->AppendPath(folder);
        g_translator->SetLanguage(g_translator->GetDefaultAvailableLanguage());
    }
    return g_translator;
}

TMirvaneTranslator *AddTranslationPath(const QString &folder)
{
    TMirvaneTranslator *t = TranslatorInstance();
    t->InsertPathFirst(folder);
    return t;
}

void ResetTranslator()
{
    try {
        delete g_translator;
    } catch (...) {
    }
    g_translator = nullptr;
    g_appName.clear();
}
