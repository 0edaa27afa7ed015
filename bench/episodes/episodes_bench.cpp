// The episodes page over a synthetic 24-hour three-lead recording (about 100,000 beats) with an
// extrasystole event and an episode at every ventricular beat (argument 0) or at every tenth beat
// (argument 10): the page's Update after a study was opened (sort, refresh against the events and
// heart-rate extremes, grid, statistics, strip), one repaint of a screenful of 36 thumbnails, and
// a click in the statistics table. Offscreen.
//
//   taskset -c 3 episodes_bench

#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "pages/episodes/episframe.h"
#include "render/small/smallview.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/recognize.h"

namespace {

// Events and episodes at every ventricular beat (every = 0) or at every n-th beat, one in seven
// included in the report.
int fill(int every)
{
    TRecognize& results = *benchday::TheResearchDay().Study->Results;
    results.Violates.Single.clear();
    results.Episodes.Items.clear();
    for (std::int32_t i = 0; i < results.Complexes.Count(); ++i) {
        const TComplex& beat = *results.Complexes[i];
        if (every == 0 ? beat.Class != 'V' : i % every != 0)
            continue;
        results.Violates.Single.push_back(
            TViolate { beat.Position - 12, beat.Position + 14, formats::ViolateVentricularExtrasystole });
        results.Episodes.Items.push_back(TEpisode { beat.Position + 1, formats::ViolateVentricularExtrasystole, {},
            static_cast<std::uint8_t>(i % 7 == 0 ? 1 : 0) });
    }
    return static_cast<int>(results.Episodes.Items.size());
}

TEpisFrame& page()
{
    static TEpisFrame* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        d.Study->Loaded = true;
        d.Settings.VioCols = 6;
        auto* frame = new TEpisFrame(d.Context());
        frame->StudyTimeBase = [&d] { return d.Study->TimeBase(); };
        benchgrid::ShowSixRows(*frame, *frame->EpisGrid);
        return frame;
    }();
    return *made;
}

void BM_EpisodesPageUpdate(benchmark::State& state)
{
    TEpisFrame& frame = page();
    fill(static_cast<int>(state.range(0)));
    for (auto _ : state)
        frame.Update();
    state.counters["episodes"] = frame.Model().Count();
}
BENCHMARK(BM_EpisodesPageUpdate)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_EpisodesRepaintScreenful(benchmark::State& state)
{
    TEpisFrame& frame = page();
    fill(0);
    frame.Update();
    TThumbGridView& grid = *frame.EpisGrid;
    grid.ResetTo(frame.Model().Count() / 2);
    benchgrid::RepaintVisibleCells(state, grid, [&frame] { return frame.EpisThumb()->PaintCount(); });
}
BENCHMARK(BM_EpisodesRepaintScreenful)->Unit(benchmark::kMillisecond);

void BM_EpisodesStatisticsClick(benchmark::State& state)
{
    TEpisFrame& frame = page();
    fill(static_cast<int>(state.range(0)));
    frame.Update();
    for (auto _ : state)
        frame.StatGridMouseDown(1);
    state.counters["episodes"] = frame.Model().Count();
}
BENCHMARK(BM_EpisodesStatisticsClick)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
