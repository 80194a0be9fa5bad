#pragma once
// "Now" and "today" for the whole program; tests fix them.

#include "core/dates/DateTimeValue.h"

namespace Clock {
TDateTime Now();
TDateTime Today();
int CurrentYear();
// Whole seconds by which local time is ahead of UTC at the current moment.
int UtcOffsetSeconds();
void SetFixed(TDateTime now); // freeze the clock (tests)
void SetFixedUtcOffset(int seconds); // freeze the UTC offset (tests)
void Reset();                 // back to the system clock and the system's offset
}
