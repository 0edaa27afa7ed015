/*
 * Checks the trends page of heart rate and rhythm events from its arithmetic up to the printed
 * form. The averaging turns a study's length into a column width and count, the page lines put the
 * chosen trends in order and place the time scales, and the model fills the columns and captions
 * from the study. The form tests then change the study or the settings, call prepare() and look at
 * the pages. Trend 0 is the heart rate throughout, and higher numbers are kinds of events.
 */
#include "reports/forms/rhythm/trendreport.h"

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "render/trend/trendpicture.h"
#include "reports/mechanics/trendpages.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"
#include "study/hrv/vrslibrary.h"

namespace {

using rhythmform::FormRun;

// The first event type of each of the trend's first `kinds` event trends, 1 to `kinds`.
void addEventKinds(TRecognize& results, int kinds)
{
    for (int trend = 1; trend <= kinds; ++trend) {
        const int type = TrendReportEventType(trend);
        // An event of 50 samples; the starts lie 100,000 apart, so the kinds do not overlap.
        TViolate event { 100000 * trend, 100000 * trend + 50, static_cast<std::int16_t>(type) };
        // The type decides which of the three lists takes the event. The choice binds a reference,
        // so the push_back below changes the results themselves and not a copy.
        std::vector<TViolate>& list
            = type == 259 || type == 260 || type == 271 || type == 264 || type == 265 || type == 272
            ? results.Violates.Group
            : (type == 512 || type == 513 ? results.Violates.TachyBrady : results.Violates.Single);
        list.push_back(event);
    }
}

TEST(TrendPages, AveragingByBegunTwelveHours)
{
    struct Case
    {
        std::int32_t length;
        std::int32_t interval;
        int points;
        int minutes;
    };
    // The interval is 15,250 samples for each begun 12 hours (10,800,000 samples), and the count
    // is rounded up. A full day of 21,600,000 already begins a third, so 3 x 15,250 = 45,750, and
    // 21,600,000 / 45,750 = 472.1 gives 473 columns. Exactly four intervals stay 4, and an empty
    // study has none.
    for (const Case c : { Case { 21600000, 45750, 473, 3 }, Case { 10799999, 15250, 709, 1 },
             Case { 10800000, 30500, 355, 2 }, Case { 15250 * 4, 15250, 4, 1 }, Case { 0, 15250, 0, 1 } }) {
        const TTrendPageAveraging a = TTrendPageAveraging::Of(c.length);
        EXPECT_EQ(a.Interval, c.interval) << c.length;
        EXPECT_EQ(a.PointCount, c.points) << c.length;
        EXPECT_EQ(a.Minutes, c.minutes) << c.length;
    }
    EXPECT_EQ(TTrendPageAveraging::Of(21600000).MeanText(), "Усреднение: 3 мин");
}

TEST(TrendPages, TheHeartRateHeadsEveryPageOfSevenAndNeverStandsLast)
{
    struct Case
    {
        const char* name;
        int events;
        bool repeat;
        std::vector<int> lines;
        std::vector<int> scales; // the lines a scale follows
    };
    // A page holds seven lines. With ten kinds the first page takes trends 0 to 6, and the
    // repeated 0 opens the second, which makes twelve lines; without the repeat there are eleven.
    const Case cases[] = {
        { "ten kinds", 10, true, { 0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10 }, { 6, 11 } },
        { "six kinds", 6, true, { 0, 1, 2, 3, 4, 5, 6 }, { 6 } },
        { "no repeat", 10, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, { 6, 10 } },
        { "heart rate alone", 0, true, { 0 }, { 0 } },
    };
    for (const Case& c : cases) {
        std::vector<int> trends { 0 };
        for (int t = 1; t <= c.events; ++t)
            trends.push_back(t);
        TTrendPageLines lines;
        lines.Build(trends, { c.repeat, true, 0 });
        EXPECT_EQ(lines.Lines(), c.lines) << c.name;
        std::vector<int> scales;
        // Printed() takes the index of a line, not a trend number: in the first case index 11 is
        // trend 10. A scale follows the seventh line of a page and the very last line.
        for (int i = 0; i < static_cast<int>(lines.Lines().size()); ++i)
            if (lines.Printed(i))
                scales.push_back(i);
        EXPECT_EQ(scales, c.scales) << c.name;
    }
    // Without the heart rate's own rule the scale waits for the seventh trend.
    TTrendPageLines plain;
    // Five lines do not fill a page, so the scale comes after the last one, index 4, even though a
    // heart rate stands at index 3.
    const std::vector<int> trends { 0, 1, 2, 0, 3 };
    plain.Build(trends, { false, false, 0 });
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(plain.Printed(i)) << i;
    EXPECT_TRUE(plain.Printed(4));
}

TEST(TrendReport, ColumnsOfEventMiddlesAndTheUndefinedEventsTrend)
{
    FormRun<TTrendReport> r;
    TRecognize& results = r.results();
    // Middle 45,755: just past the first column of 45,750 samples.
    results.Violates.Single.push_back({ 45000, 45100, 256 });
    // This event starts in column 0, at 45,700, but is counted in column 1 by its middle. Counting
    // by starts would put 2 in the first column.
    results.Violates.Single.push_back({ 45700, 45810, 256 });
    results.Violates.Single.push_back({ 500000, 500100, formats::ViolateUserEvent });
    TTrendReportModel model;
    model.Build(r.research(), Defaults().CurrentProfile, LinkedVrsLibrary(), TTrendReportItems::AllTrends, true);
    EXPECT_EQ(model.Averaging().Interval, 45750);
    EXPECT_EQ(model.Averaging().PointCount, 473);
    EXPECT_EQ(model.Lines().Lines(), (std::vector<int> { 0, 1, 19 })); // kinds without events stay out
    const TTrendDesc& extrasystoles = model.Series(1);
    ASSERT_EQ(extrasystoles.Count(), 473);
    EXPECT_EQ(extrasystoles.Values[0], 1);
    EXPECT_EQ(extrasystoles.Values[1], 1);
    EXPECT_EQ(model.Caption(1), "Всего: 2");
    const TTrendDesc& undefined = model.Series(19);
    // The middle of the user event, 500,050, divided by 45,750 gives column 10.
    EXPECT_EQ(undefined.Values[500050 / 45750], 1);
    EXPECT_EQ(model.Caption(19), "Всего: 1");
    EXPECT_EQ(TrendReportName(19), "Неопределенные нарушения");
    EXPECT_EQ(TrendReportName(13), "Паузы");
    // 75 a minute everywhere.
    EXPECT_EQ(model.Series(0).Values[10], 75);
    EXPECT_EQ(model.Caption(0), "Средняя ЧСС: 75 уд/мин");
    EXPECT_TRUE(EventMatchesTrend(269, 19));
    EXPECT_FALSE(EventMatchesTrend(269, 1));
    EXPECT_FALSE(HasTrendEvents(r.research(), 2));
    EXPECT_TRUE(HasTrendEvents(r.research(), 19));
}

TEST(TrendReport, TenEventKindsPrintOnTwoPagesEachHeadedByTheHeartRate)
{
    FormRun<TTrendReport> r;
    addEventKinds(r.results(), 10);
    r.prepare();
    ASSERT_EQ(r.pages.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Тренды ЧСС и нарушений ритма"))) << page;
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Усреднение: 3 мин"))) << page;
        // An exact count: the repeat must not put the heart rate on the first page twice.
        EXPECT_EQ(r.count(page, QStringLiteral("Частота сердечных сокращений")), 1) << page;
        EXPECT_EQ(r.count(page, QStringLiteral("Средняя ЧСС: 75 уд/мин")), 1) << page;
    }
    EXPECT_TRUE(r.onPage(0, TrendReportName(6).c_str()));
    EXPECT_TRUE(r.onPage(1, TrendReportName(7).c_str()));
    EXPECT_TRUE(r.onPage(1, TrendReportName(10).c_str()));
    EXPECT_FALSE(r.onPage(1, TrendReportName(11).c_str()));
    r.savePages("trend-report");

    // Without the preference the heart rate prints once, the eleven trends over seven and four.
    r.settings.RepHrtTrend = false;
    r.prepare();
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.count(1, QStringLiteral("Частота сердечных сокращений")), 0);
    // Trend 7 is on the second page in both cases, since trends 0 to 6 fill the first; the repeat
    // only puts the heart rate above it.
    EXPECT_TRUE(r.onPage(1, TrendReportName(7).c_str()));
}

TEST(TrendReport, AStudyWithoutComplexesPrintsTheEmptyHeartRate)
{
    FormRun<TTrendReport> r;
    r.results().Complexes.Clear();
    r.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    // Event kinds without events drop out of the lines, but the heart rate stays even with no
    // beats to average.
    EXPECT_EQ(r.form->Model().Lines().Lines(), std::vector<int> { 0 });
    EXPECT_EQ(r.form->Model().Caption(0), "Средняя ЧСС: 0 уд/мин"); // the picture draws its empty frame
}

} // namespace
