/*
 * Compares the beats of the list in order with one template beat and hands each index under the
 * distance threshold to a callback. Progress reports go out by elapsed time and after matches, and
 * either kind can end the walk.
 */
#include "study/recognize/beats/similarsearch.h"

#include "study/recognize/beats/clusters.h"
#include "study/recognize/recognize.h"
#include "core/progresspacer.h"
#include "core/tickcount.h"

TSimilarSearch::TSimilarSearch(TRecognize& results)
    : Results(&results)
    , Tick(core::TickCount)
{
}

void TSimilarSearch::Run()
{
    if (!OnFound || Template == nullptr || Results == nullptr)
        return;
    const TComplexList& list = Results->Complexes;
    std::int32_t percent = 0;
    const auto stopped = [&] { return Progress != nullptr && Progress->Report(ProgressStep, percent, 100); };
    core::ProgressPacer pace(core::ProgressPacer::Start::Waits, Tick);
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const TComplex* beat = list[i];
        if (beat == Template)
            continue;
        // A distance that is not a number (a descriptor read from a damaged file) matches nothing.
        if (TClusters::Distance(beat->Descriptor, Template->Descriptor) < Threshold) {
            OnFound(i);
            if (stopped())
                return;
        }
        if (pace.Due()) {
            // Counts the beat just compared: i = 99 of 400 beats gives 25. The 64-bit product
            // cannot overflow on long lists.
            percent = static_cast<std::int32_t>(100 * (std::int64_t { i } + 1) / list.Count());
            if (stopped())
                return;
        }
    }
}
