// The main window's calls of the violations page: the episodes page's look-up and the navigator's
// event rows show a kind; the page's three panels keep their folded state in flags 6-8.
#include "shell/appmainwnd.h"

#include <memory>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "pages/navigator/navframe.h"
#include "pages/violations/vioframe.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "shell/desktopstate.h"
#include "shell/pagecontrol.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "pagewiring.h"
#include "storedcollapsed.h"

namespace {

class VioWiringTest : public PageWiringTest<TVioFrame, TAppMainWnd::VioPage>
{
protected:
    VioWiringTest()
    {
        TViolateLists& v = m_built.Study->Results->Violates;
        v.Single = { TViolate { 3000, 3100, formats::ViolateVentricularRun },
            TViolate { 6000, 6040, formats::ViolatePause } };
        v.Group = { TViolate { 8000, 8600, formats::ViolateVentricularQuadrigeminy } };
        Open(Options());
    }
};

TEST_F(VioWiringTest, TheEpisodesLookUpShowsTheKindOfItsType)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Model().CurrentKind(), 2) << "no extrasystoles: the next kind with events";
    wnd->SetPosition(6020);
    TRootFrame* episodes = wnd->Frame(TAppMainWnd::EpisPage);
    episodes->Closures.OnShowViolation(episodes, formats::ViolatePause, 100);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), TAppMainWnd::VioPage);
    EXPECT_EQ(page->Model().CurrentKind(), 12);
    EXPECT_EQ(wnd->CurrentPosition(), 6020) << "the episode's position is not used";
}

TEST_F(VioWiringTest, TheNavigatorsEventRowsShowTheirKinds)
{
    ASSERT_NE(navigator, nullptr);
    navigator->SetCurrentEventRow(6); // ventricular quadrigeminy
    navigator->Closures.OnShowPage(navigator, 1);
    EXPECT_EQ(wnd->UpperPage->currentIndex(), TAppMainWnd::VioPage);
    EXPECT_EQ(page->Model().CurrentKind(), 5);
    navigator->SetCurrentEventRow(13); // pauses
    navigator->Closures.OnShowPage(navigator, 1);
    EXPECT_EQ(page->Model().CurrentKind(), 12);
    navigator->SetCurrentEventRow(19); // not an event row of the violations page
    navigator->Closures.OnShowPage(navigator, 1);
    EXPECT_EQ(page->Model().CurrentKind(), 12);
    navigator->SetCurrentEventRow(3); // a row asking for another page leaves the kind
    navigator->Closures.OnShowPage(navigator, 0);
    EXPECT_EQ(page->Model().CurrentKind(), 12);
}

TEST_F(VioWiringTest, ThePanelsAreFlagsSixToEight)
{
    page->CorrectPanel->SetCollapsed(true);
    wnd->SaveDesktop();
    const auto flags = StoredCollapsedFlags(m_store);
    EXPECT_EQ(flags[6], 0) << "KindPanel";
    EXPECT_EQ(flags[7], 1) << "CorrectPanel";
    EXPECT_EQ(flags[8], 0) << "ParamsPanel";
}

} // namespace
