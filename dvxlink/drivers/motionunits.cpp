/*
 * Checks a motion unit's CRC and unpacks its values. The two steps are independent:
 * AppendMotionUnit does not check the CRC, so callers need MotionUnitGood first.
 */
#include "dvxlink/drivers/motionunits.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "platform/core/recordfields.h"

namespace DVX {

namespace {
constexpr std::size_t ValueBytes = 1020;
}

bool MotionUnitGood(std::span<const std::uint8_t> unit)
{
    // The size test comes first, so a short unit is refused before its CRC is read.
    return unit.size() >= MotionUnitBytes
        && Crc32Matches(unit.first(ValueBytes), core::GetU32(unit, ValueBytes));
}

void AppendMotionUnit(std::span<const std::uint8_t> unit, int sensorKind, std::vector<std::int16_t>& values)
{
    const std::size_t end = std::min(unit.size(), ValueBytes);
    // A full unit gives 113 sets, or 678 values, and leaves 3 bytes unused.
    if (sensorKind == 1) {
        for (std::size_t g = 0; g + 9 <= end; g += 9)
            for (const int v : Unpack12BitSet(std::span<const std::uint8_t, 9>(unit.data() + g, 9)))
                values.push_back(static_cast<std::int16_t>(v));
        return;
    }
    for (std::size_t g = 0; g + 6 <= end; g += 6) {
        std::int16_t source[3];
        std::memcpy(source, unit.data() + g, sizeof source);
        std::int16_t target[3];
        Copy3Shorts(source, target);
        values.insert(values.end(), target, target + 3);
    }
}

} // namespace DVX
