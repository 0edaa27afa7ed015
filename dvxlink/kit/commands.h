#pragma once

#include <cstdint>

#include "dvxlink/kit/modeltable.h"

// Command codes of the first-generation recorders on the USB frame, and the hardware test the
// driver asks most.
namespace DVX::RecorderCmd {

constexpr std::uint16_t CmdIdentify = 0x005A;
constexpr std::uint16_t CmdDeviceParams = 0x153A;
constexpr std::uint16_t CmdCapabilities = 0x183A;
constexpr std::uint16_t CmdBpCapabilities = 0x893A;
constexpr std::uint16_t CmdBpModeOn = 0x0CA5;
constexpr std::uint16_t CmdBpModeOff = 0x0D3A;
constexpr std::uint16_t CmdSetClock = 0x123A;
constexpr std::uint16_t CmdStudyCode = 0x0FA5;
constexpr std::uint16_t CmdMode = 0x0020;
constexpr std::uint16_t CmdMemoryChip = 0x1AAA;
constexpr std::uint16_t CmdBpSupplyOn = 0x0A3A;
constexpr std::uint16_t CmdBpSupplyOff = 0x0C3A;
constexpr std::uint16_t CmdBattery = 0x0B3A;
constexpr std::uint16_t CmdCalibration = 0x273A;
constexpr std::uint16_t CmdCalibrationOpen = 0x253A;
constexpr std::uint16_t CmdCalibrationWord[4] = { 0x233A, 0x243A, 0x263A, 0x283A };
constexpr std::uint16_t CmdAusLock = 0x293A;
constexpr std::uint16_t CmdWriteSetup = 0x163A;
constexpr std::uint16_t CmdWriteSetup2 = 0x1B3A;
constexpr std::uint16_t CmdAusLockState = 0x2A3A;
constexpr std::uint16_t CmdReadSetup = 0x173A;
constexpr std::uint16_t CmdReadSetup2 = 0x1C3A;
constexpr std::uint16_t CmdClear = 0x0F3A;
constexpr std::uint16_t CmdMemoryHeader = 0x6353;
constexpr std::uint16_t CmdMemoryHeader2 = 0x6553;
constexpr std::uint16_t CmdStartRead = 0x0000;
constexpr std::uint16_t CmdReadBlock = 0x1CAA;

// The live probe, sent only: the older regime's blood-pressure probe and that probe with a
// measurement; the newer regime's ECG stream (the cable-detecting models answer a 1-byte cable
// mode) and blood-pressure stream. Then the blood-pressure result of a measurement.
constexpr std::uint16_t CmdProbeBp = 0x013A;
constexpr std::uint16_t CmdProbeMeasure = 0x083A;
constexpr std::uint16_t CmdProbeEcgOnly = 0x5241;
constexpr std::uint16_t CmdProbeBpOnly = 0x5541;
constexpr std::uint16_t CmdBpResult = 0x1A3A;

// Markers of the memory headers' answers.
constexpr std::uint16_t MemoryHeaderMarker = 0x63AC;
constexpr std::uint16_t MemoryHeader2Marker = 0x65AC;
// The control byte that ends a memory read.
constexpr std::uint8_t ControlEndOfRead = 0x33;

// Blood-pressure-only hardware of the fourth generation or later.
inline bool bpOnlyLate(std::uint8_t hw)
{
    return HwBpOnly(hw) && HwGeneration(hw) >= 4;
}

} // namespace DVX::RecorderCmd
