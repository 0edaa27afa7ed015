// The waves and ST levels of the truth file against the signal as the program reads it back: a
// short noise-free recording with scripted ST episodes, written as a study and opened through the
// signal store (which undoes nothing: the test undoes the file's negation itself).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "study/signal/ecgsource.h"
#include "tools/ecgsynth/studywriter.h"
#include "tools/ecgsynth/truth.h"

namespace {

using ecgsynth::StEpisodeScript;
using ecgsynth::StSegmentShape;

// Upright millivolts of a stored sample.
double mv(const TEcgSource& source, std::int64_t frame, int lead)
{
    const int rest = 1 << (source.AdcBits - 1);
    const auto stored = static_cast<std::uint16_t>(source.Data[frame * source.Channels + lead]);
    return (rest - static_cast<int>(stored)) / (100 * std::ldexp(1.0, source.AdcBits - 10));
}

double mean3(const TEcgSource& source, std::int64_t frame, int lead)
{
    return (mv(source, frame - 1, lead) + mv(source, frame, lead) + mv(source, frame + 1, lead)) / 3;
}

class WaveTruth : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ecgsynth::SynthOptions o;
        o.Seconds = 240;
        o.Leads = 2;
        o.AdcBits = 12;
        o.Seed = 9;
        o.NoiseScale = 0;
        o.WanderScale = 0;
        o.HeartRate = 70;
        o.StEpisodes = { StEpisodeScript { 0, 0.2, StSegmentShape::Horizontal, 60, 120, 10 },
            StEpisodeScript { 1, -0.15, StSegmentShape::Descending, 60, 120, 10 } };
        ecgsynth::StudyTarget target;
        target.EcgPath = "wave_truth.ecg";
        target.Start.wYear = 2024;
        target.Start.wMonth = 3;
        target.Start.wDay = 4;
        target.Start.wHour = 9;
        std::string error;
        ASSERT_TRUE(ecgsynth::WriteSyntheticStudy(o, target, error)) << error;
        ASSERT_TRUE(ecgsynth::ReadTruthFile("wave_truth.truth.txt", truth, error)) << error;
    }

    static inline ecgsynth::Truth truth;
};

TEST_F(WaveTruth, TheScriptedEpisodesAreInTheTruth)
{
    ASSERT_EQ(truth.StEpisodes.size(), 2u);
    EXPECT_EQ(truth.StEpisodes[0].Lead, 0);
    EXPECT_EQ(truth.StEpisodes[0].Start, 60 * 250);
    EXPECT_EQ(truth.StEpisodes[0].End, 180 * 250);
    EXPECT_DOUBLE_EQ(truth.StEpisodes[0].DepthMv, 0.2);
    EXPECT_EQ(truth.StEpisodes[0].Shape, 'H');
    EXPECT_EQ(truth.StEpisodes[1].Lead, 1);
    EXPECT_DOUBLE_EQ(truth.StEpisodes[1].DepthMv, -0.15);
    EXPECT_EQ(truth.StEpisodes[1].Shape, 'D');
    EXPECT_EQ(truth.Waves.size(), truth.Beats.size());
}

TEST_F(WaveTruth, WavesAndStLevelsAgreeWithTheSignalReadBack)
{
    TEcgSource source;
    ASSERT_TRUE(source.Open("wave_truth.ecg"));
    int checked = 0, tEnds = 0, elevated = 0, depressed = 0;
    for (std::size_t k = 1; k + 1 < truth.Waves.size(); ++k) {
        const ecgsynth::TruthWave& w = truth.Waves[k];
        if (truth.Beats[k].Class != 'N' || w.Position < 1000 || w.Position + 200 >= source.SampleCount)
            continue;
        ++checked;
        const std::int64_t p = w.Position;
        // The QRS leaves the isoelectric level at its onset.
        for (int lead = 0; lead < 2; ++lead)
            ASSERT_LT(std::abs(mv(source, p + w.QrsOnset - 1, lead)), 0.005) << p;
        EXPECT_GT(
            std::max(std::abs(mv(source, p + w.QrsOnset + 5, 0)), std::abs(mv(source, p + w.QrsOnset + 5, 1))), 0.02)
            << p;
        // The ST level at J + 80 ms, per lead.
        for (int lead = 0; lead < 2; ++lead)
            ASSERT_NEAR(mean3(source, p + w.J + 20, lead), w.StMv[lead], 0.005) << p << " lead " << lead;
        const double seconds = static_cast<double>(p) / 250;
        if (seconds > 75 && seconds < 165) {
            elevated += w.StMv[0] > 0.15 ? 1 : 0; // the scripted elevation of lead 1
            depressed += w.StMv[1] < -0.1 ? 1 : 0; // and depression of lead 2
        }
        if (seconds > 45 && seconds < 185)
            continue; // the offset fades into the T wave
        // The tangent method on the T wave of lead 1 read back gives the T end.
        std::int64_t steepest = p + w.TApex;
        for (std::int64_t n = p + w.TApex; n < p + w.TApex + 30; ++n)
            if (mv(source, n - 1, 0) - mv(source, n + 1, 0) > mv(source, steepest - 1, 0) - mv(source, steepest + 1, 0))
                steepest = n;
        const double slope = (mv(source, steepest + 1, 0) - mv(source, steepest - 1, 0)) / 2;
        ASSERT_LT(slope, 0);
        const double end = static_cast<double>(steepest) - mv(source, steepest, 0) / slope;
        EXPECT_NEAR(end, static_cast<double>(p + w.TEnd), 2.0) << p;
        ++tEnds;
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(tEnds, 100);
    EXPECT_GT(elevated, 90);
    EXPECT_GT(depressed, 90);
}

// A truth file written before the waves and scripted episodes existed still reads; the new records
// read back as written.
TEST(WaveTruthFile, OldFilesReadAndNewRecordsRoundTrip)
{
    ecgsynth::Truth old;
    std::string error;
    ASSERT_TRUE(ecgsynth::ParseTruth("rate 250\nframes 1000\nleads 2\nbeat 300 N\n", old, error)) << error;
    EXPECT_TRUE(old.Waves.empty());
    EXPECT_TRUE(old.StEpisodes.empty());

    ecgsynth::Truth t;
    t.Leads = 2;
    t.Waves = { { 300, -58, -41, -13, 11, 67, 85, { 0.125, -0.0625, 0 } } };
    t.StEpisodes = { { 1, 100, 900, -0.15, 'T' } };
    ecgsynth::Truth back;
    ASSERT_TRUE(ecgsynth::ParseTruth(ecgsynth::FormatTruth(t), back, error)) << error;
    ASSERT_EQ(back.Waves.size(), 1u);
    EXPECT_EQ(back.Waves[0].Position, 300);
    EXPECT_EQ(back.Waves[0].POnset, -58);
    EXPECT_EQ(back.Waves[0].QrsOnset, -13);
    EXPECT_EQ(back.Waves[0].TEnd, 85);
    EXPECT_DOUBLE_EQ(back.Waves[0].StMv[0], 0.125);
    EXPECT_DOUBLE_EQ(back.Waves[0].StMv[1], -0.0625);
    ASSERT_EQ(back.StEpisodes.size(), 1u);
    EXPECT_EQ(back.StEpisodes[0].Lead, 1);
    EXPECT_EQ(back.StEpisodes[0].Shape, 'T');
    EXPECT_DOUBLE_EQ(back.StEpisodes[0].DepthMv, -0.15);
}

} // namespace
