/*
 * Measures, writes and reads the counted CP1251 texts of a section; the block-bound reader checks
 * its room through FitsInBlock first, and both readers share one conversion back to UTF-8.
 */
#include "study/patient/sectiontext.h"

#include "core/codepage.h"

namespace study {

namespace {

std::string fromRaw(const std::string& raw)
{
    const std::size_t zero = raw.find('\0');
    return core::Cp1251ToUtf8(std::string_view(raw).substr(0, zero));
}

} // namespace

std::size_t SectionTextSize(std::string_view utf8)
{
    // One CP1251 byte per character, as the codec converts.
    return core::Utf8CharCount(utf8);
}

void WriteSectionText(core::ByteWriter& out, std::string_view utf8)
{
    out.lengthText(core::Utf8ToCp1251(utf8));
}

bool FitsInBlock(core::ByteReader& in, std::size_t blockEnd, std::size_t size, std::string_view field)
{
    if (!in.ok())
        return false;
    // The first test keeps the unsigned subtraction from wrapping when the position is already
    // past the end.
    if (in.position() > blockEnd || blockEnd - in.position() < size) {
        in.fail(core::ByteError::Truncated, field);
        return false;
    }
    return true;
}

std::string ReadSectionText(core::ByteReader& in, std::size_t blockEnd, std::string_view field)
{
    if (!FitsInBlock(in, blockEnd, 4, field))
        return {};
    // The 4 bytes of the count come off the room left: with 40 bytes to the block end, the text
    // may take 36.
    const std::string raw = in.lengthText(blockEnd - in.position() - 4, field);
    return in.ok() ? fromRaw(raw) : std::string();
}

std::string ReadSectionText(core::ByteReader& in, std::string_view field, std::size_t maxLength)
{
    const std::string raw = in.lengthText(maxLength, field);
    return in.ok() ? fromRaw(raw) : std::string();
}

} // namespace study
