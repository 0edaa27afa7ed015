/*
 * Computes the variation per RR range over the chosen period and keeps it as grid text and as
 * chart bars. A build first resets everything, then feeds the period's spans in order into one run
 * that gathers into one response, and fillValues converts that response from 4 ms samples to ms.
 * SetShowValues works only from the stored bars, so it can be called again after a build without a
 * new analysis. m_beats is the shared sign that a build found something to analyse.
 */
#include "pages/hrv/shortsegment.h"

#include <algorithm>

#include "core/format.h"
#include "foundation/profile.h"
#include "pages/hrv/hrvcriteria.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

// Widened before the multiplication, so a large sample count cannot overflow 32 bits.
std::string ShortSegMs(std::int32_t samples, bool units)
{
    return core::IntToText(static_cast<long long>(samples) * 4) + (units ? " мс" : "");
}

std::string ShortSegCell(std::int32_t value, const std::string& text)
{
    return value == 0 ? std::string(VkrmMissing) : text;
}

} // namespace

// The count indexes the library's per-range arrays as well as the grid rows, so a profile value
// outside the limits is clamped here for all callers.
std::int32_t VkrRangeCount(const TProfileV27& profile)
{
    return std::clamp(profile.NnRangeCount, 0, VrsMaxRanges);
}

// n ranges are parted by n - 1 bounds. With n = 3, range 0 lies below bound 0, range 1 between
// bounds 0 and 1, and range 2 above bound 1.
std::string VkrRangeText(const TProfileV27& profile, std::int32_t range, bool units)
{
    const std::int32_t n = VkrRangeCount(profile);
    // A split of one range has no bound: its text reads the unused first one.
    const auto bound = [&](std::int32_t k) { return profile.NnBounds[static_cast<std::size_t>(std::max(k, 0))]; };
    if (range <= 0)
        return "ниже " + ShortSegMs(bound(0), units);
    if (range >= n - 1)
        return "выше " + ShortSegMs(bound(n - 2), units);
    return ShortSegMs(bound(range - 1), units) + " - " + ShortSegMs(bound(range), units);
}

std::optional<double> HeadroomMaximum(const std::vector<double>& values, bool showValues)
{
    if (showValues || values.empty())
        return std::nullopt;
    // A fixed maximum of 0 would leave the axis no height: all-zero bars keep the automatic one.
    const double largest = *std::max_element(values.begin(), values.end());
    if (largest <= 0)
        return std::nullopt;
    return largest * 1.04;
}

TShortSegmentPage::TShortSegmentPage(
    TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
{
    resetRows();
}

// Clearing m_beats also makes SetShowValues do nothing until a build succeeds in analysing a span.
void TShortSegmentPage::resetRows()
{
    const std::int32_t n = VkrRangeCount(m_profile);
    m_grid.assign(1, { "№", "Диапазон RR", "ВКРМ", "sdВКР", "n", "prs" });
    for (std::int32_t k = 0; k < n; ++k)
        m_grid.push_back({ core::IntToText(k + 1), VkrRangeText(m_profile, k, true), "", "", "", "" });
    m_periodText.clear();
    m_vkrm.clear();
    m_crit.clear();
    m_perc.clear();
    m_marks = false;
    m_vkrmAxis.reset();
    m_percAxis.reset();
    m_beats = 0;
}

void TShortSegmentPage::BuildShortSegmentPage(bool clear, bool showValues)
{
    resetRows();
    const TRecognize& results = *m_study.Results;
    if (clear || results.Complexes.Count() == 0)
        return;
    m_periodText = m_periods.PeriodText(1);
    TVariabilityRun run(m_library, results, m_profile);
    _vrs_responce_struct response {};
    // The same span object is passed back on each turn, which is how the walk moves on to the next
    // span; it must not be recreated inside the loop.
    TAnalysisSpan span;
    do {
        m_periods.NextAnalysisSpan(span);
        // Only the beats of spans that the run accepted are counted, so a period of refused spans
        // ends as an empty page.
        if (run.RunPeriodSpan(span, response))
            m_beats += span.ComplexCount;
    } while (span.MoreSpans != 0);
    if (m_beats == 0)
        return;
    // A period of too few NN intervals keeps its dashes and draws no bar.
    if (WithholdScantFigures(response, std::int64_t { response.NnCountWord } + 1)) {
        // Starts at row 1 and column 2 to keep the titles, the range numbers and the range texts.
        for (std::size_t row = 1; row < m_grid.size(); ++row)
            for (std::size_t c = 2; c < VkrmGridColumns; ++c)
                m_grid[row][c] = VkrmMissing;
        return;
    }
    fillValues(response);
    SetShowValues(showValues);
}

void TShortSegmentPage::fillValues(const _vrs_responce_struct& r)
{
    const std::int32_t n = VkrRangeCount(m_profile);
    _vrs_criteria_storage criteria {};
    const bool hasCriteria = m_library.VRSPopCriterium(criteria, CriteriaCode(n, CriteriaPeriodCode(m_periods))) != 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // A range with value 0 still gets a bar of 0 although its cell shows a dash, so bar k
        // stays range k.
        m_vkrm.push_back(r.Vkrm[i] * 4.0);
        if (hasCriteria)
            m_crit.push_back({ criteria.Upper[i] * 4.0, criteria.Lower[i] * 4.0 });
        m_perc.push_back(r.Prs[i]);
        auto& row = m_grid[i + 1];
        row[2] = ShortSegCell(r.Vkrm[i], ShortSegMs(r.Vkrm[i], true));
        row[3] = ShortSegCell(r.SdVkr[i], ShortSegMs(r.SdVkr[i], true));
        row[4] = ShortSegCell(r.RangeNn[i], core::IntToText(r.RangeNn[i]));
        row[5] = ShortSegCell(r.Prs[i], core::IntToText(r.Prs[i]) + "%");
    }
}

void TShortSegmentPage::SetShowValues(bool showValues)
{
    if (m_beats == 0)
        return;
    m_marks = showValues;
    // The criterion tops join a copy of the values, because a criterion higher than every bar
    // would otherwise be cut off by the fixed maximum.
    std::vector<double> vkrmAxis = m_vkrm;
    for (const TCriterionBar& bar : m_crit)
        vkrmAxis.push_back(bar.Upper);
    m_vkrmAxis = HeadroomMaximum(vkrmAxis, showValues);
    m_percAxis = HeadroomMaximum(m_perc, showValues);
}
