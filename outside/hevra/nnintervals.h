#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>

#include "outside/hevra/hevra.h"

namespace hevra {

// The NN rule of the library's header for beat n, given beat n - 1; `eventMet` tells that a rhythm
// event meets the stretch from beat n - 1 to beat n.
inline bool IsNnInterval(char previousClass, char cls, std::int32_t rr, bool eventMet)
{
    return previousClass == formats::ComplexClassNormal && cls == formats::ComplexClassNormal && rr > 0
        && rr <= VrsMaxNn && !eventMet;
}

// Whether a normal-to-normal interval keeps to the sinus cycle: within a fifth of the interval
// between the two normal beats before (`previousRr`) or of the last NN interval (`lastNn`), 0
// where there is none yet. A sinus node does not change its cycle by a fifth from one beat to the
// next: such a jump is a beat missed or made (an atrial beat that was not conducted, an ectopic
// beat taken for a normal one, a noise spike), and its intervals would rule the successive
// differences. The last NN interval brings the rhythm back after such a jump, the interval before
// lets a lasting change of rate in after one interval. Both are forgotten across a loss of signal
// (an interval beyond the limit, a break of the span); ectopic beats, pauses and episodes leave
// the sinus cycle to compare with.
inline bool KeepsSinusCycle(std::int32_t rr, std::int32_t previousRr, std::int32_t lastNn)
{
    const auto near = [rr](std::int32_t to) { return std::abs(rr - to) * VrsMaxNnStepDivisor <= to; };
    return (previousRr <= 0 && lastNn <= 0) || (previousRr > 0 && near(previousRr)) || (lastNn > 0 && near(lastNn));
}

// The sinus cycle followed beat by beat over the normal-to-normal intervals of a beat list: which
// of them keep to it (KeepsSinusCycle), and what follows a beat that came more than a fifth early.
// Such a beat is an ectopic one taken for a normal one, or the first of a lasting faster rate. The
// interval after an ectopic beat is no sinus cycle: it holds the beat's coupling to the sinus node
// (the compensatory or resetting pause), which may lie within a fifth of the cycle before and
// would still rule the successive differences; so after an early beat only an interval within a
// fifth of the early one, the faster rate going on, counts. A late beat is a sinus beat after a
// missed one, and the interval after it is a sinus cycle again.
class SinusCycle
{
public:
    // Whether the normal-to-normal interval `rr` (no event, within the limit) is an NN interval.
    bool keeps(std::int32_t rr)
    {
        const bool afterEarly = m_afterEarly;
        const bool near = KeepsSinusCycle(rr, m_previousRr, afterEarly ? 0 : m_lastNn);
        const std::int32_t cycle = m_lastNn > 0 ? m_lastNn : m_previousRr;
        m_afterEarly = !near && !afterEarly && rr < cycle;
        m_previousRr = rr;
        m_lastNn = near ? rr : m_lastNn;
        return near;
    }
    // A stretch that is no normal-to-normal interval: another class or a rhythm event. The cycle to
    // compare with stays; `rr` beyond the limit (a loss of signal) or 0 (a break) forgets it.
    void interrupted(std::int32_t rr)
    {
        m_afterEarly = false;
        if (rr <= 0 || rr > VrsMaxNn)
            m_previousRr = m_lastNn = 0;
    }
    // A break of the beat list: nothing compares across it.
    void forget() { *this = SinusCycle {}; }

private:
    std::int32_t m_previousRr = 0; // the last interval between normal beats
    std::int32_t m_lastNn = 0;
    bool m_afterEarly = false; // the last interval ended at a beat that came early
};

// Tells, for stretches asked in ascending order of their ends, whether one of the events (in start
// order) meets the stretch. `at(i)` gives event i or null.
class EventCover
{
public:
    template <typename EventAt> bool meets(std::int32_t from, std::int32_t to, std::int32_t count, EventAt&& at)
    {
        while (m_next < count) {
            const TViolate* e = at(m_next);
            if (e != nullptr) {
                if (e->Start > to)
                    break;
                m_coveredTo = std::max<std::int64_t>(m_coveredTo, e->End);
            }
            ++m_next;
        }
        return m_coveredTo >= from;
    }

private:
    std::int32_t m_next = 0;
    std::int64_t m_coveredTo = INT64_MIN; // the latest end of the events started so far
};

// What keeps the stretch from one beat to the next from being an NN interval besides the beats
// themselves: a rhythm event (a pause, an artefact or a signal loss lies between its two beats and
// covers neither) or an atrial fibrillation or flutter episode of the base rhythm (it covers its
// beats). Asked for stretches in ascending order of their ends.
class NnCover
{
public:
    NnCover(const TViolate* const* events, std::int32_t eventCount, const TViolate* rhythms, std::int32_t rhythmCount)
        : m_events(events)
        , m_eventCount(events != nullptr ? std::max(eventCount, 0) : 0)
        , m_rhythms(rhythms)
        , m_rhythmCount(rhythms != nullptr ? std::max(rhythmCount, 0) : 0)
    {
    }

    bool eventMeets(std::int32_t from, std::int32_t to)
    {
        return m_eventCover.meets(from, to, m_eventCount, [&](std::int32_t i) { return m_events[i]; });
    }
    bool episodeMeets(std::int32_t from, std::int32_t to)
    {
        return m_episodeCover.meets(from, to, m_rhythmCount,
            [&](std::int32_t i) { return VrsLeavesOut(m_rhythms[i].Type) ? &m_rhythms[i] : nullptr; });
    }

private:
    const TViolate* const* m_events;
    std::int32_t m_eventCount;
    const TViolate* m_rhythms;
    std::int32_t m_rhythmCount;
    EventCover m_eventCover;
    EventCover m_episodeCover;
};

// The beats of one span, their rhythm events and the study's base rhythm, as a parameter record
// names them.
struct Span
{
    const TComplex* const* Complexes = nullptr;
    std::int32_t ComplexCount = 0;
    const TViolate* const* Events = nullptr;
    std::int32_t EventCount = 0;
    const TViolate* Rhythms = nullptr;
    std::int32_t RhythmCount = 0;
};
Span SpanOf(const _vrs_init_struct& params);

// How much of a span its intervals cover, its NN intervals and the intervals that fibrillation or
// flutter episodes left out, in samples.
struct IntervalTimes
{
    std::int64_t Interval = 0;
    std::int64_t Nn = 0;
    std::int64_t Episode = 0;
};

// Calls `visit(rr, position, adjacent)` for every NN interval of the span in order; `adjacent`
// tells that the previous call was the NN interval of the beat before. `broken()` is called where
// a run of adjacent NN intervals ends. `times` gathers how much of the span was used.
template <typename Visit, typename Broken>
void ForEachNn(const Span& span, Visit&& visit, Broken&& broken, IntervalTimes& times)
{
    NnCover cover(span.Events, span.EventCount, span.Rhythms, span.RhythmCount);
    const TComplex* previous = nullptr;
    bool adjacent = false;
    SinusCycle cycle;
    for (std::int32_t i = 0; i < span.ComplexCount; ++i) {
        const TComplex* c = span.Complexes[i];
        if (c == nullptr) {
            if (adjacent)
                broken();
            adjacent = false;
            previous = nullptr;
            cycle.forget();
            continue;
        }
        bool nn = false;
        if (previous != nullptr) {
            const std::int64_t length = std::max<std::int64_t>(0, std::int64_t { c->Position } - previous->Position);
            const bool event = cover.eventMeets(previous->Position, c->Position);
            const bool episode = cover.episodeMeets(previous->Position, c->Position);
            nn = IsNnInterval(previous->Class, c->Class, c->Rr, event || episode);
            if (nn)
                nn = cycle.keeps(c->Rr);
            else
                cycle.interrupted(c->Rr);
            times.Interval += length;
            times.Nn += nn ? length : 0;
            times.Episode += episode ? length : 0;
        }
        if (nn) {
            visit(static_cast<std::int32_t>(c->Rr), c->Position, adjacent);
        } else if (adjacent) {
            broken();
        }
        adjacent = nn;
        previous = c;
    }
    if (adjacent)
        broken();
}

} // namespace hevra
