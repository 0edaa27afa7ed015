/*
 * Turns a pair of beat indices into the seven rows of the selection table and answers what a click
 * or a hover on those rows gives. UpdateSelectionStats fills the rows from one statistics pass
 * over the beats. The click and hint functions never look at the beats again: they depend on the
 * Object values it leaves in the two extreme rows. The sub-page functions decide separately when
 * the table is shown and which analysis follows the selection.
 */
#include "pages/hrv/selstats.h"

#include "core/format.h"
#include "pages/hrv/varperiods.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/heartrate/segmentrr.h"
#include "study/signal/timebase.h"

namespace {

constexpr const char* kSelectionMissing = "—";

constexpr std::array<const char*, SelectionRowCount> kSelectionCaptions { "Продолжительность", "Средняя ЧСС",
    "Интервалов RR", "Средний RR", "Станд отклонение", "Максимальный RR", "Минимальный RR" };

// Equal ends enclose no interval, so they are no selection. With an empty list the last index is
// -1, which no non-negative end can satisfy.
bool isSelection(const TComplexList& beats, std::int32_t selBegin, std::int32_t selEnd)
{
    const std::int32_t last = beats.Count() - 1;
    return selBegin != selEnd && selBegin >= 0 && selEnd >= 0 && selBegin <= last && selEnd <= last;
}

std::string msText(std::int32_t value)
{
    return core::IntToText(value) + " мс";
}

bool isExtremeRow(std::size_t row)
{
    return row == SelectionMaxRrRow || row == SelectionMinRrRow;
}

} // namespace

bool SelectionStatsShown(int subPage)
{
    return subPage == vsRhythm || subPage == vsSpectra;
}

TSelectionRows UpdateSelectionStats(
    const TComplexList& beats, std::int32_t selBegin, std::int32_t selEnd, std::int32_t maxRr)
{
    TSelectionRows rows;
    // Every row starts as a dash with Object -1, so both early returns below hand back a complete
    // table.
    for (std::size_t i = 0; i < SelectionRowCount; ++i)
        rows[i] = THrvStatRow { kSelectionCaptions[i], kSelectionMissing, -1 };
    if (!isSelection(beats, selBegin, selEnd))
        return rows;
    TSegmentStatistics stats;
    GetSegmentStatistics(beats, selBegin, selEnd, maxRr, stats);
    if (!stats.Valid)
        return rows;
    // The mean is in ms; the rate comes from it in whole samples of 4 ms.
    const std::int32_t rate = stats.MeanRr < 4 ? 0 : 15000 / (stats.MeanRr / 4);
    rows[0].Value = stats.Duration;
    // A mean of 850 ms is 212 whole samples and 15000 / 212 gives 70; a mean below 4 ms would
    // divide by 0 and shows 0 instead.
    rows[1].Value = core::IntToText(rate) + " уд/мин";
    rows[2].Value = core::IntToText(stats.Beats);
    rows[3].Value = msText(stats.MeanRr);
    rows[4].Value = msText(stats.Deviation);
    rows[SelectionMaxRrRow].Value = msText(stats.MaxRr);
    rows[SelectionMaxRrRow].Object = stats.MaxRrPosition;
    rows[SelectionMinRrRow].Value = msText(stats.MinRr);
    rows[SelectionMinRrRow].Object = stats.MinRrPosition;
    return rows;
}

int SelectionRecomputeSubPage(int subPage, bool fragmentPeriod)
{
    if (subPage == vsSpectra)
        return vsSpectra;
    // The range test relies on the order of the sub-page constants: one inserted between these two
    // joins the recomputed pages.
    const bool analysesPeriod = (subPage >= vsLegacy && subPage <= vsDiffDistribution) || subPage == vsSummary;
    return analysesPeriod && fragmentPeriod ? subPage : -1;
}

std::int32_t SelectionRowTarget(std::size_t row, const TSelectionRows& rows)
{
    // Position 0 is refused along with the -1 of a row without a figure.
    if (!isExtremeRow(row) || rows[row].Object < 1)
        return -1;
    return rows[row].Object;
}

std::string SelectionRowHint(std::size_t row, const TSelectionRows& rows, const TTimeBase& study)
{
    if (!isExtremeRow(row) || rows[row].Object <= 0 || rows[row].Value == kSelectionMissing)
        return {};
    return core::FormatDateTime("ddddd tt", SampleToDateTime(study, rows[row].Object)) + "|";
}
