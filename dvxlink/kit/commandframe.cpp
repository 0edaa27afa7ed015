/*
 * Builds the request sent to a recorder and checks its reply. FrameCrc takes the CRC from the
 * built request, and EchoMatches compares it with the start of the reply. TakeAnswer then verifies
 * the answer's own CRC before copying, using the size that ReplyLength gives.
 */
#include "dvxlink/kit/commandframe.h"

#include <algorithm>
#include <cstring>

#include "dvxlink/kit/checksums.h"
#include "core/bytes.h"
#include "core/recordfields.h"

namespace DVX {

std::vector<std::uint8_t> BuildCommandFrame(std::uint16_t cmd, const void* params, int paramSize)
{
    const auto size = static_cast<std::size_t>(std::max(paramSize, 0));
    std::vector<std::uint8_t> frame;
    frame.reserve(size + 8);
    core::ByteWriter w(frame);
    w.u16(static_cast<std::uint16_t>(size + 2));
    w.u16(cmd);
    if (params)
        w.bytes(std::span(static_cast<const std::uint8_t*>(params), size));
    else
        w.zeros(size);
    // Computed before its own four bytes are appended, so it covers the size word, the command and
    // the parameters.
    w.u32(Crc32(frame));
    return frame;
}

std::uint32_t FrameCrc(std::span<const std::uint8_t> frame)
{
    return frame.size() < 4 ? 0 : core::GetU32(frame, frame.size() - 4);
}

int ReplyLength(int answerSize)
{
    // The 10 extra bytes are echo (4), uninterpreted word (2) and CRC (4): a 4-byte answer makes
    // 14.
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
    return reply.size() >= 4 && core::GetU32(reply, 0) == requestCrc;
}

bool TakeAnswer(std::span<const std::uint8_t> reply, int answerSize, void* answer)
{
    const int length = ReplyLength(answerSize);
    // Without an expected answer, four bytes suffice and nothing is copied.
    if (answerSize <= 0 || static_cast<int>(reply.size()) < length)
        return answerSize <= 0 && reply.size() >= 4;
    // For a 4-byte answer this spans bytes 4-9, with the CRC at 10.
    const auto covered = reply.subspan(4, static_cast<std::size_t>(answerSize) + 2);
    if (Crc32(covered) != core::GetU32(reply, static_cast<std::size_t>(length) - 4))
        return false;
    if (answer)
        std::memcpy(answer, reply.data() + 6, static_cast<std::size_t>(answerSize));
    return true;
}

} // namespace DVX
