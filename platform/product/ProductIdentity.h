#pragma once
// Who the product is: its name and the maker's host, support address and archive name, with the
// paths of the maker's pages and services. Every address lives on one host, defined here once.
// Constants only, so that every layer may read them; the application object takes them over at
// start (app/application/ProductDefinition.h).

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

} // namespace BusinessModel
