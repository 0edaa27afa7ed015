#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "study/recognize/recognize.h"
#include "support/reportrecorder.h"

namespace {

using recognizetest::Beat;

// Scripted P-wave library: a description before each beat, and after each description a progress
// report at that beat's position; stops when the program answers "stop".
std::vector<std::int32_t> g_positions;

std::int32_t scriptedRecognizeP(const PWaveSearchWindow*, std::int32_t, const ECGBaseInform*,
    AllDistributionParameters* distribution, const PWaveParameters*, const PWaveParameters*, const PWaveEventSink* sink,
    const PWaveOptions*)
{
    distribution->Head.Words[4] = 1;
    const std::int16_t amplitudes[3] = { 5, 6, 7 };
    for (std::int32_t position : g_positions) {
        const PWaveInfo found { 0, amplitudes, 3, 0.9, position - 20, 0 };
        const PWaveEvent foundEvent { PWaveEventFound, &found };
        if (sink->Function(sink->Context, &foundEvent) == 0)
            break;
        const PWaveInfo reached { 0, nullptr, 0, 0, position, 0 };
        const PWaveEvent progress { PWaveEventProgress, &reached };
        if (sink->Function(sink->Context, &progress) == 0)
            break;
    }
    return 0;
}

class PWaveProgress : public ::testing::Test
{
protected:
    PWaveProgress()
        : signal(5000, 3, [](std::int64_t, int) { return 0; })
        , results(&signal.Source(), env.Defaults, env.Settings, nullptr)
    {
        env.Settings.EnablePQCalc = true;
        results.PWaveAnalyzer.recognizeP = &scriptedRecognizeP;
        g_positions.clear();
        for (std::int32_t p : { 999, 2499, 4499 }) {
            results.AppendComplex(Beat(p));
            g_positions.push_back(p);
        }
    }

    recognizetest::Environment env;
    recognizetest::TestSignal signal;
    TRecognize results;
};

TEST_F(PWaveProgress, TheStudysClosureSeesTheLibrarysProgressAndCanStopIt)
{
    std::vector<std::int32_t> percents;
    testsupport::ReportRecorder window;
    window.Answer = [&percents](const testsupport::ReportRecorder::Entry& report) {
        const auto percent = static_cast<std::int32_t>(report.Done);
        percents.push_back(percent);
        return percent >= 50;
    };
    results.SetProgress(&window);
    results.PWaveAnalyzer.Progress = nullptr; // as a reload of the library leaves it
    results.AnalyzePWaveAll();
    EXPECT_EQ(percents, (std::vector<std::int32_t> { 20, 50 })); // 100 (position + 1) / 5000
    // The descriptions delivered before the stop are applied; the last beat has none.
    EXPECT_EQ(results.Complexes[0]->POffset, -20);
    EXPECT_EQ(results.Complexes[1]->POffset, -20);
    EXPECT_EQ(results.Complexes[2]->POffset, 0);
}

TEST_F(PWaveProgress, WithoutAClosureTheRunGoesToItsEnd)
{
    results.AnalyzePWaveAll();
    EXPECT_EQ(results.Complexes[2]->POffset, -20);

    // A closure taken away again is not called.
    testsupport::ReportRecorder window;
    results.SetProgress(&window);
    results.SetProgress(nullptr);
    results.AnalyzePWaveAll();
    EXPECT_EQ(window.Reports.size(), 0u);
}

} // namespace
