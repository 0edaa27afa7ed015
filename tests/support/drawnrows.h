#pragma once

#include <string>

#include <QTableWidget>

#include <gtest/gtest.h>

// Every row of an owner-drawn table `grid` shows its text whole: each row as tall as the line of
// the table's font (beside its grid line), the last one inside the table's viewport, and the table
// inside the `room` pixels of height its panel keeps for it.
inline void ExpectDrawnRowsWhole(const QTableWidget& grid, int room)
{
    const std::string name = grid.objectName().toStdString();
    ASSERT_GT(grid.rowCount(), 0) << name;
    const int line = grid.fontMetrics().height();
    for (int row = 0; row < grid.rowCount(); ++row)
        EXPECT_GE(grid.rowHeight(row) - 1, line) << name << " row " << row;
    const QRect last = grid.visualRect(grid.model()->index(grid.rowCount() - 1, 0));
    EXPECT_LE(last.bottom(), grid.viewport()->height() - 1) << name;
    EXPECT_LE(grid.y() + grid.height(), room) << name;
}
