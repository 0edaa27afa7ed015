#pragma once

#include <cstdint>

// The caliper rules shared by the ECG strip and the averaged-complex painters, whose calipers are
// the same rectangle between two screen points (x1, y1) and (x2, y2).
namespace render {

// One end of the strip's caliper: a sample index and a sample value, so that it follows the signal.
struct TCaliperPoint
{
    std::int32_t Sample = 0;
    std::int32_t Value = 0;
    bool operator==(const TCaliperPoint&) const = default;
};

// The edge under (x, y): 1 the vertical edge through x1, 2 the horizontal edge through y1, 3 the
// vertical edge through x2, 4 the horizontal edge through y2. An edge counts while the point lies
// within the rectangle's span along it; the nearest counting edge wins when it is less than 4
// pixels away (a tie goes to the lower number); 0 none. Distances are taken in 64 bits, so far-off
// points never overflow.
int CaliperEdgeAt(int x, int y, int x1, int y1, int x2, int y2);

// The cursor over a caliper part (CaliperEdgeAt's numbers, 5 the label box): 2 over a vertical
// edge (1, 3), 1 over a horizontal edge (2, 4), 3 over the label box, 0 otherwise.
int CaliperCursor(int part);

} // namespace render
