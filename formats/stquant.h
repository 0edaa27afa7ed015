#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

// The ST quantum: eight consecutive beats of a study averaged and measured by the ST library.
// The library fills it, the study keeps one per eight beats and stores it in the study file as a
// 48-byte little-endian record, written and read field by field (ReadStQuant / WriteStQuant):
//   0 i32 Position        4 u16 ComplexCount     6 u16 LongestRun      8 u32 ComplexMask
//  12 i32[3] Level1      24 i32[3] Level2       36 i32[3] Level3
// Levels are per lead, in ADC units of the study's signal. For a lead, Level1 - Level2 is the ST
// displacement and Level2 - Level3 the ST slope.
//
// ComplexMask: bits 0-7 tell which of the eight beats took part in the average; bits 8-31 belong
// to the ST library (ST curvature per lead, with a tag in bits 29-31 on the quanta it measured).
// No caller tests the word as a whole.
struct TStQuant
{
    std::int32_t Position = 0; // sample of the quantum's first beat; -1 for the zero etalon
    std::uint16_t ComplexCount = 0; // beats averaged; 0 = the quantum holds no measurement
    std::uint16_t LongestRun = 0; // longest run of consecutive averaged beats; below 4 no etalon
    std::uint32_t ComplexMask = 0; // bit k: beat 8i + k took part (k = 0..7)
    std::int32_t Level1[3] = {};
    std::int32_t Level2[3] = {};
    std::int32_t Level3[3] = {};

    // The second word whole: ComplexCount in the low half, LongestRun in the high half.
    std::uint32_t Status() const { return ComplexCount | (static_cast<std::uint32_t>(LongestRun) << 16); }

    bool operator==(const TStQuant&) const = default;
};

namespace formats {

inline constexpr std::size_t StQuantRecordSize = 48;
// Beats in one ST or QT quantum.
inline constexpr std::int32_t QuantComplexes = 8;
// Fewest consecutive averaged beats of a quantum that may serve as the ST reference.
inline constexpr std::uint16_t StEtalonMinRun = 4;

// Reads the next 48 bytes; when they are not all there the reader fails and the result is zero.
TStQuant ReadStQuant(core::ByteReader& reader);
void WriteStQuant(core::ByteWriter& writer, const TStQuant& quant);

} // namespace formats
