/*
 * Feeds spans of a study's beats to the variability library and prepares its answers for display.
 * JoinHourSpan merges neighbouring hours into spans; HrvWindowRun sends spans one by one through
 * RunPeriodSpan and RunVariability, where record() fills the parameters and call() starts or
 * continues the analysis. m_started carries the state of the period from span to span, so
 * StartPeriod has to come before the first span of the next period. LeftOutText and
 * WithholdScantFigures work on a finished response alone.
 */
#include "study/hrv/variabilityrun.h"

#include <algorithm>
#include <iterator>

#include "foundation/profile.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"

namespace {

// `whole` has to be above 0, as it divides; half of it is added first to round to the nearest
// percent. 5 of 200 is (500 + 100) / 200 = 3, and 1 of 300 is (100 + 150) / 300 = 0, shown as
// "<1%".
std::string PercentOf(std::int64_t part, std::int64_t whole)
{
    const std::int64_t percent = (part * 100 + whole / 2) / whole;
    return percent == 0 && part > 0 ? std::string("<1%") : std::to_string(percent) + "%";
}

} // namespace

std::string LeftOutText(const _vrs_responce_struct& response)
{
    const std::int64_t whole = response.IntervalTime;
    if (whole <= 0)
        return {};
    std::string text = PercentOf(std::max<std::int64_t>(whole - response.NnTime, 0), whole);
    if (response.EpisodeTime > 0)
        text += " (ФП/ТП " + PercentOf(response.EpisodeTime, whole) + ")";
    return text;
}

bool WithholdScantFigures(_vrs_responce_struct& response, std::int64_t nnIntervals)
{
    if (!VrsTooFewNn(nnIntervals, response.NnTime, response.IntervalTime))
        return false;
    _vrs_responce_struct& r = response;
    // The times are kept: LeftOutText reads IntervalTime, NnTime and EpisodeTime and gives the
    // same text after this as before.
    r.Sdnn = r.Sdann = r.Rmssd = r.SdnnIndex = r.Pnn50 = r.Nn50 = r.Nn100 = r.Nn200 = r.Sdsd = 0;
    r.MinNn = r.MaxNn = r.MeanNn = r.MaxNnPosition = r.MinNnPosition = 0;
    r.TriangularIndex = 0;
    std::fill(std::begin(r.Vkrm), std::end(r.Vkrm), 0);
    std::fill(std::begin(r.SdVkr), std::end(r.SdVkr), 0);
    std::fill(std::begin(r.RangeNn), std::end(r.RangeNn), 0);
    std::fill(std::begin(r.Prs), std::end(r.Prs), std::uint8_t { 0 });
    r.Svvr = 0;
    return true;
}

void JoinHourSpan(std::vector<TAnalysisSpan>& spans, const TAnalysisSpan& hour)
{
    if (hour.ComplexCount <= 0)
        return;
    if (!spans.empty()) {
        TAnalysisSpan& last = spans.back();
        const std::int64_t lastEnd = std::int64_t { last.FirstComplex } + last.ComplexCount;
        // A span of first beat 100 and count 50 ends at 150, one past its last beat. An hour from
        // beat 150 with 60 beats joins it, giving 210 - 100 = 110 beats; an hour from 151 leaves a
        // gap and starts its own span.
        if (hour.FirstComplex >= last.FirstComplex && hour.FirstComplex <= lastEnd) {
            // An hour that lies wholly within the span must not shorten it.
            const std::int64_t end = std::max(lastEnd, std::int64_t { hour.FirstComplex } + hour.ComplexCount);
            last.ComplexCount = static_cast<std::int32_t>(end - last.FirstComplex);
            last.EndSample = std::max(last.EndSample, hour.EndSample);
            // The events of a span run from its start to the list's end: the first span's hold them.
            return;
        }
    }
    TAnalysisSpan joined = hour;
    joined.MoreSpans = 0;
    spans.push_back(joined);
}

TVariabilityRun::TVariabilityRun(IVrsLibrary& library, const TRecognize& results, const TProfileV27& profile)
    : m_library(library)
    , m_results(results)
    , m_profile(profile)
{
    m_singles.reserve(results.Violates.Single.size());
    // The pointers lead into the results' own vector, so whatever reallocates it leaves them
    // dangling.
    for (const TViolate& event : results.Violates.Single)
        m_singles.push_back(&event);
}

_vrs_init_struct TVariabilityRun::record(std::int32_t firstComplex, std::int32_t complexCount,
    std::int32_t firstEvent, std::int32_t eventCount, std::int32_t rangeCount, std::span<const std::int32_t> bounds,
    std::span<const std::int32_t> values) const
{
    // Zeroed first, so a start outside its list leaves the list pointer and its count empty.
    _vrs_init_struct p {};
    const int ranges = std::clamp(rangeCount, 0, VrsMaxRanges);
    // N ranges have N - 1 bounds between them: 4 ranges take at most 3 bounds.
    for (int r = 0; r + 1 < ranges && static_cast<std::size_t>(r) < bounds.size(); ++r)
        p.RangeBounds[r] = bounds[static_cast<std::size_t>(r)];
    p.RangeCount = ranges;
    p.VrsMinLength = m_profile.VrsMinLength;
    p.VrsLength = m_profile.VrsLength;
    p.VrsExtra = m_profile.VrsExtra;
    for (int r = 0; r < ranges && static_cast<std::size_t>(r) < values.size(); ++r)
        p.RangeValues[r] = values[static_cast<std::size_t>(r)];

    // The library reads `count` entries from the first ones it is given: never hand it more than
    // the lists hold.
    const TComplexList& beats = m_results.Complexes;
    const std::int32_t beatCount = beats.Count();
    if (firstComplex >= 0 && firstComplex < beatCount && complexCount > 0) {
        // With 1000 beats, a request for 50 from beat 990 is cut to 10.
        p.ComplexCount = std::min(complexCount, beatCount - firstComplex);
        p.Complexes = beats.Items() + firstComplex;
    }
    const auto singles = static_cast<std::int32_t>(m_singles.size());
    if (firstEvent >= 0 && firstEvent < singles && eventCount > 0) {
        p.EventCount = std::min(eventCount, singles - firstEvent);
        p.Events = m_singles.data() + firstEvent;
    }
    p.Study = &m_results;
    // The whole base rhythm: the library finds the fibrillation and flutter that meet the span.
    const std::vector<TViolate>& rhythms = m_results.Violates.BaseRhythms;
    p.Rhythms = rhythms.data();
    p.RhythmCount = static_cast<std::int32_t>(rhythms.size());
    return p;
}

int TVariabilityRun::call(const _vrs_init_struct& params, bool continued, _vrs_responce_struct& response)
{
    if (continued) {
        m_library.Continue(params);
    } else {
        m_library.Init(params);
        m_library.Run();
    }
    // Cleared before each answer, so no figure of an earlier span stays where the library writes
    // none.
    response = _vrs_responce_struct {};
    return m_library.GetResponse(response);
}

int TVariabilityRun::RunVariability(std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent,
    std::int32_t eventCount, bool continued, _vrs_responce_struct& response)
{
    const std::span<const std::int32_t> bounds(m_profile.NnBounds.data(), m_profile.NnBounds.size());
    const std::span<const std::int32_t> values(m_profile.NnWeights.data(), m_profile.NnWeights.size());
    const _vrs_init_struct params
        = record(firstComplex, complexCount, firstEvent, eventCount, m_profile.NnRangeCount, bounds, values);
    return call(params, continued, response);
}

int TVariabilityRun::RunVariabilityWithRanges(std::int32_t firstComplex, std::int32_t complexCount,
    std::int32_t firstEvent, std::int32_t eventCount, std::int32_t rangeCount, std::span<const std::int32_t> bounds,
    std::span<const std::int32_t> values, _vrs_responce_struct& response, bool continued)
{
    const _vrs_init_struct params
        = record(firstComplex, complexCount, firstEvent, eventCount, rangeCount, bounds, values);
    return call(params, continued, response);
}

bool TVariabilityRun::RunPeriodSpan(const TAnalysisSpan& span, _vrs_responce_struct& response)
{
    if (span.ComplexCount <= 0)
        return false;
    // m_started is still false for the period's first span with beats, which makes it a new
    // analysis; it is set after the call, so later spans continue.
    RunVariability(span.FirstComplex, span.ComplexCount, span.FirstEvent, span.EventCount, m_started, response);
    m_started = true;
    return true;
}

std::int64_t TVariabilityRun::HrvWindowRun(std::span<const TAnalysisSpan> spans, _vrs_responce_struct& response)
{
    response = _vrs_responce_struct {};
    // Without this a second period on the same object would continue the first one's analysis.
    StartPeriod();
    std::int64_t beats = 0;
    for (const TAnalysisSpan& span : spans)
        if (RunPeriodSpan(span, response))
            beats += span.ComplexCount;
    return beats;
}
