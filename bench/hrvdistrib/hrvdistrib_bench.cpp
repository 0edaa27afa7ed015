// The HRV page's distribution sub-pages over a synthetic 24-hour three-lead recording (about
// 100,000 beats): the RR histogram with its scatter cloud and the box figures, the dRR histogram
// with its cloud (NN counts from the library and counted here), and a bar-count change, which
// keeps the clouds. The variability library answers at once, so the figures are the page's own.
// Each full build should stay well under 50 ms.
//
//   taskset -c 3 hrvdistrib_bench

#include <benchmark/benchmark.h>

#include "bench/instantvrs.h"
#include "bench/researchday.h"
#include "pages/hrv/vardistrib.h"
#include "pages/hrv/varperiods.h"
#include "study/recognize/recognize.h"

namespace {

struct DistribDay
{
    TResearch& Study = *benchday::TheResearchDay().Study;
    benchday::TInstantVrsLibrary Library;
    TVarPeriods Periods { Study };
    TVarDistributions Model { Study, benchday::TheResearchDay().Defaults.CurrentProfile, Library, Periods };
};

void Counters(benchmark::State& state, const DistribDay& day, TDistribKind kind)
{
    state.counters["beats"] = day.Study.Results->Complexes.Count();
    state.counters["points"] = day.Model.Cloud(kind).Count();
}

void BM_RRDistribution(benchmark::State& state)
{
    DistribDay day;
    for (auto _ : state) {
        day.Model.BuildRRDistribution(false);
        benchmark::DoNotOptimize(day.Model.Histogram(TDistribKind::RR).Bars.data());
    }
    Counters(state, day, TDistribKind::RR);
}
BENCHMARK(BM_RRDistribution)->Unit(benchmark::kMillisecond);

void BM_DiffDistribution(benchmark::State& state)
{
    DistribDay day;
    day.Model.OnlyNN = state.range(0) != 0;
    for (auto _ : state) {
        day.Model.BuildDiffDistribution(false);
        benchmark::DoNotOptimize(day.Model.Histogram(TDistribKind::Diff).Bars.data());
    }
    Counters(state, day, TDistribKind::Diff);
}
BENCHMARK(BM_DiffDistribution)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Changing the number of bins rebuilds the bars only.
void BM_RRBarsOnly(benchmark::State& state)
{
    DistribDay day;
    day.Model.BuildRRDistribution(false);
    int bins = 10;
    for (auto _ : state) {
        day.Model.HystoEdit = bins;
        bins = bins == 10 ? 50 : 10;
        day.Model.HystoEditChange(4);
        benchmark::DoNotOptimize(day.Model.Histogram(TDistribKind::RR).Bars.data());
    }
    Counters(state, day, TDistribKind::RR);
}
BENCHMARK(BM_RRBarsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
