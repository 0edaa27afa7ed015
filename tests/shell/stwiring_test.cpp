// The main window's calls of the ST page: the navigator's row of significant ST dynamics opens the
// page on the episode that holds the current position.
#include "shell/appmainwnd.h"

#include <memory>

#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "core/tempfolder.h"
#include "pages/navigator/navframe.h"
#include "pages/st/stframe.h"
#include "shell/pagecontrol.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "pagewiring.h"

namespace {

std::unique_ptr<TIshemia> stWiringEpisode(int lead, std::int32_t start, std::int32_t length)
{
    auto episode = std::make_unique<TIshemia>();
    episode->Lead = lead;
    episode->Start = start;
    episode->Length = length;
    episode->Type = 3;
    return episode;
}

class StWiringTest : public PageWiringTest<TStFrame, TAppMainWnd::StPage>
{
protected:
    StWiringTest()
    {
        TRecognize& r = *m_built.Study->Results;
        r.StLibrary = nullptr;
        r.StEpisodes.push_back(stWiringEpisode(0, 1000, 2000));
        r.StEpisodes.push_back(stWiringEpisode(2, 1500, 500));
        r.StEpisodes.push_back(stWiringEpisode(1, 5000, 500));
        Open(Options());
    }
};

TEST_F(StWiringTest, TheNavigatorsStRowSelectsTheEpisodeOfThePosition)
{
    ASSERT_NE(page, nullptr);
    ASSERT_NE(navigator, nullptr);
    ASSERT_EQ(page->EpisodesTab().Episodes().Count(), 3);
    wnd->SetPosition(1700);
    navigator->SetCurrentEventRow(19); // significant ST dynamics
    navigator->Closures.OnShowPage(navigator, 4);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), TAppMainWnd::StPage);
    EXPECT_EQ(page->EpisodesTab().EpisodeRow, 1) << "the later of the two episodes holding the position";
    EXPECT_EQ(page->EpisodeGrid->currentRow(), 1);
    EXPECT_EQ(wnd->CurrentPosition(), 1700);

    // Another row opens the page as it is.
    wnd->SetPosition(5200);
    navigator->SetCurrentEventRow(3);
    navigator->Closures.OnShowPage(navigator, 4);
    EXPECT_EQ(page->EpisodesTab().EpisodeRow, 1);
}

} // namespace
