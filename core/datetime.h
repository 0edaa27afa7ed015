#pragma once

#include <cstdint>

// Date-time types of the stored formats. TDateTime counts days since 1899-12-30; its fraction
// is the time of day (for negative values the fraction still counts forward from midnight).
using TDateTime = double;

struct SYSTEMTIME
{
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0; // 0 = Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// 100-nanosecond intervals since 1601-01-01, in local time where the stored formats use it.
struct FILETIME
{
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// Calendar arithmetic on these types. The rules are those of the Delphi run-time that wrote the
// stored formats, so that values read from old files decode to the same calendar moments:
// - The proleptic Gregorian calendar, years 1 to 9999 (TDateTime -693593 to 2958465.99999...).
// - A value decodes to milliseconds by rounding the whole value to the nearest millisecond: a
//   fraction a hair below the next day gives that next day at 00:00:00.000, never 23:59:60 or a
//   second of 60. For negative values the integer part is the day and the fraction counts forward
//   from its midnight (-1.25 is 1899-12-29 06:00); there too a fraction that rounds up to 24:00
//   gives the next calendar day.
// - Functions that can fail return false and leave their outputs untouched unless said otherwise;
//   the Encode* shorthands return 0 (the empty date) for invalid input. Nothing throws.
// - Day of week: DayOfWeek uses Delphi's numbering (1 = Sunday .. 7 = Saturday); SYSTEMTIME's
//   wDayOfWeek uses Windows' (0 = Sunday .. 6 = Saturday).
namespace core {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out); // h < 24, m < 60, s < 60, ms < 1000
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day); // 0 when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec); // 0 when invalid
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec); // 0 when invalid

// A date (whole days) and a time of day (0 <= time < 1) joined the way Delphi joins them: for a
// negative date the time is subtracted, so the fraction still counts forward from that day's midnight.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Decoding fails (outputs set to 0) for NaN, infinities and values outside the calendar range.
bool DecodeDate(TDateTime value, int& year, int& month, int& day);
bool DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value); // 1 = Sunday .. 7 = Saturday; 0 when the value does not decode

// SYSTEMTIME. A valid one has a date in 1..9999 and a time with h < 24, m < 60, s < 60, ms < 1000;
// wDayOfWeek is ignored on input and filled on output.
bool IsValidSystemTime(const SYSTEMTIME& st);
bool TrySystemTimeToDateTime(const SYSTEMTIME& st, TDateTime& out);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& st); // 0 when not valid
bool DateTimeToSystemTime(TDateTime value, SYSTEMTIME& out); // false (out all zero) when it does not decode

// FILETIME: 100-ns ticks since 1601-01-01, converted as plain calendar arithmetic (no time zone).
// As on Windows, a file time with its top bit set cannot be converted, and a SYSTEMTIME converts
// only for years 1601..30827; the 100-ns remainder below a millisecond is dropped.
uint64_t FileTimeToUInt64(const FILETIME& ft);
FILETIME UInt64ToFileTime(uint64_t ticks);
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out);
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out);
bool TryFileTimeToDateTime(const FILETIME& ft, TDateTime& out); // fails also for years past 9999
bool TryDateTimeToFileTime(TDateTime value, FILETIME& out); // fails also for dates before 1601

// Unix time: seconds since 1970-01-01 00:00, as plain arithmetic (a UTC time gives a UTC date-time).
TDateTime UnixToDateTime(int64_t seconds); // 0 outside the calendar range
bool DateTimeToUnix(TDateTime value, int64_t& seconds); // rounded to the nearest second
bool UnixToFileTime(int64_t seconds, uint32_t nanoseconds, FILETIME& out); // false before 1601

// The clock, in the computer's local time (Now, Date, GetLocalTime) or in UTC (GetSystemTime),
// with millisecond resolution.
TDateTime Now();
TDateTime Date(); // today at 00:00
void GetLocalTime(SYSTEMTIME& out);
void GetSystemTime(SYSTEMTIME& out);

// Between UTC and the computer's local time zone (the TZ rules of the process), at the rules in
// force on that date. A local time that falls into a daylight-saving gap or overlap is resolved
// as the C library's mktime does. False when the value does not decode.
bool UtcToLocal(TDateTime utc, TDateTime& local);
bool LocalToUtc(TDateTime local, TDateTime& utc);

} // namespace core
