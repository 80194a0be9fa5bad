// Taking the new executable out of the update archive, and the replacement step that the new
// executable runs: copy itself over the old one (keeping a backup), start it as the user who
// asked for the update, and remove the download folder.

#include "selfupdate/SelfUpdater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "platform/product/ProductIdentity.h"
#include "core/text/TextUtils.h"
#include "platform/Elevation.h"
#include "platform/FileReplace.h"
#include "platform/UserPrompts.h"
#include "platform/zip/ZipArchive.h"

namespace {

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther;

} // namespace

qint64 TSelfUpdater::ExtractSizeCap = 256LL * 1024 * 1024;

QString ExtractUpdateExe(const QString &archive)
{
    const QString exe = ChangeFileExt(archive, QStringLiteral(".exe"));
    const QString entryName = NamePart(exe);
    bool created = false;
    try {
        TZipArchive zip;
        zip.OpenArchive(archive);
        const TZipEntry *entry = zip.ZipEntries().GetEntryByName(entryName);
        if (!entry)
            return QString();
        std::unique_ptr<QIODevice> in = zip.OpenFile(entryName);
        qint64 remaining = zip.ZipEntries().GetUncompressedSize(entryName);
        // No program is that large: such an entry would only fill the disk.
        const qint64 cap = TSelfUpdater::ExtractSizeCap;
        if (remaining < 0 || remaining > cap)
            return QString();
        qint64 copied = 0;
        // A link in its place is replaced, never followed: the file is started elevated next.
        if (QFileInfo(exe).isSymLink() && !QFile::remove(exe))
            return QString();
        QSaveFile out(exe);
        created = true;
        if (!in || !out.open(QIODevice::WriteOnly))
            throw EZipError(QStringLiteral("Cannot create file %1").arg(exe));
        uLong crc = crc32(0, nullptr, 0);
        char buffer[65536];
        while (remaining > 0) {
            const qint64 n = in->read(buffer, std::min<qint64>(remaining, sizeof buffer));
            if (n <= 0 || out.write(buffer, n) != n)
                throw EZipError(QStringLiteral("The entry ends early"));
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer), uInt(n));
            remaining -= n;
            copied += n;
            if (copied > cap)
                throw EZipError(QStringLiteral("The entry is too large"));
        }
        // The file is started elevated next: a damaged one is not kept.
        if (quint32(crc) != entry->FCdFile.FCrc32)
            throw EZipError(QStringLiteral("CRC error"));
        in.reset();
        if (!out.commit() || QFileInfo(exe).isSymLink())
            throw EZipError(QStringLiteral("Cannot create file %1").arg(exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | kExecutable);
    } catch (...) {
        if (created)
            QFile::remove(exe);
        return QString();
    }
    return QFileInfo(exe).isFile() ? exe : QString();
}

QString TSelfUpdater::BackupPath(const QString &dest)
{
    return ChangeFileExt(dest, QString()) + QStringLiteral("_previous.exe");
}

bool TSelfUpdater::IsReplaceableProgram(const QString &dest)
{
    // Only the installed program itself: an existing regular executable file (never a link, a
    // folder or a statement) named like this program.
    const QFileInfo info(dest);
    if (dest.isEmpty() || info.isSymLink() || !info.isFile() || !info.isExecutable())
        return false;
    const QString product = QLatin1String(BusinessModel::ProductName);
    const QString name = info.fileName();
    if (name.compare(product, Qt::CaseInsensitive) != 0
        && name.compare(product + QStringLiteral(".exe"), Qt::CaseInsensitive) != 0)
        return false;
#ifndef Q_OS_WIN
    // A folder anyone may write into without the sticky bit: another user could plant a link
    // at the backup's name between our checks, and an elevated copy would write through it.
    struct stat folder {};
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0
        || ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX)))
        return false;
#endif
    return Elevation::MayWriteInto(info.absolutePath());
}

bool TSelfUpdater::CopyMe(const QString &source, const QString &dest)
{
    if (!IsReplaceableProgram(dest))
        return false;
    // The running program named as its own destination: nothing to replace (and no backup).
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
        return false;
    const QString backup = BackupPath(dest);
    // The old program may still be ending: wait a second before each attempt.
    bool copied = false;
    for (int round = 0; round < 4 && !copied; ++round) {
        Sleep(1000);
        CopyFileReplacing(dest, backup);
        copied = CopyFileReplacing(source, dest);
    }
    return copied;
}

bool TSelfUpdater::StartMe(const QString &location)
{
    Sleep(500);
    if (!QFileInfo(location).isFile())
        return false;
    // Started for the user who asked for the update, never as root in their place.
    const Elevation::Command command = Elevation::RequestingUserStartCommand(location, QStringList());
    if (!command.program.isEmpty())
        PromptLaunchProgram(command.program, command.arguments);
    return true;
}

void RemoveDownloadFolder(const QString &folder)
{
    // Only a folder that CreateDownloadFolder made: its name says so.
    const QFileInfo info(folder);
    if (folder.isEmpty() || info.isSymLink() || !info.isDir()
        || !info.fileName().startsWith(QLatin1String(kDownloadFolderPrefix)))
        return;
    QDir(info.absoluteFilePath()).removeRecursively();
}

ReplacementStep RunReplacementStep(const QStringList &arguments, const QString &selfPath)
{
    if (arguments.size() != 2 || arguments.at(0) != QLatin1String("setup"))
        return ReplacementStep::NotAsked;
    const QString destination = arguments.at(1);
    if (TSelfUpdater::CopyMe(selfPath, destination) && TSelfUpdater::StartMe(destination)) {
        // This program ran from its download folder, which has served its purpose.
        RemoveDownloadFolder(QFileInfo(selfPath).absolutePath());
        return ReplacementStep::Done;
    }
    return ReplacementStep::Failed;
}
