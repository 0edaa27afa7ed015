#pragma once

#include <algorithm>
#include <climits>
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

// Tells, for stretches asked in ascending order of their ends, whether one of the events (in start
// order) meets the stretch. `at(i)` gives event i or null.
class EventCover
{
public:
    template <typename EventAt>
    bool meets(std::int32_t from, std::int32_t to, std::int32_t count, EventAt&& at)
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

// The beats of one span and their rhythm events, as a parameter record names them.
struct Span
{
    const TComplex* const* Complexes = nullptr;
    std::int32_t ComplexCount = 0;
    const TViolate* const* Events = nullptr;
    std::int32_t EventCount = 0;
};
Span SpanOf(const _vrs_init_struct& params);

// Calls `visit(rr, position, adjacent)` for every NN interval of the span in order; `adjacent`
// tells that the previous call was the NN interval of the beat before. `broken()` is called where
// a run of adjacent NN intervals ends.
template <typename Visit, typename Broken> void ForEachNn(const Span& span, Visit&& visit, Broken&& broken)
{
    EventCover cover;
    auto eventAt = [&](std::int32_t i) { return span.Events[i]; };
    const TComplex* previous = nullptr;
    bool adjacent = false;
    for (std::int32_t i = 0; i < span.ComplexCount; ++i) {
        const TComplex* c = span.Complexes[i];
        if (c == nullptr) {
            if (adjacent)
                broken();
            adjacent = false;
            previous = nullptr;
            continue;
        }
        // A pause, an artefact or a signal loss lies between its two beats and covers neither.
        const bool met = previous != nullptr && cover.meets(previous->Position, c->Position, span.EventCount, eventAt);
        const bool nn = previous != nullptr && IsNnInterval(previous->Class, c->Class, c->Rr, met);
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
