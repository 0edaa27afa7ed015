#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/dmaemulator.h"
#include "dvxlink/links/usbemulator.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "dvxlink/support/studyfiles.h"
#include "dvxlink/support/benches.h"
#include "formats/studyfileprefix.h"
#include "core/registry.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;
std::vector<int> progressSeen;
int cancelAtKind = 0; // stop at the first call of that kind between 0 and 100 percent

bool progressAnswer(int kind, int percent)
{
    progressSeen.push_back(kind * 1000 + percent);
    return !(cancelAtKind == kind && percent > 0 && percent < 100);
}

// The recorder answers the set-up request with the block of `d` and the parameter request with
// zeros.
void answerSetup(TDmaRecorder& recorder, const TdvxDesktopInfo& d)
{
    const TSetupBlock s = EncodeSetupBlock(d);
    recorder.Commands.Commands[0x173A] = { 0, Bytes(s.begin(), s.end()) };
    recorder.Commands.Commands[0x153A] = { 0, Bytes(16, 0) };
}

// A two-lead ECG recorder (hardware 48) on the FTDI side of the bulk link, holding a finished
// study in its memory.
struct DmaDownloadFixture : ::testing::Test, TBulkBench
{
    TDmaRecorder recorder;
    TDmaMemory memory;
    TDmaDriver driver;
    std::filesystem::path folder = ScratchFolder();
    std::string study = (folder / "study.ecg").string();
    Frames frames;

    void SetUp() override
    {
        Config().Reset();
        progressSeen.clear();
        cancelAtKind = 0;
        recorder.Memory = &memory;
        memory.Clock = &usb.PausedMs;
        memory.MsPerPiece = 20;
        usb.BulkPeers[BulkLocation] = &recorder;
        recorder.Identity = { 48, 5 };
        setUp(true, false);
        recorder.Commands.Commands[0x1C3A] = { 0, Bytes(40, 0) };
        recorder.Commands.Commands[0x153A] = { 0, Bytes(16, 0) };
    }
    void TearDown() override { Config().Reset(); }

    void setUp(bool ecg, bool bp)
    {
        TdvxDesktopInfo d {};
        d.Valid = 1;
        d.EcgRecorded = ecg ? 1 : 0;
        d.OscillometricBp = bp ? 1 : 0;
        d.EcgRate = 250;
        d.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 0, 0 };
        d.StudyStart = SYSTEMTIME { 2026, 3, 0, 9, 8, 30, 0, 0 };
        d.DurationMinutes = 24 * 60;
        const TSetupBlock s = EncodeSetupBlock(d);
        recorder.Commands.Commands[0x173A] = { 0, Bytes(s.begin(), s.end()) };
    }

    // A recording of `minutes` with three event marks; the header announces its blocks unless
    // `announce` is false.
    void record(double minutes, bool announce = true)
    {
        frames = SyntheticFrames(static_cast<int>(minutes * 60 * 250 / 33) * 33, 2, 0, 12);
        memory.Ecg.Blocks = BuildMemory(frames, 12).Blocks;
        memory.Ecg.Header.assign(1024, 0);
        std::fill(memory.Ecg.Header.begin() + 256, memory.Ecg.Header.begin() + 512, 0xFF);
        PutU32(memory.Ecg.Header, 256, 2500);
        PutU32(memory.Ecg.Header, 260, 90000);
        PutU32(memory.Ecg.Header, 264, 180000);
        memory.EcgBlocks = announce ? static_cast<std::uint32_t>(memory.Ecg.Blocks.size()) : 0;
    }

    bool open() { return driver.OpenFtdi(FtdiAdapter(BulkLocation)); }

    // The study file holds the recorded frames, inverted into the unsigned range, without the
    // last five seconds.
    void expectStudy()
    {
        const auto got = ReadStudySignal(study).Frames;
        ASSERT_EQ(got.size(), frames.size() - 5 * 250);
        for (std::size_t t = 0; t < got.size(); ++t)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(got[t][c], 4095 - frames[t][c]) << t << " " << c;
    }

    std::size_t pakSize() const { return ReadBytes(folder / "study.pak").size(); }
};

void setMaxFailBlocks(int n)
{
    const auto dir = ScratchFolder();
    core::RegistryHive hive((dir / "settings.reg").string());
    ASSERT_TRUE(hive.createKey(DriverConfigKey));
    ASSERT_TRUE(
        hive.writeValue(DriverConfigKey, "MaxFailBlocks", core::RegValue::Dword(static_cast<std::uint32_t>(n))));
    Config().Load(hive);
}

} // namespace

TEST_F(DmaDownloadFixture, ARecordingArrivesWholeThroughTheContainer)
{
    record(20);
    ASSERT_TRUE(open());
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    expectStudy();
    EXPECT_FALSE(PartFilesIn(folder));
    EXPECT_EQ(pakSize(), PakMinimumSize + memory.Ecg.Blocks.size() * PakBlockSize);
    EXPECT_EQ(driver.BadTable().Count, 0);
    // The size went back as announced, every piece was taken at once and the read was ended.
    EXPECT_EQ(memory.SizesSentBack, (std::vector<std::uint32_t> { memory.EcgBlocks }));
    EXPECT_TRUE(std::all_of(memory.Masks.begin(), memory.Masks.end(), [](auto m) { return m == 0; }));
    EXPECT_EQ(memory.Masks.size(), (memory.Ecg.Blocks.size() + 15) / 16 + 1);
    EXPECT_EQ(memory.EndBytes, 1);
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_EQ(progressSeen.front(), 2000);
    EXPECT_NE(std::find(progressSeen.begin(), progressSeen.end(), 2100), progressSeen.end());
    EXPECT_EQ(progressSeen.back(), 5100);

    TdvxEvent events[TdvxEventTableSize];
    driver.GetEventTable(events);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(+events[0].Kind, 1);
    EXPECT_EQ(+events[2].Value, 180000u);
    EXPECT_EQ(+events[3].Kind, 0);
}

// Damaged pieces are asked again with their masks; a piece the recorder repeats is taken and asked
// afresh; a block that stays damaged is read again byte by byte after the read, unless the setting
// allows no re-reads.
TEST_F(DmaDownloadFixture, DamagedAndRepeatedPiecesAreMendedOrListed)
{
    for (const int maxFail : { 64, 0 }) {
        SCOPED_TRACE(maxFail);
        setMaxFailBlocks(maxFail);
        record(10);
        memory.Ecg.CorruptTimes = { { 5, 2 }, { 40, 100 } };
        memory.Ecg.RepeatRequests = { 3 };
        memory.Masks.clear();
        memory.BlocksReadAgain.clear();
        ASSERT_TRUE(open());
        driver.LoadData(study.c_str(), progressAnswer);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_NE(std::find(memory.Masks.begin(), memory.Masks.end(), 1u << 5), memory.Masks.end());
        EXPECT_NE(std::find(memory.Masks.begin(), memory.Masks.end(), 1u << 8), memory.Masks.end());
        EXPECT_EQ(pakSize(), PakMinimumSize + memory.Ecg.Blocks.size() * PakBlockSize);
        ASSERT_EQ(driver.BadTable().Count, 1);
        EXPECT_EQ(driver.BadTable().Group[0], 3);
        if (maxFail > 0) {
            EXPECT_EQ(memory.BlocksReadAgain, (std::vector<std::uint32_t> { 40 }));
            EXPECT_EQ(driver.BadTable().Mask[0], 0);
            expectStudy();
        } else {
            EXPECT_TRUE(memory.BlocksReadAgain.empty());
            EXPECT_EQ(driver.BadTable().Mask[0], 1u << 8);
        }
        // The container's own table says the same.
        const auto pak = ReadBytes(folder / "study.pak");
        const auto table = TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
            pak.data() + pak.size() - BadBlockTableSize, BadBlockTableSize));
        EXPECT_EQ(table.Count, 1);
        EXPECT_EQ(table.Mask[0], driver.BadTable().Mask[0]);
        driver.Close();
    }
}

// A block whose byte-wise read stops answering is left as the read brought it.
TEST_F(DmaDownloadFixture, ABlockReadThatStopsAnsweringWritesNothing)
{
    record(10);
    memory.Ecg.CorruptTimes = { { 40, 100 } };
    memory.SilentBlocks = { 40 };
    ASSERT_TRUE(open());
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(memory.BlocksReadAgain, (std::vector<std::uint32_t> { 40 }));
    ASSERT_EQ(driver.BadTable().Count, 1);
    EXPECT_EQ(driver.BadTable().Mask[0], 1u << 8);
    const auto pak = ReadBytes(folder / "study.pak");
    const std::size_t at = PakBlocksOffset + 40 * PakBlockSize;
    EXPECT_EQ(pak[at + 7], memory.Ecg.Blocks[40][7] ^ 0x5A); // still the damaged transfer
}

// A header of size 0: the read asks for up to 2^19 blocks and ends at the first erased block.
TEST_F(DmaDownloadFixture, AnOpenSizedMemoryEndsAtItsErasedBlocks)
{
    record(10, false);
    ASSERT_TRUE(open());
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(memory.SizesSentBack, (std::vector<std::uint32_t> { 0 }));
    EXPECT_EQ(pakSize(), PakMinimumSize + memory.Ecg.Blocks.size() * PakBlockSize);
    expectStudy();
    EXPECT_LE(memory.PiecesServed, static_cast<int>(memory.Ecg.Blocks.size() / 16) + 2 + 15);
}

TEST_F(DmaDownloadFixture, ALostLinkKeepsWhatCameButNothingBeforeAnyBlock)
{
    record(10);
    memory.Ecg.DisconnectAtRequest = 20;
    ASSERT_TRUE(open());
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto got = ReadStudySignal(study).Frames;
    ASSERT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), frames.size());
    for (std::size_t t = 0; t < got.size(); t += 97)
        ASSERT_EQ(got[t][1], 4095 - frames[t][1]) << t;

    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    memory.Ecg.DisconnectAtRequest = 0;
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(DmaDownloadFixture, AnUnwritableFolderGivesAFileErrorAndCancellingKeepsWhatCame)
{
    record(20);
    ASSERT_TRUE(open());
    const std::string nowhere = (folder / "missing" / "study.ecg").string();
    driver.LoadData(nowhere.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxFileError);
    EXPECT_EQ(memory.HeaderRequests, 0);

    cancelAtKind = 2;
    driver.LoadData(study.c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto got = ReadStudySignal(study).Frames;
    ASSERT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), frames.size());
    EXPECT_EQ(got[100][0], 4095 - frames[100][0]);
    EXPECT_EQ(std::find(progressSeen.begin(), progressSeen.end(), 2100), progressSeen.end());
}

// Over a serial port the recorder's ECG memory cannot come: the ECG part ends at its start with
// the bulk driver missing, and asks the recorder for nothing.
TEST(DmaSerialDownload, TheEcgPartEndsAtItsStartWithoutBulkReads)
{
    TEmulatorSerialBackend serial;
    TBackendScope scope { serial };
    TDmaRecorder recorder;
    TDmaMemory memory;
    recorder.Memory = &memory;
    serial.Peers["/dev/ttyS0"] = &recorder;
    recorder.Identity = { 0, 48, 5 };
    TdvxDesktopInfo d {};
    d.Valid = 1;
    d.EcgRecorded = 1;
    answerSetup(recorder, d);
    memory.Ecg.Blocks = BuildMemory(SyntheticFrames(33 * 100, 2, 0, 12), 12).Blocks;
    memory.EcgBlocks = static_cast<std::uint32_t>(memory.Ecg.Blocks.size());
    const auto folder = ScratchFolder();
    TDmaDriver driver;
    ASSERT_TRUE(driver.OpenCom(TComInfo { "ttyS0", "/dev/ttyS0", "", 0, "" }, false));
    progressSeen.clear();
    driver.LoadData((folder / "study.ecg").string().c_str(), progressAnswer);
    EXPECT_EQ(driver.LastError, DvxBulkDriverMissing);
    EXPECT_EQ(memory.HeaderRequests, 0);
    EXPECT_EQ(memory.PiecesServed, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The blood-pressure memory in pieces of 8192 bytes with their CRC-32: over the FTDI adapter on
// block requests (progress kind 1), over a serial port without bulk reads on request bytes
// (kind 3). A piece that never arrives whole is listed with its CRC and the download says so.
TEST(DmaBpDownload, TheBloodPressureMemoryArrivesOverEitherLink)
{
    for (const bool overSerial : { false, true }) {
        SCOPED_TRACE(overSerial);
        Config().Reset();
        TRecorderEmulator framed;
        TEmulatorBackend usb { framed };
        TEmulatorSerialBackend serial;
        std::optional<TBackendScope> scope;
        if (overSerial)
            scope.emplace(serial);
        else
            scope.emplace(usb);
        TDmaRecorder recorder;
        TDmaMemory memory;
        recorder.Memory = &memory;
        memory.HasEcg = false;
        usb.BulkPeers[BulkLocation] = &recorder;
        serial.Peers["/dev/ttyS0"] = &recorder;
        recorder.Identity = overSerial ? Bytes { 0, 17, 11 } : Bytes { 17, 11 };
        TdvxDesktopInfo d {};
        d.Valid = 1;
        d.OscillometricBp = 1;
        answerSetup(recorder, d);
        memory.Bp.Data.resize(20000);
        for (std::size_t i = 0; i < memory.Bp.Data.size(); ++i)
            memory.Bp.Data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        memory.Bp.BadChunks = { 1 };
        const auto folder = ScratchFolder();
        TDmaDriver driver;
        ASSERT_TRUE(overSerial ? driver.OpenCom(TComInfo { "ttyS0", "/dev/ttyS0", "", 0, "" }, false)
                               : driver.OpenFtdi(FtdiAdapter(BulkLocation)));
        progressSeen.clear();
        driver.LoadData((folder / "study.ecg").string().c_str(), progressAnswer);
        EXPECT_EQ(driver.LastError, DvxNoAnswer); // the piece that never came whole
        const int kind = overSerial ? 3 : 1;
        EXPECT_EQ(progressSeen.front(), kind * 1000);
        EXPECT_EQ(progressSeen.back(), kind * 1000 + 100);
        EXPECT_EQ(memory.SizesSentBack, (std::vector<std::uint32_t> { 20000 }));
        EXPECT_EQ(memory.EndBytes, 1);
        const auto ad = ReadBytes(folder / "study.ad");
        ASSERT_EQ(ad.size(), 1024 + memory.Bp.Data.size() + BadBlockTableSize);
        EXPECT_TRUE(std::equal(memory.Bp.Data.begin(), memory.Bp.Data.begin() + 8192, ad.begin() + 1024));
        EXPECT_TRUE(std::equal(memory.Bp.Data.begin() + 16384, memory.Bp.Data.end(), ad.begin() + 1024 + 16384));
        const auto table = TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
            ad.data() + ad.size() - BadBlockTableSize, BadBlockTableSize));
        ASSERT_EQ(table.Count, 1);
        EXPECT_EQ(table.Group[0], 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "study.pak"));
    }
}
