/*
 * Checks the texts, look-ups and edits that TStEpisodes makes over a study's ST episodes. The
 * model works on the list in s.Results() and keeps no copy: edits show up there, and changes made
 * to the list after the model was built are seen by it. Episodes are named by index, and an index
 * outside the list gives empty text or a refusal.
 */
#include "pages/st/stepisodes.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/pages/st/ststudy.h"
#include "widgets/pagepieces/quantepisodes.h"

using sttest::StEpisode;
using sttest::StStudy;

namespace {

TEST(StEpisodeTexts, DurationsDeviationsAndIschaemiaIndexes)
{
    EXPECT_EQ(EpisodeDurationText(3725 * 250), "1:02:05");
    EXPECT_EQ(EpisodeDurationText(25 * 3600 * 250), "25:00:00") << "hours are not wrapped";
    // 249 samples are one short of a second at 250 a second; the remainder is dropped, not
    // rounded.
    EXPECT_EQ(EpisodeDurationText(249), "0:00:00");

    // The deviation is divided by the units per millivolt, so -12 / 100 and -48 / 400 both give
    // 0,12 below zero. The sign is an en dash for negative values, a plus for positive ones and
    // absent for zero.
    const struct
    {
        std::int32_t Deviation;
        double UnitsPerMv;
        const char* Text;
    } deviations[] = {
        { -12, 100, "\u20130,12 мВ" }, { 0, 100, "0,00 мВ" }, { 12, 100, "+0,12 мВ" },
        { -48, 400, "\u20130,12 мВ" }, // a 12-bit signal
    };
    for (const auto& c : deviations)
        EXPECT_EQ(TStEpisodes::DeviationText(c.Deviation, c.UnitsPerMv), c.Text) << c.Deviation;

    // Four significant digits: two decimals for 12.3456 and 10.0, three for 9.87654.
    EXPECT_EQ(TStEpisodes::IschemiaIndexText(12.3456), "12,35 мВ*мин");
    EXPECT_EQ(TStEpisodes::IschemiaIndexText(10.0), "10,00 мВ*мин");
    EXPECT_EQ(TStEpisodes::IschemiaIndexText(9.87654), "9,877 мВ*мин");
}

TEST(StEpisodes, RowsOfTheListAndTheTable)
{
    StStudy s(64);
    auto& episodes = s.Results().StEpisodes;
    // Starts 60 s into the study and lasts 3725 s, hence 09:31:00 and 1:02:05 in the rows below.
    episodes.push_back(StEpisode(2, 250 * 60, 3725 * 250, 3));
    episodes.back()->MaxDeviation = -12;
    episodes.back()->Comment = "боль";
    episodes.back()->Included = 0;
    TStEpisodes model(s.Study());

    const auto row = model.GridRow(0, 100);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "Ишемическая депрессия сегмента ST");
    EXPECT_EQ(row[2], "3");
    EXPECT_EQ(row[3], "05.03.2024 09:31:00") << "the study starts at 09:30";
    EXPECT_EQ(row[4], "1:02:05");
    EXPECT_EQ(row[6], "\u20130,12 мВ");
    EXPECT_EQ(row[8], "боль");
    EXPECT_EQ(row[9], "") << "the check mark is drawn";
    EXPECT_EQ(model.GridRow(1, 100), (std::array<std::string, TStEpisodes::GridColumns> {}));

    const auto line = model.ListRow(0);
    EXPECT_EQ(line[0], "09:31:00");
    EXPECT_EQ(line[1], "Ишемическая депрессия");
    EXPECT_EQ(model.ListHint(0), "05.03.2024 09:31:00: Ишемическая депрессия в отведении 3");
    EXPECT_EQ(model.ListHint(1), "");

    EXPECT_EQ(TStEpisodes::RowsToShow(0, 7), 7) << "empty rows fill the list";
    EXPECT_EQ(TStEpisodes::RowsToShow(12, 7), 12);
}

TEST(StEpisodes, TheLastEpisodeHoldingThePositionWins)
{
    StStudy s(64);
    auto& episodes = s.Results().StEpisodes;
    episodes.push_back(StEpisode(0, 1000, 500, 1)); // lead 1: 1000..1499
    episodes.push_back(StEpisode(2, 1200, 100, 4)); // lead 3: 1200..1299
    TStEpisodes model(s.Study());
    EXPECT_EQ(model.EpisodeAt(1250), 1) << "overlapping leads: the later one";
    EXPECT_EQ(model.EpisodeAt(1299), 1);
    // 1200 + 100 is the first sample past the second episode, so the first one, still running to
    // 1499, is found again.
    EXPECT_EQ(model.EpisodeAt(1300), 0);
    EXPECT_EQ(model.EpisodeAt(1499), 0);
    EXPECT_EQ(model.EpisodeAt(1500), -1);
    EXPECT_EQ(model.EpisodeAt(999), -1);
}

TEST(StEpisodes, ReportFlagsToggleOnlyForEpisodes)
{
    StStudy s(64);
    s.Results().StEpisodes.push_back(StEpisode(0, 1000, 500, 1));
    TStEpisodes model(s.Study());
    ASSERT_TRUE(model.ToggleReport(0));
    EXPECT_EQ(s.Results().StEpisodes[0]->Included, 0);
    ASSERT_TRUE(model.ToggleReport(0));
    EXPECT_EQ(s.Results().StEpisodes[0]->Included, 1);
    EXPECT_FALSE(model.ToggleReport(1));
    // -1 is what EpisodeAt returns when no episode holds the position, so it must be refused too.
    EXPECT_FALSE(model.ToggleReport(-1));
}

TEST(StEpisodes, ACommentGoesOnlyToTheEpisodeItWasOpenedFor)
{
    StStudy s(64);
    auto& episodes = s.Results().StEpisodes;
    episodes.push_back(StEpisode(0, 1000, 500, 1));
    episodes.push_back(StEpisode(2, 3000, 500, 3));
    TStEpisodes model(s.Study());

    const auto target = model.CommentTarget(1);
    ASSERT_TRUE(target.has_value());
    EXPECT_FALSE(model.CommentTarget(2).has_value());
    ASSERT_TRUE(model.StoreComment(*target, "подъем по лестнице"));
    EXPECT_EQ(episodes[1]->Comment, "подъем по лестнице");

    // The comment is cut to the 260 bytes the study file keeps.
    const std::string kept = std::string(259, 'x').append("ж");
    // kept is 259 + 1 = 260 characters; the letter added here is the 261st and is dropped.
    ASSERT_TRUE(model.StoreComment(*target, kept + "ж"));
    EXPECT_EQ(episodes[1]->Comment, kept);

    // A rescan put another episode at index 1: the comment is not stored anywhere.
    episodes[1] = StEpisode(1, 3000, 500, 3);
    // The new episode has the old index, start and length and differs only in its first argument,
    // 1 instead of 2, which is enough for the target to be refused.
    EXPECT_FALSE(model.StillThere(*target));
    EXPECT_FALSE(model.StoreComment(*target, "чужой"));
    EXPECT_EQ(episodes[1]->Comment, "");
    EXPECT_EQ(episodes[0]->Comment, "");
    // The list grew shorter: the index names nothing.
    episodes.pop_back();
    EXPECT_FALSE(model.StoreComment(*target, "чужой"));
}

} // namespace
