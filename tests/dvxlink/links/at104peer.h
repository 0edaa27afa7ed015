#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvxlink/links/serialemulator.h"

// The AT-104 electrocardiograph behind a serial line: it answers the identification request
// ("&x" and a zero byte) and the probe start with its short answer, or with a frame header; the
// stream itself is injected by the test (Stream builds it).
namespace DVXTEST {

class TAt104Peer final : public TSerialPeer
{
public:
    bool Silent = false;
    bool AnswerWithHeader = false;
    int KeepAlives = 0;
    int ProbeStarts = 0;

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override;

    static std::vector<std::uint8_t> Header() { return { 0x26, 0xFF, 0x01, 0x80 }; }
    // One 16-byte frame of the eight values, least significant byte first.
    static std::vector<std::uint8_t> Frame(const std::array<std::int16_t, 8>& values);
};

} // namespace DVXTEST
