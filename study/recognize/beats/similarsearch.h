#pragma once

#include <cstdint>
#include <functional>

#include "formats/complex.h"

class TRecognize;

// Finds the beats whose shape descriptor lies near a template beat's: a beat matches when the
// squared Euclidean distance of the twelve descriptor values (summed in extended precision, no
// scaling) is below Threshold.
//
// Run() walks the beat list once, skipping the template record itself (by identity: another beat
// with an identical descriptor matches). OnFound receives each match as (true, index, percent,
// cancel) with the percent of the last progress report (0 before the first), and progress as
// (false, -1, percent, cancel) by the waiting pace of core::ProgressPacer on Tick. Setting cancel
// stops the search before the next beat is compared. Nothing happens without a template or a
// handler.
//
// One search per object; user-interface thread only.
class TSimilarSearch
{
public:
    using TFound = std::function<void(bool found, std::int32_t index, std::int32_t percent, bool& cancel)>;

    explicit TSimilarSearch(TRecognize& results);

    TRecognize* Results = nullptr;
    float Threshold = 2500.0f;
    TFound OnFound;
    const TComplex* Template = nullptr;
    // Milliseconds for the progress pacing; core::TickCount unless a test sets another clock.
    std::function<std::uint32_t()> Tick;

    void Run();
};
