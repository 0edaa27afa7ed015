#pragma once

#include "reports/mechanics/bandchart.h"
#include "reports/mechanics/itemforms.h"
#include "reports/forms/hrv/vrsrrsmodel.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportMemo;
} // namespace gui

// "Примеры распределения интервалов RR": every RR distribution picked on the HRV page, its
// histogram (Raspred) beside its scatter or chaosgram (Scatter), the note under them.
// The numbers come from MakeVrsDiagramPrint; the items are the study's, fitted to the pages by
// TItemPageFit.
class TVrsRRsReport : public THeadedForm
{
public:
    explicit TVrsRRsReport(const TReportEnvironment& environment);

    TBandChart Raspred;
    TBandChart Scatter;
    gui::ReportMemo* NoteMemo = nullptr;

    void PreparePass() override;
    void DataBandBeforePrint();
    // The histogram's bottom-axis labels: the value in ms at the middle of the bin.
    void RaspredChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text) const;
    // The boxed title at the top left and period at the top right of either chart, drawn over the
    // series once they are drawn.
    void ChartsBeforeDrawSeries(gui::TChartCanvas& canvas, const QRect& plot, bool histogram) const;
    // A chaosgram's points joined in their order.
    void ScatterSeriesBeforeDrawValues(gui::TChartCanvas& canvas) const;

    // The diagram printing now.
    const TVrsDiagramPrint& Print() const { return m_print; }
    const TItemPageFit& Fit() const { return m_fit; }

private:
    const TVrsDiagram* itemAt(int line) const;
    double noteHeight(const TVrsDiagram& item) const;
    void fillCharts(const TVrsDiagram& item);

    TVrsDiagramPrint m_print;
    std::int32_t m_kind = 0;
    TItemPageFit m_fit;
    double m_chartHeight = 0;
};
