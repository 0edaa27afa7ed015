#pragma once

#include <array>

#include "reports/mechanics/episodetableform.h"
#include "reports/mechanics/episodetablemodel.h"

// "Таблица эпизодов значимой динамики интервала QT": the included QT episodes, then the long-QT
// and short-QT thresholds and the time of the prolongation and the shortening episodes with
// their share of the study.
class TQtEpisReport : public TEpisodeTableForm
{
public:
    explicit TQtEpisReport(const TReportEnvironment& environment);

    gui::ReportLabel* LongLabel = nullptr;
    gui::ReportLabel* ShortLabel = nullptr;

    const TQtEpisReportModel& Model() const { return m_model; }

protected:
    int BuildRows(const TResearch& study) override;
    void FillRow(int row) override;
    double FillStatistics() override;

private:
    TQtEpisReportModel m_model;
    std::array<TStatLine, 2> m_sumLines;
};
