#pragma once

#include <cstdint>

// How far the keys and the mouse wheel move the ECG page's strip, in samples (later is positive).
// Page Up and Page Down move by a screen (the samples the strip shows); the arrows by a second,
// the small step of the strip's scroll bar (Left and Up back, Right and Down on, as a scroll bar's
// arrow keys go).
inline constexpr std::int32_t kStripSmallStep = 250;

// 0 for a key that does not move the strip.
std::int32_t StripKeyStep(int qtKey, std::int32_t screenSamples);

// The mouse wheel: a notch (120 in a wheel event's angle) moves the small step once for each line
// the system scrolls a notch, a turn away from the user back in time; the finer turns of
// high-resolution wheels add up until they make a sample.
class TStripWheel
{
public:
    std::int32_t Turn(int angleDelta, int linesPerNotch);

private:
    std::int64_t m_rest = 0; // in 120ths of a sample
};
