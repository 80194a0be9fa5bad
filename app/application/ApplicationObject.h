#pragma once
// The application object: the product's identity that the rest of the program needs.

#include <QString>

class TStorage;

class TMyApp
{
public:
    TMyApp() = default; // every field empty

    QString Name;             // "Corvatel"
    QString MachineID;        // installation id: 32 upper-case hexadecimal digits
    QString Version;          // the version text
    QString ManualURL;        // support page (HTTPS)
    QString InstallNoticeURL; // receives the install notice (HTTPS)
    QString VersionURL;       // update information file (HTTPS)
    QString DownloadURL;      // update archive (HTTPS)
    QString DownloadWebURL;   // download page (HTTPS)
    QString ProductURL;       // the product's web page (HTTPS, /products/corvatel)
    QString SetupFileName;    // "Corvatel.zip"

    // Name + " (" + Version + ")".
    QString Caption() const;
};

// The process-wide application object, filled by the product definition on first use.
TMyApp &AppObject();

// The version text of an executable (empty: the running one): the version stamped by the build
// for this program (empty for any other file), then "-" + the tag of an origin.txt beside it.
// Never fails.
QString GetAppVersion(const QString &exe = QString());
// version + "-" + tag when folder holds a non-empty origin.txt whose first line (read as ANSI,
// at most 50 characters, trimmed) is not empty; otherwise version.
QString AppendOriginTag(const QString &version, const QString &folder);

// The installation id kept under "cin" in the company store: read, or made (a fresh GUID without
// braces and dashes, upper case) and written at once when absent or empty. Also sets
// AppObject().MachineID.
QString EnsureInstallationId(TStorage &companyStore);
QString NewInstallationId();
