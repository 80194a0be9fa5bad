// Help > Check For Updates from the main window, against the loopback service.

#include "tests/app/MainWindowFixture.h"

#include <QAction>

#include "app/application/ApplicationObject.h"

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
    // The service answers "OK": an information file without a version line.
    Find<QAction>("mnCheckForUpdates")->trigger();
    EXPECT_EQ(services->messageTexts(), QStringList{QStringLiteral("The application is up to date")});
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests.last().startsWith("GET " + QUrl(AppObject().VersionURL).path().toLatin1() + " "));
    QFile f(productIni);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
