#pragma once

#include "reports/mechanics/trendpageform.h"
#include "reports/forms/rhythm/trendreportmodel.h"

// "Тренды ЧСС и нарушений ритма": the heart rate and the counts of the rhythm events per averaging
// interval, seven trends to a page, an hour scale under each page of them. A thin form over
// TTrendReportModel and the trend-page mechanics (trendpages.h); the pictures are TTrendPrint's.
class TTrendReport : public TTrendPageForm
{
public:
    explicit TTrendReport(const TReportEnvironment& environment);

    const TTrendReportModel& Model() const { return m_model; }

protected:
    void BuildModel(const TResearch& study) override;
    const TTrendPageAveraging& Averaging() const override { return m_model.Averaging(); }
    TTrendPageLines& Lines() override { return m_model.Lines(); }
    TTrendPageLine Line(int trend) const override;

private:
    TTrendReportModel m_model;
};
