#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Checksums of the recorders' memory blocks and set-up records.
namespace DVX {

// CRC-32 of the reflected polynomial 0xEDB88320 with the start value 0xFFFFFFFF and no final
// inversion: "abc" gives 0xCADBBE3D (the common CRC-32 is its complement, 0x352441C2).
std::uint32_t Crc32(std::span<const std::uint8_t> data);
bool Crc32Matches(std::span<const std::uint8_t> data, std::uint32_t expected);

// A memory block of 522 bytes: 518 data bytes and the uint32 Crc32 of them.
inline constexpr std::size_t MemoryBlockSize = 522;
inline constexpr std::size_t MemoryBlockDataSize = 518;

// Over the whole 522-byte blocks of `data`: bit i set when block i's CRC does not match; blocks
// beyond the sixteenth do not show.
std::uint16_t BadBlockMask(std::span<const std::uint8_t> data);

// The sum of the bytes as unsigned values equals `expected`.
bool ByteSumMatches(std::span<const std::uint8_t> data, std::uint32_t expected);

// The 20-byte trailer a recorder may keep in place of a set-up text: uint16 0 at 0, two int32
// values at 2 and 6 (not both 0), and at 18 the int16 sum of bytes 0-17 taken as signed bytes.
inline constexpr std::size_t BlockTrailerSize = 20;
struct TTrailerValues
{
    std::int32_t First = 0;
    std::int32_t Second = 0;
};
// True when `block` (at least 20 bytes) holds a valid trailer; its values go to `out` when given.
bool BlockTrailerCheck(std::span<const std::uint8_t> block, TTrailerValues* out);
// Writes a trailer into the first 20 bytes of `out` (nothing when it is shorter).
void BlockTrailerMake(std::span<std::uint8_t> out, std::int32_t first, std::int32_t second);

} // namespace DVX
