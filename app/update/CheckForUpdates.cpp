#include "app/update/CheckForUpdates.h"

#include "app/application/ApplicationObject.h"
#include "selfupdate/SelfUpdater.h"

void CheckForUpdatesNow(bool Quiet)
{
    TSelfUpdater updater;
    const TMyApp &app = AppObject();
    const int result = updater.DoUpdate(app.Version, app.VersionURL, app.DownloadURL, UpdateSetupParameters(),
                                        app.SetupFileName, app.DownloadWebURL);
    if (!Quiet)
        ShowUpdateResult(result);
}
