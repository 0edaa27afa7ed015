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

    double FreeHeight = 0; // native units

    void PreparePass() override;
    void TitleBandBeforePrint();
    void DataBandBeforePrint();

    const TEpisReportModel& Model() const { return m_model; }

private:
    // The strip and its captions of the left and the right episode of a row.
    struct Side
    {
        gui::ReportImage* Image = nullptr;
        gui::ReportLabel* Kind = nullptr;
        gui::ReportLabel* Hrate = nullptr;
    };
    std::array<Side, 2> m_sides;

    TEpisReportModel m_model;
    TTimeBase m_time;
};
