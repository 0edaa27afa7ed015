#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside/rhythm/beats.h"

namespace rhythm {

// Which of the isolated ventricular beats (`singles`, indices into `beats`, ascending) come from a
// parasystolic focus: a focus that fires on its own clock, whatever the sinus rhythm does.
// Eight such beats in a row, with no gap in the beats between them, show it together:
//  - every interval between two of them is a whole multiple (1-6) of one cycle of at least
//    600 ms, within 8 % of the cycle, and at least two different multiples occur (so that the
//    fixed pattern of a bigeminy or trigeminy does not count);
//  - their coupling intervals to the beat before them wander by at least a fifth of their median
//    (extrasystoles triggered by the beat before keep a nearly fixed coupling).
// Returns one flag per entry of `singles`.
std::vector<std::uint8_t> FindParasystole(const std::vector<Beat>& beats, const std::vector<std::size_t>& singles);

} // namespace rhythm
