/*
 * Turns one stored segment of a study into ready-to-print texts, two band tables and two coloured
 * curves. BuildSpectrItem holds the segment's ends inside the beats, writes its time and duration,
 * then loads the study into the variability library and asks it for the stationarity and, per
 * method, for the spectrum, its band figures and its amplitudes. The spectra stay in the library
 * between those calls, so their order matters, and a guard object releases them on the way out.
 * What could not be computed keeps the dashes and empty curves the view starts with.
 */
#include "reports/forms/hrv/spectrreportmodel.h"

#include <algorithm>

#include "core/format.h"
#include "gui/paint/colormath.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr int kSpectrColorEntry = 35;

// Releases the library's spectra and beats however the segment's analysis ends.
class TSpectrRelease
{
public:
    explicit TSpectrRelease(IVrsLibrary& library)
        : m_library(library)
    {
    }
    ~TSpectrRelease()
    {
        m_library.DestroySpectrum(VrsBurgKind);
        m_library.DestroySpectrum(VrsFourierKind);
        m_library.DestroyRRs();
    }
    TSpectrRelease(const TSpectrRelease&) = delete;
    TSpectrRelease& operator=(const TSpectrRelease&) = delete;

private:
    IVrsLibrary& m_library;
};

// Powers are printed multiplied by 100, so 0.25 shows as 25. The first band gets no normalised
// power, and its third cell keeps the dash from the constructor.
TSpectrCells spectrCells(const _vrs_spectra_report& r)
{
    TSpectrCells cells;
    const double peaks[] = { r.VlfPeak, r.LfPeak, r.HfPeak };
    const double powers[] = { r.Vlf, r.Lf, r.Hf };
    for (std::size_t band = 0; band < 3; ++band) {
        cells.Bands[band][0] = core::Format("%1.3f", peaks[band]);
        cells.Bands[band][1] = core::Format("%1.0f", powers[band] * 100);
    }
    cells.Bands[1][2] = core::Format("%1.2f", r.LfNorm);
    cells.Bands[2][2] = core::Format("%1.2f", r.HfNorm);
    cells.Total = core::Format("%1.0f", r.Total * 100);
    cells.Ratio = core::Format("%1.2f", r.LfHf);
    return cells;
}

} // namespace

TSpectrCells::TSpectrCells()
{
    for (auto& row : Bands)
        row.fill(SpectrDash);
}

// Scale 1 gives 2.0 and scale 100 gives 0.02, so a larger scale draws the same curve taller.
double SpectrAxisMaximum(int scale)
{
    return (101 - scale) * 0.02;
}

std::string SpectrStateText(int stationarity)
{
    return core::Format("%d%%", std::clamp(100 - stationarity, 1, 100));
}

std::array<TColor, 3> SpectrBandColors(bool colored, const TColorTable& colors)
{
    if (colored)
        return { colors.Color(kSpectrColorEntry), colors.Color(kSpectrColorEntry + 1),
            colors.Color(kSpectrColorEntry + 2) };
    const TColor white = 0xFFFFFF;
    const TColor black = 0;
    return { BlendColors(white, black, 70), BlendColors(white, black, 50), BlendColors(white, black, 30) };
}

TSpectrItemView BuildSpectrItem(const TResearch& study, const TSpectrPair& item, IVrsLibrary& library,
    bool colored, const TColorTable& colors)
{
    TSpectrItemView view;
    view.Note = item.Note;
    view.AxisMaximum = SpectrAxisMaximum(item.Scale);
    const TComplexList& beats = study.Results->Complexes;
    // Without beats the upper bound of the clamps below would be -1, under their lower bound,
    // which std::clamp does not allow.
    if (beats.Count() == 0)
        return view;
    const std::int32_t first = std::clamp(item.First, 0, beats.Count() - 1);
    const std::int32_t last = std::clamp(item.Last, 0, beats.Count() - 1);
    const TTimeBase time = study.TimeBase();
    const std::int32_t start = formats::ComplexStart(*beats[first]);
    view.Time = core::DateTimeToStr(SampleToDateTime(time, start));
    // At 250 samples a second, 931250 samples make 3725 seconds, printed as 1:02:05. A segment
    // that would end before it starts counts as 0.
    const std::int64_t seconds = std::max<std::int64_t>(formats::ComplexEnd(*beats[last]) - start, 0) / 250;
    view.Delay = core::Format("%2d:%2.2d:%2.2d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
        static_cast<int>(seconds % 60));

    // Declared before the library is loaded, so that the early return on a negative stationarity
    // releases it too.
    TSpectrRelease release(library);
    InitStudySpectra(library, *study.Results);
    const int stationarity = library.GetStationarity(first, last);
    const std::array<TColor, 3> bandColors = SpectrBandColors(colored, colors);
    if (stationarity < 0)
        return view;
    view.State = SpectrStateText(stationarity);
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        // A method that fails leaves its own curve empty and its table dashed, and the other one
        // is still tried.
        if (GetKindSpectrum(library, kind, first, last) == -1)
            continue;
        _vrs_spectra_report report {};
        library.GetSpectralParams(kind, report);
        std::vector<TSpectrPoint>& points = view.Points[static_cast<std::size_t>(kind)];
        points.reserve(SpectrPoints + 1);
        // Summed in double as the steps go, so the last point may fall just short of or past 0.4.
        for (double f = 0; f <= 0.4; f += SpectrFrequencyStep) {
            // A frequency equal to a boundary belongs to the band above it.
            const TColor color = f < report.LfLower ? bandColors[0] : f < report.HfLower ? bandColors[1] : bandColors[2];
            points.push_back({ f, library.GetAmpByFreq(kind, f), color });
        }
        view.Cells[static_cast<std::size_t>(kind)] = spectrCells(report);
    }
    return view;
}
