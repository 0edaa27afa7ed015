#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/violations/viokinds.h"
#include "render/trend/trendpicture.h"

class TResearch;

namespace vio {

// The averaging choices of the trends (the items of the page's averaging box).
enum TMeanChoice : int
{
    MeanOneMinute = 0,
    MeanTwoMinutes = 1,
    MeanAutomatic = 2,
    MeanCustom = 3,
};

// The plot width of a trend row: the row's column width less the painter's header height and the
// 6 pixels of the frame, one trend point per pixel. At least 1: a view narrower than the header
// still gets one point per series (and no division by a width of 0 or less).
int TrendPlotWidth(int columnWidth, int headerHeight);

// Samples per trend point: 15000 for one minute, 30000 for two, the study length per plot pixel
// rounded to whole seconds (2500 when that is 0) for automatic averaging, the custom seconds x 250,
// and 250 for any other choice.
std::int32_t TrendStep(int meanIndex, int customSeconds, std::int64_t studyLength, int plotWidth);

// Points of every series: the plot width for automatic averaging (no scrolling), otherwise the
// study length divided by the step, rounded up.
int TrendPointCount(int meanIndex, std::int64_t studyLength, std::int32_t step, int plotWidth);

// The scroll position carried over to a trend of `count` points: old position x count div old
// maximum (in 64 bits), at most count - plotWidth, never below 0; 0 when the old maximum is 0.
int CarriedScroll(int oldPosition, int oldMaximum, int count, int plotWidth);

// The step that a click or an arrow key covers on a series of `count` points over the study:
// the study length per point rounded to whole seconds, 2500 when that is 0.
std::int32_t SeriesStep(std::int64_t studyLength, int count);

} // namespace vio

// The trends of the violations page without a widget: series 0 the heart rate, series k (1..19)
// the events of kind k - 1, one value per trend point, their totals, the rows the trend grid shows
// and the moves of a click. The study belongs to the caller and outlives the object; the series
// belong to this object and are handed to the trend painter to draw. User-interface thread only.
class TVioTrends
{
public:
    explicit TVioTrends(TResearch& study);

    // Recomputes every series for an averaging choice and a plot width:
    // - every series gets N = vio::TrendPointCount points of s = vio::TrendStep samples, all 0;
    // - with complexes, point b (ending at (b + 1) x s) gets the mean of 15000 div RR over the
    //   complexes before its end whose RR pair holds no artefact and whose rate is above 19, and one
    //   count per event of a kind whose middle lies before its end; each event also counts in its
    //   kind's total. Total 0 is the mean heart rate from sample 0 to the end of the last complex.
    // - rows: the series with a non-zero total, in series order.
    void Build(int meanIndex, int customSeconds, int plotWidth);

    int PointCount() const { return m_count; }
    std::int32_t Step() const { return m_step; }
    std::int64_t StudyLength() const;
    bool HasComplexes() const;

    TTrendDesc& Series(int series) { return *m_series[static_cast<std::size_t>(series)]; }
    const TTrendDesc& Series(int series) const { return *m_series[static_cast<std::size_t>(series)]; }
    int Total(int series) const;
    // The series of the trend grid's rows 1, 2, ...: those with a non-zero total.
    const std::vector<int>& RowSeries() const { return m_rows; }

    // Rows kept at the top of the grid: 2 (the heading row and the heart rate) when the heart rate
    // is to stay in place and there is a row below it, else 1.
    static int FixedRows(bool fixHeartRate, int rowCount);

    // The row captions: "Частота сердечных сокращений" or the kind's long name on the left;
    // "Средняя ЧСС: %d уд/мин" (the study's mean heart rate, total 0) or "Всего: %d" (the series'
    // total) on the right.
    std::string LeftCaption(int series) const;
    std::string RightCaption(int series) const;

    // Where a click at `clicked` on a series moves the position: for the kinds 0-15 the middle of
    // the first event of the series' type found (as TViolateLists::FindViolate finds events) at a
    // sample from `clicked` up to, not including, clicked + SeriesStep; otherwise, and when none is
    // found, `clicked`.
    std::int32_t ClickTarget(int series, std::int32_t clicked) const;

    // The status-line hint at a sample of a series: the pointer's moment (TVioModel::PointerHint's
    // text), then "     Значение: %d уд/мин" for the heart rate, or "     Событий в интервале: %d"
    // for an event series when a value was hit.
    static std::string HintSuffix(int series, int value, bool hit);

private:
    TResearch& m_study;
    std::array<std::unique_ptr<TTrendDesc>, vio::kSeriesCount> m_series;
    std::array<int, vio::kSeriesCount> m_totals {};
    std::vector<int> m_rows;
    int m_count = 0;
    std::int32_t m_step = 250;
};
