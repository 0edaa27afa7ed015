#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dvxlink/drivers/transfer/probestore.h"

// The Altonika recorder's stream as the live probe keeps it: 16-bit little-endian words, 0xFFFF
// the sync word once a second, every other word a sample word with its channel tag in bits 12-13
// (0 the first channel, 1 the second, 2 the third), a signed 12-bit sample in bits 0-11 and a
// flag in bit 14. A frame is one sample word per channel, in channel order.
namespace DVX {

class TCm3Probe : public TProbeStore
{
public:
    static constexpr std::uint16_t SyncWord = 0xFFFF;
    // The flag word of a frame whose first or second channel carries the flag bit.
    static constexpr std::int16_t FlagWord = 0x7FF;

    struct TFrame
    {
        std::array<std::int16_t, 3> Values {}; // -2048..2047; 0 for channels the stream lacks
        std::int16_t Flag = 0;
    };

    // The channel tag of a stream word (3 for the sync word).
    static int Tag(std::uint16_t word) { return word >> 12 & 3; }
    // The words at `offset` of `bytes` are a frame of `channels` words: word j carries tag j.
    static bool IsFrameAt(std::span<const std::uint8_t> bytes, std::size_t offset, int channels);

    // The oldest frame of `channels` (1..3) words: the bytes up to its end are consumed. Without a
    // frame, the bytes scanned are dropped but the last 2 x channels - 1, so that a frame not yet
    // complete stays for the next call. False when none was found.
    bool NextFrame(TFrame& frame, int channels);
};

} // namespace DVX
