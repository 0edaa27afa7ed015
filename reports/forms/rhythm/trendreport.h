#pragma once

#include "reports/mechanics/trendpageform.h"
#include "reports/forms/rhythm/trendreportmodel.h"

// "Тренды ЧСС и нарушений ритма": the heart rate and the counts of the rhythm events per averaging
// interval, seven trends to a page, an hour scale under each page of them. A thin form over
// TTrendReportModel and the trend-page mechanics (trendpages.h); the pictures are TTrendPrint's.
class TTrendReport : public TTrendModelForm<TTrendReportModel>
{
public:
    explicit TTrendReport(const TReportEnvironment& environment);

protected:
    void BuildModel(const TResearch& study) override;
    TTrendPageLine Line(int trend) const override;
};
