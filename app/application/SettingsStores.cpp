/*
 * Keeps two INI-backed settings stores, one for the product and one shared by the maker's
 * products, each opened on a file under the user's roaming configuration folder. Scalar values
 * live in the "main" section; a string list stores its count there and its entries in a section of
 * its own. Every write is flushed at once, and numbers and dates are written in the user's
 * regional formats so they read back the same way. Until SetupStorageLocations assigns the files,
 * reads return their defaults and writes do nothing.
 */
#include "app/application/SettingsStores.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include "core/dates/DateMask.h"
#include "core/files/OwnFiles.h"
#include "platform/IniFile.h"
#include "core/text/NumberText.h"
#include "core/dates/RegionalSettings.h"
#include "core/text/TextUtils.h"

namespace {

const QString MainSection = QStringLiteral("main");

// For example, key "recent" gives the section "main_recent".
QString ListSection(const QString &key)
{
    return QStringLiteral("main_") + key;
}

// Reads a date written in the short-date format: the numbers in the order the mask names them.
bool ParseShortDate(const QString &text, const QString &mask, TDateTime &value)
{
    // The order in which day, month and year first appear in the mask, in either case.
    QList<QChar> order;
    for (QChar c : mask) {
        c = c.toLower();
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    }
    QList<int> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        // Only ASCII digits form numbers; every other character separates them.
        if (!text.at(i).isDigit() || text.at(i).unicode() > 127) {
            ++i;
            continue;
        }
        int n = 0;
        int digits = 0;
        while (i < text.size() && text.at(i).unicode() < 128 && text.at(i).isDigit()) {
            // Digits after the ninth are consumed but not added, so the int cannot overflow.
            if (digits < 9)
                n = n * 10 + text.at(i).digitValue();
            ++digits;
            ++i;
        }
        numbers.append(n);
    }
    // Exactly three numbers, and a mask naming all three parts, are required.
    if (order.size() != 3 || numbers.size() != 3)
        return false;
    int year = 0, month = 0, day = 0;
    for (int k = 0; k < 3; ++k) {
        if (order[k] == QLatin1Char('d'))
            day = numbers[k];
        else if (order[k] == QLatin1Char('m'))
            month = numbers[k];
        else
            year = numbers[k] < 100 ? 2000 + numbers[k] : numbers[k];
    }
    // Impossible combinations, such as month 13, fail here.
    return TryEncodeDate(year, month, day, value);
}

// Both stores are flushed and freed with the program's static objects when it ends.
std::unique_ptr<TStorage> &ProductStore()
{
    static std::unique_ptr<TStorage> store;
    return store;
}

std::unique_ptr<TStorage> &CompanyStore()
{
    static std::unique_ptr<TStorage> store;
    return store;
}

} // namespace

TStorage::TStorage() = default;

TStorage::~TStorage()
{
    Close();
}

void TStorage::Close()
{
    // Flushed before freeing, so pending changes reach the file.
    if (FIni) {
        FIni->flush();
        FIni.reset();
    }
}

void TStorage::AssignFile(const QString &aFileName)
{
    // The old file is flushed and closed first; an empty name leaves the store without a file.
    Close();
    FIniFileName = aFileName;
    if (aFileName.isEmpty())
        return;
    FIni = std::make_unique<IniFile>(aFileName);
    FIni->flush();
}

QString TStorage::StorageFolder() const
{
    if (FIniFileName.isEmpty())
        return QString();
    QString folder = QFileInfo(FIniFileName).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool TStorage::Flush()
{
    // A store without a file counts as flushed.
    return !FIni || FIni->flush();
}

QString TStorage::WriteProblem() const
{
    if (!FIni)
        return QString();
    const QString problem = FIni->writeProblem();
    // An empty problem text from the file is replaced by a generic explanation.
    return problem.isEmpty() ? QStringLiteral("it could not be written whole (is the disk full?)") : problem;
}

void TStorage::Reload()
{
    // Flushes and reopens the same file, so changes made to it from outside are read.
    Close();
    if (!FIniFileName.isEmpty())
        FIni = std::make_unique<IniFile>(FIniFileName);
}

bool TStorage::ReadBoolean(const QString &key, bool defaultValue) const
{
    if (!FIni || !FIni->valueExists(MainSection, key))
        return defaultValue;
    int value = 0;
    // A stored text that is not an integer, such as "yes", gives the default; any non-zero number
    // is true.
    if (!TryStrToInt(FIni->readString(MainSection, key), value))
        return defaultValue;
    return value != 0;
}

int TStorage::ReadInteger(const QString &key, int defaultValue) const
{
    if (!FIni || !FIni->valueExists(MainSection, key))
        return defaultValue;
    int value = 0;
    return TryStrToInt(FIni->readString(MainSection, key), value) ? value : defaultValue;
}

double TStorage::ReadFloat(const QString &key, double defaultValue) const
{
    if (!FIni || !FIni->valueExists(MainSection, key))
        return defaultValue;
    double value = 0;
    const QString text = FIni->readString(MainSection, key);
    // First tried in the regional format that WriteFloat uses.
    if (TryParseNumber(text, RegionalSettings::current().decimalSeparator, value))
        return value;
    // Very large or small numbers are written with an exponent.
    QString plain = text;
    plain.replace(RegionalSettings::current().decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    // Once the regional separator is replaced by a dot, the C locale reads exponent forms such as
    // "1,5e+20".
    value = QLocale::c().toDouble(Trim(plain), &ok);
    return ok ? value : defaultValue;
}

TDateTime TStorage::ReadDate(const QString &key, TDateTime defaultValue) const
{
    if (!FIni || !FIni->valueExists(MainSection, key))
        return defaultValue;
    TDateTime value = 0;
    // Parsed with the current short-date mask, the same one WriteDate uses.
    return ParseShortDate(FIni->readString(MainSection, key), RegionalSettings::current().shortDateFormat, value)
               ? value
               : defaultValue;
}

QString TStorage::ReadString(const QString &key, const QString &defaultValue) const
{
    if (!FIni)
        return defaultValue;
    return FIni->readString(MainSection, key, defaultValue);
}

void TStorage::ReadStringList(const QString &key, QStringList &list) const
{
    if (!FIni)
        return;
    const int count = ReadInteger(key, 0);
    // The entries "0" .. count-1 in number order. Walking the section's own keys instead of
    // every number up to the count keeps a hand-edited huge count from spinning, and still
    // finds entries that follow a gap.
    QMap<int, QString> entries;
    for (const auto &entry : FIni->sectionValues(ListSection(key))) {
        int index = -1;
        // Only canonical numbers below the count are taken, so "01" or "-1" is ignored, and the
        // first entry for an index wins.
        if (TryStrToInt(entry.first, index) && index >= 0 && index < count
            && entry.first == QString::number(index) && !entries.contains(index))
            entries.insert(index, entry.second);
    }
    QStringList lines;
    // Empty entries are dropped, so the list may be shorter than the count.
    for (const QString &s : std::as_const(entries))
        if (!s.isEmpty())
            lines.append(s);
    list = lines;
}

void TStorage::WriteBoolean(const QString &key, bool value)
{
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TStorage::WriteInteger(const QString &key, int value)
{
    WriteString(key, QString::number(value));
}

void TStorage::WriteFloat(const QString &key, double value)
{
    // Written with 15 significant digits and the regional separator, so ReadFloat's first attempt
    // reads it back.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), RegionalSettings::current().decimalSeparator);
    WriteString(key, text);
}

void TStorage::WriteDate(const QString &key, TDateTime value)
{
    WriteString(key, FormatDateMask(RegionalSettings::current().shortDateFormat, value));
}

void TStorage::WriteString(const QString &key, const QString &value)
{
    if (!FIni)
        return;
    FIni->writeString(MainSection, key, value);
    // Every single write is flushed at once.
    FIni->flush();
}

void TStorage::WriteStringList(const QString &key, const QStringList &list)
{
    if (!FIni)
        return;
    // Auto-flush is paused so the count, the erase and every entry reach the file in one flush at
    // the end.
    FIni->setAutoFlush(false);
    // An empty list removes its count, so ReadStringList then reads a count of 0 and returns an
    // empty list.
    if (!list.isEmpty())
        FIni->writeString(MainSection, key, QString::number(list.size()));
    else
        FIni->deleteKey(MainSection, key);
    const QString section = ListSection(key);
    // The old entries are erased, so a shorter list leaves nothing of a longer one behind.
    FIni->eraseSection(section);
    for (qsizetype i = 0; i < list.size(); ++i)
        FIni->writeString(section, QString::number(i), list.at(i));
    FIni->setAutoFlush(true);
    FIni->flush();
}

void TStorage::DeleteValue(const QString &key)
{
    if (!FIni)
        return;
    FIni->deleteKey(MainSection, key);
    FIni->flush();
}

bool TStorage::ValueStored(const QString &key) const
{
    return FIni && FIni->valueExists(MainSection, key);
}

TStorage &ProductSettings()
{
    auto &store = ProductStore();
    // Created on first use, without a file until AssignFile.
    if (!store)
        store = std::make_unique<TStorage>();
    return *store;
}

TStorage &CompanySettings()
{
    auto &store = CompanyStore();
    if (!store)
        store = std::make_unique<TStorage>();
    return *store;
}

void ResetSettingsStores()
{
    // Freeing the stores flushes them; the next ProductSettings or CompanySettings call creates
    // fresh stores without files.
    ProductStore().reset();
    CompanyStore().reset();
}

QString RoamingAppDataFolder()
{
    QString base;
#ifdef Q_OS_WIN
    base = qEnvironmentVariable("APPDATA");
#else
    base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        base = home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    }
#endif
    // With no usable variable, the root folder is used.
    if (base.isEmpty())
        return QStringLiteral("/");
    base = QDir::fromNativeSeparators(base);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

void SetupStorageLocations(const QString &AppName)
{
    const QString base = RoamingAppDataFolder();
    const QString subFolder = base + QStringLiteral("Vantorelle/");
    const QString productFile = AppName + QStringLiteral(".ini");
    const QString companyFile = QStringLiteral("vantorelle.ini");

    QString productFolder = base;
    // A file already present directly in the base folder stays there; otherwise the file goes in
    // the maker's subfolder, which is created.
    if (!QFileInfo::exists(base + productFile)) {
        productFolder = subFolder;
        MakeFolderPath(productFolder);
    }
    QString companyFolder = base;
    if (!QFileInfo::exists(base + companyFile)) {
        companyFolder = subFolder;
        MakeFolderPath(companyFolder);
    }
    ProductSettings().AssignFile(productFolder + productFile);
    CompanySettings().AssignFile(companyFolder + companyFile);
}
