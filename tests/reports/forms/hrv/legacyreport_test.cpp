#include "reports/forms/hrv/legacyreport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "foundation/profile.h"
#include "gui/report/reportcomponents.h"
#include "gui/report/reporttext.h"
#include "gui/report/reportunits.h"
#include "render/trend/trendpicture.h"
#include "reports/forms/hrv/legacyreportmodel.h"
#include "tests/reports/rhythmformkit.h"
#include "study/hrv/hrvperiods.h"
#include "study/hrv/vrslibrary.h"
#include "tests/pages/hrv/spanstudy.h"
#include "tests/pages/trends/trendstudy.h"
#include "tests/support/nnranges.h"

namespace {

using trendtest::FakeVrsLibrary;

constexpr std::int32_t kHour = 900000; // samples

// The signals of the studies below, kept until the tests end.
core::TempFolder& SignalFolder()
{
    static core::TempFolder folder { core::DefaultTempBase() };
    return folder;
}

// Beats `rr` samples apart over `hours` hours from 1000, the study starting at `hour` o'clock.
std::unique_ptr<mainstudy::Study> HourStudy(int hour, double hours, std::int32_t rr = 200)
{
    static int made = 0;
    const auto span = std::max<std::int64_t>(static_cast<std::int64_t>(hours * kHour), 2000);
    auto study = std::make_unique<mainstudy::Study>(0);
    study->research.StartTime = core::EncodeDateTime(2026, 3, 1, static_cast<std::uint16_t>(hour), 0, 0, 0);
    const std::string folder = SignalFolder().Path() + "/" + std::to_string(++made);
    std::filesystem::create_directories(folder);
    rhythmform::MapSignal(study->research, folder, span);
    study->research.StartTime = core::EncodeDateTime(2026, 3, 1, static_cast<std::uint16_t>(hour), 0, 0, 0);
    TComplexList& beats = study->research.Results->Complexes;
    for (std::int64_t at = 1000; at + 100 < span; at += rr) {
        mainstudy::AppendNormalBeat(beats, at, rr);
    }
    return study;
}

TProfileV27 ThreeRanges()
{
    TProfileV27 profile {};
    testsupport::UseThreeWeightedNnRanges(profile);
    return profile;
}

std::vector<long> CriteriaCodes(const FakeVrsLibrary& vrs, bool pop)
{
    std::vector<long> codes;
    for (const trendtest::VrsCriteriumCall& call : vrs.CriteriumCalls)
        if (call.Pop == pop)
            codes.push_back(call.Code);
    return codes;
}

TEST(LegacyReportModel, EachPeriodIsANewAnalysisAndTheCriteriaAreAskedAfresh)
{
    // From 06:00 for 24 hours: one night and one morning.
    auto study = HourStudy(6, 24);
    const TResearch& research = study->research;
    const std::vector<TAnalysisSpan> nights = TLegacyReportModel::WindowRange(research, 1);
    ASSERT_EQ(nights.size(), 1u);
    ASSERT_GT(nights[0].ComplexCount, 0);

    FakeVrsLibrary vrs;
    vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999;
        return r;
    };
    TLegacyReportModel model(vrs);
    model.Build(research, ThreeRanges());

    // Whole study, night, morning, then the six criteria runs: every one a new analysis.
    ASSERT_EQ(vrs.Calls.size(), 9u);
    for (const trendtest::VrsCall& call : vrs.Calls) {
        EXPECT_FALSE(call.Continued);
        EXPECT_EQ(call.Runs, 1);
    }
    EXPECT_EQ(vrs.Calls[0].Params.ComplexCount, research.Results->Complexes.Count());
    EXPECT_EQ(vrs.Calls[1].FirstPosition, research.Results->Complexes[nights[0].FirstComplex]->Position);
    EXPECT_EQ(vrs.Calls[1].Params.ComplexCount, nights[0].ComplexCount);
    EXPECT_EQ(vrs.Calls[3].Params.RangeCount, 3);
    EXPECT_EQ(vrs.Calls[4].Params.RangeCount, 8);

    const long pop = CriteriaCode(3, 3);
    EXPECT_EQ(CriteriaCodes(vrs, true), (std::vector<long> { pop, pop, pop }));
    EXPECT_EQ(CriteriaCodes(vrs, false),
        (std::vector<long> { (3 << 16) | 3, (8 << 16) | 3, (3 << 16) | 1, (8 << 16) | 1, (3 << 16) | 2, (8 << 16) | 2 }));
    // The night's criteria look at its first window.
    EXPECT_EQ(vrs.Calls[5].Params.ComplexCount, nights[0].ComplexCount);

    // Word 56 is the beats analysed, word 79 one more than the library's.
    EXPECT_EQ(model.Responses()[1].CallerWord, nights[0].ComplexCount);
    EXPECT_EQ(model.Responses()[1].NnCountWord, 1000);
}

TEST(LegacyReportModel, APeriodOfSeveralDaysContinuesItsAnalysis)
{
    // Two days from 06:00: two nights, and two mornings.
    auto study = HourStudy(6, 48);
    FakeVrsLibrary vrs;
    TLegacyReportModel model(vrs);
    model.Build(study->research, ThreeRanges());
    // Whole study (new), night 2 (new), night 3 (continued), morning 1 (new), morning 2 (new),
    // morning 3 has no beats: nothing.
    ASSERT_GE(vrs.Calls.size(), 5u);
    EXPECT_FALSE(vrs.Calls[0].Continued);
    EXPECT_FALSE(vrs.Calls[1].Continued);
    EXPECT_TRUE(vrs.Calls[2].Continued);
    EXPECT_FALSE(vrs.Calls[3].Continued);
    EXPECT_TRUE(vrs.Calls[4].Continued);
    EXPECT_EQ(vrs.Calls.size(), 5u + 6u);
}

TEST(LegacyReportModel, BarsTakeLimitsOnlyWhenThePopAnswersButAlwaysThePercentages)
{
    auto study = HourStudy(10, 24);
    FakeVrsLibrary vrs;
    vrs.Script = [](std::size_t call, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.Vkrm[0] = 10 + static_cast<std::int32_t>(call);
        r.Vkrm[1] = 20;
        r.Vkrm[2] = 30;
        r.NnCountWord = 999; // NN intervals enough to stand for every period
        return r;
    };
    int pops = 0;
    vrs.PopScript = [&pops](_vrs_criteria_storage& storage, long) {
        ++pops;
        // The first period's percentages stay in the storage for the later ones.
        if (pops == 1) {
            storage.Percent[0] = 50;
            storage.Percent[1] = 30;
            storage.Percent[2] = 20;
        }
        storage.Lower[0] = 25;
        storage.Upper[0] = 40;
        return pops == 2 ? 1 : 0;
    };
    TLegacyReportModel model(vrs);
    model.Build(study->research, ThreeRanges());
    const TLegacyBarSeries& bars = model.Bars();
    ASSERT_EQ(bars.Vkr.size(), 12u); // three groups of three ranges and a gap
    EXPECT_EQ(bars.Vkr[0], std::optional<double>(40.0));
    EXPECT_EQ(bars.Vkr[2], std::optional<double>(120.0));
    EXPECT_FALSE(bars.Vkr[3].has_value());
    EXPECT_FALSE(bars.Lower[0].has_value());
    EXPECT_FALSE(bars.Upper[0].has_value());
    EXPECT_EQ(bars.Prs[0], std::optional<double>(50.0));
    EXPECT_EQ(bars.Lower[4], std::optional<double>(100.0));
    EXPECT_EQ(bars.Upper[4], std::optional<double>(160.0));
    EXPECT_EQ(bars.Prs[6], std::optional<double>(20.0));
    EXPECT_EQ(bars.Prs[9], std::optional<double>(30.0));
    EXPECT_FALSE(bars.Lower[8].has_value());
}

TEST(LegacyReportModel, CellsOfAPeriod)
{
    auto study = HourStudy(10, 1, 250); // 10:00 to 11:00: no night, the morning holds every beat
    FakeVrsLibrary vrs;
    vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 119; // 120 intervals
        r.Sdnn = 25;
        r.Sdann = 20;
        r.SdnnIndex = 15;
        r.Rmssd = 8;
        r.Sdsd = 7;
        r.Nn50 = 4;
        r.Pnn50 = 0;
        r.MeanNn = 250;
        r.MaxNn = 300;
        r.MinNn = 200;
        r.TriangularIndex = 12.345;
        r.IntervalTime = 900000;
        r.NnTime = 630000;
        r.EpisodeTime = 225000;
        return r;
    };
    TLegacyReportModel model(vrs);
    model.Build(study->research, ThreeRanges());
    const auto& cells = model.Cells()[0];
    const std::string beats = std::to_string(study->research.Results->Complexes.Count());
    const std::vector<std::string> expected { beats, "120 (3%)", "100 мс", "80 мс", "60 мс", "10%", "4", "< 1%",
        "32 мс", "28 мс", "12,35", "1000 мс", "1200 мс", "800 мс", "30% (ФП/ТП 25%)" };
    for (std::size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(cells[row], expected[row]) << LegacyRowTitles[row];
    EXPECT_EQ(model.Cells()[2], cells);
    // Nothing at night: every cell "—".
    for (const std::string& cell : model.Cells()[1])
        EXPECT_EQ(cell, LegacyDash);
}

TEST(LegacyReportModel, AStudyWithoutBeats)
{
    auto study = HourStudy(10, 0);
    study->research.Results->Complexes.Clear();
    ASSERT_EQ(study->research.Results->Complexes.Count(), 0);
    FakeVrsLibrary vrs;
    TLegacyReportModel model(vrs);
    model.Build(study->research, ThreeRanges());
    for (const auto& period : model.Cells())
        for (const std::string& cell : period)
            EXPECT_EQ(cell, LegacyDash);
    EXPECT_EQ(model.CriteryLabel(), "Нет");
    for (const TLegacyBars* bars : { &model.Bars().Vkr, &model.Bars().Lower, &model.Bars().Upper, &model.Bars().Prs }) {
        EXPECT_EQ(bars->size(), 12u);
        for (const std::optional<double>& bar : *bars)
            EXPECT_FALSE(bar.has_value());
    }
    EXPECT_TRUE(vrs.NothingAsked());
}

// The periods judged add their positive answers; a period that a split answers none for is not
// judged and leaves the total.
TEST(LegacyReportModel, CriteriaSumThePositiveAnswersOfThePeriodsJudged)
{
    auto study = HourStudy(0, 24);
    FakeVrsLibrary vrs;
    vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999;
        return r;
    };
    vrs.CriteriumScript = [](long code, const _vrs_init_struct&) {
        switch (code & 0xFFFF) {
        case 3:
            return 2;
        case 1:
            return (code >> 16) == 8 ? 1 : 0x100; // a signed byte of 0
        default:
            return 0xFF; // a signed byte of -1
        }
    };
    TLegacyReportModel model(vrs);
    model.Build(study->research, ThreeRanges());
    EXPECT_EQ(model.CriteryLabel(), "5 из 8 (Сутки: 4 из 4, Ночь: 1 из 4, Утро: не оценено)");
}

// A day whose night hours are paced, through the linked library: the night column keeps its count
// and share left out but shows no figure, and its criteria are not judged, so that the total
// counts the other two periods only; the whole day and the morning keep their figures.
TEST(LegacyReportModel, APacedNightShowsNoFigureAndIsNotJudged)
{
    hrvtest::SpanStudy s(24, 10);
    hrvtest::LayPacedNight(s);
    TLegacyReportModel model(LinkedVrsLibrary());
    model.Build(s.Study(), s.Profile);
    const auto& night = model.Cells()[1];
    EXPECT_EQ(night[1], "180 (<1%)");
    EXPECT_EQ(night[14], "99%");
    for (std::size_t row = 2; row < 14; ++row) {
        EXPECT_EQ(night[row], LegacyDash) << LegacyRowTitles[row];
        if (row == 3)
            continue; // SDANN: the day's five-minute means do not differ
        for (int period : { 0, 2 })
            EXPECT_NE(model.Cells()[static_cast<std::size_t>(period)][row], LegacyDash)
                << period << " " << LegacyRowTitles[row];
    }
    const std::string& criteria = model.CriteryLabel();
    EXPECT_NE(criteria.find(" из 8 (Сутки: "), std::string::npos) << criteria;
    EXPECT_NE(criteria.find(", Ночь: не оценено, Утро: "), std::string::npos) << criteria;
}

// The bars of a day of sinus hours, a fibrillation and a paced night broken by runs of fast sinus
// beats, through the linked library: the night's NN intervals are too few to stand for it, so it
// draws neither a variation, a distribution nor a limit bar, while the whole day and the morning
// draw theirs.
TEST(LegacyReportModel, APeriodOfTooFewNnIntervalsDrawsNoBar)
{
    hrvtest::SpanStudy s(24, 10);
    hrvtest::LayThreeRhythmDay(s);
    testsupport::UseThreeWeightedNnRanges(s.Profile);
    TLegacyReportModel model(LinkedVrsLibrary());
    model.Build(s.Study(), s.Profile);
    const TLegacyBarSeries& bars = model.Bars();
    ASSERT_EQ(model.RangeCount(), 3);
    ASSERT_EQ(bars.Vkr.size(), 12u); // three groups of three bars and a gap
    const auto group = [](const TLegacyBars& series, int period) {
        return TLegacyBars(series.begin() + period * 4, series.begin() + period * 4 + 3);
    };
    const TLegacyBars none(3);
    for (const TLegacyBars* series : { &bars.Vkr, &bars.Prs, &bars.Lower, &bars.Upper })
        EXPECT_EQ(group(*series, 1), none);
    for (int period : { 0, 2 }) {
        const TLegacyBars vkr = group(bars.Vkr, period);
        EXPECT_TRUE(std::any_of(vkr.begin(), vkr.end(), [](const auto& bar) { return bar.value_or(0) > 0; }))
            << period;
        const TLegacyBars prs = group(bars.Prs, period);
        EXPECT_TRUE(std::all_of(prs.begin(), prs.end(), [](const auto& bar) { return bar.has_value(); })) << period;
    }
}

TEST(LegacyReportModel, DayAndNightRatesAndTheCircadianIndex)
{
    // 75 beats a minute by day, 60 from 23:00 to 07:00 (the study from 10:00 for a day).
    auto study = HourStudy(10, 24);
    TComplexList& beats = study->research.Results->Complexes;
    beats.Clear();
    std::int64_t at = 1000;
    while (at < 24LL * kHour - 300) {
        const double hour = 10 + static_cast<double>(at) / kHour;
        const double ofDay = hour >= 24 ? hour - 24 : hour;
        const std::int32_t rr = ofDay >= 23 || ofDay < 7 ? 250 : 200;
        mainstudy::AppendNormalBeat(beats, at, rr);
        at += rr;
    }
    TResearch& research = study->research;
    research.SleepStart = 23.0 / 24;
    research.SleepEnd = 7.0 / 24;
    FakeVrsLibrary vrs;
    TLegacyReportModel model(vrs);
    model.Build(research, ThreeRanges());
    EXPECT_EQ(model.HrtDayNightLabel(), "75 уд/мин / 60 уд/мин");
    EXPECT_EQ(model.CircadeIndexLabel(), "1,25 (25%)");
    EXPECT_EQ(model.SleepTimeLabel(), "Время сна: 23:00:00 - 07:00:00");

    // Equal sleep times: the whole study's mean, no night and no index.
    research.SleepEnd = research.SleepStart;
    model.Build(research, ThreeRanges());
    const std::string& rates = model.HrtDayNightLabel();
    EXPECT_EQ(rates.substr(2), " уд/мин / —");
    EXPECT_TRUE(rates[0] >= '6' && rates[0] <= '7') << rates;
    EXPECT_EQ(model.CircadeIndexLabel(), "");

    // One rhythm all day and night.
    auto even = HourStudy(10, 24);
    even->research.SleepStart = 23.0 / 24;
    even->research.SleepEnd = 7.0 / 24;
    model.Build(even->research, ThreeRanges());
    EXPECT_EQ(model.HrtDayNightLabel(), "75 уд/мин / 75 уд/мин");
    EXPECT_EQ(model.CircadeIndexLabel(), "1,00 (0%)");
}

TEST(LegacyReportModel, NnTrendTakesTheTrendPageSlices)
{
    // 13 hours: slices of 2 x 61 s; the last, partial slice stays empty.
    auto study = HourStudy(10, 13, 250);
    TComplexList& beats = study->research.Results->Complexes;
    beats[5]->Class = 'V'; // its RR and the next one's do not count
    beats[7]->Rr = 700; // 2,800 ms: above the profile's limit of 4 x 600 ms
    FakeVrsLibrary vrs;
    TLegacyReportModel model(vrs);
    TProfileV27 profile = ThreeRanges();
    profile.MaxPause = 600;
    model.Build(study->research, profile);
    const TTrendDesc& trend = model.Trend();
    EXPECT_EQ(trend.Period, 30500);
    const std::int32_t length = 13 * kHour;
    EXPECT_EQ(trend.Count(), (length + 30499) / 30500);
    EXPECT_EQ(trend.FixedMax, LegacyTrendTop);
    EXPECT_EQ(trend.Values[0], 1000);
    EXPECT_EQ(trend.Mins[0], 1000);
    EXPECT_EQ(trend.Maxs[0], 1000);
    EXPECT_EQ(trend.Values[static_cast<std::size_t>(trend.Count() - 1)], 0);
}

TEST(LegacyReportModel, AxisLabelsBetweenTheBars)
{
    const TProfileV27 profile = ThreeRanges();
    struct Case
    {
        double value;
        std::string text;
    };
    for (const Case& c : std::vector<Case> { { -0.5, "<" }, { 0.5, "648" }, { 1.5, "1000" }, { 2.5, ">" },
             { 3.5, "<" }, { 4.5, "648" }, { 0, "648" }, { std::nan(""), "<" } })
        EXPECT_EQ(LegacyAxisLabel(c.value, 3, profile), c.text) << c.value;
}

// The form over a day: the page, its texts and a picture to look at.
struct LegacyRun : rhythmform::FormRun<TLegacyReport>
{
    LegacyRun()
        : rhythmform::FormRun<TLegacyReport>(21600000)
    {
        InitBuiltInProfile(defaults);
        environment.Defaults = &defaults;
        vrs.Script = [](std::size_t call, const _vrs_init_struct&) {
            _vrs_responce_struct r {};
            for (int i = 0; i < 8; ++i)
                r.Vkrm[i] = 20 + 3 * i + static_cast<std::int32_t>(call);
            r.NnCountWord = 100000;
            r.Sdnn = 30;
            r.MeanNn = 200;
            r.TriangularIndex = 15.5;
            return r;
        };
        vrs.PopScript = [](_vrs_criteria_storage& storage, long) {
            for (int i = 0; i < 8; ++i) {
                storage.Percent[i] = static_cast<std::uint8_t>(5 + 2 * i);
                storage.Lower[i] = 18 + i;
                storage.Upper[i] = 24 + i;
            }
            return 1;
        };
        vrs.CriteriumScript = [](long, const _vrs_init_struct&) { return 1; };
        environment.Vrs = &vrs;
        form = std::make_unique<TLegacyReport>(environment);
    }
    TDefaults defaults;
    FakeVrsLibrary vrs;
};

// Every text of the page fits where it prints, at a draft printer's resolution as at the usual
// ones: the period titles keep their hours whole on their second line inside the header, and the
// captions of the bar groups stand over the bars, not under them.
TEST(LegacyReport, EveryTextFitsAndTheBarCaptionsStayReadable)
{
    LegacyRun run;
    run.research().SleepStart = 23.0 / 24;
    run.research().SleepEnd = 7.0 / 24;
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        run.prepare(dpi);
        ASSERT_EQ(run.pages.size(), 1u);
        EXPECT_TRUE(run.onPage(0, QStringLiteral("01:00:00 - 05:00:00"))) << dpi;
        EXPECT_EQ(picturetest::Misfits(run.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(run.previewed), "") << "preview " << dpi;
    }
}

// The last rows of the table and the two lines under it hold texts whose brackets reach below
// the letters ("30% (ФП/ТП 25%)", the circadian index): every row is as tall as the line of its
// font at the pass's resolution, so that no rule of the table runs through them.
TEST(LegacyReport, TheLastRowsAndTheRatesStayInsideTheirRules)
{
    LegacyRun run;
    run.research().SleepStart = 23.0 / 24;
    run.research().SleepEnd = 7.0 / 24;
    run.vrs.Script = [](std::size_t, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 100000;
        r.Sdnn = 30;
        r.MeanNn = 200;
        r.IntervalTime = 900000;
        r.NnTime = 630000;
        r.EpisodeTime = 225000;
        return r;
    };
    for (double dpi : { 96.0, 100.0, 110.0, 150.0, 200.0, 300.0, 600.0 }) {
        run.prepare(dpi);
        ASSERT_EQ(run.pages.size(), 1u) << dpi;
        for (const char* text : { "30% (ФП/ТП 25%)", "Исключено из периода", "Средняя ЧСС днем/ночью",
                 "Циркадный индекс", "1,00 (0%)" })
            EXPECT_TRUE(run.inText(0, QString::fromUtf8(text))) << text << " " << dpi;
        EXPECT_EQ(picturetest::Misfits(run.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(run.previewed), "") << "preview " << dpi;
        // Each line of the table, down to the circadian index, ends before the next begins.
        std::vector<const gui::ReportLabel*> lines;
        for (const auto& row : run.form->Cells)
            lines.push_back(row[0]);
        lines.push_back(run.form->HrtDayNightLabel);
        lines.push_back(run.form->CircadeIndexLabel);
        const gui::TextMeasure measure(dpi);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const double line = gui::FromDevice(measure.LineHeight(gui::MakeReportFont(lines[i]->Font, dpi)), dpi);
            EXPECT_LE(lines[i]->Top + line, lines[i + 1]->Top) << "line " << i << " at " << dpi << " dpi";
        }
    }
}

// The whole day's tallest bar of 1,116 ms stands under a label of the ВКРМ chart's left axis,
// which finds its maximum from the bars; so does the tallest share of the lower chart.
TEST(LegacyReport, TheLeftAxesHoldTheirTallestBars)
{
    LegacyRun run;
    const std::int32_t beats = run.research().Results->Complexes.Count();
    run.vrs.Script = [beats](std::size_t, const _vrs_init_struct& params) {
        _vrs_responce_struct r {};
        for (int i = 0; i < 8; ++i)
            r.Vkrm[i] = 60 + 20 * i;
        if (params.ComplexCount == beats) // the whole day
            r.Vkrm[3] = 279;
        r.NnCountWord = 100000;
        return r;
    };
    run.vrs.PopScript = [](_vrs_criteria_storage& storage, long) {
        for (int i = 0; i < 8; ++i) {
            storage.Percent[i] = static_cast<std::uint8_t>(i == 3 ? 61 : 5);
            storage.Lower[i] = 18 + i;
            storage.Upper[i] = 24 + i;
        }
        return 1;
    };
    run.prepare();
    ASSERT_EQ(run.pages.size(), 1u);
    for (const auto& [chart, tallest] :
        { std::pair { &run.form->VkrChart, 1116.0 }, std::pair { &run.form->PrsChart, 61.0 } }) {
        // Laid out at the size it prints, as the page lays it out.
        chart->LayOut(QSize(700, 140));
        const gui::TChartAxis& axis = chart->LeftAxis();
        ASSERT_FALSE(axis.Labels().empty());
        EXPECT_GE(axis.Labels().back().Value, tallest);
        EXPECT_GE(axis.Maximum(), axis.Labels().back().Value);
    }
}

TEST(LegacyReport, PrintsOnePageWithTheTableBarsAndCriteria)
{
    LegacyRun run;
    run.research().SleepStart = 23.0 / 24;
    run.research().SleepEnd = 7.0 / 24;
    run.prepare();
    ASSERT_EQ(run.pages.size(), 1u);
    for (const char* text : { "Характеристики вариабельности ритма", "Традиционные параметры вариабельности ритма",
             "Вариация коротких участков ритмограммы", "Выполнено критериев снижения ВРС:",
             "6 из 12 (Сутки: 2 из 4, Ночь: 2 из 4, Утро: 2 из 4)", "Ночные часы",
             "Средняя ЧСС днем/ночью", "Время сна: 23:00:00 - 07:00:00", "120 мс", "15%", "15,50" })
        EXPECT_TRUE(run.inText(0, QString::fromUtf8(text))) << text;
    run.savePages("legacy-report");
    // The colour pass prints the same page.
    run.options.ColorReport = true;
    run.prepare();
    EXPECT_EQ(run.pages.size(), 1u);
    run.savePages("legacy-report-color");
}

} // namespace
