/*
 * Checks the low-level helpers against values worked out by hand: checksums over memory blocks and
 * trailers, the decoding of packed numbers, times and 12-bit samples, and the derivation of twelve
 * leads from two limb signals. The checksum tests start from intact data, damage single bits and
 * see which block or trailer is refused. The inputs are chosen so that byte order, sign extension
 * and rounding each change the result.
 */
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/signal/leads.h"

using namespace DVX;

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

// n good memory blocks of 518 data bytes and their CRC.
std::vector<std::uint8_t> blocks(int n)
{
    std::vector<std::uint8_t> data;
    for (int b = 0; b < n; ++b) {
        std::vector<std::uint8_t> block(MemoryBlockDataSize);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 7 + b);
        const auto crc = Crc32(block);
        // The CRC covers the data bytes alone and is stored low byte first.
        for (int k = 0; k < 4; ++k)
            block.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

} // namespace

TEST(Checksums, Crc32WithoutFinalInversion)
{
    // The usual CRC-32 of abc is 0x352441C2, and this is its complement. With no input the
    // starting value, all ones, comes back unchanged.
    EXPECT_EQ(Crc32(bytesOf("abc")), 0xCADBBE3Du);
    EXPECT_EQ(~Crc32(bytesOf("123456789")), 0xCBF43926u); // the standard check value, inverted
    EXPECT_EQ(Crc32({}), 0xFFFFFFFFu);
    EXPECT_TRUE(Crc32Matches(bytesOf("abc"), 0xCADBBE3Du));
}

TEST(Checksums, BadBlockMaskMarksDamagedBlocks)
{
    auto data = blocks(16);
    EXPECT_EQ(BadBlockMask(data), 0);
    // Bit n stands for block n counted from zero: damage in the third block gives 0x0004, and the
    // sixteenth below adds 0x8000.
    data[2 * MemoryBlockSize + 100] ^= 1;
    EXPECT_EQ(BadBlockMask(data), 0x0004);
    data[15 * MemoryBlockSize + MemoryBlockDataSize] ^= 1; // the stored CRC itself
    EXPECT_EQ(BadBlockMask(data), 0x8004);
    auto more = blocks(18);
    more[17 * MemoryBlockSize] ^= 1; // beyond the sixteenth: does not show
    EXPECT_EQ(BadBlockMask(more), 0);
    more.pop_back(); // an incomplete last block is not looked at
    EXPECT_EQ(BadBlockMask(more), 0);
}

TEST(Checksums, ByteSumAndTrailers)
{
    EXPECT_TRUE(ByteSumMatches(std::vector<std::uint8_t> { 0xFF, 0xFF, 2 }, 0x200));
    EXPECT_FALSE(ByteSumMatches(std::vector<std::uint8_t> { 1 }, 2));

    std::array<std::uint8_t, 20> block {};
    EXPECT_FALSE(BlockTrailerCheck(block, nullptr)); // both values zero
    BlockTrailerMake(block, -5, 0x12345678);
    TTrailerValues v;
    ASSERT_TRUE(BlockTrailerCheck(block, &v));
    EXPECT_EQ(v.First, -5);
    EXPECT_EQ(v.Second, 0x12345678);
    // The sum is over signed bytes: -5 contributes 0xFB as -5, 0xFF three times as -1.
    const int expectedSum = -5 - 3 + 0x78 + 0x56 + 0x34 + 0x12;
    // The sum is -8 + 276 = 268, stored low byte first. Unsigned bytes would give 1292, so the
    // check tells the two readings apart.
    EXPECT_EQ(static_cast<std::int16_t>(block[18] | block[19] << 8), expectedSum);
    block[5] ^= 0x10;
    EXPECT_FALSE(BlockTrailerCheck(block, &v));
    EXPECT_FALSE(BlockTrailerCheck(std::span<const std::uint8_t>(block).first(19), nullptr));
}

TEST(Bits, NumbersBcdAndTimes)
{
    EXPECT_TRUE(IsBlankWord(-1));
    EXPECT_TRUE(IsBlankDword(0));
    EXPECT_FALSE(IsBlankWord(1));
    EXPECT_EQ(BcdToInt(0x12345678), 12345678);
    EXPECT_EQ(BcdToInt(0x00000099), 99);

    // BCD bytes in the order second, minute, hour, day, month, year, with the year counted from
    // 2000: 0x59 is 59 seconds and 0x24 is 2024.
    const std::array<std::uint8_t, 6> time { 0x59, 0x07, 0x23, 0x31, 0x12, 0x24 };
    // Starts with ones so that the milliseconds and the day of the week are seen to be cleared.
    SYSTEMTIME t { 1, 1, 1, 1, 1, 1, 1, 1 };
    DeviceTimeToSystemTime(time, t);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 31);
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMinute, 7);
    EXPECT_EQ(t.wSecond, 59);
    EXPECT_EQ(t.wMilliseconds, 0);
    EXPECT_EQ(t.wDayOfWeek, 0);

    const SYSTEMTIME a { 2024, 2, 0, 28, 23, 59, 59, 500 }, b { 2024, 2, 0, 29, 0, 0, 1, 0 };
    EXPECT_EQ(SystemTimeSpan(a, b, 250), 375); // 1.5 s at 250 Hz
    EXPECT_EQ(SystemTimeSpan(b, a, 250), -375);
    EXPECT_EQ(SystemTimeSpan(SYSTEMTIME {}, b, 250), 0);

    // 375 lies midway between 250 and 500, and the lower rate wins. Values near zero or below it
    // fall back to 250, not to the lowest rate. The fraction is dropped before comparing: 187 is
    // 62 from 125 and 63 from 250, while 187.9 itself would be nearer 250.
    EXPECT_EQ(NearestSampleRate(375.0), 250);
    EXPECT_EQ(NearestSampleRate(0.4), 250);
    EXPECT_EQ(NearestSampleRate(900), 1000);
    EXPECT_EQ(NearestSampleRate(-50), 250);
    EXPECT_EQ(NearestSampleRate(187.9), 125); // 187 is nearer 125 than 250
}

TEST(Bits, SignedFieldsAndTwelveBitSamples)
{
    // The last argument of BitsToInt selects low byte first when true and high byte first when
    // false; in both cases the top bit of the assembled value is its sign.
    const std::array<std::uint8_t, 2> word { 0xFF, 0x7F };
    EXPECT_EQ(BitsToInt(word, 2, true), 0x7FFF);
    EXPECT_EQ(BitsToInt(word, 2, false), -129); // 0xFF7F
    EXPECT_EQ(BitsToInt(word, 1, false), -1);
    EXPECT_EQ(BitsToInt(word, 3, true), 0); // too few bytes
    const std::array<std::uint8_t, 4> be { 0x80, 0x00, 0x00, 0x01 };
    EXPECT_EQ(BitsToInt(be, 4, false), static_cast<std::int32_t>(0x80000001u));
    EXPECT_EQ(BigEndian32(be), 0x80000001u);

    // Bit offsets count from the most significant bit of the first byte, so the six bits from
    // offset 4 run across into the second byte. As a signed field 1011 is 11 - 16 = -5, while 011
    // has a clear sign bit and stays 3.
    const std::array<std::uint8_t, 5> stream { 0b1011'0011, 0b1100'0000, 0, 0, 0xFF };
    EXPECT_EQ(BitFieldUnsigned(stream, 0, 4), 0b1011u);
    EXPECT_EQ(BitFieldUnsigned(stream, 4, 6), 0b0011'11u);
    EXPECT_EQ(BitFieldSigned(stream, 0, 4), -5);
    EXPECT_EQ(BitFieldSigned(stream, 1, 3), 0b011);
    EXPECT_EQ(BitFieldUnsigned(stream, 36, 4), 0xFu); // the word runs past the end: zeros
    EXPECT_EQ(BitFieldUnsigned(stream, 0, 0), 0u);

    const std::array<std::uint8_t, 3> pair { 0xAB, 0xCD, 0xEF };
    EXPECT_EQ(Unpack12BitPair(pair), (std::array<int, 2> { 0xABC, 0xDEF }));
    // Three samples take a whole byte plus the low half of the next: 0x21 and 0xF3 give 0x321. The
    // fourth is gathered from the high halves left over, F, A and B from lowest to highest, which
    // makes 0xBAF.
    const std::array<std::uint8_t, 6> quad { 0x21, 0xF3, 0x54, 0xA6, 0x87, 0xB9 };
    EXPECT_EQ(Unpack12BitQuad(quad), (std::array<int, 4> { 0x321, 0x654, 0x987, 0xA0 | 0xF | 0xB00 }));
    // The first six bytes are packed as in the quad, but their gathered sample 0xBAF now comes
    // last. The byte 0xC2 is shared: its 2 completes 0x210 and its C completes 0xC77.
    const std::array<std::uint8_t, 9> set { 0x21, 0xF3, 0x54, 0xA6, 0x87, 0xB9, 0x10, 0xC2, 0x77 };
    EXPECT_EQ(
        Unpack12BitSet(set), (std::array<int, 6> { 0x321, 0x654, 0x987, 0x210, 0x77 | 0xC00, 0xA0 | 0xF | 0xB00 }));
    EXPECT_TRUE(IsZeroTriple(std::array<std::uint8_t, 3> {}));
    EXPECT_FALSE(IsZeroTriple(pair));

    std::int16_t from[3] { 1, -2, 3 }, to[3] {};
    Copy3Shorts(from, to);
    EXPECT_EQ(to[1], -2);
}

TEST(Leads, TwelveLeadsFromTwoLimbs)
{
    const std::array<std::int16_t, 8> in { 100, 300, 10, 20, 30, 40, 50, 60 };
    // Taken as I = 100 and II = 300, the inputs give III = 300 - 100 = 200, aVR = -(100 + 300) / 2
    // = -200, aVL = (100 - 200) / 2 = -50 and aVF = (300 + 200) / 2 = 250. The chest values pass
    // through unchanged.
    const auto plain = LeadsFromTwoLimbs16(in, false, false);
    EXPECT_EQ(plain, (std::array<std::int16_t, 12> { 100, 300, 200, -200, -50, 250, 10, 20, 30, 40, 50, 60 }));
    const auto foot = LeadsFromTwoLimbs16(in, true, true);
    // A = -II, B = -III: I = B - A, II = -A, III = -B; Wilson's terminal (A + B) / 3 = 133.
    EXPECT_EQ(
        foot, (std::array<std::int16_t, 12> { 200, -100, -300, -50, 250, -200, -123, -113, -103, -93, -83, -73 }));

    const std::array<std::int32_t, 8> odd { -101, 0, 0, 0, 0, 0, 0, 0 };
    const auto wide = LeadsFromTwoLimbs32(odd, false, true);
    EXPECT_EQ(wide[3], 50); // (0 + 101) / 2 truncated toward zero
    EXPECT_EQ(wide[4], -101); // (-202 - 0) / 2
    EXPECT_EQ(wide[6], 33); // 0 - (-101 / 3)

    // Limb A lead off (1), limb B fine; chest electrodes 1..6 in states 0,1,2,3,0,1.
    const std::uint32_t status = 0x1 | 0x0 << 2 | (0 | 1 << 2 | 2 << 4 | 3 << 6 | 0 << 8 | 1 << 10) << 4;
    const auto expand = [](std::uint32_t word, int lead) { return (word >> (2 * lead)) & 3; };
    // A lead that needs both limbs, such as III or aVF, takes the combined state. A chest lead
    // keeps the state of its own electrode: V3 stays 2 although limb A is in state 1.
    const auto leads = ElectrodeStatusExpand(status, false);
    EXPECT_EQ(expand(leads, 0), 1u); // I = A
    EXPECT_EQ(expand(leads, 1), 0u); // II = B
    EXPECT_EQ(expand(leads, 2), 1u); // III = combined
    EXPECT_EQ(expand(leads, 5), 1u);
    EXPECT_EQ(expand(leads, 8), 2u); // V3
    EXPECT_EQ(expand(leads, 9), 3u);
    const auto fromFoot = ElectrodeStatusExpand(0x2 << 2, true); // B in state 2
    EXPECT_EQ(expand(fromFoot, 0), 2u); // I = combined
    EXPECT_EQ(expand(fromFoot, 1), 0u); // II = A
    EXPECT_EQ(expand(fromFoot, 2), 2u); // III = B

    // Just V1 and V3 are set, and (7 - 10) / 2 = -1.5 is truncated toward zero to -1.
    const std::int16_t record[12] { 0, 0, 0, 0, 0, 0, 7, 0, -10, 0, 0, 0 };
    EXPECT_EQ(MeanOfLeadPair(record), -1);
}
