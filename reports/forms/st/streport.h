#pragma once

#include "reports/forms/stqt/analysistrendform.h"
#include "reports/forms/stqt/analysistrendmodel.h"

// "Тренды динамики сегмента ST": the heart rate and, for each lead up to the third, the ST shift
// and the ST slope per averaging interval; a trend without data is left out.
class TStReport : public TAnalysisTrendForm<TStReportModel>
{
public:
    explicit TStReport(const TReportEnvironment& environment);

protected:
    void BuildModel(const TResearch& study) override;
};
