// Taking the new executable out of the update archive, and the replacement step that the new
// executable runs: copy itself over the old one (keeping a backup), start it as the user who
// asked for the update, and remove the download folder.

#include "selfupdate/SelfUpdater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/product/ProductIdentity.h"
#include "core/files/OwnFiles.h"
#include "core/text/TextUtils.h"
#include "platform/Elevation.h"
#include "platform/FileReplace.h"
#include "platform/ReplacingFile.h"
#include "platform/UserPrompts.h"
#include "platform/zip/ZipArchive.h"

namespace {

std::function<void()> g_removalHook;

// A program's mode bits: rwxr-xr-x.
constexpr mode_t kExecutable = 0755;

} // namespace

qint64 TSelfUpdater::ExtractSizeCap = 256LL * 1024 * 1024;

QString ExtractUpdateExe(const QString &archive)
{
    const QString exe = ChangeFileExt(archive, QStringLiteral(".exe"));
    const QString entryName = NamePart(exe);
    // A link in its place is replaced, never followed: the file is started elevated next.
    ReplacingFile out(exe, ReplacingFile::LinkAtName::Replace);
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
        created = true;
        if (!in || !out.open())
            throw EZipError(QStringLiteral("Cannot create file %1").arg(exe));
        uLong crc = crc32(0, nullptr, 0);
        char buffer[65536];
        while (remaining > 0) {
            const qint64 n = in->read(buffer, std::min<qint64>(remaining, sizeof buffer));
            if (n <= 0 || !out.write(buffer, n))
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
        out.addPermissions(kExecutable);
        if (!out.commit())
            throw EZipError(QStringLiteral("Cannot create file %1").arg(exe));
    } catch (...) {
        // Nothing half-written or unchecked is left under the name, nor an earlier file.
        out.cancel();
        if (created)
            out.removeName();
        return QString();
    }
    return QFileInfo(exe).isFile() ? exe : QString();
}

QString TSelfUpdater::BackupPath(const QString &dest)
{
    return ChangeFileExt(dest, QString()) + QStringLiteral("_previous.exe");
}

namespace {

// Why dest is not the installed program this step may replace ("" when it is).
QString ReplacementRefusal(const QString &dest)
{
    // Only the installed program itself: an existing regular executable file (never a link, a
    // folder or a statement) named like this program.
    const QFileInfo info(dest);
    if (dest.isEmpty())
        return QStringLiteral("no program named");
    if (info.isSymLink())
        return QStringLiteral("%1 is a link").arg(dest);
    if (!info.isFile() || !info.isExecutable())
        return QStringLiteral("%1 is no program").arg(dest);
    const QString product = QLatin1String(BusinessModel::ProductName);
    const QString name = info.fileName();
    if (name.compare(product, Qt::CaseInsensitive) != 0
        && name.compare(product + QStringLiteral(".exe"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("%1 is not named like this program").arg(dest);
    // A folder that someone else may write (sticky or not): they could put a link or a file of
    // their own at a name the step writes.
    const QString folderProblem = ProgramFolderProblem(info.absolutePath(), info.ownerId());
    if (!folderProblem.isEmpty())
        return folderProblem;
    if (!Elevation::MayWriteInto(info.absolutePath()))
        return QStringLiteral("this process may not write in %1").arg(info.absolutePath());
    // The program installed for root or for the user who asked: never another user's.
    if (info.ownerId() != 0 && info.ownerId() != Elevation::AskingUserId())
        return QStringLiteral("%1 belongs to another user than root and the one who asked").arg(dest);
    return QString();
}

} // namespace

bool TSelfUpdater::IsReplaceableProgram(const QString &dest)
{
    return ReplacementRefusal(dest).isEmpty();
}

bool TSelfUpdater::CopyMe(const QString &source, const QString &dest)
{
    const QString refusal = ReplacementRefusal(dest);
    if (!refusal.isEmpty()) {
        UpdateLog(QStringLiteral("The program was not replaced: %1").arg(refusal));
        return false;
    }
    // The running program named as its own destination: nothing to replace (and no backup).
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath()) {
        UpdateLog(QStringLiteral("The program was not replaced: %1 is this program itself").arg(dest));
        return false;
    }
    const QString backup = BackupPath(dest);
    // The old program may still be ending: wait a second before each attempt. A link, a changed
    // program or a folder others may write ends the step at once.
    ProgramReplacement outcome;
    for (int round = 0; round < 4; ++round) {
        Sleep(1000);
        outcome = ReplaceProgramFile(source, QFileInfo(dest).absoluteFilePath(), QFileInfo(backup).absoluteFilePath());
        if (outcome.replaced || !outcome.worthRetrying)
            break;
    }
    if (!outcome.replaced)
        UpdateLog(QStringLiteral("The program was not replaced: %1").arg(outcome.reason));
    return outcome.replaced;
}

bool TSelfUpdater::StartMe(const QString &location)
{
    Sleep(500);
    // Started by its full path: a bare name would be looked for on PATH.
    const QString program = QFileInfo(location).absoluteFilePath();
    if (location.isEmpty() || !QFileInfo(program).isFile())
        return false;
    // Started for the user who asked for the update, never as root in their place.
    const Elevation::Command command = Elevation::RequestingUserStartCommand(program, QStringList());
    if (!command.program.isEmpty())
        PromptLaunchProgram(command.program, command.arguments);
    return true;
}

void SetDownloadFolderRemovalHook(std::function<void()> hook)
{
    g_removalHook = std::move(hook);
}

bool RemoveDownloadFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QFileInfo(folder).absoluteFilePath();
    const uint user = Elevation::AskingUserId();
    // The asking user's own private folder in a private parent ...
    if (!Elevation::DownloadFolderProblem(path, user).isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QString recordPath = path + QLatin1Char('/') + QLatin1String(kDownloadRecordName);
    QFile record(recordPath);
    if (QFileInfo(recordPath).size() > 64 * 1024 || !record.open(QIODevice::ReadOnly))
        return false;
    QStringList recorded = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    record.close();
    if (recorded.isEmpty() || recorded.takeFirst() != path)
        return false;
    if (g_removalHook)
        g_removalHook();
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || !entry.isFile()
            || (name != QLatin1String(kDownloadRecordName) && !recorded.contains(name))) {
            UpdateLog(QStringLiteral("The folder %1 was left as it is: it holds %2").arg(path, name));
            return false;
        }
    }
    for (const QFileInfo &entry : entries)
        QFile::remove(entry.absoluteFilePath());
    return QDir().rmdir(path);
#else
    // ... opened once: everything below is checked and removed through that descriptor, so a
    // folder or a link that the asking user puts at its path meanwhile is never reached.
    const ScopedFd parent(OpenFolderForWrite(QFileInfo(path).absolutePath(), nullptr, nullptr));
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (parent.fd < 0)
        return false;
    const ScopedFd opened(::openat(parent.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folderStat {};
    if (opened.fd < 0 || ::fstat(opened.fd, &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)
        || folderStat.st_uid != user || (folderStat.st_mode & 07777) != 0700)
        return false;
    // Its record names this very path ...
    const ScopedFd record(::openat(opened.fd, kDownloadRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat recordStat {};
    constexpr qint64 kRecordCap = 64 * 1024;
    if (record.fd < 0 || ::fstat(record.fd, &recordStat) != 0 || !S_ISREG(recordStat.st_mode)
        || recordStat.st_size > kRecordCap)
        return false;
    QByteArray text(kRecordCap + 1, '\0');
    qint64 got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(record.fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    if (got > kRecordCap)
        return false;
    text.truncate(got);
    QStringList recorded = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (recorded.isEmpty() || recorded.takeFirst() != path)
        return false;
    if (g_removalHook)
        g_removalHook();
    // ... and it holds nothing but its record and the regular files it names.
    QList<QByteArray> entries;
    const int listed = ::dup(opened.fd);
    DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    ::rewinddir(listing);
    while (const struct dirent *entry = ::readdir(listing)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            entries.append(entryName);
    }
    ::closedir(listing);
    for (const QByteArray &entryName : entries) {
        struct stat entryStat {};
        const QString shown = QFile::decodeName(entryName);
        if (::fstatat(opened.fd, entryName.constData(), &entryStat, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entryStat.st_mode)
            || (shown != QLatin1String(kDownloadRecordName) && !recorded.contains(shown))) {
            UpdateLog(QStringLiteral("The folder %1 was left as it is: it holds %2").arg(path, shown));
            return false;
        }
    }
    for (const QByteArray &entryName : entries)
        ::unlinkat(opened.fd, entryName.constData(), 0);
    // The folder itself goes only while its name still holds the folder that was opened.
    struct stat atName {};
    if (::fstatat(parent.fd, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) != 0 || atName.st_dev != folderStat.st_dev
        || atName.st_ino != folderStat.st_ino) {
        UpdateLog(QStringLiteral("The folder %1 was left where it is: its name no longer leads to it").arg(path));
        return false;
    }
    return ::unlinkat(parent.fd, name.constData(), AT_REMOVEDIR) == 0;
#endif
}

AfterFailedStep GoOnAfterFailedStep(const QString &selfPath)
{
    // Root for a user who asked for the update goes on as that user, as the completed step's
    // restart does; never as root on their desktop.
    if (!Elevation::ElevatedForAnotherUser())
        return AfterFailedStep::GoOnHere;
    const Elevation::Command command = Elevation::RequestingUserStartCommand(QFileInfo(selfPath).absoluteFilePath(), {});
    if (command.program.isEmpty()) {
        UpdateLog(QStringLiteral("This program does not go on: the user who asked for the update is unknown"));
        return AfterFailedStep::End;
    }
    if (!PromptLaunchProgram(command.program, command.arguments)) {
        UpdateLog(QStringLiteral("This program does not go on: it could not be started as the user who asked for the update"));
        return AfterFailedStep::End;
    }
    return AfterFailedStep::StartedAsUser;
}

ReplacementStep RunReplacementStep(const QStringList &arguments, const QString &selfPath)
{
    if (arguments.size() != 2 || arguments.at(0) != QLatin1String("setup"))
        return ReplacementStep::NotAsked;
    // The path as it stands now, before anything else: the copy and the restart both use it.
    const QString destination = arguments.at(1).isEmpty() ? QString() : QFileInfo(arguments.at(1)).absoluteFilePath();
    // This program runs from its download folder; a folder that is not the asking user's own
    // private one may be someone else's, put at its name.
    const QString folder = QFileInfo(selfPath).absolutePath();
    const QString problem = Elevation::DownloadFolderProblem(folder, Elevation::AskingUserId());
    if (!problem.isEmpty()) {
        UpdateLog(QStringLiteral("The program was not replaced: this program does not run from a download folder: %1").arg(problem));
        return ReplacementStep::Failed;
    }
    if (TSelfUpdater::CopyMe(selfPath, destination) && TSelfUpdater::StartMe(destination)) {
        // The download folder has served its purpose: removed when its record says it is one.
        RemoveDownloadFolder(folder);
        return ReplacementStep::Done;
    }
    return ReplacementStep::Failed;
}
