#pragma once

#include <cstdint>
#include <span>

// The encodings of a stream of signal samples, numbered as the WFDB signal formats are: those of
// the foreign recordings the program imports, and those its signal-file writer takes.
//
//   8    8-bit first differences (signed bytes; the caller accumulates them)
//   16   signed 16-bit little-endian          61   signed 16-bit big-endian
//   24   signed 24-bit little-endian          32   signed 32-bit little-endian
//   80   8-bit offset binary (value - 128)    160  16-bit offset binary (value - 32768)
//   212  12-bit two's complement, two samples in three bytes: the first in byte 0 and the low
//        nibble of byte 1, the second in byte 2 and the high nibble of byte 1
//   310  10-bit, three samples in two little-endian words: bits 1..10 of each word, the third
//        from their bits 11..15 (the first word's the low five bits)
//   311  10-bit, three samples in one little-endian 32-bit word at bits 0, 10 and 20
//
// A stream may end inside a group of a packed format: the samples whose bits are all there
// count, the others do not. Reading is bounded by the stream's bytes; nothing throws.
namespace formats {

// Bits of one sample of a format; 0 for an unknown format.
int SampleFormatBits(int format);

// Decodes the samples of one stream in place (the bytes are not copied and must outlive it).
// Sample k is the k-th value of the stream, whatever channel it belongs to.
class SampleDecoder
{
public:
    SampleDecoder(std::span<const std::uint8_t> bytes, int format) noexcept;

    // Whole samples the bytes hold; 0 for an unknown format.
    std::int64_t Count() const noexcept { return m_count; }

    // Value of sample k (format 8: its difference); 0 when k is not below Count().
    std::int32_t At(std::int64_t k) const;

    // Samples [first, first + out.size()) into out; false, and out zero-filled, when they are not
    // all in the stream.
    bool Read(std::int64_t first, std::span<std::int32_t> out) const;

private:
    std::span<const std::uint8_t> m_bytes;
    int m_format = 0;
    std::int64_t m_count = 0;
};

} // namespace formats
