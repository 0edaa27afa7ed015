// The ST page's episodes as a user meets them: the list "Динамика ST" and the table "Значимая
// динамика ST", comments typed in place, report flags, the popup, and the episode of the position.
#include "pages/st/stframe.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/episodegrid.h"

using sttest::StStudy;

namespace {

// Builds an episode whose peak lies a third of the way in and whose deviation matches its kind:
// kinds 1 and 2 are elevations of 15, the others depressions of -22. A length of 400 puts the peak
// 133 samples after the start. The caller owns the result.
std::unique_ptr<TIshemia> stTabEpisode(int lead, std::int32_t start, std::int32_t length, int type)
{
    auto episode = sttest::StEpisode(lead, start, length, type);
    episode->MaxPosition = start + length / 3;
    episode->MaxDeviation = type <= 2 ? 15 : -22;
    return episode;
}

// Opens the page on the table of episodes. Tests put their episodes into the results before they
// call make, so that the page finds them when it is built; m_positions and m_modified record what
// the page reports back.
class StEpisodeTabTest : public QuantPageTest
{
protected:
    std::unique_ptr<TStFrame> make(TResearch& study, const TProfileV27& profile)
    {
        auto frame = buildPage<TStFrame>(study, profile);
        testsupport::ShowPage(*frame);
        // The page comes up on another tab, so the table of episodes has to be selected. The
        // events handled next settle the layout, on which cell positions and row counts depend.
        frame->TabSet->SetTabIndex(1);
        QApplication::processEvents();
        return frame;
    }
    std::unique_ptr<TStFrame> make(StStudy& s) { return make(s.Study(), s.Profile); }
    // The page over `s` with its ST quanta and `count` episodes every 600 samples, their leads and
    // kinds in turn.
    std::unique_ptr<TStFrame> makeWithEpisodes(StStudy& s, int count)
    {
        s.AddStQuanta();
        // With a count of 3 the episodes get leads 0, 1, 2 and kinds 1, 2, 3. Each is 400 samples
        // long, which leaves 200 samples between one and the next, so they never overlap.
        for (int i = 0; i < count; ++i)
            s.Results().StEpisodes.push_back(stTabEpisode(i % 3, StStudy::BeatAt(4) + 600 * i, 400, 1 + i % 4));
        return make(s);
    }

    // The centre of a cell in its viewport.
    static QPoint centreOf(const QTableWidget* grid, int row, int column)
    {
        // visualRect is in viewport coordinates, so clicks are sent to the grid's viewport, and a
        // point meant for the popup goes through mapToGlobal first.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
};

// The episodes' table scaled to the view's width keeps every column as wide as its title needs,
// in a view narrower than the columns were designed for.
TEST_F(StEpisodeTabTest, TheTableScaledToTheViewKeepsEveryTitleWhole)
{
    StStudy s(64);
    s.AddStQuanta();
    auto frame = make(s);
    frame->resize(1100, frame->height());
    QApplication::processEvents();
    const QTableWidget* grid = frame->EpisodeGrid;
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_GE(grid->columnWidth(column),
            HeaderSectionWidthNeeded(grid->horizontalHeader(), grid->horizontalHeaderItem(column)->text()))
            << grid->horizontalHeaderItem(column)->text().toStdString();
}

// The view takes its size while the table is hidden behind another sub-page, as when the page is
// first shown or its pane expanded: the table shown afterwards still fits its columns to the view,
// with no column scrolled out of sight, whether it is shown before or after the view's resize is
// handled.
TEST_F(StEpisodeTabTest, TheTableShownAfterTheViewTookItsSizeFitsTheView)
{
    for (const bool resizedFirst : { true, false }) {
        SCOPED_TRACE(resizedFirst ? "resized, then shown" : "shown as the view is resized");
        StStudy s(64);
        s.AddStQuanta();
        // Uses buildPage and not make, which would select the table's tab before the resize under
        // test.
        auto frame = buildPage<TStFrame>(s.Study(), s.Profile);
        testsupport::ShowPage(*frame);
        ASSERT_FALSE(frame->EpisodeGrid->isVisible());
        frame->resize(1200, 600);
        // Only one run handles the events while the table is still hidden; in the other they are
        // handled after the tab has changed.
        if (resizedFirst)
            QApplication::processEvents();
        frame->TabSet->SetTabIndex(1);
        QApplication::processEvents();
        const QTableWidget* grid = frame->EpisodeGrid;
        ASSERT_TRUE(grid->isVisible());
        int total = 0;
        for (int column = 0; column < grid->columnCount(); ++column) {
            total += grid->columnWidth(column);
            EXPECT_GE(grid->columnWidth(column),
                HeaderSectionWidthNeeded(grid->horizontalHeader(), grid->horizontalHeaderItem(column)->text()))
                << grid->horizontalHeaderItem(column)->text().toStdString();
        }
        // The columns may fall short of the view but must not pass it, and a scroll range of 0
        // confirms that nothing is out of sight.
        EXPECT_LE(total, grid->viewport()->width());
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    }
}

// A column the user widens past the view's width keeps its width: the scroll bar across that
// it brings does not scale the columns back.
TEST_F(StEpisodeTabTest, AColumnWidenedByHandKeepsItsWidth)
{
    StStudy s(64);
    s.AddStQuanta();
    auto frame = make(s);
    QTableWidget* grid = frame->EpisodeGrid;
    // One column as wide as the whole view is enough to push the others out, so the scroll bar
    // across has to appear.
    const int widened = grid->viewport()->width();
    grid->horizontalHeader()->resizeSection(1, widened);
    // The view lays its scroll bars out as it lays out its items.
    grid->doItemsLayout();
    QApplication::processEvents();
    // If the appearing scroll bar were taken for a resize that calls for a new fit, the column
    // would be narrower here.
    EXPECT_EQ(grid->columnWidth(1), widened);
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
}

TEST_F(StEpisodeTabTest, WithoutEpisodesBothListsShowEmptyRowsAndNothingCanBeChosen)
{
    StStudy s(64);
    s.AddStQuanta();
    auto frame = make(s);
    TStFrame& f = *frame;

    EXPECT_EQ(f.EpisodesTab().DeflexList->rowCount(),
        EpisodeRowsInHeight(f.EpisodesTab().DeflexList->viewport()->height(), 12));
    EXPECT_GE(f.EpisodesTab().DeflexList->rowCount(), 5) << "the list's height is filled";
    EXPECT_EQ(f.EpisodeGrid->rowCount(), EpisodeRowsInHeight(f.EpisodeGrid->viewport()->height(), 17));
    EXPECT_GE(f.EpisodeGrid->rowCount(), 20);
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(cell(f.EpisodeGrid, 0, column), "");

    componenttest::ClickAt(f.EpisodesTab().DeflexList->viewport(), centreOf(f.EpisodesTab().DeflexList, 2, 1));
    EXPECT_NE(f.EpisodesTab().DeflexList->currentRow(), 2);
    // Space acts on the current cell, so that cell is set by hand. In the report column both space
    // and a click on the mark would toggle a flag if row 3 had an episode.
    f.EpisodeGrid->setCurrentCell(3, TStEpisodes::ReportColumn);
    componenttest::SendKey(f.EpisodeGrid, Qt::Key_Space, QStringLiteral(" "));
    componenttest::ClickAt(f.EpisodeGrid->viewport(), centreOf(f.EpisodeGrid, 3, TStEpisodes::ReportColumn));
    EXPECT_TRUE(m_positions.empty());
    EXPECT_EQ(m_modified, 0);
    componenttest::SaveScreenshot(f, QStringLiteral("stframe-episodes-empty"));
}

TEST_F(StEpisodeTabTest, TheListAndTheTableSelectTogetherAndMoveThePosition)
{
    StStudy s(64);
    auto frame = makeWithEpisodes(s, 3);
    TStFrame& f = *frame;
    const auto& episodes = s.Results().StEpisodes;

    // With episodes the table has exactly one row for each, while the list still adds empty rows
    // below them.
    ASSERT_EQ(f.EpisodeGrid->rowCount(), 3);
    // Numbers and leads are shown counting from 1: the episode at index 1 is number 2, and its
    // lead 1 reads as 2.
    EXPECT_EQ(cell(f.EpisodeGrid, 1, 0), "2");
    EXPECT_EQ(cell(f.EpisodeGrid, 1, 1), "Значительная элевация сегмента ST");
    EXPECT_EQ(cell(f.EpisodeGrid, 1, 2), "2");
    // The deviation of -22 is in hundredths of a millivolt and is written with an en dash, not a
    // hyphen.
    EXPECT_EQ(cell(f.EpisodeGrid, 2, 6), QString::fromUtf8("\u20130,22 мВ"));
    EXPECT_EQ(cell(f.EpisodesTab().DeflexList, 2, 1), "Ишемическая депрессия");
    EXPECT_GT(f.EpisodesTab().DeflexList->rowCount(), 3) << "empty rows fill the list";

    componenttest::ClickAt(f.EpisodesTab().DeflexList->viewport(), centreOf(f.EpisodesTab().DeflexList, 2, 0));
    EXPECT_EQ(f.EpisodesTab().EpisodeRow, 2);
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 2);
    ASSERT_FALSE(m_positions.empty());
    EXPECT_EQ(m_positions.back(), episodes[2]->Start);
    componenttest::ClickAt(f.EpisodesTab().DeflexList->viewport(), centreOf(f.EpisodesTab().DeflexList, 5, 0));
    EXPECT_EQ(f.EpisodesTab().DeflexList->currentRow(), 2) << "an empty row cannot be chosen";

    f.EpisodeGrid->setCurrentCell(1, 3);
    EXPECT_EQ(f.EpisodesTab().DeflexList->currentRow(), 1);
    EXPECT_EQ(m_positions.back(), episodes[1]->Start);
    EXPECT_FALSE(f.EpisodesTab().FloatEdit->isVisible()) << "only the comment column opens the editor";

    // Popup: the row under the mouse becomes current without moving the position.
    const std::size_t moves = m_positions.size();
    // The popup handler takes a global point and finds the row from it. The count of moves is
    // taken before, so a jump caused by the change of row would show.
    f.EpisodesTab().DeflexPopupPopup(f.EpisodeGrid->viewport()->mapToGlobal(centreOf(f.EpisodeGrid, 0, 4)));
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 0);
    EXPECT_EQ(m_positions.size(), moves);
    EXPECT_TRUE(f.EpisodesTab().PopupGotoMax->isEnabled());
    EXPECT_TRUE(f.EpisodesTab().PopupIshReport->isChecked());
    f.EpisodesTab().PopupGotoMax->trigger();
    EXPECT_EQ(m_positions.back(), episodes[0]->MaxPosition);
    // The episode starts with its flag set, so triggering the checked item clears it. This is the
    // first change counted, as choosing rows and moving about modify nothing.
    f.EpisodesTab().PopupIshReport->trigger();
    EXPECT_EQ(episodes[0]->Included, 0);
    EXPECT_EQ(m_modified, 1);
}

TEST_F(StEpisodeTabTest, TheEpisodeOfThePositionIsTheLastOneHoldingIt)
{
    StStudy s(64);
    s.AddStQuanta();
    auto& episodes = s.Results().StEpisodes;
    // The first two overlap: 2000 to 5000 and 2500 to 3500. The third runs from 9000 to 9500,
    // which leaves a gap that no episode covers.
    episodes.push_back(stTabEpisode(0, 2000, 3000, 1)); // lead 1
    episodes.push_back(stTabEpisode(2, 2500, 1000, 3)); // lead 3, inside the first
    episodes.push_back(stTabEpisode(1, 9000, 500, 2));
    auto frame = make(s);
    TStFrame& f = *frame;

    f.SetPosition(3000);
    const std::size_t moves = m_positions.size();
    f.SyncEpisodeRow();
    EXPECT_EQ(f.EpisodesTab().EpisodeRow, 1);
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 1);
    EXPECT_EQ(f.EpisodesTab().DeflexList->currentRow(), 1);
    EXPECT_EQ(m_positions.size(), moves) << "the position stays";
    // 3000 lay in both episodes and gave the later row, 1; 4000 is past 3500, so only row 0 holds
    // it.
    f.SetPosition(4000);
    f.SyncEpisodeRow();
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 0);
    f.SetPosition(8000); // no episode: nothing changes
    f.SyncEpisodeRow();
    EXPECT_EQ(f.EpisodesTab().EpisodeRow, 0);
    EXPECT_EQ(f.EpisodesTab().DeflexList->currentRow(), 0);
}

TEST_F(StEpisodeTabTest, SpaceAndClicksOnTheCheckMarkToggleTheReportFlag)
{
    StStudy s(64);
    auto frame = makeWithEpisodes(s, 2);
    TStFrame& f = *frame;
    const auto& episodes = s.Results().StEpisodes;
    ASSERT_TRUE(componenttest::FocusWidget(&f, f.EpisodeGrid));

    f.EpisodeGrid->setCurrentCell(1, 3);
    componenttest::SendKey(f.EpisodeGrid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(episodes[1]->Included, 1) << "space elsewhere does nothing";
    EXPECT_EQ(m_modified, 0);
    f.EpisodeGrid->setCurrentCell(1, TStEpisodes::ReportColumn);
    componenttest::SendKey(f.EpisodeGrid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(episodes[1]->Included, 0);
    EXPECT_EQ(m_modified, 1);

    // Works out the mark's own rectangle from its cell in column 9, because a click counts only on
    // the mark and not on the whole cell.
    const QRect check
        = EpisodeCheckRect(f.EpisodeGrid->visualRect(f.EpisodeGrid->model()->index(0, 9)).adjusted(0, 0, -1, -1));
    componenttest::ClickAt(f.EpisodeGrid->viewport(), check.center());
    EXPECT_EQ(episodes[0]->Included, 0);
    EXPECT_EQ(m_modified, 2);
    // Three pixels left of the mark's edge; were this a hit, the flag would turn back to 1.
    componenttest::ClickAt(f.EpisodeGrid->viewport(), check.topLeft() + QPoint(-3, 0));
    EXPECT_EQ(episodes[0]->Included, 0) << "beside the check mark";
    // The popup's own click over a check mark only chooses the row.
    f.EpisodesTab().DeflexPopupPopup(f.EpisodeGrid->viewport()->mapToGlobal(check.center()));
    EXPECT_EQ(episodes[0]->Included, 0);
    EXPECT_EQ(m_modified, 2);
}

TEST_F(StEpisodeTabTest, CommentsTypedInPlaceAreKeptWithTheSavedStudy)
{
    StStudy s(64);
    auto frame = makeWithEpisodes(s, 40);
    TStFrame& f = *frame;
    const auto& episodes = s.Results().StEpisodes;
    ASSERT_TRUE(componenttest::FocusWidget(&f, f.EpisodeGrid));

    f.EpisodeGrid->setCurrentCell(0, TStEpisodes::CommentColumn);
    ASSERT_TRUE(f.EpisodesTab().FloatEdit->isVisible());
    EXPECT_TRUE(f.EpisodesTab().FloatEdit->hasFocus());
    const QRect comment = f.EpisodeGrid->visualRect(f.EpisodeGrid->model()->index(0, TStEpisodes::CommentColumn));
    // The editor reaches one pixel past the cell at the top and left and ends flush with it at the
    // right and bottom.
    EXPECT_EQ(f.EpisodesTab().FloatEdit->geometry(), comment.adjusted(-1, -1, 0, 0));
    componenttest::TypeText(f.EpisodesTab().FloatEdit, QStringLiteral("боль за грудиной"));
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Left);
    EXPECT_TRUE(f.EpisodesTab().FloatEdit->isVisible()) << "the caret moves inside the text";
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Up);
    EXPECT_TRUE(f.EpisodesTab().FloatEdit->isVisible()) << "up on the first row stays in the edit";

    // Down stores the comment and goes on to the next episode's comment.
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Down);
    EXPECT_EQ(episodes[0]->Comment, "боль за грудиной");
    EXPECT_EQ(cell(f.EpisodeGrid, 0, TStEpisodes::CommentColumn), QStringLiteral("боль за грудиной"));
    EXPECT_EQ(m_modified, 1);
    EXPECT_EQ(f.EpisodeGrid->currentRow(), 1);
    ASSERT_TRUE(f.EpisodesTab().FloatEdit->isVisible());
    componenttest::TypeText(f.EpisodesTab().FloatEdit, QStringLiteral("ходьба"));
    // The position is that of the row already being edited, so the sync must leave the editor
    // alone, and the text typed so far is still there for Return to store.
    f.SetPosition(episodes[1]->Start);
    f.SyncEpisodeRow();
    componenttest::SaveScreenshot(f, QStringLiteral("stframe-episodes-comment"));

    // Scrolling keeps the editor over its cell.
    f.EpisodeGrid->verticalScrollBar()->setValue(3);
    QApplication::processEvents();
    const QRect moved = f.EpisodeGrid->visualRect(f.EpisodeGrid->model()->index(1, TStEpisodes::CommentColumn));
    EXPECT_EQ(f.EpisodesTab().FloatEdit->geometry(), moved.adjusted(-1, -1, 0, 0));
    f.EpisodeGrid->verticalScrollBar()->setValue(0);

    // Return stores the comment as Down does, but closes the editor and gives the focus back to
    // the table.
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Return);
    EXPECT_FALSE(f.EpisodesTab().FloatEdit->isVisible());
    EXPECT_TRUE(f.EpisodeGrid->hasFocus());
    EXPECT_EQ(episodes[1]->Comment, "ходьба");
    EXPECT_EQ(m_modified, 2);
    // Leaving without a change stores nothing.
    f.EpisodeGrid->setCurrentCell(2, TStEpisodes::CommentColumn);
    // The comment is as empty as before, so closing the editor must not count as a change: the
    // total stays at the two stored comments.
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Return);
    EXPECT_EQ(m_modified, 2);

    core::TempFolder folder(core::DefaultTempBase());
    const std::string path = folder.Path() + "/st.rsh";
    ASSERT_EQ(s.Study().SaveStudyFile(path, false), 0);
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TAppSettings settings;
    // A second study with defaults and settings of its own, so that the comments can only have
    // come from the file.
    TResearch reopened(defaults, settings, nullptr);
    ASSERT_EQ(reopened.LoadStudyFile(path), 0);
    // Without a library no scan can replace the episodes that were read.
    reopened.Results->StLibrary = nullptr;
    auto again = make(reopened, s.Profile);
    EXPECT_EQ(cell(again->EpisodeGrid, 0, TStEpisodes::CommentColumn), QStringLiteral("боль за грудиной"));
    EXPECT_EQ(cell(again->EpisodeGrid, 1, TStEpisodes::CommentColumn), QStringLiteral("ходьба"));
}

TEST_F(StEpisodeTabTest, ARebuildWhileTheEditorIsOpenNeverWritesIntoAnotherEpisode)
{
    StStudy s(64);
    auto frame = makeWithEpisodes(s, 3);
    TStFrame& f = *frame;
    auto& episodes = s.Results().StEpisodes;
    ASSERT_TRUE(componenttest::FocusWidget(&f, f.EpisodeGrid));

    f.EpisodeGrid->setCurrentCell(1, TStEpisodes::CommentColumn);
    // Typed but not stored yet: the text lives only in the editor.
    componenttest::TypeText(f.EpisodesTab().FloatEdit, QStringLiteral("нагрузка"));
    // A rescan put another episode at index 1.
    episodes[1] = stTabEpisode(0, StStudy::BeatAt(30), 700, 4);
    // The episode being edited no longer exists, although row 1 still does, so the row number
    // alone cannot tell the page where the text belongs. The typed text is dropped.
    f.Rebuild();
    EXPECT_FALSE(f.EpisodesTab().FloatEdit->isVisible());
    // Moving to another row is a point at which a comment gets stored, so this would bring out any
    // text still waiting for the wrong episode.
    componenttest::SendKey(f.EpisodeGrid, Qt::Key_Down);
    for (const auto& episode : episodes)
        EXPECT_EQ(episode->Comment, "");
    EXPECT_EQ(m_modified, 0);

    // An editor whose episode is still there stays open over a rebuild and stores on leaving.
    f.EpisodeGrid->setCurrentCell(0, TStEpisodes::CommentColumn);
    componenttest::TypeText(f.EpisodesTab().FloatEdit, QStringLiteral("покой"));
    // Here the same object stays at index 0, so the rebuild must neither close the editor nor lose
    // the text in it.
    f.Rebuild();
    EXPECT_TRUE(f.EpisodesTab().FloatEdit->isVisible());
    componenttest::SendKey(f.EpisodesTab().FloatEdit, Qt::Key_Return);
    EXPECT_EQ(episodes[0]->Comment, "покой");
}

} // namespace
