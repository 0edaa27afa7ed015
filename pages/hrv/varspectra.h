#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colortable.h"
#include "outside/hevra/hevra.h"

class IVrsLibrary;
class TResearch;
class TVarPeriods;

// The spectral sub-page of the HRV page without its widgets: the autoregressive and the Fourier
// spectrum of the selected rhythmogram fragment through the variability library, the fragment's
// stationarity, the points of each chart coloured by band (in 3-D also its back slices), the
// table each chart paints into its value box, and the scale slider's amplitude maximum.

inline constexpr double SpectrumMaxFrequency = 0.4; // Hz: the charts' frequency axis ends here
inline constexpr int SpectrumGridRows = 10;
inline constexpr int SpectrumGridColumns = 4;
inline constexpr const char* SpectrumNotStationary = "Участок нестационарен";

// The result of one method. Attempted: an analysis of a selection was started; Valid: the spectrum
// was obtained; Report: its band results with the four powers (VLF, LF, HF, total) multiplied by
// 100 once, so that they are in ms².
struct TSpectrumResult
{
    bool Attempted = false;
    bool Valid = false;
    _vrs_spectra_report Report {};
    double Seconds = 0; // the analysed fragment's length
};

// The lowest frequency of the ULF band (Hz): a day's cycle. The other bands begin at the library's
// VrsVlfLower, VrsLfLower and VrsHfLower.
inline constexpr double SpectrumUlfLower = 1.0 / 86400;

// Whether a band reaching down to `lowest` Hz can be estimated from a fragment of `seconds`: the
// period of its lowest frequency must fit into the fragment.
bool SpectrumBandEstimable(double lowest, double seconds);

// A point of an area series: frequency (Hz), density (s²/Hz) and its band colour.
struct TSpectrumPoint
{
    double Frequency = 0;
    double Amplitude = 0;
    TColor Color = 0;

    bool operator==(const TSpectrumPoint&) const = default;
};
using TSpectrumSeries = std::vector<TSpectrumPoint>;

// What the value box of a chart holds.
enum class TSpectrumBoxKind
{
    None, // no analysis was attempted: no box
    Values, // the table of SpectrGridTexts
    NotStationary, // the text SpectrumNotStationary
};

using TSpectrGridTexts = std::array<std::array<std::string, SpectrumGridColumns>, SpectrumGridRows>;

class TVarSpectra
{
public:
    // All four outlive the model.
    TVarSpectra(
        TResearch& study, IVrsLibrary& library, const TVarPeriods& periods, const TColorTable& colors = ColorTable());

    // The controls: the two methods ("Авторегрессионный анализ", "Преобразование Фурье"), the 3-D
    // view and its depth (0-19), and the plot widths of BergChart and FftChart in pixels, which
    // space the points.
    bool ParamCheck = true;
    bool NonparCheck = true;
    bool View3DCheck = false;
    std::int32_t View3DSlider = 10;
    int BergPlotWidth = 400;
    int FftPlotWidth = 400;

    TSpectrumResult BergResult;
    TSpectrumResult FftResult;

    // Recomputes both charts over the selection; `clearOnly`, no beats or no selection leave
    // them empty without asking the library anything.
    void UpdateSpectra(bool clearOnly);
    // A click on a method's box with its new state: one method always stays checked, so unchecking
    // the only checked one checks it again; then the spectra are recomputed. The frame sets both
    // boxes from ParamCheck and NonparCheck afterwards, without firing them.
    void ParamCheckClick(bool checked);
    void NonparCheckClick(bool checked);
    // The rule of both clicks without the recomputation, for a caller that lays its charts out
    // before the spectra are computed: sets the box of `kind` (VrsBurgKind, VrsFourierKind).
    void CheckMethod(int kind, bool checked);

    // The series of a method (VrsBurgKind, VrsFourierKind): the front one, and with 3-D the
    // View3DSlider back slices (none without 3-D).
    const TSpectrumSeries& FrontSeries(int kind) const;
    const std::vector<TSpectrumSeries>& BackSeries(int kind) const;
    const TSpectrumResult& Result(int kind) const;
    // Both charts' 3-D depth: 100 / (View3DSlider + 1) per cent.
    int DepthPercent() const;

    // The stationarity cell: its text ("" when nothing was analysed, "0%" for a fragment that is
    // not stationary, else 1-100 %) and the bar's percentage (0: no bar).
    const std::string& StationaryText() const { return m_stationaryText; }
    int StationaryBar() const { return m_stationaryBar; }
    // The bar's colour: p per cent of the way in hue from red to green.
    static TColor StationaryBarColor(int percent);

    // The report's add button: one of the two methods gave a spectrum.
    bool CanAddToReport() const;

    static TSpectrumBoxKind BoxKind(const TSpectrumResult& result);
    // SpectrGrid as a chart's box paints it: row 0 and column 0 the fixed titles, the values of the
    // result (the autoregressive chart shows no sympathovagal balance). Rows 5 to 9 show column 0
    // over columns 0 to 2 and their value in column 3. A band the fragment is too short for shows
    // "—" (SpectrumBandEstimable), as do the ratios built on it, and the total leaves it out.
    static TSpectrGridTexts SpectrGridTexts(const TSpectrumResult& result, int kind);

    // ScaleSlider: the amplitude axis maximum of both charts and the slider's hint.
    static double ScaleMaximum(int position, int maximum = 100);
    // The slider position at which the axis shows the highest density of the front series of both
    // charts whole with the least room above it (the segment's largest band fills the chart); -1
    // when there is no density to show.
    int FittingScale(int maximum = 100) const;
    static std::string ScaleHint(int position, int minimum = 0, int maximum = 100);
    // The charts' hint at a frequency and amplitude; empty while the chart has no series.
    static std::string SpectrumHint(bool hasSeries, double frequency, double amplitude);

private:
    void clearSeries();
    void flatSpectrum(int kind, int first, int last);
    void slicedSpectrum(int kind, int first, int last);
    void addPoints(int kind, double step, const _vrs_spectra_report& bands, TSpectrumSeries& series);
    TSpectrumResult& result(int kind);
    int plotWidth(int kind) const;

    TResearch& m_study;
    IVrsLibrary& m_library;
    const TVarPeriods& m_periods;
    const TColorTable& m_colors;
    TSpectrumSeries m_front[2];
    std::vector<TSpectrumSeries> m_back[2];
    std::string m_stationaryText;
    int m_stationaryBar = 0;
};

// The bottom labels of the short-segment percentage chart name ranges from 1: the label's integer
// value plus 1, a label that is no integer counting as 0.
std::string PercChartAxisLabel(const std::string& text);
