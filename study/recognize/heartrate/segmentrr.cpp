/*
 * Summarises the RR intervals of a run of beats in one pass over the beats and a few over the
 * collected intervals. Duration and Beats come first and survive when no interval counts; the
 * histogram, mean and deviation need at least one, and Valid is set last.
 */
#include "study/recognize/heartrate/segmentrr.h"
#include "formats/signalview.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

void GetSegmentStatistics(
    const TComplexList& beats, std::int32_t first, std::int32_t last, std::int32_t maxRr, TSegmentStatistics& result)
{
    result = TSegmentStatistics {};
    if (first > last)
        std::swap(first, last);
    if (first < 0 || last >= beats.Count())
        return;
    result.Beats = last - first + 1;
    const std::int32_t limit = maxRr != 0 ? maxRr : 2500;

    const std::int64_t d = std::int64_t { formats::ComplexEnd(*beats[last]) } - formats::ComplexStart(*beats[first]);
    // Part seconds are dropped: 912600 samples give 3650 s, printed as " 1:00:50".
    const std::int64_t seconds = d / kSamplesPerSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%2d:%2.2d:%2.2d", static_cast<int>(seconds / 3600),
        static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60));
    result.Duration = text;

    std::vector<std::int32_t> intervals;
    std::int64_t sum = 0;
    // Beat 0 has no beat before it to test. When the run starts later, its first beat is checked
    // against the beat just outside the run.
    for (std::int32_t j = std::max(first, 1); j <= last; ++j) {
        const TComplex& beat = *beats[j];
        // The limit is in samples, so it is compared before the conversion to ms.
        if (beat.Class == 'A' || beats[j - 1]->Class == 'A' || beat.Rr > limit)
            continue;
        const std::int32_t rr = std::int32_t { beat.Rr } * 4;
        // The first interval sets both extremes; the initial 0 would otherwise stay the minimum.
        if (intervals.empty() || rr < result.MinRr) {
            result.MinRr = rr;
            result.MinRrPosition = beat.Position;
        }
        if (intervals.empty() || rr > result.MaxRr) {
            result.MaxRr = rr;
            result.MaxRrPosition = beat.Position;
        }
        intervals.push_back(rr);
        sum += rr;
    }
    const auto n = static_cast<std::int64_t>(intervals.size());
    if (n == 0)
        return;

    // Fifty bins span the range: 600 to 1000 ms gives a width of 8, with bins 600..608, 608..616
    // and so on. Neighbours share an edge, and the break below puts 608 in the lower one. Equal
    // intervals give width 0 and all fall in bin 0.
    const double w = (result.MaxRr - result.MinRr) * 0.02;
    std::array<std::int64_t, 50> lo {};
    std::array<std::int64_t, 50> hi {};
    std::array<std::int32_t, 50> counts {};
    for (std::size_t i = 0; i < 50; ++i) {
        lo[i] = static_cast<std::int64_t>(std::floor(result.MinRr + static_cast<double>(i) * w + 0.5));
        hi[i] = static_cast<std::int64_t>(std::floor(result.MinRr + static_cast<double>(i + 1) * w + 0.5));
    }
    hi[49] += 1;
    for (std::int32_t rr : intervals)
        for (std::size_t i = 0; i < 50; ++i)
            if (lo[i] <= rr && rr <= hi[i]) {
                ++counts[i];
                break;
            }
    std::size_t fullest = 0;
    // The strict comparison keeps the shortest RR bin on a tie.
    for (std::size_t i = 1; i < 50; ++i)
        if (counts[i] > counts[fullest])
            fullest = i;
    result.Mode = static_cast<std::int32_t>((lo[fullest] + hi[fullest]) / 2);
    result.ModeShare = static_cast<std::int32_t>(std::int64_t { counts[fullest] } * 100 / result.Beats);

    const std::int64_t mean = sum / n;
    result.MeanRr = static_cast<std::int32_t>(mean);
    double squares = 0;
    for (std::int32_t rr : intervals)
        squares += static_cast<double>((rr - mean) * (rr - mean));
    // Intervals of 800 and 840 have mean 820 and squares 800, giving 28. A single interval keeps
    // 0, which avoids dividing by zero.
    if (n > 1 && squares > 0)
        result.Deviation = static_cast<std::int32_t>(std::sqrt(squares / static_cast<double>(n - 1)));
    result.Valid = true;
}
