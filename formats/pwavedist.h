#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

// One 20-byte record of the P-wave library's distribution statistics. The program never
// interprets them but one word: it zeroes, stores and reloads them, and the library reads and
// updates them in place. Stored as five little-endian 32-bit words.
// Of the head record, word 4 (byte 16) is nonzero once the library has built the distribution.
struct TPWaveDistRecord
{
    std::int32_t Words[5] = {};

    bool operator==(const TPWaveDistRecord&) const = default;
};

namespace formats {

inline constexpr std::size_t PWaveDistRecordSize = 20;

// Reads the next 20 bytes; when they are not all there the reader fails and the result is zero.
TPWaveDistRecord ReadPWaveDistRecord(core::ByteReader& reader);
void WritePWaveDistRecord(core::ByteWriter& writer, const TPWaveDistRecord& record);

} // namespace formats
