#include "pages/hrv/varspectra.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/format.h"
#include "pages/hrv/varperiods.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;
using trendtest::SpectrCall;

// The calls as one line each, runs of GetAmpByFreq of one kind folded into "GetAmpByFreq(kind) xN".
std::vector<std::string> SpectrCallLines(const std::vector<SpectrCall>& calls)
{
    std::vector<std::string> lines;
    int amplitudes = 0;
    int kind = -1;
    const auto flush = [&] {
        if (amplitudes > 0)
            lines.push_back(core::CFormat("GetAmpByFreq(%d) x%d", kind, amplitudes));
        amplitudes = 0;
    };
    for (const SpectrCall& call : calls) {
        if (call.Entry == "GetAmpByFreq") {
            if (call.Kind != kind)
                flush();
            kind = call.Kind;
            ++amplitudes;
            continue;
        }
        flush();
        std::string line = call.Entry;
        if (call.Kind >= 0)
            line += core::CFormat("(%d)", call.Kind);
        if (call.First >= 0)
            line += core::CFormat(" %d..%d", call.First, call.Last);
        lines.push_back(line);
    }
    flush();
    return lines;
}

// No spectrum of a kind is asked while the previous one lives, and none lives after the run.
void ExpectEverySpectrumDestroyed(const std::vector<SpectrCall>& calls)
{
    bool live[2] = { false, false };
    for (const SpectrCall& call : calls) {
        if (call.Entry == "GetBergSpectrum" || call.Entry == "GetFFTSpectrum") {
            EXPECT_FALSE(live[call.Kind]) << "a second spectrum of kind " << call.Kind << " while one lives";
            live[call.Kind] = true;
        } else if (call.Entry == "DestroySpectrum") {
            live[call.Kind] = false;
        }
    }
    EXPECT_FALSE(live[0]);
    EXPECT_FALSE(live[1]);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().Entry, "DestroyRRs");
}

_vrs_spectra_report SpectrBandReport()
{
    _vrs_spectra_report r {};
    r.Vlf = 1.5;
    r.Lf = 2;
    r.Hf = 4;
    r.Total = 7.5;
    r.LfNorm = 33.3;
    r.LfLower = 0.045; // between the grid points of the tests' plot widths
    r.HfLower = 0.155;
    return r;
}

// One hour of normal beats at RR 250 (3600 beats) from 09:30, with two single events.
class VarSpectraTest : public ::testing::Test
{
protected:
    VarSpectraTest()
        : s(1, 9, 30)
    {
        s.Lay(0, kHour, 250);
        s.Results().Violates.Single = { { 5000, 5020, 256 }, { 90000, 90020, 256 } };
        library.Params = [](int, int, int) { return SpectrBandReport(); };
        library.Amplitude = [](int kind, double f, int, int) { return f * 10 + kind; };
        model.BergPlotWidth = 40;
        model.FftPlotWidth = 20;
    }

    void Select(std::int32_t begin, std::int32_t end)
    {
        periods.SelBegin = begin;
        periods.SelEnd = end;
    }

    SpanStudy s;
    TVarPeriods periods { s.Study() };
    trendtest::FakeVrsLibrary library;
    TVarSpectra model { s.Study(), library, periods };
};

// The library is asked in its order: the study handed over, the fragment's stationarity, then per
// checked method its spectrum, band results, one density per point and the spectrum freed, and
// everything freed at the end.
TEST_F(VarSpectraTest, FlatSpectraFollowTheLibrarysCallOrder)
{
    Select(100, 10); // right to left
    model.UpdateSpectra(false);
    EXPECT_EQ(SpectrCallLines(library.SpectrCalls),
        (std::vector<std::string> { "InitSpectrAnalyzer", "GetStationarity 10..100", "GetBergSpectrum(0) 10..100",
            "GetSpectralParams(0)", "GetAmpByFreq(0) x41", "DestroySpectrum(0)", "GetFFTSpectrum(1) 10..100",
            "GetSpectralParams(1)", "GetAmpByFreq(1) x21", "DestroySpectrum(1)", "DestroySpectrum(0)",
            "DestroySpectrum(1)", "DestroyRRs" }));
    ExpectEverySpectrumDestroyed(library.SpectrCalls);

    EXPECT_DOUBLE_EQ(library.Setup.Step, 1.0 / 1024);
    EXPECT_EQ(library.Setup.ComplexCount, 3600);
    EXPECT_EQ(library.Setup.Complexes, s.Results().Complexes.Items());
    ASSERT_EQ(library.SetupEvents.size(), 2u);
    EXPECT_EQ(library.SetupEvents[1], &s.Results().Violates.Single[1]);
    EXPECT_EQ(library.Setup.EventCount, 2);

    // Points every 0.4 Hz / plot width up to 0.4 Hz itself, coloured by the report's boundaries.
    const TSpectrumSeries& berg = model.FrontSeries(VrsBurgKind);
    ASSERT_EQ(berg.size(), 41u);
    EXPECT_EQ(berg[0].Frequency, 0);
    EXPECT_NEAR(berg[40].Frequency, 0.4, 1e-12);
    EXPECT_NEAR(berg[40].Amplitude, 4.0, 1e-9);
    const TColorTable& colors = ColorTable();
    EXPECT_EQ(berg[4].Color, colors.Color(color::VlfBand));
    EXPECT_EQ(berg[5].Color, colors.Color(color::LfBand));
    EXPECT_EQ(berg[15].Color, colors.Color(color::LfBand));
    EXPECT_EQ(berg[16].Color, colors.Color(color::HfBand));
    EXPECT_EQ(model.FrontSeries(VrsFourierKind).size(), 21u);
    EXPECT_NEAR(model.FrontSeries(VrsFourierKind)[1].Amplitude, 1.2, 1e-9);
    EXPECT_TRUE(model.BackSeries(VrsBurgKind).empty());

    // The four powers are kept in ms², multiplied once; the rest as the library gave it.
    for (const TSpectrumResult* r : { &model.BergResult, &model.FftResult }) {
        EXPECT_TRUE(r->Attempted);
        EXPECT_TRUE(r->Valid);
        EXPECT_DOUBLE_EQ(r->Report.Vlf, 150);
        EXPECT_DOUBLE_EQ(r->Report.Lf, 200);
        EXPECT_DOUBLE_EQ(r->Report.Hf, 400);
        EXPECT_DOUBLE_EQ(r->Report.Total, 750);
        EXPECT_DOUBLE_EQ(r->Report.LfNorm, 33.3);
        EXPECT_EQ(TVarSpectra::BoxKind(*r), TSpectrumBoxKind::Values);
    }
    EXPECT_TRUE(model.CanAddToReport());
    EXPECT_EQ(model.StationaryText(), "100%");
    // Beats a second apart: the fragment of beats 10 to 100 lasts 90 s.
    EXPECT_DOUBLE_EQ(model.BergResult.Seconds, 90);
    EXPECT_DOUBLE_EQ(model.FftResult.Seconds, 90);
}

TEST_F(VarSpectraTest, TheFittingScaleShowsTheHighestDensityWhole)
{
    Select(10, 100);
    const struct
    {
        double peak; // s²/Hz at 0.4 Hz, the last point
        int position;
    } cases[] = { { 0.05, 98 }, { 0.49, 76 }, { 1.89, 6 }, { 40, 0 } };
    for (const auto& c : cases) {
        library.Amplitude
            = [&c](int kind, double f, int, int) { return kind == VrsFourierKind ? c.peak * f / 0.4 : 0; };
        model.UpdateSpectra(false);
        EXPECT_EQ(model.FittingScale(), c.position) << c.peak;
        EXPECT_GE(TVarSpectra::ScaleMaximum(c.position) + 1e-9, std::min(c.peak, TVarSpectra::ScaleMaximum(0)));
    }
    model.UpdateSpectra(true); // nothing to show: the scale stays as it is
    EXPECT_EQ(model.FittingScale(), -1);
}

TEST_F(VarSpectraTest, StationarityShowsOneHundredLessTheLibrarysValue)
{
    Select(10, 100);
    struct Case
    {
        int answer;
        const char* text;
        int bar;
    };
    for (const Case& c : { Case { 0, "100%", 100 }, Case { 50, "50%", 50 }, Case { 99, "1%", 1 }, Case { 100, "1%", 1 },
             Case { -1, "0%", 0 } }) {
        library.Stationarity = [&c](int, int) { return c.answer; };
        model.UpdateSpectra(false);
        EXPECT_EQ(model.StationaryText(), c.text) << c.answer;
        EXPECT_EQ(model.StationaryBar(), c.bar) << c.answer;
    }
    // Not stationary: no spectrum is asked, both boxes say so, nothing can be reported.
    EXPECT_EQ(SpectrCallLines(std::vector<SpectrCall>(library.SpectrCalls.end() - 5, library.SpectrCalls.end())),
        (std::vector<std::string> { "InitSpectrAnalyzer", "GetStationarity 10..100", "DestroySpectrum(0)",
            "DestroySpectrum(1)", "DestroyRRs" }));
    EXPECT_EQ(TVarSpectra::BoxKind(model.BergResult), TSpectrumBoxKind::NotStationary);
    EXPECT_EQ(TVarSpectra::BoxKind(model.FftResult), TSpectrumBoxKind::NotStationary);
    EXPECT_TRUE(model.FrontSeries(VrsBurgKind).empty());
    EXPECT_FALSE(model.CanAddToReport());

    EXPECT_EQ(TVarSpectra::StationaryBarColor(100), RgbColor(0, 255, 0));
    EXPECT_EQ(TVarSpectra::StationaryBarColor(0), RgbColor(255, 0, 0));
}

// A method whose spectrum fails leaves its chart empty with the not-stationary box; the other is
// still drawn and can be reported.
TEST_F(VarSpectraTest, AFailedMethodLeavesOnlyItsChartEmpty)
{
    Select(10, 100);
    library.Spectrum = [](int kind, int, int) { return kind == VrsBurgKind ? -1 : 0; };
    model.UpdateSpectra(false);
    EXPECT_EQ(TVarSpectra::BoxKind(model.BergResult), TSpectrumBoxKind::NotStationary);
    EXPECT_TRUE(model.FrontSeries(VrsBurgKind).empty());
    EXPECT_EQ(TVarSpectra::BoxKind(model.FftResult), TSpectrumBoxKind::Values);
    EXPECT_TRUE(model.CanAddToReport());
    ExpectEverySpectrumDestroyed(library.SpectrCalls);
}

// Depth 10 cuts the fragment into 11 slices of count / 11 beats, front first; the slices stay
// inside the fragment even when it ends at the study's last beat, a slice that fails leaves its
// series empty, and the box shows the whole fragment's values.
TEST_F(VarSpectraTest, ThreeDSlicesStayInsideTheFragment)
{
    model.View3DCheck = true;
    model.View3DSlider = 10;
    model.NonparCheck = false;
    Select(3490, 3599); // 110 beats up to the last one
    library.Stationarity = [](int first, int) { return first == 3500 ? -1 : 0; };
    model.UpdateSpectra(false);
    EXPECT_EQ(model.DepthPercent(), 9);

    std::vector<std::string> slices;
    for (const SpectrCall& call : library.SpectrCalls) {
        EXPECT_LE(call.Last, 3599) << call.Entry;
        if (call.Entry == "GetStationarity" && call.First != call.Last - 109)
            slices.push_back(core::CFormat("%d..%d", call.First, call.Last));
    }
    ASSERT_EQ(slices.size(), 11u);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(slices[static_cast<std::size_t>(k)], core::CFormat("%d..%d", 3490 + 10 * k, 3499 + 10 * k));
    ExpectEverySpectrumDestroyed(library.SpectrCalls);

    // Points every 0.8 Hz / plot width in 3-D.
    EXPECT_EQ(model.FrontSeries(VrsBurgKind).size(), 21u);
    const std::vector<TSpectrumSeries>& back = model.BackSeries(VrsBurgKind);
    ASSERT_EQ(back.size(), 10u);
    EXPECT_TRUE(back[0].empty()); // the slice from 3500 is not stationary
    for (std::size_t k = 1; k < back.size(); ++k)
        EXPECT_EQ(back[k].size(), 21u) << k;
    EXPECT_TRUE(model.BergResult.Valid);
    EXPECT_DOUBLE_EQ(model.BergResult.Report.Vlf, 150);
    EXPECT_TRUE(model.FrontSeries(VrsFourierKind).empty());

    // Fewer beats than slices: no slice is asked for, the box still has the fragment's values.
    library.SpectrCalls.clear();
    Select(0, 5);
    model.UpdateSpectra(false);
    EXPECT_EQ(SpectrCallLines(library.SpectrCalls),
        (std::vector<std::string> { "InitSpectrAnalyzer", "GetStationarity 0..5", "GetBergSpectrum(0) 0..5",
            "GetSpectralParams(0)", "DestroySpectrum(0)", "DestroySpectrum(0)", "DestroySpectrum(1)", "DestroyRRs" }));
    EXPECT_TRUE(model.BergResult.Valid);
    EXPECT_TRUE(model.FrontSeries(VrsBurgKind).empty());
}

// No selection, no beats or a clear: empty charts and cell, no box, nothing asked of the library.
TEST_F(VarSpectraTest, NothingToAnalyseAsksNothing)
{
    Select(10, 100);
    model.UpdateSpectra(false);
    ASSERT_TRUE(model.CanAddToReport());
    const auto expectCleared = [this](const char* what) {
        EXPECT_TRUE(library.SpectrCalls.empty()) << what;
        EXPECT_EQ(model.StationaryText(), "") << what;
        EXPECT_EQ(model.StationaryBar(), 0) << what;
        EXPECT_EQ(TVarSpectra::BoxKind(model.BergResult), TSpectrumBoxKind::None) << what;
        EXPECT_EQ(TVarSpectra::BoxKind(model.FftResult), TSpectrumBoxKind::None) << what;
        EXPECT_TRUE(model.FrontSeries(VrsBurgKind).empty()) << what;
        EXPECT_FALSE(model.CanAddToReport()) << what;
    };
    library.SpectrCalls.clear();
    model.UpdateSpectra(true);
    expectCleared("clear only");
    Select(10, 10); // one beat is no selection
    model.UpdateSpectra(false);
    expectCleared("one beat");
    Select(10, 100);
    s.Results().Complexes.Clear();
    model.UpdateSpectra(false);
    expectCleared("no beats");
}

// One method always stays checked: unchecking the only one checks it again, and every click
// recomputes with the methods checked.
TEST_F(VarSpectraTest, OneMethodAlwaysStaysChecked)
{
    Select(10, 100);
    model.ParamCheckClick(false);
    EXPECT_FALSE(model.ParamCheck);
    EXPECT_TRUE(model.NonparCheck);
    EXPECT_FALSE(model.BergResult.Valid);
    EXPECT_TRUE(model.FftResult.Valid);
    model.NonparCheckClick(false);
    EXPECT_TRUE(model.NonparCheck);
    EXPECT_FALSE(model.ParamCheck);
    model.ParamCheckClick(true);
    model.NonparCheckClick(false);
    EXPECT_TRUE(model.ParamCheck);
    EXPECT_FALSE(model.NonparCheck);
    EXPECT_TRUE(model.BergResult.Valid);
    EXPECT_FALSE(model.FftResult.Valid);
}

TEST(VarSpectra, ValueTablesFollowTheReport)
{
    TSpectrumResult result;
    result.Attempted = true;
    result.Valid = true;
    _vrs_spectra_report& r = result.Report; // powers already in ms²
    r.Vlf = 360;
    r.Lf = 200;
    r.Hf = 400;
    r.Total = 960;
    r.LfNorm = 100.0 / 3;
    r.HfNorm = 200.0 / 3;
    r.LfHf = 0.5;
    r.VlfPeak = 0.036;
    r.LfPeak = 0.1;
    r.HfPeak = 0.25;
    result.Seconds = 86400; // a whole day holds the ULF band's slowest cycle
    const TSpectrGridTexts berg = TVarSpectra::SpectrGridTexts(result, VrsBurgKind);
    const TSpectrGridTexts expected { { { "Диапазон", "Пик, Гц", "P, мс2", "P, норм" },
        { "УНЧ (ULF)", "0,0100", "648", "—" }, { "ОНЧ (VLF)", "0,0360", "360", "—" },
        { "НЧ (LF)", "0,1000", "200", "33,33" }, { "ВЧ (HF)", "0,2500", "400", "66,67" },
        { "Полная мощность (TP), мс2", "", "", "1608" }, { "Отношение ОНЧ/ВЧ (VLF/HF)", "", "", "0,90" },
        { "Отношение НЧ/ВЧ (LF/HF)", "", "", "0,50" }, { "Индекс централизации (IC)", "", "", "1,67" },
        { "Симпатовагальный баланс", "", "", "—" } } };
    EXPECT_EQ(berg, expected);
    EXPECT_EQ(TVarSpectra::SpectrGridTexts(result, VrsFourierKind)[9][3], "0,71"); // √(LF/HF)

    // A band whose slowest cycle is longer than the fragment cannot be estimated: no ULF for a
    // fragment shorter than a day, no VLF under 333 s; the total and the ratios leave them out.
    const struct
    {
        double seconds;
        std::array<std::string, 4> ulf, vlf;
        const char *total, *vlfHf, *lfHf, *centralisation;
    } lengths[] = {
        { 450, { "УНЧ (ULF)", "—", "—", "—" }, { "ОНЧ (VLF)", "0,0360", "360", "—" }, "960", "0,90", "0,50", "1,67" },
        { 240, { "УНЧ (ULF)", "—", "—", "—" }, { "ОНЧ (VLF)", "—", "—", "—" }, "600", "—", "0,50", "—" },
    };
    for (const auto& c : lengths) {
        result.Seconds = c.seconds;
        const TSpectrGridTexts t = TVarSpectra::SpectrGridTexts(result, VrsFourierKind);
        EXPECT_EQ(t[1], c.ulf) << c.seconds;
        EXPECT_EQ(t[2], c.vlf) << c.seconds;
        EXPECT_EQ(t[3][2], "200") << c.seconds;
        EXPECT_EQ(t[5][3], c.total) << c.seconds;
        EXPECT_EQ(t[6][3], c.vlfHf) << c.seconds;
        EXPECT_EQ(t[7][3], c.lfHf) << c.seconds;
        EXPECT_EQ(t[8][3], c.centralisation) << c.seconds;
    }
    result.Seconds = 86400;

    r.Hf = 0;
    r.Vlf = 0;
    const TSpectrGridTexts tiny = TVarSpectra::SpectrGridTexts(result, VrsFourierKind);
    EXPECT_EQ(tiny[6][3], "—");
    EXPECT_EQ(tiny[8][3], "—");

    result.Valid = false; // the titles alone
    EXPECT_EQ(
        TVarSpectra::SpectrGridTexts(result, VrsBurgKind)[3], (std::array<std::string, 4> { "НЧ (LF)", "", "", "" }));
}

TEST(VarSpectra, ScaleHintsAndLabels)
{
    EXPECT_DOUBLE_EQ(TVarSpectra::ScaleMaximum(100), 0.02);
    EXPECT_DOUBLE_EQ(TVarSpectra::ScaleMaximum(0), 2.02);
    EXPECT_DOUBLE_EQ(TVarSpectra::ScaleMaximum(50), 1.02);
    EXPECT_EQ(TVarSpectra::ScaleHint(50), "50%|");
    EXPECT_EQ(TVarSpectra::ScaleHint(100), "100%|");
    EXPECT_EQ(TVarSpectra::SpectrumHint(true, 0.123, 0.0456), "|Частота: 0,12 Гц     Амплитуда: 0,046 с2/Гц");
    EXPECT_EQ(TVarSpectra::SpectrumHint(false, 0.123, 0.0456), "");
    EXPECT_EQ(PercChartAxisLabel("3"), "4");
    EXPECT_EQ(PercChartAxisLabel("2,5"), "1");
    EXPECT_EQ(PercChartAxisLabel(""), "1");
}

} // namespace
