/*
 * Drives a TAnalysisController against a recording host and fake recognition and rhythm modules,
 * so a test can compare what was run with what the window was told. Beats are put straight into
 * the study's results, a command of the controller is called, and its trace is read from the
 * rhythm run count, the recognition calls and the host's calls, boxes and dialogs. These traces
 * add up over a test, so a second step either clears them first or counts on from the earlier
 * total.
 */
#include "shell/controllers/analysiscontroller.h"

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "pages/rootframe.h"
#include "study/research/research.h"
#include "fakehost.h"

namespace {

using analysistest::FakeRecog;
using analysistest::FakeRhythm;
using analysistest::StudyOnSignal;
using recognizetest::Beat;

// A notice from the controller becomes a word in calls, in the order of arrival, so a test can
// check an exact sequence and also that nothing was sent. A flag changes the word:
// StudyChanged(true) gives "changed same", StudyChanged(false) gives "changed".
class AnalysisHost final : public controllertest::FakeHost<IAnalysisHost>
{
public:
    void SetModified() override { calls.push_back("modified"); }
    void UpdateStatus() override { calls.push_back("status"); }
    void StudyChanged(bool same) override { calls.push_back(same ? "changed same" : "changed"); }
    void RebuildAllPages() override { calls.push_back("rebuild"); }
    void RebuildEcgPage() override { calls.push_back("ecg"); }
    void UpdateComplexesPage() override { calls.push_back("complexes"); }
    void RefreshCommands() override { calls.push_back("commands"); }
    void KeepSelection(bool on) override { calls.push_back(on ? "keep on" : "keep off"); }
    void SetLeadChecks(bool, bool, bool) override { calls.push_back("leads"); }
    std::array<bool, 3> NavigatorLeads() override { return { true, true, true }; }
    void FillProfileMenu() override { calls.push_back("profile menu"); }
    int32_t CurrentPosition() const override { return position; }
    void SetPosition(int32_t p) override
    {
        position = p;
        calls.push_back("position " + std::to_string(p));
    }
    std::pair<int32_t, int32_t> ShownStrip() override { return strip; }

    int32_t position = 0;
    std::pair<int32_t, int32_t> strip { 0, 0 };
};

class AnalysisControllerTest : public ::testing::Test
{
protected:
    AnalysisControllerTest()
    {
        // The result of recog.Bind is passed through rhythm.Bind, so the one value given to Start
        // carries both fakes. This has to happen before a test's first command, since the tests
        // count the runs in these fakes.
        analysis.Start(host.progress, rhythm.Bind(recog.Bind({})), log.Bind());
    }

    void AddBeats(std::int32_t from, std::int32_t to)
    {
        // Both ends are included: 3000 to 9000 gives (9000 - 3000) / 200 + 1 = 31 beats, 3000 to
        // 4000 gives 6. The counts expected in the tests depend on this step.
        for (std::int32_t p = from; p <= to; p += 200)
            s.Study->Results->AppendComplex(Beat(p));
    }

    StudyOnSignal s { 250 * 120, 3, false };
    AnalysisHost host;
    FakeRecog recog;
    FakeRhythm rhythm;
    analysistest::AnalysisLog log;
    // Declared last because it is built from the study and the host: members are destroyed in
    // reverse order, so both are still there while the controller is being destroyed.
    TAnalysisController analysis { s.Study.get(), host };
};

// The pages hand their beat edits on through the page (its editing models are handed the page):
// a quiet re-run inside a command rebuilds nothing, the one at its end rebuilds every page once.
TEST_F(AnalysisControllerTest, ABeatEditOfAPageRerunsTheRhythmOnceAndRebuildsThePagesAtTheEnd)
{
    AddBeats(3000, 9000);
    TRootFrame page;
    page.BeatEditAnalysis = &analysis;

    page.RerunAfterBeatEdit(true);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(rhythm.Positions.size(), 31u);
    EXPECT_TRUE(host.calls.empty());

    // This takes out the beat at 3000. The next run must see 30 positions, which shows that it
    // reads the beats anew and does not reuse the 31 of the quiet run.
    s.Study->Results->DeleteComplex(0);
    page.RerunAfterBeatEdit(false);
    EXPECT_EQ(rhythm.Runs, 2);
    EXPECT_EQ(rhythm.Positions.size(), 30u) << "over the edited beats";
    EXPECT_EQ(host.calls, std::vector<std::string> { "rebuild" });

    page.BeatEditAnalysis = nullptr;
    page.RerunAfterBeatEdit(false);
    EXPECT_EQ(rhythm.Runs, 2) << "a page without the analysis keeps its edits to itself";
}

TEST_F(AnalysisControllerTest, AnOutsideModuleRerunsOnlyAStudyWithBeats)
{
    EXPECT_EQ(analysis.HostRerunRhythmAnalysis(), 0);
    EXPECT_EQ(rhythm.Runs, 0);
    AddBeats(3000, 4000);
    EXPECT_EQ(analysis.HostRerunRhythmAnalysis(), 1);
    EXPECT_EQ(rhythm.Runs, 1);
    // The six beats are still in the results, so the refusal that follows comes from Loaded alone.
    s.Study->Loaded = false;
    EXPECT_EQ(analysis.HostRerunRhythmAnalysis(), 0);
    EXPECT_EQ(rhythm.Runs, 1);
}

TEST_F(AnalysisControllerTest, TheQuickRunAsksOverAnAnalysedStudyAndNoKeepsIt)
{
    AddBeats(3000, 9000);
    host.reply = kMrNo;
    analysis.RunQuick();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.boxes[0].startsWith(
        QStringLiteral("Предупреждение: Автоматический анализ исследования уже выполнен. Провести повторный анализ?")));
    EXPECT_TRUE(recog.Calls.empty());
    EXPECT_EQ(s.Study->Results->Complexes.Count(), 31);

    host.boxes.clear();
    host.reply = kMrYes;
    // The scripted recognition finds a single beat. After Yes the count is 1, not 32, so a
    // repeated run replaces the old beats and does not add to them.
    recog.Script = { FakeRecog::NewBeat(Beat(5000)) };
    analysis.RunQuick();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(recog.Calls.back(), "run");
    EXPECT_EQ(s.Study->Results->Complexes.Count(), 1);
    EXPECT_FALSE(analysis.AnalysisRunning);
    // The mark is looked for anywhere in calls, so other notices of the run may come before or
    // after it.
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "modified"), host.calls.end());
}

TEST_F(AnalysisControllerTest, UndoRerunsAndMovesTheViewOnlyToABeatTheStripDoesNotShow)
{
    AddBeats(3000, 9000);
    s.Study->Results->DeleteComplex(10); // the beat at 5000, journalled
    // The deleted beat was at 3000 + 10 * 200 = 5000, inside 4000 to 6000, so no position call is
    // expected. With the strip at 7000 to 9000 the same beat is out of view, and the host is moved
    // to it after the rebuild.
    host.strip = { 4000, 6000 };
    analysis.UndoLastEdit();
    EXPECT_EQ(s.Study->Results->Complexes.Count(), 31);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(host.calls, std::vector<std::string> { "rebuild" }) << "shown already: the view stays";

    // The undo put the beat back in its old place, so index 10 is again the beat at 5000 and there
    // is one edit to undo.
    s.Study->Results->DeleteComplex(10);
    host.calls.clear();
    host.strip = { 7000, 9000 };
    analysis.UndoLastEdit();
    EXPECT_EQ(host.calls, (std::vector<std::string> { "rebuild", "position 5000" }));

    host.calls.clear();
    analysis.UndoLastEdit();
    EXPECT_EQ(rhythm.Runs, 2) << "nothing left to undo";
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(AnalysisControllerTest, TheParametersOfAStudyNeverAnalysedAreANotice)
{
    analysis.ShowParameters();
    EXPECT_EQ(host.boxes, std::vector<QString>({ QStringLiteral("Предупреждение: Автоматический анализ ЭКГ не выполнялся") }));
    EXPECT_TRUE(host.dialogs.empty());
    // Beats in the results are enough for the dialog to open, though no recognition has run in
    // this test.
    AddBeats(3000, 4000);
    analysis.ShowParameters();
    EXPECT_EQ(host.dialogs, std::vector<std::string> { "TAnalInfoWnd" });
}

TEST(AnalysisControllerWithoutStudy, EveryCommandDoesNothing)
{
    AnalysisHost host;
    // A null study is a state the controller accepts: Start may still be called, Run gives null,
    // and the commands below return without a call, box or dialog.
    TAnalysisController analysis(nullptr, host);
    analysis.Start(host.progress);
    EXPECT_EQ(analysis.Run(), nullptr);
    analysis.RerunAfterBeatEdit(false);
    analysis.RunQuick();
    analysis.RunFull();
    analysis.UndoLastEdit();
    analysis.ShowParameters();
    EXPECT_EQ(analysis.HostRerunRhythmAnalysis(), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.dialogs.empty());
}

} // namespace
