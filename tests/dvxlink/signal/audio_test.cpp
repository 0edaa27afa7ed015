/*
 * Follows a voice note from packed 12-bit samples through the WAV file into a study container and
 * back, then checks the arithmetic of the high-pass filter. Header fields are read byte by byte as
 * little-endian, so the checks do not depend on the host's byte order. Tests that need files work
 * in their own scratch folder.
 */
#include "dvxlink/signal/audio.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/scratch.h"
#include "formats/rawvolume.h"

using namespace DVX;

namespace {

std::uint32_t u32(const std::uint8_t* p)
{
    // The top byte is widened before its shift, because a value of 0x80 or more would not fit a
    // signed int.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace

TEST(Audio, TwelveBitSamplesBecomeSigned16Bit)
{
    TAudioStream s;
    // Three bytes hold two samples, high bits first: FF F0 00 gives 0xFFF and 0x000, and 80 08 00
    // gives 0x800 twice. Taking off 0x800 and multiplying by 16 turns 0xFFF into 2047 x 16 =
    // 32752. The returned count is in bytes, not samples.
    const std::array<std::uint8_t, 7> packed { 0xFF, 0xF0, 0x00, 0x80, 0x08, 0x00, 0x55 };
    EXPECT_EQ(AppendAudioSamples12(s, packed), 8); // the seventh byte starts no whole group
    const std::int16_t expected[4] = { 32752, -32768, 0, 0 }; // 0x800 is the middle
    ASSERT_EQ(s.Bytes.size(), 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<std::int16_t>(u16(&s.Bytes[2 * i])), expected[i]) << i;
    EXPECT_EQ(AppendAudioSamples12(s, {}), 0);
}

TEST(Audio, WaveHeaderOfEachFormat)
{
    EXPECT_EQ(AudioSampleRate(19, 0), 16000);
    EXPECT_EQ(AudioSampleRate(24, 0), 8000);
    const auto h = WavHeader(44 + 32000, 16000); // 16000 samples at format 0
    EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own first 8 bytes: 32044 - 8 = 32036.
    EXPECT_EQ(u32(&h[4]), 32036u);
    EXPECT_EQ(std::memcmp(h.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(&h[16]), 16u);
    EXPECT_EQ(u16(&h[20]), 1); // PCM
    EXPECT_EQ(u16(&h[22]), 1); // mono
    EXPECT_EQ(u32(&h[24]), 16000u);
    EXPECT_EQ(u32(&h[28]), 32000u); // byte rate
    EXPECT_EQ(u16(&h[32]), 2); // block align
    EXPECT_EQ(u16(&h[34]), 16);
    EXPECT_EQ(std::memcmp(h.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(&h[40]), 32000u);
    // A file shorter than the 44-byte header would otherwise give 10 - 44.
    EXPECT_EQ(u32(&WavHeader(10, 8000)[40]), 0u); // never a negative size
}

TEST(Audio, NotesGoIntoTheContainerAndComeBackWhole)
{
    const auto dir = ScratchFolder();
    TAudioStream note { {}, 24, 0 }; // an 8000 Hz recorder
    std::vector<std::uint8_t> packed(3000);
    // The pattern repeats only after 256 bytes, so lost or shifted data would show up in the
    // comparison.
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(i * 13);
    AppendAudioSamples12(note, packed);
    const auto wav = (dir / "note.wav").string();
    ASSERT_TRUE(SaveAudioToWav(note, wav));
    const auto file = ReadBytes(wav);
    // 3000 packed bytes are 1000 groups of two samples, and each sample takes 2 bytes in the file.
    ASSERT_EQ(file.size(), 44u + 4000u);
    EXPECT_EQ(u32(&file[24]), 8000u);
    EXPECT_EQ(u32(&file[40]), 4000u);
    EXPECT_TRUE(std::equal(note.Bytes.begin(), note.Bytes.end(), file.begin() + 44));

    // As the drivers do: the first note at minute 2 of the study, a second in the same minute.
    const auto container = (dir / "study.wvс").string();
    formats::TRawVolume writer;
    ASSERT_TRUE(writer.Create(container));
    ASSERT_TRUE(writer.AddFileSection(2 * 15000, wav));
    ASSERT_TRUE(writer.AddFileSection(2 * 15000, wav));
    writer.Close();

    formats::TRawVolume reader; // the program's side
    ASSERT_TRUE(reader.Open(container));
    std::vector<std::uint32_t> keys;
    reader.GetKeys(keys);
    // The second note asked for a key already in use and was given the next one, so neither
    // replaces the other.
    EXPECT_EQ(keys, (std::vector<std::uint32_t> { 30000, 30001 }));
    const auto played = reader.ExtractToTempFile(30001);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(ReadBytes(played), file);
    std::filesystem::remove(played);

    // The folder does not exist, and saving must report that instead of succeeding.
    EXPECT_FALSE(SaveAudioToWav(note, (dir / "absent" / "x.wav").string()));
}

TEST(Audio, HeaderOfAnOpenFileFollowsItsSize)
{
    const auto dir = ScratchFolder();
    const auto path = (dir / "raw.wav").string();
    // The filler shows which bytes were rewritten: the header must change, while the first sample
    // byte at 44 must stay 0x11. The sizes follow from 144 bytes: 144 - 8 = 136 and 144 - 44 =
    // 100.
    WriteBytes(path, std::vector<std::uint8_t>(44 + 100, 0x11));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteWavHeader(fd, 19, 0));
    ::close(fd);
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(u32(&bytes[4]), 136u);
    EXPECT_EQ(u32(&bytes[40]), 100u);
    EXPECT_EQ(bytes[44], 0x11);
    EXPECT_FALSE(WriteWavHeader(-1, 19, 0));
}

TEST(FilterHighpass, WindowGainAndClipping)
{
    TFilterHighpass f(false);
    // The window is 250 x 0.512 / 0.5 = 256 samples. A gain of 0 leaves the output unscaled, as
    // the checks below expect.
    f.Setup(250, 0.5, 0);
    EXPECT_EQ(f.Window(), 256);
    for (int i = 0; i < 256; ++i)
        f.Push(1000);
    EXPECT_EQ(f.Mean(), 1000);
    EXPECT_EQ(f.Output(), 0); // a constant signal is removed
    f.Push(1100);
    // The new sample is already part of the mean: 256100 / 256 is 1000 in whole numbers, which
    // leaves 100.
    EXPECT_EQ(f.Output(), 1100 - (255 * 1000 + 1100) / 256);
    f.Push(1'000'000);
    EXPECT_EQ(f.Output(), 32767); // far above the mean
    f.Push(-1'000'000);
    EXPECT_EQ(f.Output(), -32768);

    TFilterHighpass pass(true);
    pass.Setup(250, 0, 2.0); // no window: the input times the gain
    EXPECT_EQ(pass.Window(), 0);
    pass.Push(-300);
    EXPECT_EQ(pass.Output(), -600);
    EXPECT_EQ(pass.Mean(), 0);
    // A negative rate must switch the window off, not produce a negative length.
    pass.Setup(-1, 5, 0);
    EXPECT_EQ(pass.Window(), 0);
}

TEST(FilterHighpass, StartFillCountsTheEmptyWindowAsTheRunningAverage)
{
    TFilterHighpass f(true);
    f.Setup(250, 32, 0); // N = 250 x 0.512 / 32 = 4
    ASSERT_EQ(f.Window(), 4);
    f.Push(1000);
    // Sum / N = 250; the start average (1000 + 0) / 2 = 500 stands for the 3 empty places.
    EXPECT_EQ(f.Output(), static_cast<std::int16_t>(1000 - 250 - 500 * 3 / 4));
    f.Push(1000); // average (1000 + 500) / 2 = 750
    // Two places are still empty, so this is 1000 - 500 - 375 = 125, down from 375 after the first
    // sample.
    EXPECT_EQ(f.Output(), static_cast<std::int16_t>(1000 - 500 - 750 * 2 / 4));
    f.Push(1000);
    f.Push(1000);
    EXPECT_EQ(f.Output(), 0); // full: the plain moving average
    TFilterHighpass plain(false);
    plain.Setup(250, 32, 0);
    plain.Push(1000);
    // Without the start fill the sum is still divided by all 4 places, so one sample gives a mean
    // of 250 and an output of 1000 - 250.
    EXPECT_EQ(plain.Output(), 750);
}
