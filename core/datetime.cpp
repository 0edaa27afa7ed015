/*
 * Converts between day-number doubles, calendar fields, 100-ns tick counts and Unix seconds. The
 * common ground is an integer pair, the day number and the millisecond within that day:
 * SplitDateTime gets it from a double, and FillSystemTime turns it into fields. In the other
 * direction fields are range-checked, DayNumber and the time sum give the two parts, and
 * ComposeDateTime joins them. Only the clock and time-zone functions call the C library, passing
 * through std::tm; the rest is pure arithmetic, and no state is kept here between calls.
 */
#include "core/datetime.h"

#include <cmath>
#include <ctime>

namespace core {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kSecsPerDay = 86400;
constexpr int64_t kMinDay = -693593; // 0001-01-01
constexpr int64_t kMaxDay = 2958465; // 9999-12-31
constexpr int64_t kUnixDateDelta = 25569; // 1970-01-01
constexpr uint64_t kTicksPerMSec = 10000;
constexpr int64_t kUnixToFileTimeSecs = 11644473600; // seconds from 1601-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back (exact for any int64 range used here).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so a leap day is the last day of its year and the month
    // lengths before it follow one formula. For 2000-01-01 this gives year 1999, era 4, yoe 399,
    // doy 306 and doe 146037, hence 10957 days after 1970-01-01.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has exactly 146097 days; 719468 is the distance from 0000-03-01, where
    // era 0 starts, to 1970-01-01.
    return era * 146097 + doe - 719468;
}

constexpr void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    // Division truncates toward zero, so a negative z is lowered first to make the era round down
    // and keep doe within 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days passed so far, put back the one each century skips,
    // and keep the last day of the era in year 399 instead of 400. For 10957, doe is 146037 and
    // yoe is (146037 - 100 + 3 - 0) / 365 = 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get the year back that
    // DaysFromCivil took off.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// TDateTime day numbers of a date, and of the FILETIME origin.
constexpr int64_t DayNumber(int64_t y, int m, int d)
{
    return DaysFromCivil(y, m, d) + kUnixDateDelta;
}
// Comes to -109205, so file times before 1899-12-30 have negative day numbers.
constexpr int64_t kFileTimeDay = DayNumber(1601, 1, 1);

// These checks tie the literal day limits and the 1970 offset to the calendar arithmetic: a change
// to either that breaks the agreement stops the build.
static_assert(DayNumber(1899, 12, 30) == 0);
static_assert(DayNumber(2000, 1, 1) == 36526);
static_assert(DayNumber(1, 1, 1) == kMinDay);
static_assert(DayNumber(9999, 12, 31) == kMaxDay);

// Quotient rounded down, where plain division rounds toward zero: -1 / 86400 gives -1 here, not 0.
// Times before 1970 need this to land on the earlier day or second. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The calendar day and the millisecond within it. Positive values are rounded as a whole, as the
// Delphi run-time does; negative ones split into the day and the forward-counting fraction first,
// so that a fraction rounding up to 24:00 moves to the next calendar day instead of two days back.
bool SplitDateTime(TDateTime value, int64_t& day, int64_t& msec)
{
    // The lower bound lies one day below kMinDay because -693593.75 is still 18:00 on the first
    // day. Testing before any rounding also keeps NaN and huge values away from llrint and the
    // integer casts.
    if (!std::isfinite(value) || value <= static_cast<double>(kMinDay - 1) || value >= static_cast<double>(kMaxDay + 1))
        return false;
    if (value >= 0) {
        const int64_t total = std::llrint(value * static_cast<double>(kMSecsPerDay));
        day = total / kMSecsPerDay;
        msec = total % kMSecsPerDay;
    } else {
        const double whole = std::trunc(value);
        // Values between -1 and 0 truncate to day 0, so -0.25 and 0.25 both mean 06:00 on
        // 1899-12-30.
        day = static_cast<int64_t>(whole);
        msec = std::llrint((whole - value) * static_cast<double>(kMSecsPerDay));
        // For -1.9999999999 the fraction rounds to 86400000 ms, so the result is day 0 at
        // midnight. Without this step the hour would come out as 24.
        if (msec >= kMSecsPerDay) {
            msec -= kMSecsPerDay;
            ++day;
        }
    }
    // Checked again after rounding, since a value just under the upper limit can round up to the
    // day after 9999-12-31.
    return day >= kMinDay && day <= kMaxDay;
}

bool ValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0
        && msec < 1000;
}

bool ValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Expects msec within 0..86399999. The day may lie beyond year 9999, as file times reach year
// 30828, which still fits the 16-bit year.
void FillSystemTime(int64_t day, int64_t msec, SYSTEMTIME& out)
{
    int y = 0, m = 0, d = 0;
    CivilFromDays(day - kUnixDateDelta, y, m, d);
    out.wYear = static_cast<uint16_t>(y);
    out.wMonth = static_cast<uint16_t>(m);
    out.wDay = static_cast<uint16_t>(d);
    // 1899-12-30 was a Saturday.
    out.wDayOfWeek = static_cast<uint16_t>(((day % 7) + 7 + 6) % 7);
    out.wHour = static_cast<uint16_t>(msec / 3600000);
    out.wMinute = static_cast<uint16_t>(msec / 60000 % 60);
    out.wSecond = static_cast<uint16_t>(msec / 1000 % 60);
    out.wMilliseconds = static_cast<uint16_t>(msec % 1000);
}

// std::tm counts years from 1900 and months from 0, hence the two offsets. The weekday is copied
// from tm, not worked out from the date.
SYSTEMTIME FromTm(const std::tm& tm, int msec)
{
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    st.wDay = static_cast<uint16_t>(tm.tm_mday);
    st.wHour = static_cast<uint16_t>(tm.tm_hour);
    st.wMinute = static_cast<uint16_t>(tm.tm_min);
    st.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec); // a leap second stays within the minute
    st.wMilliseconds = static_cast<uint16_t>(msec);
    return st;
}

// The milliseconds are returned separately because std::tm has no field for them; the callers hand
// them back to FromTmToDateTime after the zone shift. The weekday, day of year and tm_isdst stay 0
// here.
bool ToTm(TDateTime value, std::tm& tm, int64_t& msecOfSecond)
{
    int64_t day = 0, msec = 0;
    if (!SplitDateTime(value, day, msec))
        return false;
    SYSTEMTIME st;
    FillSystemTime(day, msec, st);
    tm = std::tm {};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    msecOfSecond = st.wMilliseconds;
    return true;
}

// Also refuses a result that the zone shift carried out of years 1..9999, leaving out untouched.
bool FromTmToDateTime(const std::tm& tm, int64_t msec, TDateTime& out)
{
    return TrySystemTimeToDateTime(FromTm(tm, static_cast<int>(msec)), out);
}

// The clock's time now, broken down in the local zone or in UTC.
SYSTEMTIME ClockNow(bool local)
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm {};
    if (local)
        localtime_r(&ts.tv_sec, &tm);
    else
        gmtime_r(&ts.tv_sec, &tm);
    // Nanoseconds are cut off, not rounded, so the result stays within 0..999 and needs no carry
    // into the seconds.
    return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (!ValidDate(year, month, day))
        return false;
    out = static_cast<double>(DayNumber(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (!ValidTime(hour, minute, second, msec))
        return false;
    // The largest total is 86399999, so the quotient stays below 1 and cannot spill into the day
    // when ComposeDateTime joins it to a date.
    const int64_t total = hour * 3600000LL + minute * 60000LL + second * 1000LL + msec;
    out = static_cast<double>(total) / static_cast<double>(kMSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& out)
{
    // Both parts are built in locals, so a valid date with an invalid time still leaves out
    // unchanged.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, msec, time))
        return false;
    out = ComposeDateTime(date, time);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime out = 0;
    // Since 0 is also the valid date 1899-12-30, a caller that must tell it from a failure needs
    // TryEncodeDate.
    return TryEncodeDate(year, month, day, out) ? out : 0;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime out = 0;
    return TryEncodeTime(hour, minute, second, msec, out) ? out : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime out = 0;
    return TryEncodeDateTime(year, month, day, hour, minute, second, msec, out) ? out : 0;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // Day -1 at 06:00 becomes -1.25, which SplitDateTime reads back as such. Adding would give
    // -0.75, which reads as day 0 at 18:00.
    return date < 0 ? date - time : date + time;
}

bool DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    int h = 0, n = 0, s = 0, ms = 0;
    // The whole value is decoded, so the date takes part in the rounding and agrees with
    // DecodeTime: 1.9999999999 gives day 2, at 00:00.
    return DecodeDateTime(value, year, month, day, h, n, s, ms);
}

bool DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    int y = 0, m = 0, d = 0;
    return DecodeDateTime(value, y, m, d, hour, minute, second, msec);
}

bool DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec)
{
    SYSTEMTIME st;
    // On failure st is all zero, so the outputs below are overwritten with zeros rather than left
    // alone.
    const bool ok = DateTimeToSystemTime(value, st);
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
    msec = st.wMilliseconds;
    return ok;
}

int DayOfWeek(TDateTime value)
{
    SYSTEMTIME st;
    return DateTimeToSystemTime(value, st) ? st.wDayOfWeek + 1 : 0;
}

bool IsValidSystemTime(const SYSTEMTIME& st)
{
    return ValidDate(st.wYear, st.wMonth, st.wDay) && ValidTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

bool TrySystemTimeToDateTime(const SYSTEMTIME& st, TDateTime& out)
{
    return TryEncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, out);
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st)
{
    TDateTime out = 0;
    return TrySystemTimeToDateTime(st, out) ? out : 0;
}

bool DateTimeToSystemTime(TDateTime value, SYSTEMTIME& out)
{
    out = SYSTEMTIME {};
    int64_t day = 0, msec = 0;
    if (!SplitDateTime(value, day, msec))
        return false;
    FillSystemTime(day, msec, out);
    return true;
}

uint64_t FileTimeToUInt64(const FILETIME& ft)
{
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME UInt64ToFileTime(uint64_t ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<uint32_t>(ticks);
    ft.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
    return ft;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out)
{
    const uint64_t ticks = FileTimeToUInt64(ft);
    if (ticks >> 63)
        return false;
    const uint64_t totalMsec = ticks / kTicksPerMSec;
    const auto days = static_cast<int64_t>(totalMsec / kMSecsPerDay);
    FillSystemTime(kFileTimeDay + days, static_cast<int64_t>(totalMsec % kMSecsPerDay), out);
    return true;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out)
{
    // IsValidSystemTime does not serve here, as it stops at year 9999. The lower year limit keeps
    // the day count non-negative for the unsigned cast, and the upper one keeps the ticks below
    // the top bit.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > DaysInMonth(st.wYear, st.wMonth) || !ValidTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds))
        return false;
    const int64_t days = DayNumber(st.wYear, st.wMonth, st.wDay) - kFileTimeDay;
    const int64_t msec = st.wHour * 3600000LL + st.wMinute * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
    out = UInt64ToFileTime((static_cast<uint64_t>(days) * kMSecsPerDay + static_cast<uint64_t>(msec)) * kTicksPerMSec);
    return true;
}

bool TryFileTimeToDateTime(const FILETIME& ft, TDateTime& out)
{
    SYSTEMTIME st;
    // The first step accepts years past 9999; the date check in the second refuses them.
    return FileTimeToSystemTime(ft, st) && TrySystemTimeToDateTime(st, out);
}

bool TryDateTimeToFileTime(TDateTime value, FILETIME& out)
{
    SYSTEMTIME st;
    return DateTimeToSystemTime(value, st) && SystemTimeToFileTime(st, out);
}

TDateTime UnixToDateTime(int64_t seconds)
{
    // Second -1 gives day -1 and second 86399 of it, that is 1969-12-31 23:59:59.
    const int64_t days = FloorDiv(seconds, kSecsPerDay);
    const int64_t day = days + kUnixDateDelta;
    if (day < kMinDay || day > kMaxDay)
        return 0;
    const int64_t secondOfDay = seconds - days * kSecsPerDay;
    return ComposeDateTime(static_cast<double>(day), static_cast<double>(secondOfDay) / kSecsPerDay);
}

bool DateTimeToUnix(TDateTime value, int64_t& seconds)
{
    int64_t day = 0, msec = 0;
    if (!SplitDateTime(value, day, msec))
        return false;
    const int64_t totalMsec = (day - kUnixDateDelta) * kMSecsPerDay + msec;
    // Adding half a second and rounding down takes halves toward the later second on both sides of
    // 1970: -500 ms gives 0 and -501 ms gives -1.
    seconds = FloorDiv(totalMsec + 500, 1000);
    return true;
}

bool UnixToFileTime(int64_t seconds, uint32_t nanoseconds, FILETIME& out)
{
    constexpr int64_t kTicksPerSec = 10000000;
    // One second's worth of ticks is held back, so adding the nanosecond part, at most 9999999
    // ticks, cannot overflow.
    constexpr int64_t kMaxSeconds = (INT64_MAX - kTicksPerSec) / kTicksPerSec - kUnixToFileTimeSecs;
    if (nanoseconds >= 1000000000u || seconds < -kUnixToFileTimeSecs || seconds > kMaxSeconds)
        return false;
    const int64_t ticks = (seconds + kUnixToFileTimeSecs) * kTicksPerSec + nanoseconds / 100;
    out = UInt64ToFileTime(static_cast<uint64_t>(ticks));
    return true;
}

TDateTime Now()
{
    SYSTEMTIME st;
    GetLocalTime(st);
    return SystemTimeToDateTime(st);
}

TDateTime Date()
{
    return std::trunc(Now());
}

void GetLocalTime(SYSTEMTIME& out)
{
    out = ClockNow(true);
}

void GetSystemTime(SYSTEMTIME& out)
{
    out = ClockNow(false);
}

bool UtcToLocal(TDateTime utc, TDateTime& local)
{
    std::tm tm {};
    int64_t msec = 0;
    if (!ToTm(utc, tm, msec))
        return false;
    // timegm reads the fields as UTC, whatever the process's zone; localtime_r then applies the
    // zone's rules for that moment.
    const time_t t = timegm(&tm);
    std::tm out {};
    if (!localtime_r(&t, &out))
        return false;
    return FromTmToDateTime(out, msec, local);
}

bool LocalToUtc(TDateTime local, TDateTime& utc)
{
    std::tm tm {};
    int64_t msec = 0;
    if (!ToTm(local, tm, msec))
        return false;
    // ToTm left this at 0, which would claim standard time; -1 makes mktime work out whether
    // daylight saving applies.
    tm.tm_isdst = -1;
    tm.tm_wday = -1; // mktime sets it only on success; -1 is also a valid result time
    const time_t t = mktime(&tm);
    if (tm.tm_wday < 0)
        return false;
    std::tm out {};
    if (!gmtime_r(&t, &out))
        return false;
    return FromTmToDateTime(out, msec, utc);
}

} // namespace core
