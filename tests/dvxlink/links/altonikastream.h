#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dvxlink/links/bluetooth/bthport.h"

// The emulator's Altonika recorder: a stream of 16-bit words laid out on the emulator's clock
// (sync words, tagged 12-bit samples with the flag bit, stray bytes, pauses), behind a Bluetooth
// backend of its own whose every connection is that recorder. Bytes become pending when the clock
// reaches the time they were sent at.
namespace DVXTEST {

class TAltonikaStream
{
public:
    static constexpr std::uint16_t Sync = 0xFFFF;
    // A sample word: the channel's tag in bits 12-13, the 12-bit value, the flag in bit 14.
    static std::uint16_t SampleWord(int channel, int value, bool flag = false);
    // The value the stream carries for a frame and a channel (-2048..2047).
    static int Sample(int frame, int channel) { return (frame * 37 + channel * 700) % 4096 - 2048; }

    // `seconds` seconds from `atMs`: each begins with a sync word, followed by `rate` frames of
    // `channels` sample words, frame k of the second sent at its start + k x 1000 / rate ms.
    // Frames are numbered on from `firstFrame`; a frame whose number `flagged` accepts carries
    // the flag bit on its first channel.
    void AddSeconds(std::int64_t atMs, int seconds, int rate, int channels, int firstFrame = 0,
        const std::function<bool(int frame)>& flagged = {});
    void AddWords(std::int64_t atMs, const std::vector<std::uint16_t>& words);
    void AddBytes(std::int64_t atMs, const std::vector<std::uint8_t>& bytes);

    int Pending(std::int64_t nowMs) const;
    int Take(void* buffer, int size, std::int64_t nowMs);

private:
    struct TChunk
    {
        std::int64_t AtMs = 0;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<TChunk> m_chunks; // in time order
    std::size_t m_chunk = 0; // the first chunk not wholly taken
    std::size_t m_offset = 0; // bytes taken of it
};

// BlueZ with the Altonika recorders paired: every connection is the stream.
class TAltonikaBackend final : public DVX::TBthBackend
{
public:
    TAltonikaStream Stream;
    std::vector<DVX::TBthDeviceEntry> Known;
    std::int64_t NowMsValue = 0;
    bool ConnectFails = false;
    std::vector<std::uint64_t> Connected;
    std::vector<std::uint8_t> Sent; // what the driver sent to the recorder

    // The stack asks the registered agent for the PIN of `address`; nullopt: refused or no agent.
    std::optional<std::string> RequestPin(std::uint64_t address) const;

    bool ApiAvailable() override { return true; }
    bool SocketsAvailable() override { return true; }
    std::vector<DVX::TBthDeviceEntry> Devices() override { return Known; }
    std::unique_ptr<DVX::TBthAgent> RegisterAgent(PinSource pinFor) override;
    std::unique_ptr<DVX::TBthPort> ConnectRfcomm(std::uint64_t address, int* error) override;
    void Pause(int ms) override { NowMsValue += ms; }
    std::int64_t NowMs() override { return NowMsValue; }

private:
    class Port;
    class Agent;
    PinSource m_pinFor;
};

} // namespace DVXTEST
