#include "outside/rhythm/analysis.h"

#include <cstdint>

#include "outside/rhythm/events.h"
#include "outside/rhythm/prematurity.h"
#include "outside/rhythm/regime.h"
#include "outside/rhythm/segments.h"

namespace rhythm {

bool Analyse(const std::vector<Beat>& beats, const Limits& limits, const std::vector<TViolate>& corrections,
    Pacer& pacer, Result& result)
{
    std::vector<std::int16_t> automatic;
    pacer.Pass(0);
    if (!FindBaseRhythm(beats, pacer, automatic))
        return false;

    std::vector<std::int16_t> corrected = automatic;
    ApplyCorrections(beats, corrections, corrected);
    WidenFibrillation(beats, corrections, corrected);
    Prematurity prematurity;
    pacer.Pass(1);
    if (!FindPrematurity(beats, corrected, limits, pacer, prematurity))
        return false;

    pacer.Pass(2);
    if (!FindEvents(beats, prematurity, limits, pacer, result.Events))
        return false;
    result.Segments = BuildSegments(beats, automatic, corrections, limits);
    return true;
}

} // namespace rhythm
