// The model's QT: the T wave's distance from the R peak follows the RR interval by the chosen
// correction formula, and a scripted prolongation moves it later.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/scenario.h"

namespace {

using ecgsynth::Morphology;
using ecgsynth::PlannedBeat;
using ecgsynth::QtRelation;

int tPeak(QtRelation relation, double rr, float delay = 0)
{
    PlannedBeat beat;
    beat.Qt = relation;
    beat.RrSeconds = static_cast<float>(rr);
    beat.TDelaySeconds = delay;
    return Morphology::WavesOf(beat).TPeak;
}

TEST(QtRelation, TheTWaveFollowsRrAsTheFormulaCorrectsIt)
{
    struct Case
    {
        QtRelation Relation;
        double (*Corrected)(double peakSeconds, double rr); // constant over RR when the relation holds
    };
    const Case cases[] = {
        { QtRelation::Fridericia, [](double p, double rr) { return p / std::cbrt(rr); } },
        { QtRelation::Bazett, [](double p, double rr) { return p / std::sqrt(rr); } },
        { QtRelation::Framingham, [](double p, double rr) { return p + 0.154 * (1 - rr); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Relation));
        EXPECT_EQ(tPeak(c.Relation, 0.85), tPeak(QtRelation::Fridericia, 0.85));
        const double reference = c.Corrected(tPeak(c.Relation, 0.85) / 250.0, 0.85);
        for (double rr : { 0.65, 0.75, 1.0, 1.2 })
            EXPECT_NEAR(c.Corrected(tPeak(c.Relation, rr) / 250.0, rr), reference, 0.005) << rr;
    }
    // The relations differ away from 0.85 s: Bazett stretches most at slow rates.
    EXPECT_GT(tPeak(QtRelation::Bazett, 1.2), tPeak(QtRelation::Fridericia, 1.2));
    EXPECT_LT(tPeak(QtRelation::Bazett, 0.65), tPeak(QtRelation::Fridericia, 0.65));
}

// Not only the T peak: the whole QT, from the QRS onset to the T end, goes with RR so that the
// formula of the relation gives the same corrected QT at every rate the recordings use.
TEST(QtRelation, TheWholeQtFollowsTheRelation)
{
    struct Case
    {
        QtRelation Relation;
        double (*Corrected)(double qtSeconds, double rr);
    };
    const Case cases[] = {
        { QtRelation::Fridericia, [](double qt, double rr) { return qt / std::cbrt(rr); } },
        { QtRelation::Bazett, [](double qt, double rr) { return qt / std::sqrt(rr); } },
        { QtRelation::Framingham, [](double qt, double rr) { return qt + 0.154 * (1 - rr); } },
    };
    auto qt = [](QtRelation relation, double rr) {
        PlannedBeat beat;
        beat.Qt = relation;
        beat.RrSeconds = static_cast<float>(rr);
        const Morphology::BeatWaves w = Morphology::WavesOf(beat);
        return (w.TEnd - w.QrsOnset) / 250.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Relation));
        const double reference = c.Corrected(qt(c.Relation, 0.85), 0.85);
        for (double rr : { 0.4, 0.5, 0.65, 0.75, 1.0, 1.2 })
            EXPECT_NEAR(c.Corrected(qt(c.Relation, rr), rr), reference, 0.006) << rr;
    }
}

TEST(QtRelation, AScriptedProlongationMovesTheTWaveOfItsBeats)
{
    EXPECT_EQ(tPeak(QtRelation::Fridericia, 0.85, 0.08f), tPeak(QtRelation::Fridericia, 0.85) + 20);

    ecgsynth::SynthOptions o;
    o.Seconds = 600;
    o.QtStretches.push_back({ 120, 300, 0.1, 30 });
    ASSERT_TRUE(ecgsynth::CheckOptions(o).empty());
    const ecgsynth::Scenario plan(o);
    int inside = 0;
    for (const PlannedBeat& b : plan.Beats()) {
        const double t = static_cast<double>(b.Position) / 250;
        if (t < 120 || t > 420)
            EXPECT_EQ(b.TDelaySeconds, 0.0f) << t;
        else if (t > 150 && t < 390) {
            EXPECT_NEAR(b.TDelaySeconds, 0.1, 1e-6) << t;
            ++inside;
        }
    }
    EXPECT_GT(inside, 100);

    o.QtStretches[0].ExtraSeconds = 0.2;
    EXPECT_FALSE(ecgsynth::CheckOptions(o).empty());
}

} // namespace
