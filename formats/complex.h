#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bytes.h"

// One beat of a study: the record that the beat-recognition library fills, the study keeps in
// its beat list and stores in the study file, and the rhythm, ST and QT libraries read.
//
// In memory it is a native struct; in files it is an 84-byte little-endian record written and
// read field by field (ReadComplex / WriteComplex). Every offset field is in samples relative to
// Position, and 0 in an offset field means "not set". Samples are at 250 per second.
//
// Byte layout of the stored record:
//   0 i16 VentricularSpike   2 i16 AtrialSpike        4 i16[3] PWave
//  10 u8  Reserved10        11 u8  PProbability      12 i16 POffset        14 i16 QrsOnset
//  16 i32 Position          20 i16 QrsEnd            22 i16 TEnd           24 i16 Rr
//  26 ch  Class             27 u8  PConfidence       28 i16 Cluster        30 i16 Family
//  32 f32[12] Descriptor    80 u8[4] Reserved80
namespace formats {

inline constexpr std::size_t ComplexRecordSize = 84;

// Class letters in the order the beat classes use them ("NVPAU"). Beats imported from
// annotated databases may also carry 'F' (fusion).
inline constexpr char ComplexClassNormal = 'N';
inline constexpr char ComplexClassVentricular = 'V';
inline constexpr char ComplexClassPaced = 'P';
inline constexpr char ComplexClassArtefact = 'A';
inline constexpr char ComplexClassUndefined = 'U';
inline constexpr char ComplexClassFusion = 'F';

} // namespace formats

struct TComplex
{
    std::int16_t VentricularSpike = 0; // ventricular pacing spike, offset from Position; 0 none
    std::int16_t AtrialSpike = 0; // atrial pacing spike, offset from Position; 0 none
    std::int16_t PWave[3] = {}; // values of the P-wave analysis
    std::uint8_t Reserved10 = 0; // not interpreted; carried unchanged
    std::uint8_t PProbability = 0; // P-wave probability, percent
    std::int16_t POffset = 0; // P wave, normally negative; 0 no P wave
    std::int16_t QrsOnset = 0; // QRS onset, normally negative
    std::int32_t Position = 0; // sample of the fiducial point
    std::int16_t QrsEnd = 0; // QRS end
    std::int16_t TEnd = 0; // end of the T wave
    std::int16_t Rr = 0; // samples from the previous beat's position, <= 32767; 0 first
    char Class = 0; // 'N', 'V', 'P', 'A', 'U' (imports also 'F')
    std::uint8_t PConfidence = 0; // P-wave confidence 0-3
    std::int16_t Cluster = 0; // cluster index in the beat classes; -1 not placed
    std::int16_t Family = 0; // family index within the cluster; -1 not placed
    float Descriptor[12] = {}; // shape descriptor
    std::uint8_t Reserved80[4] = {}; // not interpreted; carried unchanged

    bool operator==(const TComplex&) const = default;
};

namespace formats {

// Extent of a beat, both ends inclusive: from Position + min(POffset, QrsOnset, 0) to Position +
// TEnd, else Position + QrsEnd when TEnd is 0, else Position. Computed in 64 bits and held within
// the 32-bit range, so that a record with any bytes gives an extent without overflow.
inline std::int32_t ComplexStart(const TComplex& c)
{
    const std::int64_t lowest = std::min<std::int64_t>({ c.POffset, c.QrsOnset, 0 });
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(c.Position + lowest, INT32_MIN, INT32_MAX));
}

inline std::int32_t ComplexEnd(const TComplex& c)
{
    const std::int64_t offset = c.TEnd != 0 ? c.TEnd : c.QrsEnd;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(c.Position + offset, INT32_MIN, INT32_MAX));
}

// Reads the next 84 bytes of `reader` as a record. When they are not all there the reader fails
// (its fault names the field) and the result is a zero record.
TComplex ReadComplex(core::ByteReader& reader);

// Appends the 84 bytes of a record.
void WriteComplex(core::ByteWriter& writer, const TComplex& complex);

// Decodes an 84-byte record. False (and `out` untouched) when fewer than 84 bytes are given;
// bytes past the 84th are ignored.
bool ReadComplex(std::span<const std::uint8_t> bytes, TComplex& out);

// Encodes `complex` into exactly 84 bytes at the start of `out`. False (nothing written) when
// `out` holds fewer than 84 bytes.
bool WriteComplex(const TComplex& complex, std::span<std::uint8_t> out);

} // namespace formats
