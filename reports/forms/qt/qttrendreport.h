#pragma once

#include "reports/forms/stqt/analysistrendform.h"
#include "reports/forms/stqt/analysistrendmodel.h"

// "Тренды характеристик интервала QT": the heart rate and the QT-interval measures that the report
// option QtTrendKind chooses, each per averaging interval, also without quanta.
class TQtTrendReport : public TAnalysisTrendForm
{
public:
    explicit TQtTrendReport(const TReportEnvironment& environment);

    const TQtTrendReportModel& Model() const { return m_model; }

protected:
    void BuildModel(const TResearch& study) override;
    TAnalysisTrendModel& TrendModel() override { return m_model; }
    const TAnalysisTrendModel& TrendModel() const override { return m_model; }

private:
    TQtTrendReportModel m_model;
};
