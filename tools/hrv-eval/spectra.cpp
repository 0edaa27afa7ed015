#include "tools/hrv-eval/spectra.h"

#include <algorithm>
#include <cmath>

namespace hrveval {
namespace {

// A²/2 of an amplitude in samples, in hundreds of ms².
double tonePower(double samples)
{
    const double seconds = samples / Rate;
    return seconds * seconds / 2 * 1e4;
}

} // namespace

_vrs_spectr_init_struct SpectrumSetup(const Series& series)
{
    _vrs_spectr_init_struct s;
    s.Step = VrsDefaultStep;
    s.Complexes = series.BeatPointers.data();
    s.ComplexCount = static_cast<std::int32_t>(series.BeatPointers.size());
    s.Events = series.EventPointers.data();
    s.EventCount = static_cast<std::int32_t>(series.EventPointers.size());
    s.Rhythms = series.Rhythms.data();
    s.RhythmCount = static_cast<std::int32_t>(series.Rhythms.size());
    return s;
}

SpectralFigures MeasureSpectra(const Series& series)
{
    SpectralFigures out;
    const _vrs_spectr_init_struct setup = SpectrumSetup(series);
    InitSpectrAnalyzer(&setup, {}, 0);
    const int last = static_cast<int>(series.Beats.size()) - 1;
    out.Stationarity = GetStationarity(0, last, 0);
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const int answer = kind == VrsBurgKind ? GetBergSpectrum(0, last, 0) : GetFFTSpectrum(0, last, 0);
        out.Valid[kind] = answer == 0 && GetSpectralParams(kind, &out.Report[kind]) == 0;
        DestroySpectrum(kind);
    }
    DestroyRRs();
    return out;
}

bool IsStationaryPlan(const SeriesPlan& plan)
{
    return plan.Step == 0 && plan.DayNight == 0;
}

SpectralErrors CompareSpectra(const SeriesPlan& plan, const SpectralFigures& figures)
{
    SpectralErrors e;
    if (!IsStationaryPlan(plan))
        return e;
    const bool slow = plan.SlowAmplitude > 0, fast = plan.FastAmplitude > 0;
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const _vrs_spectra_report& r = figures.Report[kind];
        if (slow) {
            e.Peak = std::max(e.Peak, std::fabs(r.LfPeak - plan.SlowFrequency));
            if (plan.Seconds <= 300)
                e.Power = std::max(e.Power, 100 * std::fabs(r.Lf / tonePower(plan.SlowAmplitude) - 1));
        }
        if (fast) {
            e.Peak = std::max(e.Peak, std::fabs(r.HfPeak - plan.FastFrequency));
            if (plan.Seconds <= 300)
                e.Power = std::max(e.Power, 100 * std::fabs(r.Hf / tonePower(plan.FastAmplitude) - 1));
        }
        if (slow && fast) {
            const double expected = tonePower(plan.SlowAmplitude) / tonePower(plan.FastAmplitude);
            e.LfHf = std::max(e.LfHf, 100 * std::fabs(r.LfHf / expected - 1));
        }
    }
    return e;
}

} // namespace hrveval
