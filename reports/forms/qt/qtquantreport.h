#pragma once

#include <array>

#include "outside/intervo/intervo.h"
#include "reports/forms/stqt/quantreportmodel.h"
#include "reports/forms/stqt/quantsamplereport.h"

// "Примеры интервалов QT": every QT quantum picked on the QT page, its picture with the marks Q,
// R, J, Tm and T beside a table of its heart rate, RR and QT intervals, and its note; three
// quanta a page. The texts come from MakeQtQuantPrint, the picture from the QT library.
class TQtQuantReport : public TQuantSampleReport
{
public:
    explicit TQtQuantReport(const TReportEnvironment& environment);

    gui::ReportLabel* PosLabel = nullptr;
    // HrtLabel, RRLabel, QTLabel, QTcLabel, JTLabel, JTcLabel, QTmLabel, QTmcLabel, RTmLabel,
    // RTmcLabel in this order.
    std::array<gui::ReportLabel*, 10> ValueLabels {};
    std::array<gui::ReportShape*, 5> FillShapes {};

    // The picture of the quantum printing now (the form's, overwritten for every quantum).
    TQtQuantPicture Picture;

protected:
    int Speed() const override;
    const std::vector<TQuantPair>& Pairs(const TResearch& study) const override;
    void FillItem(const TResearch& study, const TQuantPair& pair) override;
};
