/*
 * Gives the trend form its title and builds its model from the study, current profile, environment
 * and settings; the environment's Vrs must be set.
 */
#include "reports/forms/qt/qttrendreport.h"

#include "foundation/appsettings.h"
#include "foundation/profile.h"

TQtTrendReport::TQtTrendReport(const TReportEnvironment& environment)
    : TAnalysisTrendForm(environment, QStringLiteral("Тренды характеристик интервала QT"))
{
}

void TQtTrendReport::BuildModel(const TResearch& study)
{
    m_model.Build(study, Profiles().CurrentProfile, *Environment().Vrs, Environment().Options->QtTrendKind,
        Settings().RepHrtTrend);
}
