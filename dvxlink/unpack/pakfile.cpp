/*
 * Sizes a pak file in whole blocks, checks a memory block against its stored CRC, and keeps a
 * table of bad blocks as pairs of group number and 16-bit mask. Add fills the table, Lists queries
 * it, and ToBytes and FromBytes carry it to and from a fixed-size image.
 */
#include "dvxlink/unpack/pakfile.h"

#include <algorithm>
#include <vector>

#include "dvxlink/kit/checksums.h"
#include "core/bytes.h"
#include "core/recordfields.h"

namespace DVX {

std::int64_t PakBlockCount(std::uint64_t fileSize)
{
    // -1 means too short to be valid, while a file of exactly the minimum size gives 0; a partial
    // block at the end is not counted.
    if (fileSize < PakMinimumSize)
        return -1;
    return static_cast<std::int64_t>((fileSize - PakMinimumSize) / PakBlockSize);
}

std::uint32_t TMemoryBlockView::Stamp() const
{
    return core::GetU32(std::span(Bytes, PakBlockSize), 512);
}

std::uint32_t TMemoryBlockView::StoredCrc() const
{
    return core::GetU32(std::span(Bytes, PakBlockSize), 518);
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
    // Once Count reaches MaxCount, further pairs overwrite slot MaxCount and Count stays put, so
    // Lists does not see them.
    const int at = Count < MaxCount ? Count : MaxCount;
    Group[static_cast<std::size_t>(at)] = group;
    Mask[static_cast<std::size_t>(at)] = mask;
    if (Count < MaxCount)
        ++Count;
}

bool TBadBlockTable::Lists(std::uint32_t block) const
{
    // Groups count from 1, so a zeroed entry matches nothing: block 35 is group 3, bit 0x0008.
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
    std::vector<std::uint8_t> bytes;
    bytes.reserve(BadBlockTableSize);
    core::ByteWriter w(bytes);
    for (const std::uint16_t group : Group)
        w.u16(group);
    for (const std::uint16_t mask : Mask)
        w.u16(mask);
    w.u16(Count);
    std::array<std::uint8_t, BadBlockTableSize> out {};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

TBadBlockTable TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize> bytes)
{
    TBadBlockTable t;
    core::ByteReader r(bytes);
    for (auto& group : t.Group)
        group = r.u16("group");
    for (auto& mask : t.Mask)
        mask = r.u16("mask");
    // Field order must mirror ToBytes; the clamp keeps an oversized stored count within MaxCount.
    t.Count = std::min<std::uint16_t>(r.u16("count"), MaxCount);
    return t;
}

} // namespace DVX
