#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One entry of a recorder's event table, as the recorder library hands it to the program: a
// 5-byte record that crosses the library's C border. The program passes an array of
// TdvxEventTableSize entries; the library zeroes all of them and fills the leading ones. Packed and
// little-endian.

#pragma pack(push, 1)

struct TdvxEvent
{
    std::uint8_t Kind; // 0: 1 an event mark pressed by the patient, 2 a value of the recorder, 0 unused
    std::uint32_t Value; // 1: kind 1 the time of the mark (sample position); kind 2 the recorder's value
};

#pragma pack(pop)

inline constexpr std::size_t TdvxEventTableSize = 64;

static_assert(std::is_standard_layout_v<TdvxEvent> && std::is_trivially_copyable_v<TdvxEvent>);
static_assert(sizeof(TdvxEvent) == 5, "TdvxEvent crosses the library border as 5 bytes");
static_assert(offsetof(TdvxEvent, Value) == 1);
