// The scenarios beyond the usual day: each truth agrees with the rhythm it claims (classes as AAMI
// gives them, pauses and episodes where the beats have them) and with what is drawn.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/synthesizer.h"
#include "tools/ecgsynth/truth.h"
#include "plannedscenario.h"
#include "toolrun.h"

namespace {

using namespace scenariotest;

const ScenarioKind Kinds[] = { ScenarioKind::BlockBbb, ScenarioKind::FrequentApb, ScenarioKind::Junctional,
    ScenarioKind::Flutter, ScenarioKind::VentricularFlutter, ScenarioKind::ParoxysmalFibrillation,
    ScenarioKind::BradyApb, ScenarioKind::JunctionalBigeminy, ScenarioKind::SinusArrhythmia,
    ScenarioKind::FibrillationParoxysms, ScenarioKind::FlutterRatio, ScenarioKind::SlowFibrillation,
    ScenarioKind::SlowBlock, ScenarioKind::AtrialBigeminy, ScenarioKind::BlockedApb3, ScenarioKind::BlockedApb4,
    ScenarioKind::BlockedApb5, ScenarioKind::BlockedApbRandom, ScenarioKind::Flutter224, ScenarioKind::Flutter2224,
    ScenarioKind::Flutter2Random4, ScenarioKind::FlutterAv2, ScenarioKind::FlutterAvPattern,
    ScenarioKind::FlutterAvRandom, ScenarioKind::SinusDropped, ScenarioKind::SinusAvDropped, ScenarioKind::SinusArrest,
    ScenarioKind::BlockedApbOften, ScenarioKind::BlockedApbRare, ScenarioKind::SlowFibrillationHidden };

// What every scenario's truth keeps: beats in order and apart, none in ventricular flutter, a
// PAUSE episode for every gap of 2 s or more between beats (and for no other), the file reading
// back with its new episode kinds, and the same samples however the recording is cut into blocks
// (a P wave that was not conducted lies far before its beat).
TEST(EcgSynthScenarioKinds, EveryTruthHoldsItsBeatsPausesAndEpisodes)
{
    for (ScenarioKind kind : Kinds) {
        SCOPED_TRACE(ecgsynth::ScenarioName(kind));
        const SynthOptions o = optionsFor(kind, 40);
        ASSERT_EQ(ecgsynth::CheckOptions(o), "");
        const auto& [plan, t, beats] = Planned(o);
        ASSERT_GT(beats.size(), 1000u);
        const std::vector<TruthEpisode> pauses = episodes(t, "PAUSE");
        const std::vector<TruthEpisode> flutter = episodes(t, "VFL");
        std::size_t pause = 0;
        for (std::size_t k = 1; k < beats.size(); ++k) {
            ASSERT_GE(beats[k].Position - beats[k - 1].Position, 65) << beats[k].Position;
            bool acrossFlutter = false;
            for (const TruthEpisode& e : flutter) {
                EXPECT_FALSE(within(beats[k].Position, e)) << beats[k].Position;
                acrossFlutter = acrossFlutter || (beats[k - 1].Position < e.Start && beats[k].Position > e.End);
            }
            if (rr(beats, k) < 2.0 || acrossFlutter)
                continue;
            ASSERT_LT(pause, pauses.size()) << "no pause for the gap before " << beats[k].Position;
            EXPECT_EQ(pauses[pause].Start, beats[k - 1].Position);
            EXPECT_EQ(pauses[pause].End, beats[k].Position);
            EXPECT_NEAR(pauses[pause].Value, rr(beats, k), 0.002);
            ++pause;
        }
        EXPECT_EQ(pause, pauses.size()) << "a pause episode where the beats have none";

        Truth back;
        std::string error;
        ASSERT_TRUE(ecgsynth::ParseTruth(ecgsynth::FormatTruth(t), back, error)) << error;
        ASSERT_EQ(back.Episodes.size(), t.Episodes.size());
        for (std::size_t k = 0; k < t.Episodes.size(); ++k)
            EXPECT_EQ(back.Episodes[k].Kind, t.Episodes[k].Kind);

        ecgsynth::Synthesizer whole(optionsFor(kind, 10)), pieces(optionsFor(kind, 10));
        std::vector<std::int16_t> all(static_cast<std::size_t>(whole.Frames() * whole.Channels()));
        ASSERT_EQ(whole.Render(all), whole.Frames());
        std::vector<std::int16_t> block(static_cast<std::size_t>(37 * pieces.Channels()));
        for (std::size_t at = 0;;) {
            const std::int64_t n = pieces.Render(block);
            if (n == 0)
                break;
            const auto values = static_cast<std::ptrdiff_t>(n * pieces.Channels());
            ASSERT_TRUE(
                std::equal(block.begin(), block.begin() + values, all.begin() + static_cast<std::ptrdiff_t>(at)))
                << "frame " << at / 3;
            at += static_cast<std::size_t>(values);
        }
    }
}

// Bundle-branch block beside narrow beats (the narrow ones in 2:1 block), both N after a sinus P at
// the patient's PR; in 2:1 block every beat has a P wave that was not conducted half its cycle
// before its own; the ventricular ectopics come early with a full compensatory pause.
TEST(EcgSynthScenarioKinds, BlockAndBundleBranchBlockAreConductedBeats)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::BlockBbb, 90));
    int wide = 0, narrow = 0, blocked = 0, ectopic = 0;
    std::vector<int> widePr, narrowPr;
    const std::vector<TruthEpisode> blocks = episodes(t, "AVBLOCK");
    ASSERT_FALSE(blocks.empty());
    for (std::size_t k = 1; k + 1 < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        const ecgsynth::TruthWave& w = t.Waves[k];
        ASSERT_EQ(t.Beats[k].Class, b.Class);
        if (b.Class == 'V') {
            ++ectopic;
            EXPECT_EQ(w.POnset, 0);
            if (beats[k - 1].BlockedP != 0 || beats[k + 1].BlockedP != 0 || k + 2 >= beats.size())
                continue; // the cycle before or after is the block's, not the sinus node's
            EXPECT_LT(rr(beats, k), 0.75 * rr(beats, k - 1)) << b.Position;
            // The sinus node goes on at its own rate, which moves a little from beat to beat.
            const double cycle = (rr(beats, k - 1) + rr(beats, k + 2)) / 2;
            EXPECT_NEAR(rr(beats, k) + rr(beats, k + 1), 2 * cycle, 0.15 * cycle) << b.Position;
            continue;
        }
        ASSERT_EQ(b.Class, 'N') << b.Position;
        ASSERT_NE(w.POnset, 0) << b.Position;
        const bool bundleBranch = b.Shape == BeatShape::BundleBranch;
        (bundleBranch ? wide : narrow) += 1;
        (bundleBranch ? widePr : narrowPr).push_back(w.QrsOnset - w.POnset);
        if (bundleBranch)
            EXPECT_GT(qrsFrames(w), 0.12 * Rate) << b.Position;
        else
            EXPECT_LT(qrsFrames(w), 0.12 * Rate) << b.Position;
        const bool inBlock
            = std::any_of(blocks.begin(), blocks.end(), [&](const TruthEpisode& e) { return within(b.Position, e); });
        EXPECT_EQ(inBlock, b.BlockedP != 0) << b.Position;
        if (b.BlockedP != 0 && within(beats[k - 1].Position, blocks.front())) {
            // The blocked P wave halves the atrial cycle between the conducted ones.
            const int cycle = static_cast<int>(b.Position - beats[k - 1].Position);
            EXPECT_NEAR(b.BlockedP + w.PApex, cycle / 2, 3) << b.Position;
            EXPECT_LT(rr(beats, k), 2.0);
            ++blocked;
        }
    }
    EXPECT_GT(wide, (wide + narrow) * 0.25);
    EXPECT_LT(wide, (wide + narrow) * 0.75);
    EXPECT_GT(blocked, 20);
    EXPECT_GE(ectopic, 5);
    ASSERT_FALSE(widePr.empty());
    std::sort(widePr.begin(), widePr.end());
    std::sort(narrowPr.begin(), narrowPr.end());
    EXPECT_NEAR(widePr[widePr.size() / 2], narrowPr[narrowPr.size() / 2], 2);
}

// Atrial premature beats outnumber the sinus beats of a bradycardia; each comes early against the
// sinus cycle with its own P wave and a shorter PR; runs of 3 to 10 are SVRUN episodes.
TEST(EcgSynthScenarioKinds, FrequentAtrialPrematureBeatsOutnumberSinusBeats)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::FrequentApb, 60));
    std::int64_t n = 0, s = 0;
    int shortestSinusPr = 1000, longestPrematurePr = 0;
    for (std::size_t k = 1; k < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        ASSERT_TRUE(b.Class == 'N' || b.Class == 'S') << b.Position;
        const ecgsynth::TruthWave& w = t.Waves[k];
        ASSERT_NE(w.POnset, 0) << b.Position;
        if (b.Class == 'N') {
            ++n;
            shortestSinusPr = std::min(shortestSinusPr, w.QrsOnset - w.POnset);
            if (beats[k - 1].Class == 'N' && rr(beats, k) < 2.0) {
                EXPECT_GT(rr(beats, k), 60 / 59.0 * 0.95) << b.Position; // 44 to 58 a minute
                EXPECT_LT(rr(beats, k), 60 / 44.0 * 1.05) << b.Position;
            }
            continue;
        }
        ++s;
        longestPrematurePr = std::max(longestPrematurePr, w.QrsOnset - w.POnset);
        std::size_t next = k + 1;
        while (next < beats.size() && beats[next].Class != 'N')
            ++next;
        if (next < beats.size()) {
            EXPECT_LT(rr(beats, k), 0.8 * rr(beats, next)) << b.Position;
        }
    }
    EXPECT_GT(s, n);
    EXPECT_LT(s, 3 * n);
    EXPECT_LT(longestPrematurePr, shortestSinusPr);
    for (const TruthEpisode& e : episodes(t, "SVRUN")) {
        const auto count = std::count_if(
            t.Beats.begin(), t.Beats.end(), [&](const ecgsynth::TruthBeat& b) { return within(b.Position, e); });
        EXPECT_GE(count, 3);
        EXPECT_LE(count, 10);
    }
    EXPECT_FALSE(episodes(t, "SVRUN").empty());
    EXPECT_FALSE(episodes(t, "PAUSE").empty());
}

// 2:1 block throughout: every conducted beat wide (right bundle-branch block), N after its P wave,
// with the P wave that was not conducted halfway between it and the beat before, the ventricles at
// about 40 a minute; the few ventricular ectopics come early, without a P wave.
TEST(EcgSynthScenarioKinds, SlowBlockConductsEverySecondPWaveWide)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::SlowBlock, 120));
    const std::vector<TruthEpisode> blocks = episodes(t, "AVBLOCK");
    ASSERT_EQ(blocks.size(), 1u);
    int conducted = 0, ectopic = 0;
    double conductedSum = 0;
    for (std::size_t k = 1; k < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        const ecgsynth::TruthWave& w = t.Waves[k];
        ASSERT_EQ(t.Beats[k].Class, b.Class);
        EXPECT_TRUE(within(b.Position, blocks.front())) << b.Position;
        if (b.Class == 'V') {
            ++ectopic;
            EXPECT_EQ(w.POnset, 0) << b.Position;
            EXPECT_LT(rr(beats, k), 0.75 * rr(beats, k - 1)) << b.Position;
            continue;
        }
        ASSERT_EQ(b.Class, 'N') << b.Position;
        ASSERT_EQ(b.Shape, BeatShape::BundleBranch) << b.Position;
        ASSERT_NE(w.POnset, 0) << b.Position;
        EXPECT_GT(qrsFrames(w), 0.12 * Rate) << b.Position;
        ASSERT_NE(b.BlockedP, 0) << b.Position;
        if (beats[k - 1].Class != 'N')
            continue;
        const int cycle = static_cast<int>(b.Position - beats[k - 1].Position);
        EXPECT_NEAR(b.BlockedP + w.PApex, cycle / 2, 3) << b.Position;
        EXPECT_GT(rr(beats, k), 60.0 / 50) << b.Position;
        EXPECT_LT(rr(beats, k), 60.0 / 34) << b.Position;
        conductedSum += rr(beats, k);
        ++conducted;
    }
    ASSERT_GT(conducted, 3000);
    EXPECT_NEAR(60 / (conductedSum / conducted), 40, 3);
    EXPECT_GE(ectopic, 5);
    EXPECT_LT(ectopic, 60);
}

// Extreme sinus bradycardia outnumbered by atrial premature beats: sinus cycles of 1.5 to 6 s
// (2 s on the mean) after a long PR, atrial beats at 0.6 to 1 s (0.73 s on the mean) three to
// four times as many, all with the same wide QRS, the atrial ones with a P wave of their own.
TEST(EcgSynthScenarioKinds, BradycardiaIsOutnumberedByAtrialBeatsOfTheSameQrs)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::BradyApb, 120));
    double sinusSum = 0, atrialSum = 0;
    int sinus = 0, atrial = 0;
    for (std::size_t k = 1; k < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        const ecgsynth::TruthWave& w = t.Waves[k];
        ASSERT_EQ(b.Shape, BeatShape::BundleBranch) << b.Position;
        EXPECT_EQ(qrsFrames(w), qrsFrames(t.Waves[0])) << b.Position;
        ASSERT_NE(w.POnset, 0) << b.Position;
        if (b.Class == 'N') {
            EXPECT_GT(w.QrsOnset - w.POnset, 0.2 * Rate) << b.Position;
            EXPECT_GE(rr(beats, k), 1.5 - 0.01) << b.Position;
            EXPECT_LE(rr(beats, k), 6.0 + 0.01) << b.Position;
            sinusSum += rr(beats, k);
            ++sinus;
        } else {
            ASSERT_EQ(b.Class, 'S') << b.Position;
            EXPECT_GE(rr(beats, k), 0.6 - 0.01) << b.Position;
            EXPECT_LE(rr(beats, k), 1.0 + 0.01) << b.Position;
            EXPECT_LT(w.QrsOnset - w.POnset, 0.21 * Rate) << b.Position;
            atrialSum += rr(beats, k);
            ++atrial;
        }
    }
    ASSERT_GT(sinus, 100);
    EXPECT_NEAR(sinusSum / sinus, 2.0, 0.15);
    EXPECT_NEAR(atrialSum / atrial, 0.73, 0.04);
    EXPECT_GT(atrial, 3 * sinus);
    EXPECT_LT(atrial, 4.5 * sinus);
    EXPECT_FALSE(episodes(t, "SVRUN").empty());
}

// Junctional stretches alternate with sinus rhythm, atrial bigeminy (an early S with its own P
// after each sinus beat) and junctional premature beats (narrow, no atrial P before them, early).
TEST(EcgSynthScenarioKinds, JunctionalStretchesAlternateWithAtrialBigeminy)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::JunctionalBigeminy, 120));
    EXPECT_FALSE(episodes(t, "JUNCTIONAL").empty());
    int atrial = 0, junctional = 0, bigeminal = 0;
    for (std::size_t k = 2; k + 1 < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        if (b.Class != 'S')
            continue;
        EXPECT_EQ(beats[k - 1].Class, 'N') << b.Position;
        EXPECT_LT(rr(beats, k), 0.8 * rr(beats, k + 1)) << b.Position;
        if (b.Shape == BeatShape::Junctional) {
            const ecgsynth::TruthWave& w = t.Waves[k];
            EXPECT_TRUE(w.POnset == 0 || w.QrsOnset - w.POnset < 0.12 * Rate) << b.Position;
            ++junctional;
        } else {
            EXPECT_NE(t.Waves[k].POnset, 0) << b.Position;
            ++atrial;
            bigeminal += beats[k - 2].Class == 'S' ? 1 : 0;
        }
    }
    EXPECT_GT(junctional, 50);
    EXPECT_GT(atrial, 200);
    EXPECT_GT(bigeminal, atrial / 2);
}

// The atrial bigeminy keeps the figures it is given: inside its episode sinus and premature beats
// alternate, the coupling and the return cycle on the given shares with the given spreads; sinus
// rhythm before it and for three minutes after it; the premature P wave of the given size, and at
// a short coupling and a slow rate it lands on the end of the T wave before it. Figures left at 0
// are drawn, differing from seed to seed, within their ranges.
TEST(EcgSynthScenarioKinds, AtrialBigeminyKeepsItsFigures)
{
    struct Case
    {
        ecgsynth::BigeminyFigures Figures;
    };
    const Case cases[]
        = { { { 60, 0.55, 1.8, 4, 4, 0.3 } }, { { 90, 0.75, 1.3, 30, 30, 1 } }, { { 75, 0.65, 2.1, 5, 60, 1 } } };
    for (const Case& c : cases) {
        const ecgsynth::BigeminyFigures& f = c.Figures;
        SCOPED_TRACE(f.Bpm);
        SynthOptions o = optionsFor(ScenarioKind::AtrialBigeminy, 30);
        o.Bigeminy = f;
        ASSERT_EQ(ecgsynth::CheckOptions(o), "");
        const auto& [plan, t, beats] = Planned(o);
        const std::vector<TruthEpisode> bigeminy = episodes(t, "BIGEMINY");
        ASSERT_EQ(bigeminy.size(), 1u);
        const TruthEpisode& e = bigeminy[0];
        EXPECT_NEAR((e.End - e.Start) / Rate, 480, 3);
        EXPECT_GE((t.Frames - e.End) / Rate, 180);
        EXPECT_GE(e.Start / Rate, 300);
        EXPECT_DOUBLE_EQ(e.Value, f.Coupling);
        std::vector<double> couplings, returns, cycles;
        const ecgsynth::Morphology shapes(3, o.Seed);
        for (std::size_t k = 2; k + 1 < beats.size(); ++k) {
            const PlannedBeat& b = beats[k];
            if (!within(b.Position, e)) {
                EXPECT_EQ(b.Class, 'N') << b.Position;
                if (beats[k - 1].Class == 'N' && beats[k - 2].Class == 'N' && beats[k - 1].Position > e.End)
                    cycles.push_back(rr(beats, k));
                continue;
            }
            EXPECT_EQ(b.Class, b.Position == e.Start || beats[k - 1].Class == 'S' ? 'N' : 'S') << b.Position;
            if (b.Class != 'S')
                continue;
            couplings.push_back(rr(beats, k));
            returns.push_back(rr(beats, k + 1));
            EXPECT_FLOAT_EQ(b.EctopicPScale, static_cast<float>(f.PScale));
            // The premature wave is upright on the first lead, inverted on the third, where the
            // sinus one is upright on both: of another axis.
            const ecgsynth::Morphology::BeatWaves w = ecgsynth::Morphology::WavesOf(b);
            PlannedBeat alone = b;
            alone.Class = 'N';
            alone.PWave = false;
            const double third = shapes.LevelAt(b, w.PApex, 2) - shapes.LevelAt(alone, w.PApex, 2);
            EXPECT_NEAR(third, -0.09 * f.PScale, 0.035 * f.PScale) << b.Position;
        }
        ASSERT_GT(couplings.size(), 200u);
        const auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v)
                sum += x;
            return sum / static_cast<double>(v.size());
        };
        const auto sd = [&](const std::vector<double>& v) {
            const double m = mean(v);
            double sum = 0;
            for (double x : v)
                sum += (x - m) * (x - m);
            return std::sqrt(sum / static_cast<double>(v.size()));
        };
        const double cycle = 60 / f.Bpm;
        EXPECT_NEAR(mean(cycles), cycle, 0.1 * cycle);
        EXPECT_NEAR(mean(couplings), f.Coupling * cycle, 0.1 * f.Coupling * cycle);
        EXPECT_NEAR(mean(returns) / mean(couplings), f.Return, 0.03);
        // The rate's slow drift adds to the beat-to-beat spread, little over a beat.
        const auto spread = [&](const std::vector<double>& v) {
            std::vector<double> steps;
            for (std::size_t k = 1; k < v.size(); ++k)
                steps.push_back(v[k] - v[k - 1]);
            return sd(steps) / std::sqrt(2.0);
        };
        EXPECT_NEAR(spread(couplings), f.CouplingSdMs / 1000, 0.3 * f.CouplingSdMs / 1000 + 0.004);
        EXPECT_NEAR(spread(returns), f.ReturnSdMs / 1000, 0.3 * f.ReturnSdMs / 1000 + 0.006);
    }
    // At 60 a minute and a coupling of 0.55 the premature P apex lies on the T wave's descent.
    {
        SynthOptions o = optionsFor(ScenarioKind::AtrialBigeminy, 30);
        o.Bigeminy = { 60, 0.55, 1.5, 4, 4, 1 };
        const auto& [plan, t, beats] = Planned(o);
        int onT = 0, premature = 0;
        for (std::size_t k = 1; k < beats.size(); ++k)
            if (beats[k].Class == 'S') {
                ++premature;
                const std::int64_t apex = beats[k].Position + t.Waves[k].PApex;
                const std::int64_t tPeak = beats[k - 1].Position + t.Waves[k - 1].TApex;
                const std::int64_t tEnd = beats[k - 1].Position + t.Waves[k - 1].TEnd;
                onT += apex > tPeak && apex < tEnd + 0.04 * Rate ? 1 : 0;
            }
        EXPECT_GT(onT * 10, premature * 8) << onT << " of " << premature;
    }
    // Figures left out are drawn within their ranges, from seed to seed differently.
    std::vector<double> couplingShares;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::AtrialBigeminy, 20, seed));
        const std::vector<TruthEpisode> bigeminy = episodes(t, "BIGEMINY");
        ASSERT_EQ(bigeminy.size(), 1u);
        EXPECT_GE(bigeminy[0].Value, 0.55);
        EXPECT_LE(bigeminy[0].Value, 0.75);
        couplingShares.push_back(bigeminy[0].Value);
    }
    std::sort(couplingShares.begin(), couplingShares.end());
    EXPECT_GT(couplingShares.back() - couplingShares.front(), 0.02);
    ecgsynth::SynthOptions bad = optionsFor(ScenarioKind::AtrialBigeminy, 30);
    bad.Bigeminy.Return = 2.5;
    EXPECT_NE(ecgsynth::CheckOptions(bad), "");
}

// Marked breathing sinus arrhythmia: within a breath the sinus cycle swings by a quarter and more,
// never jumping by more than the breath moves it from beat to beat; a few atrial premature beats.
TEST(EcgSynthScenarioKinds, SinusArrhythmiaSwingsWithBreathing)
{
    const Scenario plan(optionsFor(ScenarioKind::SinusArrhythmia, 60));
    const std::vector<PlannedBeat>& beats = plan.Beats();
    int premature = 0, swings = 0;
    for (std::size_t k = 8; k < beats.size(); ++k) {
        if (beats[k].Class == 'S') {
            ++premature;
            continue;
        }
        bool sinus = true;
        double lo = 10, hi = 0;
        for (std::size_t j = k - 6; j <= k; ++j) {
            sinus = sinus && beats[j].Class == 'N' && beats[j - 1].Class == 'N';
            lo = std::min(lo, rr(beats, j));
            hi = std::max(hi, rr(beats, j));
        }
        if (!sinus)
            continue;
        swings += hi > 1.25 * lo ? 1 : 0;
        EXPECT_LT(std::abs(rr(beats, k) - rr(beats, k - 1)), 0.25 * rr(beats, k - 1)) << beats[k].Position;
    }
    EXPECT_GT(swings, 500);
    EXPECT_GE(premature, 5);
    EXPECT_LT(premature, 60);
}

// Junctional rhythm: regular at 40 to 60 a minute, narrow, without a sinus P (a retrograde one
// lies within a short PR's reach of the QRS), N; junctional premature beats narrow, early, S.
TEST(EcgSynthScenarioKinds, JunctionalRhythmIsNAndJunctionalPrematureBeatsAreS)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::Junctional, 90));
    const std::vector<TruthEpisode> stretches = episodes(t, "JUNCTIONAL");
    ASSERT_FALSE(stretches.empty());
    int junctional = 0, premature = 0;
    for (std::size_t k = 1; k < beats.size(); ++k) {
        const PlannedBeat& b = beats[k];
        const ecgsynth::TruthWave& w = t.Waves[k];
        const auto stretch = std::find_if(
            stretches.begin(), stretches.end(), [&](const TruthEpisode& e) { return within(b.Position, e); });
        if (b.Shape == BeatShape::Junctional) {
            EXPECT_LT(qrsFrames(w), 0.12 * Rate);
            EXPECT_FALSE(b.PWave);
            if (w.POnset != 0) {
                EXPECT_LT(w.QrsOnset - w.POnset, 0.12 * Rate) << b.Position;
            }
        }
        if (stretch != stretches.end()) {
            EXPECT_EQ(b.Class, 'N');
            EXPECT_EQ(b.Shape, BeatShape::Junctional) << b.Position;
            EXPECT_GE(stretch->Value, 40);
            EXPECT_LE(stretch->Value, 60);
            if (beats[k - 1].Position >= stretch->Start) {
                EXPECT_NEAR(rr(beats, k), 60 / stretch->Value, 0.05 * 60 / stretch->Value) << b.Position;
            }
            ++junctional;
        } else if (b.Class == 'S') {
            EXPECT_EQ(b.Shape, BeatShape::Junctional);
            EXPECT_LT(rr(beats, k), 0.8 * rr(beats, k - 1)) << b.Position;
            ++premature;
        } else {
            EXPECT_EQ(b.Class, 'N');
            EXPECT_EQ(b.Shape, BeatShape::Usual) << b.Position;
        }
    }
    EXPECT_GT(junctional, 100);
    EXPECT_GT(premature, 10);
}

// Atrial flutter: conducted beats N without P, each a whole number (2, 3 or 4) of flutter waves
// after the one before, the waves drawn over the episode; a few stretches of fibrillation.
TEST(EcgSynthScenarioKinds, FlutterConductsEverySecondToFourthWave)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::Flutter, 150));
    const std::vector<TruthEpisode> flutter = episodes(t, "FLUTTER");
    ASSERT_GE(flutter.size(), 2u);
    EXPECT_FALSE(episodes(t, "AF").empty());
    int ratios[5] = {};
    for (const TruthEpisode& e : flutter) {
        const double cycle = 60 / e.Value * Rate;
        EXPECT_GE(e.Value, 280);
        EXPECT_LE(e.Value, 320);
        EXPECT_TRUE(drawnOver(plan, ecgsynth::WaveEpisode::Kind::Flutter, e));
        for (std::size_t k = 1; k < beats.size(); ++k) {
            if (!within(beats[k].Position, e))
                continue;
            EXPECT_EQ(beats[k].Class, 'N');
            EXPECT_FALSE(beats[k].PWave);
            if (beats[k - 1].Position < e.Start)
                continue;
            const double waves = static_cast<double>(beats[k].Position - beats[k - 1].Position) / cycle;
            EXPECT_NEAR(waves, std::round(waves), 0.03) << beats[k].Position;
            const long ratio = std::lround(waves);
            ASSERT_TRUE(ratio >= 2 && ratio <= 4) << beats[k].Position;
            ++ratios[ratio];
        }
    }
    EXPECT_GT(ratios[2], 0);
    EXPECT_GT(ratios[3], 0);
    EXPECT_GT(ratios[4], 0);
}

// Ventricular flutter: 10 to 60 s of waves at 250 to 300 a minute and no beats, then ventricular
// escape beats a pause apart (each a PAUSE episode), the sinus node resuming after one more.
TEST(EcgSynthScenarioKinds, VentricularFlutterEndsInEscapeBeatsAndPauses)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::VentricularFlutter, 120));
    const std::vector<TruthEpisode> flutter = episodes(t, "VFL");
    ASSERT_GE(flutter.size(), 2u);
    for (const TruthEpisode& e : flutter) {
        EXPECT_GE(e.End - e.Start, 10 * Rate);
        EXPECT_LE(e.End - e.Start, 60 * Rate);
        EXPECT_GE(e.Value, 250);
        EXPECT_LE(e.Value, 300);
        EXPECT_TRUE(drawnOver(plan, ecgsynth::WaveEpisode::Kind::VentricularFlutter, e, Exactly));
        const auto after
            = std::find_if(beats.begin(), beats.end(), [&](const PlannedBeat& b) { return b.Position > e.End; });
        ASSERT_NE(after, beats.end());
        std::size_t k = static_cast<std::size_t>(after - beats.begin());
        int escapes = 0;
        for (; k < beats.size() && beats[k].Class == 'V'; ++k, ++escapes)
            if (escapes > 0) {
                EXPECT_GE(rr(beats, k), 2.0);
                EXPECT_LE(rr(beats, k), 60 / 25.0);
            }
        EXPECT_GE(escapes, 3);
        ASSERT_LT(k, beats.size());
        EXPECT_EQ(beats[k].Class, 'N');
        EXPECT_GE(rr(beats, k), 2.0);
    }
}

// Paroxysmal atrial fibrillation: episodes of irregular N beats without P waves, drawn with
// fibrillation waves, between sinus rhythm whose atrial premature beats (S, with their own P wave,
// early) come also within a few beats of an episode's onset and end; some episodes start early,
// as an atrial premature beat starts them.
TEST(EcgSynthScenarioKinds, ParoxysmsOfFibrillationBetweenSinusRhythmWithAtrialPrematureBeats)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::ParoxysmalFibrillation, 150));
    const std::vector<TruthEpisode> paroxysms = episodes(t, "AF");
    ASSERT_GE(paroxysms.size(), 4u);
    int earlyOnsets = 0, prematureNearby = 0;
    for (const TruthEpisode& e : paroxysms) {
        EXPECT_GE(e.End - e.Start, 50 * Rate);
        EXPECT_LE(e.End - e.Start, 8 * 60 * Rate);
        EXPECT_TRUE(drawnOver(plan, ecgsynth::WaveEpisode::Kind::Fibrillation, e));
        std::vector<double> intervals;
        std::size_t first = 0, last = 0;
        for (std::size_t k = 1; k < beats.size(); ++k) {
            if (!within(beats[k].Position, e))
                continue;
            EXPECT_EQ(beats[k].Class, 'N');
            EXPECT_FALSE(beats[k].PWave);
            EXPECT_EQ(t.Waves[k].POnset, 0);
            first = first == 0 ? k : first;
            last = k;
            if (beats[k - 1].Position >= e.Start)
                intervals.push_back(rr(beats, k));
        }
        ASSERT_GT(first, 1u);
        ASSERT_GT(intervals.size(), 30u);
        // Irregular: the intervals' spread is a good part of their mean.
        double mean = 0, square = 0;
        for (double v : intervals)
            mean += v / static_cast<double>(intervals.size());
        for (double v : intervals)
            square += (v - mean) * (v - mean) / static_cast<double>(intervals.size());
        EXPECT_GT(std::sqrt(square), 0.15 * mean);
        // Sinus rhythm on either side, with its P waves.
        EXPECT_TRUE(beats[first - 1].PWave);
        if (last + 1 < beats.size()) {
            EXPECT_EQ(beats[last + 1].Class, 'N');
            EXPECT_TRUE(beats[last + 1].PWave);
        }
        earlyOnsets += rr(beats, first) < 0.8 * rr(beats, first - 1) ? 1 : 0;
        for (std::size_t k = first > 20 ? first - 20 : 1; k < std::min(beats.size(), last + 20); ++k)
            if (beats[k].Class == 'S') {
                EXPECT_NE(t.Waves[k].POnset, 0);
                if (beats[k - 1].Class == 'N') {
                    EXPECT_LT(rr(beats, k), 0.8 * rr(beats, k - 1)) << beats[k].Position;
                }
                ++prematureNearby;
            }
    }
    EXPECT_GT(earlyOnsets, 0);
    EXPECT_GE(prematureNearby, static_cast<int>(paroxysms.size()));
    const auto premature
        = std::count_if(beats.begin(), beats.end(), [](const PlannedBeat& b) { return b.Class == 'S'; });
    EXPECT_GT(premature, 150);
    EXPECT_FALSE(episodes(t, "SVRUN").empty());
}

// The three rhythms whose episodes the analysis must find whole, each at its figures: the share of
// the record that fibrillation, flutter and junctional rhythm take, the ventricular intervals
// inside the fibrillation (mean, SD, range), and a flutter whose ratio changes at most beats
// (2:1 next to 3:1 or 4:1 making short-long pairs). Every beat of an episode is N without a P
// wave, and the record holds atrial premature beats outside the episodes.
TEST(EcgSynthScenarioKinds, FibrillationAndFlutterEpisodesHaveTheirFigures)
{
    struct Figures
    {
        ScenarioKind Kind;
        double FibrillationShare[2], FlutterShare[2], JunctionalShare[2]; // of the scored time
        double Mean[2], Sd[2]; // of the fibrillation's intervals, s
        double Shortest, Longest;
    };
    const Figures cases[] = {
        { ScenarioKind::FibrillationParoxysms, { 0.2, 0.45 }, { 0.01, 0.1 }, { 0, 0 }, { 0.59, 0.66 }, { 0.13, 0.18 },
            0.32, 1.29 },
        { ScenarioKind::FlutterRatio, { 0.02, 0.15 }, { 0.15, 0.4 }, { 0.05, 0.2 }, { 0.5, 0.62 }, { 0.1, 0.18 }, 0.33,
            1.21 },
        { ScenarioKind::SlowFibrillation, { 0.65, 0.9 }, { 0, 0 }, { 0, 0 }, { 0.75, 0.82 }, { 0.12, 0.16 }, 0.406,
            1.65 },
    };
    for (const Figures& c : cases) {
        SCOPED_TRACE(ecgsynth::ScenarioName(c.Kind));
        const auto& [plan, t, beats] = Planned(optionsFor(c.Kind, 240));
        const double scored = static_cast<double>(plan.Frames()) / Rate - 300;
        std::vector<double> intervals;
        double shares[3] = {};
        int changes = 0, shortAfterLong = 0, conducted = 0;
        for (const TruthEpisode& e : t.Episodes) {
            const int which = e.Kind == "AF" ? 0 : e.Kind == "FLUTTER" ? 1 : e.Kind == "JUNCTIONAL" ? 2 : -1;
            if (which < 0)
                continue;
            shares[which] += static_cast<double>(e.End - e.Start) / Rate / scored;
            if (which == 2)
                continue;
            EXPECT_TRUE(drawnOver(plan,
                which == 0 ? ecgsynth::WaveEpisode::Kind::Fibrillation : ecgsynth::WaveEpisode::Kind::Flutter, e));
            const double cycle = which == 1 ? 60 / e.Value * Rate : 0;
            long ratioBefore = 0;
            for (std::size_t k = 1; k < beats.size(); ++k) {
                if (!within(beats[k].Position, e))
                    continue;
                EXPECT_NE(beats[k].Class, 'S');
                EXPECT_FALSE(beats[k].PWave);
                if (beats[k - 1].Position < e.Start || beats[k].Class != 'N' || beats[k - 1].Class != 'N')
                    continue;
                if (which == 0) {
                    intervals.push_back(rr(beats, k));
                    continue;
                }
                const long ratio = std::lround(static_cast<double>(beats[k].Position - beats[k - 1].Position) / cycle);
                ASSERT_TRUE(ratio >= 2 && ratio <= 4) << beats[k].Position;
                ++conducted;
                changes += ratioBefore != 0 && ratio != ratioBefore ? 1 : 0;
                shortAfterLong += ratioBefore >= 3 && ratio == 2 ? 1 : 0;
                ratioBefore = ratio;
            }
        }
        EXPECT_GE(shares[0], c.FibrillationShare[0]);
        EXPECT_LE(shares[0], c.FibrillationShare[1]);
        EXPECT_GE(shares[1], c.FlutterShare[0]);
        EXPECT_LE(shares[1], c.FlutterShare[1]);
        EXPECT_GE(shares[2], c.JunctionalShare[0]);
        EXPECT_LE(shares[2], c.JunctionalShare[1]);
        ASSERT_GT(intervals.size(), 100u);
        double mean = 0, square = 0;
        for (double v : intervals)
            mean += v / static_cast<double>(intervals.size());
        for (double v : intervals)
            square += (v - mean) * (v - mean) / static_cast<double>(intervals.size());
        EXPECT_GE(mean, c.Mean[0]);
        EXPECT_LE(mean, c.Mean[1]);
        EXPECT_GE(std::sqrt(square), c.Sd[0]);
        EXPECT_LE(std::sqrt(square), c.Sd[1]);
        EXPECT_GE(*std::min_element(intervals.begin(), intervals.end()), c.Shortest - 0.01);
        EXPECT_LE(*std::max_element(intervals.begin(), intervals.end()), c.Longest + 0.01);
        if (shares[1] > 0) {
            // The ratio changes every third beat or so, and a 2:1 interval often follows a longer one.
            EXPECT_GT(changes * 3, conducted);
            EXPECT_GT(shortAfterLong * 8, conducted);
        }
        const auto premature
            = std::count_if(beats.begin(), beats.end(), [](const PlannedBeat& b) { return b.Class == 'S'; });
        EXPECT_GT(premature, 30);
    }
}

class EcgSynthScenarioOption : public ScratchFolderTest
{
};

// The tool takes every scenario by its name and refuses unknown ones, and a pacemaker with any
// but the usual day.
TEST_F(EcgSynthScenarioOption, TheToolTakesTheScenariosByName)
{
    for (ScenarioKind kind : Kinds) {
        ScenarioKind back = ScenarioKind::UsualDay;
        ASSERT_TRUE(ecgsynth::ParseScenarioName(ecgsynth::ScenarioName(kind), back));
        EXPECT_EQ(back, kind);
    }
    EXPECT_EQ(ecgsynthtest::RunTool("--duration 10m --scenario vflutter " + path("v.ecg")).Status, 0);
    Truth t;
    std::string error;
    ASSERT_TRUE(ecgsynth::ReadTruthFile(path("v.truth.txt"), t, error)) << error;
    EXPECT_EQ(episodes(t, "VFL").size(), 1u);
    EXPECT_EQ(ecgsynthtest::RunTool("--duration 1m --scenario vfib " + path("x.ecg")).Status, 2);
    EXPECT_EQ(ecgsynthtest::RunTool("--duration 1m --paced --scenario flutter " + path("x.ecg")).Status, 1);
    EXPECT_EQ(ecgsynthtest::RunTool("--duration 1m --paced --scenario day " + path("x.ecg")).Status, 0);
}

} // namespace
