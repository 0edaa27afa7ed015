#pragma once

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
