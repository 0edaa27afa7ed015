#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "study/hrv/nntrend.h"
#include "study/hrv/variabilityrun.h"
#include "study/recognize/heartrate/heartrate.h"

class IVrsLibrary;
class TResearch;
class TVarPeriods;
struct TProfileV27;

// The time-domain sub-page of the HRV page without its widgets: the 26 rows of the parameter table
// over the chosen period, the NN trend over the whole study, the spans analysed, and what the
// trend's shading, the hints, a click on the table and the arrow keys answer.

inline constexpr int LegacyRowCount = 26;
inline constexpr int LegacySectionRow = 20; // "Все исследование", one cell over both columns
inline constexpr const char* LegacyMissing = "—";

struct TNnTrend
{
    std::int32_t Window = 0; // samples
    std::vector<TNnTrendColumn> Columns; // one per pixel column of the plot
    std::string RightCaption;
};

// The samples one trend column averages: the study's length over the plot's width (a width below 1
// counts as 1, so a box not laid out yet still gives a window), rounded half up to whole seconds;
// 2500 when that rounds to 0.
std::int32_t NnTrendWindow(std::int32_t studyLength, int plotWidth);

// The NN trend over the plot's width. A column covers one window from sample 0 on and is filled
// only when the whole window lies inside the study. An interval counts as NnTrendColumns counts it.
TNnTrend ComputeNnTrend(const TComplexList& beats, const std::vector<TViolate>& singles,
    const std::vector<TViolate>& rhythms, std::int32_t rrLimit, std::int32_t studyLength, int plotWidth);

struct TAnalysedSpan
{
    std::int32_t Start = 0;
    std::int32_t End = 0;
};

class TLegacyView
{
public:
    TLegacyView(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods);

    // Column 0 of the table, and whether a row is one of the key parameters.
    static const std::array<std::string, LegacyRowCount>& RowTitles();
    static bool IsKeyRow(int row);

    // Recomputes the table and the trend for a plot `plotWidth` pixels wide; with `clear`, or
    // without beats, the table is emptied (its header and section rows stay) and only the trend's
    // window is set.
    void FillLegacyView(bool clear, int plotWidth);

    const std::array<std::string, LegacyRowCount>& Values() const { return m_values; }
    // Column 1's objects: positions for the extreme rate and NN rows, -1 elsewhere.
    const std::array<std::int32_t, LegacyRowCount>& Objects() const { return m_objects; }
    const TNnTrend& Trend() const { return m_trend; }
    const std::vector<TAnalysedSpan>& Spans() const { return m_spans; }

    // A daily period or a fragment shades the trend where it analysed nothing.
    bool TrendColumnShade(std::int32_t position) const;
    // The trend's hint at a position and value (ms).
    std::string TrendHint(std::int32_t position, std::int32_t value) const;
    // The table's hint over a row; empty when the row has none.
    std::string GridHint(int row) const;
    // Where a click on a row moves the page; -1 when it does not.
    std::int32_t GridClickTarget(int row) const;
    // The position one trend window before or after `position`; false (nothing to do) while the
    // trend has no columns.
    bool ArrowKeyPosition(std::int32_t position, bool forward, std::int32_t& target) const;

private:
    void clearValues();
    void fillRows(const _vrs_responce_struct& response, std::int64_t total, std::int64_t rateSum, int rateCount,
        const THrExtremes& extremes);
    void fillStudyRows();

    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    std::array<std::string, LegacyRowCount> m_values;
    std::array<std::int32_t, LegacyRowCount> m_objects;
    TNnTrend m_trend;
    std::vector<TAnalysedSpan> m_spans;
};
