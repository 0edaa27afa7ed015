#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"

// Fixed-size text fields of the stored records (profiles, norm items, set-up headers,
// percentile tables). A field keeps the raw CP1251 bytes of the file, so that a record read
// and written again is the same byte for byte, bytes after the terminator included; the
// program sees the text as UTF-8 through the text functions below.

// The UTF-8 text of the field: its bytes up to the first zero (all of them when there is none).
std::string RecordFieldText(std::span<const char> field);

// Clears the whole field and writes the text's CP1251 form, cut on a character boundary to at
// most `maxBytes` bytes (and never past the field).
void SetRecordFieldText(std::span<char> field, std::string_view utf8, std::size_t maxBytes);

// The raw bytes of a field through the bounded reader and writer.
void ReadFieldBytes(core::ByteReader& in, std::span<char> field, std::string_view name);
void WriteFieldBytes(core::ByteWriter& out, std::span<const char> field);

template <std::size_t N> std::string FieldText(const std::array<char, N>& field)
{
    return RecordFieldText(field);
}

// By default the text keeps room for its terminating zero.
template <std::size_t N>
void SetFieldText(std::array<char, N>& field, std::string_view utf8, std::size_t maxBytes = N - 1)
{
    SetRecordFieldText(field, utf8, maxBytes);
}
