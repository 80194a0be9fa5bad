/*
 * Fills the application object with the product's name, version, archive name and service
 * addresses. ServiceAddress builds every address on a base. The base is the maker's host over
 * HTTPS unless SetServiceBase installs another, and changing the base refills the addresses at
 * once.
 */
#include "app/application/ProductDefinition.h"

#include "app/application/ApplicationObject.h"
#include "app/services/DesktopHelpers.h"

namespace {

QString &Base()
{
    // Empty means no test base is set.
    static QString base;
    return base;
}

void FillAddresses(TMyApp &app)
{
    using namespace BusinessModel;
    // Every address is HTTPS: the update information and the archive decide what is run next,
    // and the install notice carries the installation id.
    app.InstallNoticeURL = ServiceAddress(QLatin1String(InstallNoticePath));
    app.VersionURL = ServiceAddress(QLatin1String(VersionPath));
    app.DownloadURL = ServiceAddress(QLatin1String(DownloadPath));
    app.DownloadWebURL = ServiceAddress(QLatin1String(DownloadWebPath));
    app.ManualURL = ServiceAddress(QLatin1String(ManualPath));
    app.ProductURL = ServiceAddress(QLatin1String(ProductPagePath));
}

} // namespace

namespace BusinessModel {

QString ServiceAddress(const QString &path)
{
    QString base = Base();
    if (base.isEmpty())
        base = QStringLiteral("https://") + QLatin1String(MakerHost);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

void InitProductDefinition()
{
    TMyApp &app = AppObject();
    app.Name = QLatin1String(ProductName);
    app.Version = AppVersionText();
    FillAddresses(app);
    app.SetupFileName = QLatin1String(SetupFileName);
    SetMessageTitle(QLatin1String(ProductName));
}

void SetServiceBase(const QString &base)
{
    Base() = base;
    FillAddresses(AppObject());
}

} // namespace BusinessModel

QString AppVersionText()
{
    // Computed on the first call only.
    static const QString version = GetAppVersion(QString());
    return version;
}
