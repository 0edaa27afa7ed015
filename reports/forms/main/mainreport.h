#pragma once

#include <utility>
#include <vector>

#include "reports/forms/main/mainreportmodel.h"
#include "reports/engine/rootreport.h"

namespace gui {
class ReportMemo;
}

// The main results page: patient, ECG results, pacing, blood-pressure results, the physician's
// conclusion and the signatures. A thin form: its texts and band decisions come from MainReportTexts, its conclusion
// lines and signature block from conclusiontext.h, all measured at the pass's resolution.
class TMainReport : public TRootReport
{
public:
    explicit TMainReport(const TReportEnvironment& environment);

    bool DisableFirstPageInReport = false; // the preference of that name

    gui::ReportBand* TitleBand = nullptr;
    gui::ReportBand* EcgBand = nullptr;
    gui::ReportBand* PaceBand = nullptr;
    gui::ReportBand* BpBand = nullptr;
    gui::ReportBand* NoteBand = nullptr;
    gui::ReportBand* AddonBand = nullptr;
    gui::ReportBand* SignBand = nullptr;
    gui::ReportMemo* NoteMemo = nullptr;
    gui::ReportMemo* DoctorMemo = nullptr;
    gui::ReportMemo* AddonMemo = nullptr;
    gui::ReportMemo* SignMemo = nullptr;
    gui::ReportLabel* WhatLabel = nullptr;
    gui::ReportShape* BorderShape = nullptr;

    void PreparePass() override;
    void QuickRepStartPage() override;
    void PatientBandBeforePrint();
    void EcgBandBeforePrint();
    void PaceBandBeforePrint();
    void BpBandBeforePrint();
    void NoteBandBeforePrint();
    void SignBandBeforePrint(bool& print);
    // Moves the rows under the runs' detail lines 12 design pixels down, or back.
    void ShiftAllorhythmiaRows(bool shift);
    // Fills a memo with the signature block for a memo `width` device pixels wide.
    void FillSignatures(gui::ReportMemo& memo, double width);

private:
    gui::ReportLabel& value(gui::ReportBand& band, double left, double top, double width = 0);
    QFont memoFont(const gui::ReportMemo& memo) const;

    TMainReportTexts m_texts;
    QStringList m_lines; // the conclusion cut at this pass
    struct Label
    {
        gui::ReportLabel* Label;
        const std::string TMainReportTexts::*Text;
    };
    std::vector<Label> m_patientLabels;
    std::vector<Label> m_ecgLabels;
    std::vector<std::pair<gui::ReportComponent*, double>> m_shifted; // design tops of the lower rows
    gui::ReportLabel* m_hrateTitle = nullptr;
    gui::ReportLabel* m_hrateLabel = nullptr;
    std::vector<gui::ReportComponent*> m_circadian;
    gui::ReportLabel* m_columnLabels[2][9] = {};
    gui::ReportLabel* m_paceCount = nullptr;
    std::vector<gui::ReportComponent*> m_paceDetails;
    gui::ReportLabel* m_paceDetailLabels[3] = {};
    gui::ReportLabel* m_paceType = nullptr;
    gui::ReportLabel* m_bpPerformed = nullptr;
    gui::ReportLabel* m_bpValid = nullptr;
    gui::ReportLabel* m_bpPeriodTitles[2] = {};
    gui::ReportLabel* m_bpMeans[2][4] = {};
};
