#include "formats/samplecodec.h"

#include <algorithm>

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
    // k < Count(): every byte read below is inside the stream.
    core::ByteReader r(m_bytes);
    const auto at = [&](std::int64_t offset) { r.seek(static_cast<std::size_t>(offset), "sample"); };
    switch (m_format) {
    case 8:
        at(k);
        return r.i8("sample");
    case 80:
        at(k);
        return static_cast<std::int32_t>(r.u8("sample")) - 128;
    case 16:
        at(2 * k);
        return r.i16("sample");
    case 61:
        at(2 * k);
        return r.i16be("sample");
    case 160:
        at(2 * k);
        return static_cast<std::int32_t>(r.u16("sample")) - 32768;
    case 24: {
        at(3 * k);
        const std::uint32_t low = r.u16("sample");
        return signExtend(low | static_cast<std::uint32_t>(r.u8("sample")) << 16, 24);
    }
    case 32:
        at(4 * k);
        return r.i32("sample");
    case 212: {
        at(3 * (k / 2));
        const std::uint32_t b0 = r.u8("sample");
        const std::uint32_t b1 = r.u8("sample");
        if (k % 2 == 0)
            return signExtend(b0 | (b1 & 0x0Fu) << 8, 12);
        return signExtend(r.u8("sample") | (b1 & 0xF0u) << 4, 12);
    }
    case 310: {
        at(4 * (k / 3));
        const std::uint32_t w0 = r.u16("sample");
        if (k % 3 == 0)
            return signExtend(w0 >> 1, 10);
        const std::uint32_t w1 = r.u16("sample");
        if (k % 3 == 1)
            return signExtend(w1 >> 1, 10);
        return signExtend(((w0 >> 11) & 0x1Fu) | ((w1 >> 11) & 0x1Fu) << 5, 10);
    }
    case 311: {
        at(4 * (k / 3));
        std::uint32_t w = r.u16("sample");
        if (k % 3 >= 1)
            w |= static_cast<std::uint32_t>(r.u8("sample")) << 16;
        if (k % 3 == 2)
            w |= static_cast<std::uint32_t>(r.u8("sample")) << 24;
        return signExtend(w >> (10 * (k % 3)), 10);
    }
    default:
        return 0;
    }
}

bool SampleDecoder::Read(std::int64_t first, std::span<std::int32_t> out) const
{
    const auto n = static_cast<std::int64_t>(out.size());
    if (first < 0 || first > m_count || n > m_count - first) {
        std::fill(out.begin(), out.end(), 0);
        return false;
    }
    for (std::int64_t j = 0; j < n; ++j)
        out[static_cast<std::size_t>(j)] = At(first + j);
    return true;
}

} // namespace formats
