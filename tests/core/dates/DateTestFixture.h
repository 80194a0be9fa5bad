#pragma once
// Shared fixture for the date and payee tests: today is 15 March 2026, regional settings are
// en-US, reference and default year 2026, preferred order "m/d/y".

#include <gtest/gtest.h>

#include "tests/support/CoreState.h"
#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/dates/DateTimeValue.h"
#include "core/dates/RegionalSettings.h"

class DateFixture : public CoreStateTest
{
protected:
    void SetUp() override
    {
        CoreStateTest::SetUp();
        Clock::SetFixed(EncodeDate(2026, 3, 15) + 0.5);
        TDateHelper::SetCurrentYear(2026);
        TDateHelper::SetDefaultYear(2026);
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    }

    // The date a recognised text should give: the day at 13:00.
    static TDateTime At13(int y, int m, int d) { return EncodeDate(y, m, d) + 13.0 / 24.0; }
};
