#pragma once

#include <array>

#include "reports/mechanics/episodetableform.h"
#include "reports/mechanics/episodetablemodel.h"

// "Таблица эпизодов значимой динамики сегмента ST": the included ST episodes, then the etalon
// with its shift and slope per lead, the thresholds, the time of each episode type and the
// ischaemic load.
class TIshemReport : public TEpisodeModelForm<TIshemReportModel>
{
public:
    explicit TIshemReport(const TReportEnvironment& environment);

    gui::ReportLabel* EtalonLabel = nullptr;
    gui::ReportLabel* IshemiaIndexLabel = nullptr;

protected:
    std::vector<const std::string*> Cells(const TRow& r) const override
    {
        return { &r.Type, &r.Lead, &r.Start, &r.Length, &r.MaxPos, &r.MaxVal, &r.Note };
    }
    double FillStatistics() override;

private:
    std::array<TStatLine, 6> m_leadLines; // shift 1-3, slope 1-3
    std::array<TStatLine, TIshemReportModel::TypeCount> m_durationLines;
    TStatLine m_indexLine;
};
