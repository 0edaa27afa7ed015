#include "outside/rhythm/parasystole.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace rhythm {
namespace {

constexpr std::size_t Group = 8;
constexpr std::int32_t MinCycle = 150; // samples: 600 ms
constexpr std::int64_t MaxMultiple = 6;

// True when every interval lies within 8 % of a whole multiple of `cycle`; counts the multiples.
bool onMultiples(const std::array<std::int64_t, Group - 1>& intervals, std::int64_t cycle, std::int64_t& multiples,
    std::int64_t& distinct)
{
    multiples = 0;
    std::int64_t seen = 0; // bit k: multiple k occurred
    for (std::int64_t v : intervals) {
        const std::int64_t k = (v + cycle / 2) / cycle;
        if (k < 1 || k > MaxMultiple || std::llabs(v - k * cycle) * 100 > cycle * 8)
            return false;
        multiples += k;
        seen |= std::int64_t { 1 } << k;
    }
    distinct = __builtin_popcountll(static_cast<unsigned long long>(seen));
    return true;
}

} // namespace

std::vector<std::uint8_t> FindParasystole(const std::vector<Beat>& beats, const std::vector<std::size_t>& singles)
{
    std::vector<std::uint8_t> flags(singles.size(), 0);
    if (singles.size() < Group)
        return flags;
    // Intervals that are not measured (a gap in the signal, an artefact mark) between two of the
    // ectopic beats make their distance meaningless.
    std::vector<std::uint32_t> broken(beats.size() + 1, 0);
    for (std::size_t i = 0; i < beats.size(); ++i)
        broken[i + 1] = broken[i] + (i > 0 && !beats[i].Measured ? 1 : 0);

    for (std::size_t k = 0; k + Group <= singles.size(); ++k) {
        const std::size_t a = singles[k];
        const std::size_t z = singles[k + Group - 1];
        if (broken[z + 1] - broken[a + 1] != 0)
            continue;
        std::array<std::int64_t, Group - 1> intervals {};
        std::array<std::int32_t, Group> coupling {};
        std::int64_t shortest = INT64_MAX;
        bool measured = true;
        for (std::size_t j = 0; j < Group; ++j) {
            const Beat& b = beats[singles[k + j]];
            measured = measured && b.Measured;
            coupling[j] = b.Rr;
            if (j + 1 < Group) {
                intervals[j] = static_cast<std::int64_t>(beats[singles[k + j + 1]].Position) - b.Position;
                shortest = std::min(shortest, intervals[j]);
            }
        }
        if (!measured || shortest < MinCycle)
            continue;
        std::int64_t multiples = 0, distinct = 0;
        if (!onMultiples(intervals, shortest, multiples, distinct))
            continue;
        // The cycle that fits all intervals best, checked again.
        std::int64_t total = 0;
        for (std::int64_t v : intervals)
            total += v;
        const std::int64_t cycle = total / multiples;
        if (cycle < MinCycle || !onMultiples(intervals, cycle, multiples, distinct) || distinct < 2)
            continue;
        std::sort(coupling.begin(), coupling.end());
        const std::int32_t median = coupling[Group / 2];
        if (std::int64_t { coupling.back() - coupling.front() } * 5 < median)
            continue;
        for (std::size_t j = 0; j < Group; ++j)
            flags[k + j] = 1;
    }
    return flags;
}

} // namespace rhythm
