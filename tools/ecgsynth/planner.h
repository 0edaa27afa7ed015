#pragma once

// What the plans of the scenarios beyond the usual day share: their random streams, the stretches
// a rhythm comes in, a breathing sinus node, and the planner that lays the beats one after another.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/ecgsynth/random.h"
#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// Random streams of their own, apart from the usual day's.
enum KindStream : std::uint64_t
{
    ScheduleStream = 21,
    RhythmStream,
    KindConductionStream
};

constexpr double ScoredFrom = 300; // seconds: evaluations leave the first five minutes out

struct Window
{
    double Start, End;
};

// Stretches of a rhythm: the first soon after the unscored start, so that half an hour holds
// one, then after gaps of about `meanGap`; none running into the last half minute.
inline std::vector<Window> stretches(Random& r, double seconds, double meanGap, double shortest, double longest)
{
    std::vector<Window> result;
    for (double t = r.Uniform(ScoredFrom + 30, ScoredFrom + 120); t + shortest < seconds - 30;) {
        const double end = std::min(t + r.Uniform(shortest, longest), seconds - 30);
        result.push_back({ t, end });
        t = end + 60 + r.Exponential(meanGap);
    }
    return result;
}

// The stretches of a rhythm walked through in time: whether a time lies in one, and whether that
// changed since the time before.
class StretchWalk
{
public:
    explicit StretchWalk(std::vector<Window> windows)
        : m_windows(std::move(windows))
    {
    }
    // Moves on to `t` (never back); true when it entered or left a stretch since the last time.
    bool MoveTo(double t)
    {
        while (m_next < m_windows.size() && m_windows[m_next].End <= t)
            ++m_next;
        const bool inside = m_next < m_windows.size() && t >= m_windows[m_next].Start;
        const bool changed = inside != m_inside;
        m_inside = inside;
        return changed;
    }
    bool Inside() const { return m_inside; }

private:
    std::vector<Window> m_windows;
    std::size_t m_next = 0;
    bool m_inside = false;
};

// A sinus node at a rate of its own, 50-100 a minute, that swings with the patient's breath by
// 10-60 ms either way: each stretch of a scenario draws its rate and swing anew, and the node goes
// over to them within half a minute or so, as a sinus node changes its rate, so that no interval
// jumps at a stretch's edge. The cycle varies a little from beat to beat besides.
class BreathingNode
{
public:
    // `slowest` .. `fastest` per minute: the rates a stretch may draw.
    explicit BreathingNode(Random& schedule, double slowest = 50, double fastest = 100)
        : m_schedule(schedule)
        , m_slowest(slowest)
        , m_fastest(fastest)
    {
        draw();
        m_bpm = m_target;
        m_swing = m_targetSwing;
    }

    // New figures for the stretch to come; the rate no slower than `slowest`.
    void draw(double slowest = 0)
    {
        m_target = m_schedule.Uniform(std::max(m_slowest, slowest), m_fastest);
        m_targetSwing = m_schedule.Uniform(0.010, 0.060);
        m_bpm = std::max(m_bpm, slowest);
    }
    double bpm() const { return m_bpm; }

    // The cycle that starts at `t` seconds, the breath read where it runs (inspiration, phase 0,
    // speeds the node).
    template <typename Phase> double cycle(double t, Random& r, Phase&& phaseAt)
    {
        const double mean = 60 / m_bpm;
        m_bpm += (m_target - m_bpm) * std::min(1.0, mean / 20);
        m_swing += (m_targetSwing - m_swing) * std::min(1.0, mean / 20);
        return mean * (1 + 0.006 * r.Normal()) - m_swing * std::cos(phaseAt(t + mean / 2));
    }

private:
    Random& m_schedule;
    double m_slowest, m_fastest;
    double m_target = 70, m_targetSwing = 0.03;
    double m_bpm = 70, m_swing = 0.03;
};

// Lays the beats one after another as the usual day's plan does, at the sinus node's rate over
// the patient's day.
class Scenario::Planner
{
public:
    explicit Planner(Scenario& plan)
        : Schedule(plan.m_options.Seed, ScheduleStream)
        , Rhythm(plan.m_options.Seed, RhythmStream)
        , m_plan(plan)
        , m_conduction(plan.m_options.Seed, KindConductionStream)
        , m_lastAllowed(plan.m_seconds - BeatTail)
    {
        plan.m_prAt70 = m_conduction.Uniform(0.15, 0.20);
    }

    // The sinus node's next cycle from the last beat, its rate kept within [lowest, highest].
    double SinusCycle(double lowest = 38, double highest = 185)
    {
        const double hr = std::clamp(m_plan.heartRate(Last, m_drift), lowest, highest);
        const double rr = 60.0 / hr * (1 + 0.012 * Rhythm.Normal());
        m_drift += -m_drift * rr / 180 + 3.0 * std::sqrt(2 * rr / 180) * Rhythm.Normal();
        return rr;
    }

    // Adds a beat at `t` (no closer to the last than the refractory time); false, and Done, when
    // the recording ends first.
    bool Add(double t, char cls, BeatShape shape = BeatShape::Usual, bool pWave = true)
    {
        if (Last >= 0)
            t = std::max(t, Last + Refractory);
        if (Done || t > m_lastAllowed) {
            Done = true;
            return false;
        }
        PlannedBeat b = beatAt(t, Last, cls, pWave);
        b.Shape = shape;
        m_plan.dressBeat(b, t, (cls == 'N' || cls == 'S') && shape != BeatShape::BundleBranch, Rhythm, m_conduction);
        m_plan.m_beats.push_back(b);
        Last = t;
        return true;
    }
    PlannedBeat& Back() { return m_plan.m_beats.back(); }
    std::size_t Count() const { return m_plan.m_beats.size(); }

    // A ventricular ectopic beat early in the sinus cycle `rr` with a full compensatory pause.
    void AddVentricularEctopic(double rr)
    {
        const double before = Last;
        const auto focus = static_cast<std::uint8_t>(Rhythm.Chance(0.15) ? 1 : 0);
        if (Add(Last + rr * Rhythm.Uniform(0.55, 0.7), 'V'))
            Back().Focus = focus;
        Add(before + 2 * rr, 'N');
    }

    // The next beat of an atrial fibrillation that began at `start`, with the sinus node at the
    // cycle `rr`: the ventricles respond faster and at random.
    double FibrillationBeat(double rr, double start)
    {
        const double hr = 60 / rr;
        return std::max(
            Last + std::clamp(60.0 / (hr * 1.25) * std::exp(0.28 * Rhythm.Normal()), 0.33, 1.8), start + 0.2);
    }

    // `count` atrial premature beats after a sinus beat of the cycle `rr`, each with its own P
    // wave: the first early, the others at 100 to 140 a minute; three or more are a run.
    void AddAtrialPremature(double rr, int count)
    {
        const std::size_t first = Count();
        bool whole = Add(Last + rr * Rhythm.Uniform(0.55, 0.72), 'S');
        const double interval = 60 / Rhythm.Uniform(100, 140);
        for (int k = 1; k < count; ++k)
            whole = Add(Last + interval * Rhythm.Uniform(0.97, 1.03), 'S') && whole;
        if (whole && count >= 3)
            Episode("SVRUN", first, 0);
    }

    // An episode from the beat `first` to the last one.
    void Episode(const char* kind, std::size_t first, double value)
    {
        if (first < Count())
            m_plan.m_episodes.push_back({ kind, m_plan.m_beats[first].Position, Back().Position, value });
    }
    // A beat after a pause: the episode from the beat before it, when both are there.
    bool AddAfterPause(double t, char cls, BeatShape shape = BeatShape::Usual, bool pWave = true)
    {
        const std::size_t before = Count() - 1;
        if (!Add(t, cls, shape, pWave))
            return false;
        Episode("PAUSE", before, static_cast<double>(Back().Position - m_plan.m_beats[before].Position) / SampleRate);
        return true;
    }
    // Adds a beat at `t`, with the episode of a pause before it when it comes 2 s or more after the
    // last.
    bool AddAcross(double t, char cls, BeatShape shape = BeatShape::Usual, bool pWave = true)
    {
        if (Last >= 0 && frameOf(t) - frameOf(Last) >= 2 * SampleRate)
            return AddAfterPause(t, cls, shape, pWave);
        return Add(t, cls, shape, pWave);
    }

    Random Schedule; // when the scenario's stretches come
    Random Rhythm; // beat by beat
    double Last = -1; // time of the last beat
    bool Done = false;

private:
    Scenario& m_plan;
    Random m_conduction;
    double m_lastAllowed;
    double m_drift = 0;
};

} // namespace ecgsynth
