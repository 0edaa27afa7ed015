/*
 * Plays the far end of a serial line one byte at a time: Take echoes its input and collects
 * six-byte requests, answering reads out of Memory and turning a write into a count of payload
 * bytes still to store. The partial request and that count are members, so either may be split
 * over several Take calls.
 */
#include "dvxlink/links/bpmonitorpeer.h"

namespace DVXTEST {

TBpMonitorPeer::TBpMonitorPeer()
    : Memory(65536, 0)
{
}

void TBpMonitorPeer::Put16(int address, unsigned value)
{
    // Both indexes wrap at 64 KiB, so a value put at 0xFFFF has its high byte at 0.
    Memory[address & 0xFFFF] = static_cast<std::uint8_t>(value);
    Memory[(address + 1) & 0xFFFF] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> TBpMonitorPeer::Take(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> reply;
    if (Silent)
        return reply;
    for (const std::uint8_t byte : bytes) {
        reply.push_back(byte);
        // Payload comes first, so a 0x55 inside written data is stored, not taken for a wake byte.
        if (m_writeLeft > 0) {
            Memory[m_writeAt++ & 0xFFFF] = byte;
            --m_writeLeft;
            continue;
        }
        // A request starts with the wake byte; anything else between requests is only echoed.
        if (m_request.empty() && byte != 0x55)
            continue;
        // A lone wake byte before a request.
        if (m_request.size() == 1 && byte == 0x55)
            continue;
        m_request.push_back(byte);
        if (m_request.size() < 6)
            continue;
        const int address = m_request[2] | m_request[3] << 8;
        const int count = m_request[4] | m_request[5] << 8;
        if (m_request[1] == 0x89) {
            ++Reads;
            // Reads already counts this one: with FailReadsAfter at 2, the third read gets only
            // its echo.
            if (FailReadsAfter < 0 || Reads <= FailReadsAfter) {
                unsigned sum = 0;
                for (int i = 0; i < count; ++i) {
                    reply.push_back(Memory[(address + i) & 0xFFFF]);
                    sum += Memory[(address + i) & 0xFFFF];
                }
                reply.push_back(static_cast<std::uint8_t>(sum + (WrongChecksum ? 1 : 0)));
            }
        } else if (m_request[1] == 0x88) {
            ++Writes;
            m_writeAt = address;
            m_writeLeft = count;
        } else {
            Others.push_back(m_request);
        }
        m_request.clear();
    }
    return reply;
}

} // namespace DVXTEST
