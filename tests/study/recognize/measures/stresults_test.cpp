#include "study/recognize/measures/stresults.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "study/recognize/recognize.h"
#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace recognizetest;

// Scripted ST library.
struct StScript
{
    std::vector<std::uint16_t> Runs; // LongestRun per quantum (by position order); default 8
    std::int32_t AutoEtalon = 0;
    std::vector<TStEvent> Events;
    TStParams Params;
    TStEventFunc OnEvent = nullptr;
    void* Object = nullptr;
    int Defines = 0;
    int Updates = 0;
    std::int32_t UpdatedLevel = 7; // what a re-measurement writes into Level1 of lead 2
    int Scans = 0;
    const TStQuant* BordersQuant = nullptr;
    std::int32_t ScannedEtalonPosition = 0;
};
StScript* g_st = nullptr;

void fakeInit(const TStParams* params, TStEventFunc onEvent, void* object)
{
    g_st->Params = *params;
    g_st->OnEvent = onEvent;
    g_st->Object = object;
}
void fakeDefine(TComplex* const* complexes, TStQuant* quant)
{
    const std::size_t i = static_cast<std::size_t>(g_st->Defines++);
    quant->Position = complexes[0]->Position;
    quant->ComplexCount = 8;
    quant->LongestRun = i < g_st->Runs.size() ? g_st->Runs[i] : 8;
    quant->ComplexMask = 0xFF;
    quant->Level1[0] = 200; // 2 mV above Level2 at 10 bits
    quant->Level2[0] = 0;
}
void fakeUpdate(TComplex* const*, TStQuant* quant)
{
    ++g_st->Updates;
    quant->Level1[1] = g_st->UpdatedLevel;
}
std::int32_t fakeAuto(TStQuant* const*, std::int32_t)
{
    return g_st->AutoEtalon;
}
void fakeScan(const TStQuant* etalon, TStQuant* const*, std::int32_t)
{
    ++g_st->Scans;
    g_st->ScannedEtalonPosition = etalon->Position;
    for (const TStEvent& e : g_st->Events)
        g_st->OnEvent(g_st->Object, &e);
}
void fakeBorders(TComplex* const*, const TStQuant* quant, TStBorders* borders, const TSignalView*)
{
    g_st->BordersQuant = quant;
    *borders = TStBorders { -20, -10, 10, 20 };
}
const TSegmonApi FakeSegmon { &fakeInit, &fakeDefine, &fakeUpdate, &fakeAuto, &fakeScan, &fakeBorders };

TStEvent episode(std::int32_t lead, std::int32_t start, std::int32_t duration, std::int32_t type, std::int32_t dev = 0)
{
    return {
        .Lead = lead, .Start = start, .Duration = duration, .Type = type, .MaxPosition = start, .MaxDeviation = dev
    };
}

class StResultsTest : public ::testing::Test, protected SilentResults
{
protected:
    StResultsTest()
        : SilentResults(400000, 12)
    {
        g_st = &script;
        results.StLibrary = &FakeSegmon;
    }
    ~StResultsTest() override { g_st = nullptr; }

    StScript script;
};

TEST_F(StResultsTest, QuantaOnePerEightBeatsAndTheLibraryParameters)
{
    beats(15);
    results.AnalyzeSt();
    EXPECT_EQ(results.StQuants.Count(), 1);
    EXPECT_EQ(results.StQuants[0]->Position, 100);
    EXPECT_FALSE(results.StQuantsDirty);
    EXPECT_FALSE(results.StEpisodesDirty);
    // A 12-bit signal: thresholds of 0.1 mV become 40 ADC units.
    EXPECT_EQ(results.StElevationThreshold, 10);
    EXPECT_EQ(script.Params.ElevationThreshold, 40);
    EXPECT_EQ(script.Params.DepressionThreshold, -40);
    EXPECT_EQ(script.Params.Signal.Leads, 3);
    EXPECT_EQ(script.Params.Signal.AdcBits, 12);
    // The built-in profile checks leads 1, 2, 3 (mask 7).
    EXPECT_TRUE(script.Params.Correlation[StCorrLead3]);
    EXPECT_FALSE(script.Params.Correlation[StCorrLeads12]);

    TRecognize seven { &signal.Source(), env.Defaults, env.Settings, nullptr };
    seven.StLibrary = &FakeSegmon;
    for (int i = 0; i < 7; ++i)
        seven.AppendComplex(Beat(100 + 200 * i));
    seven.AnalyzeSt();
    EXPECT_EQ(seven.StQuants.Count(), 0);
    EXPECT_EQ(seven.StQuantIndexAt(100), -1);
    EXPECT_EQ(seven.StQuantIndexAt(5000), -1);
}

TEST_F(StResultsTest, QuantIndexSearchesForwardThenBack)
{
    beats(24);
    results.AnalyzeSt();
    ASSERT_EQ(results.StQuants.Count(), 3);
    EXPECT_EQ(results.StQuantIndexAt(100), 0);
    EXPECT_EQ(results.StQuantIndexAt(100 + 200 * 8), 1);
    EXPECT_EQ(results.StQuantIndexAt(100 + 200 * 8 - 100), 1); // between beats: the next one
    EXPECT_EQ(results.StQuantIndexAt(300000), 2); // past the last beat: searched back
    EXPECT_EQ(results.StQuantAt(100 + 200 * 16), results.StQuants[2]);
}

TEST_F(StResultsTest, EtalonModesAndStaleness)
{
    beats(24);
    script.AutoEtalon = 1;
    results.AnalyzeSt();
    EXPECT_EQ(results.StEtalonMode, 1);
    EXPECT_EQ(results.StEtalon.Position, results.StQuants[1]->Position);
    EXPECT_EQ(script.ScannedEtalonPosition, results.StQuants[1]->Position);

    // Not found: the zero etalon.
    script.AutoEtalon = 3;
    results.FindAutoStEtalon();
    EXPECT_EQ(results.StEtalonMode, 0);
    EXPECT_EQ(results.StEtalon.Position, -1);
    EXPECT_TRUE(results.StEpisodesDirty);
    EXPECT_FALSE(results.StQuantsDirty);
    EXPECT_FALSE(results.StQuantsStorable());

    results.SetStEtalonAt(100 + 200 * 17);
    EXPECT_EQ(results.StEtalonMode, 2);
    EXPECT_EQ(results.StEtalonPosition, results.StQuants[2]->Position);
    results.AnalyzeSt();
    EXPECT_TRUE(results.StQuantsStorable());

    // A beat edit makes both stale; the rebuild keeps the fixed etalon.
    results.DeleteComplex(0);
    EXPECT_TRUE(results.StQuantsDirty);
    EXPECT_TRUE(results.StEpisodesDirty);
    results.AnalyzeSt();
    EXPECT_EQ(results.StQuants.Count(), 2);
    EXPECT_EQ(results.StEtalonMode, 2);

    // UpdateStQuants re-measures in place and asks only for a rescan.
    results.UpdateStQuants();
    EXPECT_EQ(script.Updates, 2);
    EXPECT_EQ(results.StQuants[0]->Level1[1], 7);
    EXPECT_FALSE(results.StQuantsDirty);
    EXPECT_TRUE(results.StEpisodesDirty);
}

// Moved borders re-measure every quantum; the etalon copy must follow, or the scan would compare
// quanta with an etalon measured at other borders.
TEST_F(StResultsTest, ReMeasuredQuantaRefreshTheEtalonByItsMode)
{
    beats(24);
    script.AutoEtalon = 1;
    results.AnalyzeSt();
    ASSERT_EQ(results.StEtalonMode, 1);

    script.UpdatedLevel = 9;
    results.UpdateStQuants();
    EXPECT_EQ(results.StEtalonMode, 1);
    EXPECT_EQ(results.StEtalon, *results.StQuants[1]);
    EXPECT_EQ(results.StEtalon.Level1[1], 9);

    results.SetStEtalonAt(100 + 200 * 17);
    script.UpdatedLevel = 11;
    results.UpdateStQuants();
    EXPECT_EQ(results.StEtalonMode, 2);
    EXPECT_EQ(results.StEtalonPosition, results.StQuants[2]->Position);
    EXPECT_EQ(results.StEtalon, *results.StQuants[2]);
    EXPECT_EQ(results.StEtalon.Level1[1], 11);

    results.ClearStEtalon();
    results.UpdateStQuants();
    EXPECT_EQ(results.StEtalonMode, 0);
    TStQuant zero;
    zero.Position = -1;
    EXPECT_EQ(results.StEtalon, zero);
    EXPECT_TRUE(results.StEpisodesDirty);
}

TEST_F(StResultsTest, EpisodesAreStretchedMergedAndKeepTheirComments)
{
    beats(40);
    // Ends at the beat at 100 + 200 * 3: stretched to beat 10's position.
    script.Events = { episode(0, 100, 600, 1, 5), episode(0, 700, 1000, 1, -9), episode(1, 100, 600, 1),
        episode(0, 5000, 50, 2) };
    TStEvent other = episode(0, 90, 10, 1);
    other.Kind = 1;
    script.Events.push_back(other);
    results.AnalyzeSt();
    ASSERT_EQ(results.StEpisodes.size(), 3u);
    const TIshemia& merged = *results.StEpisodes[0];
    EXPECT_EQ(merged.Lead, 0);
    EXPECT_EQ(merged.Start, 100);
    // The first stretches to beat 10 (2100), the second from 700 covering 1699 -> beat 8 + 7 = 15 (3100).
    EXPECT_EQ(merged.Length, 3100 - 100 + 1);
    EXPECT_EQ(merged.MaxDeviation, -9);
    EXPECT_EQ(merged.MaxPosition, 700);
    EXPECT_EQ(results.StEpisodes[1]->Lead, 1);

    results.StEpisodes[0]->Comment = "боль";
    results.StEpisodes[0]->Included = 0;
    // 59 s later: the same episode; 60 s later: a new one.
    script.Events = { episode(0, 100 + 14750, 600, 1), episode(1, 100 + 15000, 600, 1) };
    results.StEpisodes[1]->Comment = "x";
    results.StEpisodesDirty = 1;
    results.AnalyzeSt();
    ASSERT_EQ(results.StEpisodes.size(), 2u);
    EXPECT_EQ(results.StEpisodes[0]->Comment, "боль");
    EXPECT_EQ(results.StEpisodes[0]->Included, 0);
    EXPECT_EQ(results.StEpisodes[1]->Comment, "");
    EXPECT_EQ(results.StEpisodes[1]->Included, 1);
}

TEST_F(StResultsTest, TouchingByOneSampleMerges)
{
    TStResults& st = results;
    auto add = [&](std::int32_t start, std::int32_t length) {
        auto e = std::make_unique<TIshemia>();
        e->Start = start;
        e->Length = length;
        st.StEpisodes.push_back(std::move(e));
    };
    add(500, 100); // 500 .. 599
    add(100, 100); // 100 .. 199
    add(599, 10); // overlaps the first by one sample
    add(200, 10); // adjacent to the second, no overlap
    st.MergeStEpisodes();
    ASSERT_EQ(st.StEpisodes.size(), 3u);
    EXPECT_EQ(st.StEpisodes[0]->Start, 100);
    EXPECT_EQ(st.StEpisodes[1]->Start, 200);
    EXPECT_EQ(st.StEpisodes[2]->Start, 500);
    EXPECT_EQ(st.StEpisodes[2]->Length, 109);
}

TEST_F(StResultsTest, MarkingSwitchesAndBorders)
{
    beats(24);
    script.Runs = { 2, 3, 5 };
    script.AutoEtalon = -1;
    results.AnalyzeSt();
    results.SetStJunctionMarking(true);
    EXPECT_EQ(results.StMarking, 2u);
    // No fixed etalon: the first quantum with a run of 4 gives the borders.
    EXPECT_EQ(script.BordersQuant, results.StQuants[2]);
    EXPECT_EQ(results.StBorders, (TStBorders { -20, -10, 10, 20 }));
    results.SetStManualMarking(true);
    EXPECT_EQ(results.StMarking, 1u);
    results.SetStManualMarking(false);
    EXPECT_EQ(results.StMarking, 0u);

    script.Runs = { 2, 3, 3 };
    script.Defines = 0;
    results.InvalidateSt();
    results.AnalyzeSt();
    results.StBorders = TStBorders {};
    results.CalcStBorders();
    EXPECT_EQ(results.StBorders, TStResults::DefaultStBorders);
}

TEST_F(StResultsTest, EpisodeAreaInMillivoltMinutes)
{
    beats(24);
    results.AnalyzeSt();
    TIshemia e;
    e.Lead = 0;
    e.Start = 100;
    e.Length = 200 * 8; // quanta 0 and 1
    // 12 bits: 400 ADC units per mV; Level1 - Level2 = 200 -> 0.5 mV; span per quantum 1400 + 70.
    const double expected = 2 * 0.5 * (200 * 7 + 70) / 15000.0;
    EXPECT_NEAR(results.StEpisodeArea(e), expected, 1e-12);
    e.Lead = 3;
    EXPECT_EQ(results.StEpisodeArea(e), 0.0);
}

TEST_F(StResultsTest, ClearRestoresTheInitialState)
{
    beats(16);
    results.AnalyzeSt();
    results.StMarking = 0x10001;
    results.StQuantsLoaded();
    EXPECT_FALSE(results.StQuantsDirty);
    EXPECT_TRUE(results.StEpisodesDirty);
    results.Clear();
    EXPECT_EQ(results.StQuants.Count(), 0);
    EXPECT_EQ(results.StEtalonMode, 1);
    EXPECT_EQ(results.StEtalonPosition, -1);
    EXPECT_EQ(results.StMarking, 0u);
    EXPECT_FALSE(results.StBorders.Valid());
    EXPECT_TRUE(results.StQuantsDirty);
}

TEST(StEpisodeDuration, TheUnionOfTheIncludedSpansOfOneTypeAcrossLeads)
{
    struct Span
    {
        std::int32_t lead, start, length, type;
        std::uint8_t included = 1;
    };
    struct Case
    {
        const char* name;
        std::vector<Span> episodes;
        std::int64_t type3;
    };
    constexpr std::int32_t m = 15000; // a minute
    const Case cases[] = {
        { "overlap on two leads", { { 0, 600 * m, 10 * m, 3 }, { 1, 605 * m, 10 * m, 3 } }, 15 * m },
        // Subtracting each later overlap from the first one counted the innermost twice (8).
        { "three nested", { { 0, 0, 10, 3 }, { 1, 2, 6, 3 }, { 2, 4, 2, 3 } }, 10 },
        { "contained, starting together", { { 0, 0, 10, 3 }, { 1, 0, 4, 3 } }, 10 },
        { "apart", { { 0, 0, 10, 3 }, { 0, 20, 5, 3 } }, 15 },
        { "touching", { { 0, 0, 10, 3 }, { 1, 10, 5, 3 } }, 15 },
        { "excluded adds nothing and shortens nothing",
            { { 0, 0, 10, 3 }, { 1, 5, 100, 3, 0 }, { 2, 8, 4, 3 } }, 12 },
        { "other types apart", { { 0, 0, 10, 4 }, { 0, 5, 10, 3 }, { 0, 0, 50, 5 } }, 10 },
        { "unsorted", { { 0, 40, 10, 3 }, { 0, 0, 45, 3 } }, 50 },
        { "none", {}, 0 },
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<TIshemia>> list;
        for (const Span& s : c.episodes) {
            auto e = std::make_unique<TIshemia>();
            e->Lead = s.lead;
            e->Start = s.start;
            e->Length = s.length;
            e->Type = s.type;
            e->Included = s.included;
            list.push_back(std::move(e));
        }
        EXPECT_EQ(StEpisodeDuration(list, 3), c.type3) << c.name;
    }
}

} // namespace
