// The models of the time-domain variability report (TLegacyReportModel: the NN trend, the three
// periods, their bars and the six criteria runs) and of the short-segment variation report
// (TVkrmReportModel: three periods and one run per hour) over the synthetic 24-hour three-lead
// recording of bench/trendday.h (about 100,000 beats), the linked variability library included.
// Each pass must stay under 0.5 s on one core.
//
//   taskset -c 3 vrsreports_bench

#include <benchmark/benchmark.h>

#include "bench/trendday.h"
#include "foundation/profile.h"
#include "reports/forms/hrv/legacyreportmodel.h"
#include "reports/forms/hrv/vkrmreportmodel.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

void LegacyReportPass(benchmark::State& state)
{
    const TResearch& study = benchday::TrendDay();
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    TLegacyReportModel model(LinkedVrsLibrary());
    for (auto _ : state) {
        model.Build(study, profile);
        benchmark::DoNotOptimize(model.Cells()[0][0].data());
    }
    state.counters["beats"] = study.Results->Complexes.Count();
}

void VkrmReportPass(benchmark::State& state)
{
    const TResearch& study = benchday::TrendDay();
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    TVkrmReportModel model(LinkedVrsLibrary());
    for (auto _ : state) {
        model.Build(study, profile);
        benchmark::DoNotOptimize(model.HourRows().data());
    }
    state.counters["beats"] = study.Results->Complexes.Count();
    state.counters["hours"] = static_cast<double>(model.HourRows().size());
}

} // namespace

BENCHMARK(LegacyReportPass)->Unit(benchmark::kMillisecond);
BENCHMARK(VkrmReportPass)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
