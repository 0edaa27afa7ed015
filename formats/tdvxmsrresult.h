#pragma once

#include <cstdint>
#include <type_traits>

// One blood-pressure measurement of a live probe: a 10-byte record that crosses the recorder
// library's C border. The measurement callback receives two of them, the first for the
// oscillometric and the second for the auscultatory method. The first four values are passed on
// as the recorder reports them; a method that is switched off has its fifth value set to
// TdvxMethodOff. Packed and little-endian.

#pragma pack(push, 1)

struct TdvxMsrResult
{
    std::int16_t Values[5];
};

#pragma pack(pop)

inline constexpr std::int16_t TdvxMethodOff = 100;

static_assert(std::is_standard_layout_v<TdvxMsrResult> && std::is_trivially_copyable_v<TdvxMsrResult>);
static_assert(sizeof(TdvxMsrResult) == 10, "TdvxMsrResult crosses the library border as 10 bytes");
