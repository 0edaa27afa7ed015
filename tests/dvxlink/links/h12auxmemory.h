#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "dvxlink/links/usbemulator.h"

// The later-generation recorder's accelerometer memory and voice note, served by the recorder
// emulator.
namespace DVXTEST {

class TH12AuxMemory
{
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit TH12AuxMemory(TRecorderEmulator& emulator);

    // ---- Accelerometer memory ----
    // 0x6553 answers the marker and the memory's size (bytes 16-19) and from then on 0x0000 starts the read; then
    // every memory read brings a chunk of at most 8192 bytes: the next one for word 0, the same
    // again for any other word. The 1024-byte units of `motion` get here the CRC-32 of their first
    // 1020 bytes in their last 4.
    void ServeMotion(Bytes motion);
    std::uint16_t MotionMarker = 0x65AC;
    std::set<int> DamagedReads; // memory reads (counted from 0) whose chunk comes with a bad unit
    std::set<int> BadChunks; // chunks that always come with a bad unit
    std::vector<Bytes> StartParams; // the parameters of each 0x0000

    // ---- Voice note ----
    // 0x6853 answers the marker, the first piece's position and `count`; 0x7053 (u32 position, u16
    // 2) answers 1024 bytes: the 1017 bytes of piece (position - first) / 2 (zero-padded) and 7
    // bytes 0xEE that are not sound.
    void ServeVoice(std::vector<Bytes> pieces, std::uint32_t first, std::uint16_t count);
    std::uint16_t VoiceMarker = 0x68AC;
    std::optional<std::uint32_t> UnansweredPosition; // a fetch of this position is not answered
    std::vector<Bytes> FetchParams; // the parameters of each 0x7053

private:
    TRecorderEmulator& m_emulator;
    Bytes m_motion;
    int m_chunk = -1;
    int m_reads = 0;
    std::vector<Bytes> m_pieces;
    std::uint32_t m_first = 0;
    std::uint16_t m_count = 0;
};

} // namespace DVXTEST
