#pragma once

#include "reports/rootreport.h"
#include "reports/trendreportmodel.h"
#include "study/research/timebase.h"

namespace gui {
class ReportImage;
} // namespace gui

// "Тренды ЧСС и нарушений ритма": the heart rate and the counts of the rhythm events per averaging
// interval, seven trends to a page, an hour scale under each page of them. A thin form over
// TTrendReportModel and the trend-page mechanics (trendpages.h); the pictures are TTrendPrint's.
class TTrendReport : public TRootReport
{
public:
    explicit TTrendReport(const TReportEnvironment& environment);

    gui::ReportBand* TitleBand = nullptr;
    gui::ReportBand* DataBand = nullptr;
    gui::ReportBand* ScaleBand = nullptr;
    gui::ReportLabel* MeanLabel = nullptr;
    gui::ReportImage* TrendImage = nullptr;
    gui::ReportImage* ScaleImage = nullptr;

    double FreeHeight = 0; // native units

    void QuickRepBeforePrint(bool& printReport);
    void QuickRepStartPage();
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void ScaleBandBeforePrint();

    const TTrendReportModel& Model() const { return m_model; }

private:
    TTrendReportModel m_model;
    TTimeBase m_time; // of the pictures, for the pass
};
