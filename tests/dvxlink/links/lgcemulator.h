#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dvxlink/links/serialemulator.h"

// The legacy recorder's two-letter dialogue: 'A' opens a command and is echoed; the second letter
// is echoed too, but for 'E' (the driver does not wait for the erase's echoes). After "AN" every 'N' is answered by the
// next byte of `Identity`; after "AT" the six clock bytes are kept and a 14-byte answer sent. "Sc" is echoed
// ('S' as 0xAC by variant 2, the third byte of `Identity`) and answered by the 18-byte memory
// header with `RecordedBytes` at 14, which the host sends back.
namespace DVXTEST {

class TLgcRecorder final : public TSerialPeer
{
public:
    std::vector<std::uint8_t> Identity { 0, 7, 1, 0, 0, 0, 0, 0 };
    std::vector<std::uint8_t> Clock; // the last six clock bytes
    std::vector<char> Commands; // the second letters, in order
    std::uint32_t RecordedBytes = 0; // the memory header's count
    std::vector<std::uint8_t> Ack; // the count as the host sent it back
    int HeaderRequests = 0;
    // FTDI block requests: the request byte; the block sent.
    std::function<std::vector<std::uint8_t>(std::uint8_t request)> Blocks;
    std::vector<std::uint8_t> BlockRequests;

    std::vector<std::uint8_t> Block(std::uint8_t request, bool) override
    {
        BlockRequests.push_back(request);
        return Blocks ? Blocks(request) : std::vector<std::uint8_t> {};
    }

    std::vector<std::uint8_t> Take(const std::vector<std::uint8_t>& bytes) override
    {
        std::vector<std::uint8_t> reply;
        for (const std::uint8_t b : bytes)
            step(b, reply);
        return reply;
    }

private:
    void step(std::uint8_t b, std::vector<std::uint8_t>& reply)
    {
        if (m_clockLeft > 0) {
            Clock.push_back(b);
            if (--m_clockLeft == 0)
                reply.insert(reply.end(), 14, 0x11);
            return;
        }
        if (m_ackLeft > 0) {
            Ack.push_back(b);
            --m_ackLeft;
            return;
        }
        if (m_afterS) {
            m_afterS = false;
            if (b != 'c')
                return;
            reply.push_back(b);
            std::uint8_t header[18] = {};
            for (int i = 0; i < 4; ++i)
                header[14 + i] = static_cast<std::uint8_t>(RecordedBytes >> (8 * i));
            reply.insert(reply.end(), header, header + 18);
            Ack.clear();
            ++HeaderRequests;
            m_ackLeft = 4;
            return;
        }
        if (b == 'S') {
            m_afterS = true;
            reply.push_back(Identity.size() > 2 && Identity[2] == 2 ? 0xAC : 'S');
            return;
        }
        if (m_afterA) {
            m_afterA = false;
            Commands.push_back(static_cast<char>(b));
            if (b != 'E')
                reply.push_back(b);
            m_identifying = b == 'N';
            m_next = 0;
            if (b == 'T') {
                Clock.clear();
                m_clockLeft = 6;
            }
            return;
        }
        if (b == 'A') {
            m_afterA = true;
            reply.push_back(b);
            return;
        }
        if (b == 'N' && m_identifying && m_next < Identity.size())
            reply.push_back(Identity[m_next++]);
    }

    bool m_afterA = false;
    bool m_afterS = false;
    int m_ackLeft = 0;
    bool m_identifying = false;
    std::size_t m_next = 0;
    int m_clockLeft = 0;
};

} // namespace DVXTEST
