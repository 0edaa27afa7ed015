#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/datetime.h"

// Numbers, BCD, bit fields and packed 12-bit samples of the recorders' memory. Functions that take
// a span read only inside it: a field that does not fit reads as 0.
namespace DVX {

// The value is 0 or -1 (unset memory).
bool IsBlankWord(std::int16_t v);
bool IsBlankDword(std::int32_t v);

// Eight BCD digits, the lowest nibble the units (a nibble above 9 counts as it is).
int BcdToInt(std::uint32_t bcd);

// Six BCD bytes: seconds, minutes, hours, day, month, year - 2000; the other fields 0.
void DeviceTimeToSystemTime(std::span<const std::uint8_t, 6> bytes, SYSTEMTIME& out);

// (t2 - t1) in seconds x rate, truncated toward zero; 0 when either time is no valid date.
std::int64_t SystemTimeSpan(const SYSTEMTIME& t1, const SYSTEMTIME& t2, int rate);

// Of 125, 250, 500 and 1000 the one nearest to hz truncated toward zero (the lower one on a tie);
// 250 when the truncated value is not positive.
std::int16_t NearestSampleRate(double hz);

// `count` (1..4) bytes, the first the most significant unless littleEndian, sign-extended from
// count x 8 bits. 0 for another count or too few bytes.
std::int32_t BitsToInt(std::span<const std::uint8_t> bytes, int count, bool littleEndian);

// A field of `width` (1..32) bits at bit `position` of a big-endian bit stream: the big-endian
// 32-bit word at byte position / 8, shifted left by position % 8 and right by 32 - width. Bytes
// past the end of data read as 0.
std::uint32_t BitFieldUnsigned(std::span<const std::uint8_t> data, std::uint32_t position, int width);
std::int32_t BitFieldSigned(std::span<const std::uint8_t> data, std::uint32_t position, int width);

std::uint32_t BigEndian32(std::span<const std::uint8_t, 4> bytes);

void Copy3Shorts(const std::int16_t* source, std::int16_t* target);

// 3 bytes -> two 12-bit values: b0 x 16 + high nibble of b1; low nibble of b1 x 256 + b2.
std::array<int, 2> Unpack12BitPair(std::span<const std::uint8_t, 3> bytes);
// 6 bytes -> four values: the low 12 bits of the three little-endian words, and
// (b3 & 0xF0) | (b1 >> 4) | ((b5 >> 4) << 8).
std::array<int, 4> Unpack12BitQuad(std::span<const std::uint8_t, 6> bytes);
// 9 bytes -> six values: the low 12 bits of the four little-endian words of bytes 0-7;
// b8 | ((b7 >> 4) << 8); (b3 & 0xF0) | (b1 >> 4) | ((b5 >> 4) << 8).
std::array<int, 6> Unpack12BitSet(std::span<const std::uint8_t, 9> bytes);

bool IsZeroTriple(std::span<const std::uint8_t, 3> bytes);

} // namespace DVX
