#pragma once

#include <cstdint>
#include <span>

#include "dvxlink/kit/recorderdesktop.h"

// How a later-generation recorder or a memory card lays out the ECG of a study in its 512-byte
// sectors, derived from the recorder's set-up sector: the block layouts, the channel counts, the
// sample rates, the recorded length and the repair of a block's start values. No input or output.
//
// A recording block carries 504 bytes of start values and samples (498 on hardware 0xC0-0xCF in
// the recorded-samples rule). In coded mode a block begins with the start values, 3 bytes per ECG
// channel and 2 per pace channel in channel order, followed by 2 bytes per channel and sample; in
// raw mode there are no start values.
namespace DVX {

struct TBlockLayout
{
    int ChannelCount = 0;
    std::uint32_t PaceMask = 0; // bit i set: channel i is a pace channel
    std::uint8_t RawMode = 0; // 1 raw samples, 0 start values and differences

    int EcgChannelCount() const;
    int PaceChannelCount() const;
    bool IsPaceChannel(int i) const;
    int StartValueBytes() const;
    int SamplesPerBlock() const;
};

// The 18 layouts, in table order.
std::span<const TBlockLayout> BlockLayouts();

// The first layout of that mode with these ECG and pace counts; in raw mode 2 ECG + 2 pace
// channels count as 3 + 3. Null when there is none.
const TBlockLayout* FindBlockLayout(int ecg, int pace, int mode);

int RecorderEcgChannelCount(const TRecorderDesktop& d);
int RecorderPaceChannelCount(const TRecorderDesktop& d);
int RecorderSignalChannelCount(const TRecorderDesktop& d);
bool RecorderIsReduced12Lead(const TRecorderDesktop& d);
bool RecorderIsEasi(const TRecorderDesktop& d);
int RecorderEcgSampleRate(const TRecorderDesktop& d); // Hz
int RecorderAdcBits(const TRecorderDesktop& d);
int RecorderBpSignalRate(const TRecorderDesktop& d); // Hz

// Recording-segment entries (four of 16 bytes from offset 256): u16 Number at 8, u32 Blocks at 10,
// u16 copy of the number at 14.
struct TSegmentEntry
{
    std::uint16_t Number = 0;
    std::uint32_t Blocks = 0;
    std::uint16_t NumberCopy = 0;
};
TSegmentEntry RecorderSegmentEntry(const TRecorderDesktop& d, int index); // index 0..3
bool SegmentEntryInUse(const TSegmentEntry& entry);

std::uint16_t RecorderSegmentNumber(const TRecorderDesktop& d);
std::uint32_t RecorderSegmentBlocks(const TRecorderDesktop& d);
int RecorderSegmentCount(const TRecorderDesktop& d);
bool RecorderHasScreening(const TRecorderDesktop& d);

// The layout the set-up records with (capability set 1 bit 13 = raw mode), or null.
const TBlockLayout* RecorderBlockLayout(const TRecorderDesktop& d);

// Samples per channel of the recorded study, and the blocks that cover the given minutes.
std::uint64_t RecorderRecordedSamples(const TRecorderDesktop& d);
std::uint64_t RecorderBlocksPerMinutes(const TRecorderDesktop& d, std::uint32_t minutes);

// Sign-extends each ECG channel's start value at the head of a block into bits 5-6 of its first
// byte; nothing in raw mode, for an unknown layout, or past the end of `startValues`.
void FixBlockStartValues(std::span<std::uint8_t> startValues, const TRecorderDesktop& d);

} // namespace DVX
