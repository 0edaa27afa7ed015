#pragma once

#include "reports/forms/trends/sumreportmodel.h"
#include "reports/mechanics/trendpageform.h"

class IVrsLibrary;

// "Сравнительный анализ трендов": the trends ticked on the trends page that the study has data
// for, on one time axis, seven to a page, an hour scale under each page of them. A thin form over
// TSumReportModel and the trend-page mechanics (trendpages.h); the pictures are TTrendPrint's.
class TSumReport : public TTrendModelForm<TSumReportModel>
{
public:
    // With the linked variability library.
    // The environment's variability library, which must outlive the form.
    explicit TSumReport(const TReportEnvironment& environment);

protected:
    void BuildModel(const TResearch& study) override;
    TTrendPageLine Line(int kind) const override;

private:
    IVrsLibrary& m_vrs;
};
