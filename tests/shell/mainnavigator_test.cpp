// The main window with the navigator page over the program's study object: the analysis commands
// take the navigator's lead boxes, and the start dialog's choice comes back into them.
#include "shell/appmainwnd.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "core/registry.h"
#include "foundation/settings.h"
#include "study/research/research.h"
#include "dialogs/analysis/analparamwnd.h"
#include "widgets/kit/messagewnd.h"
#include "pages/navigator/navframe.h"
#include "shell/researchcommands.h"
#include "support/studybuilder.h"
#include "quietwindow.h"

namespace fs = std::filesystem;

namespace {

TEST(MainNavigator, AnalysisTakesTheNavigatorsLeadsAndTheDialogsChoiceComesBack)
{
    const fs::path folder = fs::current_path() / "mainnavigator";
    fs::remove_all(folder);
    fs::create_directories(folder);
    core::RegistryHive hive((folder / "settings.reg").string());
    TSettingsStore store(hive);
    testsupport::SyntheticOptions recording;
    recording.PvcEvery = 7;
    testsupport::BuiltStudy built(recording);
    TResearch& study = *built.Study;
    study.Results->Clear(); // a recording not analysed yet
    TResearchCommands commands(study);

    std::function<int(QDialog&)> answer;
    TAppMainWnd::TOptions options = QuietWindowOptions(&store, &study);
    options.PageFactory = [](TAppMainWnd::TPage page, const TPageContext& context, QWidget* parent) -> TRootFrame* {
        return page == TAppMainWnd::NavPage ? new TNavFrame(context, parent) : nullptr;
    };
    options.ExecModal = [&answer](QDialog& dialog) { return answer ? answer(dialog) : 2; };
    TAppMainWnd wnd(commands, std::move(options));
    wnd.show();
    wnd.resize(1100, 720);
    auto* nav = qobject_cast<TNavFrame*>(wnd.Frame(TAppMainWnd::NavPage));
    ASSERT_NE(nav, nullptr);
    wnd.StudyChanged(false);
    ASSERT_EQ(nav->LeadChecks(), (std::array<bool, 3> { true, true, true }));

    // The dialog opens with the navigator's boxes; the physician also drops lead 3 there.
    nav->LeadCheckY->click();
    std::array<bool, 3> offered {};
    answer = [&](QDialog& dialog) {
        auto* start = dynamic_cast<TAnalParamWnd*>(&dialog);
        if (start == nullptr)
            return 2;
        start->FormShow();
        for (std::size_t k = 0; k < 3; ++k)
            offered[k] = start->CheckLead[k]->isChecked();
        start->CheckLead[2]->click();
        start->ButtonOk->click();
        return dialog.result();
    };
    std::vector<std::array<bool, 3>> shown;
    nav->OnLeadsChanged = [&](TRootFrame*, bool a, bool b, bool c) { shown.push_back({ a, b, c }); };
    wnd.Menus.MenuRunAnalysis->trigger();
    EXPECT_EQ(offered, (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ(study.Lead3Used, false);
    EXPECT_GT(study.Results->Complexes.Count(), 0);
    ASSERT_FALSE(shown.empty()) << "the run hands the choice to the navigator";
    EXPECT_EQ(shown.front(), (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ(nav->LeadChecks(), (std::array<bool, 3> { true, false, false }));
    EXPECT_GT(nav->Strips().Counters().ComplexCount, 0) << "the page shows the new analysis";
    // A shot of the window with the navigator after the analysis, for a person to look at.
    QApplication::processEvents();
    wnd.grab().save(QStringLiteral("mainnavigator.png"));

    // The navigator's button runs the quick analysis with its boxes (after the question, since
    // the study is analysed now).
    nav->OnLeadsChanged = {};
    nav->LeadCheckY->click();
    nav->LeadCheckX->click();
    ASSERT_EQ(nav->LeadChecks(), (std::array<bool, 3> { false, true, false }));
    int questions = 0;
    ScopedMessageScript script([&](const TMessageWnd&) {
        ++questions;
        return kMrYes;
    });
    nav->AnalyzeButton->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ((std::array<bool, 3> { study.Lead1Used, study.Lead2Used, study.Lead3Used }),
        (std::array<bool, 3> { false, true, false }));
    EXPECT_EQ(nav->LeadChecks(), (std::array<bool, 3> { false, true, false }));
    wnd.Modified = false;
    fs::remove_all(folder);
}

} // namespace
