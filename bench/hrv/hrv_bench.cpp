// The variability library over a 24-hour beat list from the evaluation's series (a day-night
// rhythm with RR modulation and ectopic beats, about 100,000 beats), through its entries as the
// program calls them.
//
//   hrv_bench                                    every benchmark
//   hrv_bench --benchmark_filter=WholeStudy      one whole-study run
//   hrv_bench --benchmark_filter=TrendsPattern   one whole-study run and 600 interval runs

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "outside/hevra/hevra.h"
#include "tools/hrv-eval/definitions.h"
#include "tools/hrv-eval/series.h"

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

} // namespace

BENCHMARK_MAIN();
