/*
 * Checks the time-domain table and the NN trend of the HRV page: the text of each row, the sample
 * it leads to, the hints, and the trend's windows and shading. The fixture lays beats in a study
 * and scripts a fake library's answer; Fill then runs FillLegacyView, and the tests read Values,
 * Objects, Spans and Trend from the view. Tests that need another study build their own with the
 * same parts. NnTrendWindow and ComputeNnTrend are also called directly with plain lists.
 * Positions and intervals are in samples, 250 a second, so one sample is 4 ms.
 */
#include "pages/hrv/legacyview.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "pages/hrv/varperiods.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

// Stands in a row whose figure is missing or withheld; a cleared row holds "" instead, and the
// tests tell the two apart.
const std::string kLegacyDash = "—";

TDateTime LegacyTimeOfDay(int hour)
{
    return core::EncodeTime(hour, 0, 0, 0);
}

// One hour of normal beats at RR 200 (75 a minute) from 09:30, over a scripted library.
class LegacyViewTest : public ::testing::Test
{
protected:
    LegacyViewTest()
        : s(1, 9, 30)
    {
        s.Lay(0, kHour, 200); // 4500 beats
        // Sleep from 23:00 to 07:00 crosses midnight and misses the hour laid from 09:30, so the
        // fixture has a day rate but no night rate.
        s.Study().SetSleepStart(LegacyTimeOfDay(23));
        s.Study().SetSleepEnd(LegacyTimeOfDay(7));
    }

    // Gives this answer to every request of the library and fills the table for a plot 600 pixels
    // wide. The result refers to the view's own values, so check it before the next Fill.
    const std::array<std::string, LegacyRowCount>& Fill(const _vrs_responce_struct& answer)
    {
        // The lambda holds a copy of the answer, so the script does not depend on the caller's
        // struct.
        library.Script = [answer](std::size_t, const _vrs_init_struct&) { return answer; };
        view.FillLegacyView(false, 600);
        return view.Values();
    }

    // The order matters: members are built from top to bottom, and the view takes the study,
    // library and periods declared above it. Tests change periods later and fill again through the
    // same view.
    SpanStudy s;
    TVarPeriods periods { s.Study() };
    trendtest::FakeVrsLibrary library;
    TLegacyView view { s.Study(), s.Profile, library, periods };
};

// Lengths in the answer are samples, shown in ms: Sdnn 10 reads 40, MaxNn 210 reads 840. The NN
// count is NnCountWord plus one, and its share is cut, not rounded: 4499 of 4500 beats is 99.98 %,
// shown as 99%. The variation in row 7 is Sdnn over MeanNn, 10 / 200 = 5%. An Sdann or Sdsd of 0
// gives a dash.
TEST_F(LegacyViewTest, RowsFollowTheLibrarysAnswer)
{
    _vrs_responce_struct r {};
    r.NnCountWord = 4498;
    r.Sdnn = 10;
    r.Sdann = 0;
    r.SdnnIndex = 5;
    r.MeanNn = 200;
    r.Nn50 = 12;
    r.Pnn50 = 7;
    r.Rmssd = 3;
    r.Sdsd = 0;
    r.TriangularIndex = 3.5;
    r.MinNn = 190;
    r.MinNnPosition = 5000;
    r.MaxNn = 210;
    r.MaxNnPosition = 6000;
    const auto& v = Fill(r);
    const std::vector<std::pair<int, std::string>> expected { { 0, "Значение" },
        { 1, "Исследование: 09:30:00 - 10:29:59" }, { 2, "4500" }, { 3, "4499 (99%)" }, { 4, "40 мс" },
        { 5, kLegacyDash }, { 6, "20 мс" }, { 7, "5%" }, { 8, "12" }, { 9, "7%" }, { 10, "12 мс" }, { 11, kLegacyDash },
        { 12, "3,50" }, { 13, "75 уд/мин" }, { 14, "75 уд/мин" }, { 15, "75 уд/мин" }, { 16, "800 мс" },
        { 17, "840 мс" }, { 18, "760 мс" }, { 19, kLegacyDash }, { 20, "" }, { 21, "75 уд/мин" },
        { 24, "23:00:00 - 07:00:00" } };
    for (const auto& [row, text] : expected)
        EXPECT_EQ(v[static_cast<std::size_t>(row)], text) << "row " << row;
    // Objects holds the sample a row leads to: the longest NN for row 17, the shortest for row 18.
    // Rows 14 and 15 need only hold some position; -1 marks a row that leads nowhere.
    EXPECT_EQ(view.Objects()[17], 6000);
    EXPECT_EQ(view.Objects()[18], 5000);
    EXPECT_GE(view.Objects()[14], 0);
    EXPECT_GE(view.Objects()[15], 0);
    EXPECT_EQ(view.Objects()[4], -1);
    // One hour of daytime has no night: neither rate nor index.
    EXPECT_EQ(v[22], "75 уд/мин");
    EXPECT_EQ(v[23], kLegacyDash);
    EXPECT_EQ(v[25], kLegacyDash);
    EXPECT_EQ(library.Calls.size(), 1u);
    ASSERT_EQ(view.Spans().size(), 1u);
    EXPECT_EQ(view.Spans()[0].Start, 0);
}

TEST_F(LegacyViewTest, SmallAndMissingValues)
{
    struct Case
    {
        // One less than the NN count shown, so -1 means no NN at all.
        std::int32_t nnWord;
        std::int32_t sdnn;
        std::int32_t meanNn;
        std::int32_t nn50;
        std::int32_t pnn50;
        double triangular;
        std::string nn;
        std::string cv;
        std::string pnn;
        std::string tri;
    };
    // Of 4500 beats, 100 NN are 2.2 % and 31 are 0.7 %, which reads <1%. With 31 the variation and
    // pNN50 are withheld although the answer holds figures for them. A Pnn50 of 0 beside an Nn50
    // of 1 reads as below one per cent, not as zero.
    for (const Case& c : {
             Case { 99, 10, 200, 1, 0, 0.5, "100 (2%)", "5%", " <1%", kLegacyDash },
             Case { 30, 10, 200, 1, 0, 1.0, "31 (<1%)", kLegacyDash, kLegacyDash, kLegacyDash }, // too few NN
             Case { -1, 10, 0, 0, 0, 1.0, kLegacyDash, kLegacyDash, kLegacyDash, kLegacyDash }, // no NN
             Case { 100, 1, 200, 3, 2, 2.0, "101 (2%)", kLegacyDash, "2%", "2,00" }, // CV 0.5 % is below 1
         }) {
        _vrs_responce_struct r {};
        r.NnCountWord = c.nnWord;
        r.Sdnn = c.sdnn;
        r.MeanNn = c.meanNn;
        r.Nn50 = c.nn50;
        r.Pnn50 = c.pnn50;
        r.TriangularIndex = c.triangular;
        const auto& v = Fill(r);
        EXPECT_EQ(v[3], c.nn) << c.nnWord;
        EXPECT_EQ(v[7], c.cv) << c.nnWord;
        EXPECT_EQ(v[9], c.pnn) << c.nnWord;
        EXPECT_EQ(v[12], c.tri) << c.nnWord;
        // MaxNn stays 0 in each case, so its row has neither a text nor a place to go to.
        EXPECT_EQ(v[17], kLegacyDash);
        EXPECT_EQ(view.Objects()[17], -1);
    }
}

// The share of the period that no NN interval covers, with that of fibrillation and flutter.
TEST_F(LegacyViewTest, TheShareLeftOutOfThePeriod)
{
    struct Case
    {
        std::int64_t interval, nn, episode;
        std::string text;
    };
    // The share is (interval - nn) / interval, cut to whole per cent: (90000 - 79200) / 90000 = 12
    // %, with 9000 / 90000 = 10 % for the episodes in brackets. 200 / 90000 is above zero but
    // below one per cent, hence <1%. Without episode time there are no brackets, and an interval
    // of 0 gives a dash.
    for (const Case& c : {
             Case { 0, 0, 0, kLegacyDash },
             Case { 90000, 90000, 0, "0%" },
             Case { 90000, 89800, 0, "<1%" },
             Case { 90000, 79200, 9000, "12% (ФП/ТП 10%)" },
             Case { 90000, 0, 90000, "100% (ФП/ТП 100%)" },
             Case { 90000, 89000, 200, "1% (ФП/ТП <1%)" },
         }) {
        _vrs_responce_struct r {};
        r.NnCountWord = 10;
        r.IntervalTime = c.interval;
        r.NnTime = c.nn;
        r.EpisodeTime = c.episode;
        EXPECT_EQ(Fill(r)[19], c.text) << c.interval << " " << c.nn << " " << c.episode;
    }
}

// Spans with beats but no rate (a stretch of artefacts): the mean rate and the extremes are
// missing, and nothing divides by zero.
TEST(LegacyView, ArtefactsGiveNoRates)
{
    SpanStudy s(1, 9, 30);
    s.Lay(0, kHour, 200, 'A');
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    TLegacyView view(s.Study(), s.Profile, library, periods);
    view.FillLegacyView(false, 600);
    // Row 2 counts beats of class 'A' too; only the rates drop out.
    EXPECT_EQ(view.Values()[2], "4500");
    EXPECT_EQ(view.Values()[13], kLegacyDash);
    EXPECT_EQ(view.Values()[14], kLegacyDash);
    EXPECT_EQ(view.Values()[15], kLegacyDash);
    EXPECT_EQ(view.Objects()[14], -1);
    EXPECT_EQ(view.Objects()[15], -1);
}

TEST(LegacyView, APeriodWithoutBeatsShowsDashesAndTheClearFlagEmpties)
{
    // The recording runs from 09:30 to 19:30, so the night hours hold no beat: the library is not
    // asked, and the rows below the section row show dashes as well.
    SpanStudy s(10, 9, 30);
    s.Lay(0, 10 * kHour, 250);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);
    trendtest::FakeVrsLibrary library;
    TLegacyView view(s.Study(), s.Profile, library, periods);
    view.FillLegacyView(false, 600);
    EXPECT_TRUE(library.Calls.empty());
    EXPECT_EQ(view.Values()[1], "Ночные часы: 01:00:00 - 05:00:00");
    for (int row = 2; row < LegacyRowCount; ++row)
        EXPECT_EQ(view.Values()[static_cast<std::size_t>(row)], row == LegacySectionRow ? "" : kLegacyDash) << row;
    EXPECT_TRUE(view.Spans().empty());

    view.FillLegacyView(true, 600);
    for (int row = 1; row < LegacyRowCount; ++row)
        EXPECT_EQ(view.Values()[static_cast<std::size_t>(row)], "") << row;
    // Clearing empties the texts but the trend still has its window: 9,000,000 samples over 600
    // pixels is 15000, one minute a pixel.
    EXPECT_EQ(view.Trend().Window, NnTrendWindow(10 * kHour, 600));
}

// A day from 07:00: RR 200 (75 a minute) until 23:00, RR 250 (60 a minute) until 07:00.
TEST(LegacyView, DayAndNightRatesAndTheCircadianIndex)
{
    struct Case
    {
        std::int32_t nightRr;
        int sleepStart;
        int sleepEnd;
        std::string day;
        std::string night;
        std::string index;
        std::string sleep;
    };
    // The index is the day rate over the night rate: 75 / 60 = 1,25, a quarter above 1, while
    // equal rates give 1,00 (0%). Sleep from 23 to 23 has no length, so both rates and the index
    // are dashes, yet row 24 still prints the hours.
    for (const Case& c : {
             Case { 250, 23, 7, "75 уд/мин", "60 уд/мин", "1,25 (25%)", "23:00:00 - 07:00:00" },
             Case { 200, 23, 7, "75 уд/мин", "75 уд/мин", "1,00 (0%)", "23:00:00 - 07:00:00" },
             Case { 250, 23, 23, kLegacyDash, kLegacyDash, kLegacyDash, "23:00:00 - 23:00:00" },
         }) {
        SpanStudy s(24, 7);
        s.Lay(0, 16 * kHour, 200);
        s.Lay(16 * kHour, 24 * kHour, c.nightRr);
        s.Study().SetSleepStart(LegacyTimeOfDay(c.sleepStart));
        s.Study().SetSleepEnd(LegacyTimeOfDay(c.sleepEnd));
        TVarPeriods periods(s.Study());
        trendtest::FakeVrsLibrary library;
        TLegacyView view(s.Study(), s.Profile, library, periods);
        view.FillLegacyView(false, 600);
        EXPECT_EQ(view.Values()[22], c.day) << c.nightRr << " " << c.sleepEnd;
        EXPECT_EQ(view.Values()[23], c.night) << c.nightRr << " " << c.sleepEnd;
        EXPECT_EQ(view.Values()[25], c.index) << c.nightRr << " " << c.sleepEnd;
        EXPECT_EQ(view.Values()[24], c.sleep);
    }
}

TEST(NnTrendWindow, StudyLengthOverThePlotInWholeSeconds)
{
    struct Case
    {
        std::int32_t length;
        int width;
        std::int32_t window;
    };
    // The window is length / width rounded to the nearest whole second: 8000 / 3 = 2666 is 10.7 s,
    // so 11 s or 2750. 150 rounds up to 250, while 124 rounds to zero and becomes 2500 instead. A
    // width of zero or less acts as one pixel, which avoids dividing by zero and puts the whole
    // study in one window.
    for (const Case c : { Case { 21'600'000, 600, 36'000 }, Case { 150'000, 1000, 250 }, Case { 124'000, 1000, 2500 },
             Case { 9'000, 0, 9'000 }, Case { 9'000, -7, 9'000 }, Case { 8'000, 3, 2'750 } })
        EXPECT_EQ(NnTrendWindow(c.length, c.width), c.window) << c.length << " " << c.width;
}

// Windows of 2750 samples over 8000: two whole ones; the third holds a counted interval but is
// cut by the study's end.
TEST(NnTrend, LeavesOutEventsNonNormalNeighboursAndLongIntervals)
{
    struct Beat
    {
        std::int32_t at;
        char cls;
    };
    TComplexList beats;
    std::int32_t previous = -1;
    for (const Beat b : { Beat { 500, 'N' }, Beat { 700, 'N' }, Beat { 950, 'N' } /* in an event */,
             Beat { 1200, 'N' }, Beat { 1400, 'V' }, Beat { 1650, 'N' } /* after a V */, Beat { 1900, 'N' },
             Beat { 2300, 'N' } /* 400 above the limit */, Beat { 3000, 'N' } /* 700 */, Beat { 3200, 'N' },
             Beat { 3420, 'N' } /* in the second event */, Beat { 6000, 'N' }, Beat { 6200, 'N' } }) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = b.at;
        beat->Class = b.cls;
        // The first beat has none before it; its Rr of 0 must not count as an interval, or the
        // shortest would be 0.
        beat->Rr = static_cast<std::int16_t>(previous < 0 ? 0 : b.at - previous);
        previous = b.at;
        beats.Append(std::move(beat));
    }
    const std::vector<TViolate> singles { { 940, 960, 256 }, { 3410, 3430, 256 } };
    const std::vector<TViolate> sinus { { 0, 8000, formats::RhythmSinus } };
    const TNnTrend trend = ComputeNnTrend(beats, singles, sinus, 300, 8000, 3);
    EXPECT_EQ(trend.Window, 2750);
    EXPECT_EQ(trend.RightCaption, "Усреднение: 11 сек");
    // A column is the mean, shortest and longest interval in ms. The first window keeps those
    // ending at 700, 1200 and 1900: (800 + 1000 + 1000) / 3 = 933. The beat at 1200 counts
    // although the one before it lies in an event. The second window keeps only the interval
    // ending at 3200.
    EXPECT_EQ(trend.Columns, (std::vector<TNnTrendColumn> { { 933, 800, 1000 }, { 800, 800, 800 }, { 0, 0, 0 } }));

    // A limit of 0 stands for 2500 samples: the long intervals count.
    const TNnTrend open = ComputeNnTrend(beats, singles, sinus, 0, 8000, 3);
    // The beat at 2300 now adds 1600 ms to the first window, 4400 / 4 = 1100, and the one at 3000
    // adds 2800 to the second, 3600 / 2 = 1800.
    EXPECT_EQ(open.Columns[0], (TNnTrendColumn { 1100, 800, 1600 }));
    EXPECT_EQ(open.Columns[1], (TNnTrendColumn { 1800, 800, 2800 }));

    // A study shorter than one window has no trend values.
    const TNnTrend tiny = ComputeNnTrend(beats, singles, sinus, 300, 100, 1);
    EXPECT_EQ(tiny.Window, 2500);
    EXPECT_EQ(tiny.Columns, (std::vector<TNnTrendColumn> { { 0, 0, 0 } }));

    // Fibrillation or flutter over the beat at 1200 takes out its interval and every one within
    // the margin around the episode: here all the intervals of the first two windows.
    for (const std::int16_t kind : { formats::RhythmAtrialFibrillation, formats::RhythmAtrialFlutter }) {
        const std::vector<TViolate> episode { { 0, 1149, formats::RhythmSinus }, { 1150, 1250, kind },
            { 1251, 8000, formats::RhythmSinus } };
        const TNnTrend left = ComputeNnTrend(beats, singles, episode, 300, 8000, 3);
        EXPECT_EQ(left.Columns[0], (TNnTrendColumn {})) << kind;
        EXPECT_EQ(left.Columns[1], (TNnTrendColumn {})) << kind;
    }
}

TEST_F(LegacyViewTest, ShadeHintsClicksAndKeys)
{
    _vrs_responce_struct r {};
    r.NnCountWord = 4498;
    r.MaxNn = 210;
    r.MaxNnPosition = 6000;
    r.MinNn = 190;
    r.MinNnPosition = 0;
    Fill(r);
    EXPECT_FALSE(view.TrendColumnShade(kHour - 1)); // the whole study shades nothing

    EXPECT_EQ(view.TrendHint(1000, 800), "|Позиция указателя: 05.03.2024 09:30:04     Значение: 800 мс");
    // With Loaded off the hint drops the date and keeps the time; it is set back because the grid
    // hints below expect the date.
    s.Study().Loaded = false;
    EXPECT_EQ(view.TrendHint(1000, 800), "|Позиция указателя: 09:30:04     Значение: 800 мс");
    s.Study().Loaded = true;

    EXPECT_EQ(view.GridHint(17), "05.03.2024 09:30:24|Позиция по ячейке таблицы: 05.03.2024 09:30:24");
    EXPECT_EQ(view.GridHint(18), ""); // a position of 0 brings no hint
    EXPECT_EQ(view.GridHint(16), "");
    EXPECT_EQ(view.GridClickTarget(17), 6000);
    EXPECT_EQ(view.GridClickTarget(18), 0); // but a click goes there
    EXPECT_EQ(view.GridClickTarget(4), -1);

    std::int32_t target = 0;
    // An arrow key moves by one trend window, here 900000 / 600 = 1500 samples or 6 s.
    ASSERT_TRUE(view.ArrowKeyPosition(90000, true, target));
    EXPECT_EQ(target, 90000 + view.Trend().Window);
    ASSERT_TRUE(view.ArrowKeyPosition(90000, false, target));
    EXPECT_EQ(target, 90000 - view.Trend().Window);

    // A fragment shades the trend outside the stretch it analysed.
    periods.ChooseRow(vpFragment);
    periods.SelBegin = 100;
    periods.SelEnd = 200;
    Fill(r);
    ASSERT_EQ(view.Spans().size(), 1u);
    // The stretch runs from 40 samples before its first beat to 90 after its last. Beat 100 stands
    // at 20000, so 19959 is shaded; beat 200 stands at 40000, so shading starts again at 40091.
    EXPECT_TRUE(view.TrendColumnShade(100 * 200 - 41));
    EXPECT_FALSE(view.TrendColumnShade(100 * 200));
    EXPECT_FALSE(view.TrendColumnShade(200 * 200 + 90));
    EXPECT_TRUE(view.TrendColumnShade(200 * 200 + 91));
}

TEST(LegacyView, RowTitlesAndKeyRows)
{
    const auto& titles = TLegacyView::RowTitles();
    EXPECT_EQ(titles[3], "Интервалов NN");
    EXPECT_EQ(titles[19], "Исключено из периода");
    EXPECT_EQ(titles[20], "Все исследование");
    EXPECT_EQ(titles[25], "Циркадный индекс");
    std::vector<int> keys;
    for (int row = 0; row < LegacyRowCount; ++row)
        if (TLegacyView::IsKeyRow(row))
            keys.push_back(row);
    EXPECT_EQ(keys, (std::vector<int> { 4, 5, 6, 7, 13, 14, 15 }));
}

} // namespace
