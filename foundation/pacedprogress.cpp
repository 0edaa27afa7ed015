/*
 * Passes a loop's counts to the progress window under one step number. The null test comes first
 * in each condition, so without a window neither pacer nor window is called.
 */
#include "foundation/pacedprogress.h"

#include "foundation/progress.h"

TPacedProgress::TPacedProgress(
    IProgress* progress, std::int32_t step, core::ProgressPacer::Start start, core::TickClock clock)
    : m_progress(progress)
    , m_step(step)
    , m_pace(start, std::move(clock))
{
}

bool TPacedProgress::Due()
{
    return m_progress != nullptr && m_pace.Due();
}

bool TPacedProgress::Report(std::int64_t done, std::int64_t total)
{
    return m_progress != nullptr && m_progress->Report(m_step, done, total);
}

bool TPacedProgress::StepThenRestart(std::int64_t done, std::int64_t total)
{
    // False also covers "nothing was due".
    if (!Due())
        return false;
    if (Report(done, total))
        return true;
    Restart();
    return false;
}
