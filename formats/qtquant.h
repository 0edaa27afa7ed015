#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

// The QT quantum: eight consecutive beats of a study measured by the QT library. The program
// zeroes it, the library fills it, the program sets Position and, for the Fridericia and
// Framingham formulas, the corrected intervals. Stored in the study file as a 52-byte
// little-endian record, written and read field by field (ReadQtQuant / WriteQtQuant):
//   0 i32 Position     4 u16 ComplexCount   6 u16 LongestRun   8 u32 ComplexMask
//  12 i32 Qt  16 i32 Jt  20 i32 QtM  24 i32 RtM           (samples, 4 ms each)
//  28 i32 Qtc 32 i32 Jtc 36 i32 QtMc 40 i32 RtMc          (tenths of a sample)
//  44 i32 Rr (samples; 0 = no RR, no correction)           48 u32 Reserved48 (the library's)
// RtM is the offset of the T-wave measuring point from the beat position.
struct QTQuant
{
    std::int32_t Position = 0; // sample of the quantum's first beat
    std::uint16_t ComplexCount = 0; // beats measured; the episode scan ignores fewer than 4
    std::uint16_t LongestRun = 0; // the library's
    std::uint32_t ComplexMask = 0; // the library's
    std::int32_t Qt = 0;
    std::int32_t Jt = 0;
    std::int32_t QtM = 0;
    std::int32_t RtM = 0;
    std::int32_t Qtc = 0;
    std::int32_t Jtc = 0;
    std::int32_t QtMc = 0;
    std::int32_t RtMc = 0;
    std::int32_t Rr = 0;
    std::uint32_t Reserved48 = 0; // the library's

    // The second word whole (0 = no measurement).
    std::uint32_t Status() const { return ComplexCount | (static_cast<std::uint32_t>(LongestRun) << 16); }

    bool operator==(const QTQuant&) const = default;
};

namespace formats {

inline constexpr std::size_t QtQuantRecordSize = 52;

// Reads the next 52 bytes; when they are not all there the reader fails and the result is zero.
QTQuant ReadQtQuant(core::ByteReader& reader);
void WriteQtQuant(core::ByteWriter& writer, const QTQuant& quant);

} // namespace formats
