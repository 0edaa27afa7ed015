/*
 * Checks how the superimposed beats get their iso level, how the view keeps its list of complexes,
 * and what it paints. The first two tests run the estimator on hand-made windows of 30 samples;
 * the others share a fixture whose view reads a synthetic study of 40 seconds. They fill the view
 * through AddComplex and SetCurrent, call Paint where a picture is needed, and then look at Buffer
 * or the public fields. Some cases assert little beyond the call returning, since ending at all is
 * what they check.
 */
#include "render/complex/imposeview.h"

#include <array>
#include <numeric>

#include <gtest/gtest.h>

#include "formats/signalview.h"
#include "foundation/appsettings.h"
#include "gui/paint/colormath.h"
#include "render/complex/isolevel.h"
#include "render/strip/striptestkit.h"

namespace {

using render::EstimateIsoLevel;
using render::TImposeView;

TEST(IsoLevelTest, FlatRunGivesItsValue)
{
    std::array<std::int32_t, 30> s {};
    // Each value is 1000 or more, so 512 can only come from the run written next; k = 1, 2, 3 give
    // 1037, 1148 and 1000.
    for (int k = 0; k < 30; ++k)
        s[static_cast<std::size_t>(k)] = 1000 + 37 * k * (k % 3); // no two neighbours alike
    for (int k = 10; k < 26; ++k)
        s[static_cast<std::size_t>(k)] = 512; // 16 equal samples
    EXPECT_EQ(EstimateIsoLevel(s, 1), 512);
}

TEST(IsoLevelTest, NoisyAndSteepWindowsEnd)
{
    // A steep ramp: no run of 15 before the candidate table fills, at any step.
    std::array<std::int32_t, 30> ramp {};
    for (int k = 0; k < 30; ++k)
        ramp[static_cast<std::size_t>(k)] = 100 * k;
    // Neighbours differ by 100, so even a step of 64 does not make them equal, and a step of 0
    // must not stall the search.
    for (std::int32_t step : { 0, 1, 4, 64 }) {
        const std::int32_t level = EstimateIsoLevel(ramp, step);
        EXPECT_GE(level, 0) << step;
        EXPECT_LE(level, 2900) << step;
    }
    // Extreme values do not overflow the comparisons.
    std::array<std::int32_t, 30> extremes {};
    // Neighbours are 65535 apart, more than a signed 16-bit difference can hold.
    for (int k = 0; k < 30; ++k)
        extremes[static_cast<std::size_t>(k)] = k % 2 == 0 ? -32768 : 32767;
    const std::int32_t level = EstimateIsoLevel(extremes, 1);
    EXPECT_GE(level, -32768);
    EXPECT_LE(level, 32767);
    // Below 10 bits the step is one unit, never zero.
    EXPECT_EQ(render::LevelStepOf(8), 1);
    EXPECT_EQ(render::LevelStepOf(10), 1);
    EXPECT_EQ(render::LevelStepOf(12), 4);
}

class ImposeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.SetStudy(study.View());
        view.SetSize(200, 150);
        view.Amplitude = 10;
        view.AllLeads = true;
    }

    // Static because the initialiser of study calls it while the fixture is still being built.
    static testsupport::SyntheticOptions options()
    {
        testsupport::SyntheticOptions o;
        o.Frames = kSamplesPerSecond * 40;
        return o;
    }

    striptest::Study study { options() };
    TAppSettings settings;
    // Declared last, so it is destroyed before the settings it points to and the study it reads.
    TImposeView view { nullptr, &settings };
};

TEST_F(ImposeViewTest, TrimKeepsTheLeastSimilarComplexes)
{
    settings.ImposeDepth = 20;
    std::vector<TComplex> group(25);
    for (int i = 0; i < 25; ++i) {
        group[static_cast<std::size_t>(i)].Position = 1000 + 10 * i;
        // Every fifth complex gets a large value (100, 95, 90, 85, 80) and the others keep their
        // index. Similarity thus differs from the order of adding, and a trim that merely cut one
        // end of the list would fail.
        group[static_cast<std::size_t>(i)].Descriptor[3] = static_cast<float>(i % 5 == 0 ? 100 - i : i);
    }
    TComplex current;
    for (const TComplex& c : group)
        view.AddComplex(&c);
    view.SetCurrent(&current);
    view.TrimList();
    ASSERT_EQ(view.Complexes.size(), 20u);
    // The five nearest to the current complex (descriptor 1, 2, 3, 4 and 6) are gone.
    for (const TComplex* c : view.Complexes)
        EXPECT_FALSE(c->Descriptor[3] >= 1 && c->Descriptor[3] <= 6) << c->Descriptor[3];
    EXPECT_EQ(view.Complexes.front()->Descriptor[3], 100); // the most unlike first
    // The list is already at the depth of 20, so a second trim must leave it alone.
    view.TrimList();
    EXPECT_EQ(view.Complexes.size(), 20u);
}

TEST_F(ImposeViewTest, SetCurrentTakesTheComplexOutOfTheList)
{
    const TComplexList& beats = study.Results->Complexes;
    for (std::int32_t i = 0; i < beats.Count(); ++i)
        view.AddComplex(beats[i]);
    // Cleared by hand so that the next check proves SetCurrent itself sets the flag.
    view.Dirty = false;
    view.SetCurrent(beats[3]);
    EXPECT_TRUE(view.Dirty);
    EXPECT_EQ(view.Current, *beats[3]);
    EXPECT_EQ(std::count(view.Complexes.begin(), view.Complexes.end(), beats[3]), 0);
    EXPECT_EQ(view.Complexes.size(), static_cast<std::size_t>(beats.Count() - 1));
    view.SetLabel(7, QStringLiteral("ignored"));
    EXPECT_TRUE(std::all_of(view.Labels.begin(), view.Labels.end(), [](const QString& l) { return l.isEmpty(); }));
    view.Clear();
    EXPECT_TRUE(view.Complexes.empty());
    EXPECT_EQ(view.Current, TComplex {});
}

TEST_F(ImposeViewTest, EmptyViewPaintsTheGridOnly)
{
    view.Paint();
    EXPECT_FALSE(view.Dirty);
    // A deep copy, because DrawGrid paints into the same buffer; equality then means Paint had
    // added nothing to the grid.
    const QImage grid = view.Buffer.copy();
    view.DrawGrid();
    EXPECT_EQ(view.Buffer, grid);

    // A two-lead signal in cascade mode on lead 3 draws no trace either.
    testsupport::SyntheticOptions o = options();
    o.Leads = 2;
    striptest::Study twoLeads(o);
    view.SetStudy(twoLeads.View());
    view.Cascade = true;
    // Leads count from 0, so 2 asks for a lead that a two-lead signal lacks.
    view.CascadeLead = 2;
    view.SetCurrent(twoLeads.Results->Complexes[5]);
    view.AddComplex(twoLeads.Results->Complexes[6]);
    view.Labels[3] = QStringLiteral("x"); // keep the cascade label out of the comparison
    view.Paint();
    view.Labels[3].clear();
    TImposeView plain { nullptr, &settings };
    plain.SetSize(200, 150);
    plain.SetLabel(3, QStringLiteral("x"));
    plain.Paint();
    EXPECT_EQ(view.Buffer, plain.Buffer);
}

TEST_F(ImposeViewTest, LevelsEachComplexOnItsOwnBaseline)
{
    const TComplex& beat = *study.Results->Complexes[4];
    const std::array<std::int32_t, 3> levels = view.EstimateLevels(beat);
    for (int lead = 0; lead < 3; ++lead) {
        // The level lies within the 30 samples before the beat.
        std::int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int k = 1; k <= 30; ++k) {
            // Samples are interleaved by channel, so the index is frame times Channels plus lead.
            const std::int32_t v = study.Source.Data[(beat.Position - k) * study.Source.Channels + lead];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(levels[static_cast<std::size_t>(lead)], lo) << lead;
        EXPECT_LE(levels[static_cast<std::size_t>(lead)], hi) << lead;
    }
    EXPECT_EQ(view.ValueToY(levels[0], 40, levels[0]), 40);

    // Near the start of the signal only samples of the signal are read.
    TComplex early = beat;
    // Only 5 samples precede this position, fewer than the 30 looked at above.
    early.Position = 5;
    view.EstimateLevels(early);
    view.SetCurrent(&early);
    view.Paint();
}

TEST_F(ImposeViewTest, TinyViewsEnd)
{
    view.SetCurrent(study.Results->Complexes[4]);
    // A fifth of the height rounds to 0 here (2 * 0.2 = 0.4); a loop advancing by such a step
    // would never end.
    for (int height : { 0, 1, 2 }) {
        view.SetSize(120, height);
        EXPECT_EQ(view.GridStep, 0);
        view.Paint();
    }
    view.SetSize(0, 100);
    view.Paint();
}

} // namespace
