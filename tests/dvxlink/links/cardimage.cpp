/*
 * Test card images are gathered sector by sector in a map and written out as one file at the end.
 * Sector finds or makes a zeroed entry, and Put and the Add methods set bytes through it, so they
 * can add to the same sector and a later call wins for the bytes it sets. SetSegment changes the
 * separate Setup sector instead, which Write adds after the map.
 */
#include "dvxlink/links/cardimage.h"

#include <cstring>
#include <fstream>

#include "dvxlink/kit/config.h"
#include "core/recordfields.h"

namespace DVXTEST {

TCardImage::TCardImage(std::uint64_t sectors)
    : m_sectors(sectors)
{
    const std::string maker = DVX::CardMakerText();
    std::memcpy(Setup.Bytes.data() + 385, maker.data(), 24);
}

void TCardImage::SetSegment(int i, std::uint16_t number, std::uint32_t blocks, bool complete)
{
    // Entry 0 has its number at byte 264, its end at 266 and the copy at 270; entry 3 has its copy
    // at 318.
    const std::size_t at = 256 + 16 * static_cast<std::size_t>(i);
    core::PutU16(Setup.Bytes, at + 8, number);
    core::PutU32(Setup.Bytes, at + 10, blocks);
    core::PutU16(Setup.Bytes, at + 14, complete ? number : static_cast<std::uint16_t>(number + 1));
}

TCardImage::TSector& TCardImage::Sector(std::uint64_t sector)
{
    return m_written[sector];
}

void TCardImage::Put(std::uint64_t first, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // Offset 510 with four bytes fills bytes 510 and 511 of `first`, then bytes 0 and 1 of the
        // next sector.
        const std::uint64_t at = offset + k;
        Sector(first + at / 512)[at % 512] = bytes[k];
    }
}

void TCardImage::AddBlocks(std::uint64_t first, std::uint64_t count, std::uint16_t segment, std::uint8_t flags)
{
    for (std::uint64_t s = first; s < first + count; ++s) {
        TSector& block = Sector(s);
        block[504] = flags;
        core::PutU16(block, 508, segment);
    }
}

void TCardImage::AddBpPairs(std::uint64_t first, int pairs, std::int16_t segment, std::uint32_t minute)
{
    for (int i = 0; i < pairs; ++i) {
        for (int k = 0; k < 2; ++k) {
            TSector& s = Sector(first + 2 * static_cast<std::uint64_t>(i) + static_cast<std::uint64_t>(k));
            core::PutU32(s, 8, minute + static_cast<std::uint32_t>(i));
            s[504] = 0x40;
        }
        // A negative segment keeps its bit pattern: -1 is stored as 0xFFFF.
        core::PutU16(Sector(first + 2 * static_cast<std::uint64_t>(i) + 1), 316, static_cast<std::uint16_t>(segment));
    }
}

void TCardImage::AddMotionPairs(std::uint64_t first, int pairs, std::int16_t segment, std::uint8_t serialLow)
{
    for (int i = 0; i < pairs; ++i) {
        TSector& s = Sector(first + 2 * static_cast<std::uint64_t>(i) + 1);
        s[505] = serialLow;
        core::PutU16(s, 506, static_cast<std::uint16_t>(segment));
    }
}

void TCardImage::Write(const std::filesystem::path& path, std::uint64_t firstSector) const
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto put = [&](std::uint64_t sector, const std::uint8_t* bytes) {
            if (sector < firstSector || sector >= m_sectors)
                return;
            out.seekp(static_cast<std::streamoff>((sector - firstSector) * 512));
            out.write(reinterpret_cast<const char*>(bytes), 512);
        };
        for (const auto& [sector, bytes] : m_written)
            put(sector, bytes.data());
        // Coming last, Setup replaces whatever was put in sector 8449 through Sector.
        put(8449, Setup.Bytes.data());
    }
    // The scope above has closed the stream by now, so no buffered data can follow the resize.
    // `firstSector` must not exceed the card's length, since the subtraction is unsigned.
    std::filesystem::resize_file(path, (m_sectors - firstSector) * 512);
}

} // namespace DVXTEST
