/*
 * Asks the variability library how many criteria a span meets, once for each of the two standard
 * range splits, and adds the answers. PeriodCriteria calls CriteriaOfSplit per split, which runs
 * the analysis and then queries the library.
 */
#include "study/hrv/hrvperiods.h"

#include <iterator>
#include <span>

#include "outside/hevra/hevra.h"
#include "study/hrv/analysisspan.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"

// Here 0 is the whole recording, whereas the criteria codes use CriteriaWholeRecording, 3, so the
// two numberings must not be mixed.
const char* DailyPeriodName(int period)
{
    static constexpr const char* kNames[] = { "Все исследование", "Ночные часы", "Утренние часы" };
    return period >= 0 && period < static_cast<int>(std::size(kNames)) ? kNames[period] : "";
}

long CriteriaCode(std::int32_t rangeCount, int period)
{
    // Three ranges and the night period give 3 * 65536 + 1 = 196609.
    return static_cast<long>(rangeCount) * 65536 + period;
}

int CriteriaMet(int answer)
{
    const auto count = static_cast<std::int8_t>(answer & 0xFF);
    return count > 0 ? count : 0;
}

int CriteriaOfSplit(
    TVariabilityRun& run, IVrsLibrary& library, const TAnalysisSpan& span, const TVrsRangeTable& table, int period)
{
    // A split into Count ranges has Count - 1 bounds between them.
    const std::span<const std::int32_t> bounds(table.Bounds, static_cast<std::size_t>(table.Count - 1));
    const std::span<const std::int32_t> values(table.Values, static_cast<std::size_t>(table.Count));
    _vrs_responce_struct response {};
    run.RunVariabilityWithRanges(
        span.FirstComplex, span.ComplexCount, span.FirstEvent, span.EventCount, table.Count, bounds, values, response);
    // The query names no span, so it has to follow the run above.
    const int answer = library.VRSGetCriterium(CriteriaCode(table.Count, period));
    // Tested before CriteriaMet, which would turn a negative answer into 0 and make "not judged"
    // look like "none met".
    if (static_cast<std::int8_t>(answer & 0xFF) < 0)
        return -1;
    if (VrsTooFewNn(std::int64_t { response.NnCountWord } + 1, response.NnTime, response.IntervalTime))
        return -1;
    return CriteriaMet(answer);
}

std::optional<int> PeriodCriteria(TVariabilityRun& run, IVrsLibrary& library, const TAnalysisSpan& span, int period)
{
    if (span.ComplexCount <= 0)
        return std::nullopt;
    const int three = CriteriaOfSplit(run, library, span, StandardRanges3, period);
    const int eight = CriteriaOfSplit(run, library, span, StandardRanges8, period);
    // One unjudged split voids the period: 1 and 2 give 3, but 1 and -1 give no value instead of a
    // partial sum.
    if (three < 0 || eight < 0)
        return std::nullopt;
    return three + eight;
}
