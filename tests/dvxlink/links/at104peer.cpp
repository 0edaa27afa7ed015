/*
 * Answers the driver's two requests in place of the electrocardiograph, counting them, and packs
 * sample values into stream frames.
 */
#include "dvxlink/links/at104peer.h"

#include <algorithm>

namespace DVXTEST {

std::vector<std::uint8_t> TAt104Peer::Take(const std::vector<std::uint8_t>& bytes)
{
    static const std::vector<std::uint8_t> keepAlive { 0x26, 0x78, 0x00 };
    // The bytes must be exactly one request: one that comes split or joined to another is not
    // counted and gets no reply.
    if (bytes == keepAlive)
        ++KeepAlives;
    else if (bytes.size() == 15 && bytes[1] == 0x18)
        ++ProbeStarts;
    else
        return {};
    // The counting comes before this check, so a silent peer still shows what it was asked.
    if (Silent)
        return {};
    // A little noise before the answer: the driver looks for it anywhere in what came.
    std::vector<std::uint8_t> reply { 0x00, 0x26 };
    const auto answer = AnswerWithHeader ? Header() : std::vector<std::uint8_t> { 0x26, 0x09 };
    reply.insert(reply.end(), answer.begin(), answer.end());
    return reply;
}

std::vector<std::uint8_t> TAt104Peer::Frame(const std::array<std::int16_t, 8>& values)
{
    std::vector<std::uint8_t> frame;
    // Negative values go out in two's complement: -2 is 0xFFFE and becomes FE FF.
    for (const std::int16_t v : values) {
        frame.push_back(static_cast<std::uint8_t>(v));
        frame.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    return frame;
}

} // namespace DVXTEST
