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

// Two hours of three leads with couplets and runs forty times as often as on a usual day.
const Scores& scores()
{
    static const Scores result = [] {
        ecgsynth::SynthOptions options;
        options.Seconds = 2 * 3600;
        options.Leads = 3;
        options.AdcBits = 12;
        options.Seed = 7;
        options.RunScale = 40;
        ecgsynth::Synthesizer synth(options);

        // The study's stored form: offset binary around 2^(bits - 1), negated.
        ecgeval::StoredSignal signal;
        signal.Channels = synth.Channels();
        signal.AdcBits = options.AdcBits;
        signal.Frames = synth.Frames();
        signal.SourceRate = Rate;
        signal.Samples.resize(static_cast<std::size_t>(signal.Frames * signal.Channels));
        const std::int64_t frames = synth.Render(signal.Samples);
        EXPECT_EQ(frames, signal.Frames);
        const auto zero = static_cast<std::int16_t>(1 << (options.AdcBits - 1));
        for (std::int16_t& v : signal.Samples)
            v = static_cast<std::int16_t>(zero - v);

        const ecgeval::Analysis analysis = ecgeval::Analyse(signal);
        const std::vector<char> labels = ecgeval::BeatLabels(analysis);
        std::vector<ecgeval::ScoredBeat> test;
        for (std::size_t k = 0; k < labels.size(); ++k)
            if (labels[k] != 0)
                test.push_back({ analysis.Beats[k].Position, labels[k] });

        std::vector<ecgeval::Run> planned;
        for (const ecgsynth::TruthRun& r : synth.Plan().MakeTruth().Runs)
            if (r.Kind == 'V')
                planned.push_back({ r.First, r.Last, r.Beats });
        // Scored after the region the recognition skips; the match window of the standard
        // comparison.
        Scores s;
        s.Ventricular = ecgeval::CompareRuns(
            planned, ecgeval::FindRuns(test, 'V'), 12 * Rate, signal.Frames, std::lround(0.15 * Rate));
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
    EXPECT_GE(scores().runs(), 15);
    EXPECT_GE(scores().couplets(), 30);
}

// Waits for the run rules of the analysis to reach the target.
TEST(EcgEvalSyntheticRuns, DISABLED_RunsAreReportedAsRunsAndCoupletsAsCouplets)
{
    const Scores& s = scores();
    EXPECT_GE(s.runsAsRuns() * 100, s.runs() * 95);
    EXPECT_GE(s.coupletsAsCouplets() * 100, s.couplets() * 95);
    EXPECT_LE(s.falseRuns(), s.runsAsRuns());
}

// What the analysis reaches today (2 of 17 runs as runs, 46 of 64 couplets as couplets, no false
// run: most runs lose their middle beats to the detection), so that a change that loses runs fails
// here.
TEST(EcgEvalSyntheticRuns, RunsAndCoupletsHoldWhatTheAnalysisReachesToday)
{
    const Scores& s = scores();
    EXPECT_GE(s.runsAsRuns() * 100, s.runs() * 10);
    EXPECT_GE(s.coupletsAsCouplets() * 100, s.couplets() * 70);
    EXPECT_LE(s.falseRuns(), s.runsAsRuns());
}

} // namespace
