/*
 * Formats a scale value as its label; a speed of -125 is shown as 12.5.
 */
#include "foundation/scaletexts.h"

#include <cstdlib>

#include "core/format.h"

std::string ScaleValueText(int value, bool amplitude)
{
    const int magnitude = std::abs(value);
    return amplitude ? core::Format("%d мм/мВ", magnitude) : core::Format("%g мм/сек", magnitude / 10.0);
}
