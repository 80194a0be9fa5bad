#pragma once
// "Now" and "today" for the whole program; tests fix them.

#include "core/dates/DateTimeValue.h"

namespace Clock {
TDateTime Now();
TDateTime Today();
int CurrentYear();
void SetFixed(TDateTime now); // freeze the clock (tests)
void Reset();                 // back to the system clock
}
