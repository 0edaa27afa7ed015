#pragma once

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "reports/engine/rootreport.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace reporttest {

// Names the program's preferences, profile and linked variability library in `e` wherever the test
// has not named its own.
inline void NameProgramParts(TReportEnvironment& e)
{
    if (e.Settings == nullptr)
        e.Settings = &AppSettings();
    if (e.Defaults == nullptr)
        e.Defaults = &Defaults();
    if (e.Vrs == nullptr)
        e.Vrs = &LinkedVrsLibrary();
}

// What the forms of a report read, over `study` (null: a report with no study); everything else
// as the program's.
inline TReportEnvironment EnvironmentOver(TReportRunState& run, const TReportOptions& options, const TResearch* study)
{
    TReportEnvironment e;
    e.Run = &run;
    e.Options = &options;
    e.Study = study;
    NameProgramParts(e);
    return e;
}

} // namespace reporttest
