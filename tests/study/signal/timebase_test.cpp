/*
 * Checks the conversions between sample numbers, calendar times and time text, and the study
 * lengths derived from them, at 250 samples a second. ecgDay and bpStudy build the two basic kinds
 * of study, one measured by its sample count and the other by its start and end; the tests alter
 * copies of them to reach the limits. Out-of-range input is expected to be clamped rather than to
 * wrap or fail.
 */
#include "study/signal/timebase.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/datetime.h"

namespace {

// One millisecond as a fraction of a day, the unit of the date values.
constexpr double kMs = 1.0 / 86400000;

// 21600000 samples at 250 a second are exactly 24 hours. End stays unset, as the sample count
// gives the length.
TTimeBase ecgDay()
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
    study.Kind = 0x0001;
    study.SampleCount = 21600000;
    return study;
}

// `days` may be fractional, zero or negative; a negative value puts the end before the start.
TTimeBase bpStudy(double days, std::int32_t measurements)
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
    study.End = study.Start + days;
    study.Kind = 0x0010;
    study.BpCount = measurements;
    return study;
}

TEST(TimeBase, SampleToDateTimeCountsFourMillisecondsFromTheStart)
{
    const TTimeBase study = ecgDay();
    EXPECT_EQ(SampleToDateTime(study, -1), study.Start);
    EXPECT_EQ(SampleToDateTime(study, std::numeric_limits<std::int32_t>::min()), study.Start);
    // The tolerance of 1e-9 day is under 0.1 ms, far below the 4 ms of one sample.
    EXPECT_NEAR(SampleToDateTime(study, 250), study.Start + 1000 * kMs, 1e-9);
    EXPECT_NEAR(SampleToDateTime(study, 21600000), study.Start + 1, 1e-9);
    EXPECT_NEAR(SampleToDateTime(study, std::numeric_limits<std::int32_t>::max()),
        study.Start + 2147483647.0 * 4 * kMs, 1e-8);
}

TEST(TimeBase, DateTimeToSampleTruncatesAndStaysInsideTheSignal)
{
    const TTimeBase study = ecgDay();
    EXPECT_EQ(DateTimeToSample(study, study.Start + 3 * kMs), 0);
    // A fraction of a day cannot hold 4 ms exactly, yet the boundary itself must already count as
    // sample 1.
    EXPECT_EQ(DateTimeToSample(study, study.Start + 4 * kMs), 1);
    EXPECT_EQ(DateTimeToSample(study, study.Start - 1), 0);
    // Times past the end give the last valid index, SampleCount - 1.
    EXPECT_EQ(DateTimeToSample(study, study.Start + 2), 21599999);
    EXPECT_EQ(DateTimeToSample(study, study.Start + 3000000), 21599999); // beyond the calendar
    EXPECT_EQ(DateTimeToSample(study, std::numeric_limits<double>::quiet_NaN()), 0);
    for (std::int32_t n : { 0, 1, 249, 15000, 900001, 21599999 })
        EXPECT_EQ(DateTimeToSample(study, SampleToDateTime(study, n)), n) << n;

    TTimeBase empty = study;
    empty.SampleCount = 0;
    // With no samples the index is 0, not SampleCount - 1 = -1.
    EXPECT_EQ(DateTimeToSample(empty, study.Start + 1), 0);

    // Without an ECG only the 32-bit range limits the index, never a wrap into negatives.
    const TTimeBase bp = bpStudy(1, 30);
    // Two days are 2 * 86400 * 250 samples, although this study spans one day: its end does not
    // limit the index. 200 days would be 4.32 billion and stop at the 32-bit maximum.
    EXPECT_EQ(DateTimeToSample(bp, bp.Start + 2), 43200000);
    EXPECT_EQ(DateTimeToSample(bp, bp.Start + 200), std::numeric_limits<std::int32_t>::max());
}

TEST(TimeBase, StudyAndRecordedLengthByKind)
{
    const TTimeBase ecg = ecgDay();
    TTimeBase neither = ecg;
    neither.Kind = 0x0100; // no ECG bit, no blood-pressure bit
    // A span one second short of three hours is 10,799 whole seconds, which the recorded length
    // rounds up to the whole minute; a hair (under half a millisecond) changes nothing.
    const double threeHours = 0.125;
    // This is one whole second; the span that is short by a few microseconds is almostThreeHours
    // below.
    const double hair = 1.0 / 86400;
    struct Case
    {
        const char* name;
        TTimeBase study;
        std::int32_t studyLength;
        std::int32_t recordedLength;
    };
    // A single measurement adds a minute after the rounding: 10799 s becomes 10800, then 10860. An
    // end before the start counts by its absolute span. 200 days overflow 32 bits, so both lengths
    // stop at 8589934 whole seconds, 2147483500 samples.
    const Case cases[] = {
        { "ECG", ecg, 21600000, 21600000 },
        { "neither", neither, 21599750, 0 },
        { "BP, three hours", bpStudy(threeHours, 25), 10800 * 250, 10800 * 250 },
        { "BP, 59 seconds past a minute", bpStudy(threeHours - hair, 20), 10799 * 250, 10800 * 250 },
        { "BP, one measurement", bpStudy(0, 1), 0, 60 * 250 },
        { "BP, one measurement, 59 s", bpStudy(threeHours - hair, 1), 10799 * 250, 10860 * 250 },
        { "BP, end before start", bpStudy(-threeHours, 25), 10800 * 250, 10800 * 250 },
        { "BP, 200 days", bpStudy(200, 25), 2147483500, 2147483500 },
    };
    TTimeBase wallClock = bpStudy(0, 40);
    wallClock.Start = core::EncodeDateTime(2024, 3, 5, 0, 0, 0, 0);
    wallClock.End = core::EncodeDateTime(2024, 3, 5, 23, 59, 59, 0);
    // 1e-10 day is about 9 microseconds; plain truncation would give 10799 seconds instead of
    // 10800.
    TTimeBase almostThreeHours = bpStudy(threeHours - 1e-10, 20);
    const Case wallClockCases[] = {
        { "BP, 23:59:59 from calendar times", wallClock, 86399 * 250, 86400 * 250 },
        { "BP, a hair short of three hours", almostThreeHours, 10800 * 250, 10800 * 250 },
    };
    for (const Case& c : wallClockCases) {
        EXPECT_EQ(GetStudyLength(&c.study), c.studyLength) << c.name;
        EXPECT_EQ(GetRecordedLength(&c.study), c.recordedLength) << c.name;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(GetStudyLength(&c.study), c.studyLength) << c.name;
        EXPECT_EQ(GetRecordedLength(&c.study), c.recordedLength) << c.name;
    }
    // Without a study the length is 86399 seconds, the same as for a study of neither kind.
    EXPECT_EQ(GetStudyLength(nullptr), 21599750);
    EXPECT_EQ(GetRecordedLength(nullptr), 0);

    TTimeBase both = bpStudy(threeHours, 25);
    // With this bit set, the sample count decides both lengths and the three-hour span is ignored.
    both.Kind |= 0x1000;
    both.SampleCount = 1234;
    EXPECT_EQ(GetStudyLength(&both), 1234);
    EXPECT_EQ(GetRecordedLength(&both), 1234);
}

TEST(TimeBase, SamplesToTimeText)
{
    // Part seconds are dropped, so 899999 is still 59:59. Hours are padded to two places and run
    // on past 24; the maximum is 8589934 s, or 2386 h 5 min 34 s.
    const std::pair<std::int32_t, const char*> cases[] = {
        { 0, " 0:00:00" },
        { 93750, " 0:06:15" },
        { 899999, " 0:59:59" },
        { 900000, " 1:00:00" },
        { 27000000, "30:00:00" },
        { std::numeric_limits<std::int32_t>::max(), "2386:05:34" },
        { -5, " 0:00:00" },
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(SamplesToTimeText(n), text) << n;
}

TEST(TimeBase, TimeTextToSamples)
{
    // The numbers are hours, minutes and seconds in that order, and a fourth is ignored. Minutes
    // may exceed 59: 1:75 is 8100 s. A run of separators counts as one, and a field gives only its
    // leading number, so in "12h30m:5" the 30 is skipped and 5 is the minutes.
    const std::pair<const char*, std::int32_t> cases[] = {
        { "01:30", 1350000 },
        { "  2-05-10  ", 1877500 },
        { "1:75", 2025000 },
        { "no digits", 0 },
        { "", 0 },
        { "   ", 0 },
        { "0:06:15", 93750 },
        { "1..2,,3", (3600 + 120 + 3) * 250 },
        { "1:2:3:4", (3600 + 120 + 3) * 250 },
        { "12h30m:5", (12 * 3600 + 5 * 60) * 250 },
        { "+1:00", 900000 },
        { "\t1:00\n", 900000 },
        { "99999999999:0", std::numeric_limits<std::int32_t>::max() },
    };
    for (const auto& [text, n] : cases)
        EXPECT_EQ(TimeTextToSamples(text), n) << '"' << text << '"';
    // The trip back is exact because 1877500 is a whole 7510 seconds; the leading blank of the
    // text is skipped.
    EXPECT_EQ(TimeTextToSamples(SamplesToTimeText(1877500)), 1877500);
}

} // namespace
