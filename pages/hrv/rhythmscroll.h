#pragma once

#include <cstdint>

// The rhythmogram's scroll bar: the rhythmogram draws one beat per pixel column, so the bar
// scrolls over the beats that do not fit.
struct TRhythmScroll
{
    bool Enabled = false;
    std::int32_t Max = 0;
    std::int32_t Position = 0;

    bool operator==(const TRhythmScroll&) const = default;
};

// The bar after the beat count or the paint box changed: enabled when fewer columns are visible
// (the box's width less the painter's header and a 6-pixel margin) than there are beats; then its
// maximum is the beats that do not fit and the position keeps its place in proportion to the old
// maximum (unchanged when that was 0), never beyond the new maximum. A disabled bar keeps its
// range and position.
TRhythmScroll UpdateRhythmScroll(
    const TRhythmScroll& old, std::int32_t complexCount, std::int32_t paintWidth, std::int32_t headerHeight);
