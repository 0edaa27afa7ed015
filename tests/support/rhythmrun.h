#pragma once

// The rhythm analysis run over a beat list the way the program runs it, for the tests, the
// benchmark and the evaluation tools of the rhythm analysis.

#include <cstdint>
#include <vector>

#include "formats/complex.h"
#include "outside/rhythm/rhythm.h"

namespace testsupport {

// The rhythm analysis's parameters of the built-in profile.
inline TRhythmParams BuiltInRhythmParams()
{
    TRhythmParams p;
    p.MinPause = 350;
    p.MaxPause = 2500;
    p.MaxPreEctopic = 201;
    return p;
}

// Sets the analysis up with `params` and `callback`, runs it over the beats in order and returns
// what the run returns.
inline std::int32_t RunRhythm(
    const std::vector<TComplex>& beats, const TRhythmParams& params, const TRhythmCallback& callback)
{
    std::vector<const TComplex*> pointers;
    pointers.reserve(beats.size());
    for (const TComplex& b : beats)
        pointers.push_back(&b);
    RhythmInitAnalysis(callback, &params);
    return RhythmRunAnalysis(pointers.data(), static_cast<std::int32_t>(pointers.size()), &params);
}

} // namespace testsupport
