/*
 * Answers the current time from the system clock unless a test has frozen it. The frozen time and
 * the UTC offset are kept in separate atomics, which Now and UtcOffsetSeconds read independently.
 * Today and CurrentYear derive from Now, so freezing the clock fixes them as well.
 */
#include "core/dates/Clock.h"

#include <atomic>

namespace {
// Each flag is stored with release after its value and read with acquire before it. A reader that
// sees the flag set therefore also sees the value stored with it.
std::atomic<bool> g_fixed{false};
std::atomic<double> g_fixedNow{0};
std::atomic<bool> g_fixedOffset{false};
std::atomic<int> g_fixedOffsetSeconds{0};
}

namespace Clock {

TDateTime Now()
{
    if (g_fixed.load(std::memory_order_acquire))
        return g_fixedNow.load(std::memory_order_relaxed);
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return DateOf(Now());
}

int CurrentYear()
{
    return YearOf(Now());
}

int UtcOffsetSeconds()
{
    if (g_fixedOffset.load(std::memory_order_acquire))
        return g_fixedOffsetSeconds.load(std::memory_order_relaxed);
    return QDateTime::currentDateTime().offsetFromUtc();
}

void SetFixedUtcOffset(int seconds)
{
    g_fixedOffsetSeconds.store(seconds, std::memory_order_relaxed);
    g_fixedOffset.store(true, std::memory_order_release);
}

void SetFixed(TDateTime now)
{
    g_fixedNow.store(now, std::memory_order_relaxed);
    g_fixed.store(true, std::memory_order_release);
}

void Reset()
{
    // Only the flags are cleared; the stored values remain but are ignored until they are set
    // again.
    g_fixed.store(false, std::memory_order_release);
    g_fixedOffset.store(false, std::memory_order_release);
}

} // namespace Clock
