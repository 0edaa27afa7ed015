#pragma once

#include <cstdint>
#include <functional>

#include "foundation/progress.h"

// How the reports of long loops show on the progress window: the rules an implementer of
// IProgress::Report applies to the window it is (or drives). One object per window: it keeps
// what the rules remember between reports.
//
// - A file operation (any code but the analysis steps and the CD-writing stages): when the window
//   is not up, it is set up with the operation's caption, mode 0 (mode 1 for buffering) and
//   animation 2, and the operation's step begins with the whole bar (buffering: 20). When total is
//   above 0 the step bar moves to done x 100 / total, at most 100 (64-bit sizes). Answers the
//   cancel mark.
// - A stage of the analysis reporting alone: when the window is not up, no stage window is open
//   and the percentage is below 40, the window is set up ("Анализ ЭКГ", mode 0, animation 1) with
//   the stage's step over the whole bar. While the window is up the step bar moves and the cancel
//   mark is answered (false otherwise). At 100 a window the stage opened is finished and
//   `afterStageClosed` runs; a stage may then open one again.
// - CD writing (BurnProgressCallback, the reports of the disc writer under its stage codes): when
//   the window is not up it is set up ("Экспорт данных", mode 1, animation 2) and 20 of the bar
//   are kept for the writing stage. A stage other than 0 begins its step: waiting 1, finalising 1,
//   writing 78 plus what was kept (then nothing is kept), any other an empty text with share 0.
//   The step bar moves to `percent`; answers the cancel mark.
class TProgressRules
{
public:
    explicit TProgressRules(std::function<void()> afterStageClosed = {});

    // Shows `step`'s report by its rule; true when the user asked to stop.
    bool Report(IProgress& window, std::int32_t step, std::int64_t done, std::int64_t total);
    // A CD-writing report; `stage` 0 stays in the current step.
    bool BurnProgressCallback(IProgress& window, std::int32_t percent, std::int32_t stage);

    // The share of the bar kept for the writing stage.
    std::int32_t LeftOverShare() const { return m_leftOverShare; }

private:
    bool fileProgress(IProgress& window, std::int32_t operation, std::int64_t done, std::int64_t total);
    bool stageProgress(IProgress& window, std::int32_t stage, std::int32_t percent);

    std::function<void()> m_afterStageClosed;
    std::int32_t m_leftOverShare = 0;
    bool m_stageWindow = false; // a stage opened the window and has not reached 100
};
