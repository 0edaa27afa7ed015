/*
 * Cuts frames out of a raw byte store. NextFrame slides along the bytes until IsFrameAt finds the
 * channel tags in order, decodes the words through sampleOf and consumes up to the frame's end.
 */
#include "dvxlink/drivers/cm3/cm3probe.h"

#include "core/recordfields.h"

namespace DVX {

namespace {

std::int16_t sampleOf(std::uint16_t word)
{
    const int v = word & 0x0FFF;
    // Sign extension from 12 bits: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes -1.
    return static_cast<std::int16_t>(v >= 0x800 ? v - 0x1000 : v);
}

} // namespace

bool TCm3Probe::IsFrameAt(std::span<const std::uint8_t> bytes, std::size_t offset, int channels)
{
    if (channels < 1 || offset + 2 * static_cast<std::size_t>(channels) > bytes.size())
        return false;
    for (int j = 0; j < channels; ++j)
        if (Tag(core::GetU16(bytes, offset + 2 * static_cast<std::size_t>(j))) != j)
            return false;
    return true;
}

bool TCm3Probe::NextFrame(TFrame& frame, int channels)
{
    if (channels < 1 || channels > 3)
        return false;
    const int size = 2 * channels;
    const auto bytes = Data();
    if (Length() < size)
        return false;
    // Steps by one byte, not by a word, because the store may begin in the middle of a word. A
    // sync word cannot match, as its tag 3 exceeds the highest channel index, 2.
    for (int i = 0; i <= Length() - size; ++i) {
        if (!IsFrameAt(bytes, static_cast<std::size_t>(i), channels))
            continue;
        TFrame f;
        for (int j = 0; j < channels; ++j)
            f.Values[static_cast<std::size_t>(j)] = sampleOf(core::GetU16(bytes, static_cast<std::size_t>(i + 2 * j)));
        const bool flagged = (core::GetU16(bytes, static_cast<std::size_t>(i)) & 0x4000)
            || (channels > 1 && (core::GetU16(bytes, static_cast<std::size_t>(i + 2)) & 0x4000));
        f.Flag = flagged ? FlagWord : 0;
        frame = f;
        Consume(i + size);
        return true;
    }
    Consume(Length() - size + 1);
    return false;
}

} // namespace DVX
