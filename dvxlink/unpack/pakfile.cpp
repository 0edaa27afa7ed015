#include "dvxlink/unpack/pakfile.h"

#include "dvxlink/api/checksums.h"

namespace DVX {

namespace {

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16
        | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::int64_t PakBlockCount(std::uint64_t fileSize)
{
    if (fileSize < PakMinimumSize)
        return -1;
    return static_cast<std::int64_t>((fileSize - PakMinimumSize) / PakBlockSize);
}

std::uint32_t TMemoryBlockView::Stamp() const
{
    return get32(Bytes + 512);
}

std::uint32_t TMemoryBlockView::StoredCrc() const
{
    return get32(Bytes + 518);
}

bool TMemoryBlockView::Good() const
{
    return Crc32(std::span(Bytes, MemoryBlockDataSize)) == StoredCrc();
}

void TBadBlockTable::Clear()
{
    Group.fill(0);
    Mask.fill(0);
    Count = 0;
}

void TBadBlockTable::Add(std::uint16_t group, std::uint16_t mask)
{
    const int at = Count < MaxCount ? Count : MaxCount;
    Group[static_cast<std::size_t>(at)] = group;
    Mask[static_cast<std::size_t>(at)] = mask;
    if (Count < MaxCount)
        ++Count;
}

bool TBadBlockTable::Lists(std::uint32_t block) const
{
    const std::uint32_t group = block / 16 + 1;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (block % 16));
    if (group > 0xFFFF)
        return false;
    for (int i = 0; i < Count && i < Entries; ++i)
        if (Group[static_cast<std::size_t>(i)] == group && (Mask[static_cast<std::size_t>(i)] & bit))
            return true;
    return false;
}

std::array<std::uint8_t, BadBlockTableSize> TBadBlockTable::ToBytes() const
{
    std::array<std::uint8_t, BadBlockTableSize> out {};
    for (std::size_t i = 0; i < Entries; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(Group[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(Group[i] >> 8);
        out[2048 + 2 * i] = static_cast<std::uint8_t>(Mask[i]);
        out[2048 + 2 * i + 1] = static_cast<std::uint8_t>(Mask[i] >> 8);
    }
    out[4096] = static_cast<std::uint8_t>(Count);
    out[4097] = static_cast<std::uint8_t>(Count >> 8);
    return out;
}

TBadBlockTable TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize> b)
{
    TBadBlockTable t;
    for (std::size_t i = 0; i < Entries; ++i) {
        t.Group[i] = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
        t.Mask[i] = static_cast<std::uint16_t>(b[2048 + 2 * i] | b[2048 + 2 * i + 1] << 8);
    }
    const int count = b[4096] | b[4097] << 8;
    t.Count = static_cast<std::uint16_t>(count > MaxCount ? MaxCount : count);
    return t;
}

} // namespace DVX
