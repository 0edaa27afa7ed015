#pragma once

#include <array>

#include "formats/quantpicture.h"
#include "reports/forms/stqt/quantreportmodel.h"
#include "reports/forms/stqt/quantsamplereport.h"

// "Примеры динамики формы QRS-T": every etalon + quantum pair picked on the ST page, its picture
// beside a table of heart rate, ST shift, ST slope and ST dynamics per lead, and its note; three
// pairs a page. The texts come from MakeQuantPairPrint, the pictures from the ST library.
class TQuantReport : public TQuantSampleReport
{
public:
    explicit TQuantReport(const TReportEnvironment& environment);

    // The ST pictures are never drawn faster than this (0.1 mm/s).
    static constexpr int SpeedLimit = 500;

    gui::ReportLabel* EPosLabel = nullptr;
    gui::ReportLabel* QPosLabel = nullptr;
    gui::ReportLabel* EHrtLabel = nullptr;
    gui::ReportLabel* QHrtLabel = nullptr;
    std::array<gui::ReportLabel*, 3> EOffsLabels {}; // leads 1-3 (X, Y, Z)
    std::array<gui::ReportLabel*, 3> QOffsLabels {};
    std::array<gui::ReportLabel*, 3> EAngleLabels {};
    std::array<gui::ReportLabel*, 3> QAngleLabels {};
    std::array<gui::ReportLabel*, 3> DynLabels {};
    gui::ReportShape* FillShape1 = nullptr;
    gui::ReportShape* FillShape2 = nullptr;

    // The pictures of the pair printing now (the form's, overwritten for every pair).
    TQuantPicture EtalonPicture;
    TQuantPicture QuantPicture;

protected:
    int Speed() const override;
    const std::vector<TQuantPair>& Pairs(const TResearch& study) const override;
    void FillItem(const TResearch& study, const TQuantPair& pair) override;
};
