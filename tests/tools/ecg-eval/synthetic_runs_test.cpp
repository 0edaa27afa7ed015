// The analysis, run as the program runs it, on a synthetic recording rich in couplets and runs,
// scored against the runs the synthesizer planned.

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "tools/ecg-eval/analysis.h"
#include "tools/ecg-eval/scoring.h"
#include "tools/ecgsynth/synthesizer.h"

namespace {

constexpr int Rate = ecgsynth::SampleRate;

struct Scores
{
    ecgeval::RunCounts Ventricular;

    std::int64_t runs() const { return Ventricular.Reference[1] + Ventricular.Reference[2]; }
    // Runs of three or more reported as runs of three or more.
    std::int64_t runsAsRuns() const { return Ventricular.AsSuch[1] + Ventricular.AsSuch[2]; }
    std::int64_t couplets() const { return Ventricular.Reference[0]; }
    std::int64_t coupletsAsCouplets() const { return Ventricular.AsSuch[0]; }
    // Runs of three or more the analysis reports where the recording has none.
    std::int64_t falseRuns() const
    {
        return Ventricular.Test[1] + Ventricular.Test[2] - Ventricular.True[1] - Ventricular.True[2];
    }
};

// Runs of the analysis and of the plan of two hours of three leads with couplets and runs forty
// times as often as on a usual day.
ecgeval::RunCounts scoreRecording(std::uint64_t seed)
{
    ecgsynth::SynthOptions options;
    options.Seconds = 2 * 3600;
    options.Leads = 3;
    options.AdcBits = 12;
    options.Seed = seed;
    options.RunScale = 40;
    ecgsynth::Synthesizer synth(options);

    // The study's stored form: offset binary around 2^(bits - 1), negated.
    ecgeval::StoredSignal signal;
    signal.Channels = synth.Channels();
    signal.AdcBits = options.AdcBits;
    signal.Frames = synth.Frames();
    signal.SourceRate = Rate;
    signal.Samples.resize(static_cast<std::size_t>(signal.Frames * signal.Channels));
    EXPECT_EQ(synth.Render(signal.Samples), signal.Frames);
    const auto zero = static_cast<std::int16_t>(1 << (options.AdcBits - 1));
    for (std::int16_t& v : signal.Samples)
        v = static_cast<std::int16_t>(zero - v);

    const ecgeval::Analysis analysis = ecgeval::Analyse(signal);
    const std::vector<char> labels = ecgeval::BeatLabels(analysis);
    const std::vector<ecgeval::ScoredBeat> test = ecgeval::ScoredBeats(analysis, labels, Rate);

    std::vector<ecgeval::Run> planned;
    for (const ecgsynth::TruthRun& r : synth.Plan().MakeTruth().Runs)
        if (r.Kind == 'V')
            planned.push_back({ r.First, r.Last, r.Beats });
    // Scored after the region the recognition skips, with the match window of the standard
    // comparison.
    return ecgeval::CompareRuns(
        planned, ecgeval::FindRuns(test, 'V'), 12 * Rate, signal.Frames, std::lround(0.15 * Rate));
}

// Patients differ in the shape of their ectopic beats (the seed draws it): four of them.
const Scores& scores()
{
    static const Scores result = [] {
        Scores s;
        for (std::uint64_t seed : { 1, 3, 7, 11 })
            s.Ventricular.Add(scoreRecording(seed));
        std::printf("ventricular runs of 3+: %lld of %lld reported as runs, couplets: %lld of %lld as couplets, "
                    "false runs: %lld\n",
            static_cast<long long>(s.runsAsRuns()), static_cast<long long>(s.runs()),
            static_cast<long long>(s.coupletsAsCouplets()), static_cast<long long>(s.couplets()),
            static_cast<long long>(s.falseRuns()));
        return s;
    }();
    return result;
}

TEST(EcgEvalSyntheticRuns, TheRecordingHoldsEnoughRunsToJudge)
{
    EXPECT_GE(scores().runs(), 50);
    EXPECT_GE(scores().couplets(), 150);
}

// The ventricular runs of four patients' recordings: nearly every run of three or more beats is
// reported as a run, couplets as couplets, and no more false runs than true ones.
TEST(EcgEvalSyntheticRuns, RunsAreReportedAsRunsAndCoupletsAsCouplets)
{
    const Scores& s = scores();
    EXPECT_GE(s.runsAsRuns() * 100, s.runs() * 95);
    EXPECT_GE(s.coupletsAsCouplets() * 100, s.couplets() * 95);
    EXPECT_LE(s.falseRuns(), s.runsAsRuns());
}

} // namespace
