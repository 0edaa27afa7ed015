#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/violate.h"

class TComplexList;
class TViolateLists;

// One row of the HRV page's small statistics tables: a caption, a value and the object the row
// stands for (a base-rhythm kind, a sample position; -1 for none).
struct THrvStatRow
{
    std::string Caption;
    std::string Value;
    std::int32_t Object = -1;

    bool operator==(const THrvStatRow&) const = default;
};

// Kind of the closing row: the time that no base-rhythm segment covers.
inline constexpr std::int32_t UndefinedRhythmKind = 14;

// The base-rhythm table: the rows that the grid shows, padded with empty rows (object -1) to the
// rows visible in the grid, and whether the rows need a scroll bar.
struct TBaseRhythmTable
{
    std::vector<THrvStatRow> Rows;
    bool ScrollBar = false;
};

// The share of the study each base-rhythm kind takes, one row per kind present in kind order
// (kinds outside 0-13 count with 13), then "Неопределенный ритм" for what the kinds leave of the
// study when that exceeds 0.01 %. Shares below 1 % read "<1%", the others are rounded half up.
// No beats or no study length leave only the empty rows. The page refreshes its selection table
// before this one.
TBaseRhythmTable UpdateBaseRhythmStats(
    std::span<const TViolate> segments, std::int32_t complexCount, std::int32_t studyLength, int visibleRows);

// Where a click on the row of `kind` takes the page from `position`; -1 when nowhere.
// Kinds 0-13 step to the next segment of that kind after the segment at the position, wrapping
// to the first one before it. Kind 14 steps through the starts of the stretches between segments
// (the first beat after the previous segment, when a beat lies between it and the next one, and
// the first beat after the last segment unless that is the last beat), wrapping to the first.
std::int32_t BaseRhythmRowTarget(
    std::int32_t kind, std::int32_t position, const TViolateLists& violates, const TComplexList& beats);

// The status-bar hint of a row (empty for the undefined rhythm and the empty rows).
std::string BaseRhythmRowHint(std::int32_t object);
