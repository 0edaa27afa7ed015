#pragma once

#include <cstdint>

#include "study/recognize/beats/complexlist.h"

// Bounds of the beats: the RR intervals, the default delineation of a beat whose points are not
// set, and the rule that keeps the extents of neighbouring beats apart. Offsets stay within the
// 16-bit range of their fields whatever the positions are.

struct TBoundsLimits
{
    // Samples of the signal; 0 when no signal is mapped, and then the last beat is not held
    // inside it.
    std::int64_t SignalLength = 0;
    // The shortest QRS onset to T end, in samples: the profile's short-QT threshold in ms / 4.
    std::int32_t MinQt = 75;
};

// RR = min(position - previous position, 32767), 0 for the first beat.
void RecalcRR(TComplexList& list);

// Fills the RR of a beat (and of its follower) from its neighbours and the points that are not
// set: QRS onset -10 (-20 for class 'V'), QRS end 20, T end 0.4 x RR + QRS end cut toward zero,
// at most 125 and at least QRS onset + MinQt. Either neighbour may be null.
void FixComplexBounds(TComplex* previous, TComplex& beat, TComplex* next, const TBoundsLimits& limits);

// FixComplexBounds with the beat's neighbours, then pulls the beat's P wave and QRS onset behind
// the previous beat's end and its QRS end and T end before the next beat's start; the first beat
// starts at sample 0 at the earliest and the last ends at the last sample of the signal at the
// latest. Nothing for an index outside the list.
void FixComplexAt(TComplexList& list, std::int32_t index, const TBoundsLimits& limits);

// Separates every pair of neighbouring beats whose extents overlap. True when any pair did.
bool ResolveOverlaps(TComplexList& list, const TBoundsLimits& limits);
