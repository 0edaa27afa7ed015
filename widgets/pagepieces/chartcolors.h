#pragma once

#include "foundation/colortable.h"

namespace gui {
class TChart;
} // namespace gui

// The colours the analysis pages' charts take from the colour table: the background on the chart
// and its walls, the lines on the walls, axes and grids (the bottom axis' ticks hidden in the
// background), and the text of the left and bottom labels and of the right axis' title.
void ApplyPageChartColors(gui::TChart& chart, TColor back, TColor lines, TColor text);
