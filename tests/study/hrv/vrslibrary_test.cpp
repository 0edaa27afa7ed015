/*
 * Checks how a report window is wrapped as the progress callback of the spectrum library, first by
 * calling the wrapper directly, then through InitSpectrAnalyzer. A scripted recorder plays the
 * window: its Answer decides whether to stop, and its Reports keep what arrived.
 */
#include "study/hrv/vrslibrary.h"

#include <vector>

#include <gtest/gtest.h>

#include "formats/complex.h"
#include "support/reportrecorder.h"

namespace {

using Entry = testsupport::ReportRecorder::Entry;
constexpr std::int32_t kStep = 42;

TEST(VrsProgress, CallsBecomeReportsAndTheAnswerSetsCancel)
{
    EXPECT_FALSE(VrsProgress(nullptr, kStep));

    testsupport::ReportRecorder window;
    window.Answer = [](const Entry& e) { return e.Done == 7; };
    const TVrsProgress progress = VrsProgress(&window, kStep);
    ASSERT_TRUE(progress);
    bool cancel = false;
    // Answer is true only for done 7, so this call must leave cancel false and the next must set
    // it.
    progress(3, 10, cancel);
    EXPECT_FALSE(cancel);
    progress(7, 10, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(window.Reports, (std::vector<Entry> { { kStep, 3, 10 }, { kStep, 7, 10 } }));
}

// Through the library's entry: a window that stops gives up the copy, one that goes on keeps it.
TEST(VrsProgress, TheWindowsStopCancelsTheSpectrumCopy)
{
    std::vector<TComplex> beats(3);
    for (std::size_t i = 0; i < beats.size(); ++i) {
        beats[i].Position = static_cast<std::int32_t>(250 * (i + 1));
        beats[i].Rr = 250;
    }
    const TComplex* pointers[] = { &beats[0], &beats[1], &beats[2] };
    _vrs_spectr_init_struct setup;
    setup.Complexes = pointers;
    setup.ComplexCount = 3;

    for (const bool stop : { false, true }) {
        SCOPED_TRACE(stop);
        testsupport::ReportRecorder window;
        window.Answer = [stop](const Entry&) { return stop; };
        EXPECT_EQ(InitSpectrAnalyzer(&setup, VrsProgress(&window, kStep), 0), stop ? -1 : 0);
        ASSERT_FALSE(window.Reports.empty());
        // Both runs end on the report for 3 of 3 beats, so a stop answered there still gives up
        // the copy.
        EXPECT_EQ(window.Reports.back(), (Entry { kStep, 3, 3 }));
    }
    DestroyRRs();
}

} // namespace
