#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"
#include "study/hrv/analysisspan.h"

class IVrsLibrary;
class TResearch;
class TTrendDesc;
struct TProfileV27;

// The numbers of the time-domain variability page: the NN trend of the study, the classic
// time-domain parameters of the whole study, the night hours and the morning hours through the
// variability library, the short-segment variation bars of the three periods, the day and night
// heart rates and the count of reduced-variability criteria met. The form prints what it answers.
// A period whose NN intervals are too few to stand for it (VrsTooFewNn) shows no figure and draws
// no bar.

inline constexpr int LegacyPeriodCount = 3; // whole study, night hours, morning hours
inline constexpr int LegacyCellRows = 15;
inline constexpr const char* LegacyDash = "—";
inline constexpr int LegacyTrendTop = 1900; // ms, the trend's fixed scale
inline constexpr int LegacyTrendColor = 19; // colour-table entry of the trend

// The row titles of the parameter table, in print order.
extern const std::array<const char*, LegacyCellRows> LegacyRowTitles;

// The bars of one chart series: one value per bar in bar order, a null bar where none.
using TLegacyBars = std::vector<std::optional<double>>;

struct TLegacyBarSeries
{
    TLegacyBars Vkr; // ВКРМ of the range, ms
    TLegacyBars Lower; // the criteria's lower limit, ms
    TLegacyBars Upper; // and upper limit
    TLegacyBars Prs; // the range's share of the intervals, per cent
};

// The label of the bar charts' bottom axis at `value` for `ranges` ranges a group: "<" before a
// group, the bounds (ms) between its bars, ">" after it.
std::string LegacyAxisLabel(double value, int ranges, const TProfileV27& profile);

class TLegacyReportModel
{
public:
    explicit TLegacyReportModel(IVrsLibrary& library);
    ~TLegacyReportModel();

    void Build(const TResearch& study, const TProfileV27& profile);

    // The trend of NN intervals: one slice of the trend-page averaging per value, mean, minimum
    // and maximum of the slice's NN intervals in ms; a slice that ends past the study stays 0.
    static void BuildNNTrend(const TResearch& study, const TProfileV27& profile, TTrendDesc& trend);

    // The windows of a period: 0 the whole study, 1 the night hours and 2 the morning hours of
    // every day of the recording.
    static std::vector<TAnalysisSpan> WindowRange(const TResearch& study, int period);
    // The window the criteria of a period are asked over (criteria code 3 whole, 1 night, 2
    // morning): the period's first window.
    static TAnalysisSpan CriterionWindow(const TResearch& study, int code);

    const TTrendDesc& Trend() const { return *m_trend; }
    TTrendDesc& Trend() { return *m_trend; }
    const std::array<std::string, LegacyPeriodCount>& PeriodTitles() const { return m_titles; }
    // Cells of period p, in the order of LegacyRowTitles.
    const std::array<std::array<std::string, LegacyCellRows>, LegacyPeriodCount>& Cells() const { return m_cells; }
    const std::array<_vrs_responce_struct, LegacyPeriodCount>& Responses() const { return m_responses; }
    const TLegacyBarSeries& Bars() const { return m_bars; }
    int RangeCount() const { return m_ranges; }
    const std::string& HrtDayNightLabel() const { return m_dayNight; }
    const std::string& CircadeIndexLabel() const { return m_circadian; }
    const std::string& SleepTimeLabel() const { return m_sleep; }
    const std::string& CriteryLabel() const { return m_criteria; }

private:
    void RunHrvPeriod(const TResearch& study, const TProfileV27& profile, int period);
    void addBars(const _vrs_responce_struct& response, int period);
    void fillCells(int period);
    void dayNightRates(const TResearch& study, const TProfileV27& profile);
    std::string CriteriaText(const TResearch& study, const TProfileV27& profile);

    IVrsLibrary& m_library;
    std::unique_ptr<TTrendDesc> m_trend;
    std::array<std::string, LegacyPeriodCount> m_titles;
    std::array<std::array<std::string, LegacyCellRows>, LegacyPeriodCount> m_cells;
    std::array<_vrs_responce_struct, LegacyPeriodCount> m_responses {};
    std::array<bool, LegacyPeriodCount> m_withheld {}; // too few NN intervals (VrsTooFewNn)
    _vrs_criteria_storage m_storage {}; // kept over the periods, as the library fills it
    TLegacyBarSeries m_bars;
    int m_ranges = 0;
    std::string m_dayNight;
    std::string m_circadian;
    std::string m_sleep;
    std::string m_criteria;
};
