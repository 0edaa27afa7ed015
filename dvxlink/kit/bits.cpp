/*
 * Turns raw recorder memory into numbers: BCD digits and times, sign-extended integers, bit fields
 * and packed 12-bit samples. The functions keep no state and report no errors; a bad count, width
 * or date gives a fixed fallback value. Both bit-field readers share one helper that fetches a
 * 32-bit word and pads it with zeros at the end of the data.
 */
#include "dvxlink/kit/bits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/bytes.h"

namespace DVX {

namespace {

int bcdByte(std::uint8_t b)
{
    // 0x59 gives 5 x 10 + 9 = 59. Nibbles above 9 are not rejected: 0x1F gives 25.
    return (b >> 4) * 10 + (b & 15);
}

int word12(const std::uint8_t* p)
{
    // Drops the top nibble of the second byte; the quad and set unpackers gather those nibbles
    // into a further sample.
    return (p[0] | p[1] << 8) & 0x0FFF;
}

} // namespace

bool IsBlankWord(std::int16_t v)
{
    return v == 0 || v == -1;
}

bool IsBlankDword(std::int32_t v)
{
    return v == 0 || v == -1;
}

int BcdToInt(std::uint32_t bcd)
{
    int value = 0;
    // Goes from the highest digit down, so leading zeros add nothing: 0x00001234 gives 1234. Even
    // eight nibbles of 15 make 166666665, which fits an int.
    for (int shift = 28; shift >= 0; shift -= 4)
        value = value * 10 + static_cast<int>((bcd >> shift) & 15);
    return value;
}

void DeviceTimeToSystemTime(std::span<const std::uint8_t, 6> b, SYSTEMTIME& out)
{
    out = {};
    // No field is range-checked: a byte of 0xFF gives 165. SystemTimeSpan returns 0 for times that
    // do not convert.
    out.wSecond = static_cast<std::uint16_t>(bcdByte(b[0]));
    out.wMinute = static_cast<std::uint16_t>(bcdByte(b[1]));
    out.wHour = static_cast<std::uint16_t>(bcdByte(b[2]));
    out.wDay = static_cast<std::uint16_t>(bcdByte(b[3]));
    out.wMonth = static_cast<std::uint16_t>(bcdByte(b[4]));
    out.wYear = static_cast<std::uint16_t>(bcdByte(b[5]) + 2000);
}

std::int64_t SystemTimeSpan(const SYSTEMTIME& t1, const SYSTEMTIME& t2, int rate)
{
    FILETIME f1, f2;
    if (!core::SystemTimeToFileTime(t1, f1) || !core::SystemTimeToFileTime(t2, f2))
        return 0;
    // The ticks are 100 ns units. The 128-bit type keeps the sign when t2 is earlier and leaves
    // room for the product; multiplying before dividing keeps part-seconds, so 1.5 s at 250 gives
    // 375.
    const auto ticks
        = static_cast<__int128>(core::FileTimeToUInt64(f2)) - static_cast<__int128>(core::FileTimeToUInt64(f1));
    return static_cast<std::int64_t>(ticks * rate / 10'000'000);
}

std::int16_t NearestSampleRate(double hz)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gets 250.
    if (!(hz >= 1.0) || !std::isfinite(hz))
        return 250;
    const double whole = std::trunc(hz);
    static const int rates[] = { 125, 250, 500, 1000 };
    int best = rates[0];
    // The strict comparison keeps the earlier, lower rate on a tie: 375 is 125 away from both 250
    // and 500 and gives 250.
    for (const int r : rates)
        if (std::fabs(whole - r) < std::fabs(whole - best))
            best = r;
    return static_cast<std::int16_t>(best);
}

std::int32_t BitsToInt(std::span<const std::uint8_t> bytes, int count, bool littleEndian)
{
    if (count < 1 || count > 4 || bytes.size() < static_cast<std::size_t>(count))
        return 0;
    // The size is checked above: the unpackers call this for every sample, so no reader per call.
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t b = bytes[static_cast<std::size_t>(i)];
        v = littleEndian ? v | b << (8 * i) : v << 8 | b;
    }
    // Moves the value's top bit to bit 31 so that the signed shift back copies it down: the two
    // bytes FF FE, big-endian, become 0xFFFE0000 and then -2.
    const int unused = 32 - 8 * count;
    return static_cast<std::int32_t>(v << unused) >> unused;
}

namespace {

std::uint32_t bigEndianWordAt(std::span<const std::uint8_t> data, std::size_t at)
{
    // The first test must precede the subtraction, which would wrap round for a position past the
    // end.
    if (at < data.size() && data.size() - at >= 4) // every sample's field on the unpackers' path
        return std::uint32_t { data[at] } << 24 | std::uint32_t { data[at + 1] } << 16
            | std::uint32_t { data[at + 2] } << 8 | data[at + 3];
    // Bytes past the end read as 0.
    std::array<std::uint8_t, 4> word {};
    if (at < data.size()) {
        const auto present = data.subspan(at, std::min<std::size_t>(word.size(), data.size() - at));
        std::copy(present.begin(), present.end(), word.begin());
    }
    return core::ByteReader(word).u32be("bit field");
}

} // namespace

std::uint32_t BitFieldUnsigned(std::span<const std::uint8_t> data, std::uint32_t position, int width)
{
    if (width < 1 || width > 32)
        return 0;
    // Bytes AB CD EF, position 12, width 12: the word from byte 1 is CDEF0000, shifted left by 4
    // it is DEF00000, and right by 20 it gives 0xDEF. A field comes whole while position % 8 +
    // width is at most 32.
    const std::uint32_t word = bigEndianWordAt(data, position / 8) << (position % 8);
    return word >> (32 - width);
}

std::int32_t BitFieldSigned(std::span<const std::uint8_t> data, std::uint32_t position, int width)
{
    if (width < 1 || width > 32)
        return 0;
    // The cast to signed comes before the right shift, which then repeats the field's top bit: the
    // 12 bits 0xDEF read as -529.
    const auto word = static_cast<std::int32_t>(bigEndianWordAt(data, position / 8) << (position % 8));
    return word >> (32 - width);
}

std::uint32_t BigEndian32(std::span<const std::uint8_t, 4> b)
{
    return core::ByteReader(b).u32be("word");
}

void Copy3Shorts(const std::int16_t* source, std::int16_t* target)
{
    for (int i = 0; i < 3; ++i)
        target[i] = source[i];
}

std::array<int, 2> Unpack12BitPair(std::span<const std::uint8_t, 3> b)
{
    // AB CD EF gives 0xABC and 0xDEF.
    return { b[0] * 16 + (b[1] >> 4), (b[1] & 15) * 256 + b[2] };
}

std::array<int, 4> Unpack12BitQuad(std::span<const std::uint8_t, 6> b)
{
    const auto* p = b.data();
    // The fourth value is built from the nibbles word12 masks off: with 1, 2 and 3 as the high
    // nibbles of bytes 1, 3 and 5 it is 0x321.
    return { word12(p), word12(p + 2), word12(p + 4), (p[3] & 0xF0) | (p[1] >> 4) | ((p[5] >> 4) << 8) };
}

std::array<int, 6> Unpack12BitSet(std::span<const std::uint8_t, 9> b)
{
    const auto* p = b.data();
    // Byte 7's high nibble tops the fifth value, whose low eight bits are byte 8; the sixth is put
    // together like the quad's fourth.
    return { word12(p), word12(p + 2), word12(p + 4), word12(p + 6), p[8] | ((p[7] >> 4) << 8),
        (p[3] & 0xF0) | (p[1] >> 4) | ((p[5] >> 4) << 8) };
}

bool IsZeroTriple(std::span<const std::uint8_t, 3> b)
{
    return b[0] == 0 && b[1] == 0 && b[2] == 0;
}

} // namespace DVX
