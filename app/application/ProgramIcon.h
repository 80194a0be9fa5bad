#pragma once
// The program's own icon (a statement page with a conversion arrow), carried as resources in the
// usual sizes from 16 to 256 pixels.

#include <QIcon>

// The icon in every size it is carried in.
QIcon ProgramIcon();
// Makes it the icon of every window of the application.
void ApplyProgramIcon();
