#pragma once

#include "dialogs/analysis/profiles/profilegrid.h"
#include "foundation/normitems.h"

// A norm scale shown in a range table (GridSvvrs, GridNotes): one row per grade with its condition,
// upper bound, conclusion text and colour.
struct TNormTableKind
{
    bool FourMsSteps; // bounds stored in 4-ms steps and shown as whole milliseconds
    int Decimals; // of the bounds shown
};
inline constexpr TNormTableKind kSvvrTable { true, 0 };
inline constexpr TNormTableKind kNotesTable { false, 1 };

// Writes the scale's grades (NormGradeCount) into the table.
void LoadNormTable(const NormScale& scale, const TNormTableKind& kind, TProfileGrid& grid);
// Clears the scale and fills it from the rows whose condition cell is filled: bounds from rows 1 to
// 3 (not a number: 0), the texts cut to 127 characters, the colours as they are.
void StoreNormTable(const TProfileGrid& grid, const TNormTableKind& kind, NormScale& scale);
