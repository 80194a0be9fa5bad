#pragma once
// Self-update: asks the update server whether a newer version exists, offers it, downloads the
// archive into a fresh folder of the user's own with progress and cancel, takes the new
// executable out of it and starts that elevated with "setup" and the path of this executable;
// this program then ends (without writing its options) and the new one, in its replacement step,
// copies itself over the old one (keeping a backup), starts it as the user who asked for the
// update and removes its download folder. Both the information file and the archive come over
// HTTPS only, with the usual certificate checks.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkReply;

// The store of the periodic check: string and Boolean values by key, and a flush.
class TUpdateStorage
{
public:
    virtual ~TUpdateStorage() = default;
    virtual QString ReadString(const QString &key, const QString &defaultValue) const = 0;
    virtual bool ReadBoolean(const QString &key, bool defaultValue) const = 0;
    virtual void WriteString(const QString &key, const QString &value) = 0;
    virtual void WriteBoolean(const QString &key, bool value) = 0;
    virtual void Flush() = 0;
};

// Callbacks between the updater and its offer window.
using TUpdateProgressProc = std::function<void(int position)>; // percent, 0 to 100
using TUpdateCancelProc = std::function<bool()>;               // true asks the download to stop
using TUpdateFailureProc = std::function<void()>;              // the attempt failed or was cancelled
// Goes ahead with the update; true when the new executable was started and the program ends.
using TUpdateProceedProc = std::function<bool(TUpdateProgressProc, TUpdateCancelProc, TUpdateFailureProc)>;

// One download at a time: set when the archive request is sent, cleared by a cancel.
extern bool UpdateDownloadActive;

// The name of every download folder begins with this.
inline constexpr char kDownloadFolderPrefix[] = "corvatel-update-";

// Results of DoUpdate.
namespace UpdateResult {
inline constexpr int UpToDate = 0;
inline constexpr int Started = 1;
inline constexpr int Failed = 2;
inline constexpr int NothingDone = 3;
} // namespace UpdateResult

class TSelfUpdater
{
public:
    TSelfUpdater() = default;

    // The check and the offer: fetches the update information file at VersionURL (HTTPS only,
    // 15-second time-out, no redirects, at most InformationSizeCap bytes), and offers its
    // "version" when it is newer than Version. SpecialParams: the new executable's arguments.
    // Answers an UpdateResult value; FCheckFailed tells whether the file could not be fetched.
    int DoUpdate(const QString &Version, const QString &VersionURL, const QString &SetupURL,
                 const QStringList &SpecialParams, const QString &SetupName, const QString &ProductURL);
    // Download (HTTPS only, into a fresh private folder, FDownloadFolder), extraction and
    // elevated start; the failure callback runs once for every attempt that does not end in a
    // started executable, and such an attempt leaves no folder behind. The cancel query is asked
    // at every work event and, while no data flows, every 100 ms.
    bool Proceed(const TUpdateProgressProc &aProgressProc, const TUpdateCancelProc &aCancelProc,
                 const TUpdateFailureProc &aFailureProc);
    // The download's progress: reports the percentage and asks whether to cancel.
    void DownloadWork(QNetworkReply *ASender, qint64 AWorkCount);
    // count * 100 / length, halves to even; 100 when the length is unknown (negative), 0 or
    // smaller than count.
    static int DownloadPercent(qint64 count, qint32 length);
    // For the offer of a major version: opens the upgrade page.
    bool LearnMore(const TUpdateProgressProc &aProgressProc, const TUpdateCancelProc &aCancelProc,
                   const TUpdateFailureProc &aFailureProc);
    // The text before the first "." of version; "0" when it has none.
    static QString MajorVersion(const QString &version);

    // A periodic, optionally quiet check keeping "lastupdate", "checkupdates" and
    // "checkupdatesquietly" in Storage.
    static void CheckForUpdate(bool silent, bool atstart, const QString &AppName, const QString &Version,
                               const QString &VersionURL, const QString &DownloadURL, const QString &SetupFileName,
                               const QString &DownloadPage, TUpdateStorage &Storage);

    // The replacement step, run by the new executable: copies source over dest (after a backup
    // of dest beside it), retrying for about four seconds; false at once, touching nothing, when
    // dest is not the installed program (an existing regular executable file named like this
    // program, "corvatel" with or without ".exe", not a link, not source itself) or this process
    // may not replace it.
    static bool CopyMe(const QString &source, const QString &dest);
    // Whether dest is a file that the replacement step may replace (see CopyMe).
    static bool IsReplaceableProgram(const QString &dest);
    // Starts the executable at location after half a second; false when it does not exist.
    // Run as root for a user through pkexec (PKEXEC_UID), it starts it as that user.
    static bool StartMe(const QString &location);

    // A fresh folder for one download, mode 0700, under $XDG_RUNTIME_DIR when that is the
    // user's own, else in the temporary folder; empty when it cannot be made.
    static QString CreateDownloadFolder();
    // Tests: certificates to trust besides the system's (empty: only the system's).
    static void SetExtraCaCertificates(const QList<QSslCertificate> &certificates);
    // Largest update information file read, in bytes (64 KB).
    static qint64 InformationSizeCap;
    // Largest executable taken out of an archive, in bytes (256 MB; tests shorten it).
    static qint64 ExtractSizeCap;
    // dest without its extension, then "_previous.exe".
    static QString BackupPath(const QString &dest);

    // Waits and the end of the program go through these, so that tests neither wait nor end.
    static void SetSleepFunction(std::function<void(int ms)> sleep);    // empty: really sleep
    static void SetTerminateFunction(std::function<void()> terminate);  // empty: QCoreApplication::exit(0)
    static void Sleep(int ms);
    static void RequestTerminate();
    // Time-out of the check request in milliseconds (15000; tests shorten it).
    static int CheckTimeoutMs;

    QString FSetupName;
    QString FSetupURL;
    QString FUpgradeURL;
    QString FUpgradeParameters;
    QStringList FParameters;
    QString FDownloadFolder;   // the private folder of the last download attempt
    bool FCheckFailed = false; // the last check could not fetch the information file

private:
    TUpdateProgressProc FProgressProc;
    TUpdateCancelProc FCancelProc;
    TUpdateFailureProc FFailureProc;
};

// Compares version texts by their dot-separated parts as numbers (3.10.0.0 > 3.9.0.0); a
// "-tag" after the version and blanks around it do not count. <0, 0 or >0.
int CompareVersions(const QString &a, const QString &b);
// The value of the first name=value line whose name is name (ignoring case); null when none.
QString UpdateInfoValue(const QStringList &lines, const QString &name);

// The new executable's arguments: "setup" and the path of this executable.
QStringList UpdateSetupParameters();
// "The application is up to date" for UpToDate, "Updates are not available at this moment" for
// Failed (information boxes); nothing for the other results. A check that could not fetch the
// information file (checkFailed) says that the server could not be reached.
void ShowUpdateResult(int result, bool checkFailed);

// Removes a download folder made by CreateDownloadFolder with what is in it; a path that is no
// such folder is left alone.
void RemoveDownloadFolder(const QString &folder);

// The new executable's file beside the archive (its extension replaced by ".exe"), taken out of
// the archive and checked against its CRC-32; "" when nothing usable came out (also when the
// entry is larger than ExtractSizeCap). Never raises.
QString ExtractUpdateExe(const QString &archive);

// The start-up's replacement step: asked for by exactly the two arguments "setup" (case-sensitive)
// and a path; copies selfPath there and starts it, then removes selfPath's download folder.
// Done: the process ends now.
enum class ReplacementStep { NotAsked, Done, Failed };
ReplacementStep RunReplacementStep(const QStringList &arguments, const QString &selfPath);
