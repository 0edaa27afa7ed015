/*
 * Counts a study's rhythm events and paced beats, derives its day and night heart rates and words
 * shares, the study type and the circadian index. CountEvents walks three event lists and sorts
 * each event by type; extrasystole types go on to countArrhythmia, which asks runBeats for the
 * size of a run, while pauses are measured in place. The functions share no state and work only on
 * their arguments. The percentage texts start with a space because callers append them directly to
 * a number.
 */
#include "reports/forms/main/mainresults.h"

#include <cmath>
#include <vector>

#include "core/format.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/signal/timebase.h"

namespace {

// The beats of a run: the first found from its start forward, the last from its end backward.
std::int64_t runBeats(const TViolate& event, const TComplexList& beats)
{
    // A negative index means that no beat was found at the sample. The result is the distance
    // between two list indexes, so it also covers the beats between them: first 40 and last 43
    // give 4.
    std::int32_t first = -1;
    // The 64-bit counter matters: a 32-bit one would overflow on the step past an End at the
    // type's maximum.
    for (std::int64_t s = event.Start; s <= event.End && first < 0; ++s)
        first = beats.FindComplexIndex(static_cast<std::int32_t>(s));
    if (first < 0)
        return 0;
    std::int32_t last = -1;
    for (std::int64_t s = event.End; s >= event.Start && last < 0; --s)
        last = beats.FindComplexIndex(static_cast<std::int32_t>(s));
    return last < 0 ? 0 : static_cast<std::int64_t>(last) - first + 1;
}

// `kind`: the type's offset from the column's single extrasystole (0 single, 1 couplet, 2 run,
// 3 bigeminy, 4 trigeminy).
void countArrhythmia(TArrhythmiaCounts& column, int kind, const TViolate& event, const TComplexList& beats,
    const THeartRateSettings& rate)
{
    // Singles and couplets add a fixed 1 or 2 beats without consulting the beat list. Bigeminy and
    // trigeminy raise only their own counters, so they enter neither Events nor Complexes.
    switch (kind) {
    case 0: // single
        ++column.Singles;
        ++column.Events;
        ++column.Complexes;
        break;
    case 1: // couplet
        ++column.Couplets;
        ++column.Events;
        column.Complexes += 2;
        break;
    case 2: { // run
        ++column.Runs;
        ++column.Events;
        const std::int64_t n = runBeats(event, beats);
        column.Complexes += n;
        column.RunComplexes += n;
        // The first of equally long runs is kept, and a run of 0 beats cannot replace the initial
        // 0. Length, middle and rate are set together so that they describe the same run.
        if (n > column.LongestRun) {
            column.LongestRun = n;
            // The sum is formed in 64 bits because two late sample numbers can exceed the 32-bit
            // range before halving.
            column.LongestRunMiddle
                = static_cast<std::int32_t>((static_cast<std::int64_t>(event.Start) + event.End) / 2);
            column.LongestRunRate = ViolateHr(event, beats, rate);
        }
        break;
    }
    case 3:
        ++column.Bigeminy;
        break;
    case 4:
        ++column.Trigeminy;
        break;
    default:
        break;
    }
}

} // namespace

// A share of 2.5 rounds to "3%" and one of 0.95 to "1%", while 0.9 itself still gives "<1%". A
// count of 0 would also read "<1%", so callers print their own text for zero.
std::string PercentText(std::int64_t count, std::int64_t complexes)
{
    const double p = complexes != 0 ? static_cast<double>(count) * 100.0 / static_cast<double>(complexes) : 0.0;
    if (p > 0.9) {
        const double whole = std::trunc(p);
        const long long rounded = static_cast<long long>(whole) + (p - whole >= 0.5 ? 1 : 0);
        return " (" + std::to_string(rounded) + "%)";
    }
    return " (<1%)";
}

// Truncates where PercentText rounds: 199 of 1000 gives "19%" here and "20%" there.
std::string WholePercentText(std::int64_t count, std::int64_t reference)
{
    const std::int64_t q = reference != 0 ? count * 100 / reference : 0;
    return q <= 0 ? std::string(" (<1%)") : " (" + std::to_string(q) + "%)";
}

std::string StudyTypeText(std::uint32_t kind, int leads)
{
    if ((kind & 0xF00Fu) == 0)
        return {};
    const bool twelve = (kind & 0x4u) != 0;
    const bool plural = leads >= 2;
    std::string text = "Регистрация ЭКГ в ";
    // Only one to three leads have a word; the bounds check also keeps the index inside the array.
    if (!twelve) {
        static const char* const words[] = { "одном", "двух", "трех" };
        if (leads >= 1 && leads <= 3)
            text += words[leads - 1];
    }
    // The order of the tests decides when several bits are set. These phrases start with a space
    // to follow the number word; the 12-lead phrase has none because no word precedes it.
    if ((kind & 0x1u) != 0)
        text += plural ? " грудных отведениях" : " грудном отведении";
    else if ((kind & 0x2u) != 0)
        text += plural ? " ортогональных отведениях" : " ортогональном отведении";
    else if ((kind & 0x1000u) != 0)
        text += plural ? " отведениях в системе EASI" : " отведении в системе EASI";
    else if (!twelve)
        text += plural ? " отведениях" : " отведении";
    else
        text += "12-ти стандартных отведениях";
    return text;
}

TEventCounts CountEvents(const TViolateLists& events, const TComplexList& beats, const THeartRateSettings& rate)
{
    TEventCounts counts;
    for (const std::vector<TViolate>* list : { &events.Single, &events.Group, &events.TachyBrady }) {
        for (const TViolate& event : *list) {
            using namespace formats;
            // The offset works only while the five types of a column stay consecutive and in the
            // order of countArrhythmia's cases: type 258 minus 256 is 2, a run. Quadrigeminy lies
            // outside that range and is matched separately; types matched by no branch are
            // ignored.
            if (event.Type >= ViolateVentricularExtrasystole && event.Type <= ViolateVentricularTrigeminy) {
                countArrhythmia(counts.Ventricular, event.Type - ViolateVentricularExtrasystole, event, beats, rate);
            } else if (event.Type >= ViolateSupraventricularExtrasystole
                && event.Type <= ViolateSupraventricularTrigeminy) {
                countArrhythmia(
                    counts.Supraventricular, event.Type - ViolateSupraventricularExtrasystole, event, beats, rate);
            } else if (event.Type == ViolateVentricularQuadrigeminy) {
                ++counts.Ventricular.Quadrigeminy;
            } else if (event.Type == ViolateSupraventricularQuadrigeminy) {
                ++counts.Supraventricular.Quadrigeminy;
            } else if (event.Type == ViolatePause) {
                ++counts.Pauses;
                // Looks one sample outside the event on either side. For an event from 5001 to
                // 5599 between beats at 5000 and 5600 the length is 600; with either beat missing
                // it is the event's own 599 samples.
                const std::int32_t before = beats.FindComplexIndex(event.Start - 1);
                const std::int32_t after = beats.FindComplexIndex(event.End + 1);
                const std::int64_t length = before >= 0 && after >= 0
                    ? static_cast<std::int64_t>(beats[after]->Position) - beats[before]->Position
                    : static_cast<std::int64_t>(event.End) - event.Start + 1;
                if (length > counts.LongestPause) {
                    counts.LongestPause = length;
                    counts.LongestPauseMiddle
                        = static_cast<std::int32_t>((static_cast<std::int64_t>(event.Start) + event.End) / 2);
                }
            }
        }
    }
    return counts;
}

TPacedCounts CountPaced(const TComplexList& beats)
{
    TPacedCounts counts;
    for (const TComplex* beat : beats.View()) {
        if (beat->Class != formats::ComplexClassPaced)
            continue;
        ++counts.Total;
        // A paced beat without either spike counts in Total only, so the three kinds may add up to
        // less than Total.
        const bool ventricular = beat->VentricularSpike != 0;
        const bool atrial = beat->AtrialSpike != 0;
        if (ventricular && atrial)
            ++counts.Dual;
        else if (atrial)
            ++counts.Atrial;
        else if (ventricular)
            ++counts.Ventricular;
    }
    return counts;
}

TDayNightRates DayNightRates(const TComplexList& beats, const TTimeBase& study, const THeartRateSettings& rate,
    TDateTime sleepStart, TDateTime sleepEnd)
{
    TDayNightRates rates;
    // With sleep from 23:00 to 07:00 this is the window from 07:00 to 23:00. Swapping the two
    // arguments would exchange day and night.
    rates.Day = DailyWindowHeartRate(beats, study, rate, sleepStart, sleepEnd);
    rates.Night = DailyWindowHeartRate(beats, study, rate, sleepEnd, sleepStart);
    return rates;
}

std::string CircadianIndexText(std::int32_t day, std::int32_t night)
{
    // Night is the divisor below, so its zero must be caught before either division.
    if (day == 0 || night == 0)
        return {};
    // Day 80 and night 64 give 1600 / 64 = 25, printed as "1.25 (25%)"; a faster night gives a
    // negative percentage.
    const std::int64_t percent = (static_cast<std::int64_t>(day) - night) * 100 / night;
    std::string text = core::Format("%1.2f (", static_cast<double>(day) / night);
    // Division truncates toward zero, so a slightly faster night lands here too: 100 and 101 give
    // -100 / 101 = 0. Equal rates print "0%".
    if (percent == 0 && day != night)
        return text + "<1%)";
    return text + std::to_string(percent) + "%)";
}
