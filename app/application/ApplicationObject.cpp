/*
 * Holds the process-wide application object and derives its version text and installation id.
 * AppObject fills the object through the product definition on first use. GetAppVersion joins the
 * build-stamped version with an optional tag read from an origin.txt file beside the executable.
 * EnsureInstallationId reads the id from the company store, or creates and stores one, then copies
 * it into the object.
 */
#include "app/application/ApplicationObject.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "core/text/CodePage.h"
#include "core/files/OwnFiles.h"
#include "core/text/TextUtils.h"
#include "app/application/ProductDefinition.h"
#include "app/application/SettingsStores.h"

#ifndef CORVATEL_VERSION_TEXT
// Without a stamped version, the text is empty.
#define CORVATEL_VERSION_TEXT ""
#endif

namespace {

// The version stamped by the build, for this program's own executable only: there is no
// version resource to read from other files here.
QString StampedVersion(const QString &exe)
{
    const QString own = QCoreApplication::applicationFilePath();
    if (exe.isEmpty() || own.isEmpty())
        return QStringLiteral(CORVATEL_VERSION_TEXT);
    const QFileInfo a(exe), b(own);
    const QString ca = a.canonicalFilePath(), cb = b.canonicalFilePath();
    // Canonical paths resolve links but are empty for files that do not exist, so the absolute
    // paths are compared as well.
    if ((!ca.isEmpty() && ca == cb) || a.absoluteFilePath() == b.absoluteFilePath())
        return QStringLiteral(CORVATEL_VERSION_TEXT);
    return QString();
}

} // namespace

QString TMyApp::Caption() const
{
    return Name + QStringLiteral(" (") + Version + QLatin1Char(')');
}

TMyApp &AppObject()
{
    static TMyApp app;
    // The defining flag stops a call to AppObject made while the product definition runs from
    // starting it again; that call gets the object as filled so far.
    static bool defining = false;
    static bool defined = false;
    if (!defined && !defining) {
        defining = true;
        BusinessModel::InitProductDefinition();
        defining = false;
        defined = true;
    }
    return app;
}

QString AppendOriginTag(const QString &version, const QString &folder)
{
    try {
        QByteArray bytes;
        // A slash is added only when the folder lacks one; any result other than a read, or an
        // empty file, keeps the version unchanged.
        if (ReadOwnFile((folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + QStringLiteral("origin.txt"), &bytes)
                != OwnFileRead::Read
            || bytes.isEmpty())
            return version;
        // The first line is all we need.
        bytes.truncate(64 * 1024);
        const QStringList lines = SplitLines(DecodeAnsi(bytes));
        if (lines.isEmpty())
            return version;
        // For example, a first line "  beta  " gives version + "-beta".
        const QString tag = Trim(lines.first().left(50));
        return tag.isEmpty() ? version : version + QLatin1Char('-') + tag;
    } catch (...) {
        return version;
    }
}

QString GetAppVersion(const QString &exe)
{
    try {
        const QString path = exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
        // The stamp is checked against exe as given, so an empty exe stands for the running
        // program.
        const QString version = StampedVersion(exe);
        if (path.isEmpty())
            return version;
        return AppendOriginTag(version, QFileInfo(path).absolutePath());
    } catch (...) {
        return QString();
    }
}

QString NewInstallationId()
{
    // Id128 gives 32 hexadecimal digits without braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QString EnsureInstallationId(TStorage &companyStore)
{
    QString id = companyStore.ReadString(QStringLiteral("cin"), QString());
    if (id.isEmpty()) {
        id = NewInstallationId();
        companyStore.WriteString(QStringLiteral("cin"), id);
        // Flushed at once, so the new id is on disk before anything else uses it.
        companyStore.Flush();
    }
    AppObject().MachineID = id;
    return id;
}
