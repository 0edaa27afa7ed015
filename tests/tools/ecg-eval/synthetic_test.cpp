// Synthetic recordings as ecg-eval scores them: the request on the command line, the reference made
// of the truth, and the signal in the study's stored form.

#include "tools/ecg-eval/synthetic.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using ecgeval::SyntheticRequest;
using ecgsynth::ScenarioKind;

TEST(EcgEvalSynthetic, SpecsNameAScenarioWithHoursAndSeed)
{
    struct Case
    {
        const char* Text;
        ScenarioKind Scenario;
        std::int64_t Seconds;
        std::uint64_t Seed;
        const char* Name;
    };
    const Case good[] = {
        { "block-bbb", ScenarioKind::BlockBbb, 7200, 1, "synth-block-bbb" },
        { "flutter:0.5", ScenarioKind::Flutter, 1800, 1, "synth-flutter" },
        { "vflutter:24:7", ScenarioKind::VentricularFlutter, 86400, 7, "synth-vflutter-7" },
        { "day:1", ScenarioKind::UsualDay, 3600, 1, "synth-day" },
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.Text);
        SyntheticRequest request;
        ASSERT_TRUE(ecgeval::ParseSyntheticRequest(c.Text, request));
        EXPECT_EQ(request.Scenario, c.Scenario);
        EXPECT_EQ(request.Seconds, c.Seconds);
        EXPECT_EQ(request.Seed, c.Seed);
        EXPECT_EQ(ecgeval::SyntheticName(request), c.Name);
    }
    for (const char* bad : { "vfib", "", "flutter:", "flutter:0", "flutter:49", "flutter:-1", "flutter:1:x",
             "flutter:1:2:3", "flutter:1h" }) {
        SyntheticRequest request;
        EXPECT_FALSE(ecgeval::ParseSyntheticRequest(bad, request)) << bad;
    }
}

// Truth classes become AAMI labels (paced beats Q), ventricular flutter the reference's
// fibrillation where found beats are not scored, atrial fibrillation spans to the end of its last beat.
TEST(EcgEvalSynthetic, TheTruthBecomesTheReference)
{
    ecgsynth::Truth truth;
    truth.Beats = { { 100, 'N', -1 }, { 300, 'S', -1 }, { 500, 'V', -1 }, { 700, 'P', 682 } };
    truth.Episodes
        = { { "AF", 100, 300, 0 }, { "VFL", 800, 5000, 280 }, { "PAUSE", 5500, 6000, 2 }, { "AF", 7000, 9000, 0 } };
    const ecgeval::Reference ref = ecgeval::ReferenceOfTruth(truth);
    ASSERT_EQ(ref.Beats.size(), 4u);
    EXPECT_EQ(std::string({ ref.Beats[0].Label, ref.Beats[1].Label, ref.Beats[2].Label, ref.Beats[3].Label }), "NSVQ");
    EXPECT_EQ(ref.Beats[3].Time, 700);
    EXPECT_TRUE(ref.Paced);
    ASSERT_EQ(ref.Fibrillation.size(), 1u);
    EXPECT_EQ(ref.Fibrillation[0], std::make_pair(std::int64_t { 800 }, std::int64_t { 5000 }));
    const ecgeval::Spans af = ecgeval::AtrialFibrillationOfTruth(truth);
    ASSERT_EQ(af.size(), 2u);
    EXPECT_EQ(af[0], std::make_pair(std::int64_t { 100 }, std::int64_t { 301 }));
    EXPECT_EQ(af[1], std::make_pair(std::int64_t { 7000 }, std::int64_t { 9001 }));
}

// The stored form is offset binary and negated: the quiet start sits at 2^(bits - 1) and the 1 mV
// calibration pulse 400 units below it at 12 bits.
TEST(EcgEvalSynthetic, TheRecordIsInTheStoredForm)
{
    const ecgeval::SyntheticRecord r = ecgeval::MakeSyntheticRecord({ ScenarioKind::Junctional, 60, 3, {}, false });
    EXPECT_EQ(r.Signal.Frames, 60 * 250);
    EXPECT_EQ(r.Signal.Channels, 3);
    EXPECT_EQ(r.Signal.AdcBits, 12);
    EXPECT_EQ(r.Signal.SourceRate, 250);
    ASSERT_EQ(r.Signal.Samples.size(), 60u * 250 * 3);
    for (int lead = 0; lead < 3; ++lead) {
        EXPECT_EQ(r.Signal.Samples[static_cast<std::size_t>(10 * 3 + lead)], 2048);
        EXPECT_EQ(r.Signal.Samples[static_cast<std::size_t>(150 * 3 + lead)], 2048 - 400);
    }
    EXPECT_EQ(r.Truth.Frames, r.Signal.Frames);
    EXPECT_GT(r.Truth.Beats.size(), 50u);
}

} // namespace
