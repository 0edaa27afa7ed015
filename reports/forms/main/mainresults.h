#pragma once

#include <cstdint>
#include <string>

#include "core/datetime.h"

class TComplexList;
class TViolateLists;
struct TTimeBase;
struct THeartRateSettings;

// The rules of the main results page that do not depend on the page's layout: shares, the study's
// type line, the counts of the rhythm events and of the paced beats, and the day and night heart
// rates with the circadian index. Qt-free; the page's form prints what they answer.

// The share of `count` among `complexes`: p = count x 100 / complexes (0 without complexes);
// " (" + round-half-up(p) + "%)" when p > 0.9, else " (<1%)".
std::string PercentText(std::int64_t count, std::int64_t complexes);

// The integer share of the pacing lines: q = count x 100 / reference (integer division, 0 for a
// zero reference); " (<1%)" when q <= 0, else " (" + q + "%)".
std::string WholePercentText(std::int64_t count, std::int64_t reference);

// "Регистрация ЭКГ в " + the lead count in words (unless the 12-lead bit 0x4 is set) + the
// lead-system phrase of the first set bit of 0x1, 0x2, 0x1000, then the 12-lead bit; plural from
// two leads on. Empty without ECG bits (0xF00F); the blood-pressure bits are not considered.
std::string StudyTypeText(std::uint32_t kind, int leads);

// What the rhythm events of a study count for one column (ventricular or supraventricular).
struct TArrhythmiaCounts
{
    int Events = 0; // singles, couplets and runs
    std::int64_t Complexes = 0; // the beats in them
    int Singles = 0;
    int Couplets = 0;
    int Runs = 0;
    std::int64_t RunComplexes = 0;
    int Bigeminy = 0;
    int Trigeminy = 0;
    int Quadrigeminy = 0; // types 271 and 272
    std::int64_t LongestRun = 0; // beats of the longest run; 0 without runs
    std::int32_t LongestRunMiddle = 0; // its middle sample
    std::int32_t LongestRunRate = 0; // its heart rate
};

struct TEventCounts
{
    TArrhythmiaCounts Ventricular; // types 256-260 and 271
    TArrhythmiaCounts Supraventricular; // types 261-265 and 272
    int Pauses = 0; // type 266
    std::int64_t LongestPause = 0; // samples; 0 without pauses
    std::int32_t LongestPauseMiddle = 0;
};

// One visit of every event of the single, group and tachycardia/bradycardia lists. A run's beats
// are found from its start forward and from its end backward, sample by sample; a run without a
// beat counts as a run only. A pause is the distance between the beats around it, or its own
// span when one of them is missing. A longest run or pause wins only when strictly longer.
TEventCounts CountEvents(const TViolateLists& events, const TComplexList& beats, const THeartRateSettings& rate);

// The paced beats (class 'P') by their spikes: both halves set dual-chamber, only the atrial
// (second) half atrial, only the ventricular (first) half ventricular.
struct TPacedCounts
{
    std::int64_t Total = 0;
    std::int64_t Atrial = 0;
    std::int64_t Ventricular = 0;
    std::int64_t Dual = 0;
};
TPacedCounts CountPaced(const TComplexList& beats);

// The day and night mean heart rates of a study with distinct sleep times: the day
// DailyWindowHeartRate(sleep start, sleep end), the night DailyWindowHeartRate(sleep end, sleep
// start) (the window's end comes first). 0 where there is no rate.
struct TDayNightRates
{
    std::int32_t Day = 0;
    std::int32_t Night = 0;
};
TDayNightRates DayNightRates(const TComplexList& beats, const TTimeBase& study, const THeartRateSettings& rate,
    TDateTime sleepStart, TDateTime sleepEnd);

// The circadian index of day and night rates: "%1.2f (" of day / night, then (day - night) x 100
// / night (integer division) + "%)", or "<1%)" when that is 0 while the rates differ; empty when
// either rate is 0 (each form has its own text for a missing value).
std::string CircadianIndexText(std::int32_t day, std::int32_t night);
