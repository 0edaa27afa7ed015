// The HRV page's period code over a synthetic 24-hour three-lead recording (about 100,000 beats)
// with an extrasystole event at every ventricular beat: the walk of the whole study's span and of
// the nights and mornings through the variability bridge, the NN trend over 600 pixels, and the
// time-domain table of the whole study (walk, heart rates, extremes, day and night, trend), the
// hourly ВКРМ table and the time-domain summary table at its finest step. The variability library
// answers at once, so the figures are the page's own.
//
//   taskset -c 3 hrvspans_bench

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/instantvrs.h"
#include "bench/researchday.h"
#include "pages/hrv/hourlytable.h"
#include "pages/hrv/legacyview.h"
#include "pages/hrv/summarytables.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"

namespace {

using benchday::TInstantVrsLibrary;

TResearch& Day()
{
    static TResearch* made = [] {
        TResearch& s = *benchday::TheResearchDay().Study;
        s.Loaded = true;
        s.SetSleepStart(core::EncodeTime(23, 0, 0, 0));
        s.SetSleepEnd(core::EncodeTime(7, 0, 0, 0));
        benchday::MarkVentricularEvents(*s.Results);
        return &s;
    }();
    return *made;
}

void BM_SpanWalk(benchmark::State& state, TVarPeriod row)
{
    TResearch& study = Day();
    TInstantVrsLibrary library;
    TVarPeriods periods(study);
    periods.ChooseRow(row);
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    int spans = 0;
    for (auto _ : state) {
        TVariabilityRun run(library, *study.Results, profile);
        _vrs_responce_struct response {};
        TAnalysisSpan span;
        spans = 0;
        do {
            periods.NextAnalysisSpan(span);
            spans += run.RunPeriodSpan(span, response) ? 1 : 0;
        } while (span.MoreSpans != 0);
        benchmark::DoNotOptimize(response);
    }
    state.counters["spans"] = spans;
    state.counters["beats"] = study.Results->Complexes.Count();
}

BENCHMARK_CAPTURE(BM_SpanWalk, WholeStudy, vpWholeStudy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanWalk, Nights, vpNight)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanWalk, Mornings, vpMorning)->Unit(benchmark::kMillisecond);

void BM_NnTrend600(benchmark::State& state)
{
    TResearch& study = Day();
    const TTimeBase base = study.TimeBase();
    const std::int32_t length = GetStudyLength(&base);
    const TProfileV27& profile = benchday::TheResearchDay().Defaults.CurrentProfile;
    for (auto _ : state) {
        const TNnTrend trend = ComputeNnTrend(study.Results->Complexes, study.Results->Violates.Single,
            study.Results->Violates.BaseRhythms, profile.MaxPause, length, 600);
        benchmark::DoNotOptimize(trend.Columns.data());
    }
}
BENCHMARK(BM_NnTrend600)->Unit(benchmark::kMillisecond);

void BM_FillLegacyViewWholeStudy(benchmark::State& state)
{
    TResearch& study = Day();
    TInstantVrsLibrary library;
    TVarPeriods periods(study);
    TLegacyView view(study, benchday::TheResearchDay().Defaults.CurrentProfile, library, periods);
    for (auto _ : state) {
        view.FillLegacyView(false, 600);
        benchmark::DoNotOptimize(view.Values().data());
    }
}
BENCHMARK(BM_FillLegacyViewWholeStudy)->Unit(benchmark::kMillisecond);

// A table of the page over the whole study, built anew each iteration.
template <class Table, class Build> void buildTable(benchmark::State& state, Build build)
{
    TResearch& study = Day();
    TInstantVrsLibrary library;
    TVarPeriods periods(study);
    Table table(study, benchday::TheResearchDay().Defaults.CurrentProfile, library, periods);
    for (auto _ : state) {
        build(table);
        benchmark::DoNotOptimize(table.Rows().data());
    }
    state.counters["rows"] = static_cast<double>(table.Rows().size());
}

// Row 1 over the whole study, then one analysis per hour.
void BM_HourlyTableWholeStudy(benchmark::State& state)
{
    buildTable<THourlyTable>(state, [](THourlyTable& table) { table.BuildHourlyTable(false); });
}
BENCHMARK(BM_HourlyTableWholeStudy)->Unit(benchmark::kMillisecond);

// Five-minute pieces of the whole study: a heart rate and an analysis per piece.
void BM_SummaryTimeDomainFinest(benchmark::State& state)
{
    buildTable<TSummaryTables>(
        state, [](TSummaryTables& tables) { tables.BuildSummaryTables(false, skTimeDomain, 4); });
}
BENCHMARK(BM_SummaryTimeDomainFinest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
