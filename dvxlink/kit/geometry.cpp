/*
 * Derives the shape and length of a recorded study from single bits and words of the set-up
 * sector. The ECG and pace channel counts, together with the raw-mode bit, select a row of the
 * layout table; that row gives the samples per block, and the segment entries give the number of
 * blocks. Recorded length and blocks per minutes are built on these two. The functions keep no
 * state, so they can be called in any order. A combination missing from the table yields a null
 * layout, which the length functions turn into 0 and the start-value repair into no change.
 */
#include "dvxlink/kit/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dvxlink/kit/modeltable.h"
#include "dvxlink/kit/optionword.h"

namespace DVX {

namespace {

// Each row holds the channel count, the pace mask and the raw flag. In { 5, 0xA, 0 } the mask has
// bits 1 and 3 set, so channels 1 and 3 are pace and the other three are ECG. The first row makes
// a set-up without channels find a layout with zero channels instead of null.
constexpr TBlockLayout kLayouts[] = {
    { 0, 0x0, 0 }, // none
    { 1, 0x0, 0 }, // E
    { 2, 0x0, 0 }, // EE
    { 3, 0x0, 0 }, // EEE
    { 8, 0x0, 0 }, // 8 x E
    { 2, 0x2, 0 }, // EP
    { 3, 0x4, 0 }, // EEP
    { 4, 0xA, 0 }, // EPEP
    { 4, 0x8, 0 }, // EEEP
    { 5, 0xA, 0 }, // EPEPE
    { 6, 0x2A, 0 }, // EPEPEP
    { 9, 0x100, 0 }, // 8 x E, P
    { 10, 0xA, 0 }, // EPEP, 6 x E
    { 11, 0x2A, 0 }, // EPEPEP, 5 x E
    { 3, 0x0, 1 }, // EEE
    { 8, 0x0, 1 }, // 8 x E
    { 6, 0x2A, 1 }, // EPEPEP
    { 11, 0x2A, 1 }, // EPEPEP, 5 x E
};

constexpr int kBlockPayload = 504;
constexpr int kBlockPayloadC0 = 498;

bool flagBit(std::uint8_t byte, int n)
{
    return ((byte >> n) & 1) != 0;
}

bool ecgRecorded(const TRecorderDesktop& d)
{
    return flagBit(d.Byte(17), 7);
}

bool twelveLeadMode(const TRecorderDesktop& d)
{
    return flagBit(d.Byte(18), 2);
}

bool studyPresent(const TRecorderDesktop& d)
{
    return (d.Byte(107) & 0x1F) != 0;
}

bool rawMode(const TRecorderDesktop& d)
{
    return OptionBit(d.CapabilitySet1(), 13);
}

} // namespace

int TBlockLayout::EcgChannelCount() const
{
    return ChannelCount - PaceChannelCount();
}

int TBlockLayout::PaceChannelCount() const
{
    // Shifting a 32-bit value by 32 is undefined, so a full mask is chosen separately. Mask bits
    // beyond the channel count are not counted.
    const std::uint32_t used = ChannelCount >= 32 ? ~0u : (1u << ChannelCount) - 1;
    return std::popcount(PaceMask & used);
}

bool TBlockLayout::IsPaceChannel(int i) const
{
    return i >= 0 && i < 32 && ((PaceMask >> i) & 1) != 0;
}

int TBlockLayout::StartValueBytes() const
{
    return RawMode ? 0 : 3 * EcgChannelCount() + 2 * PaceChannelCount();
}

int TBlockLayout::SamplesPerBlock() const
{
    if (ChannelCount <= 0)
        return 0;
    if (RawMode)
        return kBlockPayload / (2 * ChannelCount);
    // The start value is itself the first sample of its channel, hence the + 1. EPEP has 2 x 3 + 2
    // x 2 = 10 start bytes, and (504 - 10) / 8 + 1 gives 62 samples; the remainder of the division
    // is unused space.
    return (kBlockPayload - StartValueBytes()) / (2 * ChannelCount) + 1;
}

std::span<const TBlockLayout> BlockLayouts()
{
    return kLayouts;
}

const TBlockLayout* FindBlockLayout(int ecg, int pace, int mode)
{
    // The table has no raw row with two pace channels, so this pair is looked up as EPEPEP.
    if (mode == 1 && ecg == 2 && pace == 2)
        ecg = pace = 3;
    for (const auto& layout : kLayouts)
        if (layout.RawMode == mode && layout.EcgChannelCount() == ecg && layout.PaceChannelCount() == pace)
            return &layout;
    return nullptr;
}

int RecorderEcgChannelCount(const TRecorderDesktop& d)
{
    if (!ecgRecorded(d))
        return 0;
    const bool threeChannelChoice = flagBit(d.Byte(17), 5);
    // Byte 17 bit 5 means three channels in both modes. Without it, twelve-lead mode has eight
    // channels, and the other mode has two, or three when capability set 1 bit 22 is set.
    if (twelveLeadMode(d))
        return threeChannelChoice ? 3 : 8;
    return !threeChannelChoice && !OptionBit(d.CapabilitySet1(), 22) ? 2 : 3;
}

int RecorderPaceChannelCount(const TRecorderDesktop& d)
{
    if (!flagBit(d.Byte(17), 6))
        return 0;
    int pace;
    if (HwIsC0Series(d.HardwareCode()) || OptionBit(d.CapabilitySet2(), 7))
        pace = 2;
    else
        pace = OptionBit(d.CapabilitySet1(), 0) ? 3 : 1;
    // There are never more pace channels than ECG channels: a recorder capable of three gets two
    // beside two ECG channels, and none when no ECG is recorded.
    return std::min(pace, RecorderEcgChannelCount(d));
}

int RecorderSignalChannelCount(const TRecorderDesktop& d)
{
    return RecorderEcgChannelCount(d) + RecorderPaceChannelCount(d);
}

bool RecorderIsReduced12Lead(const TRecorderDesktop& d)
{
    return twelveLeadMode(d) && flagBit(d.Byte(17), 5);
}

bool RecorderIsEasi(const TRecorderDesktop& d)
{
    return ecgRecorded(d) && !twelveLeadMode(d) && !flagBit(d.Byte(17), 5) && OptionBit(d.CapabilitySet1(), 22);
}

int RecorderEcgSampleRate(const TRecorderDesktop& d)
{
    // A rate from capability set 3 takes precedence; only when that gives 0 do the top two bits of
    // byte 18 decide.
    if (const int extended = EcgRateOfOptionBits(d.CapabilitySet3()); extended != 0)
        return extended;
    switch (d.Byte(18) >> 6) {
    case 0:
        return 250;
    case 1:
        return 125;
    case 2:
        return 1000;
    default:
        return 500;
    }
}

int RecorderAdcBits(const TRecorderDesktop& d)
{
    return AdcBitsOfOptions(d.DeviceFlags(), d.CapabilitySet1());
}

int RecorderBpSignalRate(const TRecorderDesktop& d)
{
    if (HwIsC0Series(d.HardwareCode()))
        return 1000;
    if (OptionBit(d.CapabilitySet1(), 23)) {
        const int rate = BpRateOfOptionBits(d.CapabilitySet3());
        return rate != 0 ? rate : 63;
    }
    return 63;
}

TSegmentEntry RecorderSegmentEntry(const TRecorderDesktop& d, int index)
{
    // An index outside 0 to 3 is clamped to the nearest entry. Entry 2 starts at 256 + 32 = 288,
    // so its number is at 296, its blocks at 298 and the copy at 302.
    const std::size_t base = 256 + 16 * static_cast<std::size_t>(std::clamp(index, 0, 3));
    return { d.Word(base + 8), d.Dword(base + 10), d.Word(base + 14) };
}

bool SegmentEntryInUse(const TSegmentEntry& entry)
{
    return entry.Blocks != 0 && entry.NumberCopy == entry.Number;
}

std::uint16_t RecorderSegmentNumber(const TRecorderDesktop& d)
{
    return RecorderSegmentEntry(d, 0).Number;
}

std::uint32_t RecorderSegmentBlocks(const TRecorderDesktop& d)
{
    if (!studyPresent(d))
        return 0;
    const auto first = RecorderSegmentEntry(d, 0);
    // The block count of a later entry replaces the earlier one and is not added to it. Entries of
    // the same number with 100 and 250 blocks give 250; the first entry with another number ends
    // the walk.
    std::uint32_t blocks = first.Blocks;
    for (int i = 1; i < 4; ++i) {
        const auto entry = RecorderSegmentEntry(d, i);
        if (entry.Number != first.Number)
            break;
        blocks = entry.Blocks;
    }
    return blocks;
}

int RecorderSegmentCount(const TRecorderDesktop& d)
{
    if (!studyPresent(d))
        return 0;
    const auto number = RecorderSegmentEntry(d, 0).Number;
    int count = 0;
    while (count < 4) {
        const auto entry = RecorderSegmentEntry(d, count);
        // Only the unbroken run from entry 0 counts: an entry without blocks ends it, even if a
        // later one has the same number.
        if (entry.Blocks == 0 || entry.Number != number)
            break;
        ++count;
    }
    return count;
}

bool RecorderHasScreening(const TRecorderDesktop& d)
{
    return OptionBit(d.CapabilitySet3(), 6) && OptionBit(d.CapabilitySet1(), 16) && RecorderSegmentBlocks(d) != 0;
}

const TBlockLayout* RecorderBlockLayout(const TRecorderDesktop& d)
{
    return FindBlockLayout(RecorderEcgChannelCount(d), RecorderPaceChannelCount(d), rawMode(d) ? 1 : 0);
}

std::uint64_t RecorderRecordedSamples(const TRecorderDesktop& d)
{
    const auto* layout = RecorderBlockLayout(d);
    if (!layout)
        return 0;
    const std::uint64_t set1 = d.CapabilitySet1();
    const std::uint8_t flags = d.Byte(17);
    const bool c0 = HwIsC0Series(d.HardwareCode());
    std::uint64_t blocks = RecorderSegmentBlocks(d);

    int samplesPerBlock;
    if (rawMode(d)) {
        samplesPerBlock = layout->SamplesPerBlock();
    } else {
        const int payload = c0 ? kBlockPayloadC0 : kBlockPayload;
        int start = layout->StartValueBytes();
        int width = 2 * layout->ChannelCount;
        // Byte 17 bit 3 adds one more channel with a 3-byte start value to every block, unless an
        // eight-lead layout of a recorder with capability set 1 bit 19 leaves it out.
        if (flagBit(flags, 3) && OptionBit(set1, 18) && !(OptionBit(set1, 19) && layout->EcgChannelCount() == 8 && !c0)) {
            width += 2;
            start += 3;
        }
        // EPEP with the additional channel has 13 start bytes and 10 bytes per sample step: (504 -
        // 13) / 10 + 1 = 50 samples, or 49 with the 498-byte payload.
        samplesPerBlock = width != 0 ? (payload - start) / width + 1 : 0;
    }
    if (OptionBit(set1, 7) && (flagBit(flags, 4) || (flagBit(flags, 3) && !OptionBit(set1, 18)))) {
        const double s = samplesPerBlock;
        const double b = static_cast<double>(blocks);
        // Takes the share s / (s + rate x 3.584) off the blocks. With 62 samples per block at 250
        // Hz that is 62 / 958, so 1000 blocks become 935 after the fraction is dropped.
        const double reduced = b - s * b / (s + RecorderEcgSampleRate(d) * 16 * 0.004 * 56);
        blocks = reduced > 0 ? static_cast<std::uint64_t>(reduced) : 0;
    }
    return static_cast<std::uint64_t>(samplesPerBlock) * blocks;
}

std::uint64_t RecorderBlocksPerMinutes(const TRecorderDesktop& d, std::uint32_t minutes)
{
    const std::uint64_t blocks = RecorderSegmentBlocks(d);
    const auto rate = static_cast<std::uint64_t>(RecorderEcgSampleRate(d));
    if (blocks == 0 || rate == 0)
        return 0;
    const std::uint64_t ms = RecorderRecordedSamples(d) * 1000 / rate;
    // Whole milliseconds per block, rounded down: 62 samples at 250 Hz last 248 ms, so one minute
    // takes 60000 / 248 = 241 blocks. A result of 0, as with an unknown layout, must not reach the
    // division below.
    const std::uint64_t perBlock = ms / blocks;
    return perBlock == 0 ? 0 : static_cast<std::uint64_t>(minutes) * 60 * 1000 / perBlock;
}

void FixBlockStartValues(std::span<std::uint8_t> startValues, const TRecorderDesktop& d)
{
    const auto* layout = RecorderBlockLayout(d);
    if (!layout || layout->RawMode)
        return;
    std::size_t pos = 0;
    const int channels = RecorderSignalChannelCount(d);
    for (int ch = 0; ch < channels && pos < startValues.size(); ++ch) {
        if (layout->IsPaceChannel(ch)) {
            // Pace start values are two bytes long and stay as they are; they are stepped over to
            // keep the position right for the next ECG channel.
            pos += 2;
            continue;
        }
        auto& first = startValues[pos];
        // Bit 7 is the sign and is copied into bits 5 and 6: 0x85 becomes 0xE5, and 0x65 becomes
        // 0x05. Only this first byte of the three changes, so checking its position against the
        // span is enough.
        first = (first & 0x80) ? static_cast<std::uint8_t>(first | 0x60) : static_cast<std::uint8_t>(first & ~0x60);
        pos += 3;
    }
}

} // namespace DVX
