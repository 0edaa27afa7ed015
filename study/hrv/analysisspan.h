#pragma once

#include <cstdint>
#include <vector>

#include "core/datetime.h"
#include "formats/violate.h"
#include "study/recognize/beats/complexlist.h"

struct TTimeBase;

// One span of beats of a variability analysis period, with the single rhythm events the variability
// library reads beside it. A period (the whole study, the night of every day, a selected stretch)
// is walked span by span; Qt-free, so that the HRV page and the HRV reports walk it alike.
struct TAnalysisSpan
{
    std::int32_t FirstComplex = 0;
    std::int32_t ComplexCount = 0;
    // Non-zero while more spans follow; the daily periods keep their day counter here, so a walk
    // starts from a zeroed span and calls again while this is set.
    std::int32_t MoreSpans = 0;
    std::int32_t StartSample = -1;
    std::int32_t EndSample = -1;
    std::int32_t FirstEvent = 0;
    std::int32_t EventCount = 0;
};

// The sample where a beat's extent ends: its position plus the T end, else plus the QRS end, else
// the position itself.
std::int32_t ComplexEndSample(const TComplex& beat);

// The events of a span with beats: from the first single event that starts at or after the span's
// start sample to the end of the list, since the library takes a count from a first entry and not
// a window. A span without beats, or no such event: 0 and 0.
void FindSpanEvents(const std::vector<TViolate>& singles, TAnalysisSpan& span);

// The beats from the one whose slot holds `start` to the one whose slot holds `end`, with the events
// from `start`. The slots reach from sample 0 to the last beat's end: an `end` past them takes the
// last beat, a `start` past them (or a negative bound) gives no beats. MoreSpans stays 0.
TAnalysisSpan SpanOfSampleRange(
    const TComplexList& beats, const std::vector<TViolate>& singles, std::int32_t start, std::int32_t end);

// The whole recording as one span: every beat, and every single event from the first.
TAnalysisSpan WholeStudySpan(const TComplexList& beats, const std::vector<TViolate>& singles);

// One daily window from `startTime` to `endTime` (times of day) per call, as NextDailyWindow walks
// the days: start from a zeroed span and call while MoreSpans is set. A window that holds no part
// of the recording has no beats.
void NextDailySpan(const TComplexList& beats, const std::vector<TViolate>& singles, const TTimeBase& study,
    TDateTime endTime, TDateTime startTime, TAnalysisSpan& span);

// Every daily window of a period, in day order, those without beats included.
std::vector<TAnalysisSpan> DailySpans(const TComplexList& beats, const std::vector<TViolate>& singles,
    const TTimeBase& study, TDateTime endTime, TDateTime startTime);
