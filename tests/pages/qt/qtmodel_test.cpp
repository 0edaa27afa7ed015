/*
 * Checks the state the QT page shows, computed from the study's results without building any
 * widgets. Tests change the results, call Update() and compare the fields, or ask directly for
 * captions and quantum numbers.
 */
#include "pages/qt/qtmodel.h"

#include <gtest/gtest.h>

#include "tests/pages/st/ststudy.h"

using sttest::StStudy;

namespace {

TEST(QtPageState, LeadsOfAOneLeadStudyAndThresholdsOffShownEmpty)
{
    StStudy s(16, 1);
    TRecognize& r = s.Results();
    r.QtLeads[2] = 0;
    r.QtLongThreshold = -1;
    r.QtShortThreshold = 350;
    TQtPageState state(s.Study());
    state.Update();
    EXPECT_TRUE(state.HasBeats);
    // The first flag is the stored choice, the second whether the study has the lead. Lead 1 thus
    // stays chosen though it is absent.
    EXPECT_EQ(state.Leads[0], (TQtPageState::TLeadItem { true, true }));
    EXPECT_EQ(state.Leads[1], (TQtPageState::TLeadItem { true, false }));
    EXPECT_EQ(state.Leads[2], (TQtPageState::TLeadItem { false, false }));
    EXPECT_EQ(state.QtMaxShown, 0);
    EXPECT_EQ(state.QtMinShown, 350);
    // Zero is shown like -1, while 1 is already a real threshold.
    r.QtLongThreshold = 0;
    r.QtShortThreshold = 1;
    state.Update();
    EXPECT_EQ(state.QtMaxShown, 0);
    EXPECT_EQ(state.QtMinShown, 1);
}

TEST(QtPageState, ThresholdCaptions)
{
    // The unit appears from a width of 195 on.
    EXPECT_EQ(TQtPageState::LongLabel(195), "Порог длинного QT (мс)");
    EXPECT_EQ(TQtPageState::ShortLabel(195), "Порог короткого QT (мс)");
    EXPECT_EQ(TQtPageState::LongLabel(194), "Порог длинного QT");
    EXPECT_EQ(TQtPageState::ShortLabel(150), "Порог короткого QT");
}

TEST(QtPageState, PerQuantumIndexStaysWithinTheQtQuanta)
{
    // 32 beats: four ST quanta but (32 - 1) / 8 = 3 QT quanta; the fourth group of eight has none.
    StStudy s(32);
    s.AddStQuanta();
    s.AddQtQuanta(3);
    TQtPageState state(s.Study());
    EXPECT_EQ(s.Results().StQuantIndexAt(StStudy::BeatAt(28)), 3);
    // Beat 28 is in group 28 / 8 = 3, past the last QT quantum, so the answer is held at 2.
    EXPECT_EQ(state.QuantToShowAt(StStudy::BeatAt(28)), 2);
    EXPECT_EQ(state.QuantToShowAt(StStudy::BeatAt(12)), 1);
    EXPECT_EQ(state.QuantToShowAt(0), 0);

    // A QT list left from an earlier analysis, shorter than the ST list.
    StStudy stale(48);
    stale.AddStQuanta();
    stale.AddQtQuanta(2);
    TQtPageState staleState(stale.Study());
    // These beats fall in groups 2, 4 and 5, all beyond the last QT quantum, 1.
    for (int beat : { 20, 33, 47 })
        EXPECT_EQ(staleState.QuantToShowAt(StStudy::BeatAt(beat)), 1) << beat;
}

} // namespace
