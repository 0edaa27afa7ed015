/*
 * Places a window between two times of day on the days of a recording and reduces the heart rates
 * inside it to one mean or one pair of extremes. NextDailyWindow compares times in milliseconds
 * and gives sample ranges; forEachDailyWindow repeats it and hands the ranges to a visitor that
 * calls MeanHeartRate or FindHrExtremes. The counter `day` is the sole state between calls, as the
 * window of day 0 is worked out afresh from the beats each time.
 */
#include "study/recognize/heartrate/heartratedaily.h"

#include <algorithm>
#include <cmath>

#include "formats/complex.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Date-times are compared in whole milliseconds, the resolution of the time base, so that a window
// edge equal to a beat's time is equal and not a rounding error apart.
std::int64_t toMs(TDateTime value)
{
    const double ms = std::round(value * static_cast<double>(kMsPerDay));
    // The range test comes before the cast because converting a NaN or an oversized double to an
    // integer is undefined; such values become 0.
    return std::isfinite(ms) && std::fabs(ms) < 9e15 ? static_cast<std::int64_t>(ms) : 0;
}

std::int64_t timeOfDayMs(TDateTime value)
{
    if (!std::isfinite(value))
        return 0;
    // A fraction just below 1 can round up to 86400000, which the remainder turns into 0,
    // midnight.
    return toMs(std::fabs(value - std::trunc(value))) % kMsPerDay;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero, so -1 ms would land on day 0; the correction gives day
    // -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

TDateTime fromMs(std::int64_t ms)
{
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

} // namespace

TDateTime DayPlusTime(std::int32_t day, TDateTime timeOfDay)
{
    return fromMs(std::int64_t { day } * kMsPerDay + timeOfDayMs(timeOfDay));
}

void NextDailyWindow(const TComplexList& beats, const TTimeBase& study, std::int32_t& from, std::int32_t& to,
    std::int32_t& day, TDateTime endTime, TDateTime startTime, bool openAtFirstBeat)
{
    from = to = -1;
    if (beats.Empty()) {
        day = 0;
        return;
    }
    const std::int32_t firstSample = formats::ComplexStart(*beats.First());
    const std::int32_t lastSample = formats::ComplexEnd(*beats.Last());
    const std::int64_t first = toMs(SampleToDateTime(study, firstSample));
    const std::int64_t last = toMs(SampleToDateTime(study, lastSample));

    const std::int64_t s = timeOfDayMs(startTime);
    const std::int64_t e = timeOfDayMs(endTime);
    // From 23:00 to 07:00 this is 7 h - 23 h + 24 h = 8 h. Equal times give an empty window, not a
    // full day.
    const std::int64_t length = e - s + (s > e ? kMsPerDay : 0);

    std::int64_t begin = floorDiv(first, kMsPerDay) * kMsPerDay + s;
    std::int64_t end = begin + length;
    // With 23:00 to 07:00 and a first beat at 02:00, yesterday's window closes at 07:00 today,
    // after the beat, so the window moves back a day. A window within one day never passes this
    // test.
    if (openAtFirstBeat && end - kMsPerDay > first) {
        begin -= kMsPerDay;
        end -= kMsPerDay;
    }
    if (begin < first && end < first) {
        begin += kMsPerDay;
        end += kMsPerDay;
    }
    begin += std::int64_t { day } * kMsPerDay;
    end += std::int64_t { day } * kMsPerDay;

    if (begin >= last) {
        day = 0;
        return;
    }
    // `day` is settled before the next test, so a window that closes exactly at the first beat is
    // skipped without ending the caller's loop.
    day = begin + kMsPerDay < last ? day + 1 : 0;
    if (end <= first)
        return;
    // A clipped edge is the beat's own sample, held within the samples the time base gives.
    const auto sampleAt = [&study](std::int64_t ms, std::int32_t beatSample, bool clipped) {
        if (!clipped)
            return DateTimeToSample(study, fromMs(ms));
        std::int32_t sample = std::max(beatSample, 0);
        if (study.HasEcg())
            sample = std::min(sample, std::max(study.SampleCount - 1, 0));
        return sample;
    };
    from = sampleAt(begin, firstSample, begin <= first);
    to = sampleAt(end, lastSample, end >= last);
}

namespace {

// Calls `visit(from, to)` for each daily window of the recording that holds beats, day by day.
template <typename Visit>
void forEachDailyWindow(
    const TComplexList& beats, const TTimeBase& study, TDateTime endTime, TDateTime startTime, Visit visit)
{
    std::int32_t day = 0;
    // The test comes last because day 0 means both the start and the end of the iteration.
    do {
        std::int32_t from = -1, to = -1;
        NextDailyWindow(beats, study, from, to, day, endTime, startTime);
        if (from >= 0)
            visit(from, to);
    } while (day != 0);
}

} // namespace

std::int32_t DailyWindowHeartRate(const TComplexList& beats, const TTimeBase& study, const THeartRateSettings& settings,
    TDateTime endTime, TDateTime startTime)
{
    std::int64_t weighted = 0;
    std::int64_t duration = 0;
    forEachDailyWindow(beats, study, endTime, startTime, [&](std::int32_t from, std::int32_t to) {
        const std::int32_t rate = MeanHeartRate(beats, from, to, settings);
        if (rate == 0)
            return;
        // Rates of 60 over 7200000 samples and 90 over 3600000 give 756000000 / 10800000 = 70. The
        // sums are 64-bit because a few long windows would overflow 32 bits.
        weighted += std::int64_t { rate } * (to - from);
        duration += to - from;
    });
    return duration > 0 ? static_cast<std::int32_t>(weighted / duration) : 0;
}

THrExtremes FindHrExtremesInPeriods(const TComplexList& beats, const TTimeBase& study,
    const THeartRateSettings& settings, TDateTime endTime, TDateTime startTime)
{
    THrExtremes result;
    forEachDailyWindow(beats, study, endTime, startTime, [&](std::int32_t from, std::int32_t to) {
        const THrExtremes window = FindHrExtremes(beats, from, to, settings);
        // A MinRate of 0 means nothing found yet, so it needs its own test; the maximum can simply
        // grow from 0.
        if (window.MinRate != 0 && (result.MinRate == 0 || window.MinRate < result.MinRate)) {
            result.MinRate = window.MinRate;
            result.MinPosition = window.MinPosition;
        }
        if (window.MaxRate != 0 && window.MaxRate > result.MaxRate) {
            result.MaxRate = window.MaxRate;
            result.MaxPosition = window.MaxPosition;
        }
    });
    return result;
}
