// Commands of the main window whose windows and modules come later: the update check. Each is a
// small stand-in that the module providing the real command replaces.

#include "app/mainwindow/MainWindowInternal.h"

void CheckForUpdatesNowLater(bool quiet)
{
    Q_UNUSED(quiet);
}
