#include "dvxlink/drivers/transfer/memorypieces.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using DVX::TMemoryPieces;

// The memory's size comes from the recorder's header: a damaged one must not make the download
// ask for more blocks than the memory holds. A count past it is read as an open size, whose read
// ends at the erased memory; the piece count (the header and pieces of 16 blocks) follows it.
TEST(MemoryPieces, TheAnnouncedSizeIsHeldToWhatTheMemoryHolds)
{
    constexpr std::uint32_t memory = TMemoryPieces::DefaultBlocks;
    struct Case
    {
        std::uint32_t Announced;
        std::uint32_t Blocks;
        std::uint32_t Pieces;
    };
    const Case cases[] = {
        { 33, 33, 1 + 3 },
        { 0, memory, 1 + memory / 16 },
        { memory, memory, 1 + memory / 16 },
        { memory + 1, memory, 1 + memory / 16 },
        { 0xFFFFFFF0u, memory, 1 + memory / 16 },
        { 0xFFFFFFFFu, memory, 1 + memory / 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Announced);
        for (const bool plain : { false, true }) {
            TMemoryPieces pieces;
            DVX::TPieceFormat format;
            format.Plain = plain;
            pieces.Begin(c.Announced, format);
            EXPECT_EQ(pieces.TotalBlocks(), c.Blocks);
            EXPECT_EQ(pieces.PieceCount(), c.Pieces);
        }
    }
}

} // namespace
