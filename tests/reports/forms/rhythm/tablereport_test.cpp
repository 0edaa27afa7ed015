/*
 * Checks the rhythm disturbance table: how rows are labelled, shaded and split into pages, which
 * grid columns reach the paper, and what is left when there are no rows. The grid is built by a
 * helper whose cells name their own position, then handed to the form by address before prepare()
 * lays out the pages. Watchers on the bands record page and row of what was printed, and the page
 * texts are searched for the rest. The small row rules are also called directly, without a form.
 */
#include "reports/forms/rhythm/tablereport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/format.h"
#include "tests/reports/rhythmformkit.h"
#include "study/recognize/events/viohours.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// An hour table of `rows` periods from 08:00, each cell naming its column and row ("c7r3"), so
// that a printed text tells where it came from.
TVioHourTable hourTable(int rows)
{
    TVioHourTable table;
    for (int r = 1; r <= rows; ++r) {
        TVioHourTable::TRow row;
        // Row 1 starts at 08:00 and row 17 at 00:00; from row 25 the hours repeat, so 50 rows do
        // not have 50 different labels.
        const int from = (7 + r) % 24;
        row.Cells[0] = core::Format("%02d:00:00 - %02d:00:00", from, (from + 1) % 24);
        for (int c = 1; c < TVioHourTable::kColumns; ++c)
            row.Cells[static_cast<std::size_t>(c)] = core::Format("c%dr%d", c, r);
        table.AddRow(row);
    }
    return table;
}

TEST(TableReport, TheTimeOfARowIsItsCellWithoutSeconds)
{
    // The seconds are dropped and not rounded: 23:15:30 gives 23:15.
    EXPECT_EQ(tablerows::TimeLabel("08:00:00 - 09:00:00"), "08:00 - 09:00");
    EXPECT_EQ(tablerows::TimeLabel("23:15:30 - 00:00:00"), "23:15 - 00:00");
    EXPECT_EQ(tablerows::TimeLabel("08:00"), "08:00 - "); // a short cell gives what it has
}

TEST(TableReport, FiftyRowsPrintAsFortyTwoAndEightEachPageClosedByALine)
{
    FormRun<TTableReport> r;
    const TVioHourTable table = hourTable(50);
    r.form->Grid = &table;
    std::vector<Printed> rows, closes;
    // A `Printed` pairs the page, counted from 1, with the row of the data band, counted from 0.
    // The watchers must be attached before prepare() or they miss the bands.
    rhythmform::Watch(*r.form->DataBand, *r.form, *r.form->DataBand, rows);
    rhythmform::Watch(*r.form->DownBand, *r.form, *r.form->DataBand, closes);
    // The form runs twice, to count its pages and then to print them. Without the clearing the 50
    // rows would be recorded as 100.
    r.betweenPasses = [&] { rows.clear(), closes.clear(); };
    r.prepare();

    ASSERT_EQ(r.pages.size(), 2u);
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Printed& p) { return p.page == 1; }), 42);
    // Row 41 is the forty-second row, the last one to fit on page 1; row 49 is the last of the
    // table.
    EXPECT_EQ(closes, (std::vector<Printed> { { 1, 41 }, { 2, 49 } }));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("08:00 - 09:00")));
    EXPECT_TRUE(r.onPage(1, QStringLiteral("c18r50")));
    for (int page = 0; page < 2; ++page) {
        // The heading on both pages.
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Таблица нарушений ритма"))) << page;
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Паузы"))) << page;
    }
    // The grid's columns 4, 5 (the RR extremes), 11 and 17 (quadrigeminy) never print; the others
    // print unchanged.
    for (int row = 1; row <= 50; ++row)
        for (int c = 1; c < TVioHourTable::kColumns; ++c) {
            // Since every cell carries its own column and row, a column left out or an omitted row
            // shows up by name here.
            const QString cell = QStringLiteral("c%1r%2").arg(c).arg(row);
            const bool printed = r.onPage(0, cell) || r.onPage(1, cell);
            EXPECT_EQ(printed, c != 4 && c != 5 && c != 11 && c != 17) << c << " " << row;
        }
    r.savePages("table-report");
}

TEST(TableReport, WithoutATableOnlyTheTitleBandPrints)
{
    FormRun<TTableReport> r;
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Таблица нарушений ритма")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Время")));
    EXPECT_FALSE(r.form->DataBand->Enabled);

    // A table of its heading row alone prints no row either.
    const TVioHourTable empty;
    // The same form is prepared again: the pages of the first run are replaced, and the band has
    // to stay off for a grid that exists but has no rows.
    r.form->Grid = &empty;
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_FALSE(r.form->DataBand->Enabled);
}

TEST(TableReport, RowsAlternateWhiteAndGreyAndLinesCloseEveryFortyTwo)
{
    EXPECT_EQ(RowShade(0), 0xFFFFFFu);
    EXPECT_EQ(RowShade(1), 0xE6E6E6u);
    EXPECT_EQ(RowShade(2), 0xFFFFFFu);
    struct Case
    {
        int row, rows;
        bool closes;
    };
    // Rows count from 1 here, unlike in RowShade. A line follows each multiple of 42 and the last
    // row, so 50 of 50 closes although 50 is no multiple, and 42 of 42 meets both rules.
    for (const Case c : { Case { 41, 50, false }, Case { 42, 50, true }, Case { 43, 50, false }, Case { 84, 90, true },
             Case { 50, 50, true }, Case { 1, 1, true }, Case { 42, 42, true } })
        EXPECT_EQ(tablerows::ClosesAfter(c.row, c.rows), c.closes) << c.row << " of " << c.rows;
}

} // namespace
