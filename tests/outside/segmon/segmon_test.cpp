#include "outside/segmon/segmon.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/outside/segmon/stsignal.h"

namespace {

using sttest::StRecording;
using sttest::StShape;

using sttest::st;

std::vector<TStEvent> g_events;

void collect(void* object, const TStEvent* e)
{
    static_cast<std::vector<TStEvent>*>(object)->push_back(*e);
}

TStParams paramsFor(const TSignalView& view, double thresholdMv)
{
    TStParams params = sttest::ParamsFor(view, thresholdMv);
    params.BrowseDepth = 4;
    params.Correlation[StCorrLead1] = true;
    params.Correlation[StCorrLeads123] = true;
    return params;
}

// What the program does in AnalyzeSt: every quantum, then the scan against an etalon.
std::vector<TStQuant> analyse(StRecording& recording, const TStQuant& etalon)
{
    std::vector<TStQuant> quanta(static_cast<std::size_t>(recording.QuantCount()));
    std::vector<TStQuant*> pointers;
    for (int i = 0; i < recording.QuantCount(); ++i) {
        st.StDefineQuant(recording.Quantum(i), &quanta[static_cast<std::size_t>(i)]);
        pointers.push_back(&quanta[static_cast<std::size_t>(i)]);
    }
    g_events.clear();
    st.StScanIshemia(&etalon, pointers.data(), static_cast<std::int32_t>(pointers.size()));
    return quanta;
}

TStQuant zeroEtalon()
{
    TStQuant zero;
    zero.Position = -1;
    return zero;
}

// Two minutes of an upright horizontal elevation of 0.2 mV in lead 1, against the zero etalon
// with thresholds of 0.1 mV.
TEST(StLibrary, TwoMinutesOfElevation)
{
    StRecording recording(6 * 60 * 250, 3, 12);
    // Beats 152 .. 303 (quanta 19 .. 37): 30,400 samples from sample 30,900.
    recording.AddBeats(500, 200, [](int beat, StShape(&shapes)[3]) {
        if (beat >= 152 && beat < 304)
            shapes[0].LevelMv = 0.2;
    });
    const TSignalView view = recording.View();
    const TStParams params = paramsFor(view, 0.1);
    st.StInitAnalysis(&params, &collect, &g_events);
    const std::vector<TStQuant> quanta = analyse(recording, zeroEtalon());

    const TStQuant& inside = quanta[20]; // beats 160 .. 167: from 32,500
    EXPECT_EQ(inside.ComplexCount, 8);
    EXPECT_EQ(inside.Level1[0] - inside.Level2[0], 80); // +0.2 mV at 400 units a mV
    EXPECT_EQ(st.StCalcCharacters(&inside, 0), 9);
    EXPECT_EQ(st.StCalcCharacters(&inside, 1), 1);
    EXPECT_EQ(st.StCalcCharacters(&quanta[2], 0), 1);

    ASSERT_EQ(g_events.size(), 1u);
    const TStEvent& episode = g_events[0];
    EXPECT_EQ(episode.Lead, 0);
    EXPECT_EQ(episode.Type, StEpisodeIschaemicElevation);
    // From the first elevated quantum (beat 152) to the last one's position (beat 296).
    EXPECT_EQ(episode.Start, 500 + 200 * 152);
    EXPECT_EQ(episode.Duration, 200 * (296 - 152) + 1);
    EXPECT_EQ(episode.MaxDeviation, 80);

    TStDeflex counts;
    TStQuant zero = zeroEtalon();
    std::vector<TStQuant*> pointers;
    for (auto& q : const_cast<std::vector<TStQuant>&>(quanta))
        pointers.push_back(&q);
    st.StBrowseDepth(&zero, pointers.data() + 18, &counts, 0);
    EXPECT_EQ(counts.IschaemicElevation, 3); // quanta 19, 20, 21 of 18 .. 21
    EXPECT_EQ(counts.SignificantElevation + counts.IschaemicDepression + counts.SignificantDepression, 0);
}

// A segment rising by 2 mV/s without displacement: positive slope, character 2.
TEST(StLibrary, RisingSegment)
{
    StRecording recording(3000, 3, 12);
    recording.AddBeats(500, 200, [](int, StShape(&shapes)[3]) { shapes[1].SlopeMvPerS = 2; });
    const TSignalView view = recording.View();
    const TStParams params = paramsFor(view, 0.1);
    st.StInitAnalysis(&params, &collect, &g_events);
    TStQuant quant;
    st.StDefineQuant(recording.Quantum(0), &quant);
    EXPECT_NEAR(quant.Level2[1] - quant.Level3[1], 2 * 0.04 * 400, 1); // 0.08 mV across 40 ms
    EXPECT_NEAR(quant.Level1[1] - quant.Level2[1], 0, 4);
    EXPECT_EQ(st.StCalcCharacters(&quant, 1), 2);
}

// The open study and a second one (other bits and thresholds) that ran its analysis and was
// released: after the open study's StInitAnalysis again, its codes come from its own thresholds,
// and its pictures and borders read only its own signal.
TEST(StLibrary, TheOpenStudyAfterAnotherOne)
{
    StRecording open(8000, 2, 12); // 37 beats, 4 quanta
    open.AddBeats(500, 200, [](int, StShape(&shapes)[3]) {
        shapes[0].LevelMv = 0.15;
        shapes[1].LevelMv = -0.15;
    });
    const TSignalView openView = open.View();
    const TStParams openParams = paramsFor(openView, 0.1);
    st.StInitAnalysis(&openParams, &collect, &g_events);
    const std::vector<TStQuant> quanta = analyse(open, zeroEtalon());
    std::vector<TStQuant*> pointers;
    for (auto& q : const_cast<std::vector<TStQuant>&>(quanta))
        pointers.push_back(&q);
    const TStQuant zero = zeroEtalon();

    auto codes = [&] {
        std::vector<std::int32_t> out;
        for (std::int32_t lead = 0; lead < 3; ++lead) {
            out.push_back(st.StCalcCharacters(&quanta[0], lead));
            out.push_back(st.StCalcDynamics(&zero, &quanta[0], lead));
            TStDeflex counts;
            st.StBrowseDepth(&zero, pointers.data(), &counts, lead);
            out.insert(out.end(),
                { counts.IschaemicElevation, counts.SignificantElevation, counts.IschaemicDepression,
                    counts.SignificantDepression });
        }
        return out;
    };
    const std::vector<std::int32_t> before = codes();
    EXPECT_EQ(before[0], 9); // elevated 0.15 mV over 0.1
    EXPECT_EQ(before[6], 5); // depressed
    TQuantPicture pictureBefore;
    st.StMakePicture(open.Quantum(0), &quanta[0], &pictureBefore, &openView);
    TStBorders bordersBefore;
    st.StCalcBorders(open.Quantum(0), &quanta[0], &bordersBefore, &openView);

    {
        StRecording other(3000, 3, 10);
        other.AddBeats(700, 180, [](int, StShape(&shapes)[3]) { shapes[2].LevelMv = 0.5; });
        const TSignalView otherView = other.View();
        const TStParams otherParams = paramsFor(otherView, 1.0);
        st.StInitAnalysis(&otherParams, &collect, &g_events);
        analyse(other, zeroEtalon());
        EXPECT_EQ(st.StCalcCharacters(&quanta[0], 0), 1); // 0.15 mV is nothing at a 1 mV threshold
        other.Poison(); // its signal released
    }

    st.StInitAnalysis(&openParams, &collect, &g_events);
    EXPECT_EQ(codes(), before);
    TQuantPicture picture;
    st.StMakePicture(open.Quantum(0), &quanta[0], &picture, &openView);
    EXPECT_EQ(std::memcmp(&picture, &pictureBefore, sizeof picture), 0);
    TStBorders borders;
    st.StCalcBorders(open.Quantum(0), &quanta[0], &borders, &openView);
    EXPECT_EQ(borders, bordersBefore);
}

} // namespace
