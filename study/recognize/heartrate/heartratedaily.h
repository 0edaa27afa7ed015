#pragma once

#include <cstdint>

#include "core/datetime.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/signal/timebase.h"

// Heart rates over daily periods of a recording (the night hours, the day hours): a window that
// recurs every day between two times of day, clipped to the beats of the recording. Times are
// date-times of the study's time base; the study is given as its time-base record.

// A whole day number plus the time of day of `timeOfDay` (its fraction of a day, the sign
// dropped), as a date-time.
TDateTime DayPlusTime(std::int32_t day, TDateTime timeOfDay);

// Iterates over the daily windows from the time of day `startTime` to the time of day `endTime`
// (over midnight when the start is later than the end; only their times of day count). `day`
// starts at 0; each call gives the window of that day in `from` and `to` (samples, both -1 when
// the window holds no part of the recording) and advances `day`, or sets it back to 0 after the
// window in which the recording ends. With `openAtFirstBeat` the first window may be the one that
// began the day before and is still open at the first beat; without it (the RR-distribution
// report) the first window is the one that begins on the first beat's day, or the next day's when
// that one has closed before the first beat. Windows are clipped to the first beat's start and
// the last beat's end. Loop: call, use [from, to] when from >= 0, until day is 0 again. No beats:
// day 0, from = to = -1. The beat list must be sorted.
void NextDailyWindow(const TComplexList& beats, const TTimeBase& study, std::int32_t& from, std::int32_t& to,
    std::int32_t& day, TDateTime endTime, TDateTime startTime, bool openAtFirstBeat = true);

// The duration-weighted mean of MeanHeartRate over the daily windows (windows without a rate are
// left out); 0 when none has one. The day of a study is DailyWindowHeartRate(sleep start, sleep
// end), the night DailyWindowHeartRate(sleep end, sleep start): the end comes first.
std::int32_t DailyWindowHeartRate(const TComplexList& beats, const TTimeBase& study, const THeartRateSettings& settings,
    TDateTime endTime, TDateTime startTime);

// FindHrExtremes over every daily window: the lowest non-zero minimum and the highest maximum
// with their positions, the first found on ties; rates 0 and positions -1 when none is found.
THrExtremes FindHrExtremesInPeriods(const TComplexList& beats, const TTimeBase& study,
    const THeartRateSettings& settings, TDateTime endTime, TDateTime startTime);
