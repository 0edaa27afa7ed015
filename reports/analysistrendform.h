#pragma once

#include "reports/rootreport.h"
#include "study/research/timebase.h"

class TAnalysisTrendModel;

namespace gui {
class ReportImage;
} // namespace gui

// The page family of the ST and QT trend reports: a heading with the form's title and the
// averaging, one trend picture a line, seven a page, and the hour scale under the last trend of
// every page. The form's model says which trends print and fills them; the pictures are
// TTrendPrint's.
class TAnalysisTrendForm : public TRootReport
{
public:
    TAnalysisTrendForm(const TReportEnvironment& environment, const QString& title);

    gui::ReportBand* TitleBand = nullptr;
    gui::ReportBand* DataBand = nullptr;
    gui::ReportBand* ScaleBand = nullptr;
    gui::ReportLabel* WhatLabel = nullptr;
    gui::ReportLabel* MeanLabel = nullptr;
    gui::ReportImage* TrendImage = nullptr;
    gui::ReportImage* ScaleImage = nullptr;

    double FreeHeight = 0; // native units

    void QuickRepBeforePrint(bool& printReport);
    void QuickRepStartPage();
    void TitleBandBeforePrint();
    void DataBandBeforePrint();
    void ScaleBandBeforePrint();

protected:
    // Builds the form's model for the study of this pass.
    virtual void BuildModel(const TResearch& study) = 0;
    virtual TAnalysisTrendModel& TrendModel() = 0;

private:
    TTimeBase m_time; // of the pictures, for the pass
};
