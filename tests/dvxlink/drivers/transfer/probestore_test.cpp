/*
 * Checks the buffer that collects raw probe bytes and cuts checked frames out of them. Bytes go in
 * through Append in pieces of any size, and TakeAnyFrame or TakeFrame remove frames from the
 * front, so Length shows what is still waiting. Frames are built here with valid sums and then
 * damaged or split to show what is skipped and what is kept.
 */
#include "dvxlink/drivers/transfer/probestore.h"

#include <vector>

#include <gtest/gtest.h>

using namespace DVX;

namespace {

// Layout: start byte, 0x11, the values low byte first, then the sum of all earlier bytes modulo
// 256. That makes 2n + 3 bytes, so four values take 11 and five take 13.
std::vector<std::uint8_t> frame(std::uint8_t start, std::vector<std::int16_t> values)
{
    std::vector<std::uint8_t> f { start, 0x11 };
    for (const std::int16_t v : values) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    std::uint8_t sum = 0;
    for (const std::uint8_t b : f)
        sum = static_cast<std::uint8_t>(sum + b);
    f.push_back(sum);
    return f;
}

} // namespace

TEST(ProbeStore, KeepsTheNewest64KiB)
{
    TProbeStore store;
    std::vector<std::uint8_t> bytes(66000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    store.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(store.Length(), 65536);
    EXPECT_TRUE(store.Overflow());
    // The oldest 66000 - 65536 = 464 bytes are dropped, so the store now begins at input byte 464.
    // Appending in two parts below must give the same result.
    EXPECT_EQ(store.Data()[0], bytes[66000 - 65536]);
    EXPECT_EQ(store.Data()[65535], bytes.back());

    store.Reset();
    store.Append(bytes.data(), 40000);
    EXPECT_FALSE(store.Overflow());
    store.Append(bytes.data() + 40000, 26000);
    EXPECT_TRUE(store.Overflow());
    EXPECT_EQ(store.Length(), 65536);
    EXPECT_EQ(store.Data()[65535], bytes.back());
    EXPECT_EQ(store.Data()[0], bytes[66000 - 65536]);
}

TEST(ProbeStore, FramesAreCutInOrderAndDamagedOnesSkipped)
{
    TProbeStore store;
    std::vector<std::uint8_t> bytes { 0x00, 0x42 }; // stray bytes
    auto bad = frame(0xFE, { 1, 2, 3, 4 });
    // Changes only the sum, so the frame has the right start and length and is rejected by its
    // check alone.
    bad.back() ^= 1;
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const auto bp = frame(0xFE, { 10, -20, 30, 40 });
    bytes.insert(bytes.end(), bp.begin(), bp.end());
    const auto ecg = frame(0xFA, { 1, 2, 3, 4, 5 });
    bytes.insert(bytes.end(), ecg.begin(), ecg.end());
    const auto both = frame(0xFB, { 7, 6, 5, 4, 3, 2, 1 });
    bytes.insert(bytes.end(), both.begin(), both.end());
    const auto motion = frame(0xFC, { -1, -2, -3, -4, -5, -6 });
    bytes.insert(bytes.end(), motion.begin(), motion.end());
    store.Append(bytes.data(), static_cast<unsigned>(bytes.size()));

    std::int16_t v[TProbeStore::MaxFrameValues] = {};
    std::uint8_t kind = 99;
    // The kind follows from the start byte: 0xFE gives 2, 0xFA gives 0, 0xFB gives 1 and 0xFC
    // gives 3.
    ASSERT_TRUE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(v[1], -20);
    ASSERT_TRUE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(v[4], 5);
    ASSERT_TRUE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(v[6], 1);
    ASSERT_TRUE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(v[5], -6);
    EXPECT_FALSE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(store.Length(), 0);

    // The 0xFE reader: the bytes before a valid frame go with it.
    store.Append(bad.data(), static_cast<unsigned>(bad.size()));
    store.Append(bp.data(), static_cast<unsigned>(bp.size()));
    ASSERT_TRUE(store.TakeFrame(v));
    EXPECT_EQ(v[3], 40);
    EXPECT_EQ(store.Length(), 0);
    store.Append(bad.data(), static_cast<unsigned>(bad.size()));
    EXPECT_FALSE(store.TakeFrame(v));
    // With no valid frame, only the failed start byte is dropped; the other 10 of the 11 stay, as
    // they might contain a later start.
    EXPECT_EQ(store.Length(), 10);
}

TEST(ProbeStore, AnIncompleteFrameWaitsForTheRest)
{
    TProbeStore store;
    const auto ecg = frame(0xFA, { 100, 200, 300, 400, 500 });
    // Eight of 13 bytes: a short frame is no damaged one, so nothing may be discarded until the
    // other five arrive.
    store.Append(ecg.data(), 8);
    std::int16_t v[TProbeStore::MaxFrameValues] = {};
    std::uint8_t kind = 0;
    EXPECT_FALSE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(store.Length(), 8);
    EXPECT_FALSE(store.FrameFits(0));
    store.Append(ecg.data() + 8, 5);
    EXPECT_TRUE(store.FrameFits(2));
    ASSERT_TRUE(store.TakeAnyFrame(v, &kind));
    EXPECT_EQ(v[4], 500);
}
