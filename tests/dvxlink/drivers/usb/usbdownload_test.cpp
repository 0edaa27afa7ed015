#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/usb/usbfixture.h"
#include "dvxlink/kit/setupblock.h"
#include "dvxlink/links/recordermemory.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "dvxlink/support/studyfiles.h"
#include "formats/studyfileprefix.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<int> usbProgressSeen;
bool usbProgressAnswer(int kind, int percent);
int cancelAtKind = 0; // 0: never; else stop at the first call of that kind above 0 percent
bool cancelAtStart = false;

bool usbProgressAnswer(int kind, int percent)
{
    usbProgressSeen.push_back(kind * 1000 + percent);
    if (cancelAtStart && kind == 2 && percent == 0)
        return false;
    return !(cancelAtKind == kind && percent > 0 && percent < 100);
}

// A recorder of hardware 51 (three leads and a pacemaker channel) holding a finished study.
struct UsbDownloadFixture : UsbDriverFixture
{
    std::filesystem::path folder = ScratchFolder();
    std::string study = (folder / "study.ecg").string();
    TEcgMemoryServer memory;
    Frames frames;
    TUsbDriver driver;
    TSetupBlock setup {};

    void SetUp() override
    {
        UsbDriverFixture::SetUp();
        Config().Reset();
        usbProgressSeen.clear();
        cancelAtKind = 0;
        cancelAtStart = false;
        identifyAs(51, 0x61);
        recorder.Answer(0x183A, Bytes(8, 0)); // no capability bits: one pacemaker channel
        TdvxDesktopInfo d {};
        d.Valid = 1;
        d.EcgRecorded = 1;
        d.EcgRate = 250;
        d.NameStamp = SYSTEMTIME { 2026, 3, 0, 9, 8, 0, 0, 0 };
        d.StudyStart = SYSTEMTIME { 2026, 3, 0, 9, 8, 30, 0, 0 };
        d.DurationMinutes = 24 * 60;
        setup = EncodeSetupBlock(d);
        recorder.On(0x173A, [this](const Bytes&) { return std::optional(Bytes(setup.begin(), setup.end())); });
        recorder.Answer(0x1C3A, Bytes(40, 0));
        recorder.MsPerTransfer = 3;
        driver.SetComputerClock([] { return core::EncodeDateTime(2026, 3, 10, 12, 0, 0, 0); });
    }
    void TearDown() override { Config().Reset(); }

    // The download of a ten-minute recording whose link is lost at memory request `request`.
    void downloadLosingTheLinkAt(int request)
    {
        record(10);
        memory.DisconnectAtRequest = request;
        open(2);
        driver.LoadData(study.c_str(), usbProgressAnswer);
    }

    // A voice note 77 of `blocks` memory blocks (the header's among them), each served filled
    // with `fill`, untagged (the ".wav") and with its CRC.
    void serveVoice(std::uint32_t blocks, std::uint8_t fill)
    {
        recorder.Answer(0x6353, MemoryHeaderAnswer(0x63AC, 77, blocks, 0, 1));
        recorder.Answer(0x0000, {});
        recorder.Memory = [fill](std::uint16_t, int) {
            Bytes block(1028, fill);
            PutU16(block, 1018, 77);
            PutU16(block, 1020, 0);
            PutU32(block, 1024, Crc32(std::span(block.data(), 1024)));
            return block;
        };
    }

    // A recording of `minutes` in the memory, the header announcing its blocks (0: the header
    // leaves the size open) and three event marks.
    void record(double minutes, bool announce = true)
    {
        frames = SyntheticFrames(static_cast<int>(minutes * 60 * 250 / 33) * 33, 4, 1, 12);
        memory.Blocks = BuildMemory(frames, 12).Blocks;
        memory.Header.assign(1024, 0);
        std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
        PutU32(memory.Header, 256, 2500);
        PutU32(memory.Header, 260, 90000);
        PutU32(memory.Header, 264, 180000);
        const auto blocks = static_cast<std::uint32_t>(memory.Blocks.size());
        memory.Attach(recorder, announce ? blocks : 0, announce ? static_cast<std::uint32_t>(frames.size()) : 0);
    }

    void open(int kind) { attachAndOpen(driver, kind); }

    // The recording as a piece recording, paused at frame `at` until 08:45 on 9 March 2026, on
    // the faster hardware that records pieces; the driver opened.
    void pausedAt(std::uint32_t at)
    {
        setup[2] |= 0x08;
        auto header = MemoryHeaderAnswer(
            0x63AC, at, 0, static_cast<std::uint32_t>(frames.size()), static_cast<std::uint32_t>(memory.Blocks.size()));
        header[6] = 0x45;
        header[7] = 0x08;
        header[8] = 0x09;
        header[9] = 0x03;
        header[10] = 0x26;
        recorder.Answer(0x6353, header);
        identifyAs(83, 0x61);
        open(1);
    }

    // The frames the study file should hold: inverted into the unsigned range (the pacemaker
    // channel too, being the only one), without the last five seconds.
    void expectStudy(std::size_t frameCount)
    {
        const TStudySignal ecg = ReadStudySignal(study);
        ASSERT_EQ(ecg.Channels, 4);
        ASSERT_EQ(ecg.Frames.size(), frameCount);
        for (std::size_t t = 0; t < frameCount; ++t)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(ecg.Frames[t][c], 4095 - frames[t][c]) << t << " " << c;
    }

    void expectReadEndsAtErasedMemory();
};

// The recording of the memory downloads whole from the USB adapter, and the read ends at the
// erased memory after it.
void UsbDownloadFixture::expectReadEndsAtErasedMemory()
{
    open(1);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    const auto pak = ReadBytes(folder / "study.pak");
    EXPECT_EQ(pak.size(), PakMinimumSize + memory.Blocks.size() * PakBlockSize);
    expectStudy(frames.size() - 5 * 250);
    // The request that meets the erased memory is retried like any damaged one, then the read
    // ends: no further request is made.
    EXPECT_LE(memory.Served, static_cast<int>(memory.Blocks.size() / 16) + 2 + 15);
}

class UsbDownloadKinds : public UsbDownloadFixture, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(UsbDownloadKinds, AMultiHourRecordingArrivesWhole)
{
    record(GetParam() == 1 ? 120 : 20);
    open(GetParam());
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    expectStudy(frames.size() - 5 * 250);
    EXPECT_EQ(recorder.ProtocolErrors, 0);
    EXPECT_FALSE(PartFilesIn(folder));
    // The container keeps every block and an empty table.
    const auto pak = ReadBytes(folder / "study.pak");
    EXPECT_EQ(pak.size(), PakMinimumSize + memory.Blocks.size() * PakBlockSize);
    EXPECT_EQ(TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
                                            pak.data() + pak.size() - BadBlockTableSize, BadBlockTableSize))
                  .Count,
        0);
    // Progress: the memory from 0 to 100, then the unpacking.
    ASSERT_FALSE(usbProgressSeen.empty());
    EXPECT_EQ(usbProgressSeen.front(), 2000);
    EXPECT_NE(std::find(usbProgressSeen.begin(), usbProgressSeen.end(), 2100), usbProgressSeen.end());
    EXPECT_EQ(usbProgressSeen.back(), 5100);
    EXPECT_EQ(recorder.Controls.back(), 0x33);

    TdvxEvent events[TdvxEventTableSize];
    driver.GetEventTable(events);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(events[0].Kind, 1);
    EXPECT_EQ(copy(events[2].Value), 180000u);
    EXPECT_EQ(events[3].Kind, 0);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, UsbDownloadKinds, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "Ftdi" : info.param == 2 ? "MakerUsb" : "UsbToSpi");
});

TEST_F(UsbDownloadFixture, DamagedAndRepeatedTransfersAreMendedBeforeTheStudyIsWritten)
{
    record(10);
    memory.CorruptTimes[5] = 2; // good on the third transfer
    memory.CorruptTimes[40] = 100; // never good in the download: read again block by block
    memory.RepeatRequests = { 3 };
    open(1);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    expectStudy(frames.size() - 5 * 250);
    // The repeat asked with the damaged blocks' bits; the repeated request was asked afresh.
    EXPECT_NE(std::find(memory.Words.begin(), memory.Words.end(), 1u << 5), memory.Words.end());
    EXPECT_NE(std::find(memory.Words.begin(), memory.Words.end(), 1u << 8), memory.Words.end());
    // Block 40 was listed and then mended by the block read: the table keeps the entry with its
    // bit cleared.
    ASSERT_EQ(driver.BadTable().Count, 1);
    EXPECT_EQ(driver.BadTable().Group[0], 3);
    EXPECT_EQ(driver.BadTable().Mask[0], 0);
    EXPECT_NE(std::find(usbProgressSeen.begin(), usbProgressSeen.end(), 4100), usbProgressSeen.end());
    const auto pak = ReadBytes(folder / "study.pak");
    EXPECT_EQ(pak.size(), PakMinimumSize + memory.Blocks.size() * PakBlockSize);
}

TEST_F(UsbDownloadFixture, WithoutAnnouncedSizeTheReadEndsAtErasedMemory)
{
    record(10, false);
    expectReadEndsAtErasedMemory();
}

// A header that announces more blocks than any recorder's memory holds is read as one that leaves
// the size open: the read ends at the erased memory instead of asking on for blocks that no memory
// has.
TEST_F(UsbDownloadFixture, AnAnnouncedSizePastTheMemoryEndsAtErasedMemory)
{
    record(10);
    memory.Attach(recorder, 0xFFFFFFFFu, static_cast<std::uint32_t>(frames.size()));
    expectReadEndsAtErasedMemory();
}

TEST_F(UsbDownloadFixture, CancellingAtOnceWritesNothingAndLaterKeepsWhatCame)
{
    record(20);
    open(1);
    cancelAtStart = true;
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_FALSE(std::filesystem::exists(folder / "study.pak"));
    EXPECT_FALSE(std::filesystem::exists(study));
    EXPECT_FALSE(PartFilesIn(folder));

    cancelAtStart = false;
    cancelAtKind = 2;
    usbProgressSeen.clear();
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    // The container is closed with its table and unpacked: a shorter study, samples in place.
    const auto pak = ReadBytes(folder / "study.pak");
    const auto blocks = PakBlockCount(pak.size());
    ASSERT_GT(blocks, 0);
    EXPECT_LT(blocks, static_cast<std::int64_t>(memory.Blocks.size()));
    const TStudySignal ecg = ReadStudySignal(study);
    ASSERT_GT(ecg.Frames.size(), 0u);
    EXPECT_LT(ecg.Frames.size(), frames.size());
    EXPECT_EQ(ecg.Frames[100][0], 4095 - frames[100][0]);
    EXPECT_EQ(usbProgressSeen.back(), 5100);
    EXPECT_EQ(std::find(usbProgressSeen.begin(), usbProgressSeen.end(), 2100), usbProgressSeen.end());
}

TEST_F(UsbDownloadFixture, ALinkThatStopsAnsweringEndsTheReadAndWhatCameIsUnpacked)
{
    downloadLosingTheLinkAt(20);
    EXPECT_EQ(driver.LastError, DvxOk);
    const TStudySignal ecg = ReadStudySignal(study);
    ASSERT_GT(ecg.Frames.size(), 0u);
    EXPECT_LT(ecg.Frames.size(), frames.size());
    for (std::size_t t = 0; t < ecg.Frames.size(); t += 97)
        ASSERT_EQ(ecg.Frames[t][1], 4095 - frames[t][1]) << t;
}

TEST_F(UsbDownloadFixture, ALinkLostBeforeAnyBlockFailsTheDownloadAndLeavesNoFile)
{
    downloadLosingTheLinkAt(0);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(study));
    EXPECT_FALSE(std::filesystem::exists(folder / "study.pak"));
    EXPECT_FALSE(PartFilesIn(folder));
}

TEST_F(UsbDownloadFixture, AWrongMemoryHeaderOrAnUnwritableFolderLeavesNoFile)
{
    record(2);
    open(1);
    recorder.Answer(0x6353, MemoryHeaderAnswer(0x1234, 0, 0, 100, 100));
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(std::filesystem::exists(folder / "study.pak"));
    EXPECT_FALSE(PartFilesIn(folder));
    EXPECT_EQ(usbProgressSeen, (std::vector<int> { 2000, 2000 }));

    record(2);
    const std::string nowhere = (folder / "missing" / "study.ecg").string();
    driver.LoadData(nowhere.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxFileError);
}

TEST_F(UsbDownloadFixture, EventTableNeedsAFinishedDownloadAndAddsThePause)
{
    open(1);
    TdvxEvent events[TdvxEventTableSize];
    driver.GetEventTable(events);
    EXPECT_EQ(driver.LastError, DvxNotSupported);

    // A piece recording with a pause: 64 marks leave no room for it.
    record(3);
    for (int i = 0; i < 64; ++i)
        PutU32(memory.Header, 256 + 4 * static_cast<std::size_t>(i), 1000u * static_cast<std::uint32_t>(i + 1));
    pausedAt(7500);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.PauseAt(), 7500);
    EXPECT_EQ(driver.PauseLength(), 15 * 60 * 250 - 7500);
    driver.GetEventTable(events);
    EXPECT_EQ(events[63].Kind, 1);
    EXPECT_EQ(copy(events[63].Value), 64000u);

    PutU32(memory.Header, 256 + 4 * 10, 0xFFFFFFFF);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    driver.GetEventTable(events);
    EXPECT_EQ(events[10].Kind, 2);
    EXPECT_EQ(copy(events[10].Value), 7500u);
    EXPECT_EQ(events[11].Kind, 0);
}

TEST_F(UsbDownloadFixture, BlockReadsFollowTheRemapTable)
{
    record(2);
    PutU16(memory.Header, 512, 0);
    PutU16(memory.Header, 514, 1);
    PutU16(memory.Header, 516, 2);
    PutU16(memory.Header, 518, 9);
    PutU16(memory.Header, 520, 0xFFFF);
    open(1);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    std::uint8_t block[PakBlockSize];
    driver.ReadBlockAt(40, block); // page (40 + 32) / 32 = 2: two remapped pages below it
    EXPECT_EQ(recorder.Frames.back().Cmd, 0x1CAA);
    EXPECT_EQ(recorder.Frames.back().Params, (Bytes { 16, 0, 136, 0 }));
    driver.ReadBlockAt(0x10000, block);
    EXPECT_EQ(recorder.Frames.back().Params, (Bytes { 32, 0, 0x80, 0 })); // 0x10020 + 3 remapped pages of 32
}

TEST_F(UsbDownloadFixture, TheBloodPressureMemoryBecomesTheAdFile)
{
    identifyAs(18, 0x05); // first-generation BP-only recorder
    Bytes params(16, 0);
    params[1] = 0x05;
    recorder.Answer(0x153A, params);
    recorder.Answer(0x0CA5, {});
    recorder.Answer(0x0D3A, {});
    recorder.Answer(0x293A, { 0, 0 });
    setup = {};
    setup[0] = 0xFF;
    setup[1] = 0x01; // oscillometric
    setup[91] = 0x03;
    TChunkMemoryServer bp;
    bp.Data.resize(3 * 8192 + 500);
    for (std::size_t i = 0; i < bp.Data.size(); ++i)
        bp.Data[i] = static_cast<std::uint8_t>(i * 7);
    bp.BadChunks = { 1 };
    recorder.Answer(0x6353, MemoryHeaderAnswer(0x63AC, 0, 0, 0, static_cast<std::uint32_t>(bp.Data.size())));
    recorder.On(0x0000, [&](const Bytes&) {
        bp.Restart();
        return std::optional(Bytes {});
    });
    recorder.Memory = [&](std::uint16_t word, int) { return bp.Serve(word); };
    open(1);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxNoAnswer); // one chunk stayed bad
    const auto ad = ReadBytes(folder / "study.ad");
    ASSERT_EQ(ad.size(), 1024 + bp.Data.size() + BadBlockTableSize);
    EXPECT_EQ(ad[1024 + 2] | ad[1024 + 3] << 8, 0x55AA);
    EXPECT_EQ(ad[1024 + 4], 18);
    EXPECT_TRUE(std::equal(bp.Data.begin() + 1024, bp.Data.end(), ad.begin() + 2048));
    const auto table = TBadBlockTable::FromBytes(
        std::span<const std::uint8_t, BadBlockTableSize>(ad.data() + ad.size() - BadBlockTableSize, BadBlockTableSize));
    EXPECT_EQ(table.Count, 1);
    EXPECT_EQ(table.Group[0], 1);
    // The memory was opened with the guard word of the setting.
    const auto guard
        = std::find_if(recorder.Frames.begin(), recorder.Frames.end(), [](const auto& f) { return f.Cmd == 0x293A; });
    ASSERT_NE(guard, recorder.Frames.end());
    EXPECT_EQ(guard->Params, (Bytes { 0x42, 0x4D, 0x45, 0x4D }));
    EXPECT_FALSE(std::filesystem::exists(folder / "study.pak"));
    EXPECT_EQ(usbProgressSeen.back(), 1100);
}

TEST_F(UsbDownloadFixture, AVoiceNoteOfOnlyItsHeaderBlockLeavesNoFile)
{
    open(1);
    serveVoice(1, 0);
    driver.LoadAudioNote(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_FALSE(std::filesystem::exists(folder / "study.wav"));
    EXPECT_FALSE(PartFilesIn(folder));

    // Two blocks of speech: a ".wav" of 2 x 676 samples.
    recorder.Answer(0x6353, MemoryHeaderAnswer(0x63AC, 77, 3, 0, 1));
    driver.LoadAudioNote(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(std::filesystem::file_size(folder / "study.wav"), 44u + 2 * 676 * 2);
}

// Nineteen blocks of speech on a disk that holds 8 KiB of a file: the note is not put in place,
// the download fails with the file error and the study's earlier ".wav" stays as it was.
TEST_F(UsbDownloadFixture, AVoiceNoteTheDiskCannotHoldLeavesTheEarlierWav)
{
    open(1);
    serveVoice(20, 0x5A);
    const Bytes before { 1, 2, 3 };
    WriteBytes(folder / "study.wav", before);
    EXPECT_EXIT(RunWithFileSizeLimit(8192,
                    [&] {
                        driver.LoadAudioNote(study.c_str(), nullptr);
                        return driver.LastError == DvxFileError;
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(folder / "study.wav"), before);
    EXPECT_FALSE(PartFilesIn(folder));
}

TEST_F(UsbDownloadFixture, TheMotionChannelFollowsTheEcgIntoTheAccFile)
{
    record(2);
    setup[1] |= 0x10; // motion recorded with the ECG
    // The motion memory: two 1024-byte sub-blocks of 1020 data bytes and their Crc32; each group
    // of 6 bytes is three little-endian values.
    Bytes motion(2048, 0);
    int next = 0;
    for (int sub = 0; sub < 2; ++sub)
        for (int g = 0; g + 6 <= 1020; g += 6)
            for (int k = 0; k < 3; ++k)
                PutU16(motion, static_cast<std::size_t>(sub * 1024 + g + 2 * k),
                    static_cast<std::uint16_t>(next++ % 4096));
    serveMotionMemory(motion);
    open(1);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    expectStudy(frames.size() - 5 * 250);
    const auto acc = ReadBytes(folder / "study.acc");
    ASSERT_EQ(acc.size(), 1024u + 2 * 510 * 2);
    const auto prefix = formats::TStudyFilePrefix::FromBytes(acc);
    EXPECT_EQ(prefix.DigitsNumber(formats::prefixfield::Rate), 31);
    EXPECT_EQ(prefix.DigitsNumber(formats::prefixfield::Channels), 3);
    for (int i = 0; i < 1020; i += 101)
        ASSERT_EQ(
            acc[1024 + 2 * static_cast<std::size_t>(i)] | acc[1025 + 2 * static_cast<std::size_t>(i)] << 8, i % 4096)
            << i;
    EXPECT_NE(std::find(usbProgressSeen.begin(), usbProgressSeen.end(), 7100), usbProgressSeen.end());
    EXPECT_FALSE(std::filesystem::exists(folder / "study.reo"));
}

TEST_F(UsbDownloadFixture, TheDownloadAnswersWithTheFirstFailingStepAndRunsTheLaterOnes)
{
    struct Case
    {
        bool ecgFails; // the signal cannot take its name (a folder stands there): the unpack fails
        bool motionFails; // the motion memory answers with a wrong marker
        int expected;
    };
    for (const Case c : { Case { true, false, DvxUnpackError }, Case { true, true, DvxUnpackError },
             Case { false, true, DvxNoAnswer } }) {
        SCOPED_TRACE(::testing::Message() << c.ecgFails << " " << c.motionFails);
        folder = ScratchFolder();
        usbProgressSeen.clear();
        record(2);
        setup[1] |= 0x10; // motion recorded with the ECG
        serveMotionMemory(Bytes(2048, 0));
        if (c.motionFails)
            recorder.Answer(0x6553, MemoryHeaderAnswer(0x1234, 0, 0, 0, 2048));
        if (c.ecgFails)
            std::filesystem::create_directories(folder / "study.ecg" / "held");
        open(1);
        driver.LoadData(study.c_str(), usbProgressAnswer);
        EXPECT_EQ(driver.LastError, c.expected);
        // The motion step ran after the failed one.
        EXPECT_EQ(std::filesystem::exists(folder / "study.acc"), !c.motionFails);
        EXPECT_NE(std::find(usbProgressSeen.begin(), usbProgressSeen.end(), 7000), usbProgressSeen.end());
        // A failed unpack is reported once, as a failure, never first as a finished one.
        EXPECT_EQ(std::count(usbProgressSeen.begin(), usbProgressSeen.end(), 5100), 1);
    }
}

TEST_F(UsbDownloadFixture, ACounterGapAtTheRecordingPauseBecomesFiller)
{
    // A piece recording paused after the frames begun before block 40, for ten minutes: the
    // counter skips them, and the pause entry stands at the very frame where recording stopped.
    record(3);
    const std::uint32_t stop = TMemoryBlockView { memory.Blocks[40].data() }.Stamp() - 2;
    const std::uint32_t gap = 250 * 600;
    ShiftStamps(memory.Blocks, 40, gap);
    pausedAt(stop);
    driver.LoadData(study.c_str(), usbProgressAnswer);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(driver.PauseAt(), static_cast<int>(stop));
    const TStudySignal ecg = ReadStudySignal(study);
    ASSERT_EQ(ecg.Frames.size(), frames.size() + gap - 5 * 250);
    for (std::size_t t = 0; t < ecg.Frames.size(); t += 7) {
        if (t < stop)
            ASSERT_EQ(ecg.Frames[t][0], 4095 - frames[t][0]) << t;
        else if (t < stop + gap)
            ASSERT_EQ(ecg.Frames[t], (std::vector<int> { 2048, 2048, 2048, 0 })) << t;
        else
            ASSERT_EQ(ecg.Frames[t][2], 4095 - frames[t - gap][2]) << t;
    }
}
