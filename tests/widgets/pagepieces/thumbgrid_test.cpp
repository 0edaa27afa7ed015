/*
 * Checks the thumbnail grid's arithmetic and marking without a window: cell sizes, the mapping
 * between items and cells, marks, keyboard targets and the start of a drag. Cells are written
 * column first, then row, and row 0 holds no item, while item indexes start at 0 and -1 stands for
 * no item. A click is played as SetShift for the modifier followed by Select. A keyboard move asks
 * MoveTarget for an index and then passes it to Select, which does the marking.
 */
#include "widgets/pagepieces/thumbgrid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using thumbs::TCell;
using thumbs::TGridMove;
using thumbs::TShift;
using thumbs::TThumbGrid;

// The shape carries the rules that differ between the views, such as the row count, a fixed column
// 0 and wrapping at the row's edge; columns and items are set apart from it.
TThumbGrid Grid(thumbs::TGridShape shape, int columns, int count)
{
    TThumbGrid grid(shape);
    grid.SetColumns(columns);
    grid.SetCount(count);
    return grid;
}

TEST(ThumbGrid, GeometryOfTheViews)
{
    // Four columns and a 17-pixel scroll bar: 404 pixels give 96-pixel columns, 61-pixel rows
    // and 92 x 57 thumbnails; one pixel less loses a pixel of every column.
    const TThumbGrid violations = Grid(thumbs::ShortRowsPageShape(), 4, 10);
    const thumbs::TCellSize wide = violations.CellSizeFor(404, 17);
    EXPECT_EQ(wide.Width, 96);
    EXPECT_EQ(wide.Height, 61);
    EXPECT_EQ(wide.ThumbWidth, 92);
    EXPECT_EQ(wide.ThumbHeight, 57);
    // 403 - 17 = 386 would still hold 4 x 96 = 384, so the expected 95 shows that a few pixels
    // beyond the columns themselves are required.
    EXPECT_EQ(violations.CellSizeFor(403, 17).Width, 95);

    // Rows of two thirds of the column in the windows. The similar complexes leave no extra pixel:
    // 841 pixels give them 137-pixel columns, one less in the other windows (6 x 137 + 1 >= 823).
    const TThumbGrid review = Grid(thumbs::ReviewWindowShape(), 6, 7);
    EXPECT_EQ(review.CellSizeFor(841, 17).Width, 136);
    // Two thirds of 136 is 90.67, cut to 90.
    EXPECT_EQ(review.CellSizeFor(841, 17).Height, 90);
    EXPECT_EQ(Grid(thumbs::SimilarWindowShape(), 6, 7).CellSizeFor(841, 17).Width, 137);

    struct Case
    {
        const char* what;
        thumbs::TGridShape shape;
        int count;
        // Includes the fixed row 0, so four items in rows of four give 2 in a window. The page
        // gives 3, as it keeps an empty row after a full one, but 2 for three items.
        int rows;
        // Item 6 is the third in the second row of items: { 3, 2 } where column 0 is fixed, { 2, 2
        // } where it is not. The first case expects this with no items at all, so CellOf must not
        // depend on the count.
        TCell cellOf6;
    };
    const std::vector<Case> cases = {
        { "window, empty list: one empty row", thumbs::ReviewWindowShape(), 0, 2, { 3, 2 } },
        { "window, full row", thumbs::ReviewWindowShape(), 4, 2, { 3, 2 } },
        { "window, one more", thumbs::ReviewWindowShape(), 5, 3, { 3, 2 } },
        { "page, full row", thumbs::EpisodesPageShape(), 4, 3, { 3, 2 } },
        { "page, three items", thumbs::EpisodesPageShape(), 3, 2, { 3, 2 } },
        { "similar complexes: no column 0", thumbs::SimilarWindowShape(), 6, 3, { 2, 2 } },
    };
    for (const Case& c : cases) {
        const TThumbGrid grid = Grid(c.shape, 4, c.count);
        EXPECT_EQ(grid.RowCount(), c.rows) << c.what;
        EXPECT_EQ(grid.CellOf(6), c.cellOf6) << c.what;
    }
}

TEST(ThumbGrid, FixedAndEmptyCellsHoldNoItem)
{
    const TThumbGrid grid = Grid(thumbs::ReviewWindowShape(), 4, 6);
    EXPECT_EQ(grid.IndexAt({ 1, 1 }), 0);
    // (2 - 1) x 4 + (2 - 1) = 5, the last of the six items.
    EXPECT_EQ(grid.IndexAt({ 2, 2 }), 5);
    EXPECT_EQ(grid.IndexAt({ 0, 1 }), -1); // column 0
    EXPECT_EQ(grid.IndexAt({ 1, 0 }), -1); // row 0
    EXPECT_EQ(grid.IndexAt({ 3, 2 }), -1); // after the last item
    // Without a check of the column this would come out as item 4, which exists but sits in the
    // next row.
    EXPECT_EQ(grid.IndexAt({ 5, 1 }), -1); // beyond the columns
}

TEST(ThumbGrid, MarkingRules)
{
    struct Step
    {
        TShift shift;
        int index;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> marked;
        int current;
    };
    // A shift-click replaces the marks with one run: 5 and then ctrl 2 mark both, and shift 4
    // leaves 2 to 4, dropping 5. A ctrl-click makes its item current even when it takes the mark
    // away, so the current item can be unmarked, as where { 3 } is left with current 1. Item 7 is
    // one past the end of seven, and refusing it changes neither the marks nor the current item.
    const std::vector<Case> cases = {
        { "plain click marks one", { { TShift::None, 2 }, { TShift::None, 4 } }, { 4 }, 4 },
        { "shift with nothing marked marks from item 0", { { TShift::Shift, 3 } }, { 0, 1, 2, 3 }, 3 },
        { "shift from the lowest mark", { { TShift::None, 5 }, { TShift::Ctrl, 2 }, { TShift::Shift, 4 } }, { 2, 3, 4 },
            4 },
        { "shift backwards", { { TShift::None, 4 }, { TShift::Shift, 1 } }, { 1, 2, 3, 4 }, 1 },
        { "ctrl adds", { { TShift::None, 1 }, { TShift::Ctrl, 3 } }, { 1, 3 }, 3 },
        { "ctrl removes one of two", { { TShift::None, 1 }, { TShift::Ctrl, 3 }, { TShift::Ctrl, 1 } }, { 3 }, 1 },
        { "ctrl on the only mark keeps it", { { TShift::None, 2 }, { TShift::Ctrl, 2 } }, { 2 }, 2 },
        { "an empty cell is refused", { { TShift::None, 2 }, { TShift::None, 7 } }, { 2 }, 2 },
    };
    for (const Case& c : cases) {
        TThumbGrid grid = Grid(thumbs::ReviewWindowShape(), 4, 7);
        grid.ResetTo(-5); // none marked yet but item 0 current
        grid.SetCount(7);
        for (const Step& s : c.steps) {
            grid.SetShift(s.shift);
            grid.Select(s.index);
        }
        EXPECT_EQ(grid.MarkedIndexes(), c.marked) << c.what;
        EXPECT_EQ(grid.MarkedCount(), static_cast<int>(c.marked.size())) << c.what;
        EXPECT_EQ(grid.Current(), c.current) << c.what;
    }
    TThumbGrid grid = Grid(thumbs::ReviewWindowShape(), 4, 3);
    EXPECT_FALSE(grid.Select(3));
    EXPECT_FALSE(grid.Select(-1));
    EXPECT_EQ(grid.MarkedCount(), 0);
}

TEST(ThumbGrid, SelectAllMarksOnlyItems)
{
    // Seven items in rows of four: the empty cell after the last item is no mark, so a ctrl-click
    // afterwards leaves six of seven marked and a second one five.
    TThumbGrid grid = Grid(thumbs::ReviewWindowShape(), 4, 7);
    grid.ResetTo(0);
    grid.SelectAll();
    EXPECT_EQ(grid.MarkedCount(), 7);
    grid.SetShift(TShift::Ctrl);
    // Select returns true although it takes the mark away: the result tells whether the click was
    // accepted, not whether the item ended up marked.
    EXPECT_TRUE(grid.Select(6));
    EXPECT_EQ(grid.MarkedCount(), 6);
    EXPECT_FALSE(grid.Select(7));
    EXPECT_EQ(grid.MarkedCount(), 6);
    EXPECT_EQ(grid.FirstMarked(), 0);
}

TEST(ThumbGrid, ResetAfterRemovalsKeepsOneMark)
{
    TThumbGrid grid = Grid(thumbs::ReviewWindowShape(), 4, 5);
    // Index 9 is past the five items, so it is held at the last one, 4, which becomes both current
    // and marked.
    grid.ResetTo(9);
    EXPECT_EQ(grid.Current(), 4);
    EXPECT_EQ(grid.MarkedIndexes(), std::vector<int> { 4 });
    grid.SetCount(0);
    grid.ResetTo(0);
    // With no items left there is nothing to hold to, so even a reset to 0 gives no current item.
    EXPECT_EQ(grid.Current(), -1);
    EXPECT_EQ(grid.MarkedCount(), 0);
}

TEST(ThumbGrid, KeyboardMoves)
{
    struct Case
    {
        const char* what;
        thumbs::TGridShape shape;
        int from;
        TGridMove move;
        // -1 means that the move has no target.
        int to;
    };
    const auto page = thumbs::EpisodesPageShape();
    const auto window = thumbs::ReviewWindowShape();
    // Ten items in rows of four: 0-3, 4-7, 8-9.
    const std::vector<Case> cases = {
        { "page: left in the first column wraps", page, 4, TGridMove::Left, 3 },
        { "page: right in the last column wraps", page, 3, TGridMove::Right, 4 },
        { "page: right stops at the last item", page, 9, TGridMove::Right, -1 },
        { "page: left stops at item 0", page, 0, TGridMove::Left, -1 },
        { "page: ctrl+end is the last item", page, 1, TGridMove::Last, 9 },
        { "window: left in the first column stays", window, 4, TGridMove::Left, -1 },
        { "window: right in the last column stays", window, 3, TGridMove::Right, -1 },
        { "window: ctrl+end lands on an empty cell", window, 1, TGridMove::Last, -1 },
        { "down into an empty cell", window, 6, TGridMove::Down, -1 },
        { "down", window, 5, TGridMove::Down, 9 },
        { "up", window, 5, TGridMove::Up, 1 },
        { "page down holds at the last row", window, 1, TGridMove::PageDown, 9 },
        { "page up", window, 9, TGridMove::PageUp, 1 },
        { "home", window, 6, TGridMove::Home, 4 },
        { "end", window, 5, TGridMove::End, 7 },
        { "ctrl+home", window, 9, TGridMove::First, 0 },
    };
    for (const Case& c : cases) {
        TThumbGrid grid = Grid(c.shape, 4, 10);
        grid.ResetTo(c.from);
        // The 2 is the number of rows a page move covers: page up goes from 9 to 9 - 2 x 4 = 1,
        // and page down from 1 to 9.
        EXPECT_EQ(grid.MoveTarget(c.move, 2), c.to) << c.what;
    }
    // A move marks the one item it reaches, the shift state cleared by the navigation key.
    TThumbGrid grid = Grid(page, 4, 10);
    grid.ResetTo(2);
    grid.SetShift(TShift::Ctrl);
    grid.Select(5);
    // With ctrl still set, item 6 would join the marks on 2 and 5; cleared, it replaces them.
    grid.SetShift(TShift::None);
    grid.Select(grid.MoveTarget(TGridMove::Right, 2));
    EXPECT_EQ(grid.MarkedIndexes(), std::vector<int> { 6 });
}

TEST(ThumbGrid, DragNeedsAHeldButtonAnItemAndDistance)
{
    // Squares are compared: 3 x 3 + 3 x 3 = 18 against 4 x 4 = 16. The distance must be exceeded,
    // not just met.
    EXPECT_TRUE(TThumbGrid::DragStarts(true, 0, 3, 3, 4)); // 18 > 16
    EXPECT_FALSE(TThumbGrid::DragStarts(true, 0, 4, 0, 4)); // exactly the distance
    EXPECT_FALSE(TThumbGrid::DragStarts(false, 0, 10, 0, 4));
    // An index of -1, which IndexAt gives for a cell without an item, starts no drag even when the
    // pointer has gone far enough.
    EXPECT_FALSE(TThumbGrid::DragStarts(true, -1, 10, 0, 4));
}

} // namespace
