#pragma once
// The replacement step of a self-update: copying the running program over the installed one and
// starting the installed copy. Not available yet: both steps report failure, so a start with
// "setup <path>" continues as an ordinary interactive start.

#include <QString>

class TSelfUpdater
{
public:
    TSelfUpdater() = delete;

    // Copies source over destination; true when the copy is in place.
    static bool CopyMe(const QString &source, const QString &destination);
    // Starts the program at path; true when it was started.
    static bool StartMe(const QString &path);
};
