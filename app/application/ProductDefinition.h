#pragma once
// The product definition: name, version and the addresses of the maker's services and pages.
// Every address lives on one host, defined here once.

#include <QString>

namespace BusinessModel {

inline constexpr const char *ProductName = "Corvatel";
inline constexpr const char *MakerHost = "www.vantorelle.com";
inline constexpr const char *SupportEmail = "support@vantorelle.com";
inline constexpr const char *SetupFileName = "Corvatel.zip";

// Paths of the addresses on the maker's host.
inline constexpr const char *InstallNoticePath = "/services/install-notice";
inline constexpr const char *VersionPath = "/corvatel.inf";
inline constexpr const char *DownloadPath = "/corvatel.zip";
inline constexpr const char *DownloadWebPath = "/download/corvatel";
inline constexpr const char *ManualPath = "/support/corvatel";
inline constexpr const char *ProductPagePath = "/products/corvatel";

// Fills the application object (name, version, addresses, archive name) and sets the message
// title. Runs once; AppObject() runs it on first use, so calling it is only needed for the title.
void InitProductDefinition();

// Tests: every address is built on base (scheme, host and port, e.g. "http://127.0.0.1:8080")
// instead of the maker's host; an empty base goes back to the maker's host.
// The application object's addresses are updated at once.
void SetServiceBase(const QString &base);

// The HTTPS address of a path on the maker's host (or below a test base, when one is set).
QString ServiceAddress(const QString &path);

} // namespace BusinessModel

// The version text of the running executable, computed once.
QString AppVersionText();
