#pragma once

#include <cstdint>
#include <vector>

// The thumbnail grid shared by every thumbnail view of the program (the episodes, complexes and
// violations pages, the complex, event and similar-complex review windows): where each item
// lies, how big a cell is, and which items are marked. Plain state, no widget; the grid widget
// (thumbgridview.h) paints it and forwards mouse and keys.
//
// Geometry: C item columns. Item i lies in row i div C + 1 and column i mod C + FirstColumn; row 0
// is a 1-pixel header row, and with FirstColumn 1 column 0 is a 1-pixel column too.
//
// Marks are kept per item, never per cell: a cell without an item is never current and never
// marked, so "select all" counts exactly the items.

namespace thumbs {

// The differences between the views.
struct TGridShape
{
    int FirstColumn = 1; // 1: a 1-pixel column 0 before the items (pages, complex and event review)
    bool RowsForWindow = true; // rows (count - 1) div C + 2 (an empty list: one empty row), else count div C + 2
    int WidthAllowance = 1; // subtracted from the width with the scroll bar's (0 for the similar complexes)
    bool ShortRows = false; // row height cell x 19 / 30 + 1 (complexes and violations pages), else cell x 2 / 3
    bool PageKeys = false; // Ctrl+End to the last item and arrows that wrap between rows (pages)
};

// The shapes of the views.
TGridShape EpisodesPageShape(); // episodes
TGridShape ShortRowsPageShape(); // complexes and violations
TGridShape ReviewWindowShape(); // complex and event review
TGridShape SimilarWindowShape(); // similar complexes

struct TCellSize
{
    int Width = 0; // item column width
    int Height = 0; // item row height
    int ThumbWidth = 0; // the thumbnail: the cell less 4 each way
    int ThumbHeight = 0;
};

struct TCell
{
    int Column = 0;
    int Row = 0;
    bool operator==(const TCell&) const = default;
};

// Shift state of the last press: from the mouse button, or from a key other than the navigation
// keys (which clear it); releasing clears it.
enum class TShift
{
    None,
    Shift,
    Ctrl,
};
TShift ShiftOf(bool shift, bool ctrl);

// Grid moves that the keyboard asks for.
enum class TGridMove
{
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home, // first column of the row
    End, // last column of the row
    First, // Ctrl+Home: item 0
    Last, // Ctrl+End
};

class TThumbGrid
{
public:
    explicit TThumbGrid(TGridShape shape = ReviewWindowShape());

    const TGridShape& Shape() const { return m_shape; }

    // C, at least 1.
    void SetColumns(int columns);
    int Columns() const { return m_columns; }

    // A new item count clears every mark; the current item is clamped into the items (item 0
    // when there was none, -1 for an empty list).
    void SetCount(int count);
    int Count() const { return static_cast<int>(m_marks.size()); }

    // --- geometry ---
    int RowCount() const;
    int ColumnCount() const { return m_columns + m_shape.FirstColumn; }
    TCell CellOf(int index) const;
    // The item in a cell; -1 for a fixed cell, a cell beyond the items or outside the grid.
    int IndexAt(TCell cell) const;
    // Cell and thumbnail sizes for the grid's width and the vertical scroll bar's width.
    TCellSize CellSizeFor(int gridWidth, int scrollBarWidth) const;

    // --- marking ---
    void SetShift(TShift shift) { m_shift = shift; }
    TShift Shift() const { return m_shift; }
    // Makes an item current under the shift state: Shift marks the range from the lowest marked
    // item (item 0 when none is) to it; Ctrl toggles it but never unmarks the last mark; otherwise
    // it alone is marked. False, and nothing changes, for an index without an item.
    bool Select(int index);
    // Every item marked (the current one stays).
    void SelectAll();
    // Rebuilding after removals: the current item moves to `index` (clamped into the items) and
    // alone is marked; none for an empty list.
    void ResetTo(int index);

    int Current() const { return m_current; } // -1: none
    bool IsMarked(int index) const;
    int MarkedCount() const { return m_markedCount; }
    int FirstMarked() const; // -1 when none
    std::vector<int> MarkedIndexes() const; // ascending

    // The item a keyboard move leads to from the current one, or -1 when the move goes nowhere
    // (a fixed cell, an empty cell, the grid's edge). `pageRows` is how many item rows a page
    // holds. With PageKeys, Left in the first item column goes to the previous item and Right in
    // the last to the next, and Last is the last item; otherwise the moves stay in their row or
    // column, as the grid itself moves.
    int MoveTarget(TGridMove move, int pageRows) const;

    // Whether a drag leaves the grid: a button held, the press on an item, and the press point
    // moved by more than the platform's start distance.
    static bool DragStarts(bool buttonHeld, int pressIndex, int dx, int dy, int startDistance);

private:
    TGridShape m_shape;
    int m_columns = 6;
    std::vector<std::uint8_t> m_marks;
    int m_markedCount = 0;
    int m_current = -1;
    TShift m_shift = TShift::None;
};

} // namespace thumbs
