#pragma once

// A zip archive of stored (uncompressed) items built in code, for the tests that open archives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void PutZipU16(Bytes& b, std::size_t at, std::uint16_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, 0);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutZipU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    PutZipU16(b, at, static_cast<std::uint16_t>(v));
    PutZipU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint32_t ZipCrc32(const Bytes& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored items with the names exactly as given.
inline Bytes StoredZip(const std::vector<std::pair<std::string, Bytes>>& items)
{
    Bytes out;
    Bytes central;
    for (const auto& [name, data] : items) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = ZipCrc32(data);
        const auto header = [&](Bytes& b, bool centralEntry) {
            const std::size_t at = b.size();
            PutZipU32(b, at, centralEntry ? 0x02014b50u : 0x04034b50u);
            std::size_t p = at + 4;
            if (centralEntry) {
                PutZipU16(b, p, 20);
                p += 2;
            }
            PutZipU16(b, p, 20); // version needed
            PutZipU16(b, p + 2, 0); // flags
            PutZipU16(b, p + 4, 0); // stored
            PutZipU16(b, p + 6, 0);
            PutZipU16(b, p + 8, 0x21);
            PutZipU32(b, p + 10, crc);
            PutZipU32(b, p + 14, static_cast<std::uint32_t>(data.size()));
            PutZipU32(b, p + 18, static_cast<std::uint32_t>(data.size()));
            PutZipU16(b, p + 22, static_cast<std::uint16_t>(name.size()));
            PutZipU16(b, p + 24, 0);
            p += 26;
            if (centralEntry) {
                PutZipU16(b, p, 0); // comment
                PutZipU16(b, p + 2, 0); // disk
                PutZipU16(b, p + 4, 0); // internal attributes
                PutZipU32(b, p + 6, 0); // external attributes
                PutZipU32(b, p + 10, offset);
                p += 14;
            }
            b.resize(p);
            b.insert(b.end(), name.begin(), name.end());
        };
        header(out, false);
        out.insert(out.end(), data.begin(), data.end());
        header(central, true);
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    const std::size_t at = out.size();
    PutZipU32(out, at, 0x06054b50u);
    PutZipU16(out, at + 4, 0);
    PutZipU16(out, at + 6, 0);
    PutZipU16(out, at + 8, static_cast<std::uint16_t>(items.size()));
    PutZipU16(out, at + 10, static_cast<std::uint16_t>(items.size()));
    PutZipU32(out, at + 12, static_cast<std::uint32_t>(central.size()));
    PutZipU32(out, at + 16, centralOffset);
    PutZipU16(out, at + 20, 0);
    return out;
}

} // namespace testsupport
