/*
 * Computes the texts of the period and hour rows by running the variability library over spans of
 * beats. Build first settles the ranges, from which come the captions and a copy of the profile
 * that the runs use, then fills the period rows and last the hour rows. RunHrvPeriod makes the
 * figures of either kind of row and reads the stored ranges, so these must be set before it.
 * Intervals are counted in samples of 4 ms and multiplied by 4 only when they become text.
 */
#include "reports/forms/hrv/vkrmreportmodel.h"

#include <algorithm>

#include "core/format.h"
#include "foundation/profile.h"
#include "study/hrv/hrvperiods.h"
#include "reports/forms/hrv/legacyreportmodel.h"
#include "reports/mechanics/pagebands.h"
#include "study/hrv/variabilityrun.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

std::string vkrmTimes(TDateTime begin, TDateTime end)
{
    return core::FormatDateTime(core::kLongTimeFormat, begin) + "-" + core::FormatDateTime(core::kLongTimeFormat, end);
}

} // namespace

TVrsRangeTable VkrmRanges(const TProfileV27& profile)
{
    // A count of 0 passes and gives an empty table: the captions and cells then stay dashed.
    if (profile.NnRangeCount > VkrmColumnCount || profile.NnRangeCount < 0)
        return StandardRanges8;
    TVrsRangeTable table;
    table.Count = profile.NnRangeCount;
    // There is one bound fewer than ranges, since a bound lies between two of them: eight ranges
    // use seven bounds.
    for (int i = 0; i + 1 < table.Count; ++i)
        table.Bounds[i] = profile.NnBounds[static_cast<std::size_t>(i)];
    for (int i = 0; i < table.Count; ++i)
        table.Values[i] = profile.NnWeights[static_cast<std::size_t>(i)];
    return table;
}

// With three ranges and the bounds 100 and 150 the captions are "< 400", "400-600" and "> 600",
// and the other five stay dashed.
std::array<std::string, VkrmColumnCount> VkrmRangeCaptions(const TVrsRangeTable& ranges)
{
    std::array<std::string, VkrmColumnCount> captions;
    captions.fill(VkrmDash);
    const int n = std::min(ranges.Count, VkrmColumnCount);
    if (n < 2)
        return captions;
    for (int i = 0; i < n; ++i) {
        const std::string below = i > 0 ? std::to_string(ranges.Bounds[i - 1] * 4) : std::string {};
        const std::string above = i + 1 < n ? std::to_string(ranges.Bounds[i] * 4) : std::string {};
        auto& caption = captions[static_cast<std::size_t>(i)];
        if (i == 0)
            caption = "< " + above;
        else if (i + 1 == n)
            caption = "> " + below;
        else
            caption = below + "-" + above;
    }
    return captions;
}

// Row 35 is white and so is row 36, the first of the second page, because it counts as 35 again.
// Later pages need no further shift: they hold 42 rows, an even number, so row 78 is white as
// well.
TColor VkrmHourFill(int row)
{
    const int r = row > VkrmFirstPageHours ? row - 1 : row;
    return r % 2 != 0 ? kRowWhite : kRowGrey;
}

TVkrmReportModel::TVkrmReportModel(IVrsLibrary& library)
    : m_library(library)
{
}

bool TVkrmReportModel::ClosesAfterHour(int row) const
{
    return TRowBreaks { VkrmFirstPageHours, VkrmPageHours }.ClosesAfter(row, static_cast<int>(m_hours.size()));
}

// Starts from dashes and overwrites only what the library answered, so both early returns give a
// fully dashed row. `counts` is false for hour rows, which show no "n".
TVkrmRow TVkrmReportModel::RunHrvPeriod(
    const TResearch& study, const TProfileV27& profile, std::span<const TAnalysisSpan> windows, bool counts)
{
    TVkrmRow row;
    row.Vkrm.fill(VkrmDash);
    row.Count.fill(VkrmDash);
    TVariabilityRun run(m_library, *study.Results, profile);
    _vrs_responce_struct response {};
    row.Beats = run.HrvWindowRun(windows, response);
    if (row.Beats <= 0)
        return row;
    // Widened to 64 bits before 1 is added, so the sum cannot wrap in the counter's own type.
    row.Withheld = WithholdScantFigures(response, std::int64_t { response.NnCountWord } + 1);
    if (row.Withheld)
        return row;
    const int n = std::min(m_ranges.Count, VkrmColumnCount);
    for (int j = 0; j < n; ++j) {
        // Zero means there is nothing to show and leaves the dash. An answer of 12 prints as 48
        // ms, while the counts below are printed unscaled.
        if (response.Vkrm[j] != 0)
            row.Vkrm[static_cast<std::size_t>(j)] = std::to_string(response.Vkrm[j] * 4);
        if (counts && response.RangeNn[j] != 0)
            row.Count[static_cast<std::size_t>(j)] = std::to_string(response.RangeNn[j]);
    }
    if (response.Svvr != 0)
        row.Svvr = std::to_string(response.Svvr * 4);
    return row;
}

void TVkrmReportModel::Build(const TResearch& study, const TProfileV27& profile)
{
    m_ranges = VkrmRanges(profile);
    m_captions = VkrmRangeCaptions(m_ranges);
    // The runs take their ranges from a profile: the table's, whichever they are.
    TProfileV27 tableProfile = profile;
    // The bounds and weights are emptied first, so that no entry of the original profile survives
    // past the table's count.
    tableProfile.NnRangeCount = m_ranges.Count;
    tableProfile.NnBounds = {};
    tableProfile.NnWeights = {};
    for (int i = 0; i + 1 < m_ranges.Count; ++i)
        tableProfile.NnBounds[static_cast<std::size_t>(i)] = m_ranges.Bounds[i];
    for (int i = 0; i < m_ranges.Count; ++i)
        tableProfile.NnWeights[static_cast<std::size_t>(i)] = m_ranges.Values[i];

    const TRecognize& results = *study.Results;
    const TComplexList& beats = results.Complexes;
    // Both row lists are cleared before they are filled, so Build may be called again for another
    // study or profile.
    m_periods.clear();
    for (int period = 0; period < LegacyPeriodCount; ++period) {
        const std::vector<TAnalysisSpan> windows = TLegacyReportModel::WindowRange(study, period);
        TVkrmRow row = RunHrvPeriod(study, tableProfile, windows, true);
        row.Name = DailyPeriodName(period);
        if (period == 0)
            row.Time = vkrmTimes(study.StartTime, study.GetEndTime());
        else if (period == 1)
            row.Time = vkrmTimes(NightBegin, NightEnd);
        else
            row.Time = vkrmTimes(MorningBegin, MorningEnd);
        m_periods.push_back(std::move(row));
    }

    m_hours.clear();
    const TTimeBase time = study.TimeBase();
    std::int32_t first = 0;
    // Without beats the hour rows are still made, over the study's own length, and stay dashed.
    std::int32_t last = GetStudyLength(&time);
    if (beats.Count() > 0) {
        first = std::max(formats::ComplexStart(*beats[0]), 0);
        last = ComplexEndSample(*beats[beats.Count() - 1]);
    }
    // Rounds up, so a begun hour gets a row: 2000000 samples give 3 rows, 1800000 give exactly 2.
    // The sum is made in 64 bits because it could pass the 32-bit limit.
    const std::int64_t hours = (static_cast<std::int64_t>(last) + VkrmHour - 1) / VkrmHour;
    for (std::int64_t i = 0; i < hours; ++i) {
        const auto begin = static_cast<std::int32_t>(i * VkrmHour);
        // The last row stops at the end of the data: with 2000000 samples the third runs from
        // 1800000 to 2000000.
        const auto end = static_cast<std::int32_t>(std::min<std::int64_t>((i + 1) * VkrmHour, last));
        const bool lastRow = i + 1 == hours;
        TVkrmRow row;
        if (beats.Count() > 0) {
            const TAnalysisSpan window
                = SpanOfSampleRange(beats, results.Violates.Single, std::max(begin, first), std::min(end, last));
            row = RunHrvPeriod(study, tableProfile, std::span<const TAnalysisSpan>(&window, 1), false);
        } else {
            // A new row has empty cells, and the dashes otherwise come from RunHrvPeriod, which is
            // not called here.
            row.Vkrm.fill(VkrmDash);
            row.Count.fill(VkrmDash);
        }
        // One millisecond as a fraction of a day. It is taken off the end of each row but the
        // last, so that a row ends just short of the next one's start.
        const double ms = 1.0 / 86400000;
        row.Time = vkrmTimes(SampleToDateTime(time, begin), SampleToDateTime(time, end) - (lastRow ? 0 : ms));
        m_hours.push_back(std::move(row));
    }
}
