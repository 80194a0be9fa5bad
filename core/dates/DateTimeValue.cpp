/*
 * Converts between serial day numbers and calendar fields or Qt date types, passing through Julian
 * day numbers by way of QDate. Split is the common gate for the decoders: a non-finite or
 * out-of-range value yields zero fields, 0 or an invalid Qt object. Negative values store the time
 * of day as a distance away from zero, so WithTime and Split must keep the same sign rule.
 */
#include "core/dates/DateTimeValue.h"

#include <cmath>

namespace {

// Day numbers map to QDate by adding this offset, so day 1 is Julian day 2415020, 1899-12-31.
constexpr qint64 kJulianDayOfZero = 2415019; // 1899-12-30
constexpr qint64 kMsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day numbers; values outside decode to nothing.
constexpr double kMinDay = -693593;
constexpr double kMaxDay = 2958466;

bool InRange(TDateTime value)
{
    // The lower bound sits one day below kMinDay because negative values truncate toward zero:
    // -693593.5 still splits to day -693593, the first day, at 12:00.
    return std::isfinite(value) && value >= kMinDay - 1 && value < kMaxDay;
}

// Splits a value into whole days and milliseconds of the day. For negative values the
// fraction is the time of day as it stands (-1.25 is 1899-12-29 06:00).
bool Split(TDateTime value, qint64 &days, qint64 &ms)
{
    if (!InRange(value))
        return false;
    if (value >= 0) {
        // Rounding to whole milliseconds comes before the division, so 0.9999999999 becomes day 1
        // at 00:00 rather than 23:59:59.999 of day 0.
        const qint64 total = qint64(std::llround(value * double(kMsPerDay)));
        days = total / kMsPerDay;
        ms = total % kMsPerDay;
    } else {
        const double whole = std::trunc(value);
        days = qint64(whole);
        // For -1.25 the whole part is -1 and the fraction 0.25 gives 21600000 ms, 06:00; the clamp
        // keeps a fraction that rounds up to a full day on the same day.
        ms = qint64(std::llround(std::fabs(value - whole) * double(kMsPerDay)));
        if (ms >= kMsPerDay)
            ms = kMsPerDay - 1;
    }
    return true;
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && msec >= 0
           && msec <= 999;
}

// A date and a time of day as one value; before 1899-12-30 the time counts away from zero.
TDateTime WithTime(TDateTime date, TDateTime time)
{
    // Day -1 with 06:00 (0.25) gives -1.25, which Split reads back as day -1 at 06:00.
    return date < 0 ? date - time : date + time;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // February gets 29 days only in leap years: 2000 is one, 1900 is not.
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    // Zero is set first, so every failed check leaves the value at "no date".
    value = 0;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - kJulianDayOfZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    TryEncodeDate(year, month, day, v);
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (!IsValidTime(hour, minute, second, msec))
        return 0;
    // Noon gives 43200000 / 86400000 = 0.5; an invalid time gives 0, the same as midnight.
    return double(qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(second) * 1000 + msec) / double(kMsPerDay);
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime &value)
{
    value = 0;
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    // Both the date and the time must pass before anything other than 0 is written.
    value = WithTime(date, EncodeTime(hour, minute, second, msec));
    return true;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    year = month = day = 0;
    qint64 days = 0, ms = 0;
    if (!Split(value, days, ms))
        return;
    const QDate d = QDate::fromJulianDay(days + kJulianDayOfZero);
    // Split has already bounded the range; this check only guards what QDate itself rejects.
    if (!d.isValid())
        return;
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    hour = minute = second = msec = 0;
    qint64 days = 0, ms = 0;
    if (!Split(value, days, ms))
        return;
    // Split keeps ms below one day, so hour stays within 0 to 23.
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int YearOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

TDateTime DateOf(TDateTime value)
{
    qint64 days = 0, ms = 0;
    if (!Split(value, days, ms))
        return 0;
    // The fraction is dropped toward zero, so -1.25 gives -1 and 2.75 gives 2.
    return double(days);
}

TDateTime DateTimeFromQDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return double(date.toJulianDay() - kJulianDayOfZero);
}

TDateTime DateTimeFromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const QTime t = dt.time();
    // Only the wall-clock fields of the QTime are used, so the QDateTime's zone has no effect.
    return WithTime(DateTimeFromQDate(dt.date()), EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

QDate QDateFromDateTime(TDateTime value)
{
    qint64 days = 0, ms = 0;
    if (!Split(value, days, ms))
        return QDate();
    return QDate::fromJulianDay(days + kJulianDayOfZero);
}

QDateTime QDateTimeFromDateTime(TDateTime value)
{
    qint64 days = 0, ms = 0;
    if (!Split(value, days, ms))
        return QDateTime();
    // Split keeps ms below one day, which keeps it within int and within what QTime accepts.
    return QDateTime(QDate::fromJulianDay(days + kJulianDayOfZero), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
