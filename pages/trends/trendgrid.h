#pragma once

#include <vector>

// The rows of the trends page's grid without the widget: one trend kind per row (-1 for an empty
// row), row 0 a fixed row 1 pixel high, optionally a second fixed row (the heart-rate trend
// that stays in place), the current row, and the first scrolled row shown.
class TTrendGrid
{
public:
    static constexpr int kDefaultRows = 15;
    static constexpr int kDefaultRowHeight = 90;

    TTrendGrid();

    int RowCount() const { return static_cast<int>(m_objects.size()); }
    int Object(int row) const;
    int FixedRows() const { return m_fixed; }
    int Row() const { return m_row; }
    int TopRow() const { return m_top; }
    int RowHeight() const { return m_rowHeight; }
    // Row 0 is 1 pixel high, every other row the default height.
    int HeightOf(int row) const { return row == 0 ? 1 : m_rowHeight; }

    // Only a row holding a kind 0..54 can become current.
    bool Selectable(int row) const;
    // The row whose object is `object`, searched from row 1; -1 when none.
    int FindRow(int object) const;

    // After a computation: one row per kind given (in that order) after row 0, or, with none,
    // `emptyRows` rows of -1. The current row and the top row are kept within the rows.
    void Fill(const std::vector<int>& kinds, int emptyRows);
    // Two fixed rows when `fix` and the grid has more than 2 rows, else 1; a current row above the
    // fixed rows goes to the first scrolled row. True when the current row moved.
    bool SetFixed(bool fix);
    // The fixed-row check box was clicked: as SetFixed, and a current row that became fixed moves
    // one row down unless it is the last row.
    bool FixClicked(bool fix);
    void SetRow(int row);
    void SetRowHeight(int height);
    // Clamped to the scrolled rows.
    void SetTopRow(int row);

    // The rows shown in a view `height` pixels high: the fixed rows, then the scrolled rows from
    // TopRow; each with its top edge.
    struct TShownRow
    {
        int Row;
        int Top;
    };
    std::vector<TShownRow> Shown(int height) const;
    // The row under a point `y` pixels from the top; -1 below the last row.
    int RowAt(int y, int height) const;
    // The first top row that shows `row` whole in a view of `height`.
    void ScrollIntoView(int row, int height);

private:
    void clampRows();

    std::vector<int> m_objects;
    int m_fixed = 1;
    int m_row = 1;
    int m_top = 1;
    int m_rowHeight = kDefaultRowHeight;
};
