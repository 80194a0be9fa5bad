#pragma once
// Locale information in the shape the program's translator expects, taken from QLocale.
//
// Locales are named by 32-bit locale identifiers as Windows uses them (1031 is German in
// Germany, 4105 English in Canada, ...). The two special identifiers stand for the user's
// and the system's default locale. A C/POSIX default locale answers as English (United
// States), as the regional settings do.

#include <QList>
#include <QLocale>
#include <QString>

namespace LocaleInfo {

// Special locale identifiers.
inline constexpr qint32 LocaleUserDefault = 0x0400;   // 1024
inline constexpr qint32 LocaleSystemDefault = 0x0800; // 2048

// Kinds of locale information text (the Windows numbers).
inline constexpr qint32 NativeLanguageName = 0x04;   // "Deutsch", "English", "français"
inline constexpr qint32 NativeCountryName = 0x08;    // "Deutschland", "Canada"
inline constexpr qint32 Iso639LanguageName = 0x59;   // "de", "en" (lower case)
inline constexpr qint32 Iso3166CountryName = 0x5A;   // "DE", "CA" (upper case)
inline constexpr qint32 EnglishLanguageName = 0x1001; // "German"
inline constexpr qint32 EnglishCountryName = 0x1002;  // "Germany"

// The QLocale behind an identifier. False for an identifier the table does not know.
bool LocaleForId(qint32 localeId, QLocale &locale);

// The identifier of a locale's language and country; 0 when the table has none.
quint32 IdForLocale(const QLocale &locale);

// The information text of one kind for one locale. False (and `text` untouched) when the
// identifier is unknown, the kind is not supported or the locale has no such text.
bool GetLocaleText(qint32 localeId, qint32 kind, QString &text);

// The native name of a language taken from the language alone: "English" for every English
// locale, "Deutsch" for German in Germany, Austria or Switzerland. Empty for QLocale::C.
QString NativeLanguageNameOf(QLocale::Language language);

// The installed (supported) locales, by identifier in ascending order; each identifier
// resolves through LocaleForId.
QList<quint32> SupportedLocales();

} // namespace LocaleInfo
