/*
 * Reduces a beat list to the mean, shortest and longest NN interval of each time window in a
 * single forward pass. Each beat is placed in a column by its position, tested against the class,
 * event, length and atrial rhythm rules, and added to running figures that are stored when the
 * column changes. That pass needs the beats in position order and the rhythms in start order.
 * AtrialEpisodeMeets keeps no place between calls and searches the rhythms afresh.
 */
#include "study/hrv/nntrend.h"

#include <algorithm>
#include <iterator>

#include "outside/hevra/nnintervals.h"

bool AtrialEpisodeMeets(const std::vector<TViolate>& rhythms, std::int32_t from, std::int32_t to)
{
    // The segments that start by `to`, latest first, until one ends before `from`.
    auto it = std::partition_point(rhythms.begin(), rhythms.end(), [&](const TViolate& r) { return r.Start <= to; });
    while (it != rhythms.begin()) {
        --it;
        if (it->End < from)
            return false;
        if (VrsLeavesOut(it->Type))
            return true;
    }
    return false;
}

std::vector<TNnTrendColumn> NnTrendColumns(const TComplexList& beats, const std::vector<TViolate>& singles,
    const std::vector<TViolate>& rhythms, std::int32_t rrLimit, std::int32_t studyLength, std::int32_t window,
    std::size_t columnCount)
{
    hevra::NnCover cover(nullptr, 0, rhythms.data(), static_cast<std::int32_t>(rhythms.size()));
    std::vector<TNnTrendColumn> columns(columnCount);
    if (window <= 0)
        return columns;
    // Division drops a partial last window: 2500 samples at a window of 1000 give 2 columns, and a
    // third stays zero.
    const std::int64_t whole = std::min<std::int64_t>(studyLength / window, std::ssize(columns));
    const std::int32_t limit = rrLimit != 0 ? rrLimit : NnTrendDefaultRrLimit;

    std::size_t event = 0;
    std::int64_t column = -1;
    std::int64_t sum = 0;
    std::int32_t count = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    const auto flush = [&] {
        if (column >= 0 && count > 0)
            columns[static_cast<std::size_t>(column)] = TNnTrendColumn { static_cast<std::int32_t>(sum / count), low, high };
        sum = 0;
        count = 0;
    };
    for (std::int32_t i = 1; i < beats.Count(); ++i) {
        const TComplex& beat = *beats[i];
        const std::int64_t at = beat.Position / window;
        // Division rounds towards zero, so position -5 would land in column 0; the sign is tested
        // on the position itself.
        if (beat.Position < 0)
            continue;
        if (at >= whole)
            break;
        if (at != column) {
            flush();
            column = at;
        }
        // The current event only ever moves forward, one step per beat, as the beats do.
        if (event < singles.size() && singles[event].End < beat.Position)
            ++event;
        const bool inEvent
            = event < singles.size() && singles[event].Start <= beat.Position && beat.Position <= singles[event].End;
        if (beat.Class != 'N' || beats[i - 1]->Class != 'N' || inEvent || beat.Rr > limit)
            continue;
        if (cover.episodeMeets(beats[i - 1]->Position, beat.Position))
            continue;
        // At 250 samples per second one sample is 4 ms: an interval of 200 becomes 800.
        const std::int32_t ms = beat.Rr * 4;
        low = count == 0 ? ms : std::min(low, ms);
        high = count == 0 ? ms : std::max(high, ms);
        sum += ms;
        ++count;
    }
    // The last column has no later beat to store it.
    flush();
    return columns;
}

