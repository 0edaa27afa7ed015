/*
 * Stores points in a vector for access by index and their packed keys in a set that detects
 * duplicates.
 */
#include "render/pointlist.h"

TPointCont::TPointCont(int capacity)
{
    if (capacity > 0)
        m_points.reserve(static_cast<size_t>(capacity));
}

bool TPointCont::AddWithColor(std::int32_t x, std::int32_t y, TColor color)
{
    // The first colour wins: a repeated position is refused before its colour is looked at.
    if (!m_keys.insert(Key(x, y)).second)
        return false;
    m_points.push_back({ x, y, color });
    return true;
}

bool TPointCont::GetPoint(int i, std::int32_t& x, std::int32_t& y) const
{
    if (i < 0 || i >= Count())
        return false;
    x = m_points[static_cast<size_t>(i)].x;
    y = m_points[static_cast<size_t>(i)].y;
    return true;
}

bool TPointCont::GetPointAndColor(int i, std::int32_t& x, std::int32_t& y, TColor& color) const
{
    if (!GetPoint(i, x, y))
        return false;
    color = m_points[static_cast<size_t>(i)].color;
    return true;
}

// Both containers must be emptied together, or old keys would refuse points no longer stored.
void TPointCont::Clear()
{
    m_points.clear();
    m_keys.clear();
}
