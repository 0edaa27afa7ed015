/*
 * Feeds TBpMemoryFile::ReadChunks sizes as a recorder might announce them and counts how many
 * chunks it asks the callback for; the callback answers each request with zeros of the requested
 * length, so no read failure can shorten the count.
 */
#include "dvxlink/drivers/transfer/memoryfiles.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratchfolder.h"

namespace {

using DVX::TBpMemoryFile;

class BpMemoryFileTest : public ScratchFolderTest
{
};

// The memory's size comes from the recorder's header: a damaged one must not make the download
// ask for gigabytes, nor wrap the chunk count round to nothing.
TEST_F(BpMemoryFileTest, TheHeaderSizeIsHeldToWhatTheMemoryCanHold)
{
    struct Case
    {
        std::uint32_t bytes;
        std::uint32_t chunks;
    };
    // One byte past three chunks needs a fourth, so sizes round up. The limit itself passes
    // unchanged, one byte more is cut back to it, and 0xFFFFFFFF covers a round-up that would
    // overflow 32 bits if done before the cut.
    const Case cases[] = {
        { 3 * TBpMemoryFile::ChunkBytes + 1, 4 },
        { TBpMemoryFile::MaxMemoryBytes, TBpMemoryFile::MaxMemoryBytes / TBpMemoryFile::ChunkBytes },
        { TBpMemoryFile::MaxMemoryBytes + 1, TBpMemoryFile::MaxMemoryBytes / TBpMemoryFile::ChunkBytes },
        { 0xFFFFFFFFu, TBpMemoryFile::MaxMemoryBytes / TBpMemoryFile::ChunkBytes },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::atomic<std::int32_t> lastError { 0 };
        TBpMemoryFile ad(lastError, nullptr);
        ASSERT_TRUE(ad.Create(path("study" + std::to_string(c.bytes)), {}));
        std::uint32_t chunks = 0;
        core::ProgressPacer pace;
        ad.ReadChunks(c.bytes, {}, {}, pace, false, [&](std::uint32_t, int size, std::vector<std::uint8_t>& chunk) {
            ++chunks;
            chunk.assign(static_cast<std::size_t>(size), 0);
            return true;
        });
        EXPECT_EQ(chunks, c.chunks);
        ad.Abandon();
    }
}

} // namespace
