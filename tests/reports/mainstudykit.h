#pragma once

#include <memory>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "core/datetime.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

// A study for the main results page built in code.
namespace mainstudy {

// A normal beat at `at` after every beat of the list, `rr` samples after the one before it (RR 0
// for the first of the list).
inline void AppendNormalBeat(TComplexList& beats, std::int64_t at, std::int32_t rr)
{
    auto beat = std::make_unique<TComplex>();
    beat->Position = static_cast<std::int32_t>(at);
    beat->Class = 'N';
    beat->QrsOnset = -10;
    beat->QrsEnd = 12;
    beat->Rr = static_cast<std::int16_t>(beats.Count() == 0 ? 0 : rr);
    beats.Append(std::move(beat));
}

// A study of `count` beats 200 samples apart (75 beats a minute), three chest leads.
struct Study
{
    TResearch research;

    explicit Study(int count, std::uint32_t kind = 0x1)
    {
        research.Kind = kind;
        research.StartTime = core::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
        research.Signal->Channels = 3;
        research.Signal->SampleCount = 1000 + 200LL * count;
        for (int i = 0; i < count; ++i)
            AppendNormalBeat(research.Results->Complexes, 1000 + 200 * i, 200);
    }
    TComplex& beat(int i) { return *research.Results->Complexes[i]; }

    // A day of oscillometric measurements from 10:00, completed as an import completes them:
    // every 15 minutes by day at 140/90 with a pulse of 75, every 30 minutes at night (23:00 -
    // 07:00) at 110/70 with 60; 80 in all. The mean pressure is (SBP + 2 x DBP) / 3.
    void addPressureDay()
    {
        TBpAnalysis& pressure = *research.Pressure;
        pressure.Reset(research.StartTime);
        for (int minutes = 10 * 60; minutes < 34 * 60;) {
            const int clock = minutes % (24 * 60);
            const bool night = clock >= 23 * 60 || clock < 7 * 60;
            TBpDeviceRecord r;
            r.Minutes = minutes;
            r.Flags = TBpDeviceRecord::FlagOscillometric;
            r.SignalEnd = kDefaultBpDataRegionSize;
            r.Osc.Sbp = night ? 110 : 140;
            r.Osc.Dbp = night ? 70 : 90;
            r.Osc.Map = static_cast<std::uint16_t>((r.Osc.Sbp + 2 * r.Osc.Dbp) / 3);
            r.Osc.Pulse = night ? 60 : 75;
            pressure.AddDeviceMeasurement(r);
            minutes += night ? 30 : 15;
        }
        pressure.CompleteImport({});
    }
};

} // namespace mainstudy
