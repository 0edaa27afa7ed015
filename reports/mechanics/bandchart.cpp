/*
 * Gives a chart its one series, then adds a component to the report band and points it at that
 * chart.
 */
#include "reports/mechanics/bandchart.h"

#include "gui/report/reportcomponents.h"
#include "gui/report/reportform.h"

gui::ReportChart& AddBandChart(gui::ReportBand& band, gui::TChart& chart)
{
    gui::ReportChart& image = band.Add<gui::ReportChart>();
    image.SetChart(chart);
    return image;
}

void TBandChart::Build(gui::ReportBand& band, gui::TSeriesKind kind)
{
    Series = &Chart.AddSeries(kind);
    Image = &AddBandChart(band, Chart);
}
