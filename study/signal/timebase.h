#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "formats/signalview.h"

// The study's time base: every position in a study is a sample index, 250 samples a second
// (4 ms a sample) from the study's start. These functions convert between sample indexes and
// date-times of one study, give its length in samples, and format and parse durations.
//
// They take the study's time-base record as an argument instead of reaching a current study, so
// several studies can be converted side by side; the study fills the record from its fields.

// One study as the time base sees it.
struct TTimeBase
{
    TDateTime Start = 0; // the study's start date-time
    TDateTime End = 0; // the study's end date-time (read only by blood-pressure studies without ECG)
    std::uint32_t Kind = 0; // the study-kind flags
    std::int32_t SampleCount = 0; // samples of the study's signal
    std::int32_t BpCount = 0; // blood-pressure measurements

    // An ECG study has any of the kind bits 0xF00F, a blood-pressure study any of 0xF0.
    bool HasEcg() const { return (Kind & 0xF00Fu) != 0; }
    bool HasBp() const { return (Kind & 0xF0u) != 0; }
};

// The start plus n x 4 ms; the start itself for n < 0.
TDateTime SampleToDateTime(const TTimeBase& study, std::int32_t n);

// The samples from the start to t, both taken to the millisecond, truncated toward zero. Never
// negative; for an ECG study never beyond SampleCount - 1, otherwise never beyond the largest
// 32-bit index. A time that does not convert (not finite, outside the calendar) gives 0, or the
// last index when it lies after the start.
std::int32_t DateTimeToSample(const TTimeBase& study, TDateTime t);

// The study's length in samples; `study` null means no current study.
// No study, or a study with neither ECG nor blood pressure: 21,599,750 (one second short of 24 h).
// ECG study: SampleCount. Blood-pressure study without ECG: the whole seconds between start and
// end (truncated) times 250, limited to the largest multiple of 250 that fits 32 bits.
std::int32_t GetStudyLength(const TTimeBase* study);

// The length a study's files are written with. Like GetStudyLength, but 0 without a study or for
// a study with neither ECG nor blood pressure; a blood-pressure study without ECG takes the whole
// seconds s between start and end, plus 60 when it holds exactly one measurement, plus 1 when
// s mod 60 is 59, times 250.
std::int32_t GetRecordedLength(const TTimeBase* study);

// "%2d:%2.2d:%2.2d" of hours, minutes and seconds; hours are not wrapped at 24 (93,750 gives
// " 0:06:15", 27,000,000 gives "30:00:00"). A negative count is shown as 0.
std::string SamplesToTimeText(std::int32_t n);

// Hours, minutes and seconds of a text such as "01:30" or "2-05-10": the first three tokens
// between runs of " :.,/-", each the decimal number at its start (missing or without digits: 0).
// Minutes and seconds are not limited to 59 ("1:75" gives 2,025,000). The result is limited to the
// 32-bit range instead of wrapping.
std::int32_t TimeTextToSamples(std::string_view text);
