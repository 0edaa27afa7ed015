#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One stored blood-pressure program of a recorder (index 0..7): a 49-byte record that crosses the
// recorder library's C border. It mirrors bytes of the study set-up (TdvxDesktopInfo): 0-22 are
// set-up 141-163, 23-34 set-up 164-175, 35-40 set-up 360-365, 41-44 set-up 366-369, 45-46 set-up
// 415-416, 47-48 set-up 417-418. Packed and little-endian; times of day are minutes after midnight.

#pragma pack(push, 1)

struct TdvxCustomProfile
{
    std::uint8_t BpProgram; // 0: set-up 141
    std::uint8_t BpSwitches; // 1: set-up 142, bits 0 and 1
    std::uint8_t BpSwitches2; // 2: set-up 143, bits 0 and 1
    std::uint16_t DayStart; // 3: set-up 144
    std::uint16_t NightStart; // 5: set-up 146
    std::uint16_t DayInterval; // 7: set-up 148 (the recorder keeps its low byte)
    std::uint16_t NightInterval; // 9: set-up 150 (the recorder keeps its low byte)
    std::uint16_t ExtraPeriods[6]; // 11: set-up 152, two periods {start, end, interval}
    std::uint16_t BpProgramValues[6]; // 23: set-up 164
    std::uint16_t ProfileValues[3]; // 35: set-up 360
    std::uint8_t BpProgramSwitches[4]; // 41: set-up 366
    std::uint8_t ExtBpSetting1; // 45: set-up 415
    std::uint8_t ExtBpSetting2; // 46: set-up 416
    std::uint8_t BpSwitch417; // 47: set-up 417
    std::uint8_t HfMark; // 48: set-up 418
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<TdvxCustomProfile> && std::is_trivially_copyable_v<TdvxCustomProfile>);
static_assert(sizeof(TdvxCustomProfile) == 49, "TdvxCustomProfile crosses the library border as 49 bytes");
static_assert(offsetof(TdvxCustomProfile, DayStart) == 3);
static_assert(offsetof(TdvxCustomProfile, ExtraPeriods) == 11);
static_assert(offsetof(TdvxCustomProfile, BpProgramValues) == 23);
static_assert(offsetof(TdvxCustomProfile, ProfileValues) == 35);
static_assert(offsetof(TdvxCustomProfile, BpProgramSwitches) == 41);
static_assert(offsetof(TdvxCustomProfile, ExtBpSetting1) == 45);
static_assert(offsetof(TdvxCustomProfile, HfMark) == 48);
