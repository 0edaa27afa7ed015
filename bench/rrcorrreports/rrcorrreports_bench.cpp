// One RR distribution of the RR-distribution report (windows, the two passes over the beats, bins
// and scatter points) over the whole synthetic 24-hour recording of bench/trendday.h (about
// 100,000 beats), plain and differential and over the night windows, and one correlation item of
// the ST and QT correlation reports over its 12,500 quanta (two passes, point set, statistics,
// texts). Targets on one core: the distribution under 50 ms, the correlation item under 20 ms.
//
//   taskset -c 3 rrcorrreports_bench

#include <benchmark/benchmark.h>

#include "bench/trendday.h"
#include "core/datetime.h"
#include "reports/forms/stqt/corrreportmodel.h"
#include "reports/forms/hrv/vrsrrsmodel.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

void RrDistribution(benchmark::State& state)
{
    const TResearch& study = benchday::TrendDay();
    TVrsDiagram diagram;
    diagram.Kind = static_cast<std::int32_t>(state.range(0));
    diagram.Begin = core::EncodeTime(1, 0, 0, 0);
    diagram.End = core::EncodeTime(5, 0, 0, 0);
    state.counters["beats"] = study.Results->Complexes.Count();
    for (auto _ : state) {
        const TVrsDiagramPrint print = vrsrrs::MakeVrsDiagramPrint(study, diagram);
        benchmark::DoNotOptimize(print.Points.data());
    }
}
// Whole study plain, whole study differential, night hours NN only.
BENCHMARK(RrDistribution)->Arg(0)->Arg(16)->Arg(33)->Unit(benchmark::kMillisecond);

void CorrelationItem(benchmark::State& state)
{
    const TResearch& study = benchday::TrendDay();
    const auto page = state.range(0) == 0 ? TCorrPage::St : TCorrPage::Qt;
    const TQtDiagram item { static_cast<std::int32_t>(state.range(1)), static_cast<std::int32_t>(state.range(2)), "" };
    state.counters["quanta"] = page == TCorrPage::St ? study.Results->StQuants.Count() : study.Results->QtQuants.Count();
    for (auto _ : state) {
        const TCorrItemPrint print = MakeCorrItemPrint(*study.Results, page, item, 100.0);
        benchmark::DoNotOptimize(print.Values.data());
    }
}
// ST heart rate against the shift of lead 1, ST mean RR against the slope of lead 2, QT RR
// against QTc.
BENCHMARK(CorrelationItem)->Args({ 0, 0, 2 })->Args({ 0, 1, 6 })->Args({ 1, 1, 7 })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
