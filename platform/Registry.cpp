/*
 * Reads string values under HKEY_CURRENT_USER, but first looks in a process-wide table of test
 * values, on every platform. testKey gives both lookups and the test hooks one key form, so a test
 * value matches whatever case or outer backslashes the caller uses.
 */
#include "platform/Registry.h"

#include <QHash>
#include <QMetaType>
#include <QSettings>

namespace Registry {

namespace {

// Lower-cases both parts and joins them with a \x01 byte, so "\Software\App\" with "Lang" and
// "software\app" with "LANG" meet.
QString testKey(const QString &subKey, const QString &name)
{
    // Registry names ignore case; backslashes at either end of the key path do not matter.
    QString key = subKey;
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key.toLower() + QLatin1Char('\x01') + name.toLower();
}

QHash<QString, QVariant> &testValues()
{
    // Created on first use and shared by every caller in the process.
    static QHash<QString, QVariant> values;
    return values;
}

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

} // namespace

bool ReadCurrentUserString(const QString &subKey, const QString &name, QString &value)
{
    try {
        const auto it = testValues().constFind(testKey(subKey, name));
        if (it != testValues().constEnd()) {
            // A test value that is not a QString is found but is not text, so it gives false
            // without reaching the real registry.
            if (!isText(it.value()))
                return false;
            value = it.value().toString();
            return true;
        }
#ifdef Q_OS_WIN
        // Only leading backslashes are stripped here; trailing ones reach QSettings as written.
        QString path = subKey;
        while (path.startsWith(QLatin1Char('\\')))
            path.remove(0, 1);
        QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\") + path, QSettings::NativeFormat);
        if (reg.status() != QSettings::NoError || !reg.contains(name))
            return false;
        const QVariant v = reg.value(name);
        if (!isText(v))
            return false;
        value = v.toString();
        return true;
#else
        return false;
#endif
    } catch (...) {
        return false;
    }
}

bool ReadInstallerLanguage(const QString &appName, QString &value)
{
    return ReadCurrentUserString(QStringLiteral("Software\\") + appName,
                                 QString::fromLatin1(InstallerLanguageValueName), value);
}

void SetTestValue(const QString &subKey, const QString &name, const QVariant &value)
{
    testValues().insert(testKey(subKey, name), value);
}

void RemoveTestValue(const QString &subKey, const QString &name)
{
    testValues().remove(testKey(subKey, name));
}

void ClearTestValues()
{
    testValues().clear();
}

} // namespace Registry
