#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/unpack/pakfile.h"

// Test support: a first-generation recorder's memories behind the emulator, served the way the
// recorder sends them over the memory-read packets, with faults a test injects.
namespace DVXTEST {

using Block = std::array<std::uint8_t, DVX::PakBlockSize>;

// The ECG memory: a 1024-byte header request, then requests of 16 blocks. A read with word 0 asks
// for the next request, any other word repeats the current one. The later generation's recorders
// send the header without the first generation's extra byte (and with its byte sum in place of its
// CRC-32 when their option asks for it); their card-type models send a memory image instead, in
// plain requests of 8192 bytes, each followed by its check.
class TEcgMemoryServer
{
public:
    std::vector<std::uint8_t> Header = std::vector<std::uint8_t>(1024, 0); // without its CRC
    std::vector<Block> Blocks; // blocks past these read as erased memory (all 0xFF)

    // ---- The later generation ----
    bool Later = false; // a 1028-byte header request
    bool ByteSum = false; // the header and plain requests carry their byte sum
    bool Plain = false; // requests of `Image` from its first byte, no header
    // The card-type memory from its first sector (card sector 8448) on; past its end the memory
    // reads erased, the check field with it.
    std::vector<std::uint8_t> Image;
    std::set<int> BadPlainRequests; // plain requests (0 = the first) whose check never matches

    // ---- Faults ----
    std::map<std::uint32_t, int> CorruptTimes; // block -> transfers in which it arrives damaged
    std::set<int> RepeatRequests; // block requests (1 = the first) first answered with the previous one's data
    int DisconnectAtRequest = -1; // this block request and everything after it stay unanswered

    // ---- What happened ----
    std::vector<std::uint16_t> Words;
    int Served = 0;
    int Request() const { return m_request; } // the request served last (0 = the header)

    void Restart(); // a new read begins (the start command)
    std::vector<std::uint8_t> Serve(std::uint16_t word);
    // The recorder's answer to the block read command 0x1CAA (no remapping).
    Block ReadBlock(const std::vector<std::uint8_t>& params) const;

    // Installs this server and the memory commands on the recorder: 0x6353 answers a header with
    // `blocks` (and `frames`) and the given pause fields; code 0 restarts; 0x1CAA reads a block.
    void Attach(TRecorderEmulator& recorder, std::uint32_t blocks, std::uint32_t frames);
    // The same for a later-generation recorder: 0x6353 answers `header` (LaterMemoryHeaderAnswer),
    // and the start commands' parameters are kept.
    void AttachLater(TRecorderEmulator& recorder, std::vector<std::uint8_t> header);
    std::vector<std::vector<std::uint8_t>> StartParams;

private:
    std::vector<std::uint8_t> request(int index);
    int m_request = -1;
    std::set<int> m_repeated;
    std::vector<std::uint8_t> m_previous;
};

// A memory read in chunks of 8192 bytes, each followed by its Crc32 (the blood-pressure memory).
class TChunkMemoryServer
{
public:
    std::vector<std::uint8_t> Data;
    std::set<int> BadChunks; // these never arrive whole
    void Restart() { m_chunk = -1; }
    std::vector<std::uint8_t> Serve(std::uint16_t word);

private:
    int m_chunk = -1;
};

// A pause of a later-generation recording: where it began (frames) and when the recording went on
// (minute, hour, day, month, year - 2000, as the recorder packs them in decimal).
struct TRecordingPause
{
    std::uint32_t Start = 0;
    std::uint32_t EndMark = 0;
    std::array<std::uint8_t, 5> End {};
};

// The later generation's 52-byte answer of the memory header command: up to three pauses (the
// unused entries erased), the recorded frames and the memory's blocks.
std::vector<std::uint8_t> LaterMemoryHeaderAnswer(std::uint32_t frames, std::uint32_t blocks,
    const std::vector<TRecordingPause>& pauses = {}, std::uint16_t marker = 0x63AC);

// What a card-type recorder's memory holds of `image`: its sectors from 8448 (where the memory
// begins) up to the end of the study's `blocks` signal blocks (which begin at sector 8452).
std::vector<std::uint8_t> CardMemory(const TCardImage& image, std::uint32_t blocks);

// The 20-byte answer of the memory header command.
std::vector<std::uint8_t> MemoryHeaderAnswer(
    std::uint16_t marker, std::uint32_t at2, std::uint16_t at4, std::uint32_t at12, std::uint32_t at16);

} // namespace DVXTEST
