// The comparative trends report's model (TSumReportModel) with all 55 kinds ticked over the
// synthetic 24-hour three-lead recording of bench/trendday.h (about 100,000 beats, 12,500 ST and
// 12,500 QT quanta, blood pressure every 15 minutes): one preparation pass fills every line at the
// report's averaging (473 columns), the linked variability library included (one whole-study run
// and one run per column). It must stay under 1 s on one core.
//
//   taskset -c 3 sumreport_bench

#include <benchmark/benchmark.h>

#include "bench/trendday.h"
#include "foundation/profile.h"
#include "render/trend/trendpicture.h"
#include "reports/forms/trends/sumreportmodel.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

void SumReportPass(benchmark::State& state)
{
    const TResearch& study = benchday::TrendDay();
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    TSumReportModel model;
    for (auto _ : state) {
        model.Build(study, profile, study.Report->Sum, true, LinkedVrsLibrary());
        benchmark::DoNotOptimize(model.Series(22).Values.data());
    }
    state.counters["lines"] = static_cast<double>(model.Lines().Lines().size());
    state.counters["columns"] = model.Averaging().PointCount;
    state.counters["beats"] = study.Results->Complexes.Count();
    state.counters["st"] = study.Results->StQuants.Count();
    state.counters["qt"] = study.Results->QtQuants.Count();
}

} // namespace

BENCHMARK(SumReportPass)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
