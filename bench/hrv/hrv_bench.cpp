// The variability library over a 24-hour beat list from the evaluation's series (a day-night
// rhythm with RR modulation and ectopic beats, about 100,000 beats), through its entries as the
// program calls them.
//
//   hrv_bench                                    every benchmark
//   hrv_bench --benchmark_filter=WholeStudy      one whole-study run
//   hrv_bench --benchmark_filter=TrendsPattern   one whole-study run and 600 interval runs
//   hrv_bench --benchmark_filter=Spectra5Min     both spectra of a 5-minute fragment, with 400
//                                                densities read from each
//   hrv_bench --benchmark_filter=Spectra24h      both spectra of the whole day
//   hrv_bench --benchmark_filter=FrequencyTable  the frequency-domain table's pattern: 240 pieces
//                                                of 6 minutes, each with a copy of the whole lists

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "outside/hevra/hevra.h"
#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/series.h"
#include "tools/hrv-eval/spectra.h"

namespace {

const hrveval::Series& day()
{
    static const hrveval::Series series = [] {
        for (const hrveval::SeriesPlan& plan : hrveval::StandardPlans())
            if (plan.Name == "day-night 24h")
                return hrveval::BuildSeries(plan);
        return hrveval::Series {};
    }();
    return series;
}

void WholeStudy(benchmark::State& state)
{
    const hrveval::Series& series = day();
    const _vrs_init_struct p = hrveval::SeriesParams(series, StandardRanges8);
    _vrs_responce_struct r;
    for (auto _ : state) {
        VRSInit(&p);
        VRSRun();
        benchmark::DoNotOptimize(VRSGetResponce(&r));
    }
    state.counters["beats"] = static_cast<double>(series.Beats.size());
    state.counters["SDNN"] = r.Sdnn;
}
BENCHMARK(WholeStudy)->Unit(benchmark::kMillisecond);

// One whole-study run, then one fresh run per column of 600 over the day, each over the beats of
// its window and the events from its first one on (the caller's slot search included).
void TrendsPattern(benchmark::State& state)
{
    const hrveval::Series& series = day();
    const std::int64_t length = series.Beats.back().Position + 1;
    const int columns = 600;
    std::int64_t sum = 0;
    for (auto _ : state) {
        _vrs_init_struct p = hrveval::SeriesParams(series, StandardRanges8);
        _vrs_responce_struct whole;
        VRSInit(&p);
        VRSRun();
        VRSGetResponce(&whole);
        for (int i = 0; i < columns; ++i) {
            const std::int64_t start = length * i / columns;
            const std::int64_t end = length * (i + 1) / columns - 1;
            const auto byPosition = [](const TComplex& c, std::int64_t s) { return c.Position < s; };
            const auto first = std::lower_bound(series.Beats.begin(), series.Beats.end(), start, byPosition);
            const auto last = std::lower_bound(first, series.Beats.end(), end + 1, byPosition);
            const auto event = std::lower_bound(series.Events.begin(), series.Events.end(), start,
                [](const TViolate& v, std::int64_t s) { return v.Start < s; });
            p.Complexes = series.BeatPointers.data() + (first - series.Beats.begin());
            p.ComplexCount = static_cast<std::int32_t>(last - first);
            p.Events = series.EventPointers.data() + (event - series.Events.begin());
            p.EventCount = static_cast<std::int32_t>(series.Events.end() - event);
            _vrs_responce_struct r;
            VRSInit(&p);
            VRSRun();
            VRSGetResponce(&r);
            sum += r.Sdnn;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["columns"] = columns;
}
BENCHMARK(TrendsPattern)->Unit(benchmark::kMillisecond);

// The beat index of the first beat at or after `position`.
int slotOf(const hrveval::Series& series, std::int64_t position)
{
    return static_cast<int>(std::lower_bound(series.Beats.begin(), series.Beats.end(), position,
                                [](const TComplex& c, std::int64_t p) { return c.Position < p; })
        - series.Beats.begin());
}

// Both spectra of one fragment as the spectral sub-page asks them, with `points` densities each.
double bothSpectra(int first, int last, int points)
{
    double sum = 0;
    for (const int kind : { VrsBurgKind, VrsFourierKind }) {
        const int answer = kind == VrsBurgKind ? GetBergSpectrum(first, last, 0) : GetFFTSpectrum(first, last, 0);
        if (answer != 0)
            continue;
        _vrs_spectra_report r;
        GetSpectralParams(kind, &r);
        sum += r.Total;
        for (int i = 0; i < points; ++i)
            sum += GetAmpByFreq(kind, 0.001 * i);
        DestroySpectrum(kind);
    }
    return sum;
}

void Spectra5Min(benchmark::State& state)
{
    const hrveval::Series& series = day();
    const _vrs_spectr_init_struct setup = hrveval::SpectrumSetup(series);
    InitSpectrAnalyzer(&setup, {}, 0);
    const int first = slotOf(series, 12 * 3600 * 250);
    const int last = slotOf(series, (12 * 3600 + 300) * 250) - 1;
    for (auto _ : state) {
        GetStationarity(first, last, 0);
        benchmark::DoNotOptimize(bothSpectra(first, last, 400));
        // A new fragment each time, as after a new selection.
        GetStationarity(first + 1, last, 0);
    }
    DestroyRRs();
    state.counters["beats"] = last - first + 1;
}
BENCHMARK(Spectra5Min)->Unit(benchmark::kMillisecond);

void Spectra24h(benchmark::State& state)
{
    const hrveval::Series& series = day();
    const _vrs_spectr_init_struct setup = hrveval::SpectrumSetup(series);
    const int last = static_cast<int>(series.Beats.size()) - 1;
    for (auto _ : state) {
        InitSpectrAnalyzer(&setup, {}, 0);
        GetStationarity(0, last, 0);
        benchmark::DoNotOptimize(bothSpectra(0, last, 400));
        DestroyRRs();
    }
    state.counters["beats"] = last + 1;
}
BENCHMARK(Spectra24h)->Unit(benchmark::kMillisecond);

void FrequencyTable(benchmark::State& state)
{
    const hrveval::Series& series = day();
    const _vrs_spectr_init_struct setup = hrveval::SpectrumSetup(series);
    const std::int64_t piece = 90000; // 6 minutes
    int analysed = 0;
    for (auto _ : state) {
        analysed = 0;
        for (int i = 0; i < 240; ++i) {
            InitSpectrAnalyzer(&setup, {}, 0);
            const int first = slotOf(series, i * piece);
            const int last = slotOf(series, (i + 1) * piece) - 1;
            if (first < last && GetStationarity(first, last, 0) >= 0 && GetFFTSpectrum(first, last, 0) == 0) {
                _vrs_spectra_report r;
                GetSpectralParams(VrsFourierKind, &r);
                ++analysed;
            }
            DestroySpectrum(VrsFourierKind);
        }
        DestroyRRs();
    }
    state.counters["analysed"] = analysed;
}
BENCHMARK(FrequencyTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
