#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The recorder's command frame, the same on every USB transport (and on the Bluetooth link):
//   u16 paramSize + 2, u16 command code, the parameters (zeros when the caller gives none), and the
//   Crc32 of everything before it.
// The reply: u32 echo of the request's CRC, a u16 the link does not interpret, the answer, and the
// Crc32 of the u16 and the answer. Without an answer the reply is the 4-byte echo alone.
namespace DVX {

// Flags of a command: bit 0 changes the FTDI reply word only; bit 1 sends without awaiting a reply.
inline constexpr int UsbFlagShortReplyWord = 1;
inline constexpr int UsbFlagSendOnly = 2;

// The inner frame; its last four bytes are the request's CRC. A negative size counts as 0.
std::vector<std::uint8_t> BuildCommandFrame(std::uint16_t cmd, const void* params, int paramSize);
std::uint32_t FrameCrc(std::span<const std::uint8_t> frame); // the last four bytes, 0 when shorter

// Reply length in bytes: 4 without an answer, answerSize + 10 with one.
int ReplyLength(int answerSize);

// The FTDI reply word: 0x4000 when no reply is awaited, else 0x8000 (0x4000 with flag bit 0) plus
// the reply length.
std::uint16_t FtdiReplyWord(int answerSize, int flags);

// The first four reply bytes equal the request's CRC.
bool EchoMatches(std::span<const std::uint8_t> reply, std::uint32_t requestCrc);

// A whole reply (ReplyLength(answerSize) bytes) whose answer CRC matches: copies the answer to
// `answer` (when given) and returns true; otherwise leaves `answer` untouched. The echo is checked
// separately.
bool TakeAnswer(std::span<const std::uint8_t> reply, int answerSize, void* answer);

} // namespace DVX
