// Help > Check For Updates from the main window, against the loopback service.

#include "tests/app/MainWindowFixture.h"

#include <QAction>

#include "app/application/ApplicationObject.h"
#include "selfupdate/SelfUpdater.h"
#include "tests/support/TestTls.h"

namespace {

using CheckForUpdatesCommand = MainWindowFixture;

TEST_F(CheckForUpdatesCommand, AnUpToDateAnswerIsShownAndNoOptionIsWritten)
{
    MarkInstalled();
    Open();
    services->clear();
    const QByteArray before = [this] {
        QFile f(productIni);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The update service over HTTPS answers "OK": an information file without a version line.
    LocalHttpServer updates{200, "OK", {}, TestTls::Server()};
    TSelfUpdater::SetExtraCaCertificates(TestTls::Authority());
    AppObject().VersionURL = updates.url(QStringLiteral("/corvatel.inf"));
    Find<QAction>("mnCheckForUpdates")->trigger();
    EXPECT_EQ(services->messageTexts(), QStringList{QStringLiteral("The application is up to date")});
    ASSERT_FALSE(updates.requests.isEmpty());
    EXPECT_TRUE(updates.requests.last().startsWith("GET /corvatel.inf "));
    QFile f(productIni);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // The same over plain HTTP is never asked: the user hears that the server was not reached.
    services->clear();
    const qsizetype asked = server.requests.size();
    AppObject().VersionURL = server.url(QStringLiteral("/corvatel.inf"));
    Find<QAction>("mnCheckForUpdates")->trigger();
    EXPECT_EQ(services->messageTexts(),
              QStringList{QStringLiteral("The update server could not be reached. Please check your internet connection and try again.")});
    EXPECT_EQ(server.requests.size(), asked);
    TSelfUpdater::SetExtraCaCertificates({});
}

} // namespace
