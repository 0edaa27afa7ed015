#pragma once

#include <cstdint>
#include <functional>

#include "formats/complex.h"
#include "foundation/progress.h"

class TRecognize;

// Finds the beats whose shape descriptor lies near a template beat's: a beat matches when the
// squared Euclidean distance of the twelve descriptor values (summed in extended precision, no
// scaling) is below Threshold.
//
// Run() walks the beat list once, skipping the template record itself (by identity: another beat
// with an identical descriptor matches). OnFound receives each match's index. Progress (may be
// null) gets the percent of the walk as Report(ProgressStep, percent, 100): by the waiting pace
// of core::ProgressPacer on Tick, and after each match with the percent of the last paced report
// (0 before the first), as the progress window shows every match. A report that answers true
// stops the search before the next beat is compared. Nothing happens without a template or a
// handler.
//
// One search per object; user-interface thread only.
class TSimilarSearch
{
public:
    using TFound = std::function<void(std::int32_t index)>;

    explicit TSimilarSearch(TRecognize& results);

    TRecognize* Results = nullptr;
    float Threshold = 2500.0f;
    TFound OnFound;
    const TComplex* Template = nullptr;
    IProgress* Progress = nullptr;
    // The step code of the reports. The caller sets the window up for the search before it runs,
    // so the code only has to be one that moves the window's bar while it is up.
    std::int32_t ProgressStep = AnalysisStepClusters;
    // Milliseconds for the progress pacing; core::TickCount unless a test sets another clock.
    std::function<std::uint32_t()> Tick;

    void Run();
};
