// A study downloaded from the emulated bulk-link recorder through the recorder library, then
// opened by the program's import: what the recorder's memories held must be what the study shows.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abpm/bpmeasure.h"
#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/dmaemulator.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "integration/bpslots.h"
#include "core/datetime.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "tests/integration/downloadimport.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t Location = 0x0107;
using integrationtest::Rate;
using integrationtest::ClippedTail;

// A dual-module two-lead recorder (hardware 64) that recorded the ECG and measured the blood
// pressure three times; one block of its ECG memory arrives damaged in every transfer and is
// mended only by the byte-wise re-read.
TEST(DmaImport, ABulkLinkDownloadWithABadBlockOpensWithEverySampleAndMeasurement)
{
    Config().Reset();
    const auto folder = ScratchFolder();
    const std::string target = (folder / "study.ecg").string();
    TRecorderEmulator framed;
    TEmulatorBackend usb { framed };
    TBackendScope scope { usb };
    TDmaRecorder recorder;
    TDmaMemory memory;
    recorder.Memory = &memory;
    recorder.ByteDialogue = [](std::uint8_t b) { return std::optional(b); }; // the module switch
    usb.BulkPeers[Location] = &recorder;
    recorder.Identity = { 64, 5 };

    TdvxDesktopInfo d {};
    d.Valid = 1;
    d.EcgRecorded = 1;
    d.OscillometricBp = 1;
    d.EcgRate = Rate;
    d.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 0, 0 };
    d.StudyStart = SYSTEMTIME { 2026, 3, 0, 9, 8, 30, 0, 0 };
    d.DurationMinutes = 24 * 60;
    const TSetupBlock setup = EncodeSetupBlock(d);
    recorder.Commands.Commands[0x173A] = { 0, Bytes(setup.begin(), setup.end()) };
    recorder.Commands.Commands[0x1C3A] = { 0, Bytes(40, 0) };
    recorder.Commands.Commands[0x153A] = { 0, Bytes(16, 0) };

    const Frames frames = SyntheticFrames(static_cast<int>(20 * 60 * Rate / 33) * 33, 2, 0, 12);
    memory.Ecg.Blocks = BuildMemory(frames, 12).Blocks;
    memory.Ecg.Header.assign(1024, 0);
    std::fill(memory.Ecg.Header.begin() + 256, memory.Ecg.Header.begin() + 512, 0xFF);
    memory.EcgBlocks = static_cast<std::uint32_t>(memory.Ecg.Blocks.size());
    memory.Ecg.CorruptTimes[40] = 1000;

    // The blood-pressure memory as the recorder keeps it: its header, one 1024-byte slot per
    // measurement, the slot count in the first slot's tail.
    memory.Bp.Data = BpMemorySlots(MeasurementsEveryFiveMinutes(3, Rate));
    PutU16(memory.Bp.Data, 0, 0xFFFF);
    PutU16(memory.Bp.Data, 2, 0x55AA);
    memory.Bp.Data[4] = 64;
    PutU16(memory.Bp.Data, 34, 40);
    PutU32(memory.Bp.Data, 512, 40 * 1024 + 2048);

    TDmaDriver driver;
    ASSERT_TRUE(driver.OpenFtdi(FtdiAdapter(Location)));
    driver.LoadData(target.c_str(), nullptr);
    ASSERT_EQ(driver.LastError, DvxOk);

    // The container lists the piece of the bad block, its bit cleared by the re-read.
    const auto pak = ReadBytes(folder / "study.pak");
    const auto table = TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
        pak.data() + pak.size() - BadBlockTableSize, BadBlockTableSize));
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Group[0], 3);
    EXPECT_EQ(table.Mask[0], 0);
    EXPECT_EQ(memory.BlocksReadAgain, (std::vector<std::uint32_t> { 40 }));
    ASSERT_TRUE(std::filesystem::exists(folder / "study.ad"));

    TDefaults defaults;
    TAppSettings settings;
    InitBuiltInProfile(defaults);
    auto study = std::make_unique<TResearch>(defaults, settings, nullptr);
    OpenFile(*study, target, 4);
    ASSERT_EQ(study->LastError, StudyOk);
    const TEcgSource& s = *study->Signal;
    ASSERT_EQ(s.Channels, 2);
    const auto count = static_cast<std::int64_t>(frames.size() - ClippedTail);
    ASSERT_EQ(s.SampleCount, count);
    for (std::int64_t t = 0; t < count; ++t)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(s.Data[t * 2 + c], 4095 - frames[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)])
                << t << " " << c;
    EXPECT_EQ(study->Kind, StudyKindUnnamedLeads | StudyKindOscillometric);
    ExpectMeasurementsEveryFiveMinutes(*study, 3);
    study.reset();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace
