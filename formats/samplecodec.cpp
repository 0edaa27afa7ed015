#include "formats/samplecodec.h"

#include <algorithm>
#include <array>

#include "core/bytes.h"

namespace formats {
namespace {

std::int32_t signExtend(std::uint32_t v, int bits)
{
    const std::uint32_t sign = 1u << (bits - 1);
    v &= (sign << 1) - 1;
    return static_cast<std::int32_t>(v ^ sign) - static_cast<std::int32_t>(sign);
}

std::int64_t wholeSamples(std::int64_t n, int format)
{
    switch (format) {
    case 8:
    case 80:
        return n;
    case 16:
    case 61:
    case 160:
        return n / 2;
    case 24:
        return n / 3;
    case 32:
        return n / 4;
    case 212:
        // The first sample of a group needs its first two bytes only.
        return (n / 3) * 2 + (n % 3 == 2 ? 1 : 0);
    case 310:
        // The third sample takes bits of both words; the first needs only the first word.
        return (n / 4) * 3 + (n % 4 >= 2 ? 1 : 0);
    case 311:
        return (n / 4) * 3 + (n % 4 >= 3 ? 2 : (n % 4 >= 2 ? 1 : 0));
    default:
        return 0;
    }
}


// Samples that share bytes, and the bytes they take.
int groupSamples(int format)
{
    switch (format) {
    case 212:
        return 2;
    case 310:
    case 311:
        return 3;
    default:
        return 1;
    }
}

int packedBytes(int format)
{
    switch (format) {
    case 16:
    case 61:
    case 160:
        return 2;
    case 24:
    case 212:
        return 3;
    case 32:
    case 310:
    case 311:
        return 4;
    default:
        return 1;
    }
}

// The values of one group of samples from its packedBytes(format) bytes.
inline void decodeGroup(const std::uint8_t* p, int format, std::int32_t* out)
{
    const auto u16 = [p](int at) { return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8; };
    switch (format) {
    case 8:
        out[0] = static_cast<std::int8_t>(p[0]);
        return;
    case 80:
        out[0] = static_cast<std::int32_t>(p[0]) - 128;
        return;
    case 16:
        out[0] = static_cast<std::int16_t>(u16(0));
        return;
    case 61:
        out[0] = static_cast<std::int16_t>(static_cast<std::uint32_t>(p[0]) << 8 | p[1]);
        return;
    case 160:
        out[0] = static_cast<std::int32_t>(u16(0)) - 32768;
        return;
    case 24:
        out[0] = signExtend(u16(0) | static_cast<std::uint32_t>(p[2]) << 16, 24);
        return;
    case 32:
        out[0] = static_cast<std::int32_t>(u16(0) | u16(2) << 16);
        return;
    case 212:
        out[0] = signExtend(p[0] | (p[1] & 0x0Fu) << 8, 12);
        out[1] = signExtend(p[2] | (p[1] & 0xF0u) << 4, 12);
        return;
    case 310: {
        const std::uint32_t w0 = u16(0);
        const std::uint32_t w1 = u16(2);
        out[0] = signExtend(w0 >> 1, 10);
        out[1] = signExtend(w1 >> 1, 10);
        out[2] = signExtend(((w0 >> 11) & 0x1Fu) | ((w1 >> 11) & 0x1Fu) << 5, 10);
        return;
    }
    case 311: {
        const std::uint32_t w = u16(0) | u16(2) << 16;
        out[0] = signExtend(w, 10);
        out[1] = signExtend(w >> 10, 10);
        out[2] = signExtend(w >> 20, 10);
        return;
    }
    default:
        out[0] = 0;
    }
}

} // namespace

int SampleFormatBits(int format)
{
    switch (format) {
    case 8:
    case 80:
        return 8;
    case 16:
    case 61:
    case 160:
        return 16;
    case 24:
        return 24;
    case 32:
        return 32;
    case 212:
        return 12;
    case 310:
    case 311:
        return 10;
    default:
        return 0;
    }
}

SampleDecoder::SampleDecoder(std::span<const std::uint8_t> bytes, int format) noexcept
    : m_bytes(bytes)
    , m_format(format)
    , m_count(wholeSamples(static_cast<std::int64_t>(bytes.size()), format))
{
}

std::int32_t SampleDecoder::At(std::int64_t k) const
{
    if (k < 0 || k >= m_count)
        return 0;
    const int group = groupSamples(m_format);
    const auto groupBytes = static_cast<std::size_t>(packedBytes(m_format));
    const auto at = static_cast<std::size_t>(k / group) * groupBytes;
    std::array<std::int32_t, 3> values {};
    if (at + groupBytes <= m_bytes.size()) {
        // The common case, on the import's per-sample path: the whole group is inside the stream.
        decodeGroup(m_bytes.data() + at, m_format, values.data());
    } else {
        // The last group may stop short: its missing bytes read as zero, and k < Count() means
        // none of them holds a bit of sample k.
        core::ByteReader r(m_bytes);
        r.seek(at, "sample");
        std::array<std::uint8_t, 4> bytes {};
        r.bytes(std::span(bytes).first(std::min(groupBytes, r.remaining())), "sample");
        decodeGroup(bytes.data(), m_format, values.data());
    }
    return values[static_cast<std::size_t>(k % group)];
}

bool SampleDecoder::Read(std::int64_t first, std::span<std::int32_t> out) const
{
    const auto n = static_cast<std::int64_t>(out.size());
    if (first < 0 || first > m_count || n > m_count - first) {
        std::fill(out.begin(), out.end(), 0);
        return false;
    }
    const int group = groupSamples(m_format);
    const int groupBytes = packedBytes(m_format);
    std::int64_t k = first;
    std::size_t j = 0;
    while (j < out.size() && k % group != 0)
        out[j++] = At(k++);
    // Whole groups, a block of bytes at a time: one bounded read per block keeps a day's import
    // from paying a reader per sample. The block is not cleared: callers read a frame at a time
    // this way, and only the bytes just read are decoded.
    constexpr std::int64_t blockGroups = 1024;
    std::array<std::uint8_t, blockGroups * 4> block;
    core::ByteReader r(m_bytes);
    r.seek(static_cast<std::size_t>(k / group * groupBytes), "sample");
    while (n - static_cast<std::int64_t>(j) >= group) {
        const std::int64_t groups = std::min(blockGroups, (n - static_cast<std::int64_t>(j)) / group);
        const auto size = static_cast<std::size_t>(groups * groupBytes);
        if (!r.bytes(std::span(block).first(size), "sample"))
            break; // cannot happen inside Count(); the tail below reads what is there
        for (std::int64_t g = 0; g < groups; ++g) {
            decodeGroup(block.data() + g * groupBytes, m_format, out.data() + j);
            j += static_cast<std::size_t>(group);
        }
        k += groups * group;
    }
    while (j < out.size())
        out[j++] = At(k++);
    return true;
}

} // namespace formats
