/*
 * Checks how TStPageState turns a study's ST results and profile into what the page shows, and how
 * its commands write back to the results. The tests build an StStudy, set fields of its TRecognize
 * by hand, call Update or a command, and compare the state and, for commands, the results too.
 * After a direct edit of the results they call Update again before reading the state. Axis ids and
 * tab panels come from static functions and need no study. Only the test of etalon choices
 * installs a library, whose answer it sets through a global before each automatic choice.
 */
#include "pages/st/stmodel.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/format.h"
#include "formats/complex.h"
#include "tests/pages/st/ststudy.h"

using sttest::StStudy;

namespace {

// The library entry is a plain function pointer without a context argument, so its answer travels
// through this global. It is an index into the quanta and must be set before the command that
// reads it.
std::int32_t g_stModelAutoEtalon = -1;

std::int32_t stModelFindAutoEtalon(TStQuant* const*, std::int32_t)
{
    return g_stModelAutoEtalon;
}

// An ST library that only picks the automatic etalon: g_stModelAutoEtalon, -1 for none.
const TSegmonApi& stModelLibrary()
{
    // Static because the study is given only the address of the table, which has to outlive the
    // test that installs it.
    static const TSegmonApi api { .StFindAutoEtalon = stModelFindAutoEtalon };
    return api;
}

std::string dateTimeOf(TResearch& study, std::int32_t sample)
{
    return core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(study.TimeBase(), sample));
}

TEST(StPageState, UpdateTakesTheScaleOfTheSignal)
{
    const struct
    {
        int bits;
        int shift;
        // Ten bits are the base scale of 100 units per mV. The shift is bits - 10 and the units
        // are 100 * 2^shift: 12 bits give 2 and 400, 8 bits give -2 and 25.
        double units;
    } cases[] { { 12, 2, 400.0 }, { 8, -2, 25.0 }, { 10, 0, 100.0 }, { 16, 6, 6400.0 } };
    for (const auto& c : cases) {
        StStudy s(16, 3, c.bits);
        TStPageState state(s.Study(), s.Profile);
        state.Update();
        EXPECT_EQ(state.AdcShift, c.shift) << c.bits;
        EXPECT_DOUBLE_EQ(state.UnitsPerMv, c.units) << c.bits;
    }
}

TEST(StPageState, UpdateShowsTheStudysEtalonAndThresholds)
{
    StStudy s(32);
    s.AddStQuanta();
    TRecognize& r = s.Results();
    r.StEtalonMode = 2;
    r.StEtalonPosition = StStudy::BeatAt(16);
    r.StElevationThreshold = 15;
    // Depression is stored negative, while the state shows its magnitude, 25.
    r.StDepressionThreshold = -25;
    TStPageState state(s.Study(), s.Profile);
    state.Update();
    ASSERT_EQ(state.EtalonItems.size(), 3u);
    EXPECT_EQ(state.EtalonItems[0].Text, "Автоматический");
    EXPECT_EQ(state.EtalonItems[1].Text, "Нулевой");
    EXPECT_EQ(state.EtalonItems[2],
        (TStPageState::TEtalonItem { dateTimeOf(s.Study(), StStudy::BeatAt(16)), StStudy::BeatAt(16) }));
    EXPECT_EQ(state.EtalonIndex, 2);
    EXPECT_EQ(state.ElevatHundredths, 15);
    EXPECT_EQ(state.DepressHundredths, 25);

    // Stored modes and combo items are numbered differently: mode 0 is item 1, the zero etalon,
    // and mode 1 is item 0, the automatic one. Leaving mode 2 also has to drop the third item.
    for (const auto& [mode, item] : { std::pair { 0, 1 }, std::pair { 1, 0 } }) {
        r.StEtalonMode = mode;
        r.StEtalonPosition = -1;
        state.Update();
        EXPECT_EQ(state.EtalonItems.size(), 2u) << mode;
        EXPECT_EQ(state.EtalonIndex, item) << mode;
    }
}

TEST(StPageState, ClosedStudyShowsZeroEtalonAndTheProfilesThresholds)
{
    StStudy s(32, 1, 12);
    s.AddStQuanta();
    s.Profile.StElevation = 20;
    s.Profile.StDepression = -30;
    TStPageState state(s.Study(), s.Profile);
    state.Update();
    ASSERT_TRUE(state.HasBeats);
    // The first Update put the 12-bit scale, shift 2 and 400 units, into the state. With the
    // results cleared the next one must return to 0 and 100 instead of keeping it.
    s.Results().Clear();
    state.Update();
    EXPECT_FALSE(state.HasBeats);
    EXPECT_EQ(state.AdcShift, 0);
    EXPECT_DOUBLE_EQ(state.UnitsPerMv, 100.0);
    EXPECT_EQ(state.EtalonIndex, TStPageState::eiZero);
    EXPECT_EQ(state.EtalonItems.size(), 2u);
    EXPECT_EQ(state.ElevatHundredths, 20);
    EXPECT_EQ(state.DepressHundredths, 30);
}

TEST(StPageState, AxesOfTheStudysLeadsWithAStoredIdFallingToTheNearestLower)
{
    // Ids 0 and 1 exist for any study; each lead counted from 0 adds 2 + lead and 5 + lead. An id
    // therefore keeps its meaning when the number of leads changes, but the list can have gaps.
    EXPECT_EQ(TStPageState::AxisIdsFor(1), (std::vector<int> { 0, 1, 2, 5 }));
    EXPECT_EQ(TStPageState::AxisIdsFor(2), (std::vector<int> { 0, 1, 2, 3, 5, 6 }));
    EXPECT_EQ(TStPageState::AxisIdsFor(3).size(), 8u);
    EXPECT_EQ(TStPageState::AxisIdsFor(0), (std::vector<int> { 0, 1 }));

    const std::vector<int> oneLead = TStPageState::AxisIdsFor(1);
    // With the ids 0, 1, 2, 5 a stored 4 falls back to id 2, which is item 2, and a stored 7 to id
    // 5, item 3. Nothing lies at or below -1, so that gives item -1.
    const struct
    {
        int stored;
        int item;
    } cases[] { { 7, 3 }, { 6, 3 }, { 5, 3 }, { 4, 2 }, { 3, 2 }, { 1, 1 }, { 0, 0 }, { -1, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(TStPageState::AxisItemFor(oneLead, c.stored), c.item) << c.stored;

    StStudy s(16, 1);
    TStPageState state(s.Study(), s.Profile);
    state.Update();
    EXPECT_EQ(state.AxisIds, oneLead);
}

TEST(StPageState, EtalonCommandRefusesShortRunsAndPlacesWithoutAQuantum)
{
    // Quanta 0 and 1 with runs of 3 and 4; beats 16 to 19 make no quantum.
    StStudy s(20);
    s.AddStQuanta({ 3, 4 });
    TRecognize& r = s.Results();
    r.StEtalonMode = 1;
    TStPageState state(s.Study(), s.Profile);
    state.Update();
    const std::vector<TStPageState::TEtalonItem> before = state.EtalonItems;

    // Beat 3 lies in quantum 0, whose run of 3 is one short of the 4 accepted below. A refusal
    // must leave the mode, position, items and dirty flag as they were.
    for (std::int32_t sample : { StStudy::BeatAt(3), StStudy::BeatAt(17) }) {
        EXPECT_FALSE(state.SetCurrentAsEtalon(sample)) << sample;
        EXPECT_EQ(r.StEtalonMode, 1);
        EXPECT_EQ(r.StEtalonPosition, -1);
        EXPECT_EQ(state.EtalonItems, before);
        EXPECT_EQ(state.EtalonIndex, TStPageState::eiAutomatic);
        EXPECT_EQ(r.StEpisodesDirty, 0);
    }

    // Asked inside quantum 1: the etalon is the quantum, the item keeps the sample it was asked at.
    const std::int32_t asked = StStudy::BeatAt(10) + 30;
    // Beat 10 is at 3000, so the request is at 3030, while quantum 1 starts at beat 8, sample
    // 2600. The text shows 2600 and the item's Object keeps 3030.
    ASSERT_TRUE(state.SetCurrentAsEtalon(asked));
    EXPECT_EQ(r.StEtalonMode, 2);
    EXPECT_EQ(r.StEtalonPosition, StStudy::BeatAt(8));
    EXPECT_EQ(r.StEtalon, *r.StQuants[1]);
    EXPECT_EQ(r.StEpisodesDirty, 1);
    ASSERT_EQ(state.EtalonItems.size(), 3u);
    EXPECT_EQ(state.EtalonItems[2].Text, dateTimeOf(s.Study(), StStudy::BeatAt(8)));
    EXPECT_EQ(state.EtalonItems[2].Object, asked);
    EXPECT_EQ(state.EtalonIndex, TStPageState::eiFixed);

    // A second fixed etalon replaces the third item rather than adding one.
    s.AddStQuanta();
    ASSERT_TRUE(state.SetCurrentAsEtalon(StStudy::BeatAt(16)));
    EXPECT_EQ(state.EtalonItems.size(), 3u);
}

TEST(StPageState, ThresholdsTakeTheHundredthsTheEditsShow)
{
    StStudy s(16);
    TRecognize& r = s.Results();
    r.StElevationThreshold = 10;
    r.StDepressionThreshold = -10;
    TStPageState state(s.Study(), s.Profile);
    // In binary floating point 0.29 * 100 falls just below 29 and 1.15 * 100 just below 115, so
    // the conversion must round; cutting off the fraction would store 28 and 114.
    ASSERT_TRUE(state.LevelsEditChange(0.29, 0.1));
    EXPECT_EQ(r.StElevationThreshold, 29);
    EXPECT_EQ(r.StDepressionThreshold, -10);
    EXPECT_EQ(r.StEpisodesDirty, 1);
    ASSERT_TRUE(state.LevelsEditChange(0.29, 1.15));
    EXPECT_EQ(r.StDepressionThreshold, -115);
    EXPECT_EQ(state.DepressHundredths, 115);
    // Nothing changed: nothing stored and the episodes stay as scanned.
    r.StEpisodesDirty = 0;
    EXPECT_FALSE(state.LevelsEditChange(0.29, 1.15));
    EXPECT_EQ(r.StEpisodesDirty, 0);
}

TEST(StPageState, EtalonChoices)
{
    StStudy s(24);
    s.AddStQuanta();
    TRecognize& r = s.Results();
    r.StLibrary = &stModelLibrary();
    TStPageState state(s.Study(), s.Profile);
    state.Update();

    // When the library finds no etalon, the automatic choice falls back to the zero etalon, in the
    // stored mode as well as in the combo.
    g_stModelAutoEtalon = -1;
    state.EtalonComboChange(TStPageState::eiAutomatic);
    EXPECT_EQ(r.StEtalonMode, 0);
    EXPECT_EQ(state.EtalonIndex, TStPageState::eiZero);

    g_stModelAutoEtalon = 2;
    state.EtalonComboChange(TStPageState::eiAutomatic);
    EXPECT_EQ(r.StEtalonMode, 1);
    EXPECT_EQ(r.StEtalon, *r.StQuants[2]);
    EXPECT_EQ(state.EtalonIndex, TStPageState::eiAutomatic);

    state.EtalonComboChange(TStPageState::eiZero);
    EXPECT_EQ(r.StEtalonMode, 0);
    // Position -1 marks the zero etalon, which belongs to no quantum.
    EXPECT_EQ(r.StEtalon.Position, -1);

    // Without a third item there is nothing to fix the etalon at.
    state.EtalonComboChange(TStPageState::eiFixed);
    EXPECT_EQ(r.StEtalonMode, 0);
    EXPECT_EQ(state.EtalonIndex, TStPageState::eiZero);
}

TEST(StPageState, ShowSpansOfTheEtalonAndTheCurrentQuantum)
{
    StStudy s(20);
    s.AddStQuanta();
    TRecognize& r = s.Results();
    TStPageState state(s.Study(), s.Profile);
    r.ClearStEtalon();
    EXPECT_FALSE(state.EtalonSpan().has_value());

    r.SetStEtalonAt(StStudy::BeatAt(9));
    // The etalon was asked for at beat 9, yet the span covers the whole quantum: from 2600 - 40 =
    // 2560 to 4000 + 90 = 4090, with the middle at 3325.
    const std::int32_t start = StStudy::BeatAt(8) - 40;
    const std::int32_t end = StStudy::BeatAt(15) + 90;
    EXPECT_EQ(state.EtalonSpan(), (TQuantSpan { start, end, (start + end) / 2 }));
    EXPECT_EQ(state.CurrentQuantSpan(StStudy::BeatAt(12)), state.EtalonSpan());
    // Twenty beats make two quanta, so beat 18 lies past the last one and has no span.
    EXPECT_FALSE(state.CurrentQuantSpan(StStudy::BeatAt(18)).has_value());
}

TEST(StPageState, PanelsOfTheTabs)
{
    const struct
    {
        int tab;
        TStPanels panels;
    } cases[] {
        { 0, { true, false, false, false, 245 } },
        { 1, { false, false, false, false, 245 } },
        { 2, { false, true, false, false, 245 } },
        { 3, { false, false, true, true, 221 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TStPageState::PanelsOf(c.tab), c.panels) << c.tab;
}

} // namespace
