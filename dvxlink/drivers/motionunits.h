#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The motion memory of the later-generation recorders and their memory cards comes in units of
// 1024 bytes: 1020 bytes of values and the CRC-32 of them. The recorder's USB download and the
// card driver decode the units alike.
namespace DVX {

constexpr std::size_t MotionUnitBytes = 1024;

// True when the unit's first 1020 bytes match the CRC-32 in its last 4.
bool MotionUnitGood(std::span<const std::uint8_t> unit);

// The values of a unit's first 1020 bytes, appended to `values`: sensor kind 1 packs six 12-bit
// values into 9 bytes (Unpack12BitSet), the other kinds three 16-bit values into 6 (Copy3Shorts).
void AppendMotionUnit(std::span<const std::uint8_t> unit, int sensorKind, std::vector<std::int16_t>& values);

} // namespace DVX
