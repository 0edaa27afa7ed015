#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/hevra/hevra.h"

class IVrsLibrary;
class TResearch;
class TVarPeriods;
struct TProfileV27;

// The short-segment variation sub-page of the HRV page without its widgets: per RR range of the
// profile the variation ВКРМ, its spread, its interval count and share over the chosen period, as
// the rows of the range grid and the bars of the two charts, with the criterion bars and lines of
// the range count and period when the library holds criteria for them.

inline constexpr int VkrmGridColumns = 6;
inline constexpr const char* VkrmMissing = "—";

// The text of RR range k of the profile, its bounds in ms: "ниже 648 мс", "648 мс - 1000 мс",
// "выше 1000 мс"; without units ("ниже 648", "648 - 1000") for the hourly table's header and the
// charts' hints.
std::string VkrRangeText(const TProfileV27& profile, std::int32_t range, bool units);
// The profile's range count, within 0 .. 16.
std::int32_t VkrRangeCount(const TProfileV27& profile);

// A fixed left-axis maximum with 4 % headroom over the largest value; none (the axis finds its
// own) when the marks are shown or there is no value.
std::optional<double> HeadroomMaximum(const std::vector<double>& values, bool showValues);

// One criterion bar: the upper value is its top, the lower one a line across it (ms).
struct TCriterionBar
{
    double Upper = 0;
    double Lower = 0;
};

class TShortSegmentPage
{
public:
    TShortSegmentPage(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods);

    // Refills the sub-page: the range rows always, the values, bars and period only when not
    // clearing and the study has beats. The first span of the period that holds beats starts the
    // analysis and every later one continues it. A period whose NN intervals are too few to stand
    // for it (VrsTooFewNn) shows "—" in every range and no bar.
    void BuildShortSegmentPage(bool clear, bool showValues);
    // "Показать числовые значения": the marks and the axes' maxima follow without asking the
    // library again.
    void SetShowValues(bool showValues);

    // Range grid: row 0 the titles, row k + 1 range k ("№", range, ВКРМ, sdВКР, n, prs).
    const std::vector<std::array<std::string, VkrmGridColumns>>& VkrmGrid() const { return m_grid; }
    // The period grid's row 1: the period's name and times on two lines ("|" between them).
    const std::string& PeriodText() const { return m_periodText; }
    // Bars in range order: ВКРМ in ms, prs in per cent; the criterion bars only when the library
    // holds criteria for the profile's range count and the period (else empty, and no lines).
    const std::vector<double>& VkrmBars() const { return m_vkrm; }
    const std::vector<TCriterionBar>& CritBars() const { return m_crit; }
    const std::vector<double>& PercBars() const { return m_perc; }
    bool MarksVisible() const { return m_marks; }
    std::optional<double> VkrmAxisMaximum() const { return m_vkrmAxis; }
    std::optional<double> PercAxisMaximum() const { return m_percAxis; }
    // The beats of the period's spans that held any.
    std::int64_t BeatCount() const { return m_beats; }

private:
    void resetRows();
    void fillValues(const _vrs_responce_struct& response);

    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    std::vector<std::array<std::string, VkrmGridColumns>> m_grid;
    std::string m_periodText;
    std::vector<double> m_vkrm;
    std::vector<TCriterionBar> m_crit;
    std::vector<double> m_perc;
    bool m_marks = false;
    std::optional<double> m_vkrmAxis;
    std::optional<double> m_percAxis;
    std::int64_t m_beats = 0;
};
