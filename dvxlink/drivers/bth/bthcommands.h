#pragma once

#include <cstdint>

// Command codes that only the Bluetooth exchange with the later-generation recorders uses, beside
// the family's common ones (RecorderCmd) and the later generation's (H12Cmd).
namespace DVX::BthCmd {

constexpr std::uint16_t CmdCablePlacements = 0x35A5; // the smart cable's placement count
constexpr std::uint16_t CmdC0Sensor = 0x413A; // the auscultatory sensor of the C0 series
constexpr std::uint16_t CmdMemoryRead = 0x0035; // {u32 byte address, u16 length} -> the bytes
constexpr std::uint16_t CmdVoiceEnd = 0x0136; // ends a voice-note read

// The largest piece of one memory read, and the attempts each piece gets.
constexpr int PieceBytes = 1024;
constexpr int PieceAttempts = 8;

} // namespace DVX::BthCmd
