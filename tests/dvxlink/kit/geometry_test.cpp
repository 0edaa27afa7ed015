/*
 * Checks how a recorder's raw desktop record is turned into channel counts, sample rates,
 * segments, block layouts and recorded lengths. The Desktop builder writes single fields at their
 * byte offsets, so each test names just the settings that matter to it. The results build on each
 * other: mode bits and capability sets give the channel counts, these select a block layout, and
 * the layout with the segment's block count gives the number of samples.
 */
#include "dvxlink/kit/geometry.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/optionword.h"

using namespace DVX;

namespace {

constexpr std::uint64_t bit(int n)
{
    return std::uint64_t { 1 } << n;
}

// Builder whose setters return the object itself, so calls can be chained and end in .d. The tests
// that keep a record copy .d into a variable, because the temporary builder is gone after the
// statement.
struct Desktop
{
    TRecorderDesktop d;

    Desktop& hw(std::uint8_t code)
    {
        d.Bytes[0] = code;
        return *this;
    }
    // Both bytes are written on each call, so leaving out the second argument clears byte 18.
    Desktop& modes(std::uint8_t byte17, std::uint8_t byte18 = 0)
    {
        d.Bytes[17] = byte17;
        d.Bytes[18] = byte18;
        return *this;
    }
    Desktop& set(int which, std::uint64_t value)
    {
        // The three capability sets are 8 bytes each, lowest byte first, at 154, 162 and 170. For
        // example, set(1, bit(13)) is 0x2000 and puts 0x20 into byte 155.
        const std::size_t at = which == 1 ? 154 : which == 2 ? 162 : 170;
        for (int i = 0; i < 8; ++i)
            d.Bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
    Desktop& segment(int index, std::uint16_t number, std::uint32_t blocks)
    {
        // One of bits 0-4 has to be set here for the record to count as holding a study.
        d.Bytes[107] = 0x10;
        // Entries are 16 bytes long from offset 256, so entry 2 starts at 288. The number is in
        // bytes 8-9, the block count in bytes 10-13, lowest byte first.
        auto* e = d.Bytes.data() + 256 + 16 * index;
        e[8] = static_cast<std::uint8_t>(number);
        e[9] = static_cast<std::uint8_t>(number >> 8);
        for (int i = 0; i < 4; ++i)
            e[10 + i] = static_cast<std::uint8_t>(blocks >> (8 * i));
        // The number is stored a second time. An entry whose two copies differ is not treated as
        // in use.
        e[14] = e[8];
        e[15] = e[9];
        return *this;
    }
};

// Bits of byte 17, the first argument of modes().
constexpr std::uint8_t Ecg = 0x80, Pace = 0x40, ThreeChannels = 0x20;

// Turns a found layout into its row number, or -1 for none. This works because the finders return
// pointers into the table itself and not to copies.
std::ptrdiff_t layoutIndex(const TBlockLayout* layout)
{
    return layout ? layout - BlockLayouts().data() : -1;
}

} // namespace

TEST(Geometry, LayoutTableAnswersItsOwnColumns)
{
    // A coded row holds (504 - start bytes) / (2 x channels) + 1 samples, rounded down before the
    // 1 is added. Row 3 with three channels gives (504 - 9) / 6 + 1 = 83. Raw rows 14-17 have no
    // start values, so row 14 gives 504 / 6 = 84.
    const int samples[] = { 0, 251, 125, 83, 31, 125, 83, 62, 62, 50, 41, 27, 24, 22, 84, 31, 42, 22 };
    // In the coded rows each ECG channel takes 3 start bytes and each pace channel 2. Row 11 has
    // eight ECG channels and one pace channel: 24 + 2 = 26.
    const int starts[] = { 0, 3, 6, 9, 24, 5, 8, 10, 11, 13, 15, 26, 28, 30, 0, 0, 0, 0 };
    ASSERT_EQ(BlockLayouts().size(), 18u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(BlockLayouts()[i].SamplesPerBlock(), samples[i]) << i;
        EXPECT_EQ(BlockLayouts()[i].StartValueBytes(), starts[i]) << i;
    }
    // Channels count from 0 with the pace channels last, so in this row 8 is the pace channel and
    // 7 the last ECG channel.
    EXPECT_TRUE(BlockLayouts()[11].IsPaceChannel(8));
    EXPECT_FALSE(BlockLayouts()[11].IsPaceChannel(7));
}

TEST(Geometry, LayoutsFoundByChannelCounts)
{
    // The arguments are ECG channels, pace channels and raw mode. A combination without a row
    // gives null, as the raw layout without channels does here.
    EXPECT_EQ(layoutIndex(FindBlockLayout(0, 0, 0)), 0);
    EXPECT_EQ(layoutIndex(FindBlockLayout(0, 0, 1)), -1);
    EXPECT_EQ(layoutIndex(FindBlockLayout(2, 2, 1)), 16); // counted as 3 + 3 in raw mode
    EXPECT_EQ(layoutIndex(FindBlockLayout(2, 2, 0)), 7);
    EXPECT_EQ(layoutIndex(FindBlockLayout(3, 1, 0)), 8);
    EXPECT_EQ(layoutIndex(FindBlockLayout(3, 2, 0)), 9);
    EXPECT_EQ(layoutIndex(FindBlockLayout(3, 3, 0)), 10);
    EXPECT_EQ(layoutIndex(FindBlockLayout(8, 3, 1)), 17);
    EXPECT_EQ(layoutIndex(FindBlockLayout(4, 0, 0)), -1);

    // ECG off: no channels; the coded layout 0 only.
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Pace).d), 0);
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().modes(Pace).d), 0);
    EXPECT_EQ(layoutIndex(RecorderBlockLayout(Desktop().modes(0).d)), 0);
    EXPECT_EQ(layoutIndex(RecorderBlockLayout(Desktop().modes(0).set(1, bit(13)).d)), -1);
}

TEST(Geometry, ChannelCountsOfTheSetUp)
{
    // Two channels are the basis. Capability set 1 bit 22 or the three-channel mode makes them
    // three, and 0x04 in byte 18 makes them eight. With both modes set, three channels win and the
    // recording is a reduced 12-lead one.
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Ecg).d), 2);
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Ecg).set(1, bit(22)).d), 3);
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Ecg | ThreeChannels).d), 3);
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Ecg, 0x04).d), 8);
    EXPECT_EQ(RecorderEcgChannelCount(Desktop().modes(Ecg | ThreeChannels, 0x04).d), 3);
    EXPECT_TRUE(RecorderIsReduced12Lead(Desktop().modes(Ecg | ThreeChannels, 0x04).d));
    EXPECT_TRUE(RecorderIsEasi(Desktop().modes(Ecg).set(1, bit(22)).d));
    EXPECT_FALSE(RecorderIsEasi(Desktop().modes(Ecg, 0x04).set(1, bit(22)).d));

    // A pace request on a two-channel recorder with capability set 1 bit 0 gets two, not three.
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().modes(Ecg | Pace).set(1, bit(0)).d), 2);
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().modes(Ecg | Pace | ThreeChannels).set(1, bit(0)).d), 3);
    // Without a capability bit for more, a pace request gets a single channel.
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().modes(Ecg | Pace | ThreeChannels).d), 1);
    // Hardware code 0xC2 stays at two pace channels although the same settings give three above.
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().hw(0xC2).modes(Ecg | Pace | ThreeChannels).set(1, bit(0)).d), 2);
    EXPECT_EQ(RecorderPaceChannelCount(Desktop().modes(Ecg | Pace | ThreeChannels).set(2, bit(7)).d), 2);
    EXPECT_EQ(RecorderSignalChannelCount(Desktop().modes(Ecg | Pace | ThreeChannels).set(1, bit(0)).d), 6);
}

TEST(Geometry, RatesAndResolution)
{
    // The top two bits of byte 18 select the rate, and the codes 0 to 3 do not follow the order of
    // the rates.
    EXPECT_EQ(RecorderEcgSampleRate(Desktop().modes(Ecg, 0x00).d), 250);
    EXPECT_EQ(RecorderEcgSampleRate(Desktop().modes(Ecg, 0x40).d), 125);
    EXPECT_EQ(RecorderEcgSampleRate(Desktop().modes(Ecg, 0x80).d), 1000);
    EXPECT_EQ(RecorderEcgSampleRate(Desktop().modes(Ecg, 0xC0).d), 500);
    // A rate in capability set 3 takes precedence over the 500 coded in byte 18.
    EXPECT_EQ(RecorderEcgSampleRate(Desktop().modes(Ecg, 0xC0).set(3, EcgRateToOptionBits(4000)).d), 4000);

    EXPECT_EQ(RecorderBpSignalRate(Desktop().hw(0xC1).d), 1000);
    EXPECT_EQ(RecorderBpSignalRate(Desktop().hw(176).set(1, bit(23)).set(3, BpRateToOptionBits(8000)).d), 8000);
    // Code 6 stands for no rate, so the result falls back to 63 as if the field were empty. On
    // this hardware the field counts only when set 1 bit 23 is on, as the next line shows.
    EXPECT_EQ(RecorderBpSignalRate(Desktop().hw(176).set(1, bit(23)).set(3, std::uint64_t { 6 } << 28).d), 63);
    EXPECT_EQ(RecorderBpSignalRate(Desktop().hw(176).set(3, BpRateToOptionBits(8000)).d), 63);

    Desktop flags;
    flags.d.Bytes[5] = 0x20;
    EXPECT_EQ(RecorderAdcBits(flags.d), 14);
}

TEST(Geometry, SegmentsAndScreening)
{
    // Only the unbroken run of entries that share the first entry's number counts. Entries 0 and 1
    // have number 5 and entry 2 ends the run, so the count is 2 and the later 999 is ignored. The
    // block count is that of the run's last entry, 220, and not the sum 320.
    const auto d = Desktop().segment(0, 5, 100).segment(1, 5, 220).segment(2, 6, 50).segment(3, 5, 999).d;
    EXPECT_EQ(RecorderSegmentNumber(d), 5);
    EXPECT_EQ(RecorderSegmentBlocks(d), 220u);
    EXPECT_EQ(RecorderSegmentCount(d), 2);
    EXPECT_TRUE(SegmentEntryInUse(RecorderSegmentEntry(d, 2)));

    auto noStudy = d;
    noStudy.Bytes[107] = 0x20; // none of bits 0-4
    EXPECT_EQ(RecorderSegmentBlocks(noStudy), 0u);
    EXPECT_EQ(RecorderSegmentCount(noStudy), 0);

    auto broken = d;
    broken.Bytes[256 + 14] = 9; // the copy of the number differs
    EXPECT_FALSE(SegmentEntryInUse(RecorderSegmentEntry(broken, 0)));

    EXPECT_TRUE(RecorderHasScreening(Desktop().segment(0, 1, 10).set(1, bit(16)).set(3, bit(6)).d));
    EXPECT_FALSE(RecorderHasScreening(Desktop().set(1, bit(16)).set(3, bit(6)).d));
}

TEST(Geometry, RecordedSamplesAndBlocksPerMinutes)
{
    // Coded three channels: 83 samples a block, 82 on the C0 series (498 bytes of payload).
    EXPECT_EQ(RecorderRecordedSamples(Desktop().modes(Ecg | ThreeChannels).segment(0, 1, 100).d), 8300u);
    // The shorter payload gives (498 - 9) / 6 + 1 = 82 samples a block.
    EXPECT_EQ(RecorderRecordedSamples(Desktop().hw(0xC4).modes(Ecg | ThreeChannels).segment(0, 1, 100).d), 8200u);
    // Raw three channels: 84.
    EXPECT_EQ(
        RecorderRecordedSamples(Desktop().modes(Ecg | ThreeChannels).set(1, bit(13)).segment(0, 1, 100).d), 8400u);
    // One more channel with its start value: (504 - 12) / 8 + 1 = 62.
    EXPECT_EQ(RecorderRecordedSamples(Desktop().modes(Ecg | ThreeChannels | 0x08).set(1, bit(18)).segment(0, 1, 100).d),
        6200u);
    // ... but not in the eight-lead layout of a recorder with capability set 1 bit 19.
    EXPECT_EQ(
        RecorderRecordedSamples(Desktop().modes(Ecg | 0x08, 0x04).set(1, bit(18) | bit(19)).segment(0, 1, 10).d), 310u);
    // Blocks given to other data: 1000 - 83 x 1000 / (83 + 250 x 16 x 0.004 x 56) = 915.2.
    EXPECT_EQ(RecorderRecordedSamples(Desktop().modes(Ecg | ThreeChannels | 0x10).set(1, bit(7)).segment(0, 1, 1000).d),
        83u * 915u);
    EXPECT_EQ(RecorderRecordedSamples(Desktop().modes(Ecg | ThreeChannels).d), 0u); // no study

    const auto d = Desktop().modes(Ecg | ThreeChannels).segment(0, 1, 100).d; // 332 ms a block at 250 Hz
    // 60000 ms / 332 ms = 180.7, rounded down to whole blocks.
    EXPECT_EQ(RecorderBlocksPerMinutes(d, 1), 180u);
    EXPECT_EQ(RecorderBlocksPerMinutes(Desktop().modes(Ecg).d, 1), 0u);
}

TEST(Geometry, StartValuesAreSignExtendedPerEcgChannel)
{
    // Three ECG channels and one pace channel (EEEP): 3 + 3 + 3 + 2 start bytes.
    const auto d = Desktop().modes(Ecg | Pace | ThreeChannels).d;
    // In the first byte of each ECG start value the top bit is copied into the two bits below it
    // and the low five stay. So 0x80 becomes 0xE0, 0x7F becomes 0x1F and 0x9F becomes 0xFF. The
    // last two bytes belong to the pace channel and stay as they are, although they hold the same
    // patterns.
    std::vector<std::uint8_t> start { 0x80, 1, 2, 0x7F, 3, 4, 0x9F, 5, 6, 0x80, 0x7F };
    FixBlockStartValues(start, d);
    EXPECT_EQ(start, (std::vector<std::uint8_t> { 0xE0, 1, 2, 0x1F, 3, 4, 0xFF, 5, 6, 0x80, 0x7F }));

    std::vector<std::uint8_t> shortBlock { 0x80, 1 };
    FixBlockStartValues(shortBlock, d); // never past the end
    EXPECT_EQ(shortBlock[0], 0xE0);

    // A raw block has no start values. Its first byte is already a sample and must not be altered.
    std::vector<std::uint8_t> raw { 0x80 };
    FixBlockStartValues(raw, Desktop().modes(Ecg | ThreeChannels).set(1, bit(13)).d);
    EXPECT_EQ(raw[0], 0x80);
}
