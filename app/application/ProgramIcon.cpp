/*
 * Builds the program icon from its bundled resource images and sets it as the window icon of the
 * whole application.
 */
#include "app/application/ProgramIcon.h"

#include <QApplication>

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size loads one resource file named after its pixel size.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/corvatel-%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyProgramIcon()
{
    QApplication::setWindowIcon(ProgramIcon());
}
