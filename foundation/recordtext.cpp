/*
 * Converts between fixed-size CP1251 text fields and UTF-8 strings, and passes the raw bytes of
 * such fields to the byte reader and writer.
 */
#include "foundation/recordtext.h"

#include <algorithm>
#include <cstring>

#include "core/codepage.h"

std::string RecordFieldText(std::span<const char> field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return core::Cp1251ToUtf8(std::string_view(field.data(), static_cast<std::size_t>(end - field.begin())));
}

void SetRecordFieldText(std::span<char> field, std::string_view utf8, std::size_t maxBytes)
{
    std::fill(field.begin(), field.end(), '\0');
    const std::string bytes = core::Utf8ToCp1251(core::CutToCp1251Bytes(utf8, std::min(maxBytes, field.size())));
    // No zero is added here: the fill above supplies it, and a text as long as the field leaves
    // none.
    std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
}

void ReadFieldBytes(core::ByteReader& in, std::span<char> field, std::string_view name)
{
    in.bytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(field.data()), field.size()), name);
}

void WriteFieldBytes(core::ByteWriter& out, std::span<const char> field)
{
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(field.data()), field.size()));
}
