/*
 * Holds the state of the trends grid: the kind in each row, the number of fixed rows, the current
 * row and the first scrolled row. Fill and SetFixed finish in clampRows, which bounds the fixed
 * count first because the current and top rows are then clamped against it. RowAt takes its row
 * positions from Shown, so hit testing follows the same layout that Shown hands out for painting.
 */
#include "pages/trends/trendgrid.h"

#include <algorithm>

#include "render/trend/trendkinds.h"

TTrendGrid::TTrendGrid()
    : m_objects(kDefaultRows, -1)
{
}

int TTrendGrid::Object(int row) const
{
    return row >= 0 && row < RowCount() ? m_objects[static_cast<std::size_t>(row)] : -1;
}

bool TTrendGrid::Selectable(int row) const
{
    const int kind = Object(row);
    return row > 0 && kind >= 0 && kind < TrendKindCount;
}

int TTrendGrid::FindRow(int object) const
{
    for (int row = 1; row < RowCount(); ++row)
        if (m_objects[static_cast<std::size_t>(row)] == object)
            return row;
    return -1;
}

void TTrendGrid::Fill(const std::vector<int>& kinds, int emptyRows)
{
    // Row 0 holds -1 whatever is passed in, and `emptyRows` counts it: 15 gives 15 rows in total,
    // and the minimum of 2 leaves one row below row 0.
    m_objects.assign(1, -1);
    if (kinds.empty())
        m_objects.resize(static_cast<std::size_t>(std::max(emptyRows, 2)), -1);
    else
        m_objects.insert(m_objects.end(), kinds.begin(), kinds.end());
    clampRows();
}

bool TTrendGrid::SetFixed(bool fix)
{
    const int row = m_row;
    // More than 2 rows are needed so that a scrolled row remains: 3 rows can have 2 fixed, 2 rows
    // keep 1.
    m_fixed = fix && RowCount() > 2 ? 2 : 1;
    clampRows();
    return m_row != row;
}

bool TTrendGrid::FixClicked(bool fix)
{
    m_fixed = fix && RowCount() > 2 ? 2 : 1;
    SetTopRow(m_top);
    if (m_row >= m_fixed || m_row >= RowCount() - 1)
        return false;
    ++m_row;
    return true;
}

void TTrendGrid::SetRow(int row)
{
    // std::clamp requires its low bound not to exceed the high one, hence the cut to the last row.
    m_row = std::clamp(row, std::min(m_fixed, RowCount() - 1), RowCount() - 1);
}

void TTrendGrid::SetRowHeight(int height)
{
    m_rowHeight = std::max(height, 1);
}

void TTrendGrid::SetTopRow(int row)
{
    m_top = std::clamp(row, std::min(m_fixed, RowCount() - 1), std::max(RowCount() - 1, m_fixed));
}

void TTrendGrid::clampRows()
{
    m_fixed = std::min(m_fixed, std::max(RowCount() - 1, 1));
    SetRow(m_row);
    SetTopRow(m_top);
}

std::vector<TTrendGrid::TShownRow> TTrendGrid::Shown(int height) const
{
    std::vector<TShownRow> shown;
    int y = 0;
    for (int row = 0; row < m_fixed && row < RowCount(); ++row) {
        shown.push_back({ row, y });
        y += HeightOf(row);
    }
    // A row that starts inside the view is included even if its lower part is cut off: with one
    // fixed row, rows of 90 and a height of 200, the tops are 0, 1, 91 and 181.
    for (int row = std::max(m_top, m_fixed); row < RowCount() && y < height; ++row) {
        shown.push_back({ row, y });
        y += HeightOf(row);
    }
    return shown;
}

int TTrendGrid::RowAt(int y, int height) const
{
    for (const TShownRow& shown : Shown(height))
        if (y >= shown.Top && y < shown.Top + HeightOf(shown.Row))
            return shown.Row;
    return -1;
}

void TTrendGrid::ScrollIntoView(int row, int height)
{
    if (row < m_fixed)
        return;
    if (row < m_top) {
        SetTopRow(row);
        return;
    }
    int fixedHeight = 0;
    for (int r = 0; r < m_fixed; ++r)
        fixedHeight += HeightOf(r);
    // Counts whole rows only: a height of 200 with one fixed row and rows of 90 gives 199 / 90 =
    // 2, so bringing row 5 up from below makes row 4 the top. The minimum of 1 makes the row
    // itself the top when the view is lower than one row.
    const int fit = std::max((height - fixedHeight) / std::max(m_rowHeight, 1), 1);
    if (row >= m_top + fit)
        SetTopRow(row - fit + 1);
}
