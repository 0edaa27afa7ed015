#pragma once

#include <cstdint>
#include <optional>

#include "core/datetime.h"

class IVrsLibrary;
class TVariabilityRun;
struct TAnalysisSpan;
struct TVrsRangeTable;

// The daily periods of the variability analysis and the criteria of reduced variability asked
// over them, shared by the HRV page and the variability reports.

// Times of day of the daily periods.
inline constexpr TDateTime NightBegin = 1.0 / 24; // 01:00
inline constexpr TDateTime NightEnd = 5.0 / 24; // 05:00
inline constexpr TDateTime MorningBegin = 8.0 / 24; // 08:00
inline constexpr TDateTime MorningEnd = 12.0 / 24; // 12:00

// The name the reports and the HRV page give daily period 0 (the whole recording), 1 (the night
// hours) or 2 (the morning hours); empty for any other number.
const char* DailyPeriodName(int period);

// The periods as the library's criteria codes number them.
inline constexpr int CriteriaNight = 1;
inline constexpr int CriteriaMorning = 2;
inline constexpr int CriteriaWholeRecording = 3;

// The library's criterion code: the range count in the high word, the period (1 night, 2 morning,
// 3 whole recording) in the low one.
long CriteriaCode(std::int32_t rangeCount, int period);

// The criteria met that the library answers: a signed byte, of which only a positive count counts.
int CriteriaMet(int answer);

// The criteria one span meets with one standard split: a new analysis of the span with the split's
// ranges, then VRSGetCriterium(CriteriaCode(the split's count, period)). -1 when they cannot be
// judged: the library answers none, or the span's NN intervals are too few to stand for it
// (VrsTooFewNn), so that whatever the library counted would judge a handful of beats.
int CriteriaOfSplit(
    TVariabilityRun& run, IVrsLibrary& library, const TAnalysisSpan& span, const TVrsRangeTable& table, int period);

// Two criteria, each asked with both standard splits.
inline constexpr int CriteriaPerPeriod = 4;

// The criteria a period's span meets with both standard splits, out of CriteriaPerPeriod; none
// when they cannot be judged: the span holds no beat, or either split cannot be judged.
std::optional<int> PeriodCriteria(TVariabilityRun& run, IVrsLibrary& library, const TAnalysisSpan& span, int period);

// What the criteria of a period read when they could not be judged.
inline constexpr const char* CriteriaNotJudged = "не оценено";
