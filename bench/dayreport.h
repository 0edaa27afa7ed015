#pragma once

// The report state of the benchmarks of the report forms over the synthetic day of
// bench/researchday.h: its study, with one rhythmogram fragment over the whole day, and its
// settings.

#include <cstdint>

#include "bench/researchday.h"
#include "reports/engine/reportoptions.h"
#include "reports/engine/reportrunstate.h"
#include "reports/engine/rootreport.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"

namespace benchday {

struct DayReport
{
    TReportRunState Run;
    TReportOptions Options;
    TReportEnvironment Environment;

    explicit DayReport(ResearchDay& day)
    {
        TResearch& study = *day.Study;
        study.Report->Rhythm.ClearItems();
        study.Report->Rhythm.AddItem(TRhythmSite { 0, study.Results->Complexes.Count() - 1, "Весь день" });
        Environment.Run = &Run;
        Environment.Options = &Options;
        Environment.Study = &study;
        Environment.Settings = &day.Settings;
        Environment.Defaults = &day.Defaults;
        Environment.Vrs = &LinkedVrsLibrary();
    }
};

} // namespace benchday
