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

#include "bench/researchday.h"
#include "dialogs/compviewwnd.h"
#include "pages/common/thumbgridview.h"

namespace {

void BM_RepaintScreenfulOfThumbnails(benchmark::State& state)
{
    benchday::ResearchDay& d = benchday::TheResearchDay();
    d.Settings.CompCols = 6;
    TReviewContext context;
    context.Settings = &d.Settings;
    context.Store = d.Store.get();
    context.OwnerWidth = 1226;
    context.Screen = QSize(1920, 1080);
    TCompViewWnd wnd(*d.Study, nullptr, context);
    for (std::int32_t i = 0; i < d.Study->Results->Complexes.Count(); ++i)
        wnd.Complexes.push_back(d.Study->Results->Complexes[i]->Position);
    wnd.TargetPosition = wnd.Complexes[wnd.Complexes.size() / 2];
    wnd.show();
    // Six whole rows of thumbnails in the grid.
    for (int height = 300; height < 1200 && wnd.Grid->VisibleRows() < 6; ++height)
        wnd.resize(wnd.width(), height);
    QImage target(wnd.Grid->viewport()->size(), QImage::Format_RGB32);
    const int before = wnd.Painter().PaintCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        QPainter painter(&target);
        wnd.Grid->viewport()->render(&painter);
        ++frames;
    }
    state.counters["rows"] = wnd.Grid->VisibleRows();
    state.counters["thumbnails"]
        = static_cast<double>(wnd.Painter().PaintCount() - before) / static_cast<double>(frames);
    state.counters["complexes"] = static_cast<double>(wnd.Complexes.size());
}
BENCHMARK(BM_RepaintScreenfulOfThumbnails)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
