#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/colortable.h"
#include "outside/hevra/hevra.h"
#include "study/hrv/analysisspan.h"

class IVrsLibrary;
class TResearch;
struct TProfileV27;

// The summary table of the short-segment variation: ВКРМ per RR range (at most eight) and the
// weighted mean СВВР of the whole study, the night hours, the morning hours and every hour of the
// recording, through the variability library. The form prints what it answers. A period or hour
// whose NN intervals are too few to stand for it (VrsTooFewNn) shows "—" throughout; the whole study
// is one analysis of the whole recording, as on the HRV page, whatever its hours show.

inline constexpr int VkrmColumnCount = 8;
inline constexpr std::int32_t VkrmHour = 900000; // samples
inline constexpr const char* VkrmDash = "—";
// Hour rows on the first page and on every further one.
inline constexpr int VkrmFirstPageHours = 35;
inline constexpr int VkrmPageHours = 42;

struct TVkrmRow
{
    std::string Name; // the period's name; empty on hour rows
    std::string Time; // "hh:nn:ss-hh:nn:ss"
    std::array<std::string, VkrmColumnCount> Vkrm;
    std::array<std::string, VkrmColumnCount> Count; // "n" (period rows only)
    std::string Svvr = VkrmDash;
    std::int64_t Beats = 0; // analysed
    // Its NN intervals were too few to stand for it (VrsTooFewNn): every cell stays "—".
    bool Withheld = false;
};

// The ranges of the table: the profile's when it has at most eight, else the standard eight.
TVrsRangeTable VkrmRanges(const TProfileV27& profile);
// The eight column captions: "< above", "below-above", "> below" (ms), "—" past the ranges. A
// single range has no caption.
std::array<std::string, VkrmColumnCount> VkrmRangeCaptions(const TVrsRangeTable& ranges);
// The background of hour row `row` (1-based): the grey and white alternation, which after the
// first page's last row starts again with the next page.
TColor VkrmHourFill(int row);

class TVkrmReportModel
{
public:
    explicit TVkrmReportModel(IVrsLibrary& library);

    void Build(const TResearch& study, const TProfileV27& profile);

    const TVrsRangeTable& Ranges() const { return m_ranges; }
    const std::array<std::string, VkrmColumnCount>& Captions() const { return m_captions; }
    // The whole study, the night hours and the morning hours.
    const std::vector<TVkrmRow>& PeriodRows() const { return m_periods; }
    // One per begun hour from the study's start to the last beat's end.
    const std::vector<TVkrmRow>& HourRows() const { return m_hours; }
    // The closing line follows hour row `row` (1-based).
    bool ClosesAfterHour(int row) const;

private:
    TVkrmRow RunHrvPeriod(
        const TResearch& study, const TProfileV27& profile, std::span<const TAnalysisSpan> windows, bool counts);

    IVrsLibrary& m_library;
    TVrsRangeTable m_ranges;
    std::array<std::string, VkrmColumnCount> m_captions;
    std::vector<TVkrmRow> m_periods;
    std::vector<TVkrmRow> m_hours;
};
