#include "reports/forms/hrv/vkrmreport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/profile.h"
#include "reports/mechanics/pagebands.h"
#include "study/hrv/vrslibrary.h"
#include "tests/pages/hrv/spanstudy.h"
#include "tests/reports/rhythmformkit.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/support/nnranges.h"

namespace {

using trendtest::FakeVrsLibrary;

TProfileV27 RangesProfile(std::int32_t count)
{
    TProfileV27 profile {};
    profile.NnRangeCount = count;
    for (int i = 0; i + 1 < count && i < 15; ++i)
        profile.NnBounds[static_cast<std::size_t>(i)] = 150 + 10 * i;
    for (int i = 0; i < count && i < 16; ++i)
        profile.NnWeights[static_cast<std::size_t>(i)] = 100 + i;
    return profile;
}

TEST(VkrmReportModel, RangeCaptions)
{
    EXPECT_EQ(VkrmRangeCaptions(VkrmRanges(RangesProfile(12))),
        (std::array<std::string, VkrmColumnCount> {
            "< 572", "572-648", "648-724", "724-800", "800-872", "872-948", "948-1024", "> 1024" }));
    EXPECT_EQ(VkrmRangeCaptions(VkrmRanges(RangesProfile(3))),
        (std::array<std::string, VkrmColumnCount> { "< 600", "600-640", "> 640", "—", "—", "—", "—", "—" }));
    // One range has no bounds to name.
    EXPECT_EQ(VkrmRangeCaptions(VkrmRanges(RangesProfile(1)))[0], "—");
    // More than eight ranges run with the standard eight.
    const TVrsRangeTable ranges = VkrmRanges(RangesProfile(12));
    EXPECT_EQ(ranges.Count, 8);
    EXPECT_EQ(ranges.Values[0], StandardRanges8.Values[0]);
}

TEST(VkrmReportModel, HourFillStartsAgainAfterTheFirstPage)
{
    EXPECT_EQ(VkrmHourFill(1), kRowWhite);
    EXPECT_EQ(VkrmHourFill(2), kRowGrey);
    EXPECT_EQ(VkrmHourFill(35), kRowWhite);
    EXPECT_EQ(VkrmHourFill(36), kRowWhite);
    EXPECT_EQ(VkrmHourFill(37), kRowGrey);
}

TEST(VkrmReportModel, NinetyMinutesMakeTwoHourRowsAndEmptyPeriodsKeepDashes)
{
    // 10:00 to 11:30: no night and no morning after 12:00... the morning 10:00-12:00 holds all.
    auto study = std::make_unique<mainstudy::Study>((1350000 - 1200) / 200);
    FakeVrsLibrary vrs;
    vrs.Script = [](std::size_t call, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.Vkrm[0] = 10;
        r.Vkrm[2] = 12;
        r.RangeNn[0] = 300;
        r.NnCountWord = 999;
        r.Svvr = static_cast<std::int32_t>(20 + call);
        return r;
    };
    TVkrmReportModel model(vrs);
    const TProfileV27 profile = RangesProfile(3);
    model.Build(study->research, profile);
    ASSERT_EQ(model.PeriodRows().size(), 3u);
    const TVkrmRow& whole = model.PeriodRows()[0];
    EXPECT_EQ(whole.Name, "Все исследование");
    EXPECT_EQ(whole.Vkrm[0], "40");
    EXPECT_EQ(whole.Vkrm[1], "—"); // zero
    EXPECT_EQ(whole.Vkrm[2], "48");
    EXPECT_EQ(whole.Vkrm[3], "—"); // no such range
    EXPECT_EQ(whole.Count[0], "300");
    EXPECT_EQ(whole.Svvr, "80"); // the first call
    const TVkrmRow& night = model.PeriodRows()[1];
    EXPECT_EQ(night.Time, "01:00:00-05:00:00");
    EXPECT_EQ(night.Beats, 0);
    for (const std::string& cell : night.Vkrm)
        EXPECT_EQ(cell, "—");
    EXPECT_EQ(night.Svvr, "—");

    ASSERT_EQ(model.HourRows().size(), 2u);
    EXPECT_EQ(model.HourRows()[0].Time, "10:00:00-10:59:59");
    const TComplex& last = *study->research.Results->Complexes[study->research.Results->Complexes.Count() - 1];
    const std::int32_t end = formats::ComplexEnd(last);
    EXPECT_EQ(model.HourRows()[1].Time,
        "11:00:00-" + core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(study->research.TimeBase(), end)));
    EXPECT_EQ(model.HourRows()[1].Count[0], "—"); // the hour rows have no counts
    // The whole study is one analysis of every beat; each hour is then a new analysis of its own
    // beats, clipped to the last beat.
    ASSERT_EQ(vrs.Calls.size(), 4u); // the whole study, the morning, two hours
    EXPECT_FALSE(vrs.Calls[0].Continued);
    EXPECT_EQ(vrs.Calls[0].FirstPosition, 1000);
    EXPECT_EQ(vrs.Calls[0].Params.ComplexCount, study->research.Results->Complexes.Count());
    EXPECT_FALSE(vrs.Calls[2].Continued);
    EXPECT_EQ(vrs.Calls[2].FirstPosition, 1000);
    EXPECT_EQ(vrs.Calls[2].Params.ComplexCount + vrs.Calls[3].Params.ComplexCount,
        study->research.Results->Complexes.Count() + 1); // the beat on the hour's border in both
}

// A day of sinus hours, a fibrillation and a paced night broken by runs of fast sinus beats (below
// 648 ms, the first of the three ranges, which no sinus hour reaches), through the linked library:
// the night and every hour of the fibrillation and the pacing show dashes throughout, while the
// whole study, one analysis of the whole recording, holds the night's runs in its first range.
TEST(VkrmReportModel, PeriodsAndHoursOfTooFewNnIntervalsShowDashesAndTheStudyIsOneAnalysis)
{
    hrvtest::SpanStudy s(24, 10);
    hrvtest::LayThreeRhythmDay(s);
    testsupport::UseThreeWeightedNnRanges(s.Profile);
    TVkrmReportModel model(LinkedVrsLibrary());
    model.Build(s.Study(), s.Profile);
    const auto dashes = [](const TVkrmRow& row, int ranges) {
        for (int k = 0; k < ranges; ++k)
            if (row.Vkrm[static_cast<std::size_t>(k)] != "—")
                return false;
        return row.Svvr == "—";
    };

    ASSERT_EQ(model.PeriodRows().size(), 3u);
    const TVkrmRow& night = model.PeriodRows()[1];
    EXPECT_EQ(night.Time, "01:00:00-05:00:00");
    EXPECT_TRUE(night.Withheld);
    EXPECT_TRUE(dashes(night, VkrmColumnCount));
    for (const std::string& n : night.Count)
        EXPECT_EQ(n, "—");
    const TVkrmRow& morning = model.PeriodRows()[2];
    EXPECT_FALSE(morning.Withheld);
    EXPECT_NE(morning.Svvr, "—");

    const TVkrmRow& whole = model.PeriodRows()[0];
    EXPECT_FALSE(whole.Withheld);
    EXPECT_NE(whole.Vkrm[0], "—");
    EXPECT_NE(whole.Count[0], "—");
    EXPECT_NE(whole.Vkrm[1], "—");
    EXPECT_NE(whole.Svvr, "—");

    ASSERT_EQ(model.HourRows().size(), 24u);
    for (std::size_t hour = 0; hour < 24; ++hour) {
        const TVkrmRow& row = model.HourRows()[hour];
        const bool sinus = hrvtest::SinusHour(static_cast<std::int64_t>(hour));
        EXPECT_EQ(row.Withheld, !sinus) << row.Time;
        EXPECT_EQ(dashes(row, 3), !sinus) << row.Time;
    }
}

// The form over `samples`: its pages and which hour rows each holds.
struct VkrmRun : rhythmform::FormRun<TVkrmReport>
{
    explicit VkrmRun(std::int64_t samples)
        : rhythmform::FormRun<TVkrmReport>(samples)
    {
        InitBuiltInProfile(defaults);
        environment.Defaults = &defaults;
        vrs.Script = [](std::size_t call, const _vrs_init_struct&) {
            _vrs_responce_struct r {};
            for (int i = 0; i < 8; ++i) {
                r.Vkrm[i] = 10 + i;
                r.RangeNn[i] = 100 + static_cast<std::int32_t>(call);
            }
            r.Svvr = 30;
            r.NnCountWord = 999;
            return r;
        };
        environment.Vrs = &vrs;
        form = std::make_unique<TVkrmReport>(environment);
    }
    TDefaults defaults;
    FakeVrsLibrary vrs;
};

// Every text of the table fits its cell at a draft printer's resolution as at the usual ones: the
// narrow last column's title ("СВВР, мс") stands on two lines.
TEST(VkrmReport, EveryTextFitsItsCell)
{
    VkrmRun run(3LL * 900000);
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        run.prepare(dpi);
        EXPECT_EQ(picturetest::Misfits(run.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(run.previewed), "") << "preview " << dpi;
    }
}

TEST(VkrmReport, ThirtyFiveHourRowsOnTheFirstPageAndFortyTwoOnTheOthers)
{
    VkrmRun run(80LL * 900000); // 80 hours
    run.prepare();
    ASSERT_EQ(run.form->Model().HourRows().size(), 80u);
    ASSERT_EQ(run.pages.size(), 3u);
    const QString vkrm = QStringLiteral("ВКРМ, мс");
    EXPECT_EQ(run.count(0, vkrm), 3 + 35);
    EXPECT_EQ(run.count(1, vkrm), 42);
    EXPECT_EQ(run.count(2, vkrm), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(run.inText(page, QStringLiteral("Сводная таблица ВКРМ и СВВР"))) << page;
        EXPECT_TRUE(run.inText(page, QStringLiteral("Диапазон изменения интервала RR, мс"))) << page;
    }
    EXPECT_EQ(run.count(0, QStringLiteral("Почасовые оценки ВРС")), 1);
    EXPECT_EQ(run.count(1, QStringLiteral("Почасовые оценки ВРС")), 0);
    run.savePages("vkrm-report");
}

} // namespace
