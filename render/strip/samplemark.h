#pragma once

#include <cstdint>

#include "formats/complex.h"
#include "formats/violate.h"
#include "foundation/colortable.h"

class TComplexList;
class TViolateLists;

namespace render {

// What lies at one sample of a study, for the painters that walk the signal span by span.
struct TSampleMark
{
    const TComplex* Complex = nullptr; // the beat whose extent holds the sample, or null
    std::int32_t Index = -1; // its index in the beat list
    const TViolate* Violate = nullptr; // the rhythm event covering the sample (the beat's position)
    std::int32_t SpanStart = 0; // the stretch drawn in one colour, both ends inclusive
    std::int32_t SpanEnd = 0;
    color::Entry ColorEntry = color::Unmarked; // colour-table entry of the stretch
};

// Inside a beat: the beat's extent in its class colour (N ClassNormal, or ClassSupraventricular
// inside a supraventricular event; V, S, P, A, U their class entries, any other letter Unmarked; the
// letter's case ignored). Outside beats the sample alone: Unmarked for an empty list, with
// `gapFlag`, before the first beat and after the last, else ClassNormal; then a covering ventricular
// event (256-258) gives ClassVentricular, a supraventricular one (261-263) ClassSupraventricular,
// and a pause (266) Pause over the whole pause. The beat list must be sorted; either
// list may be null. The span always holds the sample.
TSampleMark GetSampleMark(const TComplexList* beats, const TViolateLists* events, std::int32_t sample, bool gapFlag);

} // namespace render
