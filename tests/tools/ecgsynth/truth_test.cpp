#include "tools/ecgsynth/truth.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecgsynth/random.h"

namespace {

using ecgsynth::ParseTruth;
using ecgsynth::Truth;

Truth sample()
{
    Truth t;
    t.Frames = 90000;
    t.Leads = 2;
    t.Pacemaker = true;
    t.AdcBits = 12;
    t.Seed = 18446744073709551615ull;
    t.StartSecondOfDay = 23 * 3600 + 59 * 60 + 58;
    t.Episodes = { { "CALIBRATION", 125, 174, 1.0 }, { "ST", 1000, 5000, -0.175 }, { "PAUSE", 6000, 6700, 2.8 } };
    t.Beats = { { 650, 'N', -1 }, { 850, 'P', 832 }, { 1000, 'V', -1 }, { 1200, 'S', -1 } };
    t.Runs = { { 'V', 2000, 2100, 2 }, { 'S', 3000, 3400, 5 } };
    return t;
}

TEST(EcgSynthTruth, WhatIsWrittenReadsBackTheSame)
{
    const Truth t = sample();
    Truth back;
    std::string error;
    ASSERT_TRUE(ParseTruth(ecgsynth::FormatTruth(t), back, error)) << error;
    EXPECT_EQ(back.Rate, 250);
    EXPECT_EQ(back.Frames, t.Frames);
    EXPECT_EQ(back.Leads, t.Leads);
    EXPECT_EQ(back.Pacemaker, t.Pacemaker);
    EXPECT_EQ(back.AdcBits, t.AdcBits);
    EXPECT_EQ(back.Seed, t.Seed);
    EXPECT_EQ(back.StartSecondOfDay, t.StartSecondOfDay);
    ASSERT_EQ(back.Episodes.size(), t.Episodes.size());
    for (std::size_t k = 0; k < t.Episodes.size(); ++k) {
        EXPECT_EQ(back.Episodes[k].Kind, t.Episodes[k].Kind);
        EXPECT_EQ(back.Episodes[k].Start, t.Episodes[k].Start);
        EXPECT_EQ(back.Episodes[k].End, t.Episodes[k].End);
        EXPECT_DOUBLE_EQ(back.Episodes[k].Value, t.Episodes[k].Value);
    }
    EXPECT_EQ(back.Beats, t.Beats);
    EXPECT_EQ(back.Runs, t.Runs);
}

TEST(EcgSynthTruth, RunsAreTheStretchesOfTwoOrMoreEctopicBeatsOfOneKind)
{
    std::vector<ecgsynth::TruthBeat> beats;
    const std::string classes = "VVNSSSVNVPVVVV";
    for (std::size_t k = 0; k < classes.size(); ++k)
        beats.push_back({ 100 * static_cast<std::int64_t>(k), classes[k], -1 });
    const std::vector<ecgsynth::TruthRun> runs = ecgsynth::RunsOf(beats);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Kind, 'V');
    EXPECT_EQ(runs[0].First, 0);
    EXPECT_EQ(runs[0].Last, 100);
    EXPECT_EQ(runs[0].Beats, 2);
    EXPECT_EQ(runs[1].Kind, 'S');
    EXPECT_EQ(runs[1].First, 300);
    EXPECT_EQ(runs[1].Beats, 3); // the V right after it is no part of it
    EXPECT_EQ(runs[2].First, 1000);
    EXPECT_EQ(runs[2].Last, 1300);
    EXPECT_EQ(runs[2].Beats, 4);
}

TEST(EcgSynthTruth, DamagedLinesAreRefusedWithTheirNumberAndUnknownRecordsSkipped)
{
    Truth t;
    std::string error;
    EXPECT_TRUE(ParseTruth("# comment\n\nrate 250\r\nlater-record 1 2 3\nbeat 10 N\n", t, error)) << error;
    EXPECT_EQ(t.Beats.size(), 1u);

    const char* damaged[] = {
        "beat ten N\n",
        "beat 10 NN\n",
        "beat 10\n",
        "episode AF 20 10 0\n",
        "episode AF 10 20\n",
        "frames 12x\n",
        "pacemaker 2\n",
        "start 24:00:00\n",
        "start 9:00:00\n",
        "beat 10 P 9 9\n",
        "run X 10 20 2\n",
        "run V 20 10 2\n",
        "run V 10 20 1\n",
        "run V 10 20\n",
    };
    for (const char* text : damaged) {
        error.clear();
        EXPECT_FALSE(ParseTruth(std::string("rate 250\n") + text, t, error)) << text;
        EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
    }
}

TEST(EcgSynthTruth, ArbitraryBytesNeverCrashTheReader)
{
    ecgsynth::Random r(7, 1);
    const std::string good = ecgsynth::FormatTruth(sample());
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        for (int k = 0; k < 8; ++k)
            text[static_cast<std::size_t>(r.Uniform() * static_cast<double>(text.size()))]
                = static_cast<char>(r.Next());
        text.resize(static_cast<std::size_t>(r.Uniform() * static_cast<double>(text.size())));
        Truth t;
        std::string error;
        ParseTruth(text, t, error);
    }
}

} // namespace
