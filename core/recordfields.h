#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Little-endian fields at fixed offsets of a fixed-size record held in memory (a protocol image, a
// recorder's answer, a block header), for the layouts that are addressed by offset rather than read
// in order. Reads go through core::ByteReader and writes through
// core::ByteWriter, so the byte order and the text-field rule are those of every other layout.
//
// Contract: a field that does not lie wholly inside the record reads as zero (an empty text) and
// is not written; nothing here throws or touches a byte outside the span.
namespace core {

uint8_t GetU8(std::span<const uint8_t> record, size_t offset);
uint16_t GetU16(std::span<const uint8_t> record, size_t offset);
uint32_t GetU32(std::span<const uint8_t> record, size_t offset);
int16_t GetI16(std::span<const uint8_t> record, size_t offset);
int32_t GetI32(std::span<const uint8_t> record, size_t offset);
uint64_t GetU64(std::span<const uint8_t> record, size_t offset);
double GetF64(std::span<const uint8_t> record, size_t offset);
// The raw bytes of a text field of `width` bytes, up to its first zero byte.
std::string GetText(std::span<const uint8_t> record, size_t offset, size_t width);

bool PutU8(std::span<uint8_t> record, size_t offset, uint8_t value);
bool PutU16(std::span<uint8_t> record, size_t offset, uint16_t value);
bool PutU32(std::span<uint8_t> record, size_t offset, uint32_t value);
bool PutI32(std::span<uint8_t> record, size_t offset, int32_t value);
bool PutF64(std::span<uint8_t> record, size_t offset, double value);
// A text field of `width` bytes: the bytes cut to the width, zero-padded; a text as long as the
// field has no terminator. The caller passes bytes in the record's code page.
bool PutText(std::span<uint8_t> record, size_t offset, size_t width, std::string_view bytes);
bool PutBytes(std::span<uint8_t> record, size_t offset, std::span<const uint8_t> bytes);
bool Fill(std::span<uint8_t> record, size_t offset, size_t count, uint8_t value);

} // namespace core
