#include "study/recognize/beats/rrcount.h"

namespace {

std::int32_t orDefault(std::int32_t value, std::int32_t fallback)
{
    return value != 0 ? value : fallback;
}

// Whether the recognition refused the stretch between the beat at `index` (not an artefact) and
// the beat before it that is not one. Marks before the first beat refuse nothing.
bool refusedBefore(const TComplexList& beats, std::int32_t index, std::int32_t maxRr)
{
    std::int32_t marks = 0;
    std::int32_t j = index - 1;
    for (; j >= 0 && beats[j]->Class == formats::ComplexClassArtefact; --j)
        ++marks;
    if (j < 0)
        return false;
    return marks >= 2 || std::int64_t { beats[index]->Position } - beats[j]->Position > maxRr;
}

} // namespace

bool RrCounts(const TComplexList& beats, std::int32_t index, const TRrLimits& limits)
{
    if (index < 1 || index >= beats.Count())
        return false;
    const TComplex& beat = *beats[index];
    const std::int32_t maxRr = orDefault(limits.MaxRr, 2500);
    if (beat.Class == formats::ComplexClassArtefact || beats[index - 1]->Class == formats::ComplexClassArtefact
        || beat.Rr <= 0 || beat.Rr > maxRr)
        return false;
    if (beat.Rr < orDefault(limits.MinPause, 350))
        return true;
    if (refusedBefore(beats, index - 1, maxRr))
        return false;
    std::int32_t next = index + 1;
    while (next < beats.Count() && beats[next]->Class == formats::ComplexClassArtefact)
        ++next;
    return next >= beats.Count() || !refusedBefore(beats, next, maxRr);
}
