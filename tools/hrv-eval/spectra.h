#pragma once

#include <cstdint>
#include <vector>

#include "outside/hevra/hevra.h"
#include "tools/hrv-eval/series.h"

namespace hrveval {

// The spectrum set-up over the whole series, with the callers' step of 1/1024 Hz.
_vrs_spectr_init_struct SpectrumSetup(const Series& series);

// The library's spectral answers for a whole series as one fragment.
struct SpectralFigures
{
    int Stationarity = -1; // the library's s; -1 not stationary or not analysable
    bool Valid[2] = {}; // per kind: the spectrum was obtained
    _vrs_spectra_report Report[2]; // per kind (powers in hundreds of ms²)
};
SpectralFigures MeasureSpectra(const Series& series);

// Short-term spectral variability is a matter of five minutes: the stretch of the HRV page's
// summary table at its shortest step.
inline constexpr std::int32_t ShortTermStretch = 75000;

// HF of the Welch spectrum in ms² per stretch of `length` samples from sample 0 up to `end`, each
// taken as the HRV page's summary table takes a piece of the study: the beats from the one whose
// slot holds the stretch's first sample to the one whose slot holds its end, the library asked
// for the stationarity first and for the spectrum after; NaN where it gives none.
std::vector<double> StretchHf(const Series& series, std::int32_t length, std::int32_t end);

// The program's short-term HF against the reference's over the stretches where the reference has
// a spectrum: the means of both over those stretches, and how many of them the program has none
// for (each of which makes its mean no measure of the same thing).
struct ShortTermHf
{
    int Stretches = 0; // where the reference has a spectrum
    int Missing = 0; // of those, where the program has none
    double Reference = 0; // mean HF, ms²
    double Program = 0; // mean HF over the same stretches it has a spectrum for, ms²
};
ShortTermHf CompareShortTermHf(const std::vector<double>& reference, const std::vector<double>& program);

// What a plan's modulation should give, and the largest errors of the figures against it.
struct SpectralErrors
{
    double Peak = 0; // Hz
    double Power = 0; // percent of A²/2, 5-minute series only
    double LfHf = 0; // percent, series with both tones
};
SpectralErrors CompareSpectra(const SeriesPlan& plan, const SpectralFigures& figures);

// A series whose modulation is stationary: no step, no day-night rhythm.
bool IsStationaryPlan(const SeriesPlan& plan);

} // namespace hrveval
