#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The download container ".pak": a recorder's ECG memory copied block by block, before it is
// unpacked into the study's signal file.
//   0       1024 bytes  the study-file prefix the downloading driver built
//   1024    1024 bytes  the memory header as the recorder sent it
//   2048    N x 522     the memory blocks, block 0 first
//   then    4098 bytes  the table of the blocks that stayed bad after the download's retries
// N = (file size - 6146) / 522, rounded down; a shorter file is no container.
namespace DVX {

inline constexpr std::size_t PakPrefixSize = 1024;
inline constexpr std::size_t PakMemoryHeaderSize = 1024;
inline constexpr std::size_t PakBlocksOffset = 2048;
inline constexpr std::size_t PakBlockSize = 522;
inline constexpr std::size_t PakPayloadSize = 512;
inline constexpr std::size_t BadBlockTableSize = 4098;
inline constexpr std::size_t PakMinimumSize = PakBlocksOffset + BadBlockTableSize;

// The longest stretch a recording can skip, by a pause or a gap in the recorder's sample counter:
// a longer one is a fault of the recorder's clock or counter, and filler for it would be invented
// signal.
inline constexpr std::int64_t MaxTimelineGapSeconds = 7LL * 24 * 3600;

// Blocks of a container of `fileSize` bytes; -1 when it is shorter than a container can be.
std::int64_t PakBlockCount(std::uint64_t fileSize);

// One 522-byte memory block: the 512-byte record stream, the recorder's sample counter at the
// block (u32 at 512), the offset modulo 256 of the first record that starts in it (516), a tag
// byte (517) and the Crc32 of bytes 0-517 (518).
struct TMemoryBlockView
{
    const std::uint8_t* Bytes; // PakBlockSize bytes

    std::uint32_t Stamp() const;
    std::uint8_t FirstRecord() const { return Bytes[516]; }
    std::uint8_t RecordByte() const { return Bytes[517]; }
    std::uint32_t StoredCrc() const;
    bool Good() const; // the stored CRC matches
};

// The blocks that stayed bad: entries {Group, Mask}, where Group n (1 = the first 16 blocks of the
// memory) and bit j of Mask name block (n - 1) x 16 + j. Group 0 is an unused entry. At most 1023
// entries are counted; later ones overwrite entry 1023, which stays uncounted.
struct TBadBlockTable
{
    static constexpr int Entries = 1024;
    static constexpr int MaxCount = 1023;

    std::array<std::uint16_t, Entries> Group {};
    std::array<std::uint16_t, Entries> Mask {};
    std::uint16_t Count = 0;

    void Clear();
    void Add(std::uint16_t group, std::uint16_t mask);
    // Whether block `block` is listed in a counted entry.
    bool Lists(std::uint32_t block) const;

    std::array<std::uint8_t, BadBlockTableSize> ToBytes() const;
    // Any 4098 bytes (a count above 1023 counts as 1023).
    static TBadBlockTable FromBytes(std::span<const std::uint8_t, BadBlockTableSize> bytes);
};

} // namespace DVX
