#pragma once

// A study of the HRV period tests: a short mapped signal standing for a recording of any length
// (the period code reads positions and the signal's length, never its samples), with beats laid
// out by hand at a steady RR per stretch.

#include <cstdint>
#include <memory>

#include "core/datetime.h"
#include "foundation/profile.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "support/nnranges.h"
#include "support/studybuilder.h"

namespace hrvtest {

inline constexpr std::int32_t kHour = 900000; // samples

inline testsupport::SyntheticOptions ShortSignal()
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 10;
    o.Leads = 1;
    o.AdcBits = 10;
    return o;
}

class SpanStudy
{
public:
    // `hours` of recording from `startHour`:`startMinute` on 05.03.2024, no beats yet.
    SpanStudy(double hours, int startHour, int startMinute = 0)
        : Built(ShortSignal())
    {
        TResearch& s = *Built.Study;
        s.Results->Clear();
        s.Signal->SampleCount = static_cast<std::int64_t>(hours * kHour);
        s.SetStartTime(core::EncodeDateTime(2024, 3, 5, startHour, startMinute, 0, 0));
        TDefaults defaults;
        InitBuiltInProfile(defaults);
        Profile = defaults.CurrentProfile;
    }

    TResearch& Study() { return *Built.Study; }
    TRecognize& Results() { return *Built.Study->Results; }

    // Beats every `rr` samples from `from` (the first at `from`) while below `to`; the first beat of
    // the list has RR 0, every other the distance to the beat before.
    void Lay(std::int32_t from, std::int32_t to, std::int32_t rr, char cls = 'N')
    {
        for (std::int32_t at = from; at < to; at += rr)
            Append(at, cls);
    }

    // A beat at `at`, after every beat of the list, with its RR to the beat before (0 for the first).
    void Append(std::int32_t at, char cls)
    {
        TComplexList& list = Results().Complexes;
        auto beat = std::make_unique<TComplex>();
        beat->Position = at;
        beat->Class = cls;
        beat->POffset = -40;
        beat->QrsOnset = -10;
        beat->QrsEnd = 12;
        beat->TEnd = 90;
        const std::int32_t count = list.Count();
        beat->Rr = static_cast<std::int16_t>(count == 0 ? 0 : at - list[count - 1]->Position);
        list.Append(std::move(beat));
    }

    testsupport::BuiltStudy Built;
    TProfileV27 Profile {};
};

// The shape of a day whose night hours are paced: 24 hours from 10:00 of sinus rhythm whose RR
// swings between 191 and 209 samples, save 01:00 - 05:00 (15 to 19 hours in), which is paced but
// for one pair of sinus beats in every hundred beats: 180 NN intervals, 1 % of the night's time.
inline void LayPacedNight(SpanStudy& s)
{
    std::int32_t at = 0;
    for (int i = 0; at < 24 * kHour; ++i) {
        const bool night = at >= 15 * kHour && at < 19 * kHour;
        s.Append(at, night && i % 100 < 98 ? 'P' : 'N');
        at += 200 + (i % 7 - 3) * 3;
    }
}

// A day of three rhythms, 24 hours from 10:00: sinus rhythm whose RR swings between 191 and 209
// samples (764 - 836 ms), save atrial fibrillation from 16:00 to 18:00 (6 to 8 hours in; every
// beat normal, the intervals irregular between 110 and 290 samples, one base-rhythm episode) and a
// paced night from 01:00 to 05:00 (15 to 19 hours in) broken every quarter of an hour by a run of
// forty sinus beats about 130 samples (520 ms) apart, shorter than any interval of the day, so
// that whatever they leave in a figure shows: more than a hundred NN intervals an hour, but over
// less than a fifth of its time.
inline constexpr int kFibrillationFirstHour = 6;
inline constexpr int kFibrillationEndHour = 8;
inline constexpr int kPacedFirstHour = 15;
inline constexpr int kPacedEndHour = 19;
inline bool SinusHour(std::int64_t hour)
{
    return (hour < kFibrillationFirstHour || hour >= kFibrillationEndHour)
        && (hour < kPacedFirstHour || hour >= kPacedEndHour);
}

inline void LayThreeRhythmDay(SpanStudy& s)
{
    constexpr std::int32_t kQuarter = kHour / 4;
    std::uint32_t random = 12345;
    std::int32_t at = 0;
    for (int i = 0; at < 24 * kHour; ++i) {
        const std::int32_t hour = at / kHour;
        if (hour >= kFibrillationFirstHour && hour < kFibrillationEndHour) {
            s.Append(at, 'N');
            random = random * 1103515245u + 12345u;
            at += 110 + static_cast<std::int32_t>((random >> 16) % 181);
        } else if (hour >= kPacedFirstHour && hour < kPacedEndHour) {
            const bool run = at % kQuarter < 40 * 130;
            s.Append(at, run ? 'N' : 'P');
            at += run ? 130 + (i % 3 - 1) * 4 : 200;
        } else {
            s.Append(at, 'N');
            at += 200 + (i % 7 - 3) * 3;
        }
    }
    s.Results().Violates.BaseRhythms = { { 0, kFibrillationFirstHour * kHour - 1, formats::RhythmSinus },
        { kFibrillationFirstHour * kHour, kFibrillationEndHour * kHour - 1, formats::RhythmAtrialFibrillation },
        { kFibrillationEndHour * kHour, 24 * kHour, formats::RhythmSinus } };
}

} // namespace hrvtest
