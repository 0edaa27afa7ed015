#pragma once

#include <cstdint>
#include <vector>

#include "outside/rhythm/beats.h"
#include "outside/rhythm/pacer.h"

namespace rhythm {

// What the prematurity pass finds, per beat of the series.
struct Prematurity
{
    // 1: a supraventricular premature beat (alone or in a run).
    std::vector<std::uint8_t> Early;
    // The sinus cycle the beat was judged against (samples); 0 while none is known.
    std::vector<std::int32_t> Cycle;
};

// The pass over the series (the rules are those of rhythm.h, "Supraventricular premature
// beats"). Premature beats are judged only where the base rhythm of the beats (`kinds`, with the
// user's corrections) lets them be told (TellsPrematureBeats); elsewhere nothing is judged and the
// sinus cycle is forgotten, to be learnt again from the sinus rhythm that follows. Returns false
// when the pacer stopped the run.
bool FindPrematurity(const std::vector<Beat>& beats, const std::vector<std::int16_t>& kinds, const Limits& limits,
    Pacer& pacer, Prematurity& out);

// True when supraventricular premature beats are told in a base rhythm of this kind: not in
// atrial fibrillation or flutter, an idioventricular, irregular or paced rhythm.
bool TellsPrematureBeats(std::int16_t kind);

} // namespace rhythm
