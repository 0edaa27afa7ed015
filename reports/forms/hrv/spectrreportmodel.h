#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/colortable.h"
#include "outside/hevra/hevra.h"
#include "study/reportitems/analysisitems.h"

class IVrsLibrary;
class TResearch;

// One short ECG segment of the spectrum report: its autoregressive and Fourier spectra through
// the variability library, with the band table, the stationarity and the times of the segment.
// The form prints what it answers, two segments a page.

inline constexpr const char* SpectrDash = "—";
inline constexpr int SpectrPoints = 400; // 0 to 0.4 Hz in steps of 0.001 Hz
inline constexpr double SpectrFrequencyStep = 0.001; // Hz

// A point of a spectrum: frequency (Hz), density and its band colour.
struct TSpectrPoint
{
    double Frequency = 0;
    double Amplitude = 0;
    TColor Color = 0;
};

// The table of one method: the rows "ОНЧ (ULF)", "НЧ (LF)", "ВЧ (HF)" with their peak (Hz),
// power (ms²) and normalised power, then the total power and LF/HF.
struct TSpectrCells
{
    std::array<std::array<std::string, 3>, 3> Bands;
    std::string Total = SpectrDash;
    std::string Ratio = SpectrDash;

    TSpectrCells();
};

struct TSpectrItemView
{
    std::string Time; // date and time of the first beat
    std::string Delay; // "%2d:%2.2d:%2.2d" of the segment's duration
    std::string State = SpectrDash; // "%d%%" of 100 - stationarity
    std::string Note;
    double AxisMaximum = 0; // of both charts' amplitude axes
    // Per method (VrsBurgKind, VrsFourierKind): its points, empty when it gave no spectrum.
    std::array<std::vector<TSpectrPoint>, 2> Points;
    std::array<TSpectrCells, 2> Cells;
};

// The amplitude axis maximum of a spectrum scale 1-100: (101 - scale) x 0.02.
double SpectrAxisMaximum(int scale);
// The stationarity text of the library's answer s >= 0: 100 - s held in 1..100, with "%".
std::string SpectrStateText(int stationarity);
// The three band colours: colour-table entries 35-37 in colour, otherwise white blended with
// black at 70, 50 and 30 per cent.
std::array<TColor, 3> SpectrBandColors(bool colored, const TColorTable& colors);

// The segment of `item` (its ends held inside the beats): texts and both spectra. The library is
// set up with all beats and single events and always released, whatever happens in between.
TSpectrItemView BuildSpectrItem(const TResearch& study, const TSpectrPair& item, IVrsLibrary& library,
    bool colored, const TColorTable& colors);
