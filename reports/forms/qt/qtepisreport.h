#pragma once

#include <array>

#include "reports/mechanics/episodetableform.h"
#include "reports/mechanics/episodetablemodel.h"

// "Таблица эпизодов значимой динамики интервала QT": the included QT episodes, then the long-QT
// and short-QT thresholds and the time of the prolongation and the shortening episodes with
// their share of the study.
class TQtEpisReport : public TEpisodeModelForm<TQtEpisReportModel>
{
public:
    explicit TQtEpisReport(const TReportEnvironment& environment);

protected:
    std::vector<const std::string*> Cells(const TRow& r) const override
    {
        return { &r.Type, &r.Start, &r.Length, &r.ExtPos, &r.Hrt, &r.QT, &r.QTc };
    }
    double FillStatistics() override;

private:
    std::array<TStatLine, 2> m_sumLines;
};
