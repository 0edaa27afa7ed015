#pragma once

#include <cstdint>
#include <vector>

#include "dvxlink/links/serialemulator.h"

// The blood-pressure monitor behind a serial line: a 64 KiB memory read and written with the
// six-byte requests 0x55, 0x89 (read) or 0x88 (write), address and count low byte first. Every
// byte is echoed at once; a read's answer (the bytes, then their sum modulo 256) follows the last
// request byte's echo. Any other request is echoed and kept.
namespace DVXTEST {

class TBpMonitorPeer final : public TSerialPeer
{
public:
    TBpMonitorPeer();

    std::vector<std::uint8_t> Memory; // 65536 bytes
    bool Silent = false; // nothing is echoed
    bool WrongChecksum = false; // every read's check byte is off by one
    int FailReadsAfter = -1; // reads after this many answer nothing (negative: never)

    int Reads = 0;
    int Writes = 0;
    std::vector<std::vector<std::uint8_t>> Others; // the other six-byte requests

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override;

    void Put16(int address, unsigned value);

private:
    std::vector<std::uint8_t> m_request;
    int m_writeLeft = 0;
    int m_writeAt = 0;
};

} // namespace DVXTEST
