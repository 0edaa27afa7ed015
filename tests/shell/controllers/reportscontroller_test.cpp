/*
 * Checks that a TReportsController recomputes ST and QT results only when they are pending, and
 * that its dialogs go through the host. The FakeStudy says whether a study is loaded and what is
 * pending, while the computing is done on the results of a second study built on a signal. Calls
 * into the two analysis libraries are counted on their way through, so a test sees both the work
 * done and the pages told about it.
 */
#include "shell/controllers/reportscontroller.h"

#include <gtest/gtest.h>

#include "outside/intervo/intervo.h"
#include "outside/segmon/segmon.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"
#include "reports/printtestkit.h"
#include "reports/engine/report.h"
#include "../fakestudy.h"
#include "fakehost.h"

namespace {

// Global because the counting functions below have no access to the fixture. They outlive a test,
// so the fixture sets them to 0 again, and so does each case in the table.
int g_stRuns = 0;
int g_qtRuns = 0;
void CountingStInit(const TStParams* params, TStEventFunc onEvent, void* object)
{
    ++g_stRuns;
    // Forwards to a freshly obtained table and not to the fixture's copy, whose entry is this very
    // function and would call itself without end.
    SegmonApi().StInitAnalysis(params, onEvent, object);
}
void CountingQtInit(const TQtInitialize* init)
{
    ++g_qtRuns;
    IntervoApi().QTInitialize(init);
}

class ReportsHost final : public controllertest::FakeHost<IReportsHost>
{
public:
    void StChanged() override { calls.push_back("st"); }
    void QtChanged() override { calls.push_back("qt"); }
};

class ReportsControllerTest : public ::testing::Test
{
protected:
    ReportsControllerTest()
    {
        g_stRuns = g_qtRuns = 0;
        stApi.StInitAnalysis = CountingStInit;
        qtApi.QTInitialize = CountingQtInit;
        // The results keep pointers to the fixture's copies, so the counting entries affect this
        // study only; the copies must stay in place while a recomputation can run.
        s.Study->Results->StLibrary = &stApi;
        s.Study->Results->QtLibrary = &qtApi;
    }

    analysistest::StudyOnSignal s { 250 * 60, 3, false };
    TSegmonApi stApi = SegmonApi();
    TIntervoApi qtApi = IntervoApi();
    FakeStudy study;
    ReportsHost host;
    printtest::Printers printers;
    TReportsController reports { study, s.Study.get(), host, &host.progress, printers, s.Settings(), s.Defaults(),
        LinkedVrsLibrary() };
};

TEST_F(ReportsControllerTest, OnlyPendingResultsAreRecomputedAndOnlyTheirPagesHearOfIt)
{
    struct Case
    {
        bool loaded, st, qt;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { true, false, false, {} },
        { true, true, false, { "st" } },
        { true, false, true, { "qt" } },
        { true, true, true, { "st", "qt" } },
        { false, true, true, {} },
    };
    // In the row with only ST pending, for example, one ST run, no QT run and the single call "st"
    // are expected. The last row has both pending but no study loaded, so nothing may run.
    for (const Case& c : cases) {
        study.loaded = c.loaded;
        study.stPending = c.st;
        study.qtPending = c.qt;
        host.calls.clear();
        g_stRuns = g_qtRuns = 0;
        reports.BringStQtResultsUpToDate();
        EXPECT_EQ(host.calls, c.calls) << c.loaded << c.st << c.qt;
        EXPECT_EQ(g_stRuns, c.loaded && c.st ? 1 : 0) << c.loaded << c.st << c.qt;
        EXPECT_EQ(g_qtRuns, c.loaded && c.qt ? 1 : 0) << c.loaded << c.st << c.qt;
    }
}

TEST_F(ReportsControllerTest, TheStructureDialogAndTheFileDialogsGoThroughTheHost)
{
    reports.ShowStructure();
    EXPECT_EQ(host.dialogs, std::vector<std::string> { "TRepCastWnd" });

    study.LoadEcg(250 * 60);
    // Only QT is marked pending, so "qt" is the one call expected. The host's chosenFile is empty,
    // which cancels the dialog, yet the request is still recorded and the results are already up
    // to date.
    study.qtPending = true;
    reports.SaveToFile(); // cancelled
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_TRUE(host.requests[0].Save);
    EXPECT_EQ(host.requests[0].Title, QStringLiteral("Сохранение отчета в файле"));
    ASSERT_EQ(host.requests[0].NameFilters.size(), 7) << "the EMIAS writer: JSON offered";
    EXPECT_TRUE(host.requests[0].NameFilters.back().startsWith(QStringLiteral("Отчет в формате ЕМИАС JSON")));
    EXPECT_EQ(host.calls, std::vector<std::string> { "qt" }) << "brought up to date before the dialog";

    reports.LoadFromFile(); // cancelled
    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_FALSE(host.requests[1].Save);
    EXPECT_EQ(host.requests[1].Title, QStringLiteral("Загрузка отчета из файла"));
}

} // namespace
