#pragma once
// Help > Check For Updates: one whole check, offer and update with the application object's
// addresses, then the result unless quiet (a check that could not reach the server says so).
// And the start-up's side of an update: the replacement step of the new program.

#include <QString>
#include <QStringList>

void CheckForUpdatesNow(bool Quiet);

// The replacement step when the command line asks for it: true when it completed and the
// process ends now; when it failed, the setup step is marked failed, so the process goes on as
// an interactive start that ignores the command line.
bool RunSetupStepAtStart(const QStringList &arguments, const QString &selfPath);
