#pragma once

#include "gui/chart.h"

namespace gui {
class ReportBand;
class ReportChart;
} // namespace gui

// A component of `band` that draws `chart`, which must outlive the form's passes.
gui::ReportChart& AddBandChart(gui::ReportBand& band, gui::TChart& chart);

// A chart a form prints in one of its bands: the chart the form fills for each item, the one
// series it fills, and the band's component that draws the chart where the form places it.
struct TBandChart
{
    gui::TChart Chart;
    gui::TChartSeries* Series = nullptr;
    gui::ReportChart* Image = nullptr;

    // Gives the chart its series of `kind` and puts its component into `band`.
    void Build(gui::ReportBand& band, gui::TSeriesKind kind);
};
