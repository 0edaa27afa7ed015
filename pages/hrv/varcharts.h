#pragma once

#include <optional>

#include <QRect>
#include <QString>

class TColorTable;
namespace gui {
class TChart;
class TChartCanvas;
class TChartSeries;
} // namespace gui

// What the bar and point charts of the variability page share: their frame and axes, their
// colours, the title box drawn over the plot, the bar under the pointer and the left axis' maximum.

// A chart of the page: no margins, flat, labels of the left axis upright, the bottom axis
// automatic, the right axis carrying only its caption; the title is the box's text.
void SetUpVarChart(gui::TChart& chart, const QString& title, const QString& rightCaption);

// Background and walls colour-table entry 0, label fonts and the right caption entry 2, the axes'
// lines and grids and the walls' pens entry 1, the bottom ticks entry 0.
void ApplyVarChartColors(gui::TChart& chart, const TColorTable& colors);

// The title box at the top left of the plot (20 pixels in on a three-dimensional chart): the
// title's first line in entry 2 on the tooltip colour, outlined in entry 1. Nothing without a
// title. The canvas' pen and brush are restored.
void DrawVarChartTitle(const gui::TChart& chart, gui::TChartCanvas& canvas, const QRect& plot, const TColorTable& colors);

// The bar of `series` whose centre is nearest to x, when that is closer than `reachPercent` of a
// bar's width; -1 otherwise.
int VarChartBarAt(const gui::TChart& chart, const gui::TChartSeries& series, int x, int reachPercent = 100);

// The left axis from 0: up to a fixed maximum (the values' 4 % headroom) or automatic.
void LimitVarChartAxis(gui::TChart& chart, std::optional<double> maximum);
