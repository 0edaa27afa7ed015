#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/bth/bthfixture.h"
#include "dvxlink/kit/studyprefix.h"
#include "dvxlink/scratch.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

// A blood-pressure recorder of generation 4 with one study in its memories.
struct BthDownloadFixture : BthDriverFixture
{
    std::filesystem::path folder;
    std::string study;

    void SetUp() override
    {
        BthDriverFixture::SetUp();
        recorder.Hw = 25;
        recorder.DeviceFlags = 0x00;
        recorder.OptionsA = 0x0000000000000010ull;
        recorder.Setup[0] = 0xFF;
        recorder.Setup[1] = 0x03;
        recorder.SetRecording(2024, 6, 14, 9, 0, 1440);
        folder = ScratchFolder();
        study = (folder / "study.rsh").string();
    }
    formats::TStudyFilePrefix prefix()
    {
        TdvxDeviceInfo info {};
        TdvxDesktopInfo setup {};
        return StudyPrefixBuild(info, setup, 12);
    }
    // A study in every memory: 9000 bytes of blood pressure, motion values after the skipped
    // bytes, and a voice note of three blocks (the header's among them).
    void everyMemory()
    {
        bth.BpMemory = pattern(9000);
        bth.MotionWord = 1024 + 256;
        bth.MotionMemory = Bytes(1024 + 256, 1);
        bth.VoiceWord = 0x1234;
        bth.VoiceBlocks = 3;
        bth.VoiceMemory = Bytes(3 * 1024, 0);
        for (std::size_t b = 0; b < 3; ++b)
            PutU16(bth.VoiceMemory, b * 1024 + 1018, 0x1234);
        recorder.DeviceFlags = 0xC0; // voice and motion told by the memory header
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(BthDownloadFixture, TheBloodPressureMemoryIsReadInChunksOfPiecesAndKeptWithItsHeader)
{
    bth.BpMemory = pattern(20000);
    recorder.OptionsA = 0x0102030405060718ull;
    open();
    driver.LoadBpMemory(study, prefix());
    EXPECT_EQ(driver.LastError, DvxOk);

    std::vector<std::uint32_t> addresses;
    std::vector<int> lengths;
    for (const auto& p : bth.Pieces) {
        addresses.push_back(p.Address);
        lengths.push_back(p.Length);
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t a = 0; a < 20000; a += 1024)
        expected.push_back(a);
    EXPECT_EQ(addresses, expected);
    EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 1024), 19);
    EXPECT_EQ(lengths.back(), 544); // the last chunk is 3616 bytes: 3 pieces and 544
    EXPECT_EQ(countOf(0x0000) + countOf(0x293A), 0); // no start or guard command

    const Bytes ad = ReadBytes(folder / "study.ad");
    ASSERT_EQ(ad.size(), 1024 + 20000 + 4098u);
    EXPECT_EQ(core::GetU16(ad, 1024 + 2), 0x55AA);
    EXPECT_EQ(ad[1024 + 4], 25);
    EXPECT_EQ(core::GetU64(ad, 1024 + 6), recorder.OptionsA);
    EXPECT_EQ(core::GetU64(ad, 1024 + 14), 0u); // these recorders have no options B
    EXPECT_TRUE(std::equal(bth.BpMemory.begin() + 1024, bth.BpMemory.end(), ad.begin() + 2048));
    EXPECT_EQ(driver.BadTable().Count, 0);
}

TEST_F(BthDownloadFixture, APieceThatStaysUnansweredIsListedAndEndsTheRead)
{
    bth.BpMemory = pattern(20000);
    bth.FailingPieces[8192 + 2048] = -1; // chunk 2, piece 2
    bth.FailingPieces[1024] = 7; // answered at the eighth attempt
    open();
    driver.LoadBpMemory(study, prefix());
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    ASSERT_EQ(driver.BadTable().Count, 1);
    EXPECT_EQ(driver.BadTable().Group[0], 2);
    EXPECT_EQ(driver.BadTable().Mask[0], 1 << 2);
    // Without a progress report in that pass the read ends with the failed chunk, zero where
    // nothing came.
    const Bytes ad = ReadBytes(folder / "study.ad");
    ASSERT_EQ(ad.size(), 1024 + 2 * 8192 + 4098u);
    EXPECT_TRUE(std::equal(bth.BpMemory.begin() + 1024, bth.BpMemory.begin() + 8192 + 2048, ad.begin() + 2048));
    EXPECT_TRUE(
        std::all_of(ad.begin() + 1024 + 8192 + 2048, ad.begin() + 1024 + 2 * 8192, [](auto b) { return b == 0; }));
}

TEST_F(BthDownloadFixture, AMotionReadWithoutValuesLeavesNoFile)
{
    struct Case
    {
        const char* What;
        std::uint32_t Count;
        std::int32_t Error;
        bool File;
    };
    const Case cases[] = {
        { "blank count", 0xFFFFFFFF, DvxNoAnswer, false },
        { "only the skipped bytes", 256, DvxOk, false },
        { "values after them", 300, DvxOk, true },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        bth.MotionWord = c.Count;
        bth.MotionMemory = Bytes(300, 0);
        bth.MotionMemory[256] = 0x80; // -128
        bth.MotionMemory[257] = 0x7F;
        std::filesystem::remove(folder / "study.acc");
        driver.LoadAcc(study, prefix(), nullptr);
        EXPECT_EQ(driver.LastError, c.Error);
        EXPECT_EQ(std::filesystem::exists(folder / "study.acc"), c.File);
    }
    const Bytes acc = ReadBytes(folder / "study.acc");
    ASSERT_EQ(acc.size(), 1024 + 44 * 2u);
    EXPECT_EQ(static_cast<std::int16_t>(core::GetU16(acc, 1024)), -128 * 4 + 512);
    EXPECT_EQ(core::GetU16(acc, 1026), 127 * 4 + 512);
    EXPECT_EQ(core::GetU16(acc, 1028), 512);
}

TEST_F(BthDownloadFixture, TheWholeDownloadWritesTheBloodPressureVoiceAndMotionFiles)
{
    everyMemory();
    open();
    driver.LoadData(study.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(files(), (std::vector<std::string> { "study.acc", "study.ad", "study.wav" }));
    EXPECT_EQ(bth.VoiceEnds, 1);
    // Two voice blocks after the skipped first: 678 samples each.
    EXPECT_EQ(std::filesystem::file_size(folder / "study.wav"), 44 + 2 * 678 * 2u);
    EXPECT_EQ(std::filesystem::file_size(folder / "study.acc"), 1024 + 1024 * 2u);
    const Bytes wav = ReadBytes(folder / "study.wav");
    EXPECT_EQ(static_cast<std::int16_t>(core::GetU16(wav, 44)), -32768);
    EXPECT_EQ(bth.Pieces[bth.Pieces.size() - 3].Address, 0x800000u + 2 * 1024); // the last voice block
}

// A download whose ".ad" the disk cannot hold whole (8 KiB a file) fails with the file error,
// although the voice note and the motion channel after it (small enough) were written: the study's earlier ".ad"
// stays, and the download is not reported as done.
TEST_F(BthDownloadFixture, AnAdTheDiskCannotHoldFailsTheDownloadWhateverFollows)
{
    everyMemory();
    open();
    WriteBytes(folder / "study.ad", { 1, 2, 3 });
    EXPECT_EXIT(RunWithFileSizeLimit(8192,
                    [&] {
                        driver.LoadData(study.c_str(), nullptr);
                        return driver.LastError == DvxFileError && std::filesystem::exists(folder / "study.wav")
                            && std::filesystem::exists(folder / "study.acc");
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(folder / "study.ad"), (Bytes { 1, 2, 3 }));
}

// A voice note the disk cannot hold whole (here 8 KiB of a file, nineteen blocks of speech) is not
// put in place: the download fails with the file error and the study's earlier ".wav" stays.
TEST_F(BthDownloadFixture, AVoiceNoteTheDiskCannotHoldLeavesTheEarlierWav)
{
    bth.VoiceWord = 0x1234;
    bth.VoiceBlocks = 20;
    bth.VoiceMemory = pattern(20 * 1024);
    for (std::size_t b = 0; b < 20; ++b) {
        PutU16(bth.VoiceMemory, b * 1024 + 1018, 0x1234);
        PutU16(bth.VoiceMemory, b * 1024 + 1020, 0); // untagged: the ".wav"
    }
    open();
    WriteBytes(folder / "study.wav", { 1, 2, 3 });
    EXPECT_EXIT(RunWithFileSizeLimit(8192,
                    [&] {
                        driver.LoadAudioNote(study.c_str(), nullptr);
                        return driver.LastError == DvxFileError;
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(folder / "study.wav"), (Bytes { 1, 2, 3 }));
    EXPECT_EQ(files(), std::vector<std::string> { "study.wav" });

    // With room for it the note replaces the earlier one.
    driver.LoadAudioNote(study.c_str(), nullptr);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(std::filesystem::file_size(folder / "study.wav"), 44 + 19 * 678 * 2u);
}
