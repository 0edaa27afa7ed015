#pragma once

#include "reports/forms/stqt/analysistrendform.h"
#include "reports/forms/stqt/analysistrendmodel.h"

// "Тренды динамики сегмента ST": the heart rate and, for each lead up to the third, the ST shift
// and the ST slope per averaging interval; a trend without data is left out.
class TStReport : public TAnalysisTrendForm
{
public:
    explicit TStReport(const TReportEnvironment& environment);

    const TStReportModel& Model() const { return m_model; }

protected:
    void BuildModel(const TResearch& study) override;
    TAnalysisTrendModel& TrendModel() override { return m_model; }
    const TAnalysisTrendModel& TrendModel() const override { return m_model; }

private:
    TStReportModel m_model;
};
