// The update check and the download: the update information file, the offer, the archive
// download with progress and cancel, and the start of the new executable.

#include "selfupdate/SelfUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/dates/Clock.h"
#include "core/files/OwnFiles.h"
#include "core/text/CodePage.h"
#include "core/text/TextUtils.h"
#include "platform/Elevation.h"
#include "platform/ReplacingFile.h"
#include "platform/UserPrompts.h"
#include "selfupdate/windows/SelfUpdateWindow.h"
#include "selfupdate/windows/UpdateCheckWindow.h"

bool UpdateDownloadActive = false;
int TSelfUpdater::CheckTimeoutMs = 15000;
int TSelfUpdater::CheckTotalTimeoutMs = 30000;
qint64 TSelfUpdater::InformationSizeCap = 64 * 1024;
qint64 TSelfUpdater::ArchiveSizeMargin = 1024 * 1024;

namespace {

std::function<void(int)> g_sleep;
std::function<void(const QString &)> g_log;
bool g_checkRunning = false;
std::function<void()> g_terminate;
QList<QSslCertificate> g_extraCaCertificates;

// Everything the updater fetches is executed or decides what is: only over HTTPS, with the
// certificate checked as usual (an SSL error fails the request; none is ever ignored).
bool IsSecureAddress(const QString &url)
{
    const QUrl address(url);
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

QNetworkRequest UpdateRequest(const QString &url, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    // Asked for plainly: the network layer would otherwise ask for gzip and inflate the answer
    // itself, where a few compressed bytes stand for gigabytes and the size is no longer known.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!g_extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(g_extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

// Waits for the reply to finish; true when it brought a 2xx answer.
bool WaitForSuccess(QNetworkReply *reply, QEventLoop::ProcessEventsFlags flags)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(flags);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
}

// The numeric parts of a version text: blanks around it and a "-tag" after it do not count; a
// part that is no number counts as 0.
QList<qint64> VersionParts(const QString &version)
{
    QString text = Trim(version);
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        text.truncate(dash);
    QList<qint64> parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        qint64 value = 0;
        for (const QChar c : Trim(part)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > 100000000000LL)
                break;
            value = value * 10 + (c.unicode() - '0');
        }
        parts.append(value);
    }
    return parts;
}

// The length an answer announces, -1 when it announces none.
qint64 AnnouncedLength(const QNetworkReply *r)
{
    bool known = false;
    const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known ? announced : -1;
}

// An answer that announces more than cap is aborted as soon as its headers are in; flag tells.
void AbortWhenAnnouncedAbove(QNetworkReply *r, qint64 cap, bool &flag)
{
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, cap, &flag] {
        if (AnnouncedLength(r) > cap) {
            flag = true;
            r->abort();
        }
    });
}

} // namespace

int CompareVersions(const QString &a, const QString &b)
{
    const QList<qint64> pa = VersionParts(a);
    const QList<qint64> pb = VersionParts(b);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa.at(i) : 0;
        const qint64 y = i < pb.size() ? pb.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString UpdateInfoValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TSelfUpdater::SetExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    g_extraCaCertificates = certificates;
}

QString TSelfUpdater::CreateDownloadFolder(const QStringList &files)
{
    // Only inside a folder of the user's own that nobody else may write: in a shared one another
    // user could move the fresh folder away and put one of theirs at its name before the elevated
    // program starts from it. The runtime folder, else the temporary folder, else (made for the
    // user alone when missing) the cache folder.
    const uint user = Elevation::AskingUserId();
    QStringList parents;
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty())
        parents << runtime;
    parents << QDir::tempPath();
    QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QString parent;
    for (const QString &candidate : parents) {
        if (Elevation::PrivateParentProblem(QFileInfo(candidate).absoluteFilePath(), user).isEmpty()) {
            parent = QFileInfo(candidate).absoluteFilePath();
            break;
        }
    }
    if (parent.isEmpty()) {
        if (!QFileInfo::exists(cache) && MakeFolderPath(cache)) {
            // Made private through the folder itself, reached as it was made: a link that someone
            // who may write its parent puts at its name meanwhile is never followed to what it
            // leads to.
            const ScopedFd made(OpenFolderForWrite(cache, nullptr, nullptr));
            if (made.fd >= 0)
                ::fchmod(made.fd, 0700);
        }
        const QString problem = Elevation::PrivateParentProblem(QFileInfo(cache).absoluteFilePath(), user);
        if (!problem.isEmpty()) {
            UpdateLog(QStringLiteral("No download folder: %1").arg(problem));
            return QString();
        }
        parent = QFileInfo(cache).absoluteFilePath();
    }
    // The fresh folder is made in the parent reached one name at a time (no link of another user's
    // followed on the way), under a name nobody can have prepared, and given mode 0700 through its
    // own descriptor.
    const ScopedFd parentFolder(OpenFolderForWrite(parent, nullptr, nullptr));
    if (parentFolder.fd < 0)
        return QString();
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    for (int attempt = 0; attempt < 16 && name.isEmpty(); ++attempt) {
        QByteArray candidate = kDownloadFolderPrefix;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        if (::mkdirat(parentFolder.fd, candidate.constData(), 0700) == 0)
            name = candidate;
        else if (errno != EEXIST)
            return QString();
    }
    if (name.isEmpty())
        return QString();
    const QString path = parent + QLatin1Char('/') + QFile::decodeName(name);
    // The record that tells this folder from any other of a like name: its own path and the files
    // it may hold.
    const QString record = path + QLatin1Char('/') + QLatin1String(kDownloadRecordName);
    const QByteArray text = (QStringList{path} + files).join(QLatin1Char('\n')).toUtf8() + '\n';
    const ScopedFd made(::openat(parentFolder.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.fd < 0 || ::fchmod(made.fd, 0700) != 0 || !WriteFileReplacing(record, text)) {
        if (made.fd >= 0)
            ::unlinkat(made.fd, kDownloadRecordName, 0);
        ::unlinkat(parentFolder.fd, name.constData(), AT_REMOVEDIR);
        return QString();
    }
    return path;
}

void SetUpdateLog(std::function<void(const QString &)> log)
{
    g_log = std::move(log);
}

void UpdateLog(const QString &text)
{
    if (g_log) {
        g_log(text);
        return;
    }
    std::fputs((QStringLiteral("Corvatel update: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void TSelfUpdater::SetSleepFunction(std::function<void(int)> sleep)
{
    g_sleep = std::move(sleep);
}

void TSelfUpdater::SetTerminateFunction(std::function<void()> terminate)
{
    g_terminate = std::move(terminate);
}

void TSelfUpdater::Sleep(int ms)
{
    if (g_sleep)
        g_sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

void TSelfUpdater::RequestTerminate()
{
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::exit(0); // no close events: the options are not written
}

int TSelfUpdater::DoUpdate(const QString &Version, const QString &VersionURL, const QString &SetupURL,
                           const QStringList &SpecialParams, const QString &SetupName, const QString &ProductURL)
{
    FSetupName = SetupName;
    FSetupURL = SetupURL;
    FParameters = SpecialParams;

    FCheckFailed = true;
    if (!IsSecureAddress(VersionURL))
        return UpdateResult::NothingDone;
    // The program answers while the check waits: a second check asked for meanwhile does nothing.
    if (g_checkRunning) {
        FCheckFailed = false;
        return UpdateResult::NothingDone;
    }
    g_checkRunning = true;
    const std::unique_ptr<bool, void (*)(bool *)> running(&g_checkRunning, [](bool *flag) { *flag = false; });
    QStringList lines;
    try {
        // The file is small: it is read as it arrives, and an answer longer than the cap (or
        // announcing that it will be) is a failed check, never held whole.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(UpdateRequest(VersionURL, CheckTimeoutMs)));
        QNetworkReply *r = reply.get();
        const qint64 cap = InformationSizeCap;
        r->setReadBufferSize(cap + 1);
        QByteArray body;
        bool tooLong = false;
        AbortWhenAnnouncedAbove(r, cap, tooLong);
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, cap, &body, &tooLong] {
            body += r->read(cap + 1 - body.size());
            if (body.size() > cap) {
                tooLong = true;
                body.clear();
                r->abort();
            }
        });
        // The idle limit alone lets an answer that trickles in hold the check for ever.
        QTimer overall;
        overall.setSingleShot(true);
        QObject::connect(&overall, &QTimer::timeout, r, [r] { r->abort(); });
        overall.start(CheckTotalTimeoutMs);
        const bool ok = WaitForSuccess(r, QEventLoop::AllEvents);
        overall.stop();
        if (!r->isFinished()) {
            // The program is ending: the wait was left without an answer, and nobody is told.
            r->abort();
            FCheckFailed = false;
            return UpdateResult::NothingDone;
        }
        if (!ok || tooLong)
            return UpdateResult::NothingDone;
        body += r->read(cap + 1 - body.size());
        if (body.size() > cap || r->bytesAvailable() > 0)
            return UpdateResult::NothingDone;
        lines = SplitLines(DecodeAnsi(body));
    } catch (...) {
        return UpdateResult::NothingDone;
    }
    FCheckFailed = false;

    const QString remote = UpdateInfoValue(lines, QStringLiteral("version"));
    const QString description = UpdateInfoValue(lines, QStringLiteral("description"));
    if (Trim(remote).isEmpty() || CompareVersions(remote, Version) <= 0)
        return UpdateResult::UpToDate;

    const int shown = TfmSelfUpdate::ShowUpdate(
        remote, description,
        [this](const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel, const TUpdateFailureProc &failure) {
            return Proceed(progress, cancel, failure);
        },
        ProductURL, ProductURL, false);
    if (shown == 1)
        return UpdateResult::Started;
    if (shown == 3)
        return UpdateResult::Failed;
    return UpdateResult::NothingDone;
}

bool TSelfUpdater::Proceed(const TUpdateProgressProc &aProgressProc, const TUpdateCancelProc &aCancelProc,
                           const TUpdateFailureProc &aFailureProc)
{
    FProgressProc = aProgressProc;
    FCancelProc = aCancelProc;
    FFailureProc = aFailureProc;
    // A failed attempt leaves nothing behind.
    FDownloadFolder.clear();
    const auto fail = [this] {
        RemoveDownloadFolder(FDownloadFolder);
        if (FFailureProc)
            FFailureProc();
        return false;
    };

    // A fresh folder of the user's own: nobody else can plant or swap a file in it.
    if (!IsSecureAddress(FSetupURL))
        return fail();
    FDownloadFolder = CreateDownloadFolder({FSetupName, NamePart(ChangeFileExt(FSetupName, QStringLiteral(".exe")))});
    if (FDownloadFolder.isEmpty())
        return fail();
    const QString target = FDownloadFolder + QLatin1Char('/') + FSetupName;

    bool downloaded = false;
    {
        // An archive that cannot be created is a failed download.
        ReplacingFile file(target);
        if (!file.open())
            return fail();
        QNetworkAccessManager manager;
        UpdateDownloadActive = true;
        std::unique_ptr<QNetworkReply> reply(manager.get(UpdateRequest(FSetupURL, 0)));
        bool written = true;
        bool tooLarge = false;
        QNetworkReply *r = reply.get();
        // No archive of one program is larger than the program may be, and a little more: an
        // answer past that (or announcing it) is a failed download, whether or not it would end.
        const qint64 cap = ExtractSizeCap + ArchiveSizeMargin;
        qint64 received = 0;
        AbortWhenAnnouncedAbove(r, cap, tooLarge);
        // The body goes straight into the file as it arrives.
        QObject::connect(r, &QNetworkReply::readyRead, r, [r, &file, &written, &tooLarge, &received, cap] {
            const QByteArray chunk = r->read(std::max<qint64>(0, cap + 1 - received));
            received += chunk.size();
            if (received > cap) {
                tooLarge = true;
                r->abort();
                return;
            }
            if (written && !file.write(chunk)) {
                written = false;
                r->abort();
            }
        });
        // The work events (Qt reports them at most every 150 ms, and once more at the end).
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [this, r](qint64 received, qint64) {
            if (r->error() != QNetworkReply::OperationCanceledError) // nothing more after a cancel
                DownloadWork(r, received);
        });
        // The cancel is asked also while no data flows, so that "Later" ends a stalled transfer
        // at once.
        QTimer cancelPoll;
        cancelPoll.setInterval(100);
        QObject::connect(&cancelPoll, &QTimer::timeout, r, [this, r] {
            if (!r->isFinished() && FCancelProc && FCancelProc()) {
                UpdateDownloadActive = false;
                r->abort();
            }
        });
        cancelPoll.start();
        const bool ok = WaitForSuccess(r, QEventLoop::AllEvents);
        cancelPoll.stop();
        const QByteArray rest = r->isOpen() ? r->read(std::max<qint64>(0, cap + 1 - received)) : QByteArray();
        received += rest.size();
        tooLarge = tooLarge || received > cap || (r->isOpen() && r->bytesAvailable() > 0);
        written = written && !tooLarge && file.write(rest);
        if (tooLarge)
            UpdateLog(QStringLiteral("The update archive is larger than %1 bytes: not taken").arg(cap));
        downloaded = ok && written && !tooLarge && UpdateDownloadActive && file.commit();
    }
    // A failed download never reaches the target: the partial file is discarded with the ReplacingFile.
    if (downloaded && QFileInfo(target).isFile()) {
        const QString exe = ExtractUpdateExe(target);
        if (!exe.isEmpty() && QFileInfo(exe).isFile()) {
            const Elevation::Command command =
                Elevation::ElevatedStartCommand(exe, FParameters, QCoreApplication::applicationDirPath());
            if (PromptLaunchProgram(command.program, command.arguments)) {
                // The folder stays for the new program, which removes it once it has replaced
                // this one.
                RequestTerminate();
                return true;
            }
        }
    }
    return fail();
}

void TSelfUpdater::DownloadWork(QNetworkReply *ASender, qint64 AWorkCount)
{
    const qint64 announced = AnnouncedLength(ASender);
    const qint32 length = announced >= 0 ? qint32(announced) : -1;
    if (FProgressProc)
        FProgressProc(DownloadPercent(AWorkCount, length));
    if (FCancelProc && FCancelProc()) {
        UpdateDownloadActive = false;
        ASender->abort();
    }
}

int TSelfUpdater::DownloadPercent(qint64 count, qint32 length)
{
    if (length < 0)
        return -1; // no length announced: only that something is happening
    if (length == 0 || length < count)
        return 100;
    return int(std::nearbyint(double(count) * 100.0 / double(length)));
}

bool TSelfUpdater::LearnMore(const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &)
{
    PromptShellOpen(FUpgradeURL + FUpgradeParameters);
    return true;
}

QString TSelfUpdater::MajorVersion(const QString &version)
{
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("0") : version.left(dot);
}

void ShowUpdateResult(int result, bool checkFailed)
{
    if (checkFailed)
        PromptMessage(QStringLiteral("The update server could not be reached. Please check your internet connection and try again."),
                      MsgBox::Ok | MsgBox::IconWarning);
    else if (result == UpdateResult::UpToDate)
        PromptMessage(QStringLiteral("The application is up to date"), MsgBox::Ok | MsgBox::IconInformation);
    else if (result == UpdateResult::Failed)
        PromptMessage(QStringLiteral("Updates are not available at this moment"), MsgBox::Ok | MsgBox::IconInformation);
}

QStringList UpdateSetupParameters()
{
    return {QStringLiteral("setup"), QCoreApplication::applicationFilePath()};
}

void TSelfUpdater::CheckForUpdate(bool silent, bool atstart, const QString &AppName, const QString &Version,
                                  const QString &VersionURL, const QString &DownloadURL, const QString &SetupFileName,
                                  const QString &DownloadPage, TUpdateStorage &Storage)
{
    Q_UNUSED(AppName);
    const int today = int(std::floor(Clock::Today()));
    if (silent) {
        const int last = StrToIntDef(Storage.ReadString(QStringLiteral("lastupdate"), QString()), today - 31);
        if (!(Clock::Now() - last > 30.0))
            return;
    }
    TUpdateSettings settings;
    settings.DoChecks = Storage.ReadBoolean(QStringLiteral("checkupdates"), true);
    settings.DoQuietly = Storage.ReadBoolean(QStringLiteral("checkupdatesquietly"), false);

    bool ask = false;
    if (!silent)
        ask = true;
    else if (atstart && settings.DoQuietly)
        ask = false;
    else if (!atstart && !settings.DoQuietly)
        ask = true;
    else
        return;

    if (ask) {
        const bool go = TfmUpdateCheck::CheckForUpdate(settings);
        Storage.WriteBoolean(QStringLiteral("checkupdates"), settings.DoChecks);
        Storage.WriteBoolean(QStringLiteral("checkupdatesquietly"), settings.DoQuietly);
        if (!go) {
            Storage.WriteString(QStringLiteral("lastupdate"), QString::number(today));
            Storage.Flush();
            return;
        }
    }
    TSelfUpdater updater;
    const int result = updater.DoUpdate(Version, VersionURL, DownloadURL, UpdateSetupParameters(), SetupFileName, DownloadPage);
    Storage.WriteString(QStringLiteral("lastupdate"), QString::number(today));
    Storage.Flush();
    if (ask || !silent)
        ShowUpdateResult(result, updater.FCheckFailed);
}
