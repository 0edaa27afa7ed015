#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The results of a recorder's own screening (express analysis): a 116-byte record of 29 int32
// values that crosses the recorder library's C border and is stored as it is in a study's ".scr"
// file. Counts are numbers of events; durations are sample counts at the study's source sample
// rate; the two ST values are in units of the study's ADC. Packed and little-endian.

#pragma pack(push, 1)

struct TdvxScreening
{
    std::int32_t VentricularSingles; // 0
    std::int32_t VentricularCouplets; // 4
    std::int32_t Value8; // 8: not shown
    std::int32_t VentricularRuns; // 12: duration
    std::int32_t VentricularBigeminy; // 16: duration
    std::int32_t VentricularTrigeminy; // 20: duration
    std::int32_t SupraventricularSingles; // 24
    std::int32_t SupraventricularCouplets; // 28
    std::int32_t Value32; // 32: not shown
    std::int32_t SupraventricularRuns; // 36: duration
    std::int32_t SupraventricularBigeminy; // 40: duration
    std::int32_t SupraventricularTrigeminy; // 44: duration
    std::int32_t Pauses; // 48
    std::int32_t EscapeComplexes; // 52
    std::int32_t Tachycardia; // 56: duration
    std::int32_t Bradycardia; // 60: duration
    std::int32_t IdioventricularRhythm; // 64: duration
    std::int32_t StShiftDispersion; // 68: mean dispersion of the ST shift
    std::int32_t StSlopeDispersion; // 72: mean dispersion of the ST slope
    std::int32_t Reserved76[10]; // 76
};

#pragma pack(pop)

static_assert(std::is_standard_layout_v<TdvxScreening> && std::is_trivially_copyable_v<TdvxScreening>);
static_assert(sizeof(TdvxScreening) == 116, "TdvxScreening crosses the library border as 116 bytes");
static_assert(offsetof(TdvxScreening, Pauses) == 48);
static_assert(offsetof(TdvxScreening, IdioventricularRhythm) == 64);
static_assert(offsetof(TdvxScreening, StShiftDispersion) == 68);
static_assert(offsetof(TdvxScreening, StSlopeDispersion) == 72);
