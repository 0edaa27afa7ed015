/*
 * Decodes fixed-size beat records into a list and picks a record's lead-in time from its name.
 */
#include "formats/ahaannotations.h"

namespace formats {

std::vector<TAhaAnnotation> ReadAhaAnnotations(std::span<const std::uint8_t> bytes)
{
    std::vector<TAhaAnnotation> out;
    out.reserve(bytes.size() / AhaAnnotationRecordSize);
    for (std::size_t at = 0; at + AhaAnnotationRecordSize <= bytes.size(); at += AhaAnnotationRecordSize) {
        const std::uint8_t* r = bytes.data() + at;
        // Tested before decoding, so the end mark does not become a beat. Time bytes 01 02 03 give
        // 65536 + 512 + 3 = 66051 ms.
        if (r[1] == 0xFF)
            break;
        out.push_back(
            { static_cast<char>(r[0]), (std::uint32_t { r[1] } << 16) | (std::uint32_t { r[2] } << 8) | r[3] });
    }
    return out;
}

int AhaAnnotationOffsetSeconds(std::string_view recordName)
{
    return recordName.size() == 4 && (recordName[1] == '0' || recordName[1] == '1') ? 9000 : 300;
}

} // namespace formats
