#pragma once
// Date-time values: days since 1899-12-30 as a double, the fraction the time of day; 0 is "no date".
// Convert to QDate/QDateTime only at the edges.

#include <QDate>
#include <QDateTime>

using TDateTime = double;

bool TryEncodeDate(int year, int month, int day, TDateTime &value);
TDateTime EncodeDate(int year, int month, int day); // 0 when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime &value);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
TDateTime DateOf(TDateTime value); // whole days only
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

TDateTime DateTimeFromQDate(const QDate &date);
TDateTime DateTimeFromQDateTime(const QDateTime &dt); // local wall time, no zone shift
QDate QDateFromDateTime(TDateTime value);
QDateTime QDateTimeFromDateTime(TDateTime value);
