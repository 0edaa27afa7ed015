#pragma once

// What the tests of the scenarios share: a scenario's plan with its truth, and the questions they
// ask of both.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ecgsynth/scenario.h"
#include "tools/ecgsynth/truth.h"

namespace scenariotest {

using ecgsynth::BeatShape;
using ecgsynth::PlannedBeat;
using ecgsynth::Scenario;
using ecgsynth::ScenarioKind;
using ecgsynth::SynthOptions;
using ecgsynth::Truth;
using ecgsynth::TruthEpisode;

inline constexpr double Rate = ecgsynth::SampleRate;

inline SynthOptions optionsFor(ScenarioKind kind, int minutes, std::uint64_t seed = 5)
{
    SynthOptions o;
    o.Seconds = minutes * 60;
    o.Seed = seed;
    o.Scenario = kind;
    return o;
}

inline double rr(const std::vector<PlannedBeat>& beats, std::size_t k)
{
    return static_cast<double>(beats[k].Position - beats[k - 1].Position) / Rate;
}

inline std::vector<TruthEpisode> episodes(const Truth& t, const std::string& kind)
{
    std::vector<TruthEpisode> found;
    for (const TruthEpisode& e : t.Episodes)
        if (e.Kind == kind)
            found.push_back(e);
    return found;
}

inline bool within(std::int64_t position, const TruthEpisode& e)
{
    return position >= e.Start && position <= e.End;
}

inline int qrsFrames(const ecgsynth::TruthWave& w)
{
    return w.J - w.QrsOnset;
}

// A scenario's plan with the truth written from it, as most tests below read both.
struct Planned
{
    explicit Planned(const SynthOptions& o)
        : plan(o)
        , t(plan.MakeTruth())
    {
    }
    Planned(const Planned&) = delete;

    const Scenario plan;
    const Truth t;
    const std::vector<PlannedBeat>& beats = plan.Beats();
};

inline constexpr bool Exactly = true;

// The plan's waves of the type drawn over the whole episode (or, Exactly, over it alone); null
// where none is.
inline const ecgsynth::WaveEpisode* wavesOver(
    const Scenario& plan, ecgsynth::WaveEpisode::Kind type, const TruthEpisode& e, bool exactly = false)
{
    const auto found = std::find_if(plan.Waves().begin(), plan.Waves().end(), [&](const ecgsynth::WaveEpisode& w) {
        return w.Type == type
            && (exactly ? w.Start == e.Start && w.End == e.End : w.Start <= e.Start && w.End >= e.End);
    });
    return found != plan.Waves().end() ? &*found : nullptr;
}

// Whether the plan draws waves of the type over the whole episode, or (Exactly) over it alone.
inline bool drawnOver(
    const Scenario& plan, ecgsynth::WaveEpisode::Kind type, const TruthEpisode& e, bool exactly = false)
{
    return wavesOver(plan, type, e, exactly) != nullptr;
}

} // namespace scenariotest
