#pragma once
// A small stand-in for the Windows registry: only what this program reads from it.
//
// On Windows the values come from HKEY_CURRENT_USER through QSettings' native format.
// Elsewhere the registry has no values at all, except those a test sets with SetTestValue.
// A value set with SetTestValue wins on every platform, so tests behave the same everywhere.

#include <QString>
#include <QVariant>

namespace Registry {

// Name of the value an installer leaves under HKEY_CURRENT_USER\Software\<application name>:
// the decimal locale identifier of the language chosen during installation.
inline constexpr const char *InstallerLanguageValueName = "Installer Language";

// Reads the string value `name` of the key HKEY_CURRENT_USER\<subKey> (for example
// "Software\\Corvatel"). The key is never created. Returns false when the key does not open,
// the value is missing, or the value is not text (a number type counts as missing).
// Never throws.
bool ReadCurrentUserString(const QString &subKey, const QString &name, QString &value);

// The "Installer Language" value of HKEY_CURRENT_USER\Software\<appName>, as text.
bool ReadInstallerLanguage(const QString &appName, QString &value);

// Test hooks. Key and value names are compared without regard to ASCII case, as the
// registry does. A QString value reads as text; any other type (int, invalid QVariant with a
// name present, ...) is a value that exists but is not text.
void SetTestValue(const QString &subKey, const QString &name, const QVariant &value);
void RemoveTestValue(const QString &subKey, const QString &name);
void ClearTestValues();

} // namespace Registry
