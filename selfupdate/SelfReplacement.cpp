// Taking the new executable out of the update archive, and the replacement step that the new
// executable runs: copy itself over the old one (keeping a backup) and start it.

#include "selfupdate/SelfUpdater.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include "core/text/TextUtils.h"
#include "platform/Elevation.h"
#include "platform/FileReplace.h"
#include "platform/UserPrompts.h"
#include "selfupdate/zip/ZipArchive.h"

namespace {

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::ExeOther;

} // namespace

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

bool TSelfUpdater::CopyMe(const QString &source, const QString &dest)
{
    if (!Elevation::MayWriteInto(QFileInfo(dest).absolutePath()))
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
    PromptLaunchProgram(location, QStringList());
    return true;
}

ReplacementStep RunReplacementStep(const QStringList &arguments, const QString &selfPath)
{
    if (arguments.size() != 2 || arguments.at(0) != QLatin1String("setup"))
        return ReplacementStep::NotAsked;
    const QString destination = arguments.at(1);
    if (TSelfUpdater::CopyMe(selfPath, destination) && TSelfUpdater::StartMe(destination))
        return ReplacementStep::Done;
    return ReplacementStep::Failed;
}
