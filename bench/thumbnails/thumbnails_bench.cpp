// The complex review window over a synthetic 24-hour three-lead recording (about 100,000 beats):
// one repaint of a screenful of 36 thumbnails (six columns, six rows), each drawn by re-centring
// the window's one strip painter, against the 16 ms of a frame. Runs offscreen.
//
//   taskset -c 3 thumbnails_bench

#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/gridrepaint.h"
#include "bench/researchday.h"
#include "dialogs/analysis/compviewwnd.h"
#include "widgets/pagepieces/thumbgridview.h"

namespace {

void BM_RepaintScreenfulOfThumbnails(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    d.Settings.CompCols = 6;
    TReviewPlace place;
    place.OwnerWidth = 1226;
    place.Screen = QSize(1920, 1080);
    TCompViewWnd wnd(d.Context(), nullptr, place);
    for (std::int32_t i = 0; i < d.Study->Results->Complexes.Count(); ++i)
        wnd.Complexes.push_back(d.Study->Results->Complexes[i]->Position);
    wnd.TargetPosition = wnd.Complexes[wnd.Complexes.size() / 2];
    wnd.show();
    // Six whole rows of thumbnails in the grid.
    for (int height = 300; height < 1200 && wnd.Grid->VisibleRows() < 6; ++height)
        wnd.resize(wnd.width(), height);
    benchgrid::RepaintVisibleCells(state, *wnd.Grid, [&wnd] { return wnd.Painter().PaintCount(); });
    state.counters["complexes"] = static_cast<double>(wnd.Complexes.size());
}
BENCHMARK(BM_RepaintScreenfulOfThumbnails)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchgrid::RunOffscreen(argc, argv);
}
