#pragma once

#include <cstdint>

#include "platform/core/datetime.h"

// Conversions between sample indexes (250 per second from the study's start) and date-times of one
// study, as the program's time base does them for the current study, here for a study given by
// its start and its ECG sample count.
struct TSampleClock
{
    TDateTime Start = 0; // the study's start
    std::int32_t SampleCount = 0; // samples of the study's ECG
    bool HasEcg = true; // without an ECG no index is limited by SampleCount

    // The start plus n x 4 ms; the start itself for n < 0.
    TDateTime SampleToDateTime(std::int32_t n) const;

    // The samples from the start to t, both taken to the millisecond, truncated toward zero; never
    // negative and, with an ECG, never beyond SampleCount - 1. A time that does not convert gives 0
    // (or the last index when it lies after the start).
    std::int32_t DateTimeToSample(TDateTime t) const;
};
