#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bytes.h"

// The ATSF recording file (".ats"): a 128-byte big-endian header, n block descriptors of 32 bytes,
// then fixed-size frames from the header's first-frame offset, each holding one run of bytes per
// block in descriptor order and unused bytes up to the frame size. Samples are 8-bit offset
// binary.
//
// Header (offsets in bytes, numbers big-endian):
//   0 "ATSF"   5 u16 first-frame offset   7 u8 descriptor count n   8 u32 frames (0: from the size)
//   12 u16 frame size   14 u16 year   16 u8 month, day, hour, minute, second
// Descriptor i at 128 + 32 i:   0 u8 type   1 u8 subtype   2 u16 bytes of the block in a frame
//   types: 0x11 ignored, 0x55 two-axis accelerometer, 0x56 three-axis accelerometer, 0xAA ECG with
//   subtype 1 = 150, 2 = 300 samples per second (one ECG channel per ECG block)
//
// Contract: ReadAtsfHeader never trusts the file: the descriptors must lie inside it, and frames
// are only ever reached through AtsfBlockBytes, which answers an empty span for a frame that runs
// past the end. Nothing throws.
namespace formats {

inline constexpr std::size_t AtsfHeaderSize = 128;
inline constexpr std::size_t AtsfDescriptorSize = 32;

inline constexpr std::uint8_t AtsfBlockIgnored = 0x11;
inline constexpr std::uint8_t AtsfBlockAccel2 = 0x55;
inline constexpr std::uint8_t AtsfBlockAccel3 = 0x56;
inline constexpr std::uint8_t AtsfBlockEcg = 0xAA;

// Results of ReadAtsfHeader, with the import status each gives.
inline constexpr int AtsfOk = 0;
inline constexpr int AtsfInvalid = -2; // short file, bad signature, sizes or descriptors
inline constexpr int AtsfNoFrames = -11;

struct TAtsfBlock
{
    std::uint8_t Type = 0;
    std::uint8_t Subtype = 0;
    std::uint16_t Bytes = 0; // bytes of this block in every frame
    std::uint32_t Offset = 0; // where the block starts inside a frame
};

struct TAtsfHeader
{
    std::uint16_t FirstFrame = 0; // file offset of frame 0
    std::uint8_t DescriptorCount = 0;
    std::int64_t Frames = 0; // as given, or worked out from the file size when 0
    std::uint16_t FrameSize = 0;
    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::vector<TAtsfBlock> Blocks; // in descriptor order
    std::int32_t EcgChannels = 0; // ECG blocks
    std::int32_t EcgRate = 0; // 150 or 300, of the last ECG block
    std::int32_t AccelAxes = 0; // 0 (none), 2 or 3, of the last accelerometer block
    std::uint32_t BlockBytes = 0; // sum of all blocks' bytes: the used part of a frame
};

// Reads and checks header and descriptors: AtsfOk, AtsfInvalid or AtsfNoFrames (a file with a
// valid header whose frame count, read as signed 32-bit, is not above 0; its descriptors are
// then not read).
int ReadAtsfHeader(std::span<const std::uint8_t> file, TAtsfHeader& out);
// The same, naming where an invalid header is at fault (no fault for AtsfOk and AtsfNoFrames).
int ReadAtsfHeader(std::span<const std::uint8_t> file, TAtsfHeader& out, core::ByteFault& fault);

// Whether every block of `frame` lies inside the file.
bool AtsfFrameFits(std::span<const std::uint8_t> file, const TAtsfHeader& header, std::int64_t frame);

// The bytes of block `block` in frame `frame`; empty when the frame does not fit the file or the
// block does not exist.
std::span<const std::uint8_t> AtsfBlockBytes(
    std::span<const std::uint8_t> file, const TAtsfHeader& header, std::int64_t frame, std::size_t block);

} // namespace formats
