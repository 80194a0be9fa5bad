#include "selfupdate/SelfUpdater.h"

bool TSelfUpdater::CopyMe(const QString &source, const QString &destination)
{
    Q_UNUSED(source);
    Q_UNUSED(destination);
    return false;
}

bool TSelfUpdater::StartMe(const QString &path)
{
    Q_UNUSED(path);
    return false;
}
