#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/colortable.h"

// The distinct coloured points of a scatter or correlation graph, so that each point is plotted
// once: points in the order they were added, and an ordered set of their keys that refuses a
// point already present (the test is logarithmic in the number of points).
//
// Coordinates are full 32-bit integers: a key packs y and x into 64 bits, so that values of
// high-resolution signals never wrap onto other points.
class TPointCont
{
public:
    // `capacity`: points to reserve room for (0: none).
    explicit TPointCont(int capacity = 0);

    // Adds the point unless it is already present (whatever its colour). True when added.
    bool AddWithColor(std::int32_t x, std::int32_t y, TColor color);
    bool Add(std::int32_t x, std::int32_t y) { return AddWithColor(x, y, clWindow); }

    int Count() const { return static_cast<int>(m_points.size()); }
    // Point i in insertion order; false (outputs untouched) for an index outside 0 .. Count - 1.
    bool GetPoint(int i, std::int32_t& x, std::int32_t& y) const;
    bool GetPointAndColor(int i, std::int32_t& x, std::int32_t& y, TColor& color) const;
    void Clear();

private:
    struct Entry
    {
        std::int32_t x;
        std::int32_t y;
        TColor color;
    };

    static std::uint64_t Key(std::int32_t x, std::int32_t y)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) | static_cast<std::uint32_t>(x);
    }

    std::vector<Entry> m_points;
    std::set<std::uint64_t> m_keys;
};
