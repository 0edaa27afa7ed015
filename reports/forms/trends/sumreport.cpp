/*
 * Feeds the trend page form from the model: BuildModel passes it the study, profile, ticked trends
 * and settings, and Line wraps one built kind for printing.
 */
#include "reports/forms/trends/sumreport.h"

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/hrv/vrslibrary.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

TSumReport::TSumReport(const TReportEnvironment& environment)
    : TTrendModelForm(environment, QStringLiteral("Сравнительный анализ трендов"))
    , m_vrs(*environment.Vrs)
{
}

void TSumReport::BuildModel(const TResearch& study)
{
    m_model.Build(study, Profiles().CurrentProfile, study.Report->Sum, Settings().RepHrtTrend, m_vrs);
}

TTrendPageLine TSumReport::Line(int kind) const
{
    TTrendPageLine line;
    // Points into the model, so the line must not outlive it.
    line.Series = &m_model.Series(kind);
    line.LabelDivisor = m_model.LabelDivisor();
    line.LabelStep = SumReportLabelStep(kind);
    line.Left = SumReportKindName(kind);
    line.Right = m_model.Caption(kind);
    return line;
}
