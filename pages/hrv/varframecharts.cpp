// What the charts of the variability page share: the bar hints under the pointer.

#include <QPoint>

#include "gui/chart.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "pages/hrv/varcharts.h"
#include "pages/hrv/vardistrib.h"
#include "pages/hrv/varframe.h"

void TVarFrame::ChartsMouseMove(gui::TChartWidget* widget, const QPoint& at)
{
    QString hint;
    const gui::TChart& chart = widget->Chart();
    if (widget == VkrmChart || widget == PercChart) {
        // The criterion bars stand behind the variation's: the hint is the variation's.
        const gui::TChartSeries& series = chart.Series(widget == VkrmChart ? 1 : 0);
        const int bar = VarChartBarAt(chart, series, at.x());
        if (bar >= 0)
            hint = QString::fromStdString(
                TVarDistributions::ShortSegBarHint(m_profile, bar, series.Value(bar).Y, widget == PercChart));
    } else if (widget == RaspredChart || widget == DiffChart) {
        const int bar = VarChartBarAt(chart, chart.Series(0), at.x());
        hint = QString::fromStdString(
            m_distrib.BarHint(widget == RaspredChart ? TDistribKind::RR : TDistribKind::Diff, bar));
    }
    if (hint != widget->Hint())
        widget->SetHint(hint);
}
