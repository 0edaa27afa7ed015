/*
 * Checks the plain functions that turn a comparison table into printable text, band items and
 * column positions, without any form or page. `table` supplies a small table with rows shorter
 * than its column count, and the tests alter copies of it to reach the other cases. The layout
 * test works from bare numbers.
 */
#include "reports/forms/compare/comparetable.h"

#include <gtest/gtest.h>

namespace {

// The heading row has one cell and the value row two, so in a table of three columns some cells
// are missing on purpose.
TCompareTable table(int columns)
{
    TCompareTable t;
    t.Columns = columns;
    QStringList titles { QStringLiteral("Показатель") };
    for (int c = 1; c < columns; ++c)
        titles.append(QStringLiteral("Иванов И. И.|%1.03.2026").arg(c, 2, 10, QLatin1Char('0')));
    t.Rows = { titles, { QStringLiteral("Ритм") }, { QStringLiteral("Средняя ЧСС"), QStringLiteral("72|уд/мин") } };
    t.Heading = { false, true, false };
    return t;
}

TEST(CompareTable, TitlesAndCellsReadTheirVisibleParts)
{
    const TCompareTable t = table(3);
    EXPECT_EQ(ColumnTitle(t, 1), QStringLiteral("01.03.2026")); // "name|date" prints the date
    EXPECT_EQ(ColumnTitle(t, 3), QString()); // outside the table
    // The column is given first and the row second, the reverse of `Rows[row][column]`.
    EXPECT_EQ(CellText(t, 1, 2), QStringLiteral("72 уд/мин")); // "number|unit" prints "number unit"
    EXPECT_EQ(CellText(t, 2, 2), QString()); // a short row reads as empty cells
    EXPECT_EQ(CellText(t, 5, 2), QString());

    TCompareTable twoLines = t;
    // A title of two lines prints the second one, just as a title with a bar prints what follows
    // the bar.
    twoLines.Rows[0][2] = QStringLiteral("Период 2\n12:00 - 18:00");
    EXPECT_EQ(ColumnTitle(twoLines, 2), QStringLiteral("12:00 - 18:00"));

    // The title row gets no item, so item i stands for row i + 1: three rows give two items, "H"
    // for a heading and "D" for data.
    EXPECT_EQ(CompareItems(t), (QStringList { QStringLiteral("H"), QStringLiteral("D") }));
    TCompareTable headings = t;
    headings.Heading = { false, true, true };
    EXPECT_EQ(CompareItems(headings), (QStringList { QStringLiteral("H"), QStringLiteral("H") }));
    TCompareTable titlesOnly = t;
    titlesOnly.Rows.resize(1);
    EXPECT_TRUE(CompareItems(titlesOnly).isEmpty());
}

TEST(CompareTable, ValueColumnsShareTheRoomLeftOfTheLabels)
{
    // Frame 695 wide with a frame line of 3, labels 279 wide from 2, separators 5.
    const double w = 695 - 3 - 279;
    struct Case
    {
        int columns;
        int printed;
        double width;
    };
    // Here w = 413. Three columns give (413 - 15) / 2 = 199, two give 403 and five give 97; seven
    // are cut to four printed values and so also give 97.
    for (const Case& c : { Case { 3, 2, (w - 3 * 5) / 2 }, Case { 2, 1, (w - 2 * 5) / 1 },
             Case { 5, 4, (w - 5 * 5) / 4 }, Case { 7, 4, (w - 5 * 5) / 4 } }) {
        const TCompareColumns layout = LayoutCompareColumns(c.columns, 695, 3, 2, 279, 5);
        EXPECT_EQ(layout.Count, c.printed) << c.columns;
        EXPECT_DOUBLE_EQ(layout.Width, c.width) << c.columns;
        EXPECT_DOUBLE_EQ(layout.Lefts[0], 2 + 279 + 5);
        // For three columns the lefts are 286 and 286 + 199 + 5 = 490, with the separator at 485.
        // The table of two columns is checked here too, so positions are filled in even past
        // `Count`.
        EXPECT_DOUBLE_EQ(layout.Lefts[1], layout.Lefts[0] + c.width + 5);
        EXPECT_DOUBLE_EQ(layout.SeparatorLefts[1], layout.Lefts[1] - 5);
    }
}

} // namespace
