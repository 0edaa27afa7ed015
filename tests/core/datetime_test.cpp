/*
 * Checks that TDateTime values, a day count from 1899-12-30 with the time as a fraction, convert
 * correctly to and from calendar fields, SYSTEMTIME, FILETIME, Unix seconds and local time.
 * ExpectMoment decodes a value through Decode and compares it field by field, so tests in the
 * other directions also lean on DecodeDateTime. Outputs are often preset to an odd number to show
 * whether a refused call left them alone or cleared them. TimeZoneScope changes the TZ setting of
 * the whole process, so tests that use it must not overlap with other code that reads the zone.
 */
#include "core/datetime.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/systemtime.h"

using namespace core;

namespace {

// The field order matches the arguments of TryEncodeDateTime, and the brace lists in the tests
// depend on it.
struct Moment
{
    int year, month, day, hour, minute, second, msec;
};

// Starts from zeros and records a failure without stopping the test, so a refused value also shows
// up in the comparisons that follow.
Moment Decode(TDateTime v)
{
    Moment m {};
    EXPECT_TRUE(DecodeDateTime(v, m.year, m.month, m.day, m.hour, m.minute, m.second, m.msec)) << v;
    return m;
}

void ExpectMoment(TDateTime v, const Moment& want)
{
    const Moment got = Decode(v);
    EXPECT_EQ(got.year, want.year) << v;
    EXPECT_EQ(got.month, want.month) << v;
    EXPECT_EQ(got.day, want.day) << v;
    EXPECT_EQ(got.hour, want.hour) << v;
    EXPECT_EQ(got.minute, want.minute) << v;
    EXPECT_EQ(got.second, want.second) << v;
    EXPECT_EQ(got.msec, want.msec) << v;
}

SYSTEMTIME MakeSystemTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return testsupport::SystemTime(y, mo, d, h, mi, s, ms);
}

// Runs a test body under a given TZ rule and puts the process's zone back afterwards.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* tz)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid after the change.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz, 1);
        // The C library keeps the parsed zone, so it is told to read TZ again here and once more
        // after the restore.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from TZ set to an empty string, and the
    // destructor restores the two cases differently.
    std::optional<std::string> m_old;
};

} // namespace

TEST(DateTime, KnownValuesEncodeAndDecode)
{
    struct Case
    {
        Moment moment;
        TDateTime value;
    };
    // In negative values the whole part counts days back while the fraction still counts forward
    // from midnight. So -1.25 is 06:00 on 1899-12-29 and -1.75 is 18:00 on that same day.
    const Case cases[] = {
        { { 1899, 12, 30, 0, 0, 0, 0 }, 0.0 },
        { { 2000, 1, 1, 0, 0, 0, 0 }, 36526.0 },
        { { 1900, 1, 1, 0, 0, 0, 0 }, 2.0 },
        { { 1970, 1, 1, 0, 0, 0, 0 }, 25569.0 },
        { { 1, 1, 1, 0, 0, 0, 0 }, -693593.0 },
        { { 9999, 12, 31, 0, 0, 0, 0 }, 2958465.0 },
        { { 1899, 12, 30, 12, 0, 0, 0 }, 0.5 },
        { { 1899, 12, 29, 6, 0, 0, 0 }, -1.25 },
        { { 1899, 12, 29, 18, 0, 0, 0 }, -1.75 },
        { { 2024, 2, 29, 13, 45, 10, 0 }, 45351.0 + (13 * 3600 + 45 * 60 + 10) / 86400.0 },
    };
    for (const Case& c : cases) {
        const Moment& m = c.moment;
        // A value far outside the calendar, so a call that returned true without storing a result
        // would be noticed.
        TDateTime v = -1e9;
        ASSERT_TRUE(TryEncodeDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second, m.msec, v));
        EXPECT_DOUBLE_EQ(v, c.value) << m.year << "-" << m.month << "-" << m.day;
        ExpectMoment(c.value, m);
    }
    // Between -1 and 0 the day is 1899-12-30 and the fraction still counts forward.
    ExpectMoment(-0.5, { 1899, 12, 30, 12, 0, 0, 0 });
    // The sign is lost on day zero, so -0.25 and 0.25 both mean 06:00 and decoding cannot be
    // reversed exactly here.
    ExpectMoment(-0.25, { 1899, 12, 30, 6, 0, 0, 0 });
}

TEST(DateTime, FractionJustBelowNextDayRoundsIntoIt)
{
    // Never 23:59:60 or a second of 60: the whole value is rounded to the millisecond first.
    ExpectMoment(36526.0 + 1.0 - 1e-10, { 2000, 1, 2, 0, 0, 0, 0 });
    // 86399999.6 ms rounds to 86400000, a full day, and so carries into the date. With .4 on the
    // next line it rounds down to 23:59:59.999.
    ExpectMoment(36526.0 + 86399999.6 / 86400000.0, { 2000, 1, 2, 0, 0, 0, 0 });
    ExpectMoment(36526.0 + 86399999.4 / 86400000.0, { 2000, 1, 1, 23, 59, 59, 999 });
    ExpectMoment(36526.0 + 59999.7 / 86400000.0, { 2000, 1, 1, 0, 1, 0, 0 });
    // A negative value whose fraction rounds up moves to the next calendar day.
    ExpectMoment(-1.0 - (1.0 - 1e-10), { 1899, 12, 30, 0, 0, 0, 0 });

    // Sweep values near whole seconds across a day: every field stays in range.
    for (int s = 0; s < 86400; s += 7) {
        // The largest offset, 4e-9 of a day, is about 0.35 ms. It stays under half a millisecond
        // but lands on either side of the whole second, where separate rounding of the fields
        // would give 60.
        for (const double eps : { -4e-9, -1e-9, 1e-9 }) {
            const Moment m = Decode(40000.0 + s / 86400.0 + eps);
            ASSERT_LT(m.hour, 24);
            ASSERT_LT(m.minute, 60);
            ASSERT_LT(m.second, 60);
            ASSERT_LT(m.msec, 1000);
        }
    }
}

TEST(DateTime, RoundTripsOverTheWholeCalendar)
{
    int previousDow = 0;
    // Covers the range from 0001-01-01 towards 9999-12-31. The step of 97 shares no factor with 7,
    // so the samples run through all weekdays.
    for (int day = -693593; day <= 2958465; day += 97) {
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(DecodeDate(day, y, m, d)) << day;
        EXPECT_EQ(EncodeDate(y, m, d), day);
        const int dow = DayOfWeek(day);
        // Zero means there is no earlier sample yet, as valid weekdays are 1 to 7. Since 97 % 7 is
        // 6, each step goes back one weekday: from 7, (6 + 97) % 7 + 1 gives 6.
        if (previousDow != 0) {
            ASSERT_EQ(dow, (previousDow - 1 + 97) % 7 + 1) << day;
        }
        previousDow = dow;

        // Derives a varied but repeatable time from the day. The product needs 64 bits, and as %
        // keeps the sign of a negative day, a whole day is added before the second %. Day -693593
        // leaves -49350622, which becomes 37049378 ms, or 10:17:29.378.
        const int msecOfDay
            = static_cast<int>((static_cast<int64_t>(day) * 7919 + 12345) % 86400000 + 86400000) % 86400000;
        const Moment want { y, m, d, msecOfDay / 3600000, msecOfDay / 60000 % 60, msecOfDay / 1000 % 60,
            msecOfDay % 1000 };
        TDateTime v = 0;
        ASSERT_TRUE(TryEncodeDateTime(y, m, d, want.hour, want.minute, want.second, want.msec, v));
        ExpectMoment(v, want);
    }
}

TEST(DateTime, InvalidInputIsRefused)
{
    // One preset serves all the refusals below: if any of them wrote to v, the later comparison
    // with 123.0 would fail.
    TDateTime v = 123.0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(2024, 4, 31, v));
    EXPECT_FALSE(TryEncodeDate(2024, 0, 1, v));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
    EXPECT_FALSE(TryEncodeDate(2024, 1, 0, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
    EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, v));
    EXPECT_EQ(v, 123.0); // untouched
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
    // The forms without Try give 0.0 on bad input, which is also the valid date 1899-12-30. A
    // caller that must tell them apart needs the Try form.
    EXPECT_EQ(EncodeDate(2023, 2, 29), 0.0);
    EXPECT_EQ(EncodeTime(25, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);

    for (const double bad :
        { std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300, 2958466.0, -693594.5 }) {
        // Unlike the encoders, a failed DecodeDate clears its outputs, so the sevens must be gone.
        // The last two values in the list fall one day after the end and one day before the start
        // of the calendar.
        int y = 7, m = 7, d = 7;
        EXPECT_FALSE(DecodeDate(bad, y, m, d)) << bad;
        EXPECT_EQ(y + m + d, 0);
        EXPECT_EQ(DayOfWeek(bad), 0);
    }
}

TEST(DateTime, CalendarHelpers)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DayOfWeek(0), 7); // 1899-12-30: Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 10) + 0.99), 1); // Sunday evening
    // The day comes from cutting off the fraction, not from rounding down: -1.5 belongs to day -1,
    // whereas a floor would give -2, a Thursday.
    EXPECT_EQ(DayOfWeek(-1.5), 6); // 1899-12-29: Friday
    // For a negative day the fraction is subtracted. A plain sum would give -0.75, which reads as
    // 18:00 on the wrong day.
    EXPECT_DOUBLE_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_DOUBLE_EQ(ComposeDateTime(10, 0.25), 10.25);
}

TEST(DateTime, SystemTimeConversions)
{
    SYSTEMTIME st;
    ASSERT_TRUE(DateTimeToSystemTime(EncodeDateTime(2024, 3, 5, 9, 5, 7, 250), st));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    // SYSTEMTIME counts from Sunday = 0, one less than DayOfWeek, which gives 3 for this same
    // date.
    EXPECT_EQ(st.wDayOfWeek, 2); // Tuesday, Windows numbering
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 5);
    EXPECT_EQ(st.wSecond, 7);
    EXPECT_EQ(st.wMilliseconds, 250);

    st.wDayOfWeek = 6; // ignored on input
    EXPECT_TRUE(IsValidSystemTime(st));
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(st), EncodeDateTime(2024, 3, 5, 9, 5, 7, 250));

    // A day past the month's end, an all-zero date, hour 24 and millisecond 1000: each is just
    // outside what its field allows.
    const SYSTEMTIME invalid[] = { MakeSystemTime(2024, 4, 31), MakeSystemTime(0, 0, 0), MakeSystemTime(2024, 1, 1, 24),
        MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000) };
    for (const SYSTEMTIME& bad : invalid) {
        EXPECT_FALSE(IsValidSystemTime(bad));
        TDateTime v = 5.0;
        EXPECT_FALSE(TrySystemTimeToDateTime(bad, v));
        EXPECT_EQ(v, 5.0);
        EXPECT_EQ(SystemTimeToDateTime(bad), 0.0);
    }

    // Preset so that the clearing on failure can be seen; zeros left over from before would prove
    // nothing.
    st.wYear = 77;
    EXPECT_FALSE(DateTimeToSystemTime(std::nan(""), st));
    EXPECT_EQ(st.wYear, 0); // zeroed
}

TEST(DateTime, FileTimeConversions)
{
    SYSTEMTIME st;
    // A zero FILETIME is a valid moment, the start of its scale, and not a mark for a missing
    // time.
    ASSERT_TRUE(FileTimeToSystemTime(FILETIME {}, st));
    EXPECT_EQ(st.wYear, 1601);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 1); // Monday

    // FILETIME counts 100 ns ticks from 1601-01-01. The Unix epoch comes 134774 days later, at
    // 864000000000 ticks a day.
    constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(1970, 1, 1), ft));
    EXPECT_EQ(FileTimeToUInt64(ft), kUnixEpochTicks);
    EXPECT_EQ(ft.dwLowDateTime, static_cast<uint32_t>(kUnixEpochTicks));
    EXPECT_EQ(ft.dwHighDateTime, static_cast<uint32_t>(kUnixEpochTicks >> 32));

    // Sample arithmetic of the signal files: 250 samples of 4 ms are 250 x 40,000 ticks = one second.
    const SYSTEMTIME start = MakeSystemTime(2024, 12, 31, 23, 59, 59, 500);
    ASSERT_TRUE(SystemTimeToFileTime(start, ft));
    // One second added to 23:59:59.500 on New Year's Eve must carry through each field up to the
    // year and keep the 500 ms.
    ASSERT_TRUE(FileTimeToSystemTime(UInt64ToFileTime(FileTimeToUInt64(ft) + 250 * 40000ULL), st));
    EXPECT_EQ(st.wYear, 2025);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 500);

    // The sub-millisecond remainder is dropped.
    ASSERT_TRUE(FileTimeToSystemTime(UInt64ToFileTime(kUnixEpochTicks + 9999), st));
    EXPECT_EQ(st.wMilliseconds, 0);

    // Values with the top bit set are refused, although they fit in 64 bits.
    EXPECT_FALSE(FileTimeToSystemTime(UInt64ToFileTime(1ULL << 63), st));
    EXPECT_FALSE(SystemTimeToFileTime(MakeSystemTime(1600, 12, 31), ft));
    EXPECT_FALSE(SystemTimeToFileTime(MakeSystemTime(2023, 2, 29), ft));

    TDateTime v = 0;
    ASSERT_TRUE(TryFileTimeToDateTime(UInt64ToFileTime(kUnixEpochTicks + 432000000000ULL), v)); // + 12 hours
    EXPECT_DOUBLE_EQ(v, 25569.5);
    ASSERT_TRUE(TryDateTimeToFileTime(25569.5, ft));
    EXPECT_EQ(FileTimeToUInt64(ft), kUnixEpochTicks + 432000000000ULL);
    // 1600 lies inside the TDateTime range but before the first FILETIME, so this direction has a
    // lower limit of its own.
    EXPECT_FALSE(TryDateTimeToFileTime(EncodeDate(1600, 1, 1), ft));
    // Year 30000 is a valid file time but no TDateTime.
    ASSERT_TRUE(SystemTimeToFileTime(MakeSystemTime(30000, 1, 1), ft));
    v = 3.0;
    EXPECT_FALSE(TryFileTimeToDateTime(ft, v));
    EXPECT_EQ(v, 3.0);

    // Round trip at the millisecond over a range of days.
    for (int day = -109205; day < 2958465; day += 1013) {
        // The day number doubles as a count of milliseconds, giving each sample a different time
        // of day. Day -109205 is 1601-01-01, and the fraction added to a negative day moves it
        // towards zero, so the first sample stays in FILETIME range.
        const TDateTime t = day + (day % 86400000 + 86400000) % 86400000 / 86400000.0;
        ASSERT_TRUE(TryDateTimeToFileTime(t, ft)) << day;
        TDateTime back = 0;
        ASSERT_TRUE(TryFileTimeToDateTime(ft, back));
        // Half a millisecond is allowed because the conversion may round to a millisecond and most
        // such fractions have no exact double.
        EXPECT_NEAR(back, t, 0.5 / 86400000.0) << day;
    }
}

TEST(DateTime, UnixTimeConversions)
{
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixToDateTime(86400 + 21600), 25570.25);
    // Before 1899-12-30 the day and the forward-counting fraction are kept apart.
    ExpectMoment(UnixToDateTime(-2209161600LL - 3600), { 1899, 12, 29, 23, 0, 0, 0 });
    // This moment lies after the year 9999, so the result is 0.0, the same value as for
    // 1899-12-30.
    EXPECT_EQ(UnixToDateTime(400000000000LL), 0.0);

    // The last value is 9999-12-31 23:59:59. Exact equality is demanded even though a second,
    // 1/86400 of a day, has no exact double, so cutting off the fraction instead of rounding could
    // lose one.
    for (const int64_t s : { 0LL, 1LL, -1LL, 1709629507LL, -2209161600LL - 3600, 253402300799LL }) {
        int64_t back = 42;
        ASSERT_TRUE(DateTimeToUnix(UnixToDateTime(s), back)) << s;
        EXPECT_EQ(back, s);
    }
    int64_t seconds = 42;
    EXPECT_FALSE(DateTimeToUnix(std::nan(""), seconds));
    EXPECT_EQ(seconds, 42);

    FILETIME ft;
    ASSERT_TRUE(UnixToFileTime(0, 150, ft));
    // 150 ns hold one whole tick of 100 ns, and the remaining 50 are dropped.
    EXPECT_EQ(FileTimeToUInt64(ft), 116444736000000001ULL);
    // The FILETIME scale starts at Unix second -11644473600, so this is one second too early.
    // Next, the nanoseconds must stay below a full second, and the largest int64 must be refused
    // before multiplying into ticks can overflow.
    EXPECT_FALSE(UnixToFileTime(-11644473601LL, 0, ft));
    EXPECT_FALSE(UnixToFileTime(0, 1000000000u, ft));
    EXPECT_FALSE(UnixToFileTime(std::numeric_limits<int64_t>::max(), 0, ft));
}

TEST(DateTime, LocalAndUtc)
{
    const TDateTime noonUtc = EncodeDateTime(2024, 3, 5, 12, 0, 0, 250);
    {
        // POSIX TZ rules give the offset to be added to local time to reach UTC, so the minus sign
        // means three hours ahead.
        TimeZoneScope zone("MSK-3");
        TDateTime local = 0, utc = 0;
        ASSERT_TRUE(UtcToLocal(noonUtc, local));
        ExpectMoment(local, { 2024, 3, 5, 15, 0, 0, 250 });
        ASSERT_TRUE(LocalToUtc(local, utc));
        ExpectMoment(utc, { 2024, 3, 5, 12, 0, 0, 250 });

        SYSTEMTIME l, u;
        GetLocalTime(l);
        GetSystemTime(u);
        const double diffHours = (SystemTimeToDateTime(l) - SystemTimeToDateTime(u)) * 24.0;
        // The two clocks are read one after the other, so the difference is not exactly 3. The
        // margin of 0.01 hours is 36 seconds.
        EXPECT_NEAR(diffHours, 3.0, 0.01);
        int64_t nowUnix = 0;
        ASSERT_TRUE(DateTimeToUnix(Now(), nowUnix));
        // DateTimeToUnix takes its input as it stands, without a zone, so the three hours that
        // Now() contains are removed before comparing with the real Unix time.
        EXPECT_NEAR(static_cast<double>(nowUnix - 3 * 3600), static_cast<double>(std::time(nullptr)), 5.0);
        EXPECT_LE(Date(), Now());
        EXPECT_EQ(Date(), std::trunc(Date()));
    }
    {
        // Central Europe: one hour in winter, two in summer.
        TimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        TDateTime local = 0;
        ASSERT_TRUE(UtcToLocal(noonUtc, local));
        ExpectMoment(local, { 2024, 3, 5, 13, 0, 0, 250 });
        // The two summer hours carry 23:30 into the next day, so the date has to move with the
        // time.
        ASSERT_TRUE(UtcToLocal(EncodeDateTime(2024, 7, 1, 23, 30, 0, 0), local));
        ExpectMoment(local, { 2024, 7, 2, 1, 30, 0, 0 });
        TDateTime utc = 0;
        ASSERT_TRUE(LocalToUtc(EncodeDateTime(2024, 7, 2, 1, 30, 0, 0), utc));
        ExpectMoment(utc, { 2024, 7, 1, 23, 30, 0, 0 });
    }
    // Both scopes have ended, so the process's own zone applies again. These inputs are refused
    // whatever the zone, and a failure leaves the output as it was.
    TDateTime out = 9.0;
    EXPECT_FALSE(UtcToLocal(std::nan(""), out));
    EXPECT_FALSE(LocalToUtc(1e300, out));
    EXPECT_EQ(out, 9.0);
}
