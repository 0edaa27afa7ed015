#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Beat annotations of the AHA ECG database layout (".ano" beside a headerless two-channel ".ecg"):
// records of 6 bytes, read until the end of the bytes (a short last record is dropped) or the
// end mark:
//   0 u8 annotation code (an ASCII character)
//   1 u24 big-endian time in milliseconds from the start of the signal; a first byte of 0xFF
//     marks the end of the list
//   4 two bytes not read
namespace formats {

inline constexpr std::size_t AhaAnnotationRecordSize = 6;

struct TAhaAnnotation
{
    char Code = 0;
    std::uint32_t TimeMs = 0;

    bool operator==(const TAhaAnnotation&) const = default;
};

std::vector<TAhaAnnotation> ReadAhaAnnotations(std::span<const std::uint8_t> bytes);

// Seconds of signal that precede the annotated part in an AHA record: 9000 for a record whose
// name (without folder and extension) has 4 characters with "0" or "1" second, else 300.
int AhaAnnotationOffsetSeconds(std::string_view recordName);

} // namespace formats
