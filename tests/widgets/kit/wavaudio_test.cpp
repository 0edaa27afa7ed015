/*
 * Checks how WAV headers are read and how the player handles starts, stops, end notices and file
 * deletion, with no sound hardware involved. The fixture hands the player a fake device but keeps
 * a raw pointer to it and a log of its calls. A test writes a file of silence, plays it, may end
 * it by hand through that pointer, and then runs the Qt event queue. End notices are queued, so
 * the queue has to run before their effect can be seen. The last test plays a note that is first
 * extracted from a container file.
 */
#include "widgets/kit/wavaudio.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "formats/rawvolume.h"
#include "core/bytes.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

// Builds a mono 16-bit PCM file of silence, so a sample is 2 bytes and 8000 samples at 8000 Hz
// last 1000 ms. The sound starts at byte 56: 12 bytes for the RIFF header, 12 for the LIST chunk,
// 24 for the format chunk and 8 for the data chunk's header. A declaredData of 0 means the true
// size is written; another value changes the header only, not the bytes that follow.
std::vector<uint8_t> makeWav(uint32_t sampleRate, uint32_t samples, uint32_t declaredData = 0)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    const uint32_t dataSize = samples * 2;
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("RIFF"), 4));
    out.u32(36 + dataSize);
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("WAVE"), 4));
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("LIST"), 4));
    out.u32(3); // an odd chunk with its pad byte
    out.zeros(4);
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("fmt "), 4));
    out.u32(16);
    out.u16(1);
    out.u16(1);
    out.u32(sampleRate);
    out.u32(sampleRate * 2);
    out.u16(2);
    out.u16(16);
    out.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("data"), 4));
    out.u32(declaredData != 0 ? declaredData : dataSize);
    out.zeros(dataSize);
    return bytes;
}

// The sound device of the tests: records what the player does and ends when told.
struct FakeOutput : AudioOutput
{
    struct Log
    {
        std::vector<std::string> calls;
        bool failOpen = false;
        bool failStart = false;
    };
    // The player takes ownership of the device, so the constructor passes its own address out
    // through self. That pointer is good only while the device lives.
    explicit FakeOutput(Log& log, FakeOutput** self)
        : m_log(log)
    {
        *self = this;
    }
    bool Open(const std::string& path) override
    {
        // Only the file name is logged, so expected lists do not depend on where the scratch
        // folder is.
        m_log.calls.push_back("open " + fs::path(path).filename().string());
        return !m_log.failOpen;
    }
    bool Start() override
    {
        m_log.calls.push_back("start");
        return !m_log.failStart;
    }
    void Close() override { m_log.calls.push_back("close"); }
    // Runs the end callback synchronously, as a device would from inside its own code; with no
    // callback set it does nothing.
    void finish()
    {
        if (Ended)
            Ended();
    }
    Log& m_log;
};

void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class WavAudioTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_audio = std::make_unique<TWavAudio>(std::make_unique<FakeOutput>(m_log, &m_output));
    }
    // The player is destroyed before the base class tears down, and while m_log, which its device
    // writes to, is still alive.
    void TearDown() override
    {
        m_audio.reset();
        ScratchFolderTest::TearDown();
    }

    // At the fixed 8000 Hz, 8 samples make a millisecond, so 800 give 100 ms. The stream is a
    // temporary, so the file is flushed and closed before the path is returned.
    std::string writeWav(const std::string& name, uint32_t samples)
    {
        const auto bytes = makeWav(8000, samples);
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    FakeOutput::Log m_log;
    FakeOutput* m_output = nullptr;
    std::unique_ptr<TWavAudio> m_audio;
};

} // namespace

TEST(WavHeader, LengthFromTheHeaderBoundedByTheBytes)
{
    const auto wav = makeWav(8000, 4000); // half a second
    const auto info = ReadWavInfo(wav);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->SampleRate, 8000u);
    EXPECT_EQ(info->LengthMs, 500u);

    // A data size pointing past the end counts only the bytes present.
    auto lying = makeWav(8000, 800, 0x7FFFFFF0);
    // The header claims almost 2 GB, but 800 samples are 1600 bytes, and 1600 / (8000 x 2) seconds
    // is 100 ms.
    const auto cut = ReadWavInfo(lying);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->DataSize, 1600u);
    EXPECT_EQ(cut->LengthMs, 100u);

    // Truncated headers and foreign bytes never read out of bounds.
    for (std::size_t n = 0; n < 56; ++n)
        EXPECT_FALSE(ReadWavInfo(std::span(wav).first(n)).has_value()) << n;
    // A rate of 0 leaves the length undefined, as it would mean a division by zero, so the header
    // is refused.
    std::vector<uint8_t> zeroRate = makeWav(0, 10);
    EXPECT_FALSE(ReadWavInfo(zeroRate).has_value());
}

TEST_F(WavAudioTest, EndNotificationArrivesThroughTheQueue)
{
    int ends = 0;
    m_audio->OnEnd = [&] {
        ++ends;
        m_audio->Stop(); // as the owner does
    };
    m_audio->DeleteAlways = true;
    const std::string first = writeWav("a.wav", 8000);
    ASSERT_TRUE(m_audio->Play(first));
    EXPECT_TRUE(m_audio->Playing());
    EXPECT_EQ(m_audio->Length(), 1000u);
    m_output->finish();
    EXPECT_EQ(ends, 0); // not from inside the device's call
    processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(m_audio->Playing());
    EXPECT_FALSE(fs::exists(first)); // deleted at the stop
}

TEST_F(WavAudioTest, SecondNoteStopsTheFirstAndItsLateEndIsDropped)
{
    int ends = 0;
    m_audio->OnEnd = [&] { ++ends; };
    const std::string first = writeWav("a.wav", 800);
    const std::string second = writeWav("b.wav", 800);
    m_audio->DeleteOnce = true;
    ASSERT_TRUE(m_audio->Play(first));
    m_output->finish(); // the first ends just as the second is asked for
    ASSERT_TRUE(m_audio->Play(second));
    EXPECT_FALSE(fs::exists(first)); // stopped, and deleted as asked
    EXPECT_TRUE(fs::exists(second)); // delete-once was used up
    // The first note's end was queued before the second began. If it were delivered now, the owner
    // would take it for the end of the second.
    processEvents();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(m_audio->Playing());
    // The single close comes from the second Play, which releases the first note before it opens
    // the next.
    EXPECT_EQ(m_log.calls, (std::vector<std::string> { "open a.wav", "start", "close", "open b.wav", "start" }));
}

TEST_F(WavAudioTest, FailuresLeaveNothingPlaying)
{
    const std::string path = writeWav("a.wav", 800);
    m_log.failStart = true;
    EXPECT_FALSE(m_audio->Play(path));
    EXPECT_FALSE(m_audio->Playing());
    // With the device willing again, the two refusals below come from the files themselves.
    m_log.failStart = false;
    const std::string garbage = (m_dir / "x.wav").string();
    std::ofstream(garbage) << "not a sound";
    EXPECT_FALSE(m_audio->Play(garbage));
    EXPECT_FALSE(m_audio->Play((m_dir / "missing.wav").string()));
}

TEST_F(WavAudioTest, PositionReportsWhilePlaying)
{
    std::vector<std::pair<uint32_t, uint32_t>> reports;
    m_audio->Period = 10;
    m_audio->OnPosition = [&](uint32_t elapsed, uint32_t length) { reports.emplace_back(elapsed, length); };
    ASSERT_TRUE(m_audio->Play(writeWav("a.wav", 8000)));
    QElapsedTimer clock;
    clock.start();
    // The 5-second limit turns a player that does not report into a failed test instead of an
    // endless loop.
    while (reports.size() < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Stops the test here on failure, because front() and back() below need a filled vector.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().second, 1000u);
    EXPECT_LE(reports.front().first, reports.back().first);
    m_audio->Stop();
    const std::size_t count = reports.size();
    processEvents();
    EXPECT_EQ(reports.size(), count);
}

TEST_F(WavAudioTest, VoiceNoteFromTheContainer)
{
    const std::string container = (m_dir / "study.wvс").string();
    {
        // The writer is destroyed at the end of this block, before the same file is opened for
        // reading.
        formats::TRawVolume writer;
        ASSERT_TRUE(writer.Create(container));
        const auto wav = makeWav(8000, 1600);
        ASSERT_TRUE(writer.AddSection(750000, wav.data(), static_cast<uint32_t>(wav.size())));
    }
    formats::TRawVolume volume;
    ASSERT_TRUE(volume.Open(container));
    std::vector<uint32_t> keys;
    volume.GetKeys(keys);
    ASSERT_EQ(keys, std::vector<uint32_t> { 750000 });

    ASSERT_TRUE(PlayVoiceNote(*m_audio, volume, 750000));
    // A copy of the path, since it is needed after the stop.
    const std::string extracted = m_audio->File();
    EXPECT_TRUE(fs::exists(extracted));
    EXPECT_EQ(m_audio->Length(), 200u);
    m_audio->Stop();
    EXPECT_FALSE(fs::exists(extracted)); // the extracted copy goes with the stop

    EXPECT_FALSE(PlayVoiceNote(*m_audio, volume, 1)); // no such note
    // The note exists but the device refuses it, so the extracted file has to go without a call to
    // Stop.
    m_log.failOpen = true;
    EXPECT_FALSE(PlayVoiceNote(*m_audio, volume, 750000));
    EXPECT_FALSE(fs::exists(m_audio->File())); // nothing left behind when it cannot play
}
