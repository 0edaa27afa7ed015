/*
 * Computes and checks the integrity values of recorder data: a table-driven CRC, a plain byte sum
 * and a 20-byte trailer with a signed sum. BadBlockMask applies the CRC block by block and turns
 * failures into bits. The trailer's check and its writer share one summing helper, so they agree
 * on the stored value.
 */
#include "dvxlink/kit/checksums.h"

#include <array>
#include <cstring>

#include "core/recordfields.h"

namespace DVX {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

// A constant table: it cannot change while another thread computes a checksum.
constexpr auto kCrcTable = makeCrcTable();

// Bytes above 0x7F count as negative: eighteen bytes of 0xFF give -18. The total stays between
// -2304 and 2286, so it fits the int16.
std::int16_t signedSum18(const std::uint8_t* p)
{
    int sum = 0;
    for (int i = 0; i < 18; ++i)
        sum += static_cast<std::int8_t>(p[i]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum));
}

} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const auto b : data)
        crc = (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF];
    return crc;
}

bool Crc32Matches(std::span<const std::uint8_t> data, std::uint32_t expected)
{
    return Crc32(data) == expected;
}

std::uint16_t BadBlockMask(std::span<const std::uint8_t> data)
{
    std::uint16_t mask = 0;
    const auto blocks = data.size() / MemoryBlockSize;
    // The limit of 16 keeps the shifted bit inside the mask, and a remainder shorter than 522
    // bytes is not checked. Two blocks with only the second damaged give 2.
    for (std::size_t i = 0; i < blocks && i < 16; ++i) {
        const auto block = data.subspan(i * MemoryBlockSize, MemoryBlockSize);
        if (!Crc32Matches(block.first(MemoryBlockDataSize), core::GetU32(block, MemoryBlockDataSize)))
            mask |= static_cast<std::uint16_t>(1u << i);
    }
    return mask;
}

bool ByteSumMatches(std::span<const std::uint8_t> data, std::uint32_t expected)
{
    std::uint32_t sum = 0;
    for (const auto b : data)
        sum += b;
    return sum == expected;
}

bool BlockTrailerCheck(std::span<const std::uint8_t> block, TTrailerValues* out)
{
    if (block.size() < BlockTrailerSize)
        return false;
    const auto* p = block.data();
    if (p[0] != 0 || p[1] != 0)
        return false;
    TTrailerValues v;
    v.First = core::GetI32(block, 2);
    v.Second = core::GetI32(block, 6);
    // Twenty zero bytes would pass the sum test below, so a blank area is refused here.
    if (v.First == 0 && v.Second == 0)
        return false;
    if (core::GetI16(block, 18) != signedSum18(p))
        return false;
    if (out)
        *out = v;
    return true;
}

void BlockTrailerMake(std::span<std::uint8_t> out, std::int32_t first, std::int32_t second)
{
    if (out.size() < BlockTrailerSize)
        return;
    auto* p = out.data();
    // Clearing comes first because the sum also covers bytes 10-17. The values 1 and -1 sum to 1 -
    // 4 = -3, stored as 0xFFFD.
    std::memset(p, 0, BlockTrailerSize);
    core::PutI32(out, 2, first);
    core::PutI32(out, 6, second);
    core::PutU16(out, 18, static_cast<std::uint16_t>(signedSum18(p)));
}

} // namespace DVX
