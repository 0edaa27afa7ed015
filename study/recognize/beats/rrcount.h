#pragma once

#include <cstdint>

#include "study/recognize/beats/complexlist.h"

// Which RR intervals of the beat list are measured intervals that a heart rate may come from,
// by the rule the rhythm analysis applies to its pauses (outside/rhythm/rhythm.h).

struct TRrLimits
{
    std::int32_t MinPause = 350; // samples: the profile's shortest pause (MinPause, 0 for 350)
    std::int32_t MaxRr = 2500; // samples: the profile's longest interval (MaxPause, 0 for 2500)
};

// True when the RR of the beat at `index` counts: neither it nor the beat before is an artefact
// ('A'), 0 < RR <= MaxRr, and, for an RR of at least MinPause, the recognition refused no stretch
// right beside the interval: two or more artefact marks in a row, or more than MaxRr without a
// beat, between the beat opening the interval and the beat before it, or between the beat closing
// it and the beat after it. There the interval is as likely unreadable signal (ventricular flutter,
// noise) as a pause. The list must be sorted; false for an index outside it.
bool RrCounts(const TComplexList& beats, std::int32_t index, const TRrLimits& limits);
