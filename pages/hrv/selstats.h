#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pages/hrv/basestats.h"

class TComplexList;
struct TTimeBase;

inline constexpr std::size_t SelectionRowCount = 7;
using TSelectionRows = std::array<THrvStatRow, SelectionRowCount>;

// Rows of the extreme intervals; their objects are the positions of those beats.
inline constexpr std::size_t SelectionMaxRrRow = 5;
inline constexpr std::size_t SelectionMinRrRow = 6;

// The selection table is kept on the rhythmogram's own sub-page and on the spectral one, the two
// that show it.
bool SelectionStatsShown(int subPage);

// The rhythmogram selection's figures: duration, mean rate, intervals, mean RR, deviation and the
// extreme intervals, each "—" with object -1 unless the beats `selBegin`..`selEnd` (either order)
// are a selection of at least two beats with an interval that counts. `maxRr` is the profile's
// RR limit in samples (0: 2500).
TSelectionRows UpdateSelectionStats(
    const TComplexList& beats, std::int32_t selBegin, std::int32_t selEnd, std::int32_t maxRr);

// The sub-page whose results follow a new selection: the spectral one always, the others that
// analyse a period only while the period is the rhythmogram fragment; -1 for none.
int SelectionRecomputeSubPage(int subPage, bool fragmentPeriod);

// Where a click on a row takes the page: the beat of an extreme interval, -1 elsewhere.
std::int32_t SelectionRowTarget(std::size_t row, const TSelectionRows& rows);

// The hint of an extreme interval's row: the beat's date and time, then "|"; empty elsewhere.
std::string SelectionRowHint(std::size_t row, const TSelectionRows& rows, const TTimeBase& study);
