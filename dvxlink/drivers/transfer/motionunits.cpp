/*
 * Tests motion memory units against their CRC and unpacks them into 16-bit values, which
 * AppendMotionValueBytes turns into file bytes. Unpacking never looks at the CRC, so the Good
 * functions have to be called first where damaged data must not get through. The Append functions
 * add to the caller's vector and leave its contents in place.
 */
#include "dvxlink/drivers/transfer/motionunits.h"

#include <algorithm>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "core/recordfields.h"

namespace DVX {

namespace {
constexpr std::size_t ValueBytes = 1020;
}

bool MotionUnitGood(std::span<const std::uint8_t> unit)
{
    // The size test must stand first: a shorter unit would make first() and the CRC read run past
    // its end.
    return unit.size() >= MotionUnitBytes && Crc32Matches(unit.first(ValueBytes), core::GetU32(unit, ValueBytes));
}

void AppendMotionUnit(std::span<const std::uint8_t> unit, int sensorKind, std::vector<std::int16_t>& values)
{
    const std::size_t end = std::min(unit.size(), ValueBytes);
    if (sensorKind == 1) {
        // Only whole groups are read: 1020 bytes give 113 groups of 9, so 678 values, and the last
        // 3 bytes are passed over.
        for (std::size_t g = 0; g + 9 <= end; g += 9)
            for (const int v : Unpack12BitSet(std::span<const std::uint8_t, 9>(unit.data() + g, 9)))
                values.push_back(static_cast<std::int16_t>(v));
        return;
    }
    for (std::size_t g = 0; g + 6 <= end; g += 6) {
        std::int16_t source[3];
        for (std::size_t k = 0; k < 3; ++k)
            source[k] = static_cast<std::int16_t>(core::GetU16(unit, g + 2 * k));
        std::int16_t target[3];
        Copy3Shorts(source, target);
        values.insert(values.end(), target, target + 3);
    }
}

bool MotionUnitsGood(std::span<const std::uint8_t> chunk)
{
    for (std::size_t at = 0; at + MotionUnitBytes <= chunk.size(); at += MotionUnitBytes)
        if (!MotionUnitGood(chunk.subspan(at, MotionUnitBytes)))
            return false;
    // A chunk shorter than one unit gets here too, having nothing to fail.
    return true;
}

void AppendMotionUnits(std::span<const std::uint8_t> chunk, int sensorKind, std::vector<std::int16_t>& values)
{
    for (std::size_t at = 0; at + MotionUnitBytes <= chunk.size(); at += MotionUnitBytes)
        AppendMotionUnit(chunk.subspan(at, MotionUnitBytes), sensorKind, values);
}

void AppendMotionValueBytes(std::span<const std::int16_t> values, std::vector<std::uint8_t>& bytes)
{
    bytes.reserve(bytes.size() + 2 * values.size());
    for (const std::int16_t v : values) {
        const auto u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<std::uint8_t>(u));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
}

} // namespace DVX
