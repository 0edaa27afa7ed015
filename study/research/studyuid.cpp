/*
 * Makes the 16-byte identity of a study and the DICOM UIDs derived from it. An identity is either
 * random or taken from the SHA-1 of a name space followed by a name; both ways end in setVersion,
 * whose marks IsStudyUuid checks. A UID is the UUID's bits written in decimal. The report series
 * first hashes the study's UUID under its own name space, so its UID can be recomputed from the
 * study's UUID alone and need not be stored.
 */
#include "study/research/studyuid.h"

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace {

// The SHA-1 digest of `data` (FIPS 180-4), as name-based UUIDs are made from it.
std::array<std::uint8_t, 20> sha1(const std::vector<std::uint8_t>& data)
{
    std::uint32_t h[5] = { 0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u };
    std::vector<std::uint8_t> message = data;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    message.push_back(0x80);
    // Zeros fill up to 56 bytes modulo 64, leaving room for the 8-byte bit length, highest byte
    // first. A 32-byte input takes 0x80 and 23 zeros to reach 56, and the length completes one
    // block of 64.
    while (message.size() % 64 != 56)
        message.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(static_cast<std::uint8_t>(bits >> shift));
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* b = &message[block + static_cast<std::size_t>(i) * 4];
            w[i] = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16
                | static_cast<std::uint32_t>(b[2]) << 8 | b[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<std::uint8_t, 20> digest {};
    // Each word is stored highest byte first: digest[0] is h[0] >> 24 and digest[5] is h[1] >> 16.
    for (std::size_t i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

void setVersion(TStudyUuid& uuid, std::uint8_t version)
{
    // Six bits are overwritten and the rest kept: for version 4, 0xFF in byte 6 becomes 0x4F, and
    // 0xFF in byte 8 becomes 0xBF.
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | (version << 4));
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
}

// The name space of the report series: a fixed random UUID of this program.
constexpr TStudyUuid kReportSeriesSpace
    = { 0x6f, 0x1d, 0x2c, 0x84, 0x35, 0x0b, 0x4e, 0x6a, 0x9c, 0x47, 0xd2, 0x13, 0x58, 0xa0, 0x7e, 0x91 };

// The name space of the studies derived from their recordings, another fixed random UUID.
constexpr TStudyUuid kRecordingSpace
    = { 0x3a, 0x92, 0x0e, 0x5f, 0xc1, 0x77, 0x41, 0x08, 0xb6, 0x2d, 0x0f, 0x64, 0xe9, 0x1b, 0xa3, 0x5c };

} // namespace

TStudyUuid NewStudyUuid()
{
    std::random_device source;
    TStudyUuid uuid {};
    for (std::size_t i = 0; i < uuid.size(); i += 4) {
        const std::uint32_t word = source();
        for (std::size_t j = 0; j < 4; ++j)
            uuid[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
    setVersion(uuid, 4);
    return uuid;
}

TStudyUuid NameBasedUuid(const TStudyUuid& space, std::string_view name)
{
    std::vector<std::uint8_t> data(space.begin(), space.end());
    data.insert(data.end(), name.begin(), name.end());
    const std::array<std::uint8_t, 20> digest = sha1(data);
    TStudyUuid uuid {};
    // Only the first 16 of the 20 digest bytes fit. The version is set after this copy, which
    // would otherwise overwrite it.
    std::copy_n(digest.begin(), uuid.size(), uuid.begin());
    setVersion(uuid, 5);
    return uuid;
}

TStudyUuid DerivedStudyUuid(std::string_view recording)
{
    // A change to this name space or to the recording text would give the same recording a
    // different identity.
    return NameBasedUuid(kRecordingSpace, recording);
}

bool IsStudyUuid(const TStudyUuid& uuid)
{
    const int version = uuid[6] >> 4;
    return (version == 4 || version == 5) && (uuid[8] & 0xC0) == 0x80;
}

std::string DicomUidOfUuid(const TStudyUuid& uuid)
{
    unsigned __int128 value = 0;
    // Byte 0 ends up most significant. The division below yields the lowest digit first, hence the
    // reversal, and its do-while form still writes one digit for a zero value.
    for (const std::uint8_t byte : uuid)
        value = value << 8 | byte;
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return "2.25." + digits;
}

std::string DicomStudyInstanceUid(const TStudyUuid& uuid)
{
    return DicomUidOfUuid(uuid);
}

std::string DicomReportSeriesUid(const TStudyUuid& uuid)
{
    // The name hashed is the UUID's 16 raw bytes, not its hexadecimal text; another form would
    // give another series UID.
    return DicomUidOfUuid(NameBasedUuid(kReportSeriesSpace, std::string(uuid.begin(), uuid.end())));
}
