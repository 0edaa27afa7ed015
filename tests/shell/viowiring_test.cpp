// The main window's calls of the violations page: the episodes page's look-up and the navigator's
// event rows show a kind; the page's three panels keep their folded state in flags 6-8.
#include "shell/appmainwnd.h"

#include <array>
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
#include "quietwindow.h"

namespace {

class VioWiringTest : public ::testing::Test
{
protected:
    VioWiringTest()
    {
        TViolateLists& v = m_built.Study->Results->Violates;
        v.Single = { TViolate { 3000, 3100, formats::ViolateVentricularRun },
            TViolate { 6000, 6040, formats::ViolatePause } };
        v.Group = { TViolate { 8000, 8600, formats::ViolateVentricularQuadrigeminy } };
        TAppMainWnd::TOptions options = QuietWindowOptions(&m_store, m_built.Study.get());
        options.PageFactory
            = [this](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
            if (page == TAppMainWnd::NavPage)
                return new TNavFrame(context, parent);
            return page == TAppMainWnd::VioPage ? new TVioFrame(context, parent) : nullptr;
        };
        wnd = std::make_unique<TAppMainWnd>(m_commands, std::move(options));
        wnd->StudyChanged(false);
        page = qobject_cast<TVioFrame*>(wnd->Frame(TAppMainWnd::VioPage));
        navigator = qobject_cast<TNavFrame*>(wnd->Frame(TAppMainWnd::NavPage));
    }

private:
    // Declared first so that they outlive the window.
    core::TempFolder m_folder { core::DefaultTempBase() };
    core::RegistryHive m_hive { m_folder.Path() + "/viowiring.reg" };
    testsupport::BuiltStudy m_built { testsupport::SyntheticOptions {} };
    TResearchCommands m_commands { *m_built.Study };

protected:
    TSettingsStore m_store { m_hive };
    std::unique_ptr<TAppMainWnd> wnd;
    TNavFrame* navigator = nullptr;
    TVioFrame* page = nullptr;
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
    std::array<uint8_t, kCollapsedSize> flags {};
    ASSERT_TRUE(m_store.openSection("Desktop", false));
    ASSERT_TRUE(m_store.readBinary("Collapsed", flags.data(), flags.size()));
    m_store.closeSection();
    EXPECT_EQ(flags[6], 0) << "KindPanel";
    EXPECT_EQ(flags[7], 1) << "CorrectPanel";
    EXPECT_EQ(flags[8], 0) << "ParamsPanel";
}

} // namespace
