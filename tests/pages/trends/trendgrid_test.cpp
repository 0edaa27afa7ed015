#include "pages/trends/trendgrid.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> ShownRows(const TTrendGrid& grid, int height)
{
    std::vector<int> rows;
    for (const TTrendGrid::TShownRow& shown : grid.Shown(height))
        rows.push_back(shown.Row);
    return rows;
}

TEST(TrendGrid, EmptyRowsCannotBeSelected)
{
    TTrendGrid grid;
    grid.Fill({}, 7);
    EXPECT_EQ(grid.RowCount(), 7);
    for (int row = 0; row < grid.RowCount(); ++row) {
        EXPECT_EQ(grid.Object(row), -1);
        EXPECT_FALSE(grid.Selectable(row));
    }
    EXPECT_EQ(grid.HeightOf(0), 1);
    EXPECT_EQ(grid.HeightOf(1), TTrendGrid::kDefaultRowHeight);
}

TEST(TrendGrid, FixedHeartRateRowStaysAtTheTopWhileTheOthersScroll)
{
    TTrendGrid grid;
    grid.Fill({ 0, 1, 2, 3, 4, 5 }, 0);
    EXPECT_TRUE(grid.SetFixed(true)); // current row 1 is the heart-rate row, now fixed...
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.Row(), 2); // ...so it moved to the first scrolled row
    grid.SetTopRow(5);
    // 1 + 90 for the fixed rows, then rows 5 and 6 in a 300-pixel view.
    EXPECT_EQ(ShownRows(grid, 300), (std::vector<int> { 0, 1, 5, 6 }));
    EXPECT_EQ(grid.RowAt(50, 300), 1);
    EXPECT_EQ(grid.RowAt(100, 300), 5);
    EXPECT_EQ(grid.RowAt(299, 300), -1);
    grid.SetRow(1); // a fixed row never becomes current
    EXPECT_EQ(grid.Row(), 2);

    // With only two rows (the heart rate alone) the fixed rows stay 1.
    TTrendGrid alone;
    alone.Fill({ 0 }, 0);
    alone.SetFixed(true);
    EXPECT_EQ(alone.FixedRows(), 1);
    EXPECT_EQ(alone.Row(), 1);
}

TEST(TrendGrid, CheckingTheBoxMovesACurrentFixedRowDownUnlessItIsTheLast)
{
    TTrendGrid grid;
    grid.Fill({ 0, 1, 2 }, 0);
    EXPECT_TRUE(grid.FixClicked(true));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_FALSE(grid.FixClicked(false));
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.FindRow(2), 3);
    EXPECT_EQ(grid.FindRow(7), -1);
}

TEST(TrendGrid, ScrollIntoViewBringsTheRowWhole)
{
    TTrendGrid grid;
    grid.Fill({ 0, 1, 2, 3, 4, 5, 6, 7 }, 0);
    grid.ScrollIntoView(7, 200); // two rows fit below row 0
    EXPECT_EQ(grid.TopRow(), 6);
    grid.ScrollIntoView(2, 200);
    EXPECT_EQ(grid.TopRow(), 2);
    grid.Fill({ 0 }, 0); // fewer rows: top and current come back inside
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.Row(), 1);
}

} // namespace
