#pragma once
// Process-wide state of the core library put back to a known start for every test: no accounts
// or securities, default reader options, en-US regional settings, the system clock and the date
// helper as at program start.

#include <gtest/gtest.h>

#include "Clock.h"
#include "DateHelper.h"
#include "ParsedTransaction.h"
#include "QIFParser.h"
#include "RegionalSettings.h"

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
