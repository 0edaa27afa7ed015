/*
 * Connects the rhythm trend model to the shared trend-page form: BuildModel passes it the study,
 * profile, selection and heart-rate preference, and Line returns one trend's series and captions.
 */
#include "reports/forms/rhythm/trendreport.h"

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

TTrendReport::TTrendReport(const TReportEnvironment& environment)
    : TTrendModelForm(environment, QStringLiteral("Тренды ЧСС и нарушений ритма"))
{
}

void TTrendReport::BuildModel(const TResearch& study)
{
    m_model.Build(
        study, Profiles().CurrentProfile, *Environment().Vrs, study.Report->Trend.Selection(), Settings().RepHrtTrend);
}

TTrendPageLine TTrendReport::Line(int trend) const
{
    TTrendPageLine line;
    // Points into m_model, so the line must not outlive it.
    line.Series = &m_model.Series(trend);
    line.Left = TrendReportName(trend);
    line.Right = m_model.Caption(trend);
    return line;
}
