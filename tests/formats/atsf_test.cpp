/*
 * Builds small ATSF files in memory and checks what the header reader and the frame and block
 * accessors make of them. makeAtsf writes the header, the descriptors and a counting data pattern,
 * so a byte read from a block tells where in the data it came from. A test first reads the header
 * into a TAtsfHeader and then passes that header, with the same file bytes, to the accessors.
 * Damaged files must give the right result code and, where the file is at fault, the offset and
 * name of the bad field. The last loop cuts a good file at each length and checks that no block
 * leaves the buffer.
 */
#include "formats/atsf.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One descriptor for makeAtsf. Bytes is what the block takes up in each frame, so a block's offset
// in the frame is the sum of the lengths before it.
struct Block
{
    std::uint8_t Type;
    std::uint8_t Subtype;
    std::uint16_t Bytes;
};

// An ATSF file: header, descriptors, then `dataBytes` bytes counting up from 0.
std::vector<std::uint8_t> makeAtsf(std::uint32_t frames, std::uint16_t frameSize, const std::vector<Block>& blocks,
    std::size_t dataBytes, const char* signature = "ATSF")
{
    // The header takes 128 bytes and each descriptor 32, so two descriptors put the first frame at
    // 192. Bytes not set below stay zero.
    std::vector<std::uint8_t> f(128 + 32 * blocks.size() + dataBytes, 0);
    std::memcpy(f.data(), signature, 4);
    const std::size_t first = 128 + 32 * blocks.size();
    // Numbers of more than one byte are stored with the high byte first: an offset of 192 becomes
    // 00 C0. The descriptor count has a single byte, so a file can describe at most 255 blocks.
    f[5] = static_cast<std::uint8_t>(first >> 8);
    f[6] = static_cast<std::uint8_t>(first);
    f[7] = static_cast<std::uint8_t>(blocks.size());
    for (int i = 0; i < 4; ++i)
        f[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
    f[12] = static_cast<std::uint8_t>(frameSize >> 8);
    f[13] = static_cast<std::uint8_t>(frameSize);
    f[14] = 0x07;
    f[15] = 0xE8; // 2024
    f[16] = 3;
    f[17] = 15;
    f[18] = 8;
    f[19] = 30;
    f[20] = 5;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::uint8_t* d = f.data() + 128 + 32 * i;
        d[0] = blocks[i].Type;
        d[1] = blocks[i].Subtype;
        d[2] = static_cast<std::uint8_t>(blocks[i].Bytes >> 8);
        d[3] = static_cast<std::uint8_t>(blocks[i].Bytes);
    }
    // The pattern restarts after 255, so a value names its position only within the first 256 data
    // bytes.
    for (std::size_t k = 0; k < dataBytes; ++k)
        f[first + k] = static_cast<std::uint8_t>(k);
    return f;
}

TEST(Atsf, ReadsHeaderAndDescriptorsAndWorksOutTheFrameCount)
{
    // A stored frame count of 0 makes the reader work the count out from the size of the data.
    const auto file = makeAtsf(0, 100, { { 0xAA, 1, 30 }, { 0x11, 0, 10 } }, 1000);
    formats::TAtsfHeader h;
    ASSERT_EQ(formats::ReadAtsfHeader(file, h), formats::AtsfOk);
    EXPECT_EQ(h.Frames, 9); // (1000 / 100) - 1
    EXPECT_EQ(h.FrameSize, 100);
    EXPECT_EQ(h.FirstFrame, 128 + 64);
    EXPECT_EQ(h.Year, 2024);
    EXPECT_EQ(h.Month, 3);
    EXPECT_EQ(h.Day, 15);
    EXPECT_EQ(h.Hour, 8);
    EXPECT_EQ(h.Minute, 30);
    EXPECT_EQ(h.Second, 5);
    EXPECT_EQ(h.EcgChannels, 1);
    EXPECT_EQ(h.EcgRate, 150);
    EXPECT_EQ(h.AccelAxes, 0);
    EXPECT_EQ(h.BlockBytes, 40u);
    ASSERT_EQ(h.Blocks.size(), 2u);
    EXPECT_EQ(h.Blocks[1].Offset, 30u);

    // Frame 2's blocks: the ECG bytes at the frame's start, the ignored block after them.
    auto ecg = formats::AtsfBlockBytes(file, h, 2, 0);
    // Frame 2 starts at data byte 2 * 100 = 200, and the second block 30 bytes later at 230. Both
    // are below 256, so the pattern gives the positions directly.
    ASSERT_EQ(ecg.size(), 30u);
    EXPECT_EQ(ecg[0], 200);
    auto ignored = formats::AtsfBlockBytes(file, h, 2, 1);
    ASSERT_EQ(ignored.size(), 10u);
    EXPECT_EQ(ignored[0], 230);
    EXPECT_TRUE(formats::AtsfBlockBytes(file, h, 2, 2).empty());
    // The tenth frame (index 9) still fits by its used bytes; beyond it nothing does.
    EXPECT_TRUE(formats::AtsfFrameFits(file, h, 9));
    // Frame 9 needs bytes 900 to 939 of the 1000, while frame 10 would start at 1000, right at the
    // end. The fit depends on the data and not on h.Frames, which is 9 here and so would end at
    // index 8.
    EXPECT_FALSE(formats::AtsfFrameFits(file, h, 10));
    EXPECT_FALSE(formats::AtsfFrameFits(file, h, -1));
    // At 100 bytes a frame the start of frame 2^60 does not fit in 64 bits, so a plain product
    // would overflow. The frame has to be refused all the same.
    EXPECT_FALSE(formats::AtsfFrameFits(file, h, std::int64_t { 1 } << 60));
    EXPECT_TRUE(formats::AtsfBlockBytes(file, h, 10, 0).empty());
}

TEST(Atsf, RatesAxesAndChannelsFollowTheDescriptors)
{
    formats::TAtsfHeader h;
    // The data would give 1000 / 200 - 1 = 4 frames, so the 5 expected below shows that a stored
    // count other than 0 is taken as it is. The ECG subtypes 1 and 2 are not added up: the header
    // reports 2 channels, not 3.
    auto file = makeAtsf(5, 200, { { 0xAA, 1, 30 }, { 0x56, 0, 15 }, { 0xAA, 2, 60 } }, 1000);
    ASSERT_EQ(formats::ReadAtsfHeader(file, h), formats::AtsfOk);
    EXPECT_EQ(h.EcgChannels, 2);
    EXPECT_EQ(h.EcgRate, 300); // the later ECG block's rate
    EXPECT_EQ(h.AccelAxes, 3);
    EXPECT_EQ(h.Frames, 5);
    // Type 0x55 stands for two axes and 0x56 for three. The same header object is read into again,
    // so the 3 left from the first file must be overwritten.
    file = makeAtsf(5, 200, { { 0xAA, 2, 30 }, { 0x55, 0, 10 } }, 1000);
    ASSERT_EQ(formats::ReadAtsfHeader(file, h), formats::AtsfOk);
    EXPECT_EQ(h.AccelAxes, 2);
}

TEST(Atsf, DamagedOrLyingFilesAreRefused)
{
    // Offset and field name where the file is at fault; no field for a header that reads.
    struct Case
    {
        const char* Name;
        std::vector<std::uint8_t> File;
        int Result;
        std::size_t Offset = 0;
        const char* Field = nullptr;
    };
    // The offsets point at the faulty bytes: the second descriptor's type is at 128 + 32 = 160,
    // the first one's subtype at 128 + 1 = 129. Blocks of 60 and 41 bytes need 101, one more than
    // the frame has. With 150 data bytes the count becomes 150 / 100 - 1 = 0, which is reported as
    // no frames and not as a damaged file.
    std::vector<Case> cases = {
        { "short", std::vector<std::uint8_t>(127, 0), formats::AtsfInvalid, 0, "header" },
        { "signature", makeAtsf(5, 100, { { 0xAA, 1, 30 } }, 600, "ATSX"), formats::AtsfInvalid, 0, "signature" },
        { "frame size 0", makeAtsf(5, 0, { { 0xAA, 1, 30 } }, 600), formats::AtsfInvalid, 12, "frame size" },
        { "no descriptors", makeAtsf(5, 100, {}, 600), formats::AtsfInvalid, 7, "descriptor count" },
        { "descriptors past the end", makeAtsf(5, 100, { { 0xAA, 1, 30 }, { 0x11, 0, 1 } }, 0), formats::AtsfInvalid,
            128, "descriptors" },
        { "type 0x12", makeAtsf(5, 100, { { 0xAA, 1, 30 }, { 0x12, 0, 10 } }, 600), formats::AtsfInvalid, 160,
            "block type" },
        { "ECG subtype 3", makeAtsf(5, 100, { { 0xAA, 3, 30 } }, 600), formats::AtsfInvalid, 129, "block subtype" },
        { "no ECG", makeAtsf(5, 100, { { 0x56, 0, 30 } }, 600), formats::AtsfInvalid, 128, "descriptors" },
        { "blocks beyond the frame", makeAtsf(5, 100, { { 0xAA, 1, 60 }, { 0x55, 0, 41 } }, 600),
            formats::AtsfInvalid, 12, "frame size" },
        { "negative frames", makeAtsf(0x80000000u, 100, { { 0xAA, 1, 30 } }, 600), formats::AtsfNoFrames },
        { "too little for a frame", makeAtsf(0, 100, { { 0xAA, 1, 30 } }, 150), formats::AtsfNoFrames },
    };
    // A frame size of 0 with a frame count of 0 gives no frames, but the frame size is checked first.
    cases.push_back(
        { "frame size and count 0", makeAtsf(0, 0, { { 0xAA, 1, 30 } }, 600), formats::AtsfInvalid, 12, "frame size" });
    // Both overloads must agree on the result. The fault object is new for each case, so an error
    // left from an earlier case cannot pass for this one.
    for (const Case& c : cases) {
        formats::TAtsfHeader h;
        EXPECT_EQ(formats::ReadAtsfHeader(c.File, h), c.Result) << c.Name;
        core::ByteFault fault;
        EXPECT_EQ(formats::ReadAtsfHeader(c.File, h, fault), c.Result) << c.Name;
        EXPECT_EQ(fault.code != core::ByteError::None, c.Field != nullptr) << c.Name;
        if (c.Field != nullptr) {
            EXPECT_EQ(fault.offset, c.Offset) << c.Name;
            EXPECT_EQ(fault.field, c.Field) << c.Name;
        }
    }

    // A frame count larger than the data: the header reads, the missing frames are not reached.
    const auto file = makeAtsf(1000, 100, { { 0xAA, 1, 30 } }, 550);
    formats::TAtsfHeader h;
    ASSERT_EQ(formats::ReadAtsfHeader(file, h), formats::AtsfOk);
    EXPECT_EQ(h.Frames, 1000);
    EXPECT_TRUE(formats::AtsfFrameFits(file, h, 5)); // 500 + 30 <= 550
    EXPECT_FALSE(formats::AtsfFrameFits(file, h, 6));
    EXPECT_TRUE(formats::AtsfBlockBytes(file, h, 999, 0).empty());

    // Every cut of a good file either reads or fails; frames never reach outside.
    const auto good = makeAtsf(0, 100, { { 0xAA, 1, 30 }, { 0x56, 0, 20 } }, 1000);
    // The full length is included, so the loop also covers the whole file. A cut in the data
    // lowers the derived frame count, for example to 300 / 100 - 1 = 2 when 300 data bytes are
    // left.
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        if (formats::ReadAtsfHeader(part, h) != formats::AtsfOk)
            continue;
        // Runs two frames past the count, because a frame outside the count can still fit in the
        // data and an index beyond that must give an empty block.
        for (std::int64_t f = 0; f < h.Frames + 2; ++f)
            for (std::size_t b = 0; b < h.Blocks.size(); ++b) {
                auto bytes = formats::AtsfBlockBytes(part, h, f, b);
                if (!bytes.empty()) {
                    ASSERT_LE(bytes.data() + bytes.size(), part.data() + part.size());
                }
            }
    }
}

} // namespace
