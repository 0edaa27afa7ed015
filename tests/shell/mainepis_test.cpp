// The episodes page hosted by the main window: its closures reach the other pages only through
// the window, and its two panels keep their folded state in the window's stored panel flags.
#include <memory>

#include <gtest/gtest.h>

#include "widgets/controls/collapsepanel.h"
#include "fakestudy.h"
#include "pages/episodes/episframe.h"
#include "pages/tabsheet.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "shell/appmainwnd.h"
#include "shell/desktopstate.h"
#include "shell/pagecontrol.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"
#include "quietwindow.h"
#include "storedcollapsed.h"

TEST(MainWndEpisodesPage, FindsAnEpisodeOnTheViolationsPageAndKeepsItsPanels)
{
    testsupport::BuiltStudy built;
    TRecognize& results = *built.Study->Results;
    results.Violates.Single = { TViolate { 4900, 5100, formats::ViolateVentricularRun } };
    results.Episodes.Items = { TEpisode { 5000, formats::ViolateLongestVentricularRun, {}, 0 } };
    FakeStudy study;
    study.LoadEcg(built.Study->TimeBase().SampleCount);

    core::TempFolder folder(core::DefaultTempBase());
    core::RegistryHive hive(folder.Path() + "/mainepis.reg");
    TSettingsStore store(hive);
    TAppMainWnd::TOptions options = QuietWindowOptions(&store);
    options.PageFactory = [&](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
        // The window has no study object of its own: the page shows the built one.
        return page == TAppMainWnd::EpisPage ? new TEpisFrame(context.WithStudy(*built.Study), parent) : nullptr;
    };
    {
        TAppMainWnd wnd(study, std::move(options));
        wnd.show();
        auto* page = dynamic_cast<TEpisFrame*>(wnd.Frame(TAppMainWnd::EpisPage));
        ASSERT_NE(page, nullptr);
        wnd.StudyChanged(false);
        ASSERT_EQ(page->Model().Count(), 1);
        page->ParamsPanel->SetCollapsed(true); // at once: the page has not been shown yet
        wnd.resize(1100, 720);
        wnd.UpperPage->setCurrentIndex(TAppMainWnd::EpisPage);
        testsupport::Snapshot(wnd, "mainwnd-episodes");
        page->PopupGotoVioClick();
        EXPECT_EQ(wnd.UpperPage->currentIndex(), TAppMainWnd::VioPage);

        page->PopupInReportClick();
        EXPECT_TRUE(wnd.Modified) << "the page's change marks the study";

        wnd.SaveDesktop();
    }
    const auto flags = StoredCollapsedFlags(store);
    EXPECT_EQ(flags[9], 0) << "EpisodePanel";
    EXPECT_EQ(flags[10], 1) << "ParamsPanel";
}
