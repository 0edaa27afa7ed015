/*
 * Turns reports of done and total, or of a ready percentage, into calls on a progress window: open
 * it, begin a step, move the step bar, ask for the cancel mark. Report chooses the rule by the
 * step code; the analysis and burn rules get a percentage, file operations the raw counts. Each
 * rule opens the window only when it is not visible. Two members carry state between reports: the
 * share kept for writing and the mark that a stage opened the window.
 */
#include "foundation/progressrules.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kBufferingShare = 20;
constexpr std::int32_t kBurnLeftOverShare = 20;
constexpr std::int8_t kCopyAnimation = 2;

// done x 100 / total in 0..100. Sizes of a day-long multi-lead signal pass 2^32: the percentage is
// taken in 64 bits, after the done count is clamped so that the product cannot overflow.
std::int32_t Percent(std::int64_t done, std::int64_t total)
{
    const std::int64_t clamped = std::clamp<std::int64_t>(done, 0, total);
    // Near the 64-bit limit the total is divided first; total / 100 rounds down, so that quotient
    // can pass 100 and is capped below. Otherwise 50 of 200 gives 5000 / 200 = 25.
    const std::int64_t percent
        = total > std::numeric_limits<std::int64_t>::max() / 100 ? clamped / (total / 100) : clamped * 100 / total;
    return static_cast<std::int32_t>(std::min<std::int64_t>(percent, 100));
}

} // namespace

TProgressRules::TProgressRules(std::function<void()> afterStageClosed)
    : m_afterStageClosed(std::move(afterStageClosed))
{
}

bool TProgressRules::Report(IProgress& window, std::int32_t step, std::int64_t done, std::int64_t total)
{
    // A total of 0 or less counts as 0 percent, because Percent needs a total above 0 to divide
    // by.
    if (IsAnalysisStep(step))
        return stageProgress(window, step, total > 0 ? Percent(done, total) : 0);
    if (IsBurnStage(step))
        return BurnProgressCallback(window, total > 0 ? Percent(done, total) : 0, step);
    return fileProgress(window, step, done, total);
}

bool TProgressRules::fileProgress(IProgress& window, std::int32_t operation, std::int64_t done, std::int64_t total)
{
    if (!window.Visible()) {
        const bool buffering = operation == FileOperationBuffering;
        window.Open(ProgressCaption(operation), buffering ? 1 : 0, kCopyAnimation);
        window.BeginStep(ProgressStepText(operation), buffering ? kBufferingShare : 100, 1);
    }
    if (total > 0)
        window.SetStepProgress(Percent(done, total));
    return window.Cancelled();
}

bool TProgressRules::stageProgress(IProgress& window, std::int32_t stage, std::int32_t percent)
{
    // A stage that starts late is nearly done: it opens no window of its own.
    constexpr std::int32_t kStageOpensBelow = 40;
    constexpr std::int8_t kAnalysisAnimation = 1;
    if (!window.Visible() && !m_stageWindow && percent < kStageOpensBelow) {
        window.Open(ProgressCaption(stage), 0, kAnalysisAnimation);
        window.BeginStep(ProgressStepText(stage), 100, 1);
        m_stageWindow = true;
    }
    bool cancel = false;
    if (window.Visible()) {
        window.SetStepProgress(percent);
        cancel = window.Cancelled();
    }
    // Only a window opened by a stage is finished here; one that was already up stays up at 100.
    // The mark is cleared before the callback, so a callback that reports a new stage can open a
    // window again.
    if (percent == 100 && m_stageWindow) {
        window.Finish();
        m_stageWindow = false;
        if (m_afterStageClosed)
            m_afterStageClosed();
    }
    return cancel;
}

bool TProgressRules::BurnProgressCallback(IProgress& window, std::int32_t percent, std::int32_t stage)
{
    if (!window.Visible()) {
        window.Open(ProgressCaption(BurnStageWriting), 1, kCopyAnimation);
        m_leftOverShare = kBurnLeftOverShare;
    }
    if (stage != 0) {
        std::int32_t share = 0;
        if (stage == BurnStageWaiting || stage == BurnStageFinalising)
            share = 1;
        if (stage == BurnStageWriting) {
            // The shares add up to a full bar: waiting 1, writing 78 + 20 = 98, finalising 1. A
            // second writing step in the same window gets 78.
            share = 78 + m_leftOverShare;
            m_leftOverShare = 0;
        }
        window.BeginStep(IsBurnStage(stage) ? ProgressStepText(stage) : std::string(), share, 1);
    }
    window.SetStepProgress(percent);
    return window.Cancelled();
}
