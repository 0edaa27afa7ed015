#include "study/recognize/measures/qtresults.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "study/recognize/recognize.h"
#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace recognizetest;

// Scripted QT library: quantum i gets the values of script[i] (by call order).
struct QtScript
{
    std::vector<QTQuant> Quanta;
    int Calls = 0;
    int Inits = 0;
    TQtInitialize LastInit;
};
QtScript* g_qt = nullptr;

void fakeInit(const TQtInitialize* init)
{
    ++g_qt->Inits;
    g_qt->LastInit = *init;
}
void fakeMap(const TSignalView*) { }
void fakeFill(QTQuant* quant, TComplex* const*, std::int32_t, std::uint8_t)
{
    const int i = g_qt->Calls++;
    if (i < static_cast<int>(g_qt->Quanta.size()))
        *quant = g_qt->Quanta[static_cast<std::size_t>(i)];
}
const TIntervoApi FakeIntervo { &fakeInit, &fakeMap, &fakeFill };

QTQuant measured(std::int32_t qtcMs, std::int32_t rr = 0, std::int32_t qt = 100)
{
    QTQuant q;
    q.ComplexCount = 8;
    q.Qt = qt;
    q.Qtc = qtcMs * 10 / 4;
    q.Rr = rr;
    return q;
}

class QtResultsTest : public ::testing::Test, protected SilentResults
{
protected:
    QtResultsTest()
        : SilentResults(200000)
    {
        g_qt = &script;
    }
    ~QtResultsTest() override { g_qt = nullptr; }

    QtScript script;
};

TEST(QtCorrection, FormulasAgainstHandComputedValues)
{
    struct Case
    {
        std::int32_t formula, raw, rr, expected;
    };
    const Case cases[] = {
        // Fridericia: RR 800 ms, f = 0.8^(1/3) = 0.928318; 10 x 100 / f = 1077.21.
        { QtFormulaFridericia, 100, 200, 1077 },
        // Fridericia at RR 1000 ms leaves 10 x raw.
        { QtFormulaFridericia, 95, 250, 950 },
        // Framingham: 10 x 100 + 0.385 x (1000 - 800) = 1077.
        { QtFormulaFramingham, 100, 200, 1077 },
        // Framingham at RR 1000 ms leaves 10 x raw.
        { QtFormulaFramingham, 100, 250, 1000 },
        // Framingham at RR 1200 ms: 1000 - 77 = 923.
        { QtFormulaFramingham, 100, 300, 923 },
        // Bazett: the library's value stays.
        { QtFormulaBazett, 100, 200, 4321 },
    };
    for (const Case& c : cases) {
        QTQuant q;
        q.Qt = q.Jt = q.QtM = q.RtM = c.raw;
        q.Qtc = q.Jtc = q.QtMc = q.RtMc = 4321;
        q.Rr = c.rr;
        CorrectQtQuant(q, c.formula);
        EXPECT_EQ(q.Qtc, c.expected) << "formula " << c.formula << " rr " << c.rr;
        EXPECT_EQ(q.RtMc, c.expected) << "all four intervals are corrected";
    }
    // No RR: every formula keeps the library's values.
    for (std::int32_t formula : { QtFormulaBazett, QtFormulaFridericia, QtFormulaFramingham }) {
        QTQuant q;
        q.Qt = 100;
        q.Qtc = 4321;
        CorrectQtQuant(q, formula);
        EXPECT_EQ(q.Qtc, 4321);
    }
}

TEST_F(QtResultsTest, QuantaCountPositionsAndStaleness)
{
    results.QtLibrary = &FakeIntervo;
    env.Defaults.CurrentProfile.QtFormula = QtFormulaFramingham;
    beats(17);
    script.Quanta = { measured(400, 200), measured(400, 250) };
    results.AnalyzeQt();
    ASSERT_EQ(results.QtQuants.Count(), 2); // (17 - 1) / 8
    EXPECT_EQ(results.QtQuants[0]->Position, 100);
    EXPECT_EQ(results.QtQuants[1]->Position, 100 + 200 * 8);
    EXPECT_EQ(results.QtQuants[0]->Qtc, 1077);
    EXPECT_EQ(results.QtQuants[1]->Qtc, 1000);
    EXPECT_FALSE(results.QtDirty);
    EXPECT_TRUE(results.QtQuantsStorable());

    // Not stale: the library is initialised again but nothing is measured.
    results.AnalyzeQt();
    EXPECT_EQ(script.Inits, 2);
    EXPECT_EQ(script.Calls, 2);

    // A beat edit makes the quanta stale (and unstorable); 16 beats give one QT quantum.
    results.DeleteComplex(16);
    EXPECT_TRUE(results.QtDirty);
    EXPECT_FALSE(results.QtQuantsStorable());
    script.Calls = 0;
    results.AnalyzeQt();
    EXPECT_EQ(results.QtQuants.Count(), 1);
    EXPECT_EQ(script.LastInit.LeadCount, 3);
    EXPECT_TRUE(script.LastInit.LeadUsed[2]);
}

TEST_F(QtResultsTest, WithoutTheLibraryNothingChanges)
{
    beats(17);
    results.AnalyzeQt();
    EXPECT_EQ(results.QtQuants.Count(), 0);
    EXPECT_TRUE(results.QtDirty);
}

// Builds quanta directly (as after a read) with the given QTc values in ms; 0 = unmeasured.
void setQuanta(TRecognize& r, const std::vector<int>& qtc)
{
    r.QtQuants.Clear();
    for (std::size_t i = 0; i < qtc.size(); ++i) {
        auto q = std::make_unique<QTQuant>(qtc[i] == 0 ? QTQuant {} : measured(qtc[i]));
        q->Position = static_cast<std::int32_t>(1000 * i);
        r.QtQuants.Append(std::move(q));
    }
}

TEST_F(QtResultsTest, EpisodeOpensAtHighAndClosesAtLow)
{
    env.Defaults.CurrentProfile.QtDepth = 8; // high 6, low 4
    results.QtLongThreshold = 440;
    results.QtShortThreshold = 0;
    // Quanta 4..13 long: the window at 0 counts 4, at 2 counts 6 (opens), at 10 counts 4 (closes).
    std::vector<int> qtc(24, 400);
    for (int i = 4; i <= 13; ++i)
        qtc[static_cast<std::size_t>(i)] = 450 + i;
    setQuanta(results, qtc);
    results.ScanQtEpisodes();
    ASSERT_EQ(results.QtEpisodes.size(), 1u);
    const TQtEpisode& e = *results.QtEpisodes[0];
    EXPECT_EQ(e.Kind, 1);
    EXPECT_EQ(e.Start, 2000);
    EXPECT_EQ(e.Duration, 13000 - 2000 + 1); // last counted quantum of the closing window: 13
    EXPECT_EQ(e.ExtremumPos, 10000); // the extreme follows the window starts up to the close
    EXPECT_EQ(e.QTc, (460 * 10 / 4) * 4 / 10);
    EXPECT_EQ(e.QT, 400);
}

TEST_F(QtResultsTest, TheLastWindowIsExaminedAndZeroThresholdsSwitchKindsOff)
{
    env.Defaults.CurrentProfile.QtDepth = 8;
    results.QtLongThreshold = 440;
    results.QtShortThreshold = 300;
    // Exactly 8 quanta, all long: only the one window at 0 exists.
    setQuanta(results, std::vector<int>(8, 500));
    results.ScanQtEpisodes();
    ASSERT_EQ(results.QtEpisodes.size(), 1u);
    EXPECT_EQ(results.QtEpisodes[0]->Start, 0);
    EXPECT_EQ(results.QtEpisodes[0]->Duration, 7001);

    results.QtLongThreshold = 0;
    results.ScanQtEpisodes();
    EXPECT_TRUE(results.QtEpisodes.empty());

    setQuanta(results, std::vector<int>(8, 250));
    results.QtShortThreshold = 0;
    results.ScanQtEpisodes();
    EXPECT_TRUE(results.QtEpisodes.empty());
    results.QtShortThreshold = 300;
    results.ScanQtEpisodes();
    ASSERT_EQ(results.QtEpisodes.size(), 1u);
    EXPECT_EQ(results.QtEpisodes[0]->Kind, 0);
}

TEST_F(QtResultsTest, IncludeFlagsFromTheMaskAfterReadThenFromPreviousEpisodes)
{
    env.Defaults.CurrentProfile.QtDepth = 8;
    results.QtLongThreshold = 440;
    results.QtShortThreshold = 0;
    std::vector<int> qtc(60, 400);
    for (int start : { 0, 20, 40 })
        for (int i = start; i < start + 10; ++i)
            qtc[static_cast<std::size_t>(i)] = 500;
    setQuanta(results, qtc);
    results.QtEpisodeMask = 4; // the third episode is not in the report
    results.ScanQtEpisodes();
    ASSERT_EQ(results.QtEpisodes.size(), 3u);
    EXPECT_EQ(results.QtEpisodes[0]->Included, 1);
    EXPECT_EQ(results.QtEpisodes[2]->Included, 0);

    results.SetQtEpisodeChecked(*results.QtEpisodes[0], false);
    results.SetQtEpisodeChecked(*results.QtEpisodes[2], true);
    EXPECT_EQ(results.QtEpisodeMask, 1u);
    // A rescan follows the previous episodes, not the mask of the read.
    results.QtEpisodeMask = 6;
    results.ScanQtEpisodes();
    ASSERT_EQ(results.QtEpisodes.size(), 3u);
    EXPECT_EQ(results.QtEpisodes[0]->Included, 0);
    EXPECT_EQ(results.QtEpisodes[1]->Included, 1);
    EXPECT_EQ(results.QtEpisodes[2]->Included, 1);
}

TEST_F(QtResultsTest, LoadedQuantaCountAsCurrentOnlyWithOnePerEightBeats)
{
    beats(17);
    setQuanta(results, { 400, 400 });
    results.QtQuantsLoaded();
    EXPECT_FALSE(results.QtDirty);
    setQuanta(results, { 400 });
    results.QtQuantsLoaded();
    EXPECT_TRUE(results.QtDirty);
}

} // namespace
