/*
 * Checks the QT episode model on small synthetic studies: how typed thresholds are normalised and
 * applied, how episodes become table rows, and how the statistics and the stepping treat episodes
 * left out of the report. Most tests fill the quanta or episodes of the results directly and then
 * build the model over that study. The model reads the lists when asked, so later changes to them
 * show in the next call. Positions and durations are in samples at 250 a second, thresholds and an
 * episode's QTc in milliseconds, and a quantum's Qtc in tenths of a sample, so 1250 means 125
 * samples or 500 ms.
 */
#include "pages/qt/qtepisodes.h"

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pages/qt/qttrends.h"
#include "pages/quanttrends.h"
#include "widgets/pagepieces/quantpages.h"
#include "reports/forms/stqt/analysistrendmodel.h"
#include "render/trend/trendpicture.h"
#include "tests/pages/st/ststudy.h"
#include "study/hrv/vrslibrary.h"

using sttest::StStudy;

namespace {

using TThresholds = TQtEpisodes::TThresholds;

// Takes `start` and `duration` in samples and `qtc` in milliseconds. The extremum is put at the
// middle of the episode and QT 40 ms below QTc, so tests can work out both: start 4000 with
// duration 500 gives 4250.
std::unique_ptr<TQtEpisode> qtEpisode(bool prolongation, std::int32_t start, std::int32_t duration, std::int32_t qtc)
{
    auto episode = std::make_unique<TQtEpisode>();
    episode->Kind = prolongation ? 1 : 0;
    episode->Start = start;
    episode->Duration = duration;
    episode->ExtremumPos = start + duration / 2;
    episode->QT = qtc - 40;
    episode->QTc = qtc;
    return episode;
}

// A study of 24 hours (in length; the beats lie at its start).
StStudy& dayLong(StStudy& s)
{
    // Only the length changes, to 21,600,000 samples. It is what the episodes' share of the day is
    // measured against.
    s.Study().Signal->SampleCount = 86400 * 250;
    return s;
}

// `Typed` turns the two edits into thresholds to store: 0 becomes -1 for off, fractions are cut,
// and a long threshold below the short one yields nothing, as it may be a number still being
// typed. `OnLeaving` then settles such a pair by moving the edit being left to the other's value,
// unless the other is off.
TEST(QtThresholds, TypedValuesAndWhatLeavingAnEditCorrects)
{
    const struct
    {
        double Long, Short;
        std::optional<TThresholds> Stored;
    } typed[] = {
        { 450, 350, TThresholds { 450, 350 } },
        { 0, 350, TThresholds { -1, 350 } }, // cleared: off
        { 450, 0, TThresholds { 450, -1 } },
        { 300, 350, std::nullopt }, // below the short one: waits
        { 350, 350, TThresholds { 350, 350 } },
        { 450.9, 350.2, TThresholds { 450, 350 } },
    };
    for (const auto& c : typed)
        EXPECT_EQ(TQtEpisodes::Typed(c.Long, c.Short), c.Stored) << c.Long << " " << c.Short;

    EXPECT_EQ(TQtEpisodes::OnLeaving(true, 300, 350), 350) << "the long threshold is raised";
    EXPECT_EQ(TQtEpisodes::OnLeaving(false, 300, 350), 300) << "the short threshold is lowered";
    EXPECT_EQ(TQtEpisodes::OnLeaving(true, 450, 350), 450);
    EXPECT_EQ(TQtEpisodes::OnLeaving(true, 300, 0), 300) << "the short one is off";
    // The long threshold is off here, so its 0 must not pull the short one down.
    EXPECT_EQ(TQtEpisodes::OnLeaving(false, 0, 350), 350);
}

TEST(QtThresholds, ApplyingRescansAtOnceAndOnlyOnAChange)
{
    // The 64 quanta of 8 beats cover 512 of the 513 beats.
    StStudy s(8 * 64 + 1);
    s.AddQtQuanta(64);
    TRecognize& r = s.Results();
    for (std::int32_t k = 0; k < r.QtQuants.Count(); ++k)
        r.QtQuants[k]->Qtc = 1250; // 500 ms
    // Both thresholds start switched off, so the first Apply is a real change.
    r.QtLongThreshold = -1;
    r.QtShortThreshold = -1;
    TQtEpisodes model(s.Study());

    ASSERT_TRUE(model.Apply({ 450, 350 }));
    EXPECT_EQ(r.QtLongThreshold, 450);
    EXPECT_EQ(r.QtShortThreshold, 350);
    // All 64 quanta exceed 450 ms without a gap, so they form one episode and not 64.
    ASSERT_EQ(model.Count(), 1);
    EXPECT_NE(model.At(0)->Kind, 0);
    // The same values again change nothing, and the result says so.
    EXPECT_FALSE(model.Apply({ 450, 350 }));

    ASSERT_TRUE(model.Apply(*TQtEpisodes::Typed(0, 350)));
    EXPECT_EQ(r.QtLongThreshold, -1);
    EXPECT_EQ(model.Count(), 0) << "no prolongations once the long threshold is off";
}

TEST(QtEpisodeTable, RowsAndReportFlags)
{
    StStudy s(64);
    TRecognize& r = s.Results();
    // 3725 seconds, which the length column shows as 1:02:05.
    r.QtEpisodes.push_back(qtEpisode(true, StStudy::BeatAt(8), 3725 * 250, 480));
    r.QtEpisodes.push_back(qtEpisode(false, StStudy::BeatAt(40), 2500, 330));
    TQtEpisodes model(s.Study());

    const auto row = model.GridRow(0);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "Удлинение интервала QTc");
    EXPECT_EQ(row[3], "1:02:05");
    EXPECT_EQ(row[6], "440");
    EXPECT_EQ(row[7], "480");
    EXPECT_EQ(row[8], "");
    EXPECT_EQ(model.GridRow(1)[1], "Укорочение интервала QTc");
    EXPECT_EQ(model.GridRow(1)[5], "75") << "the rate at the extremum: beats every 0.8 s";

    ASSERT_TRUE(model.ToggleReport(1));
    EXPECT_EQ(r.QtEpisodes[1]->Included, 0);
    // The mask has a bit for each excluded episode: index 1 sets 1 << 1 = 2.
    EXPECT_EQ(r.QtEpisodeMask, 2u) << "the study keeps which episodes are out";
    ASSERT_TRUE(model.ToggleReport(1));
    EXPECT_EQ(r.QtEpisodes[1]->Included, 1);
    // There are two episodes, so index 2 is past the end and is refused.
    EXPECT_FALSE(model.ToggleReport(2));
}

TEST(QtEpisodeStatistics, CountsLengthsSharesAndExtremes)
{
    StStudy s(64);
    dayLong(s);
    s.AddQtQuanta(4);
    TRecognize& r = s.Results();
    r.QtQuants[0]->Qtc = 1000; // 400 ms
    r.QtQuants[1]->Qtc = 1100; // 440 ms
    r.QtQuants[2]->Qtc = 5000;
    // A quantum without beats is skipped, so its Qtc of 5000 does not reach the mean, which is
    // taken over the other three.
    r.QtQuants[2]->ComplexCount = 0; // not measured
    r.QtQuants[3]->Qtc = 1051; // the mean 420 ms (4 x 3151 / 30 = 420.1 cut)
    r.QtEpisodes.push_back(qtEpisode(true, 1000, 20 * 60 * 250, 480));
    r.QtEpisodes.push_back(qtEpisode(false, 5000, 750, 330)); // 3 seconds
    r.QtEpisodes.push_back(qtEpisode(true, 9000, 10 * 60 * 250, 480)); // as large: the first stays
    r.QtEpisodes.push_back(qtEpisode(true, 12000, 5 * 60 * 250, 520));
    r.QtEpisodes.back()->Included = 0; // larger, but out of the report
    r.QtEpisodes.push_back(qtEpisode(false, 15000, 250, 330));
    r.QtEpisodes.back()->Included = 0;
    TQtEpisodes model(s.Study());

    const TQtEpisodes::TDetails d = model.Details();
    // The mean, then count, length, share and extreme of the prolongations and of the shortenings.
    EXPECT_EQ(d.Values,
        (std::array<std::string, TQtEpisodes::DetailRows> {
            "420 мс", "", "2", "0:30:00", "2,1%", "480 мс", "", "1", "0:00:03", "< 0,1%", "330 мс" }));
    // Two included episodes reach 480 ms, and the position is that of the first.
    EXPECT_EQ(d.MaxQtcPosition, r.QtEpisodes[0]->ExtremumPos);
    EXPECT_EQ(d.MinQtcPosition, r.QtEpisodes[1]->ExtremumPos);

    // Every episode unchecked: the statistics of both kinds read "—".
    for (auto& episode : r.QtEpisodes)
        episode->Included = 0;
    const TQtEpisodes::TDetails none = model.Details();
    for (int row : { 2, 3, 4, 5, 7, 8, 9, 10 })
        EXPECT_EQ(none.Values[static_cast<std::size_t>(row)], "—") << row;
    EXPECT_EQ(none.MaxQtcPosition, 0);

    // No measured quantum: no mean.
    for (std::int32_t k = 0; k < r.QtQuants.Count(); ++k)
        r.QtQuants[k]->ComplexCount = 0;
    EXPECT_EQ(model.Details().Values[0], "—");
}

// The statistics beside the episodes, the QT page's trends and the QT trend report named two means
// for one study (431 and 428 ms): the trends cut the mean to whole samples and the statistics
// left out quanta of fewer than 4 beats.
TEST(QtEpisodeStatistics, NameTheMeanQtcThatTheTrendsAndTheReportName)
{
    StStudy s(64);
    s.AddQtQuanta(4);
    TRecognize& r = s.Results();
    // The values are chosen so that each way of averaging gives a different whole number: 414, 412
    // or 401. The last quantum has no beats and must not count as a zero.
    const std::int32_t qtc[] = { 1003, 1004, 1103, 0 };
    for (int k = 0; k < 4; ++k)
        r.QtQuants[k]->Qtc = qtc[k];
    r.QtQuants[2]->ComplexCount = 3;
    r.QtQuants[3]->ComplexCount = 0; // not measured
    // 4 x 3110 / 30 = 414.7 ms; cut to whole samples it read 412, without the 3 beats 401.
    const std::string expected = "414 мс";

    EXPECT_EQ(TQtEpisodes(s.Study()).Details().Values[0], expected);

    // `owned` keeps the trends alive while `series` only holds plain pointers to them, so it has
    // to outlast the computation and the check of the name.
    std::array<std::unique_ptr<TTrendDesc>, TQtTrends::Count> owned;
    TQtTrends::TSeries series {};
    for (std::size_t k = 0; k < owned.size(); ++k) {
        owned[k] = std::make_unique<TTrendDesc>(false);
        series[k] = owned[k].get();
    }
    TQtTrends(s.Study(), s.Profile, LinkedVrsLibrary())
        .ComputeTrends(series, QuantTrendAveraging(qmCustom, 10, 600, 0));
    EXPECT_EQ(owned[2]->Name, "Среднее QTc: " + expected);

    TQtTrendReportModel report;
    report.Build(s.Study(), s.Profile, LinkedVrsLibrary(), 1, false);
    EXPECT_EQ(report.RightCaption(2), "Среднее QTc: " + expected);
}

TEST(QtEpisodeStatistics, NothingWithoutBeatsAndAShortStudyCountsItsOwnLength)
{
    StStudy empty(0);
    // Without beats every row is an empty string, not the dash used when the episodes are merely
    // unchecked.
    EXPECT_EQ(TQtEpisodes(empty.Study()).Details().Values, (std::array<std::string, TQtEpisodes::DetailRows> {}));

    EXPECT_EQ(TQtEpisodes::DayShareText(1800, 86400), "2,1%");
    EXPECT_EQ(TQtEpisodes::DayShareText(3, 86400), "< 0,1%");
    // A tenth of a percent of a day is 86.4 seconds, so 87 seconds is just enough to be shown as a
    // number.
    EXPECT_EQ(TQtEpisodes::DayShareText(87, 86400), "0,1%");
    EXPECT_EQ(TQtEpisodes::DayShareText(1800, 3600), "50,0%");
}

TEST(QtEpisodeStepping, TheIncludedEpisodesOfOneKindInTurn)
{
    StStudy s(64);
    TRecognize& r = s.Results();
    r.QtEpisodes.push_back(qtEpisode(true, 1000, 500, 480)); // 0
    r.QtEpisodes.push_back(qtEpisode(false, 2000, 500, 330)); // 1
    r.QtEpisodes.push_back(qtEpisode(true, 3000, 500, 470)); // 2, out of the report
    r.QtEpisodes.back()->Included = 0;
    r.QtEpisodes.push_back(qtEpisode(true, 4000, 500, 490)); // 3
    TQtEpisodes model(s.Study());

    // The search starts after the given index, so -1 begins at the first episode. From 0 it passes
    // the shortening at 1 and the excluded episode at 2 and stops at 3.
    EXPECT_EQ(model.NextIncluded(-1, true), 0);
    EXPECT_EQ(model.NextIncluded(0, true), 3);
    EXPECT_EQ(model.NextIncluded(3, true), 0) << "wraps round";
    EXPECT_EQ(model.NextIncluded(0, false), 1);
    EXPECT_EQ(model.NextIncluded(1, false), 1) << "the only one";
    r.QtEpisodes[1]->Included = 0;
    // With its only shortening excluded, the search goes round once and reports -1.
    EXPECT_EQ(model.NextIncluded(0, false), -1);

    EXPECT_EQ(model.WithExtremumAt(r.QtEpisodes[3]->ExtremumPos), 3);
    EXPECT_EQ(model.WithExtremumAt(7), -1);
}

} // namespace
