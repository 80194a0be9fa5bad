/*
 * Checks the process-wide application object from AppObject: its name, setup file name and version
 * text, the caption built from name and version, and its web addresses, which all share the maker
 * host until SetServiceBase points them elsewhere. It also checks AppendOriginTag and
 * GetAppVersion, which append the trimmed first line of an origin.txt after a hyphen.
 * EnsureInstallationId makes a 32-digit hex id once, stores it under key cin in the main section
 * of a TStorage, and gives the same id through AppObject().MachineID. The service base is global
 * state, so the address test sets it back to empty before it ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/IniFile.h"
#include "app/application/ApplicationObject.h"
#include "app/application/ProductDefinition.h"
#include "app/application/SettingsStores.h"

namespace {

// Replaces the file's whole contents. A failing ASSERT_TRUE in a void helper returns only from
// this helper, and the calling test goes on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(AppObjectTest, HoldsTheProductIdentity)
{
    const TMyApp &app = AppObject();
    EXPECT_EQ(app.Name, QStringLiteral("Corvatel"));
    EXPECT_EQ(app.SetupFileName, QStringLiteral("Corvatel.zip"));
    EXPECT_EQ(app.Version, AppVersionText());
    // AppVersionText may carry an origin tag after the build's version text, so only its start is
    // compared.
    EXPECT_TRUE(AppVersionText().startsWith(QStringLiteral(CORVATEL_VERSION_TEXT)));
    EXPECT_EQ(QStringLiteral(CORVATEL_VERSION_TEXT), QStringLiteral("3.3.0.0"));

    TMyApp fresh;
    EXPECT_TRUE(fresh.Name.isEmpty() && fresh.Version.isEmpty() && fresh.VersionURL.isEmpty());
    fresh.Name = QStringLiteral("Corvatel");
    fresh.Version = QStringLiteral("3.3.0.0");
    EXPECT_EQ(fresh.Caption(), QStringLiteral("Corvatel (3.3.0.0)"));
}

TEST(AppObjectTest, AddressesShareOneHostWithTheirSchemesAndPaths)
{
    const TMyApp &app = AppObject();
    struct Case { QString url; const char *scheme; const char *path; };
    // The last address has a null path, so only its scheme and host are checked.
    const Case cases[] = {
        {app.VersionURL, "https", "/corvatel.inf"},
        {app.DownloadURL, "https", "/corvatel.zip"},
        {app.DownloadWebURL, "https", "/download/corvatel"},
        {app.ManualURL, "https", "/support/corvatel"},
        {app.ProductURL, "https", "/products/corvatel"},
        {app.InstallNoticeURL, "https", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const QUrl url(c.url);
        EXPECT_EQ(url.scheme(), QLatin1String(c.scheme));
        EXPECT_EQ(url.host(), QLatin1String(BusinessModel::MakerHost));
        if (c.path) {
            EXPECT_EQ(url.path(), QLatin1String(c.path));
        }
    }

    BusinessModel::SetServiceBase(QStringLiteral("http://127.0.0.1:8123/"));
    EXPECT_EQ(AppObject().VersionURL, QStringLiteral("http://127.0.0.1:8123/corvatel.inf"));
    EXPECT_EQ(AppObject().ProductURL, QStringLiteral("http://127.0.0.1:8123/products/corvatel"));
    EXPECT_EQ(QUrl(AppObject().InstallNoticeURL).host(), QStringLiteral("127.0.0.1"));
    // An empty base returns the addresses to the maker host, so later tests in the process do not
    // see the local address.
    BusinessModel::SetServiceBase(QString());
    EXPECT_EQ(QUrl(AppObject().ManualURL).host(), QLatin1String(BusinessModel::MakerHost));
}

TEST(VersionTextTest, OriginTagIsAppendedFromTheFirstAnsiLine)
{
    QTemporaryDir dir;
    struct Case { const char *name; QByteArray contents; const char *expected; };
    // Only the trimmed first line counts, cut to 50 characters. An empty file or a blank first
    // line gives no tag, even when a later line has text. The single high byte after "caf" comes
    // back as a two-byte UTF-8 character.
    const Case cases[] = {
        {"tag with blanks", "  store  \r\nsecond line\r\n", "3.3.0.0-store"},
        {"sixty characters", QByteArray(45, 'a') + "     " + QByteArray(10, 'b'), nullptr},
        {"empty file", "", "3.3.0.0"},
        {"blank first line", "   \r\nbeta\r\n", "3.3.0.0"},
        {"ANSI text", "caf\xE9", "3.3.0.0-caf\xC3\xA9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.filePath(QStringLiteral("origin.txt")), c.contents);
        const QString version = AppendOriginTag(QStringLiteral("3.3.0.0"), dir.path());
        if (c.expected) {
            EXPECT_EQ(version, QString::fromUtf8(c.expected));
        } else { // the first 50 characters are 45 "a" and five blanks, trimmed
            EXPECT_EQ(version, QStringLiteral("3.3.0.0-") + QString(45, QLatin1Char('a')));
        }
    }
    // Without origin.txt, the version comes back unchanged.
    QFile::remove(dir.filePath(QStringLiteral("origin.txt")));
    EXPECT_EQ(AppendOriginTag(QStringLiteral("3.3.0.0"), dir.path()), QStringLiteral("3.3.0.0"));
}

TEST(VersionTextTest, AnotherExecutableWithoutVersionGivesOnlyTheTag)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("other.exe")), "MZ");
    WriteFile(dir.filePath(QStringLiteral("origin.txt")), "beta\n");
    // A file with no version to read, and a path to no file at all, both give an empty version
    // followed by the tag from origin.txt in that path's folder.
    EXPECT_EQ(GetAppVersion(dir.filePath(QStringLiteral("other.exe"))), QStringLiteral("-beta"));
    EXPECT_EQ(GetAppVersion(dir.filePath(QStringLiteral("missing.exe"))), QStringLiteral("-beta"));
}

TEST(InstallationIdTest, MadeOnceAndKeptInTheCompanyStore)
{
    QTemporaryDir dir;
    TStorage store;
    // The store writes only to the file assigned here.
    store.AssignFile(dir.filePath(QStringLiteral("vantorelle.ini")));

    const QString id = EnsureInstallationId(store);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(AppObject().MachineID, id);
    EXPECT_EQ(IniFile(store.FileName()).readString(QStringLiteral("main"), QStringLiteral("cin")), id);
    // A second call returns the stored id rather than making a new one.
    EXPECT_EQ(EnsureInstallationId(store), id);

    // An empty stored value counts as no id, so a new, different one is made.
    store.WriteString(QStringLiteral("cin"), QString());
    const QString remade = EnsureInstallationId(store);
    EXPECT_EQ(remade.size(), 32);
    EXPECT_NE(remade, id);
}

} // namespace
