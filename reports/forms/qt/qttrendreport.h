#pragma once

#include "reports/forms/stqt/analysistrendform.h"
#include "reports/forms/stqt/analysistrendmodel.h"

// "Тренды характеристик интервала QT": the heart rate and the QT-interval measures that the report
// option QtTrendKind chooses, each per averaging interval, also without quanta.
class TQtTrendReport : public TAnalysisTrendForm<TQtTrendReportModel>
{
public:
    explicit TQtTrendReport(const TReportEnvironment& environment);

protected:
    void BuildModel(const TResearch& study) override;
};
