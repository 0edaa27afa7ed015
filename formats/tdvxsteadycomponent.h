#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The steady (baseline) components of the signals of a live ECG probe: a 152-byte record of 38
// int32 values that crosses the recorder library's C border. The library zeroes it, then fills it
// during an ECG probe. Packed and little-endian.

#pragma pack(push, 1)

struct TdvxSteadyComponent
{
    std::int32_t Channels[8]; // 0: each measured channel
    std::int32_t Leads[12]; // 32: the twelve derived leads, or the channels again with fewer than 12
    std::int32_t ChannelCount; // 80
    std::int32_t LeadCount; // 84
    std::int32_t Respiration; // 88: the respiration baseline
    std::int32_t Reserved92[15]; // 92
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<TdvxSteadyComponent> && std::is_trivially_copyable_v<TdvxSteadyComponent>);
static_assert(sizeof(TdvxSteadyComponent) == 152, "TdvxSteadyComponent crosses the library border as 152 bytes");
static_assert(offsetof(TdvxSteadyComponent, Leads) == 8 * 4);
static_assert(offsetof(TdvxSteadyComponent, ChannelCount) == 20 * 4);
static_assert(offsetof(TdvxSteadyComponent, Respiration) == 22 * 4);
