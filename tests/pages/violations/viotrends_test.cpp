/*
 * Checks trend arithmetic on plain numbers first, then whole trends built over synthetic studies.
 * Where a test needs beats, it places them and calls Sorted so that the RR intervals are computed,
 * adds its events, and only then constructs the trends and calls Build, whose points and totals
 * the later queries read. Series 0 is the heart rate and series n holds the events of kind n - 1.
 * Positions and steps are in samples, 250 to the second, so a one-minute step is 15000.
 */
#include "pages/violations/viotrends.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "viostudy.h"

using viotest::kHourSamples;
using viotest::kSecond;
using viotest::VioStudy;

namespace {

// 24 hours of 3600 seconds at 250 samples each; 64 bits wide because lengths are multiplied and
// compared as 64-bit values below.
constexpr std::int64_t kDay = 21'600'000;

} // namespace

TEST(VioTrendSteps, PointsAndStepOfEachAveraging)
{
    // With a fixed averaging the point count follows from the length alone, so one minute gives
    // 1440 points on a plot of 700; the automatic one gives as many points as the plot is wide.
    struct Case
    {
        int Mean;
        int Seconds;
        int Plot;
        std::int32_t Step;
        int Points;
    };
    const Case cases[] = {
        { vio::MeanOneMinute, 0, 700, 15000, 1440 },
        { vio::MeanTwoMinutes, 0, 700, 30000, 720 },
        { vio::MeanCustom, 90, 700, 22500, 960 },
        { vio::MeanAutomatic, 120, 700, 31000, 700 }, // 30857.1 rounded up to whole seconds
        { vio::MeanAutomatic, 120, 1, 21'600'000, 1 },
        { 7, 0, 700, 250, 86400 },
    };
    for (const Case& c : cases) {
        const std::int32_t step = vio::TrendStep(c.Mean, c.Seconds, kDay, c.Plot);
        EXPECT_EQ(step, c.Step) << c.Mean << " " << c.Plot;
        EXPECT_EQ(vio::TrendPointCount(c.Mean, kDay, step, c.Plot), c.Points) << c.Mean;
    }
    // Every sample of the study lies in some point of the automatic trend, whatever its length.
    for (const std::int64_t length : { std::int64_t { 415'000 }, std::int64_t { 21'430'123 }, kDay, std::int64_t { 43'200'017 } })
        for (const int plot : { 1, 333, 700, 1366 }) {
            // Together the checks pin the step to the smallest whole second that covers the study:
            // for 415000 samples on 700 points, 592.9 becomes 750, since 500 * 700 is only 350000.
            const std::int32_t step = vio::TrendStep(vio::MeanAutomatic, 0, length, plot);
            EXPECT_GE(std::int64_t { step } * vio::TrendPointCount(vio::MeanAutomatic, length, step, plot), length)
                << length << " " << plot;
            EXPECT_EQ(step % 250, 0);
            EXPECT_LT(std::int64_t { step - 250 } * plot, length) << "no more than a second per point too long";
        }
    // A study shorter than the plot is wide: the automatic step is not 0 but 2500 samples.
    EXPECT_EQ(vio::TrendStep(vio::MeanAutomatic, 0, 500, 700), 2500);
    // Rounded up: one sample past whole minutes makes one point more.
    EXPECT_EQ(vio::TrendPointCount(vio::MeanOneMinute, 15001, 15000, 700), 2);
}

TEST(VioTrendSteps, APlotNarrowerThanTheHeaderIsOnePixelWide)
{
    // 300 - 20 leaves 280, and another 6 come off to give 274; at 26 the same sum is 0, which is
    // raised to 1 so that a step can still be divided by the width.
    EXPECT_EQ(vio::TrendPlotWidth(300, 20), 274);
    EXPECT_EQ(vio::TrendPlotWidth(26, 20), 1);
    EXPECT_EQ(vio::TrendPlotWidth(10, 20), 1);
    EXPECT_EQ(vio::TrendPlotWidth(0, 20), 1);
}

TEST(VioTrendSteps, TheScrollPositionIsCarriedOverInProportion)
{
    // The position scales by new over old maximum, 50 * 200 / 100 = 100, and is then capped at the
    // new maximum less the page: 99 would give 198 but stops at 200 - 50 = 150.
    EXPECT_EQ(vio::CarriedScroll(50, 100, 200, 20), 100);
    EXPECT_EQ(vio::CarriedScroll(90, 100, 200, 20), 180); // at most N - P
    EXPECT_EQ(vio::CarriedScroll(99, 100, 200, 50), 150);
    EXPECT_EQ(vio::CarriedScroll(7, 0, 200, 20), 0) << "no old maximum, no division";
    // The product leaves 32 bits.
    EXPECT_EQ(vio::CarriedScroll(100'000, 200'000, 2'000'000, 10), 1'000'000);
}

TEST(VioTrendSteps, FixedRowsHoldTheHeartRateOnlyWithARowBelowIt)
{
    // With two rows, fixing the heart rate as well would leave nothing to scroll, so one row stays
    // fixed.
    EXPECT_EQ(TVioTrends::FixedRows(true, 2), 1);
    EXPECT_EQ(TVioTrends::FixedRows(true, 3), 2);
    EXPECT_EQ(TVioTrends::FixedRows(false, 5), 1);
}

TEST(VioTrends, HeartRateLeavesOutSlowBeatsAndArtefactPairs)
{
    VioStudy s(kHourSamples);
    // Minute 0: RR 200 (75 per minute). Minute 1: RR 800 (18 per minute, left out). Minute 2:
    // RR 300 (50 per minute) with an artefact whose pairs on both sides are skipped.
    s.Beats(100, 14900, 200);
    // The pair from 14900 to 15700 is 800 long too, so minute 1 has no pair short enough to count.
    s.Beats(15700, 29999, 800);
    s.Beats(30300, 44999, 300);
    // Falls midway between the beats at 37500 and 37800; its two pairs of 150 would each read as
    // 100 per minute and lift the average above 50.
    s.Beat(37500 + 150, 'A');
    // The artefact was appended last, so the complexes must be put in order before RR is taken
    // between neighbours.
    s.Sorted();
    TVioTrends trends(*s.Study);
    trends.Build(vio::MeanOneMinute, 0, 700);
    ASSERT_EQ(trends.PointCount(), 60);
    EXPECT_EQ(trends.Step(), 15000);
    const std::vector<int>& rate = trends.Series(0).Values;
    EXPECT_EQ(rate[0], 75);
    EXPECT_EQ(rate[1], 0) << "RR above 750 samples";
    EXPECT_EQ(rate[2], 50) << "the pairs with the artefact are skipped, the others stay";
    EXPECT_EQ(rate[3], 0);
    EXPECT_EQ(trends.Series(0).Period, 15000);
    EXPECT_GT(trends.Total(0), 0);
    EXPECT_EQ(trends.RowSeries(), (std::vector<int> { 0 }));
    EXPECT_EQ(trends.LeftCaption(0), "Частота сердечных сокращений");
    EXPECT_EQ(trends.RightCaption(0), "Средняя ЧСС: " + std::to_string(trends.Total(0)) + " уд/мин");
}

TEST(VioTrends, EventsCountByTheirMiddleIntoTheirKindsSeries)
{
    VioStudy s(kHourSamples);
    s.Beats(100, kHourSamples - 200, 200);
    s.Sorted();
    // Starts in point 0 but has its middle in point 1, so counting by the start would split the
    // two extrasystoles.
    s.Event(14900, 15200, formats::ViolateVentricularExtrasystole); // middle 15050: point 1
    s.Event(16000, 16100, formats::ViolateVentricularExtrasystole);
    s.Event(40000, 40400, formats::ViolatePause);
    s.Event(50000, 90000, formats::ViolateTachycardia);
    s.Event(60000, 60100, formats::ViolateMixedCouplet); // of no kind
    TVioTrends trends(*s.Study);
    trends.Build(vio::MeanOneMinute, 0, 700);
    EXPECT_EQ(trends.Series(1).Values[0], 0);
    EXPECT_EQ(trends.Series(1).Values[1], 2);
    EXPECT_EQ(trends.Series(13).Values[2], 1);
    EXPECT_EQ(trends.Series(17).Values[4], 1); // tachycardia, middle 70000
    EXPECT_EQ(trends.Total(1), 2);
    EXPECT_EQ(trends.Total(13), 1);
    EXPECT_EQ(trends.Total(17), 1);
    // A series whose total is 0 gets no row, and the mixed couplet adds none because no kind takes
    // it.
    EXPECT_EQ(trends.RowSeries(), (std::vector<int> { 0, 1, 13, 17 }));
    EXPECT_EQ(trends.LeftCaption(13), "Паузы");
    EXPECT_EQ(trends.RightCaption(1), "Всего: 2");
}

// The automatic averaging counts the events of the study's last seconds too: the totals are the
// study's, as the navigator and the report give them.
TEST(VioTrends, AutomaticTrendsCountEveryEventUpToTheStudysEnd)
{
    // 898766 samples, a length that none of the plot widths below divides evenly.
    const std::int32_t length = static_cast<std::int32_t>(kHourSamples) - 1234;
    VioStudy s(length);
    s.Beats(100, length - 200, 200);
    s.Sorted();
    for (std::int32_t at = 1000; at < length - 300; at += 20000)
        s.Event(at, at + 100, formats::ViolateVentricularExtrasystole);
    // The middle is 898491. On 700 points a step cut down to 1283 samples would end at 898100 and
    // lose this event; rounding up to 1500 keeps it.
    s.Event(length - 300, length - 250, formats::ViolateVentricularExtrasystole);
    const int events = static_cast<int>(s.Study->Results->Violates.Single.size());
    for (const int plot : { 333, 700, 1366 }) {
        TVioTrends trends(*s.Study);
        trends.Build(vio::MeanAutomatic, 0, plot);
        EXPECT_EQ(trends.Total(1), events) << plot;
    }
}

TEST(VioTrends, WithoutComplexesEverySeriesStaysZeroAndNoRowIsMade)
{
    VioStudy s(kHourSamples);
    // The event is there, yet without beats it is not counted, so its series stays at 0.
    s.Event(1000, 1200, formats::ViolateVentricularExtrasystole);
    TVioTrends trends(*s.Study);
    trends.Build(vio::MeanAutomatic, 0, 1);
    EXPECT_EQ(trends.PointCount(), 1);
    EXPECT_EQ(trends.Series(0).Count(), 1);
    EXPECT_EQ(trends.Series(0).Values[0], 0);
    EXPECT_EQ(trends.Series(1).Values[0], 0);
    EXPECT_TRUE(trends.RowSeries().empty());
}

TEST(VioTrends, AClickMovesToTheFirstEventOfTheBarsTypeWithinOneStep)
{
    VioStudy s(kHourSamples);
    s.Beats(100, kHourSamples - 200, 200);
    s.Sorted();
    s.Event(20000, 20400, formats::ViolatePause); // a pause first: not the series' type
    s.Event(21000, 21100, formats::ViolateVentricularExtrasystole);
    s.Event(24000, 24100, formats::ViolateVentricularExtrasystole);
    s.Event(60000, 60100, formats::ViolateVentricularExtrasystole); // beyond one step
    s.Event(19000, 19500, formats::ViolateVentricularBigeminy);
    s.Event(20000, 90000, formats::ViolateTachycardia);
    TVioTrends trends(*s.Study);
    trends.Build(vio::MeanOneMinute, 0, 700);
    // The expected targets below rest on this reach of 15000 samples from the clicked time.
    ASSERT_EQ(vio::SeriesStep(trends.StudyLength(), trends.Series(1).Count()), 15000);
    // The pause at 20000 is passed over, and the result is the middle of the event from 21000 to
    // 21100, not its start.
    EXPECT_EQ(trends.ClickTarget(1, 19990), 21050);
    // The reach is compared with the event's start and excludes its own end: 45100 + 15000 = 60100
    // lies past 60000, while 45000 + 15000 only equals it, so the clicked time comes back
    // unchanged.
    EXPECT_EQ(trends.ClickTarget(1, 45100), 60050) << "the step reaches up to 60099";
    EXPECT_EQ(trends.ClickTarget(1, 45000), 45000) << "60000 is one step away: not reached";
    EXPECT_EQ(trends.ClickTarget(4, 18000), 19250) << "a group event where no single event covers it";
    // The click lies inside the tachycardia from 20000 to 90000, yet the result is not its middle,
    // 55000.
    EXPECT_EQ(trends.ClickTarget(17, 30000), 30000) << "tachycardia keeps the clicked time";
    EXPECT_EQ(trends.ClickTarget(0, 30000), 30000) << "the heart rate too";
    EXPECT_EQ(trends.ClickTarget(13, 6000), 20200) << "past a group event of another type";
}

TEST(VioTrends, HintSuffixesOfTheHeartRateAndTheEvents)
{
    // The heart rate gives its text even with the flag false; for an event series the same value
    // of 4 yields text or nothing depending on that flag.
    EXPECT_EQ(TVioTrends::HintSuffix(0, 72, false), "     Значение: 72 уд/мин");
    EXPECT_EQ(TVioTrends::HintSuffix(3, 4, true), "     Событий в интервале: 4");
    EXPECT_EQ(TVioTrends::HintSuffix(3, 4, false), "");
}
