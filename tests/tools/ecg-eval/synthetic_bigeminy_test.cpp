// The analysis, run as the program runs it, on ecgsynth's atrial bigeminy: a bigeminy whose
// coupling and return cycle fall near multiples of half its coupling is no flutter and keeps its
// premature beats, and the sinus rhythm after a bigeminy whose return cycle is far longer than the
// sinus cycle is no ectopic rhythm, also where its premature P waves pass for the sinus one or noise
// hides the waves.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/bigeminy.h"
#include "tools/ecg-eval/noise_stress.h"
#include "tools/ecg-eval/synthetic.h"

namespace {

// With `noiseDb`, noise as ecg-eval's --noise adds it (its first seed).
ecgeval::BigeminyScore scoreOf(const ecgsynth::BigeminyFigures& figures, std::uint64_t seed, double noiseDb = 0)
{
    ecgeval::SyntheticRequest request;
    request.Scenario = ecgsynth::ScenarioKind::AtrialBigeminy;
    request.Seconds = 30 * 60;
    request.Seed = seed;
    request.Bigeminy = figures;
    ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord(request);
    if (noiseDb > 0) {
        std::vector<std::int64_t> beats;
        for (const ecgsynth::TruthBeat& b : record.Truth.Beats)
            beats.push_back(b.Position);
        ecgeval::NoiseStress stress;
        stress.Db = noiseDb;
        ecgeval::AddStressNoise(record.Signal, beats, stress);
    }
    return ecgeval::ScoreBigeminy(record.Truth, ecgeval::Analyse(record.Signal));
}

double sensitivity(const ecgeval::Confusion& c)
{
    const std::int64_t tp = c.SvebTruePositives(), fn = c.SvebFalseNegatives();
    return tp + fn > 0 ? 100.0 * static_cast<double>(tp) / static_cast<double>(tp + fn) : 0;
}

// Couplings of 0.55 and 0.75 of the cycle with returns of 1.5 and 2.0 times them (on 2 and 3, or
// 2 and 4, cycles of half the coupling), steady within a few milliseconds, the premature P wave
// full or small: no fibrillation or flutter over the bigeminy, its premature beats found.
TEST(EcgEvalSyntheticBigeminy, AtrialBigeminyOnMultiplesOfHalfItsCouplingIsNoFlutter)
{
    const struct
    {
        ecgsynth::BigeminyFigures Figures;
        std::uint64_t Seed;
    } cases[] = { { { 75, 0.55, 1.5, 4, 4, 1.0 }, 267 }, { { 60, 0.55, 1.5, 10, 10, 0.3 }, 18 },
        { { 75, 0.55, 2.0, 5, 20, 1.0 }, 319 }, { { 90, 0.75, 2.0, 4, 4, 0.3 }, 730 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(ecgeval::DescribeBigeminy(c.Figures));
        const ecgeval::BigeminyScore s = scoreOf(c.Figures, c.Seed);
        ASSERT_GT(s.Seconds, 400);
        EXPECT_LE(s.FibrillationSeconds * 10, s.Seconds) << s.FibrillationSeconds << " s of fibrillation or flutter";
        EXPECT_GE(sensitivity(s.Inside), 95);
    }
}

// A return cycle of 2.1 times a coupling of 0.65 (1.37 sinus cycles): the sinus rhythm after the
// bigeminy keeps its beats normal.
TEST(EcgEvalSyntheticBigeminy, SinusRhythmAfterALongReturnCycleIsNoEctopicRhythm)
{
    const ecgeval::BigeminyScore s = scoreOf({ 75, 0.65, 2.1, 10, 10, 0.3 }, 410);
    ASSERT_GT(s.AfterSeconds, 170);
    EXPECT_EQ(s.EctopicRhythmSeconds, 0);
    EXPECT_EQ(s.After.SvebFalsePositives(), 0);
    EXPECT_GE(sensitivity(s.Inside), 95);
}

// At 75-90 a minute with short couplings the premature P wave rides on the T wave before it and
// its window is about as like the sinus wave as the sinus beats' own (some 0.8): no interval of
// the bigeminy ends on a beat told from the sinus ones by its wave. Eight minutes of it keep the
// sinus cycle from before, which the pause after each premature beat confirms, rather than
// learning the coupling as the sinus cycle once that cycle is half a minute old.
TEST(EcgEvalSyntheticBigeminy, APrematureWaveLikeTheSinusOneKeepsTheSinusCycleThroughALongBigeminy)
{
    const struct
    {
        ecgsynth::BigeminyFigures Figures;
        std::uint64_t Seed;
    } cases[] = { { { 90, 0.65, 1.8, 4, 4, 1.0 }, 631 }, { { 75, 0.55, 2.1, 4, 4, 0.3 }, 324 },
        { { 90, 0.65, 1.8, 5, 20, 1.0 }, 641 }, { { 90, 0.55, 1.65, 10, 10, 1.0 }, 535 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(ecgeval::DescribeBigeminy(c.Figures));
        const ecgeval::BigeminyScore s = scoreOf(c.Figures, c.Seed);
        ASSERT_GT(s.Seconds, 400);
        EXPECT_GE(sensitivity(s.Inside), 95);
        EXPECT_EQ(s.After.SvebFalsePositives(), 0);
    }
}

// Where the premature P wave passes for the sinus one only at times (small, or full but of
// another shape at a long coupling), the stretches where none passes still keep the sinus cycle
// from before: the pause after each premature beat, ended by a sinus wave, confirms it whatever
// the premature wave looks like. Learnt anew, the cycle would cost the four premature beats or so
// it takes to learn.
TEST(EcgEvalSyntheticBigeminy, ThePauseAfterAnyPrematureBeatKeepsTheSinusCycleThroughALongBigeminy)
{
    const struct
    {
        ecgsynth::BigeminyFigures Figures;
        std::uint64_t Seed;
    } cases[] = { { { 90, 0.65, 2.1, 30, 30, 0.3 }, 668 }, { { 90, 0.75, 2.0, 20, 20, 1.0 }, 735 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(ecgeval::DescribeBigeminy(c.Figures));
        const ecgeval::BigeminyScore s = scoreOf(c.Figures, c.Seed);
        ASSERT_GT(s.Seconds, 400);
        EXPECT_LE(s.Inside.SvebFalseNegatives(), 2);
        EXPECT_EQ(s.After.SvebFalsePositives(), 0);
    }
}

// With noise (12 dB) the sinus cycle kept through the bigeminy is the node's own, against which a
// coupling of 0.75 is short of the fifth a beat in noise needs by itself; in a bigeminy the
// alternation of its coupling and its return tells the premature beats in noise, which a sinus
// beat that noise shifts does not mimic (the recording's SVEB +P holds).
TEST(EcgEvalSyntheticBigeminy, ABigeminyInNoiseKeepsItsPrematureBeats)
{
    const struct
    {
        ecgsynth::BigeminyFigures Figures;
        std::uint64_t Seed;
        double Sensitivity;
    } cases[] = { { { 75, 0.55, 1.3, 4, 4, 1.0 }, 253, 92 }, { { 60, 0.75, 1.3, 5, 20, 1.0 }, 179, 88 },
        { { 60, 0.75, 1.8, 10, 60, 0.3 }, 224, 94 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(ecgeval::DescribeBigeminy(c.Figures));
        const ecgeval::BigeminyScore s = scoreOf(c.Figures, c.Seed, 12);
        ASSERT_GT(s.Seconds, 400);
        EXPECT_GE(sensitivity(s.Inside), c.Sensitivity);
        const std::int64_t tp = s.Scored.SvebTruePositives(), fp = s.Scored.SvebFalsePositives();
        EXPECT_GE(100.0 * static_cast<double>(tp) / static_cast<double>(tp + fp), 98);
    }
}

// A bigeminy whose return cycles (twice a coupling of 0.75, 1.5 sinus cycles) set the cycle ends
// as noise clears: the sinus beats after it come at two thirds of that cycle, which is no
// tachycardia of their own.
TEST(EcgEvalSyntheticBigeminy, SinusRhythmAfterABigeminyInNoiseIsNoEctopicRhythm)
{
    const ecgeval::BigeminyScore s = scoreOf({ 90, 0.75, 2.0, 10, 10, 1.0 }, 731, 12);
    ASSERT_GT(s.AfterSeconds, 170);
    EXPECT_EQ(s.EctopicRhythmSeconds, 0);
    EXPECT_EQ(s.After.SvebFalsePositives(), 0);
}

} // namespace
