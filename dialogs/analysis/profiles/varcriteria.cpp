/*
 * Carries the variability settings between a profile record and the state of a dialog page, and
 * edits the age categories held in the record. Loading fills the range grid first, derives the two
 * standard-split checks from its cells, then names the categories and shows the norms of the
 * selected one. Storing reads the grids back, but takes norms for the selected category alone, so
 * edits to them must be stored before the selection changes. The number of categories is worked
 * out from the age bounds on each use.
 */
#include "dialogs/analysis/profiles/varcriteria.h"

#include <algorithm>

#include "dialogs/analysis/profiles/criteriavalues.h"
#include "dialogs/analysis/profiles/normtable.h"
#include "foundation/normitems.h"

namespace {

constexpr int kMaxBounds = 15;
constexpr int kMaxAgeBounds = 9;

// GridSplits as the record holds it: weights while the weight cells are filled, bounds where the
// bound cells are.
struct TSplitRows
{
    int32_t Count = 0;
    std::array<int32_t, 15> Bounds {};
    std::array<int32_t, 16> Weights {};
};

// Reading stops at the first row with an empty weight cell, so rows below a gap are dropped.
// Entries past Count stay 0.
TSplitRows readSplits(const TProfileGrid& grid)
{
    TSplitRows rows;
    for (int row = 1; row <= grid.LastRow() && !grid.Text(3, row).empty(); ++row) {
        rows.Weights[static_cast<std::size_t>(row - 1)] = TruncatedHundredths(CellValue(grid.Text(3, row)));
        // A sixteenth range has a weight but no slot in Bounds, hence the row limit. The integer
        // division drops the remainder: 572 and 575 ms both give 143 steps.
        if (!grid.Text(2, row).empty() && row <= kMaxBounds)
            rows.Bounds[static_cast<std::size_t>(row - 1)] = TruncatedInt(CellValue(grid.Text(2, row))) / 4;
        ++rows.Count;
    }
    return rows;
}

void fillSplits(TProfileGrid& grid, int count, const int32_t* bounds, const int32_t* weights)
{
    std::vector<TRangeRow> ranges(static_cast<std::size_t>(std::clamp(count, 0, kMaxBounds + 1)));
    // The last range has no upper bound (the standard splits hold one bound fewer than weights).
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The last row never reads bounds[i], so eight weights need bounds 0 to 6 alone. A bound
        // of 143 steps becomes 572 ms, and a weight of 304 becomes 3.04.
        ranges[i].Upper = i + 1 < ranges.size() ? static_cast<double>(bounds[i]) * 4 : 0;
        ranges[i].Other = DecimalText(weights[i] * 0.01, 2);
    }
    FillRangeTable(grid, ranges, 0);
}

bool holds(const TSplitRows& rows, const TStandardSplit& split)
{
    // The count is compared first so that a longer table with the same beginning does not match. A
    // bound typed in the last row has no effect, since split.Bounds is one entry shorter than the
    // weights.
    if (rows.Count != static_cast<int32_t>(split.Weights.size()))
        return false;
    return std::equal(split.Weights.begin(), split.Weights.end(), rows.Weights.begin())
        && std::equal(split.Bounds.begin(), split.Bounds.end(), rows.Bounds.begin());
}

std::string years(int value)
{
    return std::to_string(value) + " лет";
}

} // namespace

const TStandardSplit& StandardSplit8()
{
    static const TStandardSplit split { { 143, 162, 181, 200, 218, 237, 256 },
        { 304, 275, 233, 188, 156, 134, 115, 100 } };
    return split;
}

const TStandardSplit& StandardSplit3()
{
    static const TStandardSplit split { { 162, 250 }, { 300, 150, 100 } };
    return split;
}

void LoadVarCriteria(const TProfileV27& profile, TVarCriteriaPage& page)
{
    page.VrsLen = profile.VrsLength;
    page.VrsMin = profile.VrsMinLength;
    page.CheckPersonal = profile.PersonalWeights != 0;
    fillSplits(page.GridSplits, profile.NnRangeCount, profile.NnBounds.data(), profile.NnWeights.data());
    // Must follow fillSplits, because the checks are derived from the grid's cells and not from
    // the record.
    UpdateStandardSplitChecks(page);

    const int previous = page.AgeIndex;
    page.Ages.clear();
    const int bounds = AgeBoundCount(profile);
    // Bounds 30 and 50 give three lines: below 30, from 30 to 50, above 50. Without bounds the
    // loop does not run and the list stays empty.
    for (int i = 0; bounds > 0 && i <= bounds; ++i) {
        const int lower = i > 0 ? profile.AgeBounds[static_cast<std::size_t>(i - 1)] : 0;
        const int upper = i < bounds ? profile.AgeBounds[static_cast<std::size_t>(i)] : 0;
        if (i == 0)
            page.Ages.push_back("Младше " + years(upper));
        else if (i == bounds)
            page.Ages.push_back("Старше " + years(lower));
        else
            page.Ages.push_back("От " + std::to_string(lower) + " до " + years(upper));
    }
    if (page.Ages.empty())
        page.AgeIndex = -1;
    else
        page.AgeIndex = previous >= 0 && previous < static_cast<int>(page.Ages.size()) ? previous : 0;
    ShowAgeCategory(profile, page);
}

void StoreVarCriteria(const TVarCriteriaPage& page, TProfileV27& profile)
{
    profile.VrsLength = TruncatedInt(page.VrsLen);
    profile.VrsMinLength = TruncatedInt(page.VrsMin);
    profile.PersonalWeights = page.CheckPersonal ? 1 : 0;
    const TSplitRows rows = readSplits(page.GridSplits);
    profile.NnRangeCount = rows.Count;
    // Both arrays are replaced whole, so entries of ranges removed from the grid become 0 in the
    // record.
    profile.NnBounds = rows.Bounds;
    profile.NnWeights = rows.Weights;
    if (page.AgeIndex >= 0 && page.AgeIndex < static_cast<int>(profile.SvvrNorms.size()))
        StoreNormTable(page.GridSvvrs, kSvvrTable, profile.SvvrNorms[static_cast<std::size_t>(page.AgeIndex)]);
}

void UpdateStandardSplitChecks(TVarCriteriaPage& page)
{
    const TSplitRows rows = readSplits(page.GridSplits);
    page.CheckStd8 = holds(rows, StandardSplit8());
    page.CheckStd3 = holds(rows, StandardSplit3());
}

void ApplyStandardSplit(TVarCriteriaPage& page, bool eightRanges)
{
    page.CheckStd8 = eightRanges;
    page.CheckStd3 = !eightRanges;
    const TStandardSplit& split = eightRanges ? StandardSplit8() : StandardSplit3();
    fillSplits(page.GridSplits, static_cast<int>(split.Weights.size()), split.Bounds.data(), split.Weights.data());
}

void ShowAgeCategory(const TProfileV27& profile, TVarCriteriaPage& page)
{
    // Clearing comes before the index check, so the grid is empty when no category is selected.
    // Cell edits that were not stored are lost here.
    page.GridSvvrs.ClearDataRows();
    if (page.AgeIndex < 0 || page.AgeIndex >= static_cast<int>(profile.SvvrNorms.size()))
        return;
    LoadNormTable(profile.SvvrNorms[static_cast<std::size_t>(page.AgeIndex)], kSvvrTable, page.GridSvvrs);
}

int AgeBoundCount(const TProfileV27& profile)
{
    if (profile.AgeBounds[0] == 0)
        return 0;
    return AgeCategoryCount(profile.AgeBounds) - 1;
}

int LastAgeBound(const TProfileV27& profile)
{
    const int count = AgeBoundCount(profile);
    return count > 0 ? profile.AgeBounds[static_cast<std::size_t>(count - 1)] : 0;
}

bool CanAddAgeCategory(const TProfileV27& profile)
{
    return AgeBoundCount(profile) < kMaxAgeBounds;
}

bool AddAgeCategory(TProfileV27& profile, int newAge)
{
    // The strict comparison keeps the bounds ascending. Without bounds the last one counts as 0,
    // so the new age must be positive and cannot be mistaken for an unused entry.
    if (!CanAddAgeCategory(profile) || newAge <= LastAgeBound(profile))
        return false;
    profile.AgeBounds[static_cast<std::size_t>(AgeBoundCount(profile))] = newAge;
    return true;
}

void DeleteLastAgeCategory(TProfileV27& profile)
{
    const int count = AgeBoundCount(profile);
    if (count == 0)
        return;
    profile.AgeBounds[static_cast<std::size_t>(count - 1)] = 0;
    // There is one category more than bounds. With bounds 30 and 50 the count is 2, so bound 1 is
    // zeroed and norms entry 2, the range above 50, is reset.
    profile.SvvrNorms[static_cast<std::size_t>(count)] = NormScale();
}
