/*
 * Lays a synthetic recorder study into a card image, so that an unpack can be compared with known
 * samples. ConfigureCard fills the set-up sector first, because the writer picks its block layout
 * from it when constructed. Each laying method then takes the next sector through one shared
 * position, which counts up across segments and is stored as the segment's end by Finish. Signal
 * turns frames into one coded or raw block, and SignalRun splits a recording into such blocks. The
 * free functions at the end build 1024-byte units without touching an image.
 */
#include "dvxlink/unpack/cardbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/signal/audio.h"
#include "dvxlink/unpack/cardunpack.h"
#include "core/recordfields.h"

namespace DVXTEST {

namespace {

// Stores the low `bytes` bytes of `v`, last byte first. The signed shift keeps negative values in
// two's complement: -2 in three bytes becomes FF FF FE. Higher bits are dropped.
void putBig(std::uint8_t* p, std::int64_t v, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k, v >>= 8)
        p[k] = static_cast<std::uint8_t>(v);
}

void putWord(TCardImage& image, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        image.Setup.Bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

void ConfigureCard(TCardImage& image, const TCardSetup& s)
{
    auto& b = image.Setup.Bytes;
    std::uint64_t a = s.A, bset = s.B;
    b[0] = s.Hardware;
    b[5] = s.Bits == 14 ? 0x20 : 0;
    if (s.Bits == 15)
        a |= Bit(15);
    if (s.Raw)
        a |= Bit(13);
    if (s.Pace == 2 && !DVX::HwIsC0Series(s.Hardware))
        bset |= Bit(7);
    // The ECG count is spread over two bytes: 2 sets 0x80 here, 3 adds 0x20, and 8 sets 0x80 here
    // plus 0x04 in byte 18. Three ECG channels with one pace channel give 0xE0.
    std::uint8_t modes = s.Byte17 | s.BpMethods;
    if (s.Ecg > 0)
        modes |= 0x80;
    if (s.Pace > 0)
        modes |= 0x40;
    if (s.Ecg == 3)
        modes |= 0x20;
    b[17] = modes;
    // The code goes into the top two bits of byte 18, so 500 Hz gives 0xC0. A rate not named here
    // gets code 0, the same as 250 Hz.
    const std::uint8_t rateCode = s.Rate == 125 ? 1 : s.Rate == 1000 ? 2 : s.Rate == 500 ? 3 : 0;
    b[18] = static_cast<std::uint8_t>(rateCode << 6 | (s.Ecg == 8 ? 0x04 : 0));
    // Started 09.03.2026 08:30:00: the month byte also marks a study as present.
    const std::uint8_t start[6] = { 0x00, 0x30, 0x08, 0x09, 0x03, 0x26 };
    std::memcpy(b.data() + 103, start, 6);
    putWord(image, 154, a);
    putWord(image, 162, bset);
    putWord(image, 170, s.C);
}

// Values depend on the absolute frame `first + i`, the channel and the seed alone, so a recording
// generated in pieces matches one generated whole.
CardFrames CardSignal(const DVX::TBlockLayout& layout, int count, int seed, std::int64_t first)
{
    CardFrames frames(static_cast<std::size_t>(count), std::vector<int>(static_cast<std::size_t>(layout.ChannelCount)));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < layout.ChannelCount; ++c) {
            const std::int64_t t = first + i;
            int& v = frames[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
            // A pulse lasts 3 frames out of 211, shifted per channel: with seed 1, channel 1 reads
            // 910 at frames 173 to 175.
            if (layout.IsPaceChannel(c)) {
                v = (t + 37 * c + seed) % 211 < 3 ? 900 + 10 * c : 0;
                continue;
            }
            const double phase = 2 * M_PI * static_cast<double>(t + 17 * seed) / (180.0 + 13 * c);
            v = static_cast<int>(std::lround(1300 * std::sin(phase) + 200 * std::sin(phase * 7.3))) - 150 * c
                + static_cast<int>((t * 7919 + c * 104729 + seed) % 23) - 11;
        }
    return frames;
}

// The image is held by reference and must outlive the writer. The layout is looked up once here,
// so a later change of the set-up's layout needs a new writer.
TCardWriter::TCardWriter(TCardImage& image, std::uint16_t segment)
    : m_image(image)
    , m_layout(DVX::RecorderBlockLayout(image.Setup))
    , m_segment(segment)
{
    if (!m_layout)
        throw std::logic_error("the set-up names no block layout");
}

int TCardWriter::FramesPerBlock() const
{
    if (m_layout->RawMode)
        return m_layout->SamplesPerBlock();
    return DVX::CardBlockGeometry(m_image.Setup, *m_layout, false, 0).Frames;
}

// Clearing the sector leaves unwritten bytes at zero, and the segment number is stamped before the
// caller adds its data.
std::array<std::uint8_t, 512>& TCardWriter::next()
{
    auto& s = m_image.Sector(DVX::CardFirstDataSector + m_next++);
    s.fill(0);
    core::PutU16(s, 508, m_segment);
    return s;
}

std::array<std::uint8_t, 512>& TCardWriter::Signal(const CardFrames& frames)
{
    return Signal(frames, TCardExtras {});
}

// `frames` may be empty only if the layout has no channels. The check value is written last, so a
// test that alters a data byte through the returned reference gets a block with a wrong sum.
std::array<std::uint8_t, 512>& TCardWriter::Signal(const CardFrames& frames, const TCardExtras& x)
{
    auto& s = next();
    const DVX::TRecorderDesktop& d = m_image.Setup;
    const DVX::TBlockLayout& layout = *m_layout;
    const int n = layout.ChannelCount;
    s[504] = x.Flags;
    s[506] = x.MarkKind;
    int used = 0;
    // Past the end of the list the last frame repeats, so one frame can fill a whole block.
    const auto frame = [&](int f) -> const std::vector<int>& {
        return frames[static_cast<std::size_t>(std::min<int>(f, static_cast<int>(frames.size()) - 1))];
    };
    if (layout.RawMode) {
        const int count = layout.SamplesPerBlock();
        for (int f = 0; f < count; ++f)
            for (int c = 0; c < n; ++c)
                core::PutU16(s, static_cast<std::size_t>(2 * (f * n + c)),
                    static_cast<std::uint16_t>(frame(f)[static_cast<std::size_t>(c)]));
        used = 2 * n * count;
    } else {
        // Three voice bytes hold two samples: 16000 samples a second at 250 frames a second make
        // 96 bytes a frame.
        const int voicePerFrame = (x.Flags & 0x10)
            ? DVX::AudioSampleRate(0, d.CapabilitySet2()) * 3 / 2 / DVX::RecorderEcgSampleRate(d)
            : 0;
        const DVX::TCardBlockGeometry g = DVX::CardBlockGeometry(d, layout, (x.Flags & 0x20) != 0, voicePerFrame);
        if (!g.Fits)
            throw std::logic_error("the block geometry does not fit");
        const int extras = (g.Rheogram ? 1 : 0) + (g.Respiration ? 1 : 0);
        std::uint8_t* p = s.data();
        const auto extra = [&](int f, int k) {
            return x.Extra.empty()
                ? 0
                : x.Extra[static_cast<std::size_t>(std::min<int>(f, static_cast<int>(x.Extra.size()) - 1))]
                         [static_cast<std::size_t>(k)];
        };
        // Each group takes 9 bytes (3 + 1 + 3 + 2) and moves `p` on. With four groups a frame,
        // group 1 of frame 2 is `x.Bp[9]`; groups missing from the list are written as zeros.
        const auto groups = [&](int f) {
            for (int k = 0; k < g.BpGroups; ++k, p += 9) {
                const std::size_t i = static_cast<std::size_t>(f * g.BpGroups + k);
                const std::array<int, 4> v = i < x.Bp.size() ? x.Bp[i] : std::array<int, 4> {};
                putBig(p, v[0], 3);
                p[3] = static_cast<std::uint8_t>(v[1]);
                putBig(p + 4, v[2], 3);
                putBig(p + 7, v[3], 2);
            }
        };
        for (int c = 0; c < n; ++c) {
            const int v = frame(0)[static_cast<std::size_t>(c)];
            if (layout.IsPaceChannel(c)) {
                putBig(p, v, 2);
                p += 2;
                continue;
            }
            // ECG start values are absolute: 5 is laid as 20 00 05 and -5 as FF FF FB.
            putBig(p, v, 3);
            // The recorder leaves bits 5-6 of the first byte undefined: the unpacker repairs them.
            if (v >= 0)
                p[0] |= 0x20;
            p += 3;
        }
        for (int k = 0; k < extras; ++k, p += 3)
            putBig(p, extra(0, k), 3);
        groups(0);
        for (int f = 1; f < g.Frames; ++f) {
            for (int c = 0; c < n; ++c, p += 2) {
                const int v = frame(f)[static_cast<std::size_t>(c)];
                // ECG channels store the step from the previous frame, which must fit 16 signed
                // bits; 1000 followed by 990 gives FF F6. Pace channels store their value itself
                // in each frame.
                putBig(p, layout.IsPaceChannel(c) ? v : v - frame(f - 1)[static_cast<std::size_t>(c)], 2);
            }
            for (int k = 0; k < extras; ++k, p += 2)
                putBig(p, extra(f, k) - extra(f - 1, k), 2);
            groups(f);
        }
        std::copy_n(x.Voice.begin(), std::min<std::size_t>(x.Voice.size(), static_cast<std::size_t>(g.VoiceBytes)),
            s.begin() + g.VoiceOffset);
        used = g.UsedBytes;
    }
    // With this option the block carries a one-byte counter, wrapping from 255 to 0, in place of
    // the sum. Setting `Counter` ahead between calls imitates lost blocks.
    if (DVX::OptionBit(d.CapabilitySet1(), 25)) {
        s[510] = Counter++;
    } else {
        // The sum covers the first `used` bytes and keeps its low 16 bits, so 70000 is stored as
        // 4464.
        std::uint32_t sum = 0;
        for (int k = 0; k < used; ++k)
            sum += s[static_cast<std::size_t>(k)];
        core::PutU16(s, 510, static_cast<std::uint16_t>(sum));
    }
    return s;
}

// Padding is done here, although Signal would repeat the last frame too, so that the result lists
// what the card really holds: 100 frames at 83 a block return 166.
CardFrames TCardWriter::SignalRun(const CardFrames& frames)
{
    const auto per = static_cast<std::size_t>(FramesPerBlock());
    CardFrames laid;
    for (std::size_t at = 0; at < frames.size(); at += per) {
        CardFrames block(frames.begin() + static_cast<std::ptrdiff_t>(at),
            frames.begin() + static_cast<std::ptrdiff_t>(std::min(frames.size(), at + per)));
        while (block.size() < per)
            block.push_back(block.back());
        Signal(block);
        laid.insert(laid.end(), block.begin(), block.end());
    }
    return laid;
}

// The 836 bytes split as 430 + 406, so record byte 826 lands at byte 396 of the second sector. The
// two sectors must stay adjacent and in this order.
void TCardWriter::BpPair(const std::array<std::uint8_t, 836>& record)
{
    auto& first = next();
    std::copy_n(record.begin(), 430, first.begin());
    first[504] = 0x40;
    auto& second = next();
    std::copy_n(record.begin() + 430, 406, second.begin());
    second[504] = 0x40;
}

void TCardWriter::Measurement(std::uint32_t minute, std::uint16_t count)
{
    std::array<std::uint8_t, 836> record {};
    core::PutU32(record, 8, minute);
    core::PutU16(record, 22, 100);
    if (count)
        core::PutU16(record, 826, count);
    BpPair(record);
}

// The 168 words end at byte 336, and the 56 three-byte values fill the rest up to 504, where the
// flag byte begins.
void TCardWriter::Motion(const std::array<int, 168>& accel, const std::array<int, 56>& rheogram)
{
    auto& s = next();
    for (std::size_t k = 0; k < accel.size(); ++k)
        core::PutU16(s, 2 * k, static_cast<std::uint16_t>(accel[k]));
    for (std::size_t k = 0; k < rheogram.size(); ++k)
        putBig(s.data() + 336 + 3 * k, rheogram[k], 3);
    s[504] = 0x02;
}

void TCardWriter::Screening(const std::vector<std::uint8_t>& records, bool forty)
{
    auto& s = next();
    std::copy_n(records.begin(), std::min<std::size_t>(records.size(), 504), s.begin());
    s[504] = forty ? 0x08 : 0x04;
}

// Overwrites the number next() stamped; the sector still counts as one of the blocks laid.
void TCardWriter::Foreign(std::uint16_t number)
{
    auto& s = next();
    core::PutU16(s, 508, number);
}

// The skipped sectors keep whatever the image holds, but count towards the segment's end.
void TCardWriter::Skip(std::uint32_t blocks)
{
    m_next += blocks;
}

// Call it after the segment's blocks, since the end is the current position. Start times lie 16
// bytes apart from byte 256, so entry 1 is at 272.
void TCardWriter::Finish(int entry, std::array<std::uint8_t, 6> start)
{
    m_image.SetSegment(entry, m_segment, m_next);
    std::copy(start.begin(), start.end(), m_image.Setup.Bytes.begin() + 256 + 16 * entry);
}

CardUnit AreaUnit(
    std::span<const std::uint8_t> values, std::int16_t segment, std::uint8_t serialLow, bool crc, bool badCrc)
{
    CardUnit unit {};
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 1017), unit.begin());
    unit[1017] = serialLow;
    core::PutU16(unit, 1018, static_cast<std::uint16_t>(segment));
    // Computed last because it covers the serial byte and segment as well. Flipping its lowest bit
    // guarantees a mismatch.
    if (crc)
        core::PutU32(unit, 1020, DVX::Crc32(std::span(unit.data(), 1020)) ^ (badCrc ? 1u : 0u));
    return unit;
}

CardUnit BpUnit(std::uint32_t signalEnd, std::int16_t segment, std::uint8_t fill)
{
    CardUnit unit {};
    unit.fill(fill);
    core::PutU32(unit, 0, signalEnd);
    core::PutU16(unit, 828, static_cast<std::uint16_t>(segment));
    return unit;
}

} // namespace DVXTEST
