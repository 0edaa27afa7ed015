// The QT page's episodes as a user meets them: the thresholds typed in "Характеристики QT", the
// table "Значимая динамика QT" with its report flags and popup, and "Статистика" stepping through
// the included episodes.
#include "pages/qt/qtframe.h"

#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "support/drawnrows.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/pagepieces/episodegrid.h"

using sttest::StStudy;

namespace {

// Builds one episode whose derived fields follow from the arguments: the extremum lies 600 samples
// after the start and QT is 30 below QTc. An episode starting at 8000 therefore has its extremum
// at 8600, and the tests use that offset to tell a jump to the extremum from a jump to the start.
std::unique_ptr<TQtEpisode> qtTabEpisode(bool prolongation, std::int32_t start, std::int32_t qtc, bool included = true)
{
    auto episode = std::make_unique<TQtEpisode>();
    episode->Kind = prolongation ? 1 : 0;
    episode->Start = start;
    episode->Duration = 1500;
    episode->ExtremumPos = start + 600;
    episode->QT = qtc - 30;
    episode->QTc = qtc;
    episode->Included = included ? 1 : 0;
    return episode;
}

class QtEpisodeTabTest : public QuantPageTest
{
protected:
    // Opens the page on its tab 1 and lets queued events run, so the grids have been laid out
    // before a test asks for cell rectangles. Quanta and episodes have to be in the study before
    // this call, because the tests read the grids straight after it.
    std::unique_ptr<TQtFrame> make(StStudy& s)
    {
        auto frame = showPage<TQtFrame>(s, 1);
        QApplication::processEvents();
        return frame;
    }

    // Clicks the middle of the row's first cell. visualRect() answers in viewport coordinates, so
    // the click goes to the viewport and not to the table itself.
    static void clickRow(QTableWidget* grid, int row)
    {
        componenttest::ClickAt(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    }
};

TEST_F(QtEpisodeTabTest, ThresholdsTypedAreStoredAndALongBelowTheShortWaitsForLeaving)
{
    // Quanta of 500 ms QTc, long enough for one prolongation under any long threshold below it.
    StStudy s(8 * 64 + 1);
    // One quantum covers eight beats and needs a beat after it: (513 - 1) / 8 = 64. QTc is held in
    // tenths of a 4 ms sample, so 1250 stands for 125 samples, or 500 ms.
    s.AddQtQuanta(64);
    TRecognize& r = s.Results();
    for (std::int32_t k = 0; k < r.QtQuants.Count(); ++k)
        r.QtQuants[k]->Qtc = 1250;
    // A long threshold of -1 means off. The page then opens without episodes although every
    // quantum has a QTc of 500 ms, and the grid still keeps a blank row.
    r.QtLongThreshold = -1;
    r.QtShortThreshold = 350;
    auto frame = make(s);
    TQtFrame& f = *frame;
    EXPECT_EQ(f.EpisodeGrid->rowCount() > 0, true);
    EXPECT_EQ(cell(f.EpisodeGrid, 0, 0), "") << "no episodes while the long threshold is off";

    // Typing needs the focus in the edit. 450 is above the short threshold of 350, so it is stored
    // while the cursor is still in the field; all 64 quanta exceed it and join into one episode.
    ASSERT_TRUE(componenttest::FocusWidget(&f, f.QtMaxEdit));
    componenttest::TypeText(f.QtMaxEdit, QStringLiteral("450"));
    EXPECT_EQ(r.QtLongThreshold, 450);
    EXPECT_EQ(r.QtShortThreshold, 350);
    EXPECT_EQ(f.EpisodesTab().Episodes().Count(), 1) << "rescanned at once";
    EXPECT_EQ(cell(f.EpisodeGrid, 0, 1), QStringLiteral("Удлинение интервала QTc"));
    EXPECT_GE(m_qtChanged, 1);
    EXPECT_GE(m_modified, 1);

    // The old text is selected so that the new digits replace it and are not added to it.
    f.QtMaxEdit->selectAll();
    componenttest::TypeText(f.QtMaxEdit, QStringLiteral("300"));
    EXPECT_EQ(r.QtLongThreshold, 450) << "below the short threshold: waits";
    // Moving the focus to the grid is what ends the edit. The waiting 300 is then settled against
    // the short threshold, and both the stored value and the field end at 350.
    componenttest::FocusWidget(&f, f.EpisodeGrid);
    EXPECT_EQ(r.QtLongThreshold, 350) << "raised to the short threshold on leaving";
    EXPECT_EQ(f.QtMaxEdit->GetValue(), 350);

    ASSERT_TRUE(componenttest::FocusWidget(&f, f.QtMaxEdit));
    f.QtMaxEdit->selectAll();
    // Delete removes the selected text and leaves the field empty. The focus has to leave once
    // more before the threshold is read as off, which also empties the episode list.
    componenttest::SendKey(f.QtMaxEdit, Qt::Key_Delete);
    componenttest::FocusWidget(&f, f.EpisodeGrid);
    EXPECT_EQ(r.QtLongThreshold, -1) << "cleared: off";
    EXPECT_EQ(f.EpisodesTab().Episodes().Count(), 0);
}

TEST_F(QtEpisodeTabTest, StatisticsStepThroughTheIncludedEpisodesOfAKind)
{
    // 64 beats hold (64 - 1) / 8 = 7 whole quanta.
    StStudy s(64);
    s.AddQtQuanta(7);
    TRecognize& r = s.Results();
    r.QtEpisodes.push_back(qtTabEpisode(true, 2000, 480)); // 0
    r.QtEpisodes.push_back(qtTabEpisode(false, 4000, 330)); // 1
    r.QtEpisodes.push_back(qtTabEpisode(true, 6000, 520, false)); // 2, not in the report
    r.QtEpisodes.push_back(qtTabEpisode(true, 8000, 500)); // 3
    r.QtEpisodes.push_back(qtTabEpisode(true, 10000, 500)); // 4
    auto frame = make(s);
    TQtFrame& f = *frame;
    ASSERT_EQ(f.EpisodeGrid->rowCount(), 5);
    // Three of the four prolongations are in the report, so row 2 counts 3. Row 5 gives their
    // largest QTc, 500 and not the 520 of the excluded episode, and row 7 counts the single
    // shortening.
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 2, 1), "3");
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 5, 1), QStringLiteral("500 мс"));
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 7, 1), "1");

    // Opening the page may already have reported positions, so later checks compare with this
    // count and not with zero.
    const std::size_t moves = m_positions.size();
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i) {
        // Each click goes on from the grid's current row to the next included prolongation. It
        // passes row 1, a shortening, and row 2, which is out of the report; after row 4 it wraps
        // to row 0 and then reaches 3 again.
        clickRow(f.EpisodesTab().DetailsGrid, 1);
        rows.push_back(f.EpisodeGrid->currentRow());
    }
    EXPECT_EQ(rows, (std::vector<int> { 3, 4, 0, 3 }));
    EXPECT_EQ(m_positions.size(), moves) << "stepping does not move the position";
    clickRow(f.EpisodesTab().DetailsGrid, 7);
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 1);

    // Episodes 3 and 4 tie at 500, and the earlier one is taken. Unlike the stepping rows, this
    // one also moves the position, to the extremum at 8000 + 600 = 8600.
    clickRow(f.EpisodesTab().DetailsGrid, 5);
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 3) << "the first of the equal largest";
    ASSERT_EQ(m_positions.size(), moves + 1);
    EXPECT_EQ(m_positions.back(), 8600);

    // The handler is called directly with a point in row 2, so the hint does not depend on where
    // the real pointer is. It belongs in the viewport's status tip, and the tooltip has to stay
    // empty.
    f.EpisodesTab().DetailsGridMouseMove(
        f.EpisodesTab().DetailsGrid->visualRect(f.EpisodesTab().DetailsGrid->model()->index(2, 0)).center());
    EXPECT_EQ(f.EpisodesTab().DetailsGrid->viewport()->statusTip(),
        QStringLiteral("Щелкните мышью в таблице для перебора эпизодов динамики интервала QT"));
    EXPECT_EQ(f.EpisodesTab().DetailsGrid->viewport()->toolTip(), "");
    componenttest::SaveScreenshot(f, QStringLiteral("qtframe-episodes"));
}

// The statistics' table shows its last row, "Минимальный QTc", whole in its console.
TEST_F(QtEpisodeTabTest, StatisticsShowEveryRowWhole)
{
    StStudy s(64);
    s.AddQtQuanta(7);
    auto f = make(s);
    // No episodes are added here. The rows drawn are measured against the height of the panel that
    // holds the table.
    ExpectDrawnRowsWhole(*f->EpisodesTab().DetailsGrid, f->DetailsPanel->height());
}

TEST_F(QtEpisodeTabTest, ReportFlagsChangeTheStatisticsAtOnce)
{
    StStudy s(64);
    s.AddQtQuanta(7);
    TRecognize& r = s.Results();
    r.QtEpisodes.push_back(qtTabEpisode(true, 2000, 480));
    r.QtEpisodes.push_back(qtTabEpisode(true, 6000, 470));
    auto frame = make(s);
    TQtFrame& f = *frame;
    ASSERT_TRUE(componenttest::FocusWidget(&f, f.EpisodeGrid));
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 2, 1), "2");

    // Choosing a cell in the grid moves the position to the episode's start, 2000. It also makes
    // the cell current, which the space key below relies on.
    f.EpisodeGrid->setCurrentCell(0, TQtEpisodes::ReportColumn);
    EXPECT_EQ(m_positions.back(), 2000);
    // Space toggles the flag of the current row. With episode 0 out, the count drops from 2 to 1
    // and the largest QTc falls from 480 to 470.
    componenttest::SendKey(f.EpisodeGrid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(r.QtEpisodes[0]->Included, 0);
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 2, 1), "1");
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 5, 1), QStringLiteral("470 мс"));
    EXPECT_EQ(m_modified, 1);

    // The click has to land on the check box and not just in its cell, so the box's rectangle is
    // worked out from the cell, taken one pixel smaller at the right and bottom.
    const QRect check = EpisodeCheckRect(
        f.EpisodeGrid->visualRect(f.EpisodeGrid->model()->index(1, TQtEpisodes::ReportColumn)).adjusted(0, 0, -1, -1));
    componenttest::ClickAt(f.EpisodeGrid->viewport(), check.center());
    EXPECT_EQ(r.QtEpisodes[1]->Included, 0);
    // With both episodes out of the report the count is shown as a dash, not as zero.
    EXPECT_EQ(cell(f.EpisodesTab().DetailsGrid, 2, 1), QStringLiteral("—"));
    EXPECT_EQ(m_modified, 2);

    // The popup chooses the row under the mouse without moving the position.
    const std::size_t moves = m_positions.size();
    // The popup handler takes a global point, hence the mapping from the viewport. The point lies
    // in row 0, so the actions below work on episode 0.
    f.EpisodesTab().EpisodePopupPopup(f.EpisodeGrid->viewport()->mapToGlobal(
        f.EpisodeGrid->visualRect(f.EpisodeGrid->model()->index(0, 2)).center()));
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 0);
    EXPECT_EQ(m_positions.size(), moves);
    EXPECT_FALSE(f.EpisodesTab().EpisodePopupReport->isChecked());
    // The action starts unchecked because episode 0 was excluded above, and triggering it puts the
    // episode back.
    f.EpisodesTab().EpisodePopupReport->trigger();
    EXPECT_EQ(r.QtEpisodes[0]->Included, 1);
    // This goes to the extremum, 2000 + 600, and not to the start at 2000 that choosing the row
    // gave.
    f.EpisodesTab().EpisodePopupGoMax->trigger();
    EXPECT_EQ(m_positions.back(), 2600);
}

} // namespace
