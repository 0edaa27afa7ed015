// The rhythms whose timing something else makes too: P waves not conducted, flutter conducted in
// whole ratios and with an AV node of its own, a sinus node that drops a beat or stops, slow
// fibrillation; each truth agrees with what the beats do.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecgsynth/morphology.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/truth.h"
#include "plannedscenario.h"

namespace {

using namespace scenariotest;

// Premature P waves not conducted: each a BLOCKEDP episode at the apex of a P wave drawn before
// the beat that ends the pause, its coupling (the episode's value) 0.3-0.6 of the cycle after the
// sinus P wave before it (0.3-0.75 for the often and the rare ones); the pause is its coupling and
// one cycle, under two seconds; they come after every 3rd, 4th or 5th sinus beat, or at random
// never two in a row, as often as the scenario says; the sinus rate is 50-100 per minute.
TEST(EcgSynthScenarioKinds, PrematurePWavesNotConductedLeavePausesOfTheirCouplingAndOneCycle)
{
    struct Case
    {
        ScenarioKind Kind;
        int Every; // 0: at random
        double Latest; // coupling
        double FewestGap, MostGap; // the median of the gaps in beats, at random
    };
    for (const Case& c :
        { Case { ScenarioKind::BlockedApb3, 3, 0.6, 0, 0 }, Case { ScenarioKind::BlockedApb4, 4, 0.6, 0, 0 },
            Case { ScenarioKind::BlockedApb5, 5, 0.6, 0, 0 }, Case { ScenarioKind::BlockedApbRandom, 0, 0.6, 2, 10 },
            Case { ScenarioKind::BlockedApbOften, 0, 0.75, 2, 12 },
            Case { ScenarioKind::BlockedApbRare, 0, 0.75, 10, 45 } }) {
        const int every = c.Every;
        SCOPED_TRACE(ecgsynth::ScenarioName(c.Kind));
        const auto& [plan, t, beats] = Planned(optionsFor(c.Kind, c.MostGap > 12 ? 360 : 90));
        const std::vector<TruthEpisode> blocked = episodes(t, "BLOCKEDP");
        ASSERT_GT(blocked.size(), 50u);
        std::size_t k = 1, previous = 0;
        std::vector<std::size_t> gaps;
        for (const TruthEpisode& e : blocked) {
            EXPECT_EQ(e.Start, e.End);
            EXPECT_GE(e.Value, 0.3);
            EXPECT_LE(e.Value, c.Latest);
            while (k < beats.size() && beats[k].Position <= e.Start)
                ++k;
            ASSERT_LT(k, beats.size());
            EXPECT_EQ(beats[k].Position - beats[k].BlockedP, e.Start);
            EXPECT_EQ(beats[k].Class, 'N');
            ASSERT_GE(k, 3u);
            const double cycle = rr(beats, k - 1), pause = rr(beats, k);
            EXPECT_GT(pause / cycle, 1.15) << beats[k].Position;
            EXPECT_LT(pause / cycle, 1.2 + c.Latest) << beats[k].Position;
            EXPECT_LT(pause, 2.0);
            EXPECT_GE(60 / cycle, 48);
            EXPECT_LE(60 / cycle, 105);
            if (previous > 0 && every > 0 && beats[k].Position - beats[previous].Position < 10 * Rate) {
                EXPECT_EQ(k - previous, static_cast<std::size_t>(every));
            }
            if (previous > 0) {
                EXPECT_GE(k - previous, 2u);
                if (beats[k].Position - beats[previous].Position < 60 * Rate)
                    gaps.push_back(k - previous);
            }
            previous = k;
        }
        if (every == 0) {
            std::ranges::nth_element(gaps, gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2));
            EXPECT_GE(gaps[gaps.size() / 2], c.FewestGap);
            EXPECT_LE(gaps[gaps.size() / 2], c.MostGap);
        }
    }
}

// Flutter whose conduction ratios repeat: in each FLUTTER episode (220-340 waves a minute, its
// waves drawn over it) the beats are N without a P wave, conducted from whole flutter waves, 2:1,
// 2:1, 4:1 over and over, or 2:1, 2:1, 2:1, 4:1, or 2:1 with a 4:1 now and then.
TEST(EcgSynthScenarioKinds, FlutterConductionRepeatsItsRatios)
{
    for (const ScenarioKind kind :
        { ScenarioKind::Flutter224, ScenarioKind::Flutter2224, ScenarioKind::Flutter2Random4 }) {
        SCOPED_TRACE(ecgsynth::ScenarioName(kind));
        const auto& [plan, t, beats] = Planned(optionsFor(kind, 90));
        const std::vector<TruthEpisode> flutter = episodes(t, "FLUTTER");
        ASSERT_GE(flutter.size(), 2u);
        int fours = 0, twos = 0;
        for (const TruthEpisode& e : flutter) {
            EXPECT_GE(e.Value, 220);
            EXPECT_LE(e.Value, 340);
            EXPECT_TRUE(drawnOver(plan, ecgsynth::WaveEpisode::Kind::Flutter, e));
            const double cycle = 60 / e.Value * Rate;
            std::vector<long> ratios;
            for (std::size_t k = 1; k < beats.size(); ++k) {
                if (!within(beats[k].Position, e) || beats[k - 1].Position < e.Start)
                    continue;
                EXPECT_EQ(beats[k].Class, 'N');
                EXPECT_FALSE(beats[k].PWave);
                const double waves = static_cast<double>(beats[k].Position - beats[k - 1].Position) / cycle;
                EXPECT_NEAR(waves, std::round(waves), 0.03) << beats[k].Position;
                ratios.push_back(std::lround(waves));
            }
            for (std::size_t k = 0; k < ratios.size(); ++k) {
                ASSERT_TRUE(ratios[k] == 2 || ratios[k] == 4) << k;
                (ratios[k] == 4 ? fours : twos) += 1;
                if (kind != ScenarioKind::Flutter2Random4 && k >= 4) {
                    const std::size_t period = kind == ScenarioKind::Flutter224 ? 3 : 4;
                    if (k >= period) {
                        EXPECT_EQ(ratios[k], ratios[k - period]) << k;
                    }
                }
            }
        }
        EXPECT_GT(fours, 10);
        EXPECT_GT(twos, 2 * fours);
    }
}

// A drifting flutter's waves: CyclesAt and FramesAt undo each other, and the cycle goes from the
// first to the last over the episode; a steady one keeps its cycle.
TEST(EcgSynthWaveEpisode, ADriftingFlutterGoesFromItsFirstCycleToItsLast)
{
    for (const auto& [first, last] :
        { std::pair { 60.0f, 0.0f }, std::pair { 50.0f, 62.5f }, std::pair { 68.2f, 44.1f } }) {
        ecgsynth::WaveEpisode e;
        e.Start = 1000;
        e.End = 1000 + 250 * 600;
        e.CycleFrames = first;
        e.EndCycleFrames = last;
        const double length = static_cast<double>(e.End - e.Start);
        for (const double x : { 0.0, 17.5, 40000.0, length })
            EXPECT_NEAR(e.FramesAt(e.CyclesAt(x)), x, 1e-6) << first << " " << last;
        const double waves = e.CyclesAt(length);
        EXPECT_NEAR(e.FramesAt(1) - e.FramesAt(0), first, 0.05);
        EXPECT_NEAR(e.FramesAt(waves) - e.FramesAt(waves - 1), last > 0 ? last : first, 0.05);
    }
}

// Flutter with an AV node of its own: each FLUTTER episode drawn over by waves whose rate drifts
// by up to 60 a minute, its beats N without a P wave, each a whole number of waves after the one
// before (2:1 throughout, a repeating sequence, or 2:1 with a 3:1 or 4:1 at random); and the delay
// of conduction shortens after a long interval: against the change of the interval before, the
// change of the delay falls by 0.03-0.08 of it.
TEST(EcgSynthScenarioKinds, FlutterWhoseAvDelayFollowsTheIntervalBefore)
{
    for (const ScenarioKind kind :
        { ScenarioKind::FlutterAv2, ScenarioKind::FlutterAvPattern, ScenarioKind::FlutterAvRandom }) {
        SCOPED_TRACE(ecgsynth::ScenarioName(kind));
        const auto& [plan, t, beats] = Planned(optionsFor(kind, 120));
        const std::vector<TruthEpisode> flutter = episodes(t, "FLUTTER");
        ASSERT_GE(flutter.size(), 2u);
        int ratios[5] = {};
        double sxy = 0, sxx = 0;
        bool drifts = false;
        for (const TruthEpisode& e : flutter) {
            const ecgsynth::WaveEpisode* drawn = wavesOver(plan, ecgsynth::WaveEpisode::Kind::Flutter, e);
            ASSERT_NE(drawn, nullptr);
            const double rateFirst = 60 * Rate / drawn->CycleFrames, rateLast = 60 * Rate / drawn->EndCycleFrames;
            EXPECT_NEAR(e.Value, rateFirst, 0.01);
            EXPECT_GE(std::min(rateFirst, rateLast), 220 - 0.01);
            EXPECT_LE(std::max(rateFirst, rateLast), 340 + 0.01);
            EXPECT_LE(std::abs(rateLast - rateFirst), 60 + 0.01);
            drifts = drifts || std::abs(rateLast - rateFirst) > 10;
            std::vector<long> seen;
            std::vector<double> delays, intervals; // the delay's change in seconds, the interval
            for (std::size_t k = 1; k < beats.size(); ++k) {
                if (!within(beats[k].Position, e) || beats[k - 1].Position < e.Start)
                    continue;
                EXPECT_EQ(beats[k].Class, 'N');
                EXPECT_FALSE(beats[k].PWave);
                const double a = drawn->CyclesAt(static_cast<double>(beats[k - 1].Position - drawn->Start));
                const double b = drawn->CyclesAt(static_cast<double>(beats[k].Position - drawn->Start));
                const long ratio = std::lround(b - a);
                ASSERT_TRUE(ratio >= 2 && ratio <= 4) << beats[k].Position;
                ++ratios[ratio];
                seen.push_back(ratio);
                const double cycle = drawn->FramesAt(b) - drawn->FramesAt(b - 1);
                delays.push_back((b - a - static_cast<double>(ratio)) * cycle / Rate);
                intervals.push_back(rr(beats, k));
            }
            if (kind == ScenarioKind::FlutterAv2) {
                EXPECT_EQ(std::ranges::count(seen, 2), static_cast<std::ptrdiff_t>(seen.size()));
            }
            if (kind == ScenarioKind::FlutterAvPattern) {
                // Some period of at most four repeats throughout.
                bool repeats = false;
                for (std::size_t period = 2; period <= 4 && !repeats; ++period) {
                    repeats = true;
                    for (std::size_t k = period; k < seen.size(); ++k)
                        repeats = repeats && seen[k] == seen[k - period];
                }
                EXPECT_TRUE(repeats);
            }
            for (std::size_t k = 2; k < delays.size(); ++k) {
                const double change = intervals[k - 1] - intervals[k - 2];
                sxy += change * delays[k];
                sxx += change * change;
            }
        }
        EXPECT_TRUE(drifts);
        if (kind != ScenarioKind::FlutterAv2) {
            EXPECT_GT(ratios[2], ratios[3] + ratios[4]);
            EXPECT_GT(ratios[3] + ratios[4], 10);
            const double slope = sxy / sxx;
            EXPECT_LT(slope, -0.02);
            EXPECT_GT(slope, -0.1);
        }
    }
}

// A sinus node at 60-120 a minute that drops a beat: the interval across the drop is two of its
// cycles; dropped whole, a DROPPED episode where the beat would have come, no P wave drawn in the
// interval; with its P wave on time, a BLOCKEDP episode at that P wave's apex, about a cycle after
// the P wave before, the beat after it carrying it.
TEST(EcgSynthScenarioKinds, ADroppedBeatLeavesTwoCyclesAndIsMarked)
{
    for (const auto& [kind, mark] : { std::pair { ScenarioKind::SinusDropped, "DROPPED" },
             std::pair { ScenarioKind::SinusAvDropped, "BLOCKEDP" } }) {
        SCOPED_TRACE(ecgsynth::ScenarioName(kind));
        const auto& [plan, t, beats] = Planned(optionsFor(kind, 120));
        const std::vector<TruthEpisode> drops = episodes(t, mark);
        ASSERT_GT(drops.size(), 20u);
        std::size_t k = 1;
        for (const TruthEpisode& e : drops) {
            while (k < beats.size() && beats[k].Position <= e.Start)
                ++k;
            ASSERT_LT(k, beats.size());
            ASSERT_GE(k, 2u);
            const double cycle = rr(beats, k - 1);
            EXPECT_GE(60 / cycle, 52) << e.Start;
            EXPECT_LE(60 / cycle, 130) << e.Start;
            EXPECT_NEAR(rr(beats, k) / cycle, 2, 0.3) << e.Start;
            const double after = static_cast<double>(e.Start - beats[k - 1].Position) / Rate / cycle;
            EXPECT_EQ(beats[k].Class, 'N');
            EXPECT_TRUE(beats[k].PWave);
            if (std::string(mark) == "DROPPED") {
                EXPECT_EQ(beats[k].BlockedP, 0);
                EXPECT_NEAR(after, 1, 0.15) << e.Start;
            } else {
                EXPECT_EQ(beats[k].Position - beats[k].BlockedP, e.Start);
                EXPECT_DOUBLE_EQ(e.Value, 1.0);
                const int pApex = ecgsynth::Morphology::WavesOf(beats[k - 1]).PApex;
                EXPECT_NEAR(static_cast<double>(e.Start - beats[k - 1].Position - pApex) / Rate / cycle, 1, 0.15);
            }
        }
    }
}

// Sinus arrest: an ARREST episode from the beat before to the beat after, the pause 1.2-2.0 of the
// node's cycle (the episode's value, the breath's swing aside), both beats sinus beats with their P
// wave and no other drawn between, and the node resumes at its own cycle.
TEST(EcgSynthScenarioKinds, ASinusArrestLastsItsShareOfTheCycleAndTheNodeResumes)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::SinusArrest, 120));
    const std::vector<TruthEpisode> arrests = episodes(t, "ARREST");
    ASSERT_GT(arrests.size(), 20u);
    std::size_t k = 1;
    for (const TruthEpisode& e : arrests) {
        while (k < beats.size() && beats[k].Position < e.End)
            ++k;
        ASSERT_LT(k + 1, beats.size());
        ASSERT_EQ(beats[k].Position, e.End);
        ASSERT_EQ(beats[k - 1].Position, e.Start);
        EXPECT_GE(e.Value, 1.2);
        EXPECT_LE(e.Value, 2.0);
        const double cycle = rr(beats, k - 1);
        EXPECT_NEAR(rr(beats, k) / cycle, e.Value, 0.2) << e.Start;
        EXPECT_NEAR(rr(beats, k + 1) / cycle, 1, 0.2) << e.Start;
        for (const std::size_t b : { k - 1, k }) {
            EXPECT_EQ(beats[b].Class, 'N');
            EXPECT_TRUE(beats[b].PWave);
            EXPECT_EQ(beats[b].BlockedP, 0);
        }
    }
}

// Slow fibrillation with small waves: AF episodes of 30-90 s, drawn over by fibrillation waves a
// sixth to a third of the usual size, their beats N without a P wave at 55-75 a minute with a spread
// of about an eighth of the mean, and now and then an interval a fifth longer than the longest of
// the eight before.
TEST(EcgSynthScenarioKinds, SlowFibrillationWithSmallWavesAndALongIntervalNowAndThen)
{
    const auto& [plan, t, beats] = Planned(optionsFor(ScenarioKind::SlowFibrillationHidden, 120));
    const std::vector<TruthEpisode> af = episodes(t, "AF");
    ASSERT_GE(af.size(), 10u);
    int standing = 0;
    for (const TruthEpisode& e : af) {
        EXPECT_LE(e.End - e.Start, 90 * Rate);
        EXPECT_GE(e.End - e.Start, 15 * Rate);
        const ecgsynth::WaveEpisode* drawn = wavesOver(plan, ecgsynth::WaveEpisode::Kind::Fibrillation, e);
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(drawn->FibrillationScale, 1.0f / 6 - 1e-6f);
        EXPECT_LE(drawn->FibrillationScale, 1.0f / 3 + 1e-6f);
        std::vector<double> intervals;
        for (std::size_t k = 1; k < beats.size(); ++k) {
            if (!within(beats[k].Position, e) || beats[k - 1].Position < e.Start)
                continue;
            EXPECT_EQ(beats[k].Class, 'N');
            EXPECT_FALSE(beats[k].PWave);
            const double interval = rr(beats, k);
            if (intervals.size() >= 8 && interval >= 1.19 * *std::max_element(intervals.end() - 8, intervals.end()))
                ++standing;
            intervals.push_back(interval);
        }
        ASSERT_GE(intervals.size(), 20u);
        const double mean
            = std::accumulate(intervals.begin(), intervals.end(), 0.0) / static_cast<double>(intervals.size());
        double squares = 0;
        for (const double v : intervals)
            squares += (v - mean) * (v - mean);
        const double spread = std::sqrt(squares / static_cast<double>(intervals.size() - 1)) / mean;
        EXPECT_GE(60 / mean, 50);
        EXPECT_LE(60 / mean, 80);
        EXPECT_GE(spread, 0.07);
        EXPECT_LE(spread, 0.25);
    }
    EXPECT_GE(standing, static_cast<int>(af.size()) / 2);
}

} // namespace
