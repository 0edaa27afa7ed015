#pragma once

#include <array>

// The counts of a page header over a grid of thumbnails (the complexes and violations pages) laid
// out from the right edge of a header `width` wide: the selected count 6 pixels from the edge with
// its title before it, the total 16 pixels further left with its title before it. In: the widths
// of the total's title and number and of the selected count's title and number; out: their lefts
// in the same order.
std::array<int, 4> HeaderCountLefts(int width, const std::array<int, 4>& widths);
