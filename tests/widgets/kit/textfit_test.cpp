#include "widgets/kit/textfit.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>

namespace {

// A column made as wide as a cell's text needs leaves the text its whole width inside the cell's
// rectangle, whether or not the table draws its grid (whose line takes a pixel of the column).
TEST(CellWidthNeeded, ColumnOfThatWidthShowsTheTextWhole)
{
    const QString text = QStringLiteral("3 комплекса подряд");
    for (const bool grid : { true, false }) {
        QTableWidget table(1, 1);
        table.setShowGrid(grid);
        table.setItem(0, 0, new QTableWidgetItem(text));
        table.setColumnWidth(0, CellWidthNeeded(&table, text));
        const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
        const int inside = table.visualRect(table.model()->index(0, 0)).width() - 2 * margin;
        EXPECT_GE(inside, QFontMetrics(table.font()).horizontalAdvance(text)) << "grid " << grid;
    }
}

} // namespace
