#pragma once

#include <array>

#include "reports/forms/rhythm/episreportmodel.h"
#include "study/signal/timebase.h"
#include "reports/mechanics/headedform.h"

namespace gui {
class ReportImage;
} // namespace gui

// "Эпизоды нарушений ритма": an ECG strip of every episode left in the report, two side by side in
// each of four rows a page, each captioned with the episode's name and heart rate. A thin form
// over TEpisReportModel; the strips are TEcgPrint's compact strip layout at the preferences
// "VioAmpl" and "VioSpeed".
class TEpisReport : public THeadedForm
{
public:
    explicit TEpisReport(const TReportEnvironment& environment);

    gui::ReportLabel* ScaleLabel = nullptr;
    gui::ReportImage* EcgImage1x = nullptr;
    gui::ReportImage* EcgImage2x = nullptr;
    gui::ReportLabel* KindLabel1x = nullptr;
    gui::ReportLabel* KindLabel2x = nullptr;
    gui::ReportLabel* HrtLabel1x = nullptr;
    gui::ReportLabel* HrtLabel2x = nullptr;

    double FreeHeight = 0; // native units

    void QuickRepBeforePrint(bool& printReport) override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();

    const TEpisReportModel& Model() const { return m_model; }

private:
    struct Side
    {
        gui::ReportImage* Image;
        gui::ReportLabel* Kind;
        gui::ReportLabel* Hrate;
    };
    std::array<Side, 2> sides() const;

    TEpisReportModel m_model;
    TTimeBase m_time;
};
