/*
 * Checks how the library turns a list of quanta into ST episodes, counts of deviated quanta and an
 * automatic etalon. The fixture measures one quantum per letter from a synthetic recording, and
 * the tests then spell a study as a string of those letters, Step samples apart. Episodes arrive
 * through a callback in a shared vector, which has to be empty before a scan whose events are
 * counted. StInitAnalysis comes before measuring and scanning, since it supplies signal,
 * thresholds, browse depth and callback.
 */
#include "outside/segmon/scan.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/segmon/segmon.h"
#include "tests/outside/segmon/stsignal.h"

namespace {

using sttest::StRecording;
using sttest::StShape;

using sttest::st;

// Quanta every 1,600 samples (eight beats at 75/min).
constexpr std::int32_t Step = 1600;

// Outlives each test's fixture, so events of an earlier test would remain if the constructor did
// not clear it.
std::vector<TStEvent> g_events;

void collect(void* object, const TStEvent* e)
{
    static_cast<std::vector<TStEvent>*>(object)->push_back(*e);
}

void initFor(const TSignalView& view, std::int32_t depth = 16)
{
    TStParams params = sttest::ParamsFor(view);
    params.BrowseDepth = depth;
    st.StInitAnalysis(&params, &collect, &g_events);
}

// Quanta measured by the library from upright segments, one kind per letter:
//   '-' flat, 'E' elevated 0.2 mV, 'M' elevated 0.3 mV, 'R' elevated 0.2 mV and rising 3 mV/s,
//   'D' depressed 0.2 mV, 'U' depressed 0.2 mV and rising 3 mV/s, 'e' elevated 0.2 mV in lead 2,
//   'B' elevated 0.2 mV in leads 1 and 2, 'n' elevated 0.09 mV (within the margin of the 0.1 mV
//   threshold), 'w' elevated 0.07 mV (outside it), '0' a quantum without averaged beats.
class StScan : public ::testing::Test
{
protected:
    StScan()
    {
        const std::map<char, std::array<StShape, 3>> kinds = {
            { '-', {} },
            { 'E', { StShape { 0.2, 0, 0 } } },
            { 'M', { StShape { 0.3, 0, 0 } } },
            { 'R', { StShape { 0.2, 3, 0 } } },
            { 'D', { StShape { -0.2, 0, 0 } } },
            { 'U', { StShape { -0.2, 3, 0 } } },
            { 'e', { StShape {}, StShape { 0.2, 0, 0 } } },
            { 'B', { StShape { 0.2, 0, 0 }, StShape { 0.2, 0, 0 } } },
            { 'n', { StShape { 0.09, 0, 0 } } },
            { 'w', { StShape { 0.07, 0, 0 } } },
        };
        for (const auto& [letter, shapes] : kinds) {
            // Beats at 500, 700 and so on up to 2700 make twelve, enough for the one quantum of
            // eight measured here.
            StRecording recording(3000, 3, 12);
            recording.AddBeats(500, 200, [&](int, StShape(&s)[3]) {
                for (int l = 0; l < 3; ++l)
                    s[l] = shapes[static_cast<std::size_t>(l)];
            });
            // Binds this recording's signal, so it must precede StDefineQuant. At 12 bits the 0.1
            // mV threshold is 40 units, which puts 'n' at 36 and 'w' at 28.
            initFor(recording.View());
            st.StDefineQuant(recording.Quantum(0), &measured[letter]);
        }
        // Keeps the flat levels and clears just the beat count and mask, so emptiness has to be
        // told from these.
        measured['0'] = measured['-'];
        measured['0'].ComplexCount = 0;
        measured['0'].ComplexMask = 0;
        const StShape flat[3] = {};
        recording.AddBeat(500, flat);
        // The loop's recordings are gone by now; initialising again with the member recording
        // leaves the library a signal that lives as long as the fixture.
        initFor(recording.View());
        events.clear();
    }

    // The quanta of a script, one letter per quantum, quantum i at i x Step.
    std::vector<TStQuant*> quanta(const std::string& script)
    {
        // Invalidates the pointers of an earlier call, as they point into this list.
        list.clear();
        list.reserve(script.size());
        for (std::size_t i = 0; i < script.size(); ++i) {
            // A copy, so tests may change Position or LongestRun without touching the measured
            // original.
            list.push_back(measured.at(script[i]));
            list.back().Position = static_cast<std::int32_t>(i) * Step;
        }
        std::vector<TStQuant*> pointers;
        for (TStQuant& q : list)
            pointers.push_back(&q);
        return pointers;
    }

    std::vector<TStEvent>& events = g_events;
    std::map<char, TStQuant> measured;
    std::vector<TStQuant> list;
    StRecording recording { 1000, 3, 12 };
    TStQuant zero {};
};

struct EpisodeCase
{
    const char* name;
    std::string script;
    std::vector<std::vector<std::int32_t>> episodes; // lead, first quantum, last quantum, type
};

TEST_F(StScan, EpisodesOfDeviatedQuanta)
{
    // Ties the limits to the scripts below. A run needs nine quanta, as eight span only 7 x 1600 =
    // 11200 samples. Runs whose nearest quanta lie 9 steps apart (14400) join, and those 10 steps
    // apart (16000) split.
    static_assert(StEpisodeMinSpan > 7 * Step && StEpisodeMinSpan <= 8 * Step);
    static_assert(StEpisodeJoin > 9 * Step && StEpisodeJoin <= 10 * Step);
    // In a run of mixed kinds the majority sets the type and a tie goes to ischaemic: six R and
    // six E give 1, seven R and five E give 2. In the case of skipped empty quanta the runs lie 10
    // steps apart, which would split them if the quanta between were flat.
    const EpisodeCase cases[] = {
        { "one elevation", "-----EEEEEEEEEEEEEEEE---", { { 0, 5, 20, 1 } } },
        { "shorter than the least span", "-----EEEEEEEE----", {} }, // 7 x 1600 = 11200
        { "the least span from first to last", "-EEEEEEEEE-", { { 0, 1, 9, 1 } } }, // 8 x 1600 = 12800
        { "gap under 60 s joins", "-EEEEEE--------EEEEEE--", { { 0, 1, 20, 1 } } },
        { "gap of 60 s splits", "-EEEEEEEEEEE---------EEEEEEEEEEEE", { { 0, 1, 11, 1 }, { 0, 21, 32, 1 } } },
        // Quanta without averaged beats neither end a run nor count in the 60 s between runs.
        { "empty quanta skipped", "-EEEE000000000EEEEEEE-", { { 0, 1, 20, 1 } } },
        { "empty quanta start nothing", "-000000000000000-", {} },
        { "empty quanta extend nothing", "-EEEEE0000000000-", {} },
        { "rising elevation is significant", "-RRRRRRRRRRRR-", { { 0, 1, 12, 2 } } },
        { "half ischaemic is ischaemic", "-RRRRRREEEEEE-", { { 0, 1, 12, 1 } } },
        { "mostly rising is significant", "-RRRRRRREEEEE-", { { 0, 1, 12, 2 } } },
        { "horizontal depression", "--DDDDDDDDDDDD-", { { 0, 2, 13, 3 } } },
        { "rising depression is significant", "--UUUUUUUUUUUU-", { { 0, 2, 13, 4 } } },
        { "both directions", "-EEEEEEEEEEEEDDDDDDDDDDDD", { { 0, 1, 12, 1 }, { 0, 13, 24, 3 } } },
        { "within the margin of the threshold", "-nnnnnnnnnn-", { { 0, 1, 10, 1 } } },
        { "outside the margin", "-wwwwwwwwww-", {} },
        { "ordered by start across leads", "eeeeBBBBBBBBBBB-", { { 1, 0, 14, 1 }, { 0, 4, 14, 1 } } },
    };
    for (const EpisodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const std::vector<TStQuant*> q = quanta(c.script);
        st.StScanIshemia(&zero, q.data(), static_cast<std::int32_t>(q.size()));
        // Fatal on a mismatch, so that the loop below cannot index past the expected episodes.
        ASSERT_EQ(events.size(), c.episodes.size());
        for (std::size_t k = 0; k < events.size(); ++k) {
            const std::vector<std::int32_t>& want = c.episodes[k];
            EXPECT_EQ(events[k].Kind, 0);
            EXPECT_EQ(events[k].Lead, want[0]);
            EXPECT_EQ(events[k].Start, want[1] * Step);
            // The last quantum counts with its position alone, hence the + 1: quanta 5 to 20 give
            // 15 x 1600 + 1 = 24001.
            EXPECT_EQ(events[k].Duration, (want[2] - want[1]) * Step + 1);
            EXPECT_EQ(events[k].Type, want[3]);
        }
    }
}

TEST_F(StScan, TheLargestDeviationAgainstTheEtalon)
{
    std::vector<TStQuant*> q = quanta("-EEEEMEEEEEEE-");
    st.StScanIshemia(&zero, q.data(), static_cast<std::int32_t>(q.size()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].MaxPosition, 5 * Step);
    EXPECT_NEAR(events[0].MaxDeviation, 120, 1);

    // Against an elevated etalon the flat quanta are depressed by 0.2 mV.
    events.clear();
    const TStQuant etalon = measured.at('E');
    // The twelve flat quanta span 11 steps, enough for an episode, and lie 0 - 80 = -80 units from
    // the etalon; the E quanta match it.
    q = quanta("EE------------EE");
    st.StScanIshemia(&etalon, q.data(), static_cast<std::int32_t>(q.size()));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, StEpisodeIschaemicDepression);
    EXPECT_EQ(events[0].Start, 2 * Step);
    EXPECT_NEAR(events[0].MaxDeviation, -80, 1);

    // Nothing to scan: no event, no crash.
    events.clear();
    st.StScanIshemia(&zero, nullptr, 5);
    st.StScanIshemia(nullptr, q.data(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(StScan, BrowseDepthCountsTheDeviatedQuanta)
{
    // StBrowseDepth gets no list length, so the caller must supply BrowseDepth valid pointers: six
    // quanta from index 2 end exactly at the script's eighth letter.
    initFor(recording.View(), 6);
    const std::vector<TStQuant*> q = quanta("ERDU0-EE");
    struct Case
    {
        std::size_t from;
        std::int32_t lead;
        TStDeflex counts;
    };
    const Case cases[] = {
        { 0, 0, { 1, 1, 1, 1 } }, // E R D U 0 -
        { 2, 0, { 2, 0, 1, 1 } }, // D U 0 - E E
        { 0, 1, { 0, 0, 0, 0 } }, { 0, 2, { 0, 0, 0, 0 } }, { 0, 3, { 0, 0, 0, 0 } }, // no such lead
    };
    for (const Case& c : cases) {
        // Starting from nines shows that the counts are overwritten, even with zeros for a missing
        // lead.
        TStDeflex counts { 9, 9, 9, 9 };
        st.StBrowseDepth(&zero, q.data() + c.from, &counts, c.lead);
        EXPECT_EQ(counts.IschaemicElevation, c.counts.IschaemicElevation);
        EXPECT_EQ(counts.SignificantElevation, c.counts.SignificantElevation);
        EXPECT_EQ(counts.IschaemicDepression, c.counts.IschaemicDepression);
        EXPECT_EQ(counts.SignificantDepression, c.counts.SignificantDepression);
    }
}

TEST_F(StScan, AutomaticEtalon)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::vector<std::uint16_t> runs;
        std::vector<std::int32_t> positions; // empty: i x Step
        std::int32_t index;
    };
    // A longest run of 3 rules a quantum out here and 8 lets it in. In the third case the levels
    // 0, 80, 80, 120, 0 have the median 80, so the first E wins. Thirty minutes are 450000 samples
    // at 250 per second, which leaves only the first two positions inside.
    const Case cases[] = {
        { "no run of four", "-E-", { 3, 2, 1 }, {}, -1 },
        { "nearest the median, earliest on ties", "-E---E", { 3, 8, 8, 8, 8, 8 }, {}, 2 },
        { "median of an elevated majority", "-EEM-", { 8, 8, 8, 8, 8 }, {}, 1 },
        { "first 30 minutes only", "-E--", { 3, 8, 8, 8 }, { 0, 100000, 460000, 470000 }, 1 },
        { "else the whole list", "-E--", { 3, 3, 8, 8 }, { 0, 100000, 460000, 470000 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TStQuant*> q = quanta(c.script);
        for (std::size_t i = 0; i < q.size(); ++i) {
            q[i]->LongestRun = c.runs[i];
            if (!c.positions.empty())
                q[i]->Position = c.positions[i];
        }
        EXPECT_EQ(st.StFindAutoEtalon(q.data(), static_cast<std::int32_t>(q.size())), c.index);
    }
    EXPECT_EQ(st.StFindAutoEtalon(nullptr, 3), -1);
}

} // namespace
