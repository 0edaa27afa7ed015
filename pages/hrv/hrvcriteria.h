#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "study/hrv/hrvperiods.h"

class IVrsLibrary;
class TResearch;
class TVarPeriods;
struct TProfileV27;

// The criteria of reduced heart-rate variability of the HRV page, without their grid: how many of
// the library's criteria the whole recording, the night and the morning meet, each asked with both
// standard range splits, and the texts of the criteria grid.

inline constexpr int CriteriaRowCount = 5; // the title row and rows 1 to 4

// The period of the criteria the page's analysis period stands for: an extra interval and every
// period but the night and the morning count as the whole recording.
int CriteriaPeriodCode(const TVarPeriods& periods);

class TReducedHrvCriteria
{
public:
    TReducedHrvCriteria(TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods);

    // Asks the library over the whole recording, the night and the morning, in that order, and
    // rewrites the rows. Without beats the rows keep the period names only and nothing is asked.
    void FillReducedHrvCriteria();

    // Row 0 is the grid's title; rows 1 to 3 the periods, row 4 the total.
    const std::array<std::string, CriteriaRowCount>& Rows() const { return m_rows; }
    // False without beats: the grid is shown disabled.
    bool Enabled() const { return m_enabled; }
    // The criteria met by the whole recording, the night and the morning; none for a period whose
    // criteria could not be judged.
    const std::array<std::optional<int>, 3>& Counts() const { return m_counts; }

private:
    TResearch& m_study;
    const TProfileV27& m_profile;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    std::array<std::string, CriteriaRowCount> m_rows;
    std::array<std::optional<int>, 3> m_counts {};
    bool m_enabled = false;
};
