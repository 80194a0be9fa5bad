#pragma once
// Shared pieces of the self-update tests: recorded waits and program end, recording services,
// a temporary folder that stands in for the system's temporary folder (and no runtime folder),
// and file helpers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/services/RecordingServices.h"
#include "app/services/UserPromptsRoute.h"
#include "platform/Elevation.h"
#include "selfupdate/SelfUpdater.h"
#include "platform/UserPrompts.h"
#include "tests/support/TestTls.h"

class SelfUpdateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedTmp = qgetenv("TMPDIR");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedCache = qgetenv("XDG_CACHE_HOME");
        savedPkexecUid = qgetenv("PKEXEC_UID");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("PKEXEC_UID"); // the asking user is this process's own
        // A cache folder of the test's own, should the download folder need one.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        tempFolder = dir.filePath(QStringLiteral("temp folder"));
        QDir().mkpath(tempFolder);
        qputenv("TMPDIR", QFile::encodeName(tempFolder));
        TSelfUpdater::SetSleepFunction([this](int ms) {
            sleeps.append(ms);
            if (onSleep)
                onSleep(int(sleeps.size()));
        });
        TSelfUpdater::SetTerminateFunction([this] { ++terminateRequests; });
        SetUpdateLog([this](const QString &line) { logLines << line; });
        previousServices = AppServices::setCurrent(&services);
        RouteUserPromptsThroughServices();
        UpdateDownloadActive = false;
    }
    void TearDown() override
    {
        SetUserPrompts({});
        AppServices::setCurrent(previousServices);
        TSelfUpdater::SetSleepFunction({});
        TSelfUpdater::SetTerminateFunction({});
        SetUpdateLog({});
        Elevation::SetOverride(std::nullopt);
        TSelfUpdater::SetExtraCaCertificates({});
        restore("TMPDIR", savedTmp);
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("XDG_CACHE_HOME", savedCache);
        restore("PKEXEC_UID", savedPkexecUid);
    }

    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    static void makeExecutable(const QString &path)
    {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The new program in a folder of folderName, mode 0700, inside a parent that nobody else may
    // write: where a download puts it. Answers the program's path.
    QString privateSource(const QByteArray &program, const QString &folderName = QStringLiteral("corvatel-update-test"))
    {
        const QString folder = dir.filePath(QStringLiteral("private/") + folderName);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = folder + QStringLiteral("/Corvatel.exe");
        writeFile(path, program);
        makeExecutable(path);
        return path;
    }
    // The permission bits of a file or folder, without following a link.
    static int modeOf(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    QList<RecordingServices::Call> launches() const { return services.callsOf(RecordingServices::CallKind::LaunchProgram); }

    QTemporaryDir dir;
    QString tempFolder; // what the system's temporary folder is during the test
    QByteArray savedTmp, savedRuntime, savedCache, savedPkexecUid;
    QList<int> sleeps;
    std::function<void(int count)> onSleep;
    int terminateRequests = 0;
    QStringList logLines; // what the updater said in its log
    RecordingServices services;
    AppServices *previousServices = nullptr;
};
