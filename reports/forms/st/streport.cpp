/*
 * Builds the ST trend model under the current profile, leaving line layout and page printing to
 * its bases.
 */
#include "reports/forms/st/streport.h"

#include "foundation/profile.h"

TStReport::TStReport(const TReportEnvironment& environment)
    : TAnalysisTrendForm(environment, QStringLiteral("Тренды динамики сегмента ST"))
{
}

void TStReport::BuildModel(const TResearch& study)
{
    m_model.Build(study, Profiles().CurrentProfile, *Environment().Vrs);
}
