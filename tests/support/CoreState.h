#pragma once
// Process-wide state of the core library put back to a known start for every test: no accounts
// or securities, default reader options, en-US regional settings, the system clock and the date
// helper as at program start.

#include <gtest/gtest.h>

#include "core/dates/Clock.h"
#include "core/dates/DateHelper.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "core/dates/RegionalSettings.h"

inline void ResetCoreState()
{
    FreeProcessWideLists();
    TQIFParser::ResetOptions();
    RegionalSettings::set(RegionalSettings::enUS());
    Clock::Reset();
    TDateHelper::Reset();
}

class CoreStateTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCoreState(); }
    void TearDown() override { ResetCoreState(); }
};
