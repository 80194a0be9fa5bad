#pragma once
// A log hook: when a list is attached, AppLog appends "<time>:<text>" lines to it
// (the time in the user's locale time format); otherwise it does nothing.

#include <QString>
#include <QStringList>

void AppLog(const QString &text);
// Attaches a list (not owned) or detaches with null.
void AttachAppLog(QStringList *lines);
