#pragma once

#include <cstdint>
#include <string>

#include "core/datetime.h"
#include "outside/hevra/hevra.h"

class IVrsLibrary;
class TRecognize;
struct TProfileV27;
struct TTimeBase;

// Numbers and times as the EMIAS document prints them, and the day-window walk of its
// variability tables.
namespace emias {

// The share of `part` in `whole` with the regional decimal comma ("12,5%"), limited to 100;
// "< 0.1%" (a fixed text) for a positive part whose share is below 0.1, also of a zero whole.
std::string PercentText(double part, double whole);
// TimeRangeText of the two samples' date-times (a negative sample is the study's start).
std::string IntervalText(const TTimeBase& study, std::int32_t first, std::int32_t last);
// "hh:nn - hh:nn": the times of day only.
std::string TimeRangeText(TDateTime begin, TDateTime end);
// The base-rhythm kind, 13 ("Другой базовый ритм") outside 0..13.
std::int32_t ClampRhythmKind(std::int32_t kind);
// RhythmName of a kind 0..13, "Неопределенный ритм" for any other.
std::string RhythmKindName(std::int32_t kind);

// The beats and single events of one daily window.
struct TComplexRange
{
    std::int32_t FirstComplex = 0;
    std::int32_t ComplexCount = 0;
    std::int32_t FirstEvent = 0;
    std::int32_t EventCount = 0; // from FirstEvent to the end of the list, not only the window's
    std::int32_t FirstSample = -1;
    std::int32_t LastSample = -1;
};

// One step of the walk over the daily windows from `begin` to `end` (times of day): the window of
// day `day`, which is advanced (0 after the last). Without a window, or without beats, the counts
// are 0.
TComplexRange ComplexRangeOfInterval(
    const TRecognize& results, const TTimeBase& study, TDateTime begin, TDateTime end, std::int32_t& day);

// One run of the variability library over the beats and single events given, with the export's
// fixed eight RR ranges and the profile's three variability settings: ContinueVRSAnal when
// `continued`, else VRSInit and VRSRun; then VRSGetResponce into `response`, whose result it
// answers.
std::int32_t RunVrsOverInterval(IVrsLibrary& library, const TRecognize& results, const TProfileV27& profile,
    std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent, std::int32_t eventCount,
    _vrs_responce_struct& response, bool continued);

} // namespace emias
