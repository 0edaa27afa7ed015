/*
 * Checks the short-segment spectrum report against a fake analysis library whose answers are set
 * by each test. The fixture tests build one item's view and compare its texts, points and colours,
 * and also the order of library calls, since spectra and intervals must be released even after a
 * failure. The form tests then lay out whole pages with the same band values and look at their
 * texts and page breaks.
 */
#include "reports/forms/hrv/spectrreport.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"
#include "tests/reports/picturetestkit.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"
#include "tests/pages/trends/trendstudy.h"

namespace {

using trendtest::FakeVrsLibrary;
using trendtest::SpectrCall;

_vrs_spectra_report Bands()
{
    _vrs_spectra_report r {};
    r.Vlf = 1.234;
    r.Lf = 5.5;
    r.Hf = 2.25;
    r.LfNorm = 70.987;
    r.HfNorm = 29.013;
    r.LfHf = 2.444;
    r.Total = 8.984;
    r.VlfPeak = 0.0205;
    r.LfPeak = 0.1;
    r.HfPeak = 0.25;
    // These two lower limits decide the colour of each point: below 0.04 the first band, from
    // there to 0.15 the second, above it the third.
    r.LfLower = 0.04;
    r.HfLower = 0.15;
    return r;
}

struct SpectrFixture : ::testing::Test
{
    mainstudy::Study study { 2000 };
    FakeVrsLibrary vrs;
    TColorTable colors;

    SpectrFixture()
    {
        vrs.Params = [](int, int, int) { return Bands(); };
        // The sum makes every amplitude tell its kind and frequency, so swapped spectra or shifted
        // points show up.
        vrs.Amplitude = [](int kind, double f, int, int) { return kind + f; };
    }
    TSpectrItemView build(const TSpectrPair& item, bool colored = true)
    {
        return BuildSpectrItem(study.research, item, vrs, colored, colors);
    }
};

TEST_F(SpectrFixture, ASegmentGivesTimesTablesAndBandColouredPoints)
{
    const TSpectrItemView view = build(TSpectrPair { 10, 99999, 100, 3, "заметка" });
    // The study has 2000 beats, so the end 99999 becomes index 1999 before the library is asked.
    EXPECT_EQ(vrs.SpectrCalls[1], (SpectrCall { "GetStationarity", -1, 10, 1999 })); // clamped
    // Beats are 200 samples apart at 250 per second: 1989 steps make 1591.2 s, or 26 min 31 s.
    EXPECT_EQ(view.Delay, " 0:26:31"); // from beat 10's QRS onset to the last beat's QRS end
    EXPECT_EQ(view.State, "100%");
    EXPECT_EQ(view.Note, "заметка");
    // The axis maximum is 2 divided by the item's third value: 100 gives 0.02, and 1 gives 2.0
    // further down.
    EXPECT_DOUBLE_EQ(view.AxisMaximum, 0.02);
    for (std::size_t kind = 0; kind < 2; ++kind) {
        const auto& points = view.Points[kind];
        ASSERT_GE(points.size(), 400u);
        ASSERT_LE(points.size(), 401u);
        EXPECT_EQ(points[0].Color, colors.Color(35));
        // The border at 0.04 falls between points 39 and 41, so the points on either side of it
        // are compared.
        EXPECT_EQ(points[39].Color, colors.Color(35));
        EXPECT_EQ(points[41].Color, colors.Color(36));
        EXPECT_EQ(points[200].Color, colors.Color(37));
        EXPECT_DOUBLE_EQ(points[100].Amplitude, static_cast<double>(kind) + points[100].Frequency);
        const TSpectrCells& cells = view.Cells[kind];
        // The cells are peak, power and normalised share; the lowest band has no share and shows a
        // dash.
        EXPECT_EQ(cells.Bands[0], (std::array<std::string, 3> { "0,021", "123", "—" }));
        EXPECT_EQ(cells.Bands[1], (std::array<std::string, 3> { "0,100", "550", "70,99" }));
        EXPECT_EQ(cells.Bands[2], (std::array<std::string, 3> { "0,250", "225", "29,01" }));
        EXPECT_EQ(cells.Total, "898");
        EXPECT_EQ(cells.Ratio, "2,44");
    }
    // In black and white the bands are greys.
    const TSpectrItemView grey = build(TSpectrPair { 0, 1999, 1, 3, "" }, false);
    EXPECT_EQ(grey.Points[0][0].Color, BlendColors(0xFFFFFF, 0, 70));
    EXPECT_EQ(grey.Points[0][300].Color, BlendColors(0xFFFFFF, 0, 30));
    EXPECT_DOUBLE_EQ(grey.AxisMaximum, 2.0);
}

TEST_F(SpectrFixture, StationarityTexts)
{
    // The text is 100 minus the answer but never below 1%, so 99, 100 and 150 all read the same.
    for (const auto& [answer, text] : std::vector<std::pair<int, std::string>> {
             { 0, "100%" }, { 1, "99%" }, { 99, "1%" }, { 100, "1%" }, { 150, "1%" } }) {
        // The named copy is needed because before C++20 a lambda cannot capture a structured
        // binding directly.
        vrs.Stationarity = [answer = answer](int, int) { return answer; };
        EXPECT_EQ(build(TSpectrPair { 0, 1999, 50, 3, "" }).State, text) << answer;
    }
}

TEST_F(SpectrFixture, ANonStationarySegmentKeepsItsTimesAndDashes)
{
    // A negative answer means there is nothing to analyse, unlike 0, which reads as 100%.
    vrs.Stationarity = [](int, int) { return -1; };
    const TSpectrItemView view = build(TSpectrPair { 0, 1999, 50, 3, "нестационарный" });
    EXPECT_FALSE(view.Time.empty());
    EXPECT_EQ(view.Delay, " 0:26:39");
    EXPECT_EQ(view.State, "—");
    EXPECT_EQ(view.Note, "нестационарный");
    for (std::size_t kind = 0; kind < 2; ++kind) {
        EXPECT_TRUE(view.Points[kind].empty());
        for (const auto& row : view.Cells[kind].Bands)
            for (const std::string& cell : row)
                EXPECT_EQ(cell, "—");
        EXPECT_EQ(view.Cells[kind].Total, "—");
        EXPECT_EQ(view.Cells[kind].Ratio, "—");
    }
    const std::vector<SpectrCall> calls = vrs.SpectrCallsWithoutAmplitudes();
    // Two calls for set-up and stationarity, then three releases: no spectrum is started, yet both
    // kinds are destroyed.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], (SpectrCall { "DestroySpectrum", 0 }));
    EXPECT_EQ(calls[3], (SpectrCall { "DestroySpectrum", 1 }));
    EXPECT_EQ(calls[4], (SpectrCall { "DestroyRRs" }));
}

TEST_F(SpectrFixture, AFailingSpectrumLeavesTheOtherAndStillReleases)
{
    // Only the first kind fails; the second must still be filled from the same segment.
    vrs.Spectrum = [](int kind, int, int) { return kind == VrsBurgKind ? -1 : 0; };
    const TSpectrItemView view = build(TSpectrPair { 0, 1999, 50, 3, "" });
    EXPECT_TRUE(view.Points[0].empty());
    EXPECT_EQ(view.Cells[0].Total, "—");
    EXPECT_FALSE(view.Points[1].empty());
    EXPECT_EQ(view.Cells[1].Total, "898");
    const std::vector<SpectrCall> calls = vrs.SpectrCallsWithoutAmplitudes();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().Entry, "InitSpectrAnalyzer");
    // The analyser is set up with every beat of the study, not just the segment's.
    EXPECT_EQ(vrs.Setup.ComplexCount, 2000);
    // The failed spectrum is released like the good one, and the intervals go last, after both.
    EXPECT_EQ(calls[calls.size() - 3], (SpectrCall { "DestroySpectrum", 0 }));
    EXPECT_EQ(calls[calls.size() - 2], (SpectrCall { "DestroySpectrum", 1 }));
    EXPECT_EQ(calls.back(), (SpectrCall { "DestroyRRs" }));
}

// Runs the form on the fake library. The form is created anew once the environment points to the
// fake.
struct SpectrRun : rhythmform::FormRun<TSpectrReport>
{
    SpectrRun()
    {
        vrs.Params = [](int, int, int) { return Bands(); };
        // The sine is at least -1, so the curve never drops below zero; it peaks at 0.02 for kind
        // 0 and 0.04 for kind 1.
        vrs.Amplitude = [](int kind, double f, int, int) { return (kind + 1) * 0.01 * (1 + std::sin(f * 40)); };
        environment.Vrs = &vrs;
        form = std::make_unique<TSpectrReport>(environment);
    }
    FakeVrsLibrary vrs;
};

TEST(SpectrReport, TwoSegmentsAPageClosedDownToTheFooter)
{
    SpectrRun run;
    std::vector<rhythmform::Printed> closes;
    rhythmform::Watch(*run.form->DownBand, *run.form, *run.form->DataBand, closes);
    TReportItems& items = *run.research().Report;
    items.Spectr.AddItem(TSpectrPair { 100, 1000, 80, 3, "первый" });
    items.Spectr.AddItem(TSpectrPair { 5000, 6000, 50, 3, "второй" });
    items.Spectr.AddItem(TSpectrPair { 20000, 21000, 20, 3, "третий" });
    // Drops what the counting pass recorded, so only the printing pass is compared.
    run.betweenPasses = [&] { closes.clear(); };
    run.prepare();
    ASSERT_EQ(run.pages.size(), 2u);
    EXPECT_TRUE(run.onPage(0, QStringLiteral("первый")));
    EXPECT_TRUE(run.onPage(0, QStringLiteral("второй")));
    EXPECT_TRUE(run.onPage(1, QStringLiteral("третий")));
    for (int page = 0; page < 2; ++page) {
        EXPECT_TRUE(run.inText(page, QStringLiteral("Спектральный анализ коротких участков ЭКГ"))) << page;
        // Each segment prints this row twice, once per spectrum: two segments give 4, the single
        // one on the second page 2.
        EXPECT_EQ(run.countInText(page, QStringLiteral("Полная мощность")), page == 0 ? 4 : 2);
    }
    // The closing band prints just once in the whole report.
    EXPECT_EQ(closes, (std::vector<rhythmform::Printed> { { 2, 2 } }));
    run.savePages("spectrum-report");
}

// The band tables' last row, the ratio with its brackets ("Отношение НЧ/ВЧ (LF/HF)"), stands clear
// of the frame's bottom rule, as every other text of the page stands clear of its rules, at a
// draft printer's resolution as at the usual ones.
TEST(SpectrReport, EveryTextStandsClearOfTheTablesRules)
{
    SpectrRun run;
    run.research().Report->Spectr.AddItem(TSpectrPair { 100, 1000, 80, 3, "первый" });
    // The item is added once and the same form is prepared again for each resolution.
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        run.prepare(dpi);
        ASSERT_EQ(run.pages.size(), 1u) << dpi;
        // An empty string means no text was found out of place; otherwise the failure message
        // shows what was.
        EXPECT_EQ(picturetest::Misfits(run.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(run.previewed), "") << "preview " << dpi;
    }
}

} // namespace
