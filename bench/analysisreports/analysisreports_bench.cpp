// The rhythmogram report (TRhythmReport) with one fragment over the whole synthetic 24-hour
// recording of bench/researchday.h (about 100,000 beats): cut into strips and prepared, every
// strip's picture drawn, at 300 dpi. It must stay under 1 s on one core.
//
//   taskset -c 3 analysisreports_bench

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/dayreport.h"
#include "bench/researchday.h"
#include "gui/report/pagestore.h"
#include "reports/forms/hrv/rhythmreport.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "bench/offscreenmain.h"

namespace {

void RhythmFragmentOfADay(benchmark::State& state)
{
    TResearch& study = *benchday::TheResearchDay().Study;
    const std::int32_t beats = study.Results->Complexes.Count();
    benchday::DayReport report(benchday::TheResearchDay());
    TRhythmReport form(report.Environment);
    int pages = 0;
    for (auto _ : state) {
        gui::PageStore store;
        report.Run.CurrentPage = 0;
        form.Prepare(300, store);
        pages = store.PageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["beats"] = beats;
    state.counters["pages"] = pages;
    study.Report->Rhythm.ClearItems();
}

} // namespace

BENCHMARK(RhythmFragmentOfADay)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}
