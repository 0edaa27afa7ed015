#include "study/recognize/heartrate/heartratedaily.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

constexpr std::int32_t kHour = 900000; // samples

TTimeBase studyFrom(int hour, std::int32_t samples)
{
    TTimeBase study;
    study.Start = core::EncodeDateTime(2024, 3, 5, hour, 0, 0, 0);
    study.Kind = 0x1;
    study.SampleCount = samples;
    return study;
}

// Beats from `first` until `end` (exclusive), each `rr(position)` samples after the one before.
void fillBeats(
    TComplexList& beats, std::int32_t first, std::int32_t end, const std::function<std::int32_t(std::int32_t)>& rr)
{
    std::int32_t previous = -1;
    for (std::int32_t p = first; p < end; p += rr(p)) {
        TComplex c = Beat(p);
        c.Rr = static_cast<std::int16_t>(previous < 0 ? 0 : p - previous);
        beats.Append(std::make_unique<TComplex>(c));
        previous = p;
    }
}

struct Window
{
    std::int32_t from, to, day;
    bool operator==(const Window&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Window& w)
{
    return out << '{' << w.from << ", " << w.to << ", day " << w.day << '}';
}

std::vector<Window> windows(
    const TComplexList& beats, const TTimeBase& study, TDateTime end, TDateTime start, bool openAtFirstBeat = true)
{
    std::vector<Window> result;
    std::int32_t day = 0;
    do {
        Window w { -1, -1, 0 };
        NextDailyWindow(beats, study, w.from, w.to, day, end, start, openAtFirstBeat);
        w.day = day;
        result.push_back(w);
    } while (day != 0 && result.size() < 100);
    return result;
}

TDateTime at(int hour)
{
    return core::EncodeTime(hour, 0, 0, 0);
}

TEST(HeartRateDaily, DayPlusTimeTakesTheTimeOfDayOnly)
{
    EXPECT_DOUBLE_EQ(DayPlusTime(45000, 0.75), 45000.75);
    EXPECT_DOUBLE_EQ(DayPlusTime(45000, 45357.25), 45000.25);
    EXPECT_DOUBLE_EQ(DayPlusTime(45000, core::EncodeTime(22, 0, 0, 0)), 45000 + 22.0 / 24);
}

TEST(HeartRateDaily, WindowsFollowTheRecordingAcrossMidnight)
{
    TComplexList beats; // 01:00 to about 03:00 the next day, one beat every 8 s
    fillBeats(beats, 100, 26 * kHour, [](std::int32_t) { return 2000; });
    const std::int32_t lastEnd = beats.Last()->Position + 60;
    const TTimeBase night = studyFrom(1, 26 * kHour);
    // The first night window began the evening before and is open at the first beat.
    EXPECT_EQ(windows(beats, night, at(7), at(22)),
        (std::vector<Window> { { 90, 6 * kHour, 1 }, { 21 * kHour, lastEnd, 0 } }));

    // Without the window open at the first beat the walk starts with the evening of the first day.
    EXPECT_EQ(windows(beats, night, at(7), at(22), false),
        (std::vector<Window> { { 21 * kHour, lastEnd, 0 } }));
    // A window that begins before the first beat on its own day is still cut to the first beat.
    EXPECT_EQ(windows(beats, studyFrom(3, 26 * kHour), at(5), at(1), false),
        (std::vector<Window> { { 90, 2 * kHour, 1 }, { 22 * kHour, lastEnd, 0 } }));

    // A morning window that closed before a start at 14:00 is taken on the next day.
    TComplexList afternoon;
    fillBeats(afternoon, 100, 24 * kHour, [](std::int32_t) { return 2000; });
    EXPECT_EQ(windows(afternoon, studyFrom(14, 24 * kHour), at(12), at(8)),
        (std::vector<Window> { { 18 * kHour, 22 * kHour, 0 } }));

    // A recording from 09:00 to 10:00 holds no part of the night.
    TComplexList hour;
    fillBeats(hour, 100, kHour, [](std::int32_t) { return 2000; });
    EXPECT_EQ(windows(hour, studyFrom(9, kHour), at(7), at(22)), (std::vector<Window> { { -1, -1, 0 } }));

    // No beats, no window, whatever the counter held.
    TComplexList none;
    std::int32_t from = 5, to = 5, day = 3;
    NextDailyWindow(none, night, from, to, day, at(7), at(22));
    EXPECT_EQ(Window({ from, to, day }), Window({ -1, -1, 0 }));
}

// 20:00 to 09:00: 60 per minute until 22:00, 50 through the night, 75 from 07:00.
void eveningToMorning(TComplexList& beats)
{
    fillBeats(beats, 0, 13 * kHour + 1, [](std::int32_t p) {
        return p < 2 * kHour ? 250 : p < 11 * kHour ? 300 : 200;
    });
}

TEST(HeartRateDaily, DailyWindowRateWeighsTheWindowsByTheirLength)
{
    TComplexList beats;
    eveningToMorning(beats);
    const TTimeBase study = studyFrom(20, 14 * kHour);
    const TDateTime sleepStart = at(22), sleepEnd = at(7);
    EXPECT_EQ(DailyWindowHeartRate(beats, study, {}, sleepEnd, sleepStart), 50); // the night
    // The day: 2 h at 60 in the evening, 2 h (and the last beat's end) at 75 in the morning.
    EXPECT_EQ(DailyWindowHeartRate(beats, study, {}, sleepStart, sleepEnd), 67);

    TComplexList none;
    EXPECT_EQ(DailyWindowHeartRate(none, study, {}, sleepEnd, sleepStart), 0);
}

TEST(HeartRateDaily, ExtremesInPeriodsTakeTheBestOfAllWindows)
{
    TComplexList beats;
    eveningToMorning(beats);
    const TTimeBase study = studyFrom(20, 14 * kHour);
    const THrExtremes day = FindHrExtremesInPeriods(beats, study, {}, at(22), at(7));
    // The slice that starts at the evening window's end lies in the night: not a slice of the day.
    EXPECT_EQ(day.MinRate, 60);
    EXPECT_EQ(day.MinPosition, 250);
    EXPECT_EQ(day.MaxRate, 75);
    EXPECT_EQ(day.MaxPosition, 11 * kHour + 200);

    TComplexList none;
    const THrExtremes nothing = FindHrExtremesInPeriods(none, study, {}, at(22), at(7));
    EXPECT_EQ(nothing.MinRate, 0);
    EXPECT_EQ(nothing.MinPosition, -1);
    EXPECT_EQ(nothing.MaxRate, 0);
    EXPECT_EQ(nothing.MaxPosition, -1);
}

} // namespace
