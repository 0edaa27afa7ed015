/*
 * Builds the command frames sent to a recorder and checks what comes back. BuildCommandFrame
 * closes a frame with a CRC-32, FrameCrc reads that CRC back out, and EchoMatches compares it with
 * the first four bytes of the reply. TakeAnswer then checks the reply's own CRC before it copies
 * anything to the caller. All numbers travel with the low byte first.
 */
#include "dvxlink/links/usbframe.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/api/checksums.h"

namespace DVX {

namespace {

void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::vector<std::uint8_t> BuildCommandFrame(std::uint16_t cmd, const void* params, int paramSize)
{
    const int size = std::max(paramSize, 0);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(size) + 8, 0);
    // The length word counts the command word and the parameters, but neither itself nor the CRC:
    // 6 parameter bytes give 8 here, in a frame of 14 bytes.
    putU16(frame.data(), static_cast<std::uint16_t>(size + 2));
    putU16(frame.data() + 2, cmd);
    if (params && size > 0)
        std::memcpy(frame.data() + 4, params, static_cast<std::size_t>(size));
    const std::uint32_t crc = Crc32(std::span(frame.data(), static_cast<std::size_t>(size) + 4));
    putU32(frame.data() + 4 + size, crc);
    return frame;
}

std::uint32_t FrameCrc(std::span<const std::uint8_t> frame)
{
    return frame.size() < 4 ? 0 : getU32(frame.data() + frame.size() - 4);
}

int ReplyLength(int answerSize)
{
    // An answer of 16 bytes comes as 4 + 2 + 16 + 4 = 26: the echoed CRC, two leading bytes, the
    // data and the reply's CRC.
    return answerSize <= 0 ? 4 : answerSize + 10;
}

std::uint16_t FtdiReplyWord(int answerSize, int flags)
{
    if (flags & UsbFlagSendOnly)
        return 0x4000;
    const int base = (flags & UsbFlagShortReplyWord) ? 0x4000 : 0x8000;
    return static_cast<std::uint16_t>(base + ReplyLength(answerSize));
}

bool EchoMatches(std::span<const std::uint8_t> reply, std::uint32_t requestCrc)
{
    return reply.size() >= 4 && getU32(reply.data()) == requestCrc;
}

bool TakeAnswer(std::span<const std::uint8_t> reply, int answerSize, void* answer)
{
    const int length = ReplyLength(answerSize);
    if (answerSize <= 0 || static_cast<int>(reply.size()) < length)
        return answerSize <= 0 && reply.size() >= 4;
    // The CRC leaves out the echo but takes in the two bytes before the data.
    const auto covered = reply.subspan(4, static_cast<std::size_t>(answerSize) + 2);
    if (Crc32(covered) != getU32(reply.data() + length - 4))
        return false;
    if (answer)
        std::memcpy(answer, reply.data() + 6, static_cast<std::size_t>(answerSize));
    return true;
}

} // namespace DVX
