#pragma once

#include "reports/engine/rootreport.h"
#include "study/research/research.h"

namespace reporttest {

// What the forms of a report read, over `study` (null: a report with no study); everything else
// as the program's.
inline TReportEnvironment EnvironmentOver(TReportRunState& run, const TReportOptions& options, const TResearch* study)
{
    TReportEnvironment e;
    e.Run = &run;
    e.Options = &options;
    e.Study = study;
    return e;
}

} // namespace reporttest
