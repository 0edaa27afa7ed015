// The analysis, run as the program runs it, on synthetic atrial flutter and fibrillation: no beat of
// an episode, its first and last ones included, is reported as a supraventricular premature beat,
// and the episodes are found whole.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/synthetic.h"

namespace {

using ecgsynth::ScenarioKind;

// The beats labelled S that lie within an AF or FLUTTER episode of the truth (the match window
// beyond its first and last beats included), and the beats in those episodes.
struct Inside
{
    std::int64_t Premature = 0;
    std::int64_t Beats = 0;
};

Inside prematureInside(ScenarioKind scenario, std::int64_t seconds)
{
    const ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord({ scenario, seconds, 1, {}, false });
    const ecgeval::Analysis analysis = ecgeval::Analyse(record.Signal);
    const std::vector<ecgeval::ScoredBeat> beats
        = ecgeval::ScoredBeats(analysis, ecgeval::BeatLabels(analysis), ecgsynth::SampleRate);
    const std::int64_t window = ecgsynth::SampleRate * 15 / 100;
    Inside inside;
    for (const ecgsynth::TruthEpisode& e : record.Truth.Episodes) {
        if (e.Kind != "AF" && e.Kind != "FLUTTER")
            continue;
        for (const ecgeval::ScoredBeat& b : beats)
            if (b.Time >= e.Start - window && b.Time <= e.End + window) {
                ++inside.Beats;
                inside.Premature += b.Label == 'S' ? 1 : 0;
            }
    }
    return inside;
}

// Flutter with a block that varies from 2:1 to 4:1 (the first paroxysm of the recording, some ten
// minutes), and paroxysms of fibrillation between sinus rhythm with atrial premature beats.
TEST(EcgEvalSyntheticFibrillation, NoPrematureBeatInsideFlutterOrFibrillation)
{
    const struct
    {
        ScenarioKind Scenario;
        std::int64_t Seconds;
    } cases[] = { { ScenarioKind::Flutter, 17 * 60 }, { ScenarioKind::ParoxysmalFibrillation, 12 * 60 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(ecgsynth::ScenarioName(c.Scenario));
        const Inside inside = prematureInside(c.Scenario, c.Seconds);
        EXPECT_GT(inside.Beats, 400);
        EXPECT_EQ(inside.Premature, 0);
    }
}

// A scenario's fibrillation and flutter against the analysis's segments of either, over the scored
// part of the recording (the first five minutes left out), with the premature beats it reports.
struct Found
{
    ecgeval::DurationCounts Duration;
    Inside InEpisodes;
    ecgeval::Confusion Beats;
};

Found foundIn(ScenarioKind scenario, std::int64_t seconds, std::uint64_t seed)
{
    const ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord({ scenario, seconds, seed, {}, false });
    const ecgeval::Analysis analysis = ecgeval::Analyse(record.Signal);
    const std::vector<ecgeval::ScoredBeat> beats
        = ecgeval::ScoredBeats(analysis, ecgeval::BeatLabels(analysis), ecgsynth::SampleRate);
    const std::int64_t window = ecgsynth::SampleRate * 15 / 100;
    const std::int64_t start = 300 * ecgsynth::SampleRate, end = record.Signal.Frames;
    Found found;
    found.Duration = ecgeval::CompareDurations(ecgeval::AtrialFibrillationOfTruth(record.Truth, true),
        ecgeval::FibrillationSpans(analysis, ecgsynth::SampleRate, true), start, end);
    for (const ecgsynth::TruthEpisode& e : record.Truth.Episodes) {
        if (e.Kind != "AF" && e.Kind != "FLUTTER")
            continue;
        for (const ecgeval::ScoredBeat& b : beats)
            if (b.Time >= e.Start - window && b.Time <= e.End + window) {
                ++found.InEpisodes.Beats;
                found.InEpisodes.Premature += b.Label == 'S' ? 1 : 0;
            }
    }
    found.Beats = ecgeval::Compare(ecgeval::ReferenceOfTruth(record.Truth), beats, start, end, window);
    return found;
}

// Each episode from its first irregular beat to its last: nine tenths of the true duration found and
// nine tenths of the found duration true, no premature beat inside, and the premature beats of the
// sinus rhythm between found at 85 % positive predictivity at least.
void expectFoundWhole(ScenarioKind scenario, std::int64_t seconds, std::uint64_t seed = 1)
{
    const Found f = foundIn(scenario, seconds, seed);
    EXPECT_GT(f.Duration.Reference, 0);
    EXPECT_GE(f.Duration.Overlap * 10, f.Duration.Reference * 9)
        << f.Duration.Overlap << " of " << f.Duration.Reference << " found";
    EXPECT_GE(f.Duration.Overlap * 10, f.Duration.Test * 9)
        << f.Duration.Overlap << " of " << f.Duration.Test << " true";
    EXPECT_GT(f.InEpisodes.Beats, 400);
    EXPECT_EQ(f.InEpisodes.Premature, 0);
    const std::int64_t tp = f.Beats.SvebTruePositives(), fp = f.Beats.SvebFalsePositives();
    EXPECT_GT(tp, 0);
    EXPECT_GE(tp * 100, (tp + fp) * 85) << tp << " true, " << fp << " false";
}

// Paroxysms of fibrillation at a fast ventricular response (624 ms on the mean) and a short flutter.
TEST(EcgEvalSyntheticFibrillation, FastParoxysmsAreFoundWhole)
{
    expectFoundWhole(ScenarioKind::FibrillationParoxysms, 45 * 60);
}

// Flutter whose ratio changes from beat to beat among 2:1, 3:1 and 4:1, beside fibrillation,
// junctional rhythm and bundle-branch block.
TEST(EcgEvalSyntheticFibrillation, FlutterOfChangingRatioIsFoundWhole)
{
    expectFoundWhole(ScenarioKind::FlutterRatio, 45 * 60);
}

// Fibrillation at a slow ventricular response (787 ms on the mean) over most of the record; at its
// onset here four intervals fall within 15 % of each other by chance, as a sinus rhythm's would.
TEST(EcgEvalSyntheticFibrillation, SlowFibrillationIsFoundWhole)
{
    expectFoundWhole(ScenarioKind::SlowFibrillation, 45 * 60, 4);
}

} // namespace
