// The violations page over a synthetic 24-hour three-lead recording (about 100,000 beats) with
// 20,000 rhythm events spread over the day and over every violation kind: one pass of
// BuildKindLists with the hourly table (the target is 50 ms), the page's Update after a study was
// opened, its whole Rebuild after a correction (kind lists, hourly table and trends at one-minute
// and automatic averaging; the target is 100 ms), one repaint of a screenful of 36 thumbnails and
// one repaint of the trend rows. Offscreen.
//
//   taskset -c 3 vioframe_bench

#include <cstdint>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>

#include "bench/gridrepaint.h"
#include "widgets/controls/tabbedset.h"
#include "bench/researchday.h"
#include "widgets/pagepieces/thumbgridview.h"
#include "pages/violations/vioframe.h"
#include "pages/violations/viotrendpage.h"
#include "pages/violations/viokinds.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/small/smallview.h"
#include "study/recognize/recognize.h"

namespace {

constexpr std::int32_t kEvents = 20'000;

// kEvents events, kind after kind, each one spanning a beat and the next, one in three kinds'
// worth at the extrasystoles; every list in start order.
TResearch& study()
{
    static TResearch* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        d.Study->Loaded = true;
        TRecognize& results = *d.Study->Results;
        const TComplexList& beats = results.Complexes;
        TViolateLists& v = results.Violates;
        const std::int32_t step = beats.Count() / kEvents;
        for (std::int32_t j = 0; j < kEvents; ++j) {
            const TComplex& beat = *beats[j * step];
            const TComplex& next = *beats[j * step + 1];
            const int kind = j % 3 == 0 ? 0 : j % vio::kKindCount;
            const int type = vio::KindToType(kind);
            const TViolate event { beat.Position - 12, next.Position + 14, static_cast<std::int16_t>(type) };
            v.List(TViolateLists::ListForType(type))->push_back(event);
        }
        return d.Study.get();
    }();
    return *made;
}

TVioFrame& page()
{
    static TVioFrame* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        d.Settings.VioCols = 6;
        auto* frame = new TVioFrame(d.Context(&study()));
        benchgrid::ShowSixRows(*frame, *frame->VioGrid);
        return frame;
    }();
    return *made;
}

void BM_BuildKindLists(benchmark::State& state)
{
    TVioModel model(study());
    for (auto _ : state)
        model.BuildKindLists();
    int listed = 0;
    for (int kind = 0; kind < vio::kKindCount; ++kind)
        listed += model.KindCount(kind);
    state.counters["complexes"] = study().Results->Complexes.Count();
    state.counters["events"] = listed;
    state.counters["hours"] = model.Hours().RowCount() - 1;
}
BENCHMARK(BM_BuildKindLists)->Unit(benchmark::kMillisecond);

void BM_VioPageUpdate(benchmark::State& state)
{
    TVioFrame& frame = page();
    frame.SetActive(true);
    for (auto _ : state)
        frame.Update();
    state.counters["extrasystoles"] = frame.Model().Count();
}
BENCHMARK(BM_VioPageUpdate)->Unit(benchmark::kMillisecond);

// The page's Rebuild as the main window calls it after a correction, at the averaging of the
// argument (0 one minute, 2 automatic).
void BM_VioPageRebuild(benchmark::State& state)
{
    TVioFrame& frame = page();
    frame.SetActive(true);
    {
        const QSignalBlocker silent(frame.TrendTab().Params.MeanCombo);
        frame.TrendTab().Params.MeanCombo->setCurrentIndex(static_cast<int>(state.range(0)));
    }
    frame.Update();
    for (auto _ : state)
        frame.Rebuild();
    state.counters["points"] = frame.Trends().PointCount();
    state.counters["rows"] = frame.TrendTab().TrendGrid->RowCount() - 1;
}
BENCHMARK(BM_VioPageRebuild)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// One repaint of the trend rows in view (every row drawn by the one trend painter).
void BM_VioTrendRowsRepaint(benchmark::State& state)
{
    TVioFrame& frame = page();
    frame.SetActive(true);
    frame.Tabset->SetTabIndex(2);
    frame.TabsetChange();
    frame.Update();
    frame.Tabset->SetTabIndex(2);
    frame.TabsetChange();
    QApplication::processEvents();
    for (auto _ : state)
        frame.TrendTab().TrendGrid->viewport()->repaint();
    state.counters["rows"] = frame.TrendTab().TrendGrid->RowCount() - 1;
    frame.Tabset->SetTabIndex(0);
    frame.TabsetChange();
}
BENCHMARK(BM_VioTrendRowsRepaint)->Unit(benchmark::kMillisecond);

void BM_VioRepaintScreenful(benchmark::State& state)
{
    TVioFrame& frame = page();
    frame.SetActive(true);
    frame.Update();
    benchgrid::RepaintVisibleCells(state, *frame.VioGrid, [&frame] { return frame.EventThumb()->PaintCount(); });
}
BENCHMARK(BM_VioRepaintScreenful)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
