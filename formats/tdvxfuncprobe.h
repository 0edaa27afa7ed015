#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One block of the live functional probe: an 84-byte record that crosses the recorder library's C
// border. A driver starts each block from a copy of its last one, so a value that a frame does not
// carry keeps its last value. Packed and little-endian. The bytes named ReservedNNN are not used by
// any reader or writer yet.

#pragma pack(push, 1)

struct TdvxFuncProbe
{
    std::int16_t Channels[3]; // 0: channels 1-3 of the ECG probe (with 12 channels: leads I, II, III)
    std::int16_t Pace; // 6: the first pacemaker value
    std::int16_t CuffPressure; // 8: blood-pressure probe: cuff pressure
    std::int16_t BpStatus; // 10: blood-pressure probe: status word of the frame
    std::int16_t BpValue; // 12: blood-pressure probe: third frame value - 2048
    std::int16_t Scale; // 14: fourth frame value, or the probe scale
    std::int16_t Rate; // 16: sample rate of the probe in Hz
    std::int16_t Motion[3]; // 18: motion values of a motion frame (the fourth goes to 24)
    std::int16_t Respiration; // 24: respiration sample
    std::int16_t Repeated; // 26: 0 a new block, 1 a repeated block (no new data)
    std::int16_t Leads[12]; // 28: I, II, III, aVR, aVL, aVF, V1-V6 of a 12-channel probe
    std::int16_t PaceValues[3]; // 52
    std::int16_t Waiting; // 58: bytes waiting in the driver's probe store
    std::int16_t Status; // 60: status value, -1 when no new data came
    std::uint8_t Reserved62[2]; // 62
    std::uint32_t LeadOff; // 64: two bits per lead
    std::int16_t ExtraSample; // 68: the second extra sample
    std::uint8_t Reserved70[14]; // 70
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<TdvxFuncProbe> && std::is_trivially_copyable_v<TdvxFuncProbe>);
static_assert(sizeof(TdvxFuncProbe) == 84, "TdvxFuncProbe crosses the library border as 84 bytes");
static_assert(offsetof(TdvxFuncProbe, Rate) == 16);
static_assert(offsetof(TdvxFuncProbe, Respiration) == 24);
static_assert(offsetof(TdvxFuncProbe, Leads) == 28);
static_assert(offsetof(TdvxFuncProbe, PaceValues) == 52);
static_assert(offsetof(TdvxFuncProbe, Status) == 60);
static_assert(offsetof(TdvxFuncProbe, LeadOff) == 64);
static_assert(offsetof(TdvxFuncProbe, ExtraSample) == 68);
