#include "widgets/pagepieces/headercounts.h"

std::array<int, 4> HeaderCountLefts(int width, const std::array<int, 4>& widths)
{
    std::array<int, 4> lefts {};
    lefts[3] = width - widths[3] - 6;
    lefts[2] = lefts[3] - widths[2];
    lefts[1] = lefts[2] - 16 - widths[1];
    lefts[0] = lefts[1] - widths[0];
    return lefts;
}
