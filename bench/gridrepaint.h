#pragma once

// What the benchmarks of the thumbnail grids share: one repaint of the grid's visible cells per
// iteration, with the rows shown and the thumbnails each repaint cost, and a main that runs them
// offscreen.

#include <cstdint>
#include <functional>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/offscreenmain.h"
#include "widgets/pagepieces/thumbgridview.h"

namespace benchgrid {

// `paints` answers how many thumbnails the grid's painter has painted so far.
inline void RepaintVisibleCells(benchmark::State& state, TThumbGridView& grid, const std::function<int()>& paints)
{
    QImage target(grid.viewport()->size(), QImage::Format_RGB32);
    const int before = paints();
    std::int64_t frames = 0;
    for (auto _ : state) {
        QPainter painter(&target);
        grid.viewport()->render(&painter);
        ++frames;
    }
    state.counters["rows"] = grid.VisibleRows();
    state.counters["thumbnails"] = static_cast<double>(paints() - before) / static_cast<double>(frames);
}

// Initializes and shows the page `frame` 1226 wide and as tall as six whole rows of thumbnails in
// its `grid` need.
template <class Frame> void ShowSixRows(Frame& frame, const TThumbGridView& grid)
{
    frame.Initialize();
    frame.resize(1226, 500);
    frame.show();
    frame.RestoreLayout();
    for (int height = 400; height < 1400 && grid.VisibleRows() < 6; ++height)
        frame.resize(frame.width(), height);
}

inline int RunOffscreen(int argc, char** argv)
{
    return benchday::RunOffscreen<QApplication>(argc, argv);
}

} // namespace benchgrid
