/*
 * Checks how heart-rate episodes are made from events and then kept in step with them. Each test
 * lays out evenly spaced beats, writes events by hand as start, end and type, and compares the
 * resulting episodes by type and position. An episode stands at the middle of its event, so an
 * event over 1995..2020 gives position 2007. The violation lists are built on the beat list, which
 * is therefore declared first. The tests go from automatic creation, through adding, sorting,
 * refreshing and removing, to the rate given for an event or episode.
 */
#include "study/recognize/heartrate/episodes.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace formats;
using recognizetest::Beat;

// In samples: 3600 s at 250 samples a second.
constexpr std::int32_t Hour = 900000;

// Beats every 250 samples (60 per minute) from sample 1000 over `samples` samples.
void fill(TComplexList& beats, std::int32_t samples)
{
    for (std::int32_t p = 1000; p < 1000 + samples; p += 250) {
        TComplex c = Beat(p, 'N', -5, 5, 20);
        // The first beat has no beat before it, so its interval is 0; the others carry the true
        // distance of 250.
        c.Rr = p == 1000 ? 0 : 250;
        beats.Append(std::make_unique<TComplex>(c));
    }
}

std::vector<std::pair<std::int32_t, std::int32_t>> typesAndPositions(const TEpisodeList& list)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const TEpisode& e : list.Items)
        out.emplace_back(e.Type, e.Position);
    return out;
}

TEST(Episodes, AutomaticEpisodesPerHour)
{
    TComplexList beats;
    TViolateLists lists(beats);
    TEpisodeList episodes;
    // An empty beat list has to give no episodes, even with an end position of 0.
    episodes.MakeAutoEpisodes(lists, beats, {}, 0, DefaultViolateTypeTable());
    EXPECT_TRUE(episodes.Items.empty());

    fill(beats, Hour + Hour / 2);
    // Five extrasystoles in the first hour, a sixth in the second; one run; two pauses.
    for (std::int32_t p : { 2000, 3000, 4000, 5000, 6000, 1000 + Hour + 500 })
        lists.Single.push_back({ p - 5, p + 20, 256 });
    lists.Single.push_back({ 10000, 10500, 258 });
    lists.Single.push_back({ 20021, 20244, 266 });
    lists.Single.push_back({ 30021, 30494, 266 });
    // The pushes above leave the extrasystole at 901495 ahead of the run at 10000, so the list is
    // put back in order of start.
    std::sort(lists.Single.begin(), lists.Single.end(), [](auto& a, auto& b) { return a.Start < b.Start; });
    lists.Group.push_back({ 2000, 4020, 259 });
    episodes.MakeAutoEpisodes(lists, beats, {}, 1000 + Hour + Hour / 2, DefaultViolateTypeTable());

    std::vector<std::int32_t> ventricular;
    int runs = 0, longestRuns = 0, pauses = 0, longestPauses = 0, groups = 0, minHr = 0, maxHr = 0;
    for (const TEpisode& e : episodes.Items) {
        if (e.Type == 256)
            ventricular.push_back(e.Position);
        runs += e.Type == 258;
        longestRuns += e.Type == 514;
        pauses += e.Type == 266;
        longestPauses += e.Type == 516;
        groups += e.Type == 259;
        minHr += e.Type == 517;
        maxHr += e.Type == 518;
    }
    // Two of this type are kept per hour, the earliest ones: 4007, 5007 and 6007 are dropped,
    // while the sixth falls in the second hour and stays.
    EXPECT_EQ(ventricular, (std::vector<std::int32_t> { 2007, 3007, 1000 + Hour + 507 }));
    EXPECT_EQ(runs, 0); // the only run is the longest one
    EXPECT_EQ(longestRuns, 1);
    // The pauses last 223 and 473 samples; the longer becomes type 516 and only the shorter stays
    // 266.
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(longestPauses, 1);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(minHr, 1);
    EXPECT_EQ(maxHr, 1);
    for (std::size_t i = 1; i < episodes.Items.size(); ++i)
        EXPECT_LE(episodes.Items[i - 1].Position, episodes.Items[i].Position);
}

TEST(Episodes, EditsSortingAndRefresh)
{
    TComplexList beats;
    fill(beats, 20000);
    TViolateLists lists(beats);
    lists.Single = { { 995, 1020, 256 }, { 2000, 2400, 258 }, { 3000, 3400, 266 } };
    TEpisodeList episodes;
    episodes.AddEpisode(lists.Single[0]);
    episodes.Items.push_back({ 2200, 514, {}, 0 });
    episodes.Items.push_back({ 3200, 266, {}, 0 });
    episodes.Items.push_back({ 1, 517, {}, 0 });
    // Its middle is 2200, where the 514 episode already stands, and 258 matches 514, so the list
    // stays at four.
    episodes.AddEpisode({ 2100, 2300, 258 }); // the longest run's episode matches
    EXPECT_EQ(episodes.Items.size(), 4u);

    // Order 1 groups by kind, not by number or position: 514 comes before 266 beside the runs it
    // belongs to, and 517 is last despite position 1.
    episodes.SortEpisodes(1);
    EXPECT_EQ(typesAndPositions(episodes),
        (std::vector<std::pair<std::int32_t, std::int32_t>> {
            { 256, 1007 }, { 514, 2200 }, { 266, 3200 }, { 517, 1 } }));
    episodes.SortEpisodes(7); // stored, not sorted
    EXPECT_EQ(episodes.Order, 7);
    episodes.SortEpisodes(0);

    // The extrasystole becomes a couplet, the pause goes.
    lists.Single[0].Type = 257;
    lists.Single.erase(lists.Single.begin() + 2);
    // Refreshing retypes the episode at 1007, drops the pause whose event is gone and moves 517 to
    // 1250, the first beat with a nonzero interval.
    episodes.RefreshEpisodes(lists, beats, {}, 21000);
    EXPECT_EQ(typesAndPositions(episodes),
        (std::vector<std::pair<std::int32_t, std::int32_t>> { { 257, 1007 }, { 517, 1000 + 250 }, { 514, 2200 } }));

    // An event of type 258 also removes the 514 episode lying inside it.
    episodes.RemoveEpisode({ 2000, 2400, 258 });
    EXPECT_EQ(episodes.Items.size(), 2u);
    // An index past the end is ignored; only the next call removes an item.
    episodes.DeleteEpisode(5);
    episodes.DeleteEpisode(0);
    EXPECT_EQ(episodes.Items.size(), 1u);
}

TEST(Episodes, RatesOfEventsAndEpisodes)
{
    TComplexList beats;
    fill(beats, 20000);
    // Beat 16 lies at 1000 + 16 * 250 = 5000. Only the stored intervals change, not the positions,
    // and 15000 / 100 gives 150.
    for (std::int32_t i = 0; i < 4; ++i) // the intervals of the beats from 5000 read 150 per minute
        beats[16 + i]->Rr = 100;
    TViolateLists lists(beats);
    lists.Single = { { 5000, 5800, 258 } };
    const THeartRateSettings hr;
    EXPECT_EQ(ViolateHr({ 5000, 5800, 258 }, beats, hr), 150);
    // Type 256 is not rated from its own intervals but from the slice around its middle, (5000 +
    // 5800) / 2 = 5400.
    EXPECT_EQ(ViolateHr({ 5000, 5800, 256 }, beats, hr), SliceHeartRate(beats, 5400, hr));
    EXPECT_EQ(EpisodeHr({ 5400, 514, {}, 0 }, lists, beats, hr), 150);
    // No event matches type 263 here, so the rate falls back to the slice at the episode's
    // position.
    EXPECT_EQ(EpisodeHr({ 5400, 263, {}, 0 }, lists, beats, hr), SliceHeartRate(beats, 5400, hr));
    EXPECT_TRUE(EpisodeTypeMatches(266, 516));
    EXPECT_FALSE(EpisodeTypeMatches(266, 517));
    EXPECT_FALSE(IsEpisodeEvent({ 0, 0, 275 }));
}

} // namespace
