#include "platform/LocaleInfo.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace LocaleInfo {

namespace {

struct LocaleEntry
{
    quint32 id;
    const char *name; // QLocale name: language[_Script]_Territory
};

// Locale identifiers of the Windows locales and the QLocale each one stands for.
// Ascending by identifier.
const LocaleEntry kLocales[] = {
    {0x0401, "ar_SA"}, {0x0402, "bg_BG"}, {0x0403, "ca_ES"}, {0x0404, "zh_Hant_TW"},
    {0x0405, "cs_CZ"}, {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"},
    {0x0409, "en_US"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x040D, "he_IL"},
    {0x040E, "hu_HU"}, {0x040F, "is_IS"}, {0x0410, "it_IT"}, {0x0411, "ja_JP"},
    {0x0412, "ko_KR"}, {0x0413, "nl_NL"}, {0x0414, "nb_NO"}, {0x0415, "pl_PL"},
    {0x0416, "pt_BR"}, {0x0418, "ro_RO"}, {0x0419, "ru_RU"}, {0x041A, "hr_HR"},
    {0x041B, "sk_SK"}, {0x041C, "sq_AL"}, {0x041D, "sv_SE"}, {0x041E, "th_TH"},
    {0x041F, "tr_TR"}, {0x0420, "ur_PK"}, {0x0421, "id_ID"}, {0x0422, "uk_UA"},
    {0x0423, "be_BY"}, {0x0424, "sl_SI"}, {0x0425, "et_EE"}, {0x0426, "lv_LV"},
    {0x0427, "lt_LT"}, {0x0429, "fa_IR"}, {0x042A, "vi_VN"}, {0x042B, "hy_AM"},
    {0x042C, "az_Latn_AZ"}, {0x042D, "eu_ES"}, {0x042F, "mk_MK"}, {0x0436, "af_ZA"},
    {0x0437, "ka_GE"}, {0x0438, "fo_FO"}, {0x0439, "hi_IN"}, {0x043E, "ms_MY"},
    {0x043F, "kk_KZ"}, {0x0441, "sw_KE"}, {0x0443, "uz_Latn_UZ"}, {0x0445, "bn_IN"},
    {0x0449, "ta_IN"}, {0x044A, "te_IN"}, {0x0456, "gl_ES"}, {0x0801, "ar_IQ"},
    {0x0804, "zh_Hans_CN"}, {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x080A, "es_MX"},
    {0x080C, "fr_BE"}, {0x0810, "it_CH"}, {0x0813, "nl_BE"}, {0x0814, "nn_NO"},
    {0x0816, "pt_PT"}, {0x0818, "ro_MD"}, {0x0819, "ru_MD"}, {0x081D, "sv_FI"},
    {0x0C01, "ar_EG"}, {0x0C04, "zh_Hant_HK"}, {0x0C07, "de_AT"}, {0x0C09, "en_AU"},
    {0x0C0A, "es_ES"}, {0x0C0C, "fr_CA"}, {0x1004, "zh_Hans_SG"}, {0x1007, "de_LU"},
    {0x1009, "en_CA"}, {0x100A, "es_GT"}, {0x100C, "fr_CH"}, {0x1401, "ar_DZ"},
    {0x1407, "de_LI"}, {0x1409, "en_NZ"}, {0x140A, "es_CR"}, {0x140C, "fr_LU"},
    {0x1801, "ar_MA"}, {0x1809, "en_IE"}, {0x180A, "es_PA"}, {0x1C09, "en_ZA"},
    {0x1C0A, "es_DO"}, {0x2009, "en_JM"}, {0x200A, "es_VE"}, {0x240A, "es_CO"},
    {0x2809, "en_BZ"}, {0x280A, "es_PE"}, {0x2C09, "en_TT"}, {0x2C0A, "es_AR"},
    {0x3009, "en_ZW"}, {0x300A, "es_EC"}, {0x3409, "en_PH"}, {0x340A, "es_CL"},
    {0x3801, "ar_AE"}, {0x380A, "es_UY"}, {0x3C0A, "es_PY"}, {0x4009, "en_IN"},
    {0x400A, "es_BO"}, {0x4409, "en_MY"}, {0x440A, "es_SV"}, {0x4809, "en_SG"},
    {0x480A, "es_HN"}, {0x4C0A, "es_NI"}, {0x500A, "es_PR"}, {0x540A, "es_US"},
};

// Native names of the languages that have built-in catalogs, as a language alone
// (QLocale names some of them by their regional variety, e.g. "American English").
struct NativeName
{
    QLocale::Language language;
    const char16_t *name;
};
const NativeName kNativeNames[] = {
    {QLocale::German, u"Deutsch"},      {QLocale::English, u"English"},
    {QLocale::Spanish, u"español"},     {QLocale::French, u"français"},
    {QLocale::Italian, u"italiano"},    {QLocale::Polish, u"polski"},
    {QLocale::Portuguese, u"português"}, {QLocale::Russian, u"русский"},
    {QLocale::Ukrainian, u"українська"}, {QLocale::Dutch, u"Nederlands"},
};

// A default locale as the program sees it: the C/POSIX locale answers as English (United States).
QLocale defaultLocale(const QLocale &l)
{
    if (l.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return l;
}

// The table entries that this Qt knows, by identifier.
const QHash<quint32, QLocale> &knownLocales()
{
    static const QHash<quint32, QLocale> table = [] {
        QHash<quint32, QLocale> t;
        for (const LocaleEntry &e : kLocales) {
            const QLocale l(QString::fromLatin1(e.name));
            const QString wanted = QString::fromLatin1(e.name);
            const QString lang = wanted.section(QLatin1Char('_'), 0, 0);
            const QString terr = wanted.section(QLatin1Char('_'), -1, -1);
            if (l.language() == QLocale::C)
                continue;
            if (QLocale::languageToCode(l.language()) != lang
                || QLocale::territoryToCode(l.territory()) != terr)
                continue;
            t.insert(e.id, l);
        }
        return t;
    }();
    return table;
}

} // namespace

bool LocaleForId(qint32 localeId, QLocale &locale)
{
    if (localeId == LocaleUserDefault) {
        locale = defaultLocale(QLocale());
        return true;
    }
    if (localeId == LocaleSystemDefault) {
        locale = defaultLocale(QLocale::system());
        return true;
    }
    const auto &t = knownLocales();
    const auto it = t.constFind(static_cast<quint32>(localeId));
    if (it == t.constEnd())
        return false;
    locale = it.value();
    return true;
}

quint32 IdForLocale(const QLocale &locale)
{
    for (const LocaleEntry &e : kLocales) {
        const QLocale l(QString::fromLatin1(e.name));
        if (l.language() == locale.language() && l.territory() == locale.territory())
            return e.id;
    }
    return 0;
}

QString NativeLanguageNameOf(QLocale::Language language)
{
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QString();
    for (const NativeName &n : kNativeNames)
        if (n.language == language)
            return QString::fromUtf16(n.name);
    return QLocale(language).nativeLanguageName();
}

bool GetLocaleText(qint32 localeId, qint32 kind, QString &text)
{
    QLocale l;
    if (!LocaleForId(localeId, l))
        return false;
    QString result;
    switch (kind) {
    case NativeLanguageName:
        result = NativeLanguageNameOf(l.language());
        break;
    case NativeCountryName:
        result = l.nativeTerritoryName();
        break;
    case Iso639LanguageName:
        result = QLocale::languageToCode(l.language()).toLower();
        break;
    case Iso3166CountryName:
        if (l.territory() != QLocale::AnyTerritory)
            result = QLocale::territoryToCode(l.territory()).toUpper();
        break;
    case EnglishLanguageName:
        result = QLocale::languageToString(l.language());
        break;
    case EnglishCountryName:
        if (l.territory() != QLocale::AnyTerritory)
            result = QLocale::territoryToString(l.territory());
        break;
    default:
        return false;
    }
    if (result.isEmpty())
        return false;
    text = result;
    return true;
}

QList<quint32> SupportedLocales()
{
    QList<quint32> ids;
    ids.reserve(static_cast<qsizetype>(std::size(kLocales)));
    const auto &t = knownLocales();
    for (const LocaleEntry &e : kLocales)
        if (t.contains(e.id))
            ids.append(e.id);
    return ids;
}

} // namespace LocaleInfo
