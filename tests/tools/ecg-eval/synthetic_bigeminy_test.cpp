// The analysis, run as the program runs it, on ecgsynth's atrial bigeminy: a bigeminy whose
// coupling and return cycle fall near multiples of half its coupling is no flutter and keeps its
// premature beats, and the sinus rhythm after a bigeminy whose return cycle is far longer than the
// sinus cycle is no ectopic rhythm.

#include <cstdint>

#include <gtest/gtest.h>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/bigeminy.h"
#include "tools/ecg-eval/synthetic.h"

namespace {

ecgeval::BigeminyScore scoreOf(const ecgsynth::BigeminyFigures& figures, std::uint64_t seed)
{
    ecgeval::SyntheticRequest request;
    request.Scenario = ecgsynth::ScenarioKind::AtrialBigeminy;
    request.Seconds = 30 * 60;
    request.Seed = seed;
    request.Bigeminy = figures;
    const ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord(request);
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

} // namespace
