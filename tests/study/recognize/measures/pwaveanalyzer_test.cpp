/*
 * Checks the analyzer's handling of what a P-wave library reports, with a scripted function in the
 * library's place. The analyzer passes windows and signal to that function, which sends each
 * scripted position back through the event sink, and the analyzer writes the finds into the beats.
 * The script is reached through a global pointer, which has to be set before a call and cleared
 * when the script goes. The last test drives the same path through a whole recognition and its
 * setting.
 */
#include "study/recognize/measures/pwaveanalyzer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using recognizetest::Beat;

// Scripted library: reports descriptions at the given positions, with amplitudes 5, 6, 7.
struct PScript
{
    std::vector<std::int32_t> Positions;
    std::vector<PWaveSearchWindow> Windows;
    int Leads = 0;
    int Calls = 0;
};
// The fake is a plain function pointer with no argument for test data, so it finds its script
// here.
PScript* g_p = nullptr;

std::int32_t fakeRecognizeP(const PWaveSearchWindow* windows, std::int32_t count, const ECGBaseInform* signal,
    AllDistributionParameters* distribution, const PWaveParameters* first, const PWaveParameters*,
    const PWaveEventSink* sink, const PWaveOptions*)
{
    ++g_p->Calls;
    // The windows are copied, so the tests can inspect them after the call has returned.
    g_p->Windows.assign(windows, windows + count);
    g_p->Leads = signal->Leads;
    EXPECT_EQ(first->Value, 10);
    EXPECT_EQ(first->PerLead[0], 3);
    distribution->Head.Words[4] = 1;
    const std::int16_t amplitudes[3] = { 5, 6, 7 };
    for (std::int32_t position : g_p->Positions) {
        // Both records live for one pass of the loop, so the receiver must take what it needs
        // before it returns.
        const PWaveInfo info { 0, amplitudes, 3, 0.9, position, 0 };
        const PWaveEvent event { PWaveEventFound, &info };
        // A zero from the sink asks the library to stop, and later positions are not sent.
        if (sink->Function(sink->Context, &event) == 0)
            break;
    }
    return 0;
}

class PWaveAnalyzerTest : public ::testing::Test
{
protected:
    PWaveAnalyzerTest()
    {
        g_p = &script;
        // The library name cannot be loaded, so the function is put in by hand.
        analyzer.recognizeP = &fakeRecognizeP;
        for (int i = 0; i < 4; ++i)
            list.Append(std::make_unique<TComplex>(Beat(1000 + 250 * i, i == 2 ? 'V' : 'N')));
        samples.assign(3 * 3000, 0);
        // The view refers to the sample buffer without owning it, so the buffer is sized first and
        // not resized afterwards.
        view = TSignalView { samples.data(), 3, 3, 3000, 10 };
    }
    ~PWaveAnalyzerTest() override { g_p = nullptr; }

    PScript script;
    TPWaveAnalyzer analyzer { "no-such-library.dll" };
    TComplexList list;
    std::vector<std::int16_t> samples;
    TSignalView view;
};

// Beat 1 starts at 1240, so both 1200 and 1230 fall in its window and the later gives 1230 - 1250
// = -20. Beat 3 starts at 1740, which leaves 1900 outside.
TEST_F(PWaveAnalyzerTest, OneDescriptionPerBeatInsideItsWindow)
{
    EXPECT_EQ(analyzer.Module(), nullptr);
    // Two descriptions before beat 1 (the later one wins), none in beat 0's window, one after all.
    script.Positions = { 1200, 1230, 1900 };
    analyzer.Analyze(list, view, 0, 3, 0xFFFF);
    ASSERT_EQ(script.Windows.size(), 3u); // the 'V' beat has none
    EXPECT_EQ(list[0]->POffset, 0);
    EXPECT_EQ(list[1]->POffset, 1230 - 1250);
    EXPECT_EQ(list[1]->PWave[0], -5);
    EXPECT_EQ(list[3]->POffset, 0); // 1900 lies after its window
    EXPECT_EQ(script.Leads, 3);
    EXPECT_TRUE(analyzer.Distribution.Filled());
}

// With no distribution yet, a request for one beat searches the whole list to gather it. The find
// at 1720 would give beat 3 an offset of -30, yet its -33 has to survive.
TEST_F(PWaveAnalyzerTest, SingleBeatBeforeTheDistributionUsesAllBeats)
{
    script.Positions = { 1230, 1720 };
    list[3]->POffset = -33;
    analyzer.Analyze(list, view, 1, 1, 0xFFFF);
    EXPECT_EQ(script.Windows.size(), 3u); // widened to every beat
    EXPECT_EQ(list[1]->POffset, -20);
    EXPECT_EQ(list[3]->POffset, -33); // only the target is written

    // A 'V' target gets nothing and its fields stay cleared.
    TPWaveAnalyzer fresh { "no-such-library.dll" };
    // A new analyzer has no distribution either, so this shows that a 'V' target prevents even the
    // widened search.
    fresh.recognizeP = &fakeRecognizeP;
    list[2]->POffset = -12;
    script.Calls = 0;
    fresh.Analyze(list, view, 2, 2, 0xFFFF);
    EXPECT_EQ(script.Calls, 0);
    EXPECT_EQ(list[2]->POffset, 0);
}

} // namespace

namespace {

TEST(PWaveInStudy, TheSettingGatesEveryEntry)
{
    PScript script;
    g_p = &script;
    recognizetest::Environment env;
    recognizetest::TestSignal signal { 5000, 3, [](std::int64_t, int) { return 0; } };
    TRecognize results { &signal.Source(), env.Defaults, env.Settings, nullptr };
    results.PWaveAnalyzer.recognizeP = &fakeRecognizeP;
    for (int i = 0; i < 4; ++i)
        results.AppendComplex(Beat(1000 + 250 * i));
    // This marker shows whether a run touched the beat: it stays while the setting is off and is
    // cleared once a run finds no wave there.
    results.Complexes[2]->POffset = -30;
    script.Positions = { 1230 };

    env.Settings.EnablePQCalc = false;
    results.AnalyzePWaveAll();
    results.AnalyzePWaveRange(0, 5000);
    results.AnalyzePWaveAt(1);
    EXPECT_EQ(script.Calls, 0);
    EXPECT_EQ(results.Complexes[2]->POffset, -30);

    // The setting is read at each call, so changing it after the recognition was built takes
    // effect.
    env.Settings.EnablePQCalc = true;
    results.AnalyzePWaveAll();
    EXPECT_EQ(script.Calls, 1);
    EXPECT_EQ(results.Complexes[1]->POffset, -20);
    EXPECT_EQ(results.Complexes[2]->POffset, 0);
    // The script is local to this test, so the pointer must not outlive it.
    g_p = nullptr;
}

} // namespace
