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
    WidenFibrillation(beats, corrections, corrected, 40, true);
    Prematurity prematurity;
    pacer.Pass(1);
    if (!FindPrematurity(beats, corrected, limits, pacer, prematurity))
        return false;

    pacer.Pass(2);
    if (!FindEvents(beats, prematurity, limits, pacer, result.Events))
        return false;
    // The segments a fibrillation or flutter stretch reports take in the irregular beats of its
    // onset and end that the windows found late, but only as far as the windows lag (three blocks):
    // further out the irregular beats beside an episode are as often ectopy in sinus rhythm.
    std::vector<std::int16_t> reported = automatic;
    WidenFibrillation(beats, corrections, reported, ReportedBorderBeats);
    result.Segments = BuildSegments(beats, reported, corrections, limits);
    return true;
}

} // namespace rhythm
