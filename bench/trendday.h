/*
 * Turns the shared research day into a trend day in place: nothing is copied, so later users of
 * that study in the same process see the added quanta, events and pressure too. The first call to
 * the accessor does the whole fill, and later calls return the same study. Beats must already be
 * there, since quanta take their positions from them.
 */
#pragma once

// The synthetic 24-hour day of bench/researchday.h with every trend kind offered and selected: an
// extrasystole event at every ventricular beat and an event of every rhythm kind every hour, one
// ST and one QT quantum per eight beats (about 12,500 each), and a blood-pressure measurement
// every 15 minutes. Made once per process.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "abpm/bpdevicerecord.h"
#include "bench/researchday.h"
#include "render/trend/trendkinds.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"

namespace benchday {

// The remainders keep the pressures ordered for any non-negative step: diastolic 75 to 84, mean 90
// to 101, systolic 115 to 134.
inline void AddTrendDayPressure(TResearch& study, int minutes, int step)
{
    TBpDeviceRecord record;
    record.Minutes = minutes;
    record.Flags = TBpDeviceRecord::FlagOscillometric | (1 << 2);
    record.Osc.Sbp = static_cast<std::uint16_t>(115 + step % 20);
    record.Osc.Dbp = static_cast<std::uint16_t>(75 + step % 10);
    record.Osc.Map = static_cast<std::uint16_t>(90 + step % 12);
    record.Osc.Pulse = static_cast<std::uint16_t>(60 + step % 15);
    study.Pressure->AddDeviceMeasurement(record);
}

inline TResearch& TrendDay()
{
    static TResearch* made = [] {
        benchday::ResearchDay& d = benchday::TheResearchDay();
        TResearch& s = *d.Study;
        s.Loaded = true;
        TRecognize& r = *s.Results;
        benchday::MarkVentricularEvents(r);
        for (std::int32_t i = 0; i < r.Complexes.Count(); ++i) {
            const TComplex& beat = *r.Complexes[i];
            if (i % 8 == 0) {
                auto st = std::make_unique<TStQuant>();
                st->Position = beat.Position;
                st->ComplexCount = 8;
                // Since i is a multiple of 8, i % 7 moves on by one per quantum, so the runs cycle
                // 1 to 7: i = 48 gives 7 and i = 56 gives 1 again.
                st->LongestRun = static_cast<std::uint16_t>(1 + i % 7);
                st->ComplexMask = 0xFF;
                for (int l = 0; l < 3; ++l) {
                    st->Level1[l] = 40 + i % 50;
                    st->Level2[l] = 20;
                    st->Level3[l] = 10 + l;
                }
                r.StQuants.Append(std::move(st));
                auto qt = std::make_unique<QTQuant>();
                qt->Position = beat.Position;
                qt->ComplexCount = 8;
                qt->LongestRun = static_cast<std::uint16_t>(1 + i % 7);
                qt->Qt = 95 + i % 10;
                qt->Jt = 70;
                qt->QtM = 85;
                qt->RtM = 75;
                qt->Qtc = 1000 + i % 80;
                qt->Jtc = 760;
                qt->QtMc = 900;
                qt->RtMc = 800;
                r.QtQuants.Append(std::move(qt));
            }
        }
        // Every hour one event of each rhythm kind, in the list its type belongs to.
        for (int hour = 0; hour < 24; ++hour)
            for (int kind = 2; kind <= 19; ++kind) {
                const int type = KindToEventType(kind);
                // An hour is 900000 samples at 250 per second. Kinds 2 to 19 start 70000 to 240000
                // samples into it, 10000 apart and 5000 long, so these events never overlap.
                const std::int32_t at = hour * 900000 + 50000 + 10000 * kind;
                const TViolate event { at, at + 5000, static_cast<std::int16_t>(type) };
                // The type is tested before the kind ranges, so a type from tachycardia up goes to
                // this list whatever its kind.
                if (type >= formats::ViolateTachycardia)
                    r.Violates.TachyBrady.push_back(event);
                else if ((kind >= 5 && kind <= 7) || (kind >= 11 && kind <= 13))
                    r.Violates.Group.push_back(event);
                else
                    r.Violates.Single.push_back(event);
            }
        // The hourly events were appended behind the ventricular ones already marked across the
        // day, so each list needs sorting to be in start order again.
        for (auto* list : { &r.Violates.Single, &r.Violates.Group, &r.Violates.TachyBrady })
            std::sort(
                list->begin(), list->end(), [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
        r.StQuantsDirty = 0;
        r.StEpisodesDirty = 0;
        r.QtDirty = 0;
        r.StElevationThreshold = 10;
        r.StDepressionThreshold = -10;
        // Minutes run on past midnight without wrapping: step 95 gives 540 + 1425 = 1965.
        for (int step = 0; step < 96; ++step)
            AddTrendDayPressure(s, 9 * 60 + 15 * step, step);
        for (int kind = 0; kind < TrendKindCount; ++kind)
            s.Report->Sum.SelectTrend(kind, true);
        return &s;
    }();
    return *made;
}

} // namespace benchday
