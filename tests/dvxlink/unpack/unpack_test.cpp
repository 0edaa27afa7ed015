#include "dvxlink/unpack/unpack.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/signal/realtimefilter.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "formats/studyfileprefix.h"
#include "dvxlink/scratch.h"
#include "dvxlink/support/studyfiles.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

// The first-generation driver's options: every channel inverted into the unsigned range.
TUnpackOptions driverOptions()
{
    TUnpackOptions o;
    o.InvertAll = 1;
    o.UnsignedOutput = 1;
    return o;
}

struct UnpackFixture : ::testing::Test
{
    std::filesystem::path folder = ScratchFolder();
    std::filesystem::path pak = folder / "study.pak";
    std::filesystem::path ecg = folder / "study.ecg";

    void SetUp() override
    {
        Config().Reset();
        Config().SetClipTailEcg(false);
    }
    void TearDown() override { Config().Reset(); }

    bool unpack(const std::vector<std::uint8_t>& bytes, TUnpackOptions options = driverOptions(), TUnpack* with = nullptr)
    {
        WriteBytes(pak, bytes);
        TUnpack plain;
        TUnpack& u = with ? *with : plain;
        u.Options = options;
        return u.Unpack(pak.string(), "");
    }

    // What the driver's options make of a source sample of 12 bits.
    static int expected12(int v) { return 4095 - v; }
};

} // namespace

TEST_F(UnpackFixture, ACleanContainerGivesTheRecordedSamplesAndTheRewrittenPrefix)
{
    const Frames frames = SyntheticFrames(33 * 120, 3, 1, 12);
    const TMemoryImage memory = BuildMemory(frames, 12);
    ASSERT_GT(memory.Blocks.size(), 10u);
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory)));
    const TStudySignal out = ReadStudySignal(ecg);
    ASSERT_EQ(out.Channels, 3);
    EXPECT_EQ(out.Prefix.Text(formats::prefixfield::LeadsText), "Отведений-2,разрядов-12");
    EXPECT_EQ(out.Prefix.RawText(formats::prefixfield::Rate), " 250");
    ASSERT_EQ(out.Frames.size(), frames.size());
    for (std::size_t t = 0; t < frames.size(); ++t) {
        ASSERT_EQ(out.Frames[t][0], expected12(frames[t][0])) << t;
        ASSERT_EQ(out.Frames[t][1], expected12(frames[t][1])) << t;
        ASSERT_EQ(out.Frames[t][2], frames[t][2]) << t; // the pacemaker channel is not inverted
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "study.log"));
}

TEST_F(UnpackFixture, DroppedBlocksBecomeFillerThatKeepsRealTime)
{
    const Frames frames = SyntheticFrames(33 * 200, 3, 1, 12);
    TMemoryImage memory = BuildMemory(frames, 12);
    // Three bad blocks in the middle, and a block whose stamp lies beyond the next good one.
    for (std::size_t b : { 20u, 21u, 22u })
        memory.Blocks[b][100] ^= 0xFF;
    SetStamp(memory.Blocks[30], 0x7FFFFFFF);
    Reseal(memory.Blocks[30]);
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory)));
    const TStudySignal out = ReadStudySignal(ecg);
    // Every frame keeps its time: the lost stretches are filler, the rest as recorded.
    ASSERT_EQ(out.Frames.size(), frames.size());
    int filler = 0;
    for (std::size_t t = 0; t < frames.size(); ++t) {
        if (out.Frames[t][0] == 2048 && out.Frames[t][2] == 0 && out.Frames[t][1] == 2048) {
            ++filler;
            continue;
        }
        ASSERT_EQ(out.Frames[t][0], expected12(frames[t][0])) << t;
    }
    EXPECT_GT(filler, 4 * 33);
}

TEST_F(UnpackFixture, StampsDecideWhichBlocksCount)
{
    const Frames frames = SyntheticFrames(33 * 60, 3, 1, 12);
    // Block 0 must carry the first stamp: without it the signal starts with filler. A later block
    // stamped before the start fits nowhere and is dropped like a bad one. Either way the next
    // block tells the time again: the dropped block's frames are filler, the rest in place.
    struct Case
    {
        std::size_t block;
        std::uint32_t stamp;
    };
    for (const Case c : { Case { 0, 5 }, Case { 1, 0 } }) {
        SCOPED_TRACE(c.block);
        TMemoryImage memory = BuildMemory(frames, 12);
        const std::size_t from = TMemoryBlockView { memory.Blocks[c.block].data() }.Stamp() - 2;
        const std::size_t to = TMemoryBlockView { memory.Blocks[c.block + 1].data() }.Stamp() - 2;
        SetStamp(memory.Blocks[c.block], c.stamp);
        Reseal(memory.Blocks[c.block]);
        ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory)));
        const TStudySignal out = ReadStudySignal(ecg);
        ASSERT_EQ(out.Frames.size(), frames.size());
        EXPECT_EQ(out.Frames[from][0], 2048);
        EXPECT_EQ(out.Frames[to - 1][0], 2048);
        EXPECT_EQ(out.Frames[to][0], expected12(frames[to][0]));
        EXPECT_EQ(out.Frames.back()[0], expected12(frames.back()[0]));
    }
    {
        // A stamp below the frames written cuts the overlap off: the block is taken as it says.
        TMemoryImage memory = BuildMemory(frames, 12);
        const TMemoryBlockView v5 { memory.Blocks[5].data() };
        const TMemoryBlockView v6 { memory.Blocks[6].data() };
        // Make block 6 repeat block 5's time: its stamp is lowered by the frames between them.
        const std::uint32_t back = v6.Stamp() - v5.Stamp();
        ShiftStamps(memory.Blocks, 6, -static_cast<std::int64_t>(back));
        ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory)));
        EXPECT_EQ(ReadStudySignal(ecg).Frames.size(), frames.size() - back);
    }
}

TEST_F(UnpackFixture, InvalidWidthsEndTheirBlockAndBadGeometryIsRefused)
{
    const Frames frames = SyntheticFrames(33 * 60, 3, 1, 12);
    for (const int width : { 1, 14 }) {
        TMemoryImage memory = BuildMemory(frames, 12);
        // The first record of block 3 gets a width outside 2..13 in its first channel.
        const int first = memory.Blocks[3][516];
        memory.Blocks[3][first] = static_cast<std::uint8_t>((memory.Blocks[3][first] & 0x0F) | width << 4);
        Reseal(memory.Blocks[3]);
        ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory)));
        const TStudySignal out = ReadStudySignal(ecg);
        // The block's records are lost and come back as filler when block 4 tells the time.
        ASSERT_EQ(out.Frames.size(), frames.size()) << width;
    }

    struct Case
    {
        int channels, aux, bits;
    };
    for (const Case c : { Case { 3, 1, 1 }, Case { 3, 1, 17 }, Case { 2, 2, 12 }, Case { 600, 0, 12 }, Case { 0, 0, 12 } }) {
        std::filesystem::remove(ecg);
        EXPECT_FALSE(unpack(BuildPak(PakPrefix(250, c.channels, c.aux, c.bits), BuildMemory(frames, 12))))
            << c.channels << " " << c.aux << " " << c.bits;
        EXPECT_FALSE(std::filesystem::exists(ecg));
    }
    // Too short to be a container.
    EXPECT_FALSE(unpack(std::vector<std::uint8_t>(6145, 0)));
    EXPECT_FALSE(std::filesystem::exists(ecg));
}

TEST_F(UnpackFixture, CounterGapsWithinWhatTheMemoryHoldsBecomeFillerAndALongerOneEndsTheSignal)
{
    const Frames frames = SyntheticFrames(33 * 60, 3, 1, 12);
    struct Case
    {
        std::int64_t gap; // frames the counter skips at block 8
        bool pauseAtStop; // a recording pause entry at the very frame where recording stopped
        bool ends;
    };
    // Ten seconds fit the records a few dozen blocks can hold; twenty minutes are far past them,
    // unless the gap starts at a pause entry: then the counter ran on through the pause.
    const std::int64_t twentyMinutes = 250 * 1200;
    for (const Case c : { Case { 2500, false, false }, Case { 2500, true, false }, Case { twentyMinutes, false, true },
             Case { twentyMinutes, true, false } }) {
        SCOPED_TRACE(::testing::Message() << c.gap << " " << c.pauseAtStop);
        TMemoryImage memory = BuildMemory(frames, 12);
        // The frames begun before block 8.
        const std::int64_t stop = TMemoryBlockView { memory.Blocks[8].data() }.Stamp() - 2;
        ShiftStamps(memory.Blocks, 8, c.gap);
        TUnpackOptions options = driverOptions();
        if (c.pauseAtStop) {
            options.PauseCount = 1;
            options.PauseAt[0] = static_cast<int>(stop);
            options.PauseLength[0] = 250 * 60;
        }
        ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), memory), options));
        const TStudySignal out = ReadStudySignal(ecg);
        if (c.ends) {
            // The signal before the gap is kept whole; nothing is invented after it.
            ASSERT_EQ(out.Frames.size(), static_cast<std::size_t>(stop));
            EXPECT_EQ(out.Frames.back()[0], expected12(frames[static_cast<std::size_t>(stop) - 1][0]));
            continue;
        }
        ASSERT_EQ(out.Frames.size(), frames.size() + static_cast<std::size_t>(c.gap));
        for (std::size_t t = 0; t < out.Frames.size(); ++t) {
            const auto at = static_cast<std::int64_t>(t);
            if (at < stop)
                ASSERT_EQ(out.Frames[t][0], expected12(frames[t][0])) << t;
            else if (at < stop + c.gap)
                ASSERT_EQ(out.Frames[t], (std::vector<int> { 2048, 2048, 0 })) << t;
            else
                ASSERT_EQ(out.Frames[t][1], expected12(frames[t - static_cast<std::size_t>(c.gap)][1])) << t;
        }
    }
}

TEST_F(UnpackFixture, RecordingPausesUpToAWeekInAllBecomeFillerAndTheOneGoingPastEndsTheSignal)
{
    // The week's bound is tried at one frame a second, to keep its filler small. A pause is the
    // recorder's clock's word, not its counter's: the memory's size does not bound it.
    const Frames frames = SyntheticFrames(33 * 60, 3, 1, 12);
    const std::int64_t week = 7 * 86400;
    const std::int64_t fourDays = 4 * 86400;
    struct Case
    {
        std::vector<std::int64_t> lengths; // the pauses, at blocks 3 and 6
        std::int64_t filled; // the filler written
        bool ends; // the last pause ends the signal
    };
    for (const Case& c : { Case { { week }, week, false }, Case { { week + 1 }, 0, true },
             Case { { fourDays, fourDays }, fourDays, true } }) {
        SCOPED_TRACE(::testing::Message() << c.lengths.front() << " x" << c.lengths.size());
        TMemoryImage memory = BuildMemory(frames, 12);
        TUnpackOptions options = driverOptions();
        std::int64_t lastStop = 0;
        for (std::size_t k = 0; k < c.lengths.size(); ++k) {
            const std::size_t block = 3 * (k + 1);
            // The counter steps two frames over the pause's position.
            lastStop = TMemoryBlockView { memory.Blocks[block].data() }.Stamp() - 2;
            ShiftStamps(memory.Blocks, block, 2);
            options.PauseAt[k] = static_cast<int>(lastStop + 1);
            options.PauseLength[k] = static_cast<int>(c.lengths[k]);
            options.PauseCount = static_cast<int>(k + 1);
        }
        ASSERT_TRUE(unpack(BuildPak(PakPrefix(1, 3, 1, 12), memory), options));
        const auto frameCount = (std::filesystem::file_size(ecg) - 1024) / 6;
        // Each pause taken stands for the two frames the counter stepped over it.
        const auto taken = static_cast<std::int64_t>(c.lengths.size()) - 1;
        if (c.ends)
            EXPECT_EQ(frameCount, static_cast<std::uint64_t>(lastStop - 2 * taken + c.filled));
        else
            EXPECT_EQ(frameCount, frames.size() + static_cast<std::uint64_t>(c.filled));
    }
}

TEST_F(UnpackFixture, AFailedUnpackNeverReportsItsEnd)
{
    static std::vector<int> calls;
    calls.clear();
    TUnpackOptions options = driverOptions();
    options.Progress = [](int kind, int percent) {
        calls.push_back(kind * 1000 + percent);
        return true;
    };
    // The signal cannot take its name: a folder stands there.
    std::filesystem::create_directories(ecg / "held");
    EXPECT_FALSE(
        unpack(BuildPak(PakPrefix(250, 3, 1, 12), BuildMemory(SyntheticFrames(33 * 60, 3, 1, 12), 12)), options));
    EXPECT_EQ(calls, (std::vector<int> { 5000 }));
}

TEST_F(UnpackFixture, MergedPacemakerChannelsAndTwelveLeads)
{
    const Frames frames = SyntheticFrames(33 * 30, 4, 2, 12);
    TUnpackOptions options = driverOptions();
    options.MergePace = 1;
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 4, 2, 12), BuildMemory(frames, 12)), options));
    TStudySignal out = ReadStudySignal(ecg);
    ASSERT_EQ(out.Channels, 3);
    EXPECT_EQ(out.Prefix.DigitsNumber(formats::prefixfield::AuxChannels), 1);
    EXPECT_EQ(out.Prefix.Text(formats::prefixfield::LeadsText), "Отведений-2,разрядов-12");
    for (std::size_t t = 0; t < frames.size(); ++t)
        ASSERT_EQ(out.Frames[t][2], std::max(frames[t][2], frames[t][3])) << t;

    const Frames twelve = SyntheticFrames(33 * 10, 12, 0, 10);
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(500, 12, 0, 10), BuildMemory(twelve, 10)), driverOptions()));
    out = ReadStudySignal(ecg);
    EXPECT_EQ(out.Prefix.Text(formats::prefixfield::LeadsText), "Отведений12,разрядов-10");
    ASSERT_EQ(out.Frames.size(), twelve.size());
    EXPECT_EQ(out.Frames[5][11], 1023 - twelve[5][11]);
}

TEST_F(UnpackFixture, TheTailIsClippedOnlyFromRecordingsLongerThanAMinute)
{
    Config().SetClipTailEcg(true);
    const Frames shortOne = SyntheticFrames(33 * 228, 1, 0, 12); // about 30 s
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 1, 0, 12), BuildMemory(shortOne, 12))));
    EXPECT_EQ(ReadStudySignal(ecg).Frames.size(), shortOne.size());
    const Frames longOne = SyntheticFrames(33 * 910, 1, 0, 12); // about 2 min
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 1, 0, 12), BuildMemory(longOne, 12))));
    EXPECT_EQ(ReadStudySignal(ecg).Frames.size(), longOne.size() - 5 * 250);
}

TEST_F(UnpackFixture, StoppingAtBlockThousandKeepsTheBlocksBefore)
{
    const Frames frames = SyntheticFrames(33 * 25000, 1, 0, 12);
    const TMemoryImage memory = BuildMemory(frames, 12);
    ASSERT_GT(memory.Blocks.size(), 1000u);
    static std::vector<int> calls;
    calls.clear();
    TUnpackOptions options = driverOptions();
    options.Progress = [](int kind, int percent) {
        calls.push_back(kind * 1000 + percent);
        return percent == 0;
    };
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 1, 0, 12), memory), options));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), 5000);
    EXPECT_EQ(calls.back(), 5100);
    // Blocks 0..999 give the records begun before block 1000, the one running into it included.
    const std::uint32_t stamp1000 = TMemoryBlockView { memory.Blocks[1000].data() }.Stamp();
    const auto written = ReadStudySignal(ecg).Frames.size();
    EXPECT_EQ(written, stamp1000 - 2);
}

namespace {

// Hands out the good copy of each block when the unpacker reads it again.
struct ReReadingDriver
{
    const TMemoryImage* good = nullptr;
    std::vector<std::uint32_t> asked;
    void ReadBlock(std::uint32_t block, void* buffer)
    {
        asked.push_back(block);
        std::memcpy(buffer, good->Blocks.at(block).data(), PakBlockSize);
    }
};

} // namespace

TEST_F(UnpackFixture, BadBlocksAreReadAgainUnlessTheDownloadListedThem)
{
    const Frames frames = SyntheticFrames(33 * 100, 3, 1, 12);
    const TMemoryImage good = BuildMemory(frames, 12);
    TMemoryImage damaged = good;
    damaged.Blocks[4][10] ^= 1;
    damaged.Blocks[7][10] ^= 1;
    TBadBlockTable table;
    table.Add(1, 1 << 7); // block 7 stayed bad in the download's own retries
    ReReadingDriver driver;
    driver.good = &good;
    TUnpackOptions options = driverOptions();
    options.ReRead = [&driver](std::uint32_t block, std::uint8_t* bytes) { driver.ReadBlock(block, bytes); };
    TUnpack u;
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), damaged, table), options, &u));
    EXPECT_EQ(driver.asked, (std::vector<std::uint32_t> { 4 }));
    EXPECT_EQ(u.ReReads(), 1);
    // The repaired block is in the container now.
    const auto pakBytes = ReadBytes(pak);
    EXPECT_TRUE(TMemoryBlockView { pakBytes.data() + PakBlocksOffset + 4 * PakBlockSize }.Good());

    // No more re-reads than the setting allows.
    Config().SetMaxFailBlocks(0);
    driver.asked.clear();
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), damaged, table), options));
    EXPECT_TRUE(driver.asked.empty());
}

TEST_F(UnpackFixture, LaterRecordersSkipTheirFirstRecordAndUseSignedStarts)
{
    Frames frames = SyntheticFrames(33 * 40, 2, 0, 12);
    for (auto& f : frames)
        for (int& v : f)
            v -= 2048; // signed values around zero
    const TMemoryImage memory = BuildMemory(frames, 12, -30, true);
    TUnpack12 u;
    TUnpackOptions options;
    options.HighpassCutoff = 0;
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 2, 0, 12), memory), options, &u));
    const TStudySignal out = ReadStudySignal(ecg);
    ASSERT_EQ(out.Frames.size(), frames.size() - 33);
    for (std::size_t t = 33; t < frames.size(); ++t)
        ASSERT_EQ(static_cast<std::int16_t>(out.Frames[t - 33][1]), frames[t][1]) << t;
}

TEST_F(UnpackFixture, TheDebugLogListsTheBlocks)
{
    Config().SetDebugMode(true);
    const TMemoryImage memory = BuildMemory(SyntheticFrames(33 * 20, 1, 0, 12), 12);
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 1, 0, 12), memory)));
    const auto log = ReadBytes(folder / "study.log");
    ASSERT_EQ(log.size(), 13 + 151 + 512 + 4098 + 5 * memory.Blocks.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(log.data())), "QOR Log File");
    EXPECT_EQ(log[13 + 151 + 512 + 4098], 0); // the first block's tag, then its stamp 2
    EXPECT_EQ(log[13 + 151 + 512 + 4098 + 1], 2);
}

TEST_F(UnpackFixture, TheRealTimeFilterRunsOnTheLeadsAndThePacemakerChannelWaitsForIt)
{
    const Frames frames = SyntheticFrames(33 * 100, 3, 1, 12);
    TUnpackOptions options = driverOptions();
    options.FilterStage1 = 1;
    ASSERT_TRUE(unpack(BuildPak(PakPrefix(250, 3, 1, 12), BuildMemory(frames, 12)), options));
    const TStudySignal out = ReadStudySignal(ecg);
    ASSERT_EQ(out.Frames.size(), frames.size());
    RealTimeFilter notch[2];
    for (RealTimeFilter& f : notch) {
        f.SetRate(250);
        f.Mode = 1;
    }
    const int delay = notch[0].Delay();
    for (std::size_t t = 0; t < frames.size(); ++t) {
        ASSERT_EQ(out.Frames[t][0], 4095 - notch[0].Apply(frames[t][0])) << t;
        ASSERT_EQ(out.Frames[t][1], 4095 - notch[1].Apply(frames[t][1])) << t;
        ASSERT_EQ(out.Frames[t][2], t < static_cast<std::size_t>(delay) ? 0 : frames[t - delay][2]) << t;
    }
}
