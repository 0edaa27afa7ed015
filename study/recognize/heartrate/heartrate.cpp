#include "study/recognize/heartrate/heartrate.h"

#include <algorithm>
#include <climits>

#include "core/extremes.h"
#include "foundation/profilerecord.h"
#include "study/recognize/beats/rrcount.h"

THeartRateSettings THeartRateSettings::FromProfile(const TProfileV27& profile)
{
    THeartRateSettings s;
    s.AverageInterval = profile.HrAverageInterval > 0 ? profile.HrAverageInterval : 15000;
    s.MaxRr = profile.MaxPause != 0 ? profile.MaxPause : 2500;
    s.MinPause = profile.MinPause != 0 ? profile.MinPause : 350;
    return s;
}

namespace {

TRrLimits limitsOf(const THeartRateSettings& settings)
{
    return TRrLimits { settings.MinPause != 0 ? settings.MinPause : 350, settings.MaxRr != 0 ? settings.MaxRr : 2500 };
}

// Calls `interval`(beat) for every beat inside [from, to] whose RR counts; returns the index of the
// last inside beat (-1 none) and sets `fetched` to the last beat looked at.
template <typename F>
std::int32_t walkInside(const TComplexList& beats, std::int32_t from, std::int32_t to, const TRrLimits& limits,
    std::int32_t& fetched, F interval)
{
    std::int32_t lastInside = -1;
    fetched = -1;
    std::int32_t i = beats.FindNearestComplexIndex(from);
    if (i < 0)
        return -1;
    for (; i < beats.Count(); ++i) {
        const TComplex& beat = *beats[i];
        fetched = i;
        if (beat.Position < from)
            continue;
        if (beat.Position > to)
            break;
        if (lastInside >= 0 && lastInside == i - 1 && RrCounts(beats, i, limits))
            interval(beat);
        lastInside = i;
    }
    return lastInside;
}

} // namespace

std::int32_t MeanHeartRate(
    const TComplexList& beats, std::int32_t from, std::int32_t to, const THeartRateSettings& settings)
{
    const TRrLimits limits = limitsOf(settings);
    std::int64_t sum = 0;
    std::int64_t count = 0;
    std::int32_t fetched = -1;
    const std::int32_t lastInside = walkInside(beats, from, to, limits, fetched, [&](const TComplex& beat) {
        sum += beat.Rr;
        ++count;
    });
    std::int64_t mean = count > 0 ? sum / count : 0;
    if (mean == 0 && lastInside >= 0 && fetched >= 0 && beats[lastInside]->Class != 'A'
        && beats[fetched]->Class != 'A') {
        mean = beats[fetched]->Rr;
        if (mean > limits.MaxRr || mean < 0 || (fetched > 0 && !RrCounts(beats, fetched, limits)))
            mean = 0;
    }
    return mean > 0 ? static_cast<std::int32_t>(15000 / mean) : 0;
}

std::int32_t SliceHeartRate(const TComplexList& beats, std::int32_t sample, const THeartRateSettings& settings)
{
    if (beats.Empty() || settings.AverageInterval <= 0)
        return 0;
    const std::int64_t s = std::int64_t { sample } / settings.AverageInterval * settings.AverageInterval;
    const std::int64_t e = s + settings.AverageInterval;
    return MeanHeartRate(
        beats, static_cast<std::int32_t>(s), static_cast<std::int32_t>(std::min<std::int64_t>(e, INT32_MAX)), settings);
}

THrExtremes FindHrExtremes(
    const TComplexList& beats, std::int32_t from, std::int32_t to, const THeartRateSettings& settings)
{
    THrExtremes result;
    const std::int64_t length = settings.AverageInterval;
    if (beats.Empty() || length <= 0 || to < from)
        return result;
    const TRrLimits limits = limitsOf(settings);
    // A slice that runs past the end of the stretch (the last seconds of a recording, say) averages
    // a few beats and would stand for a whole minute: extremes come from whole slices, and from a
    // short one only when the stretch holds no whole slice.
    using Pick = core::TExtremes<std::int32_t, std::int64_t>;
    // Likewise a slice whose counted intervals cover less than half of it (the rest unreadable,
    // ventricular flutter, a gap) stands for its minute only when no slice is better covered.
    Pick covered, whole, shortSlices;
    const std::int64_t stop = std::int64_t { to } / length * length + length;
    for (std::int64_t w = std::int64_t { from } / length * length; w < stop && w <= INT32_MAX; w += length) {
        const auto start = static_cast<std::int32_t>(w);
        const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(w + length, INT32_MAX));
        const std::int32_t rate = MeanHeartRate(beats, start, end, settings);
        if (rate == 0)
            continue;
        if (w + length > std::int64_t { to } + 1) {
            shortSlices.Take(w, rate);
            continue;
        }
        std::int64_t span = 0;
        std::int32_t fetched = -1;
        walkInside(beats, start, end, limits, fetched, [&](const TComplex& beat) { span += beat.Rr; });
        (span * 2 >= length ? covered : whole).Take(w, rate);
    }
    const Pick& pick = !covered.Empty() ? covered : !whole.Empty() ? whole : shortSlices;
    const std::int64_t maxSlice = pick.MaxAt;
    const std::int64_t minSlice = pick.MinAt;
    result.MaxRate = pick.Max;
    result.MinRate = pick.Min;
    // The beat ending the shortest (longest) counted interval of the slice, else the slice start.
    const auto extremeBeat = [&](std::int64_t w, bool shortest) {
        std::int32_t position = static_cast<std::int32_t>(w);
        std::int32_t best = -1;
        std::int32_t fetched = -1;
        walkInside(beats, static_cast<std::int32_t>(w),
            static_cast<std::int32_t>(std::min<std::int64_t>(w + length, INT32_MAX)), limits, fetched,
            [&](const TComplex& beat) {
                if (best < 0 || (shortest ? beat.Rr < best : beat.Rr > best)) {
                    best = beat.Rr;
                    position = beat.Position;
                }
            });
        return position;
    };
    if (maxSlice >= 0)
        result.MaxPosition = extremeBeat(maxSlice, true);
    if (minSlice >= 0)
        result.MinPosition = extremeBeat(minSlice, false);
    return result;
}
