/*
 * Copies a graded norm scale into a range table and back. Both directions use the same table kind,
 * so bounds kept in 4-ms steps are multiplied by 4 for display and divided by 4 on storing.
 */
#include "dialogs/analysis/profiles/normtable.h"

#include <cmath>
#include <vector>

#include "dialogs/analysis/profiles/criteriavalues.h"

void LoadNormTable(const NormScale& scale, const TNormTableKind& kind, TProfileGrid& grid)
{
    std::vector<TRangeRow> grades(static_cast<std::size_t>(NormGradeCount(scale)));
    for (std::size_t k = 0; k < grades.size(); ++k) {
        // A grade beyond the thresholds keeps its default upper bound.
        if (k < scale.Thresholds.size()) {
            const double bound = scale.Thresholds[k];
            grades[k].Upper = kind.FourMsSteps ? static_cast<double>(TruncatedInt(bound)) * 4 : bound;
        }
        grades[k].Other = scale.GradeText(static_cast<int>(k));
        grades[k].Color = scale.Colors[k];
    }
    FillRangeTable(grid, grades, kind.Decimals);
}

void StoreNormTable(const TProfileGrid& grid, const TNormTableKind& kind, NormScale& scale)
{
    scale = NormScale();
    // Reading stops at the first empty condition cell, so filled rows below a gap are not stored.
    for (int row = 1; row <= grid.LastRow() && row <= 4 && !grid.Text(0, row).empty(); ++row) {
        const auto k = static_cast<std::size_t>(row - 1);
        if (k < scale.Thresholds.size()) {
            const double bound = CellValue(grid.Text(1, row));
            // A typed 803 ms is stored as 200 steps and shows as 800.
            scale.Thresholds[k]
                = kind.FourMsSteps ? static_cast<float>(TruncatedInt(bound) / 4) : static_cast<float>(bound);
        }
        scale.SetGradeText(row - 1, grid.Text(2, row));
        scale.Colors[k] = grid.Color(3, row);
    }
}
