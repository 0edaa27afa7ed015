/*
 * Tells which edge of a caliper rectangle lies under a point and which cursor number belongs to
 * each part.
 */
#include "render/strip/caliperhit.h"

#include <algorithm>
#include <cstdlib>

namespace render {

int CaliperEdgeAt(int x, int y, int x1, int y1, int x2, int y2)
{
    // min and max let the two corners come in either order.
    const bool inX = std::min(x1, x2) <= x && x <= std::max(x1, x2);
    const bool inY = std::min(y1, y2) <= y && y <= std::max(y1, y2);
    const struct
    {
        int edge;
        bool possible;
        long long distance;
    } candidates[] = {
        { 1, inY, std::llabs(static_cast<long long>(x) - x1) },
        { 2, inX, std::llabs(static_cast<long long>(y) - y1) },
        { 3, inY, std::llabs(static_cast<long long>(x) - x2) },
        { 4, inX, std::llabs(static_cast<long long>(y) - y2) },
    };
    int best = 0;
    long long bestDistance = 0;
    for (const auto& c : candidates) {
        // The strict comparison keeps the earlier edge on a tie: between x1 = 10 and x2 = 12 a
        // point at x = 11 gives edge 1 when the horizontal edges are farther.
        if (c.possible && (best == 0 || c.distance < bestDistance)) {
            best = c.edge;
            bestDistance = c.distance;
        }
    }
    return best != 0 && bestDistance < 4 ? best : 0;
}

int CaliperCursor(int part)
{
    switch (part) {
    case 1:
    case 3:
        return 2;
    case 2:
    case 4:
        return 1;
    case 5:
        return 3;
    default:
        return 0;
    }
}

} // namespace render
