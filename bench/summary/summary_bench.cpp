// The study summary of the conclusion page over a synthetic 24-hour three-lead recording (about
// 100,000 beats) with an extrasystole event at every ventricular beat, a ventricular run and a
// pause every 500 beats, and a bigeminy episode every 2,000: the summary's Rebuild (one walk over
// the beats and one over the events, the whole, day and night heart rates and the extremes), and
// the page's Rebuild, which also repaints the grid. Offscreen.
//
//   taskset -c 3 summary_bench

#include <cstdint>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "foundation/settings.h"
#include "pages/conclusion/conclframe.h"
#include "pages/conclusion/summarygrid.h"
#include "study/recognize/recognize.h"

namespace {

TResearch& study()
{
    static TResearch* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        TResearch& s = *d.Study;
        s.Loaded = true;
        s.SleepStart = s.StartTime + 14.0 / 24.0; // 23:00
        s.SleepEnd = s.StartTime + 22.0 / 24.0; // 07:00
        TRecognize& results = *s.Results;
        results.Violates.Single.clear();
        results.Violates.Group.clear();
        for (std::int32_t i = 1; i + 1 < results.Complexes.Count(); ++i) {
            const TComplex& beat = *results.Complexes[i];
            if (beat.Class == 'V')
                results.Violates.Single.push_back(
                    TViolate { beat.Position - 12, beat.Position + 14, formats::ViolateVentricularExtrasystole });
            if (i % 500 == 0) {
                const TComplex& next = *results.Complexes[i + 1];
                results.Violates.Single.push_back(
                    TViolate { beat.Position - 12, next.Position + 14, formats::ViolateVentricularRun });
                results.Violates.Single.push_back(
                    TViolate { beat.Position + 100, next.Position - 20, formats::ViolatePause });
            }
            if (i % 2000 == 0)
                results.Violates.Group.push_back(
                    TViolate { beat.Position, beat.Position + 2500, formats::ViolateVentricularBigeminy });
        }
        return &s;
    }();
    return *made;
}

void BM_SummaryRebuild(benchmark::State& state)
{
    TResearch& s = study();
    TSummaryGrid grid;
    grid.BuildSummaryLayout(s, true);
    for (auto _ : state) {
        grid.Rebuild(s);
        benchmark::DoNotOptimize(grid.Text(1, 1));
    }
    state.counters["beats"] = s.Results->Complexes.Count();
    state.counters["events"] = static_cast<double>(s.Results->Violates.Single.size());
}
BENCHMARK(BM_SummaryRebuild)->Unit(benchmark::kMillisecond);

void BM_NotePageRebuild(benchmark::State& state)
{
    TResearch& s = study();
    benchday::ResearchDay& d = benchday::TheResearchDay();
    d.Store->storeInSection("Preference", [&d] { return d.Store->writeBool("InfoPanel", true); });
    TNoteFrame frame(d.Context(&s));
    frame.Initialize();
    frame.resize(1226, 500);
    frame.show();
    frame.RestoreLayout();
    frame.Update();
    for (auto _ : state) {
        frame.Rebuild();
        frame.repaint();
    }
}
BENCHMARK(BM_NotePageRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
