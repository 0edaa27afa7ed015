#pragma once

#include <cstdint>

#include "core/progresspacer.h"

class IProgress;

// The reports of one long loop to the progress window, as one step, paced by core::ProgressPacer.
// Without a window (null) nothing is reported, nothing is due and the clock is not read after
// the pacer was made.
class TPacedProgress
{
public:
    TPacedProgress(IProgress* progress, std::int32_t step,
        core::ProgressPacer::Start start = core::ProgressPacer::Start::Waits, core::TickClock clock = {});

    bool Present() const { return m_progress != nullptr; }
    // Whether a report is due now (the pacer's Due).
    bool Due();
    // Reports `done` of `total` at once; true when the user asked to stop.
    bool Report(std::int64_t done, std::int64_t total);
    // Reports when one is due; true when the user asked to stop.
    bool Step(std::int64_t done, std::int64_t total) { return Due() && Report(done, total); }
    // The same, for a loop whose interval counts from the end of its last report (the time the
    // window took does not count): the pacer restarts after a report that did not stop the loop.
    bool StepThenRestart(std::int64_t done, std::int64_t total);
    // The pacer's Restart, after a report made outside the pace.
    void Restart() { m_pace.Restart(); }

private:
    IProgress* m_progress;
    std::int32_t m_step;
    core::ProgressPacer m_pace;
};
