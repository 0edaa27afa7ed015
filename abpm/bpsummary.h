#pragma once

#include <array>
#include <string>

#include "abpm/bpanalysis.h"
#include "core/datetime.h"

// The main blood-pressure results of a study over its analysis window, as the conclusion page's
// summary and the main results page print them: how many measurements were taken and how many
// are valid, and the day and night statistics of the systolic, mean and diastolic pressure and
// of the pulse. Computed once here for every form that shows them. Qt-free.
struct TBpSummary
{
    int Total = 0; // measurements in the window, any status
    int Performed = 0; // of them performed (TBpAnalysis::IsPerformed)
    int Valid = 0; // of them valid
    TDateTime DayStart = 0; // time of day
    TDateTime NightStart = 0;

    struct Period
    {
        TBpCommons Systolic;
        TBpCommons Mean; // the mean arterial pressure
        TBpCommons Diastolic;
        TBpCommons Pulse;
    };
    std::array<Period, 2> Periods; // 0 day, 1 night

    // "80 (из 80)": the performed measurements of all taken.
    std::string PerformedText() const;
    // "78 (97%)": the valid ones and their whole share of the performed (0 % without any).
    std::string ValidText() const;
    // "07:00:00 - 23:00:00" for the day (period 0), the other way round for the night.
    std::string PeriodHoursText(int period) const;
};

TBpSummary BpSummary(const TBpAnalysis& pressure);

// A statistics value with one decimal ("136,3"), or "—" when it could not be computed.
std::string BpValueText(const TBpValue& value);
