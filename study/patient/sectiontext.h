#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/bytes.h"

// Texts and bounds of the study file's sections. A section text is an i32 byte count followed by
// that many CP1251 bytes without a terminator; in memory it is UTF-8. A section's main block
// declares its length first, and everything it holds must end within it.
namespace study {

// Byte length of the text's CP1251 form.
std::size_t SectionTextSize(std::string_view utf8);

// Appends the count and the CP1251 bytes.
void WriteSectionText(core::ByteWriter& out, std::string_view utf8);

// True when `size` bytes remain before `blockEnd`; otherwise fails the reader (Truncated, at the
// current position, named `field`) and returns false. A reader that has already failed gives false.
bool FitsInBlock(core::ByteReader& in, std::size_t blockEnd, std::size_t size, std::string_view field);

// Reads a text that must end within the block: its count field and its bytes. The text is taken
// up to its count or its first zero byte, whichever comes first, and converted to UTF-8. On a
// failure the reader fails and the result is empty.
std::string ReadSectionText(core::ByteReader& in, std::size_t blockEnd, std::string_view field);

// Reads a text that may run to the end of the reader's bytes, at most `maxLength` bytes long.
std::string ReadSectionText(core::ByteReader& in, std::string_view field, std::size_t maxLength);

} // namespace study
