// The P-wave analysis with the real run-time library (libpwavix.so in the program's library folder).
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "study/recognize/measures/pwaveanalyzer.h"
#include "study/recognize/recognize.h"
#include "foundation/progress.h"
#include "support/reportrecorder.h"
#include "tests/outside/pwavix/ptrace.h"
#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace pwavixtest;

constexpr int BeatCount = 12;
// In samples, like the spacing of the beats.
constexpr std::int32_t Pr = 40;

// Beats 200 samples apart with a P wave Pr samples before each QRS onset.
class PWaveLibrary : public ::testing::Test
{
protected:
    // The beats are drawn into the trace first, then the trace is encoded, and only then does the
    // view take its data pointer. The last beat lies at 160 + 200 * 11 = 2360 of 2600 samples, so
    // signal remains after it. The third amplitude is negative, giving an inverted wave in that
    // lead.
    PWaveLibrary()
        : trace(200 * (BeatCount + 1))
    {
        for (int i = 0; i < BeatCount; ++i)
            beats.push_back(trace.Beat(160 + 200 * i, PWave { Pr, 24, { 0.15, 0.10, -0.08 } }));
        trace.Encode();
        for (const TComplex& b : beats)
            list.Append(std::make_unique<TComplex>(b));
        view = TSignalView { trace.Data(), Leads, Leads, trace.Samples, 10 };
    }

    Trace trace;
    std::vector<TComplex> beats;
    TComplexList list;
    TSignalView view;
};

TEST_F(PWaveLibrary, AnUncancelledRunDescribesEveryBeatToTheLast)
{
    TPWaveAnalyzer analyzer;
    ASSERT_NE(analyzer.Module(), nullptr);
    ASSERT_TRUE(analyzer.Usable());
    testsupport::ReportRecorder progress;
    analyzer.Progress = &progress;
    analyzer.Analyze(list, view, 0, BeatCount - 1, 0xFFFF);
    // Going through to the last index matters: a wave held back at the end of the run would leave
    // the final beat at 0.
    for (int i = 0; i < BeatCount; ++i) {
        SCOPED_TRACE(i);
        // The P offset counts from the beat's position to the P onset.
        EXPECT_NEAR(list[i]->POffset, QrsOnset - Pr, 3);
        EXPECT_GT(list[i]->PWave[0], 0); // upright: the analyzer negates the stored-unit amplitude
    }
    EXPECT_GE(list[BeatCount - 1]->PConfidence, 2);
    EXPECT_TRUE(analyzer.Distribution.Filled());
    // Stops the test here if nothing was reported, since taking the last element of an empty list
    // is undefined.
    ASSERT_FALSE(progress.Reports.empty());
    EXPECT_EQ(progress.Reports.back().Step, AnalysisStepPWave);
}

TEST_F(PWaveLibrary, ACancelStopsTheRunAndKeepsWhatWasDelivered)
{
    TPWaveAnalyzer analyzer;
    ASSERT_TRUE(analyzer.Usable());
    testsupport::ReportRecorder progress;
    // Returning true from a progress report is the request to cancel.
    progress.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; }; // stop at once
    analyzer.Progress = &progress;
    analyzer.Analyze(list, view, 0, BeatCount - 1, 0xFFFF);
    // A second report would mean that the search went on after the cancel.
    EXPECT_EQ(progress.Reports.size(), 1u);
    EXPECT_NEAR(list[0]->POffset, QrsOnset - Pr, 3); // delivered before the cancel
    // The remaining beats keep an offset of 0, which stands for no P wave found.
    for (int i = 1; i < BeatCount; ++i)
        EXPECT_EQ(list[i]->POffset, 0) << i;
}

TEST_F(PWaveLibrary, AFullAnalysisFillsTheBeatsPFields)
{
    recognizetest::Environment env;
    env.Settings.EnablePQCalc = true;
    // The samples are interleaved by lead, so lead c of frame f is at f * Leads + c. The function
    // reads from the fixture's trace, which outlives the signal.
    recognizetest::TestSignal signal { trace.Samples, Leads,
        [&](std::int64_t f, int c) { return trace.Data()[f * Leads + c]; } };
    TRecognize results { &signal.Source(), env.Defaults, env.Settings, nullptr };
    ASSERT_TRUE(results.PWaveAnalyzer.Usable());
    for (const TComplex& b : beats)
        results.AppendComplex(b);
    results.AnalyzePWaveAll();
    int filled = 0;
    // A beat counts only if it has an offset and a confidence of at least 2, so a weak find is not
    // enough.
    for (int i = 0; i < BeatCount; ++i)
        filled += results.Complexes[i]->POffset != 0 && results.Complexes[i]->PConfidence >= 2 ? 1 : 0;
    // One beat may be missed: 11 of the 12 suffice here, whereas the direct run above checks the
    // offset of each one.
    EXPECT_GE(filled, BeatCount - 1);
}

} // namespace
