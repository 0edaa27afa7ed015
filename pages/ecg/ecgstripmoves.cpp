/*
 * Turns key presses and wheel turns into signed sample offsets for the strip; the keys need no
 * state, while the wheel carries a remainder from one event to the next.
 */
#include "pages/ecg/ecgstripmoves.h"

#include <Qt>

namespace {

constexpr std::int64_t kNotch = 120;

} // namespace

std::int32_t StripKeyStep(int qtKey, std::int32_t screenSamples)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
        return -screenSamples;
    case Qt::Key_PageDown:
        return screenSamples;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return -kStripSmallStep;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return kStripSmallStep;
    default:
        return 0;
    }
}

std::int32_t TStripWheel::Turn(int angleDelta, int linesPerNotch)
{
    // With one line per notch, an angle of 1 adds -250: the division truncates to -2 samples and
    // -10 stays for the next turn.
    m_rest -= std::int64_t(angleDelta) * linesPerNotch * kStripSmallStep;
    const std::int64_t samples = m_rest / kNotch;
    m_rest -= samples * kNotch;
    return static_cast<std::int32_t>(samples);
}
