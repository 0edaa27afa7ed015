/*
 * Computes the spectra of the selected beats with a calculation library and prepares what the page
 * shows of them. UpdateSpectra drives it: it clears the old results, loads the study into the
 * library, tests the fragment for stationarity and runs the ticked methods, either flat or cut
 * into slices. Each method leaves curve points and a report, from which the table texts, the box
 * state and the fitting scale are derived. The library's spectrum is working state: it must be
 * built before it is queried and is destroyed after use.
 */
#include "pages/hrv/varspectra.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/format.h"
#include "formats/signalview.h"
#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

constexpr const char* kSpectrumDash = "—";

// The kept report shows powers in ms²; the library gives hundreds of ms².
_vrs_spectra_report SpectrumPowersInMs(_vrs_spectra_report report)
{
    report.Vlf *= 100;
    report.Lf *= 100;
    report.Hf *= 100;
    report.Total *= 100;
    return report;
}

// Maps a method to its place in m_front and m_back. As in result and Result, a kind other than
// Fourier falls to the other method.
int SpectrumKindIndex(int kind)
{
    return kind == VrsFourierKind ? 1 : 0;
}

} // namespace

TVarSpectra::TVarSpectra(TResearch& study, IVrsLibrary& library, const TVarPeriods& periods, const TColorTable& colors)
    : m_study(study)
    , m_library(library)
    , m_periods(periods)
    , m_colors(colors)
{
}

TSpectrumResult& TVarSpectra::result(int kind)
{
    return kind == VrsFourierKind ? FftResult : BergResult;
}

const TSpectrumResult& TVarSpectra::Result(int kind) const
{
    return kind == VrsFourierKind ? FftResult : BergResult;
}

const TSpectrumSeries& TVarSpectra::FrontSeries(int kind) const
{
    return m_front[SpectrumKindIndex(kind)];
}

const std::vector<TSpectrumSeries>& TVarSpectra::BackSeries(int kind) const
{
    return m_back[SpectrumKindIndex(kind)];
}

int TVarSpectra::plotWidth(int kind) const
{
    // Kept at 1 or more because the frequency step is divided by it, also before the plot has a
    // size.
    return std::max(kind == VrsFourierKind ? FftPlotWidth : BergPlotWidth, 1);
}

int TVarSpectra::DepthPercent() const
{
    // The share of one layer among the front series and its slices: slider 0 gives 100, 10 gives 9
    // and 19 gives 5.
    return 100 / (std::max(View3DSlider, 0) + 1);
}

bool TVarSpectra::CanAddToReport() const
{
    return BergResult.Valid || FftResult.Valid;
}

void TVarSpectra::clearSeries()
{
    // The back series are created here, empty, so slicedSpectrum can index them and a slice
    // without a spectrum still keeps its place. The clamp must match the one used there.
    const std::size_t slices = View3DCheck ? static_cast<std::size_t>(std::clamp(View3DSlider, 0, 19)) : 0;
    for (int k = 0; k < 2; ++k) {
        m_front[k].clear();
        m_back[k].assign(slices, TSpectrumSeries {});
    }
}

void TVarSpectra::addPoints(int kind, double step, const _vrs_spectra_report& bands, TSpectrumSeries& series)
{
    // The points are counted rather than stepped, so that 0.4 Hz itself is not lost to rounding.
    const int count = static_cast<int>(std::floor(SpectrumMaxFrequency / step + 1e-9)) + 1;
    series.reserve(series.size() + static_cast<std::size_t>(count));
    const TColor vlf = m_colors.Color(color::VlfBand);
    const TColor lf = m_colors.Color(color::LfBand);
    const TColor hf = m_colors.Color(color::HfBand);
    for (int i = 0; i < count; ++i) {
        const double f = i * step;
        // A frequency exactly on a boundary belongs to the higher band.
        const TColor band = f < bands.LfLower ? vlf : f < bands.HfLower ? lf : hf;
        series.push_back({ f, m_library.GetAmpByFreq(kind, f), band });
    }
}

// Leaving early keeps Valid false while Attempted is already true, which BoxKind reports as not
// stationary.
void TVarSpectra::flatSpectrum(int kind, int first, int last)
{
    if (GetKindSpectrum(m_library, kind, first, last) == -1)
        return;
    _vrs_spectra_report report {};
    m_library.GetSpectralParams(kind, report);
    // The points are read from the library's live spectrum, so this must come before
    // DestroySpectrum.
    addPoints(kind, SpectrumMaxFrequency / plotWidth(kind), report, m_front[SpectrumKindIndex(kind)]);
    result(kind).Valid = true;
    result(kind).Report = SpectrumPowersInMs(report);
    m_library.DestroySpectrum(kind);
}

void TVarSpectra::slicedSpectrum(int kind, int first, int last)
{
    if (GetKindSpectrum(m_library, kind, first, last) == -1)
        return;
    _vrs_spectra_report report {};
    m_library.GetSpectralParams(kind, report);
    // The report always describes the whole fragment; the slices below only supply curves. The
    // whole spectrum is destroyed first because the slices build theirs under the same kind.
    result(kind).Valid = true;
    result(kind).Report = SpectrumPowersInMs(report);
    m_library.DestroySpectrum(kind);

    const int slices = std::clamp(View3DSlider, 0, 19);
    // With slider 10 there are 11 parts: 1105 beats give 100 to each, and the last 5 are not used.
    const int length = (last - first + 1) / (slices + 1);
    // Twice the step of the flat view, so each slice carries about half as many points.
    const double step = 2 * SpectrumMaxFrequency / plotWidth(kind);
    const int k = SpectrumKindIndex(kind);
    // Slice -1 is the front series, the others go back one by one. Each holds `length` beats, so
    // that the slices stay inside the fragment; a fragment shorter than the slices leaves them
    // empty.
    for (int slice = -1; slice < slices; ++slice) {
        const int start = first + (slice + 1) * length;
        const int end = start + length - 1;
        // A length of 0 puts the end one beat before the start.
        if (end < start)
            continue;
        TSpectrumSeries& series = slice < 0 ? m_front[k] : m_back[k][static_cast<std::size_t>(slice)];
        // Each slice is tested for stationarity by itself, so one may stay empty although the
        // whole fragment passed.
        if (m_library.GetStationarity(start, end) >= 0 && GetKindSpectrum(m_library, kind, start, end) != -1) {
            _vrs_spectra_report bands {};
            m_library.GetSpectralParams(kind, bands);
            addPoints(kind, step, bands, series);
        }
        m_library.DestroySpectrum(kind);
    }
}

// Results are invalidated first, so every way out leaves no old curve behind. The early exit comes
// before the library is loaded and so has nothing to release; all later paths reach the destroy
// calls at the end.
void TVarSpectra::UpdateSpectra(bool clearOnly)
{
    clearSeries();
    BergResult.Valid = false;
    FftResult.Valid = false;
    const TRecognize& results = *m_study.Results;
    if (clearOnly || results.Complexes.Count() == 0 || !m_periods.HasSelection()) {
        BergResult.Attempted = false;
        FftResult.Attempted = false;
        m_stationaryText.clear();
        m_stationaryBar = 0;
        return;
    }
    BergResult.Attempted = true;
    FftResult.Attempted = true;
    InitStudySpectra(m_library, results);
    // The selection may have been made backwards, so its ends are put in order.
    const int first = std::min(m_periods.SelBegin, m_periods.SelEnd);
    const int last = std::max(m_periods.SelBegin, m_periods.SelEnd);
    const double seconds = static_cast<double>(results.Complexes[last]->Position - results.Complexes[first]->Position)
        / kSamplesPerSecond;
    BergResult.Seconds = seconds;
    FftResult.Seconds = seconds;
    const int s = m_library.GetStationarity(first, last);
    if (s < 0) {
        m_stationaryText = "0%";
        m_stationaryBar = 0;
    } else {
        // The bar falls as s grows: 30 gives 70%. A fragment that passes shows at least 1%, which
        // keeps it apart from the 0% of a failed one.
        m_stationaryBar = std::clamp(100 - s, 1, 100);
        m_stationaryText = core::IntToText(m_stationaryBar) + "%";
        for (const int kind : { VrsBurgKind, VrsFourierKind }) {
            if (!(kind == VrsBurgKind ? ParamCheck : NonparCheck))
                continue;
            if (View3DCheck)
                slicedSpectrum(kind, first, last);
            else
                flatSpectrum(kind, first, last);
        }
    }
    m_library.DestroySpectrum(VrsBurgKind);
    m_library.DestroySpectrum(VrsFourierKind);
    m_library.DestroyRRs();
}

// Keeps at least one method ticked: unticking one while the other is off leaves it on.
void TVarSpectra::CheckMethod(int kind, bool checked)
{
    if (kind == VrsFourierKind)
        NonparCheck = checked || !ParamCheck;
    else
        ParamCheck = checked || !NonparCheck;
}

void TVarSpectra::ParamCheckClick(bool checked)
{
    CheckMethod(VrsBurgKind, checked);
    UpdateSpectra(false);
}

void TVarSpectra::NonparCheckClick(bool checked)
{
    CheckMethod(VrsFourierKind, checked);
    UpdateSpectra(false);
}

TColor TVarSpectra::StationaryBarColor(int percent)
{
    return MixHue(RgbColor(0, 255, 0), RgbColor(255, 0, 0), percent);
}

// Attempted tells a cleared page, which shows no box, from a calculation that gave no result.
TSpectrumBoxKind TVarSpectra::BoxKind(const TSpectrumResult& result)
{
    if (!result.Attempted)
        return TSpectrumBoxKind::None;
    return result.Valid ? TSpectrumBoxKind::Values : TSpectrumBoxKind::NotStationary;
}

TSpectrGridTexts TVarSpectra::SpectrGridTexts(const TSpectrumResult& result, int kind)
{
    // Default-initialised, not `{}`: clang 14 crashes constant-evaluating the value-initialisation
    // of an array of arrays of strings. Every string starts empty either way.
    TSpectrGridTexts t;
    t[0] = { "Диапазон", "Пик, Гц", "P, мс2", "P, норм" };
    const char* titles[]
        = { "УНЧ (ULF)", "ОНЧ (VLF)", "НЧ (LF)", "ВЧ (HF)", "Полная мощность (TP), мс2", "Отношение ОНЧ/ВЧ (VLF/HF)",
              "Отношение НЧ/ВЧ (LF/HF)", "Индекс централизации (IC)", "Симпатовагальный баланс" };
    for (int row = 1; row < SpectrumGridRows; ++row)
        t[static_cast<std::size_t>(row)][0] = titles[row - 1];
    // Without a valid result the headings and row titles remain and the value cells are empty.
    if (!result.Valid)
        return t;
    const _vrs_spectra_report& r = result.Report;
    const auto peak = [](double v) { return core::Format("%1.4f", v); };
    const auto power = [](double v) { return core::Format("%1.0f", v); };
    const auto ratio = [](double v) { return core::Format("%1.2f", v); };
    // A band is estimable when the fragment lasts at least one period of its lowest frequency;
    // otherwise its row shows dashes and its power is left out of the total.
    const bool ulf = SpectrumBandEstimable(SpectrumUlfLower, result.Seconds);
    const bool vlf = SpectrumBandEstimable(VrsVlfLower, result.Seconds);
    const bool lf = SpectrumBandEstimable(VrsLfLower, result.Seconds);
    const bool hf = SpectrumBandEstimable(VrsHfLower, result.Seconds);
    const auto row = [&](std::size_t at, bool estimable, double peakHz, double ms2, const std::string& norm) {
        t[at] = estimable ? TSpectrGridTexts::value_type { t[at][0], peak(peakHz), power(ms2), norm }
                          : TSpectrGridTexts::value_type { t[at][0], kSpectrumDash, kSpectrumDash, kSpectrumDash };
    };
    // The ULF row is derived from the VLF band: the library measures no ULF.
    const double ulfPower = r.Vlf * 1.8;
    // A VLF power of 1000 with its peak at 0.036 Hz gives 1800 and 0.01 Hz here.
    row(1, ulf, r.VlfPeak / 3.6, ulfPower, kSpectrumDash);
    row(2, vlf, r.VlfPeak, r.Vlf, kSpectrumDash);
    row(3, lf, r.LfPeak, r.Lf, ratio(r.LfNorm));
    row(4, hf, r.HfPeak, r.Hf, ratio(r.HfNorm));
    // The derived ULF power is added if estimable, and bands that are not are taken out. With a
    // total of 3000 and a VLF of 1000, this gives 4800 when all bands are estimable and 2000 when
    // just ULF and VLF are not.
    t[5][3] = power(r.Total + (ulf ? ulfPower : 0) - (vlf ? 0 : r.Vlf) - (lf ? 0 : r.Lf) - (hf ? 0 : r.Hf));
    // The tiny threshold guards the division; the same holds for the centralisation index two rows
    // below.
    t[6][3] = !vlf || !hf || r.Hf < 1e-12 ? kSpectrumDash : ratio(r.Vlf / r.Hf);
    t[7][3] = !lf || !hf ? kSpectrumDash : ratio(r.LfHf);
    t[8][3] = !vlf || !lf || !hf || r.Vlf < 1e-12 ? kSpectrumDash : ratio((r.Hf + r.Lf) / r.Vlf);
    // A Fourier-only figure: the root of LF/HF, so 2.25 gives 1.50. A negative ratio is raised to
    // 0 before the root.
    t[9][3] = kind == VrsFourierKind ? ratio(std::sqrt(std::max(r.LfHf, 0.0))) : kSpectrumDash;
    return t;
}

double TVarSpectra::ScaleMaximum(int position, int maximum)
{
    // With a maximum of 50, position 0 gives 1.02 and position 50 gives 0.02, so the axis never
    // shrinks to nothing within the range.
    return (maximum - position + 1) * 0.02;
}

// Looks at the front series of both methods and skips amplitudes that are not finite. It returns
// -1 when there is no positive peak, and 0 when even the largest axis is too small. With a maximum
// of 50, a peak of 0.49 gives position 26, whose axis ends at 0.50.
int TVarSpectra::FittingScale(int maximum) const
{
    double highest = 0;
    for (const TSpectrumSeries& series : m_front)
        for (const TSpectrumPoint& point : series)
            if (std::isfinite(point.Amplitude))
                highest = std::max(highest, point.Amplitude);
    if (highest <= 0)
        return -1;
    // ScaleMaximum falls with the position: the last position whose axis still holds the peak.
    int position = 0;
    while (position < maximum && ScaleMaximum(position + 1, maximum) >= highest)
        ++position;
    return position;
}

bool SpectrumBandEstimable(double lowest, double seconds)
{
    // A band starting at 0.04 Hz needs 25 seconds; the tolerance keeps an exact 25 from failing by
    // rounding. A bound of 0 or less is refused.
    return lowest > 0 && seconds * lowest >= 1 - 1e-9;
}

std::string TVarSpectra::ScaleHint(int position, int minimum, int maximum)
{
    const int span = maximum - minimum;
    // Position 20 in a range of 0 to 50 gives 40%; an empty range gives 0 instead of a division by
    // zero.
    return core::Format("%d%%|", span != 0 ? (position - minimum) * 100 / span : 0);
}

std::string TVarSpectra::SpectrumHint(bool hasSeries, double frequency, double amplitude)
{
    if (!hasSeries)
        return {};
    return core::Format("|Частота: %1.2f Гц     Амплитуда: %1.3f с2/Гц", frequency, amplitude);
}

std::string PercChartAxisLabel(const std::string& text)
{
    const std::string trimmed = TrimText(text);
    long long value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    // The whole trimmed text must be a number: "4" gives "5", while "2.5" stops at the point,
    // counts as 0 and gives "1".
    if (error != std::errc {} || stop != end)
        value = 0;
    return core::IntToText(value + 1);
}
