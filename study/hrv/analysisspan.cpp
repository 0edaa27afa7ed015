/*
 * Turns sample ranges into runs of beats by index, each with the single events that go with it.
 * DailySpans drives NextDailySpan, which gets a window from NextDailyWindow and hands it to
 * SpanOfSampleRange, which in turn calls FindSpanEvents. The day counter in MoreSpans carries the
 * walk from one call to the next.
 */
#include "study/hrv/analysisspan.h"

#include <algorithm>

#include "study/recognize/heartrate/heartratedaily.h"

std::int32_t ComplexEndSample(const TComplex& beat)
{
    return formats::ComplexEnd(beat);
}

// ComplexCount and StartSample must be set before the call, as both are read here.
void FindSpanEvents(const std::vector<TViolate>& singles, TAnalysisSpan& span)
{
    span.FirstEvent = 0;
    span.EventCount = 0;
    if (span.ComplexCount == 0)
        return;
    const auto first = std::find_if(
        singles.begin(), singles.end(), [&](const TViolate& event) { return event.Start >= span.StartSample; });
    if (first == singles.end())
        return;
    span.FirstEvent = static_cast<std::int32_t>(first - singles.begin());
    span.EventCount = static_cast<std::int32_t>(singles.end() - first);
}

TAnalysisSpan SpanOfSampleRange(
    const TComplexList& beats, const std::vector<TViolate>& singles, std::int32_t start, std::int32_t end)
{
    TAnalysisSpan span;
    span.StartSample = start;
    span.EndSample = end;
    if (start < 0 || end < start || beats.Count() == 0)
        return span;
    const std::int32_t first = beats.FindComplexSlot(start);
    if (first < 0)
        return span;
    std::int32_t last = beats.FindComplexSlot(end);
    if (last < 0)
        last = beats.Count() - 1;
    // Both end beats belong to the span: slots 4 to 9 give 6 beats.
    span.FirstComplex = first;
    span.ComplexCount = last - first + 1;
    FindSpanEvents(singles, span);
    return span;
}

TAnalysisSpan WholeStudySpan(const TComplexList& beats, const std::vector<TViolate>& singles)
{
    TAnalysisSpan span;
    if (beats.Count() == 0)
        return span;
    span.ComplexCount = beats.Count();
    span.StartSample = 0;
    span.EndSample = ComplexEndSample(*beats[beats.Count() - 1]);
    span.EventCount = static_cast<std::int32_t>(singles.size());
    return span;
}

void NextDailySpan(const TComplexList& beats, const std::vector<TViolate>& singles, const TTimeBase& study,
    TDateTime endTime, TDateTime startTime, TAnalysisSpan& span)
{
    std::int32_t from = -1;
    std::int32_t to = -1;
    // The counter is taken out before `span` is overwritten below; 0 starts a new walk.
    std::int32_t day = span.MoreSpans;
    NextDailyWindow(beats, study, from, to, day, endTime, startTime);
    span = SpanOfSampleRange(beats, singles, from, to);
    span.StartSample = from;
    span.EndSample = to;
    // SpanOfSampleRange returned a span with MoreSpans 0, so the counter is put back; without this
    // the walk would end after its first window.
    span.MoreSpans = day;
}

std::vector<TAnalysisSpan> DailySpans(const TComplexList& beats, const std::vector<TViolate>& singles,
    const TTimeBase& study, TDateTime endTime, TDateTime startTime)
{
    std::vector<TAnalysisSpan> spans;
    TAnalysisSpan span;
    // A zero MoreSpans marks both the start and the end of a walk, so the test comes after the
    // call, and the result holds at least one span.
    do {
        NextDailySpan(beats, singles, study, endTime, startTime, span);
        spans.push_back(span);
    } while (span.MoreSpans != 0);
    return spans;
}
