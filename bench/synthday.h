#pragma once

// A 24-hour three-lead recording at 12 bits from the synthetic recording generator (seed 1), with
// its planned beats as the beat recognition gives such beats (class, position, QRS onset and end,
// T end and own RR), for the benchmarks of the measuring libraries.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/complex.h"
#include "formats/signalview.h"
#include "bench/plannedday.h"
#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/storedform.h"

namespace benchday {

struct SynthDay
{
    ecgsynth::StoredRecording Recording;
    std::vector<TComplex> Beats;
    std::vector<TComplex*> Pointers; // into Beats
    std::vector<char> PlannedClass; // per beat: the generator's own class letter
    std::vector<bool> PWave; // per beat: planned with a P wave
    TSignalView Signal; // over Recording
};

inline void MakeSynthDay(SynthDay& day)
{
    ecgsynth::SynthOptions o = DayOptions();
    o.Seed = 1;
    day.Recording = ecgsynth::RenderStored(o);
    const ecgsynth::Scenario plan(o);
    for (const ecgsynth::PlannedBeat& p : plan.Beats()) {
        TComplex c = PlannedComplex(p, 11);
        c.Rr = static_cast<std::int16_t>(std::lround(p.RrSeconds * 250));
        day.Beats.push_back(c);
        day.PlannedClass.push_back(p.Class);
        day.PWave.push_back(p.PWave);
    }
    for (TComplex& c : day.Beats)
        day.Pointers.push_back(&c);
    day.Signal.Data = day.Recording.Samples.data();
    day.Signal.Channels = day.Recording.Channels;
    day.Signal.Leads = day.Recording.Leads;
    day.Signal.Samples = day.Recording.Frames;
    day.Signal.AdcBits = day.Recording.AdcBits;
}

// The benchmark program's day (a SynthDay with the analysis's settings), made on first use:
// the synthetic day, then `settings` fills the analysis's own fields.
template <class Day> const Day& MadeDay(void (*settings)(Day&))
{
    static const Day d = [settings] {
        Day day;
        MakeSynthDay(day);
        settings(day);
        return day;
    }();
    return d;
}

// The counters of an analysis of the day by quanta of beats: the beats, the quanta and the quanta
// the analysis measured (those with averaged beats).
template <class Quant> void CountQuanta(benchmark::State& state, const SynthDay& day, const std::vector<Quant>& quanta)
{
    std::int64_t measured = 0;
    for (const Quant& q : quanta)
        measured += q.ComplexCount > 0 ? 1 : 0;
    state.counters["beats"] = static_cast<double>(day.Beats.size());
    state.counters["quanta"] = static_cast<double>(quanta.size());
    state.counters["measured"] = static_cast<double>(measured);
}

} // namespace benchday
