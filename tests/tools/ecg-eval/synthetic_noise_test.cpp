// The analysis, run as the program runs it, on synthetic recordings with the noise stress added
// (clean for 5 minutes, then noise in alternating 2-minute stretches): what it finds in the
// noisy stretches, against the truth.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/noise_stress.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/ecg-eval/synthetic.h"

namespace {

using ecgsynth::ScenarioKind;

// The beat-by-beat comparison over the noisy stretches alone (a beat counts where its reference
// or test beat lies in one), the first 5 minutes left out.
ecgeval::Confusion inNoise(ScenarioKind scenario, std::int64_t seconds, double db)
{
    ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord({ scenario, seconds, 1, {}, false });
    std::vector<std::int64_t> positions;
    for (const ecgsynth::TruthBeat& b : record.Truth.Beats)
        positions.push_back(b.Position);
    ecgeval::AddStressNoise(record.Signal, positions, { db, 1 });
    const ecgeval::Analysis analysis = ecgeval::Analyse(record.Signal);
    const std::vector<ecgeval::ScoredBeat> test
        = ecgeval::ScoredBeats(analysis, ecgeval::BeatLabels(analysis), ecgsynth::SampleRate);
    ecgeval::Reference reference = ecgeval::ReferenceOfTruth(record.Truth);
    std::vector<ecgeval::ScoredBeat> noisyTest;
    for (const ecgeval::ScoredBeat& b : test)
        if (ecgeval::InNoisyStretch(b.Time))
            noisyTest.push_back(b);
    std::erase_if(reference.Beats, [](const ecgeval::ScoredBeat& b) { return !ecgeval::InNoisyStretch(b.Time); });
    const std::int64_t window = ecgsynth::SampleRate * 15 / 100;
    return ecgeval::Compare(reference, noisyTest, 300 * ecgsynth::SampleRate, record.Signal.Frames, window);
}

double percent(std::int64_t part, std::int64_t whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// 2:1 block with wide conducted beats at about 40 a minute, in heavy noise: a conducted beat of
// the patient's own shape that comes on time stays normal, none is called ventricular, and the
// noise between the slow beats makes no beats.
TEST(EcgEvalSyntheticNoise, ConductedBeatsOfASlowBlockStayNormalInNoise)
{
    const ecgeval::Confusion c = inNoise(ScenarioKind::SlowBlock, 35 * 60, 6);
    const std::int64_t normal = c.Count[0][0] + c.Count[0][1] + c.Count[0][2] + c.Count[0][3] + c.Count[0][4];
    ASSERT_GT(normal, 400);
    EXPECT_LE(c.VebFalsePositives() * 100, normal) << "beats called ventricular in noise";
    EXPECT_GE(percent(c.Count[0][0], normal), 85.0) << "normal beats kept normal";
    EXPECT_GE(percent(c.QrsTruePositives(), c.QrsTruePositives() + c.QrsFalsePositives()), 99.0);
}

// A slow sinus rhythm outnumbered by atrial beats at 40 % of its cycle: where noise hides the
// P waves, the atrial beats are still told by their timing against the sinus cycle of the clean
// signal around, and the sinus beats are not.
TEST(EcgEvalSyntheticNoise, AtrialBeatsAreToldByTheirTimingWhereNoiseHidesTheWaves)
{
    const ecgeval::Confusion c = inNoise(ScenarioKind::BradyApb, 35 * 60, 12);
    const std::int64_t atrial = c.SvebTruePositives() + c.SvebFalseNegatives();
    ASSERT_GT(atrial, 300);
    EXPECT_GE(percent(c.SvebTruePositives(), atrial), 50.0);
    EXPECT_GE(percent(c.SvebTruePositives(), c.SvebTruePositives() + c.SvebFalsePositives()), 90.0);
}

// Heavy noise (6 dB) over slow beats, some of them wide: the beats due in the rhythm that look like
// the patient's own are found amid the noise's peaks, and few beats are made of noise.
TEST(EcgEvalSyntheticNoise, HeavyNoiseStillGivesTheBeats)
{
    for (const ScenarioKind kind : { ScenarioKind::SlowBlock, ScenarioKind::BlockBbb }) {
        SCOPED_TRACE(ecgsynth::ScenarioName(kind));
        const ecgeval::Confusion c = inNoise(kind, 35 * 60, 6);
        const std::int64_t found = c.QrsTruePositives();
        ASSERT_GT(found, 500);
        EXPECT_GE(percent(found, found + c.QrsFalseNegatives()), kind == ScenarioKind::SlowBlock ? 98.0 : 85.0);
        EXPECT_GE(percent(found, found + c.QrsFalsePositives()), kind == ScenarioKind::SlowBlock ? 99.0 : 90.0);
    }
}

} // namespace
