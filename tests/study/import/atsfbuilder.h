#pragma once

// ATSF recordings (".ats") built in code, for the import tests and the fuzz target of the import.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace atsftest {

struct Block
{
    std::uint8_t Type;
    std::uint8_t Subtype;
    std::uint16_t Bytes;
};

// An ATSF file: header, descriptors and frames whose block bytes come from `sample`(frame, block,
// index). Every number can be set to lie about the rest.
struct AtsfSpec
{
    std::vector<Block> Blocks;
    std::uint32_t Frames = 0; // written into the header
    std::int64_t FramesWritten = -1; // frames really there; -1: as Frames
    std::uint16_t FrameSize = 0; // 0: the blocks' sum + 4 unused bytes
    int DescriptorCount = -1; // -1: the blocks'
    std::string Signature = "ATSF";
    std::function<std::uint8_t(std::int64_t frame, std::size_t block, std::size_t index)> Sample
        = [](std::int64_t, std::size_t block, std::size_t) { return static_cast<std::uint8_t>(150 + 10 * block); };
};

inline void PutBe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
}

inline std::vector<std::uint8_t> AtsfBytes(const AtsfSpec& spec)
{
    std::uint32_t used = 0;
    for (const Block& b : spec.Blocks)
        used += b.Bytes;
    const std::uint16_t frameSize = spec.FrameSize != 0 ? spec.FrameSize : static_cast<std::uint16_t>(used + 4);
    const std::size_t n
        = spec.DescriptorCount >= 0 ? static_cast<std::size_t>(spec.DescriptorCount) : spec.Blocks.size();
    const std::size_t first = 128 + 32 * spec.Blocks.size();
    std::vector<std::uint8_t> b(first, 0);
    for (std::size_t i = 0; i < 4 && i < spec.Signature.size(); ++i)
        b[i] = static_cast<std::uint8_t>(spec.Signature[i]);
    PutBe(b, 5, static_cast<std::uint32_t>(first), 2);
    PutBe(b, 7, static_cast<std::uint32_t>(n), 1);
    PutBe(b, 8, spec.Frames, 4);
    PutBe(b, 12, frameSize, 2);
    PutBe(b, 14, 2023, 2);
    PutBe(b, 16, 11, 1);
    PutBe(b, 17, 28, 1);
    PutBe(b, 18, 22, 1);
    PutBe(b, 19, 45, 1);
    PutBe(b, 20, 10, 1);
    for (std::size_t i = 0; i < spec.Blocks.size(); ++i) {
        PutBe(b, 128 + 32 * i, spec.Blocks[i].Type, 1);
        PutBe(b, 129 + 32 * i, spec.Blocks[i].Subtype, 1);
        PutBe(b, 130 + 32 * i, spec.Blocks[i].Bytes, 2);
    }
    const std::int64_t frames = spec.FramesWritten >= 0 ? spec.FramesWritten : spec.Frames;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::size_t k = 0; k < spec.Blocks.size(); ++k)
            for (std::size_t s = 0; s < spec.Blocks[k].Bytes; ++s)
                b.push_back(spec.Sample(f, k, s));
        if (frameSize > used)
            b.resize(b.size() + (frameSize - used), 0xEE);
    }
    return b;
}

} // namespace atsftest
