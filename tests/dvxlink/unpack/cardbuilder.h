#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dvxlink/kit/basedriver.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/recorderdesktop.h"
#include "dvxlink/links/cardimage.h"

// Test support: a later-generation recorder's study on a memory card, built from known samples in
// the sector formats the card unpacker reads: coded blocks (start values and big-endian
// differences, on hardware outside and inside 0xC0-0xCF) and raw blocks, with their byte sums or
// block counters, BP record pairs, motion, voice and screening blocks, event marks, foreign
// segment numbers and missing or corrupt blocks.
namespace DVXTEST {

using CardFrames = std::vector<std::vector<int>>; // [frame][layout channel]

// What the set-up sector says of the recording.
struct TCardSetup
{
    std::uint8_t Hardware = 0x50;
    int Ecg = 3; // 2, 3 or 8 ECG channels; 0 = no ECG
    int Pace = 0; // pace channels the set-up asks for (0 or 1, 2 on hardware 0xC0-0xCF)
    bool Raw = false;
    int Rate = 250; // 125, 250, 500 or 1000
    int Bits = 12; // 12, 14 or 15
    std::uint8_t BpMethods = 0; // byte 17 bits 0-1
    std::uint64_t A = 0, B = 0, C = 0; // option sets; the bits the fields above need are added
    std::uint8_t Byte17 = 0; // further mode bits (bit 3 the extra channel)
};

inline constexpr std::uint64_t Bit(int n)
{
    return std::uint64_t { 1 } << n;
}

// Writes the set-up fields (hardware, modes, rate, ADC bits, option sets, a start in March 2026)
// into the image's set-up sector. The recording segments are set by TCardWriter::Finish.
void ConfigureCard(TCardImage& image, const TCardSetup& setup);

// `count` frames of the layout's channels from frame `first` of a recording: ECG channels a smooth
// wave around 0 within the 22-bit start-value range and 16-bit differences, pace channels short
// pulses.
CardFrames CardSignal(const DVX::TBlockLayout& layout, int count, int seed = 1, std::int64_t first = 0);

// What a signal block carries besides its frames.
struct TCardExtras
{
    std::vector<std::vector<int>> Extra; // [frame][extra channel]
    std::vector<std::array<int, 4>> Bp; // [frame x groups]
    std::vector<std::uint8_t> Voice;
    std::uint8_t Flags = 0; // added to 504
    std::uint8_t MarkKind = 0; // byte 506
};

// The data blocks of one study, laid from sector 8452 on.
class TCardWriter
{
public:
    TCardWriter(TCardImage& image, std::uint16_t segment);

    const DVX::TBlockLayout& Layout() const { return *m_layout; }
    const DVX::TRecorderDesktop& Setup() const { return m_image.Setup; }
    std::uint32_t Blocks() const { return m_next; } // blocks laid so far
    // Frames one plain signal block holds.
    int FramesPerBlock() const;

    // One signal block of `frames` (coded or raw as the set-up says; coded frames beyond a block
    // are an error of the test). `extras` give the rheogram (and respiration) channel per frame,
    // `bp` the blood-pressure groups per frame ({a, flag, b, c}), `voice` the packed voice bytes.
    std::array<std::uint8_t, 512>& Signal(const CardFrames& frames, const TCardExtras& extras);
    std::array<std::uint8_t, 512>& Signal(const CardFrames& frames);
    // The whole recording in plain signal blocks (the last one padded with its last frame); the
    // frames laid.
    CardFrames SignalRun(const CardFrames& frames);

    // A 836-byte BP result in a pair of sectors flagged 0x40.
    void BpPair(const std::array<std::uint8_t, 836>& record);
    // A measurement's result made at `minute` (bytes 8-11), with 100 in word 22 and `count` in word
    // 826 (which the unpacker doubles on most hardware), as a BpPair.
    void Measurement(std::uint32_t minute, std::uint16_t count = 0);
    // A motion block: 168 accelerometer values, then 56 three-byte rheogram values.
    void Motion(const std::array<int, 168>& accel, const std::array<int, 56>& rheogram);
    // A screening block of 10-byte records (40 with flag bit 3, else 50).
    void Screening(const std::vector<std::uint8_t>& records, bool forty);
    // A sector of another segment number, and sectors the recorder never wrote.
    void Foreign(std::uint16_t number);
    void Skip(std::uint32_t blocks);

    // Entry 0 (or `entry`) of the set-up's recording segments ends here; `start` is its 6-byte BCD
    // start time (seconds, minutes, hours, day, month, year - 2000).
    void Finish(int entry = 0, std::array<std::uint8_t, 6> start = { 0x00, 0x00, 0x08, 0x09, 0x03, 0x26 });

    std::uint8_t Counter = 0; // the raw blocks' counter: the next block's value

private:
    std::array<std::uint8_t, 512>& next();

    TCardImage& m_image;
    const DVX::TBlockLayout* m_layout;
    std::uint16_t m_segment;
    std::uint32_t m_next = 0;
};

// A 1024-byte unit of the areas at the end of a card, laid as two sectors.
using CardUnit = std::array<std::uint8_t, 1024>;

// A motion or sound unit as the area search finds it: the second sector names the serial's low
// byte (505) and the area's segment (506), which are unit bytes 1017-1019; `values` fill the bytes
// before them. `crc`: the CRC-32 of the first 1020 bytes at 1020 (a motion unit), a wrong one when
// `badCrc`.
CardUnit AreaUnit(
    std::span<const std::uint8_t> values, std::int16_t segment, std::uint8_t serialLow, bool crc, bool badCrc = false);

// A blood-pressure record: the end of its pressure signal in the card's blood-pressure memory in
// bytes 0-3, `fill` after it, and the segment at 828 (the second sector's 316).
CardUnit BpUnit(std::uint32_t signalEnd, std::int16_t segment, std::uint8_t fill);

// The driver that hands the card unpacker the recorder's description and set-up for the prefixes
// of the study's files.
class TCardRecorderDriver : public DVX::TBaseDriver
{
public:
    void GetDeviceInfo(TdvxDeviceInfo* info) override { *info = Info; }
    void GetDesktop(TdvxDesktopInfo* setup) override { *setup = Desktop; }

    TdvxDeviceInfo Info {};
    TdvxDesktopInfo Desktop {};
};

} // namespace DVXTEST
