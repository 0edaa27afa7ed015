// The program's study with the linked ST library: a full automatic analysis of a synthetic
// recording measures the ST quanta, picks the etalon and finds the ST episode drawn into it.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/measures/analyzedstudy.h"

namespace {

TEST(StLibraryWiring, TheProgramsStudiesUseTheLinkedLibrary)
{
    recognizetest::ExpectLinkedLibrary(SegmonApi(), [](const TRecognize& r) { return r.StLibrary; });
}

TEST(StLibraryWiring, AFullAnalysisFindsTheStEpisode)
{
    // Eight minutes at 12 bits; from 2:00 to 5:00 lead 1's ST segment is raised by 0.3 mV.
    testsupport::SyntheticEcg ecg = recognizetest::SteadyEcg(8);
    const std::int32_t units = static_cast<std::int32_t>(std::lround(0.3 * 400));
    for (const testsupport::SyntheticBeat& b : ecg.Beats) {
        if (b.Position < 2 * 60 * 250 || b.Position >= 5 * 60 * 250)
            continue;
        for (std::int64_t t = 10; t <= 60; ++t) {
            const double ramp = t < 15 ? (t - 10) / 5.0 : t > 45 ? (60 - t) / 15.0 : 1.0;
            auto& v = ecg.Samples[static_cast<std::size_t>((b.Position + t) * ecg.Channels)];
            v = static_cast<std::int16_t>(v - std::lround(ramp * units)); // stored negated: raised is lower
        }
    }
    core::TempFolder folder(core::DefaultTempBase());
    TResearch study;
    ASSERT_NO_FATAL_FAILURE(recognizetest::AnalyzeSynthetic(study, ecg, folder));

    const TRecognize& r = *study.Results;
    ASSERT_GT(r.Complexes.Count(), 400);
    EXPECT_EQ(r.StQuants.Count(), r.Complexes.Count() / 8);
    EXPECT_FALSE(r.StQuantsDirty);
    EXPECT_FALSE(r.StEpisodesDirty);
    std::int32_t averaged = 0;
    for (std::int32_t i = 0; i < r.StQuants.Count(); ++i)
        averaged += r.StQuants[i]->ComplexCount > 0 ? 1 : 0;
    EXPECT_GT(averaged, r.StQuants.Count() * 9 / 10);
    // The etalon: an automatic one outside the raised stretch.
    EXPECT_EQ(r.StEtalonMode, 1);
    EXPECT_GE(r.StEtalon.Position, 0);
    EXPECT_TRUE(r.StEtalon.Position < 2 * 60 * 250 || r.StEtalon.Position >= 5 * 60 * 250);
    EXPECT_GE(r.StEtalon.LongestRun, formats::StEtalonMinRun);
    // One elevation of lead 1 over the raised stretch.
    ASSERT_EQ(r.StEpisodes.size(), 1u);
    const TIshemia& e = *r.StEpisodes[0];
    EXPECT_EQ(e.Lead, 0);
    EXPECT_TRUE(e.Type == StEpisodeIschaemicElevation || e.Type == StEpisodeSignificantElevation);
    EXPECT_NEAR(e.Start, 2 * 60 * 250, 250 * 10);
    EXPECT_NEAR(e.Start + e.Length, 5 * 60 * 250, 250 * 10);
    EXPECT_NEAR(e.MaxDeviation, units, units / 5);
}

} // namespace
