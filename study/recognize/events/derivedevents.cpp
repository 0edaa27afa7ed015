/*
 * Derives rate events and beat-pattern events from the beat list and the single events already
 * found. FindTachyBrady slides a window of eight intervals over the beats, opens and closes events
 * by rate and regularity, and ends by calling MergeTachyBrady to join, trim and filter them.
 * FindGroupPatterns turns the beats into a string of marks and searches it for repeating patterns.
 * Both searches clear their result list first, and both read lists.Single, which must therefore be
 * filled before they run.
 */
#include "study/recognize/events/derivedevents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundation/profilerecord.h"
#include "study/recognize/beats/rrcount.h"

using namespace formats;

TTachyBradySettings TTachyBradySettings::FromProfile(const TProfileV27& profile)
{
    TTachyBradySettings s;
    s.TachyHr = profile.TachyHr;
    s.BradyHr = profile.BradyHr;
    // A zero in the profile stands for the default, for this limit and the next.
    s.MaxRr = profile.MaxPause != 0 ? profile.MaxPause : 2500;
    s.MinPause = profile.MinPause != 0 ? profile.MinPause : 350;
    s.IgnoreRegularity = profile.RhythmRegularity == 0;
    s.TachyMinDuration = profile.TachyMinDuration;
    s.BradyMinDuration = profile.BradyMinDuration;
    return s;
}

namespace {

// RR of beat k in milliseconds when it counts for the window, else 0.
std::int64_t windowRr(const TComplexList& beats, std::int32_t k, const TRrLimits& limits)
{
    // One sample lasts 4 ms, so an RR of 200 gives 800. Zero can mark an unused slot because a
    // counted RR is above 0.
    return RrCounts(beats, k, limits) ? std::int64_t { beats[k]->Rr } * 4 : 0;
}

bool overlap(const TViolate& a, const TViolate& b)
{
    // Bounds are inclusive, so sharing one sample is an overlap. Testing the ends both ways also
    // catches one event lying wholly inside the other.
    const auto in = [](std::int32_t s, const TViolate& v) { return s >= v.Start && s <= v.End; };
    return in(a.Start, b) || in(a.End, b) || in(b.Start, a) || in(b.End, a);
}

} // namespace

void FindTachyBrady(TViolateLists& lists, const TComplexList& beats, const TTachyBradySettings& settings)
{
    lists.TachyBrady.clear();
    const std::int32_t count = beats.Count();
    if (count < 8)
        return;
    const TRrLimits limits { settings.MinPause, settings.MaxRr };
    std::array<std::int64_t, 8> slots {};
    // Slot 0 starts as 0, since RrCounts refuses the first beat, which has none before it.
    for (std::int32_t k = 0; k < 8; ++k)
        slots[static_cast<std::size_t>(k)] = windowRr(beats, k, limits);

    // An open event and its start. A flag beside a plain start rather than an optional: GCC's
    // flow analysis loses track of an optional's engaged state through this loop.
    struct TOpen
    {
        bool Open = false;
        std::int32_t Start = 0;
    };
    TOpen tachy;
    TOpen brady;
    // The lowest value lets std::max pick the window's start until an event has been closed.
    std::int32_t lastClosedEnd = INT32_MIN;
    const auto close = [&lists, &lastClosedEnd](TOpen& event, std::int32_t end, std::int16_t type) {
        lists.AddAnalysisViolate({ event.Start, end, type }, true);
        lastClosedEnd = end;
        event.Open = false;
    };
    for (std::int32_t j = 8; j < count; ++j) {
        // A ring buffer: beat j overwrites beat j - 8, leaving the intervals of beats j - 7 to j.
        slots[static_cast<std::size_t>(j % 8)] = windowRr(beats, j, limits);
        std::int64_t sum = 0;
        std::int64_t n = 0;
        for (std::int64_t v : slots)
            if (v != 0) {
                sum += v;
                ++n;
            }
        // The deviation divides by n - 1, so at least two counted intervals are needed.
        const bool valid = n > 1;
        std::int64_t sd = 0;
        std::int64_t hr = 0;
        if (valid) {
            const std::int64_t mean = sum / n;
            double squares = 0;
            for (std::int64_t v : slots)
                if (v != 0)
                    squares += static_cast<double>((v - mean) * (v - mean));
            sd = static_cast<std::int64_t>(std::sqrt(squares / static_cast<double>(n - 1)));
            // Beats per minute from the mean in samples, with 15000 samples to a minute: a mean of
            // 800 ms is 200 samples and gives 75.
            hr = mean / 4 != 0 ? 15000 / (mean / 4) : 0;
        }
        // A deviation of exactly 10 ms is neither steady nor unsteady: it opens no event and
        // closes none.
        const bool steady = sd < 10 || settings.IgnoreRegularity;
        const bool unsteady = sd > 10 && !settings.IgnoreRegularity;
        const std::int32_t o = beats[j - 7]->Position;
        const std::int32_t t = beats[j]->Position;

        if (tachy.Open) {
            // Closing two beats below the opening limit stops flicker: with a limit of 100 an
            // event opens at 100, survives 99 and closes at 98.
            if (!valid || hr <= settings.TachyHr - 2 || unsteady)
                close(tachy, t, ViolateTachycardia);
        } else if (valid && hr >= settings.TachyHr && steady) {
            // The event reaches back to the window's oldest beat, but not before the end of the
            // last closed one: with o = 5000 and an end at 5600 it starts at 5600.
            const std::int32_t start = std::max(o, lastClosedEnd);
            if (brady.Open)
                close(brady, o, ViolateBradycardia);
            tachy = { true, start };
        }
        // The mirror image of the above: with a limit of 50 it opens at 50, survives 51 and closes
        // at 52.
        if (brady.Open) {
            if (!valid || hr >= settings.BradyHr + 2 || unsteady)
                close(brady, t, ViolateBradycardia);
        } else if (valid && hr <= settings.BradyHr && steady) {
            const std::int32_t start = std::max(o, lastClosedEnd);
            if (tachy.Open)
                close(tachy, o, ViolateTachycardia);
            brady = { true, start };
        }
    }
    // Events still open when the beats run out end at the last beat.
    const std::int32_t last = beats[count - 1]->Position;
    if (tachy.Open)
        close(tachy, last, ViolateTachycardia);
    if (brady.Open)
        close(brady, last, ViolateBradycardia);
    MergeTachyBrady(lists, settings);
}

void MergeTachyBrady(TViolateLists& lists, const TTachyBradySettings& settings)
{
    std::vector<TViolate>& list = lists.TachyBrady;
    if (list.empty())
        return;
    // A tachycardia lying wholly inside a ventricular or supraventricular run is dropped, as the
    // run already reports that stretch. One that outlasts the run stays.
    std::erase_if(list, [&lists](const TViolate& v) {
        if (v.Type != ViolateTachycardia)
            return false;
        const std::int32_t at = TViolateLists::FindCoveringIndexInList(lists.Single, v.Start);
        if (at < 0)
            return false;
        const TViolate& run = lists.Single[static_cast<std::size_t>(at)];
        return (run.Type == ViolateVentricularRun || run.Type == ViolateSupraventricularRun) && v.End <= run.End;
    });
    for (std::size_t i = 0; i + 1 < list.size();) {
        TViolate& a = list[i];
        TViolate& b = list[i + 1];
        const bool overlapping = overlap(a, b);
        // Equal types less than 1000 samples (4 s) apart become one: after an end at 5000, a start
        // at 5900 joins and one at 6000 does not.
        if (a.Type == b.Type && (overlapping || std::int64_t { b.Start } - a.End < 1000)) {
            a.Start = std::min(a.Start, b.Start);
            a.End = std::max(a.End, b.End);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            // i stays, so that the widened event is compared with its new neighbour as well.
            continue;
        }
        if (a.Type != b.Type && overlapping) {
            // The shorter event keeps its full extent and the longer one gives way. With 1000 to
            // 3000 before 2800 to 3200, the first now ends at 2799; were the second to reach 9000,
            // it would start at 3001 instead.
            if (formats::ViolateLength(b) < formats::ViolateLength(a))
                a.End = b.Start - 1;
            else
                b.Start = a.End + 1;
        }
        ++i;
    }
    // Applied after the joining, so that fragments are measured as one event. A minimum of 0 keeps
    // events of any length.
    std::erase_if(list, [&settings](const TViolate& v) {
        const std::int32_t minimum = v.Type == ViolateTachycardia ? settings.TachyMinDuration
            : v.Type == ViolateBradycardia                        ? settings.BradyMinDuration
                                                                  : 0;
        return minimum != 0 && formats::ViolateLength(v) < minimum;
    });
    std::stable_sort(list.begin(), list.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
}

void FindGroupPatterns(TViolateLists& lists, const TComplexList& beats)
{
    lists.Group.clear();
    const std::int32_t count = beats.Count();
    const std::vector<TViolate>& single = lists.Single;
    if (count == 0 || single.empty())
        return;
    // An asterisk occurs in no pattern, so a beat left with it interrupts a sequence.
    std::string marks(static_cast<std::size_t>(count), '*');
    std::int32_t first = beats.FindComplexIndex(single.front().Start);
    if (first < 0)
        first = 0;
    std::size_t cursor = 0;
    for (std::int32_t b = first; b < count; ++b) {
        const TComplex& beat = *beats[b];
        // The cursor only moves forward, which relies on the single events being in time order.
        while (cursor < single.size() && single[cursor].End < beat.Position)
            ++cursor;
        // Each pattern ends in V or S, so the beats after the last event cannot complete one.
        if (cursor == single.size())
            break;
        const TViolate& event = single[cursor];
        char& mark = marks[static_cast<std::size_t>(b)];
        // A beat inside an event of another type keeps its asterisk, whatever its class.
        if (beat.Position >= event.Start) {
            if (event.Type == ViolateVentricularExtrasystole)
                mark = 'V';
            else if (event.Type == ViolateSupraventricularExtrasystole)
                mark = 'S';
        } else if (beat.Class == 'N' || beat.Class == 'P' || beat.Class == 'U') {
            mark = 'N';
        }
    }
    struct Pattern
    {
        const char* text;
        std::int16_t type;
    };
    static constexpr Pattern patterns[]
        = { { "VNV", ViolateVentricularBigeminy }, { "VNNV", ViolateVentricularTrigeminy },
              { "VNNNV", ViolateVentricularQuadrigeminy }, { "SNS", ViolateSupraventricularBigeminy },
              { "SNNS", ViolateSupraventricularTrigeminy }, { "SNNNS", ViolateSupraventricularQuadrigeminy } };
    for (const Pattern& p : patterns) {
        const std::string pattern = p.text;
        // One less than the length, because the closing beat of one repeat opens the next. In
        // VNVNV the match at 0 extends from 2 to 4 and gives a single event over all five beats.
        const std::size_t step = pattern.size() - 1;
        std::size_t at = marks.find(pattern);
        while (at != std::string::npos) {
            std::size_t end = at + step;
            // end is the index of a matched mark, so compare never starts outside the string.
            while (marks.compare(end, pattern.size(), pattern) == 0)
                end += step;
            lists.AddAnalysisViolate({ beats[static_cast<std::int32_t>(at)]->Position,
                                         beats[static_cast<std::int32_t>(end)]->Position, p.type },
                true);
            // The closing beat may open another match. Each pattern searches the same marks, so
            // VNVNNV yields a bigeminy over beats 0 to 2 and a trigeminy over 2 to 5.
            at = marks.find(pattern, end);
        }
    }
    // The events were added pattern by pattern, not in time order.
    std::stable_sort(
        lists.Group.begin(), lists.Group.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
}
