#include "outside/rhythm/events.h"

#include <algorithm>
#include <cstddef>

#include "outside/rhythm/parasystole.h"
#include "outside/rhythm/recentmedian.h"

namespace rhythm {
namespace {

constexpr std::int32_t TachycardiaRr = 150; // 100 per minute

TViolate over(const std::vector<Beat>& beats, std::size_t first, std::size_t last, std::int16_t type)
{
    return TViolate { beats[first].Lo, beats[last].Hi, type };
}

// An interval at least a tenth longer than the cycle, as escape beats come.
bool late(std::int32_t rr, std::int32_t cycle)
{
    return cycle > 0 && std::int64_t { rr } * 10 >= std::int64_t { cycle } * 11;
}

std::int16_t sequenceType(std::size_t length, std::size_t ventricular, bool fast)
{
    const bool allV = ventricular == length;
    const bool allS = ventricular == 0;
    if (length == 2)
        return allV ? formats::ViolateVentricularCouplet
            : allS  ? formats::ViolateSupraventricularCouplet
                    : formats::ViolateMixedCouplet;
    if (!fast)
        return formats::ViolateEctopicRhythm;
    return allV ? formats::ViolateVentricularRun
        : allS  ? formats::ViolateSupraventricularRun
                : formats::ViolateMixedRun;
}

} // namespace

bool FindEvents(const std::vector<Beat>& beats, const Prematurity& prematurity, const Limits& limits, Pacer& pacer,
    std::vector<TViolate>& events)
{
    const std::size_t n = beats.size();
    // 'V' ventricular, 'S' supraventricular premature, 0 neither.
    std::vector<char> ectopic(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (beats[i].Class == 'V')
            ectopic[i] = 'V';
        else if (prematurity.Early[i] != 0)
            ectopic[i] = 'S';
    }

    // Pauses: an interval of at least the profile's shortest pause that is also one and a half
    // times the rhythm before it, so that a steady slow rhythm is a bradycardia rather than a
    // string of pauses. The compensatory pause of a ventricular extrasystole belongs to it: a
    // pause after one only when the two intervals around it exceed two cycles by a tenth. A late
    // ventricular beat escaped the pause before it and has no compensatory pause to hide the next.
    std::vector<std::uint8_t> pause(n, 0);
    RecentMedian<8> recent;
    for (std::size_t i = 1; i < n; ++i) {
        const Beat& b = beats[i];
        if (!b.Measured)
            continue;
        const std::int32_t rhythm = recent.Median(4);
        recent.Add(b.Rr);
        if (b.Rr < limits.MinPause || std::int64_t { b.Rr } * 2 < std::int64_t { rhythm } * 3)
            continue;
        const Beat& before = beats[i - 1];
        const std::int32_t cycle = prematurity.Cycle[i] > 0 ? prematurity.Cycle[i] : rhythm;
        if (before.Class == 'V' && before.Measured && !late(before.Rr, cycle)
            && (std::int64_t { before.Rr } + b.Rr) * 10 <= std::int64_t { cycle } * 22)
            continue;
        pause[i] = 1;
        events.push_back({ before.Position, b.Position - 1, formats::ViolatePause });
    }
    const auto pauseBefore = [&](std::size_t i) { return pause[i] != 0; };

    std::vector<std::size_t> singles; // isolated premature ventricular beats
    for (std::size_t i = 0; i < n;) {
        if (!pacer.Tick(i))
            return false;
        if (ectopic[i] == 0) {
            ++i;
            continue;
        }
        // A sequence of ectopic beats in a row; a gap, an artefact mark or a pause ends it.
        std::size_t last = i;
        std::size_t ventricular = ectopic[i] == 'V' ? 1 : 0;
        while (last + 1 < n && ectopic[last + 1] != 0 && beats[last + 1].Measured && !pauseBefore(last + 1)) {
            ++last;
            ventricular += ectopic[last] == 'V' ? 1 : 0;
        }
        const Beat& first = beats[i];
        const std::size_t length = last - i + 1;
        if (length == 1 && ventricular == 1) {
            // Late ventricular beats escape; those past the profile's longest pre-ectopic
            // interval that are not late are not extrasystoles either.
            const std::int32_t cycle = prematurity.Cycle[i];
            const bool longerThanCycle = late(first.Rr, cycle);
            const bool beyondLimit = limits.MaxPreEctopic > 0 && first.Rr > limits.MaxPreEctopic;
            if (first.Measured && (longerThanCycle || (cycle <= 0 && beyondLimit)))
                events.push_back(over(beats, i, i, formats::ViolateEscape));
            else if (!(first.Measured && beyondLimit))
                singles.push_back(i);
        } else if (length == 1) {
            events.push_back(over(beats, i, i, formats::ViolateSupraventricularExtrasystole));
        } else {
            const std::int64_t span = static_cast<std::int64_t>(beats[last].Position) - first.Position;
            const bool fast = span <= std::int64_t { TachycardiaRr } * static_cast<std::int64_t>(length - 1);
            events.push_back(over(beats, i, last, sequenceType(length, ventricular, fast)));
        }
        i = last + 1;
    }

    const std::vector<std::uint8_t> parasystolic = FindParasystole(beats, singles);
    for (std::size_t k = 0; k < singles.size(); ++k)
        events.push_back(over(beats, singles[k], singles[k],
            parasystolic[k] != 0 ? formats::ViolateParasystole : formats::ViolateVentricularExtrasystole));

    std::stable_sort(
        events.begin(), events.end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
    return true;
}

} // namespace rhythm
