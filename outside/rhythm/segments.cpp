/*
 * Cleans the user's corrections into a sorted, disjoint list, writes their kinds over beats, and
 * joins beats of equal kind into segments that give way to the corrections. Both ApplyCorrections
 * and BuildSegments walk their lists forward without going back, so they need the order and
 * disjointness that ReadCorrections produces, and beats in position order.
 */
#include "outside/rhythm/segments.h"

#include <algorithm>
#include <cstddef>

namespace rhythm {

std::vector<TViolate> ReadCorrections(const TViolate* const* corrections, std::int32_t count)
{
    std::vector<TViolate> list;
    if (corrections == nullptr || count <= 0)
        return list;
    for (std::int32_t i = 0; i < count; ++i) {
        const TViolate* c = corrections[i];
        if (c != nullptr && c->Type >= formats::RhythmSinus && c->Type <= formats::RhythmRemoved && c->Start <= c->End)
            list.push_back(*c);
    }
    // The sort is stable, so of two corrections with the same start the one given first is kept
    // whole.
    std::stable_sort(list.begin(), list.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    std::vector<TViolate> disjoint;
    for (TViolate c : list) {
        // 100-200 followed by 150-300 becomes 100-200 and 201-300; 120-180 would be dropped as
        // wholly covered.
        if (!disjoint.empty() && c.Start <= disjoint.back().End) {
            if (c.End <= disjoint.back().End)
                continue;
            c.Start = disjoint.back().End + 1;
        }
        disjoint.push_back(c);
    }
    return disjoint;
}

void ApplyCorrections(
    const std::vector<Beat>& beats, const std::vector<TViolate>& corrections, std::vector<std::int16_t>& kinds)
{
    std::size_t i = 0;
    for (const TViolate& c : corrections) {
        // The index carries over to the next correction, which starts later; kinds needs an entry
        // for each beat.
        while (i < beats.size() && beats[i].Position < c.Start)
            ++i;
        for (std::size_t k = i; k < beats.size() && beats[k].Position <= c.End; ++k)
            if (c.Type != formats::RhythmRemoved)
                kinds[k] = c.Type;
    }
}

std::vector<TViolate> BuildSegments(const std::vector<Beat>& beats, const std::vector<std::int16_t>& automatic,
    const std::vector<TViolate>& corrections, const Limits& limits)
{
    std::vector<TViolate> segments;
    const std::size_t n = beats.size();
    const auto gapBefore = [&](std::size_t i) { return beats[i].Rr > limits.MaxRr; };
    for (std::size_t i = 0; i < n;) {
        std::size_t last = i;
        while (last + 1 < n && automatic[last + 1] == automatic[i] && !gapBefore(last + 1))
            ++last;
        // Without a gap the segment runs on to the sample before the next beat's extent, leaving
        // no hole between neighbours.
        const bool joined = last + 1 < n && !gapBefore(last + 1);
        const std::int32_t end = joined ? beats[last + 1].Lo - 1 : beats[last].Hi;
        if (last > i || joined) // a lone beat between two gaps has no rhythm
            segments.push_back({ beats[i].Lo, std::max(end, beats[i].Lo), automatic[i] });
        i = last + 1;
    }
    if (corrections.empty())
        return segments;

    // Cut the automatic segments around the corrections, then put the corrections in.
    std::vector<TViolate> cut;
    std::size_t c = 0;
    for (TViolate s : segments) {
        bool left = true;
        // Only corrections ending before this segment are passed for good; one reaching into the
        // next segment must be met again there.
        while (c < corrections.size() && corrections[c].End < s.Start)
            ++c;
        for (std::size_t k = c; k < corrections.size() && corrections[k].Start <= s.End; ++k) {
            const TViolate& q = corrections[k];
            // A segment 0-1000 with a correction 300-500 yields 0-299 here and goes on as
            // 501-1000. Kind 14 cuts too, which leaves its stretch empty.
            if (q.Start > s.Start)
                cut.push_back({ s.Start, q.Start - 1, s.Type });
            if (q.End >= s.End) {
                left = false;
                break;
            }
            s.Start = q.End + 1;
        }
        if (left)
            cut.push_back(s);
    }
    for (const TViolate& q : corrections)
        if (q.Type != formats::RhythmRemoved)
            cut.push_back(q);
    std::stable_sort(cut.begin(), cut.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    return cut;
}

} // namespace rhythm
