// The analysis, run as the program runs it, on synthetic atrial flutter and fibrillation: no beat of
// an episode, its first and last ones included, is reported as a supraventricular premature beat.

#include <cstdint>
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
    const ecgeval::SyntheticRecord record = ecgeval::MakeSyntheticRecord({ scenario, seconds, 1 });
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

} // namespace
