/*
 * Runs the spectrum library over a series and compares its figures with what the plan or a
 * reference leads one to expect. The library holds its state between calls, so MeasureSpectra and
 * StretchHf both initialise it, ask for spectra, destroy each spectrum after reading it and
 * release the RR data last. CompareSpectra and CompareShortTermHf work on the results alone.
 */
#include "tools/hrv-eval/spectra.h"

#include <algorithm>
#include <cmath>

namespace hrveval {
namespace {

// A²/2 of an amplitude in samples, in hundreds of ms².
double tonePower(double samples)
{
    // 12.5 samples are 0.05 s, which gives 0.0025 / 2 * 10000 = 12.5, or 1250 ms².
    const double seconds = samples / Rate;
    return seconds * seconds / 2 * 1e4;
}

} // namespace

// The struct borrows the arrays of `series`, which must be linked beforehand and stay alive and
// unchanged while the library uses them.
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
        // The kind also serves as the index into Valid and Report. The parameters are asked for
        // only once the spectrum has succeeded.
        out.Valid[kind] = answer == 0 && GetSpectralParams(kind, &out.Report[kind]) == 0;
        DestroySpectrum(kind);
    }
    DestroyRRs();
    return out;
}

// HF in ms² for consecutive stretches of `length` samples up to `end`, the last one possibly
// shorter; NaN marks a stretch without a result, so positions in the list still match time.
std::vector<double> StretchHf(const Series& series, std::int32_t length, std::int32_t end)
{
    std::vector<double> out;
    // A length of zero or less would keep the loop below from ever reaching `end`.
    if (length <= 0 || series.Beats.empty())
        return out;
    // A beat's slot runs from the sample after the previous beat's end to its own end.
    const auto slot = [&](std::int32_t sample) {
        // The binary search needs beat ends in rising order. It finds the first beat ending at or
        // after the sample, or -1 past the last one.
        const auto at = std::lower_bound(series.Beats.begin(), series.Beats.end(), sample,
            [](const TComplex& c, std::int32_t s) { return formats::ComplexEnd(c) < s; });
        return at == series.Beats.end() ? -1 : static_cast<int>(at - series.Beats.begin());
    };
    const _vrs_spectr_init_struct setup = SpectrumSetup(series);
    InitSpectrAnalyzer(&setup, {}, 0);
    // Counted in 64 bits, since adding `length` near the top of the 32-bit range would overflow.
    for (std::int64_t from = 0; from < end; from += length) {
        const auto start = static_cast<std::int32_t>(from);
        const auto stop = static_cast<std::int32_t>(std::min<std::int64_t>(from + length, end));
        double hf = std::nan("");
        const int first = slot(start);
        int last = slot(stop);
        // A stretch running past the last beat ends at that beat; one starting past it has no
        // first beat and stays NaN.
        if (last < 0)
            last = static_cast<int>(series.Beats.size()) - 1;
        _vrs_spectra_report report;
        // The calls run in this order and the first failure stops the chain, leaving NaN. The
        // report is in hundreds of ms², hence the factor of 100.
        if (first >= 0 && GetStationarity(first, last, 0) >= 0 && GetFFTSpectrum(first, last, 0) >= 0
            && GetSpectralParams(VrsFourierKind, &report) == 0)
            hf = report.Hf * 100;
        DestroySpectrum(VrsFourierKind);
        out.push_back(hf);
    }
    DestroyRRs();
    return out;
}

// The two means can cover different stretches: reference {100, 300, NaN} against program {90, NaN,
// 50} gives Stretches 2, Missing 1, Reference 200 and Program 90.
ShortTermHf CompareShortTermHf(const std::vector<double>& reference, const std::vector<double>& program)
{
    ShortTermHf out;
    int measured = 0;
    for (std::size_t k = 0; k < reference.size(); ++k) {
        if (std::isnan(reference[k]))
            continue;
        ++out.Stretches;
        out.Reference += reference[k];
        // A program list shorter than the reference counts as missing for the rest.
        if (k >= program.size() || std::isnan(program[k])) {
            ++out.Missing;
            continue;
        }
        ++measured;
        out.Program += program[k];
    }
    if (out.Stretches > 0)
        out.Reference /= out.Stretches;
    if (measured > 0)
        out.Program /= measured;
    return out;
}

// A step or a daily swing moves the mean interval, so the plan's tones alone no longer describe
// the spectrum.
bool IsStationaryPlan(const SeriesPlan& plan)
{
    return plan.Step == 0 && plan.DayNight == 0;
}

// Keeps the worst error over both spectrum kinds: peaks as frequency differences, powers and LF/HF
// in percent. A tone with zero amplitude is skipped, which also avoids dividing by its zero power.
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
            // The ratio of the amplitudes squared, so equal amplitudes expect 1 and a measured
            // 1.05 is an error of 5 percent.
            const double expected = tonePower(plan.SlowAmplitude) / tonePower(plan.FastAmplitude);
            e.LfHf = std::max(e.LfHf, 100 * std::fabs(r.LfHf / expected - 1));
        }
    }
    return e;
}

} // namespace hrveval
