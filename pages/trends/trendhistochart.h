#pragma once

#include <QPoint>
#include <QString>

#include "foundation/colortable.h"

class TTrendHistogram;
namespace gui {
class TChart;
class TChartCanvas;
}

// The trends page's histogram drawn by the chart layer: one bar series (value marks on the
// tip-coloured background), the left axis in percent with turned labels, the bottom axis labelled
// with the middles of the ranges while the bars are laid out, the right axis's title naming the
// units, and two overlays drawn before the bars: "Неприменимо" for a kind without a histogram and
// the chart's title in a box. The histogram is not owned and must outlive the chart's hooks.
namespace trendchart {

// The chart's fixed set-up and hooks over `histogram`; the colours from `colors`.
void SetUp(gui::TChart& chart, const TTrendHistogram& histogram, const TColorTable& colors);
// Colour-scheme entries 0 (back, walls, ticks), 1 (axis lines, grids, wall pens), 2 (label and
// title fonts) and 33 (the bars).
void ApplyColors(gui::TChart& chart, const TColorTable& colors);
// The bars and titles of the histogram as built; marks shown as `marks`, and without them the
// left axis reaches 4 % above the highest bar.
void Show(gui::TChart& chart, const TTrendHistogram& histogram, bool marks);
// Marks shown or hidden; hidden marks leave the left axis 4 % above the highest bar.
void SetMarks(gui::TChart& chart, bool marks);

// Which distance from a bar's middle counts, as the hint, the popup's enabling and the double
// click need it: below the bar width, at most half of it, below half of it.
enum class TReach
{
    Hint,
    Enable,
    Pick,
};
// The bar under a point of the last layout; -1 when none is near enough.
int BarAt(const gui::TChart& chart, const QPoint& at, TReach reach);

// The overlays (exposed for tests of the title's shortening): the first line of the title cut
// with "…" until it is narrower than the plot's width - 12.
QString FitTitle(const gui::TChartCanvas& canvas, const QString& title, int plotWidth);

} // namespace trendchart
