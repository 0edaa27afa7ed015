#pragma once

#include "reports/rootreport.h"
#include "reports/sumreportmodel.h"
#include "study/research/timebase.h"

class IVrsLibrary;

namespace gui {
class ReportImage;
} // namespace gui

// "Сравнительный анализ трендов": the trends ticked on the trends page that the study has data
// for, on one time axis, seven to a page, an hour scale under each page of them. A thin form over
// TSumReportModel and the trend-page mechanics (trendpages.h); the pictures are TTrendPrint's.
class TSumReport : public TRootReport
{
public:
    // With the linked variability library.
    explicit TSumReport(const TReportEnvironment& environment);
    // The library is not owned and must outlive the form.
    TSumReport(const TReportEnvironment& environment, IVrsLibrary& vrs);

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

    const TSumReportModel& Model() const { return m_model; }

private:
    IVrsLibrary& m_vrs;
    TSumReportModel m_model;
    TTimeBase m_time; // of the pictures, for the pass
};
