#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvxlink/unpack/pakfile.h"
#include "formats/studyfileprefix.h"

// Test support: a recorder's ECG memory made from known samples, in the record coding the
// unpackers read, cut into 522-byte blocks with stamps and checksums, and the ".pak" around it.
namespace DVXTEST {

using Frames = std::vector<std::vector<int>>; // [frame][channel]

struct TMemoryImage
{
    std::vector<std::array<std::uint8_t, DVX::PakBlockSize>> Blocks;
    int Records = 0;
};

// Samples in records of 33 frames (a last incomplete record is dropped): first-generation coding
// (unsigned `bits`-bit start values), or the later one (`later`: 18-bit signed start values).
// Records are laid one after another over the 512-byte payloads; a block's stamp is
// `stampOffset` + 33 x the records begun before it; the tail of the last block is 0xFF.
TMemoryImage BuildMemory(const Frames& frames, int bits, std::int32_t stampOffset = 2, bool later = false);

// Recomputes a block's checksum after a test changed it.
void Reseal(std::array<std::uint8_t, DVX::PakBlockSize>& block);
void SetStamp(std::array<std::uint8_t, DVX::PakBlockSize>& block, std::uint32_t stamp);
// Moves the stamps of the blocks from `from` on by `frames` (a counter that skipped frames, or
// went back when negative), their checksums resealed.
void ShiftStamps(
    std::vector<std::array<std::uint8_t, DVX::PakBlockSize>>& blocks, std::size_t from, std::int64_t frames);

// A prefix with the geometry fields the unpackers read (also the fuzz target's, which builds the
// rest of its containers itself).
inline std::vector<std::uint8_t> PakPrefix(int rate, int channels, int aux, int bits)
{
    formats::TStudyFilePrefix prefix;
    prefix.SetMagic();
    namespace field = formats::prefixfield;
    prefix.SetNumber(field::Rate, rate, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(field::Channels, channels, formats::PrefixNumberForm::Right4);
    prefix.SetNumber(field::AuxChannels, aux, formats::PrefixNumberForm::Right4);
    prefix.SetLeadsText(channels - aux, bits);
    return { prefix.Bytes().begin(), prefix.Bytes().end() };
}

// The whole container: prefix, a 1024-byte memory header (zeros unless given), blocks, table.
std::vector<std::uint8_t> BuildPak(const std::vector<std::uint8_t>& prefix, const TMemoryImage& memory,
    const DVX::TBadBlockTable& table = {}, const std::vector<std::uint8_t>& header = {});

// A synthetic signal: `count` frames of `channels` channels in `bits` bits (auxiliary channels
// show short pulses).
Frames SyntheticFrames(int count, int channels, int aux, int bits, int seed = 1);

} // namespace DVXTEST
