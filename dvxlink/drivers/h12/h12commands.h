#pragma once

#include <cstdint>

// Command codes only the later-generation recorders know, beside the family's common ones
// (RecorderCmd, dvxlink/kit/commands.h).
namespace DVX::H12Cmd {

constexpr std::uint16_t CmdOptionsB = 0x933A; // the extended capability set
constexpr std::uint16_t CmdMainFirmware = 0x0021; // firmware of the main module of dual-module hardware
constexpr std::uint16_t CmdReadOptionsC = 0x953A;
constexpr std::uint16_t CmdWriteOptionsC = 0x943A;
constexpr std::uint16_t CmdScreening = 0x0ABA;
constexpr std::uint16_t CmdCableProbe = 0x6241; // starts the patient-cable detection
constexpr std::uint16_t CmdCableMode = 0x6141; // its result
constexpr std::uint16_t CmdMeasureResult = 0x5641; // two TdvxMsrResult

// The probe mode flags (the set-up block's byte 1).
constexpr std::uint8_t ModeEcg = 0x80;
constexpr std::uint8_t ModePace = 0x40;
constexpr std::uint8_t ModeRespiration = 0x08;
constexpr std::uint8_t ModeBp = 0x01;
constexpr std::uint8_t ModeAus = 0x02;

// The mode byte of CmdMode around the memory-chip query, and the chip these recorders carry.
constexpr std::uint8_t ModeChipQuery = 2;
constexpr std::uint8_t ModeNormal = 1;
constexpr std::uint8_t ChipMaker = 0xD3;
constexpr std::uint8_t ChipDevice = 0x51;

} // namespace DVX::H12Cmd
