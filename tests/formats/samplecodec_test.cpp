#include "formats/samplecodec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using formats::SampleDecoder;
using Bytes = std::vector<std::uint8_t>;

// Writers of each format, written from the layouts as a recorder would store them, so that the
// decoder is checked against an encoding that does not share its code.
void putLe(Bytes& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes encode(int format, const std::vector<std::int32_t>& values)
{
    Bytes out;
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // The whole-byte little-endian formats: bytes a sample and the bias added to a value.
    struct Plain
    {
        int format, bytes, bias;
    };
    for (const Plain p : { Plain { 8, 1, 0 }, Plain { 80, 1, 128 }, Plain { 16, 2, 0 }, Plain { 160, 2, 32768 },
             Plain { 24, 3, 0 }, Plain { 32, 4, 0 } })
        if (p.format == format) {
            for (auto v : values)
                putLe(out, u(v) + static_cast<std::uint32_t>(p.bias), p.bytes);
            return out;
        }
    switch (format) {
    case 61:
        for (auto v : values) {
            out.push_back(static_cast<std::uint8_t>(u(v) >> 8));
            out.push_back(static_cast<std::uint8_t>(u(v)));
        }
        break;
    case 212:
        for (std::size_t i = 0; i < values.size(); i += 2) {
            const std::uint32_t a = u(values[i]) & 0xFFF;
            const std::uint32_t b = i + 1 < values.size() ? u(values[i + 1]) & 0xFFF : 0;
            out.push_back(static_cast<std::uint8_t>(a));
            out.push_back(static_cast<std::uint8_t>((a >> 8) | (b >> 8) << 4));
            out.push_back(static_cast<std::uint8_t>(b));
        }
        break;
    case 310:
        for (std::size_t i = 0; i < values.size(); i += 3) {
            const std::uint32_t a = u(values[i]) & 0x3FF;
            const std::uint32_t b = i + 1 < values.size() ? u(values[i + 1]) & 0x3FF : 0;
            const std::uint32_t c = i + 2 < values.size() ? u(values[i + 2]) & 0x3FF : 0;
            putLe(out, a << 1 | (c & 0x1F) << 11, 2);
            putLe(out, b << 1 | (c >> 5) << 11, 2);
        }
        break;
    case 311:
        for (std::size_t i = 0; i < values.size(); i += 3) {
            std::uint32_t w = 0;
            for (std::size_t j = 0; j < 3 && i + j < values.size(); ++j)
                w |= (u(values[i + j]) & 0x3FF) << (10 * j);
            putLe(out, w, 4);
        }
        break;
    default:
        break;
    }
    return out;
}

// Every value of a format of up to 16 bits; the edges, the neighbours of zero and a stride through
// the rest for the wider ones.
std::vector<std::int32_t> valueRange(int bits)
{
    const std::int64_t low = -(std::int64_t { 1 } << (bits - 1));
    const std::int64_t high = (std::int64_t { 1 } << (bits - 1)) - 1;
    std::vector<std::int32_t> values;
    if (bits <= 16) {
        for (std::int64_t v = low; v <= high; ++v)
            values.push_back(static_cast<std::int32_t>(v));
        return values;
    }
    for (std::int64_t v : { low, low + 1, std::int64_t { -1 }, std::int64_t { 0 }, std::int64_t { 1 }, high - 1, high })
        values.push_back(static_cast<std::int32_t>(v));
    for (std::int64_t v = low; v <= high - 9973; v += (high - low) / 9973)
        values.push_back(static_cast<std::int32_t>(v));
    return values;
}

struct FormatCase
{
    int format;
    int bits;
};

class SampleDecoderRange : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(SampleDecoderRange, DecodesEveryValueOfTheFormat)
{
    const auto [format, bits] = GetParam();
    EXPECT_EQ(formats::SampleFormatBits(format), bits);
    const std::vector<std::int32_t> values = valueRange(bits);
    const Bytes bytes = encode(format, values);
    const SampleDecoder dec(bytes, format);
    ASSERT_GE(dec.Count(), static_cast<std::int64_t>(values.size()));
    std::vector<std::int32_t> decoded(values.size());
    ASSERT_TRUE(dec.Read(0, decoded));
    EXPECT_EQ(decoded, values);
    // Runs that start and stop inside a packed group, and cross the decoder's blocks.
    for (const std::size_t first : { 1, 2, 4, 3073 }) {
        if (first + 3 > values.size())
            continue;
        const std::size_t n = values.size() - first - 1;
        std::vector<std::int32_t> run(n);
        ASSERT_TRUE(dec.Read(static_cast<std::int64_t>(first), run)) << first;
        EXPECT_TRUE(std::equal(run.begin(), run.end(), values.begin() + static_cast<std::ptrdiff_t>(first))) << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleDecoderRange,
    ::testing::Values(FormatCase { 8, 8 }, FormatCase { 80, 8 }, FormatCase { 16, 16 }, FormatCase { 61, 16 },
        FormatCase { 160, 16 }, FormatCase { 24, 24 }, FormatCase { 32, 32 }, FormatCase { 212, 12 },
        FormatCase { 310, 10 }, FormatCase { 311, 10 }),
    [](const auto& info) { return "Format" + std::to_string(info.param.format); });

// Byte patterns written out by hand: the nibble and bit positions of the packed formats, the byte
// order of the others.
TEST(SampleDecoder, KnownBytes)
{
    struct Case
    {
        int format;
        Bytes bytes;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        { 16, { 0x34, 0x12, 0x00, 0x80 }, { 0x1234, -32768 } },
        { 61, { 0x12, 0x34, 0xFF, 0xFE }, { 0x1234, -2 } },
        { 160, { 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00 }, { 0, 32767, -32768 } },
        { 80, { 0x80, 0xFF, 0x00 }, { 0, 127, -128 } },
        { 8, { 0x7F, 0x80 }, { 127, -128 } },
        { 24, { 0x56, 0x34, 0x12, 0x00, 0x00, 0x80 }, { 0x123456, -8388608 } },
        { 32, { 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF }, { 0x12345678, -1 } },
        { 212, { 0x01, 0xF2, 0x80 }, { 0x201, -128 } },
        { 212, { 0xFF, 0x07, 0x00, 0x00, 0x88, 0x00 }, { 2047, 0, -2048, -2048 } },
        // 310: words 0x0C02 and 0x8006: first 0x201 (bits 1..10 of word 0), second 0x3 (of word 1),
        // third 0x201 from bits 11..15 of both words, word 0's as the low five.
        { 310, { 0x02, 0x0C, 0x06, 0x80 }, { -511, 3, -511 } },
        { 311, { 0xFF, 0x01, 0x00, 0x20 }, { 511, 0, -512 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const SampleDecoder dec(c.bytes, c.format);
        std::vector<std::int32_t> decoded(c.values.size());
        ASSERT_TRUE(dec.Read(0, decoded));
        EXPECT_EQ(decoded, c.values);
    }
}

// A stream cut inside a group keeps the samples whose bits are all there and no other.
TEST(SampleDecoder, CutStreamsCountOnlyWholeSamples)
{
    struct Case
    {
        int format;
        std::size_t bytes;
        std::int64_t count;
    };
    const Case cases[] = {
        { 16, 0, 0 },
        { 16, 3, 1 },
        { 61, 5, 2 },
        { 24, 8, 2 },
        { 32, 7, 1 },
        { 80, 3, 3 },
        { 212, 1, 0 },
        { 212, 2, 1 },
        { 212, 3, 2 },
        { 212, 5, 3 },
        { 310, 1, 0 },
        { 310, 2, 1 },
        { 310, 3, 1 },
        { 310, 4, 3 },
        { 311, 2, 1 },
        { 311, 3, 2 },
        { 311, 7, 5 },
        { 999, 64, 0 },
    };
    const std::vector<std::int32_t> values { -2, 1, -512, 511, 3, -1, 7 };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " with " << c.bytes << " bytes");
        Bytes whole = encode(c.format, values);
        whole.resize(std::max(whole.size(), c.bytes));
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.bytes));
        const SampleDecoder dec(cut, c.format);
        ASSERT_EQ(dec.Count(), c.count);
        // The samples still there are those of the whole stream.
        for (std::int64_t k = 0; k < c.count; ++k)
            EXPECT_EQ(dec.At(k), SampleDecoder(whole, c.format).At(k)) << k;
        EXPECT_EQ(dec.At(c.count), 0);
        EXPECT_EQ(dec.At(-1), 0);
        std::vector<std::int32_t> tail(2, 99);
        EXPECT_FALSE(dec.Read(c.count - 1, tail));
        EXPECT_EQ(tail, (std::vector<std::int32_t> { 0, 0 }));
    }
}

} // namespace
