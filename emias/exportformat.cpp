/*
 * Formats shares, times and rhythm names for the export, and supplies its variability tables with
 * data. ComplexRangeOfInterval turns one daily window into index ranges of beats and single
 * events, and RunVrsOverInterval makes one library run over ranges of that form.
 */
#include "emias/exportformat.h"

#include <span>

#include "core/format.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/signal/timebase.h"

namespace emias {

namespace {

constexpr std::int32_t kExportLastRhythmKind = 13;
// Names a kind outside 0..13 as unknown, whereas ClampRhythmKind folds such a kind into 13.
constexpr std::int32_t kExportUnknownRhythmKind = 14;

} // namespace

std::string PercentText(double part, double whole)
{
    // A whole of practically zero gives a share of 0 instead of a division by it.
    double share = whole > 1e-12 ? part * 100.0 / whole : 0.0;
    if (share > 100.0)
        share = 100.0;
    // A true zero prints as a number, but a small positive part must not look like none: 1 of 2000
    // is 0.05 and gets the fixed text.
    if (share >= 0.1 || part <= 1e-12)
        return core::Format("%1.1f%%", share);
    return "< 0.1%";
}

std::string IntervalText(const TTimeBase& study, std::int32_t first, std::int32_t last)
{
    return TimeRangeText(SampleToDateTime(study, first), SampleToDateTime(study, last));
}

std::string TimeRangeText(TDateTime begin, TDateTime end)
{
    return core::FormatDateTime("t", begin) + " - " + core::FormatDateTime("t", end);
}

std::int32_t ClampRhythmKind(std::int32_t kind)
{
    return kind >= 0 && kind <= kExportLastRhythmKind ? kind : kExportLastRhythmKind;
}

std::string RhythmKindName(std::int32_t kind)
{
    return RhythmName(kind >= 0 && kind <= kExportLastRhythmKind ? kind : kExportUnknownRhythmKind);
}

TComplexRange ComplexRangeOfInterval(
    const TRecognize& results, const TTimeBase& study, TDateTime begin, TDateTime end, std::int32_t& day)
{
    TComplexRange range;
    NextDailyWindow(results.Complexes, study, range.FirstSample, range.LastSample, day, end, begin);
    // Negative samples mean no window; the range goes back with its counts still 0.
    if (range.FirstSample < 0 || range.LastSample < 0)
        return range;
    const std::int32_t first = results.FindComplexSlot(range.FirstSample);
    const std::int32_t last = results.FindComplexSlot(range.LastSample);
    // A window past the beats' slots holds none; a negative index must never reach the library.
    if (first < 0 || last < first)
        return range;
    range.FirstComplex = first;
    range.ComplexCount = last - first + 1;
    const std::vector<TViolate>& singles = results.Violates.Single;
    for (std::size_t i = 0; i < singles.size(); ++i) {
        // The first event starting in or after the window opens the range. With starts 10, 50, 90
        // and FirstSample 40, FirstEvent is 1 and EventCount 2.
        if (singles[i].Start >= range.FirstSample) {
            range.FirstEvent = static_cast<std::int32_t>(i);
            range.EventCount = static_cast<std::int32_t>(singles.size() - i);
            break;
        }
    }
    return range;
}

std::int32_t RunVrsOverInterval(IVrsLibrary& library, const TRecognize& results, const TProfileV27& profile,
    std::int32_t firstComplex, std::int32_t complexCount, std::int32_t firstEvent, std::int32_t eventCount,
    _vrs_responce_struct& response, bool continued)
{
    // The export's tables always use the standard eight ranges, whatever the profile holds.
    const TVrsRangeTable& ranges = StandardRanges8;
    TVariabilityRun run(library, results, profile);
    // Bounds lie between neighbouring ranges, so there is one fewer of them than of values.
    return run.RunVariabilityWithRanges(firstComplex, complexCount, firstEvent, eventCount, ranges.Count,
        std::span<const std::int32_t>(ranges.Bounds, static_cast<std::size_t>(ranges.Count - 1)),
        std::span<const std::int32_t>(ranges.Values, static_cast<std::size_t>(ranges.Count)), response, continued);
}

} // namespace emias
