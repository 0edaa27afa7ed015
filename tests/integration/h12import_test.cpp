// A study downloaded from an emulated later-generation recorder through the recorder library, as
// its ".pak" or as the memory image of a card-type model, then opened by the program's import:
// what the recorder's memory held must be what the physician's study shows.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/drivers/transfer/motionunits.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/h12auxmemory.h"
#include "dvxlink/links/recordermemory.h"
#include "dvxlink/scratch.h"
#include "dvxlink/signal/filterhighpass.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tests/integration/downloadimport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using integrationtest::ClippedTail;
using integrationtest::ProgressImport;
using integrationtest::Rate;
constexpr double HighpassCutoff = 0.0512; // Hz: the recorders' baseline filter
constexpr double LeadGain = 1.62625; // of recorders with neither option set A bit 9 nor B bit 4

using integrationtest::keepGoing;

// The three leads as the study must show them: each through the baseline high-pass with the lead
// gain, the first turned upside down (the later recorders' polarity), all offset into the unsigned
// 12-bit range.
std::vector<std::vector<int>> expectedLeads(const std::vector<std::vector<int>>& recorded, std::size_t first)
{
    std::vector<TFilterHighpass> filters(3, TFilterHighpass(false));
    for (TFilterHighpass& f : filters)
        f.Setup(Rate, HighpassCutoff, LeadGain);
    std::vector<std::vector<int>> out;
    out.reserve(recorded.size() - first);
    for (std::size_t t = first; t < recorded.size(); ++t) {
        std::vector<int> f(3);
        for (std::size_t c = 0; c < 3; ++c) {
            filters[c].Push(recorded[t][c]);
            const int v = filters[c].Output();
            f[c] = (c == 0 ? -v : v) + 2047;
        }
        out.push_back(std::move(f));
    }
    return out;
}

struct H12Import : H12DriverFixture, integrationtest::ImportingProgram
{
    std::filesystem::path folder = ScratchFolder() / "h12import";
    std::string target = (folder / "study.ecg").string();
    TEcgMemoryServer memory;

    void SetUp() override
    {
        H12DriverFixture::SetUp();
        StartProgram();
        std::filesystem::create_directories(folder);
        computer = core::EncodeDateTime(2026, 3, 10, 12, 0, 0, 0);
        recorder.DeviceFlags = 0x05; // option words, patient-cable detection
        recorder.Setup[0] = 1;
        recorder.SetRecording(2026, 3, 9, 8, 30, 24 * 60);
    }

    void TearDown() override
    {
        study.reset();
        Config().Reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error); // hours of signal are not left behind
    }

    void downloadAndImport()
    {
        open();
        driver.LoadData(target.c_str(), keepGoing);
        ASSERT_EQ(driver.LastError, DvxOk);
        OpenFile(*study, target, ProgressImport);
        ASSERT_EQ(study->LastError, StudyOk);
    }

    void expectLeads(const std::vector<std::vector<int>>& leads, int channels) const
    {
        const TEcgSource& s = *study->Signal;
        ASSERT_EQ(s.Channels, channels);
        ASSERT_EQ(s.SampleCount, static_cast<std::int64_t>(leads.size() - ClippedTail));
        for (std::int64_t t = 0; t < s.SampleCount; ++t)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(s.Data[t * channels + c], leads[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)])
                    << "frame " << t << " channel " << c;
    }
};

} // namespace

// Two hours of three leads and a pacemaker channel through the ".pak": the study shows every
// recorded frame from the second record on (the recorder's first record only sets the clock), the
// pacemaker channel as the recorder counted its pulses, turned negative.
TEST_F(H12Import, AMultiHourRecordingThroughThePakOpensWithTheRecordedSamples)
{
    recorder.Setup[1] = 0x80 | 0x40 | 0x20; // ECG, a pacemaker channel, three leads
    const Frames frames = SyntheticFrames(2 * 3600 * Rate / 33 * 33, 4, 1, 12);
    memory.Blocks = BuildMemory(frames, 12, -30, true).Blocks;
    std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
    memory.AttachLater(emulator,
        LaterMemoryHeaderAnswer(
            static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(memory.Blocks.size())));
    ASSERT_NO_FATAL_FAILURE(downloadAndImport());

    constexpr std::size_t FirstRecord = 33;
    ASSERT_NO_FATAL_FAILURE(expectLeads(expectedLeads(frames, FirstRecord), 4));
    const TEcgSource& s = *study->Signal;
    for (std::int64_t t = 0; t < s.SampleCount; ++t)
        ASSERT_EQ(s.Data[t * 4 + 3], -frames[static_cast<std::size_t>(t) + FirstRecord][3]) << "frame " << t;
}

// The same download with the accelerometer: after the ECG the recorder's motion memory becomes the
// study's ".acc", which the import takes as the study's motion.
TEST_F(H12Import, TheMotionComesWithTheStudy)
{
    recorder.Setup[1] = 0x80 | 0x40 | 0x20 | 0x10; // ECG, a pacemaker channel, three leads, motion
    const Frames frames = SyntheticFrames(600 * Rate / 33 * 33, 4, 1, 12);
    memory.Blocks = BuildMemory(frames, 12, -30, true).Blocks;
    std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
    memory.AttachLater(emulator,
        LaterMemoryHeaderAnswer(
            static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(memory.Blocks.size())));
    TH12AuxMemory aux { emulator };
    std::vector<std::uint8_t> motion(3 * 8192 + 2 * 1024);
    for (std::size_t i = 0; i < motion.size(); ++i)
        motion[i] = static_cast<std::uint8_t>(i * 7 + i / 1024);
    aux.ServeMotion(motion);
    ASSERT_NO_FATAL_FAILURE(downloadAndImport());
    EXPECT_NE(study->Kind & StudyKindMotion, 0u);

    TdvxDeviceInfo device {};
    driver.GetDeviceInfo(&device);
    std::vector<std::int16_t> expected;
    for (std::size_t at = 0; at < motion.size(); at += MotionUnitBytes)
        AppendMotionUnit(std::span(motion).subspan(at, MotionUnitBytes), device.ExtraChannels, expected);
    const auto acc = ReadBytes(folder / "study.acc");
    ASSERT_EQ(acc.size(), 1024 + 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(acc[1024 + 2 * i] | acc[1024 + 2 * i + 1] << 8), expected[i]) << i;
}

// An hour of three leads on a card-type model: its memory arrives as an image whose byte 0 is
// sector 8446, and the card unpacker reads the study's blocks from sector 8452 of it. Read two
// sectors off, the set-up sector would be a signal block and the samples garbage.
TEST_F(H12Import, AMultiHourRecordingThroughTheMemoryImageOpensWithTheRecordedSamplesAndItsVoiceNote)
{
    recorder.Hw = 160;
    recorder.OptionsB = std::uint64_t { 1 } << 28; // the memory can be downloaded
    recorder.Setup[1] = 0x80 | 0x20; // ECG, three leads
    // and a voice note, which comes after the ECG as its ".wav" and voice container
    recorder.OptionsA |= std::uint64_t { 1 } << 4;
    recorder.OptionsB |= std::uint64_t { 1 } << 29;
    recorder.OptionsC[0] |= 0x02;
    TH12AuxMemory aux { emulator };
    aux.ServeVoice({ std::vector<std::uint8_t>(1017, 0x12), std::vector<std::uint8_t>(1017, 0x34) }, 0x40, 4);
    TCardImage image(1 << 16);
    ConfigureCard(image, { 0x50, 3, 0, false, Rate, 12 });
    ASSERT_FALSE(OptionBit(image.Setup.CapabilitySet1(), 9));
    ASSERT_FALSE(OptionBit(image.Setup.CapabilitySet2(), 4));
    TCardWriter writer(image, 21);
    const CardFrames laid = writer.SignalRun(CardSignal(writer.Layout(), 3600 * Rate));
    writer.Finish();
    memory.Plain = true;
    memory.Image = CardMemory(image, writer.Blocks());
    memory.AttachLater(emulator, LaterMemoryHeaderAnswer(static_cast<std::uint32_t>(laid.size()), writer.Blocks()));
    ASSERT_NO_FATAL_FAILURE(downloadAndImport());
    ASSERT_NO_FATAL_FAILURE(expectLeads(expectedLeads(laid, 0), 3));
    // Two pieces of 678 packed samples each, after the 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(folder / "study.wav"), 44u + 2 * 678 * 2);
    EXPECT_TRUE(std::filesystem::exists(folder / "study.wvс"));
}
