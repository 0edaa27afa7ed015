#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The motion memory of the later-generation recorders and their memory cards comes in units of
// 1024 bytes: 1020 bytes of values and the CRC-32 of them. The recorder's USB download and the
// card driver decode the units alike.
namespace DVX {

constexpr std::size_t MotionUnitBytes = 1024;
// The recorders' motion memory is read in chunks of this many bytes, each with up to
// MotionChunkAttempts reads until its units are good.
constexpr std::uint32_t MotionChunkBytes = 8192;
constexpr int MotionChunkAttempts = 15;

// True when the unit's first 1020 bytes match the CRC-32 in its last 4.
bool MotionUnitGood(std::span<const std::uint8_t> unit);

// The values of a unit's first 1020 bytes, appended to `values`: sensor kind 1 packs six 12-bit
// values into 9 bytes (Unpack12BitSet), the other kinds three 16-bit values into 6 (Copy3Shorts).
void AppendMotionUnit(std::span<const std::uint8_t> unit, int sensorKind, std::vector<std::int16_t>& values);

// A read of the memory brings several units: every whole unit of `chunk` is good (bytes after the
// last whole unit are not checked).
bool MotionUnitsGood(std::span<const std::uint8_t> chunk);

// The values of every whole unit of `chunk`, in order.
void AppendMotionUnits(std::span<const std::uint8_t> chunk, int sensorKind, std::vector<std::int16_t>& values);

// Values as the ".acc" file keeps them: 16-bit little-endian.
void AppendMotionValueBytes(std::span<const std::int16_t> values, std::vector<std::uint8_t>& bytes);

} // namespace DVX
