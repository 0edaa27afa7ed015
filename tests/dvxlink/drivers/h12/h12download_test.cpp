#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/kit/checksums.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/cardimage.h"
#include "dvxlink/links/recordermemory.h"
#include "dvxlink/scratch.h"
#include "dvxlink/unpack/cardbuilder.h"
#include "dvxlink/unpack/pakbuilder.h"
#include "formats/studyfileprefix.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<int> progressSeen; // kind x 1000 + percent
bool stopAtStart = false;

bool progressAnswer(int kind, int percent)
{
    progressSeen.push_back(kind * 1000 + percent);
    return !(stopAtStart && kind == 2 && percent == 0);
}

bool filesLeftBeside(const fs::path& folder)
{
    return fs::exists(folder) && !fs::is_empty(folder);
}

int prefixChannels(const fs::path& file)
{
    const Bytes bytes = ReadBytes(file);
    if (bytes.size() < 1024)
        return -1;
    return formats::TStudyFilePrefix::FromBytes(bytes).DigitsNumber(formats::prefixfield::Channels);
}

// A later-generation recorder with cable detection (hardware 240 unless a test changes it) holding
// a finished study of three leads and a pacemaker channel, and the folder its study goes into.
struct H12DownloadFixture : H12DriverFixture
{
    fs::path folder = ScratchFolder() / "h12download";
    std::string study = (folder / "study.ecg").string();
    TEcgMemoryServer memory;
    Frames frames;
    std::uint32_t blocks = 0;

    void SetUp() override
    {
        H12DriverFixture::SetUp();
        Config().Reset();
        progressSeen.clear();
        stopAtStart = false;
        fs::remove_all(folder);
        fs::create_directories(folder);
        recorder.DeviceFlags = 0x05; // option words, patient-cable detection
        recorder.Setup[0] = 1;
        recorder.Setup[1] = 0x80 | 0x40 | 0x20; // ECG, a pacemaker channel, three leads
        recorder.SetRecording(2024, 6, 14, 10, 0, 24 * 60);
    }
    void TearDown() override
    {
        Config().Reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // `minutes` of the recording in the memory (three leads and the pacemaker channel), its header
    // holding `marks` (the rest of the mark area erased); the header answer announces the size
    // unless `announce` is false.
    void record(double minutes, bool announce = true, const std::vector<std::uint32_t>& marks = {},
        const std::vector<TRecordingPause>& pauses = {})
    {
        frames = SyntheticFrames(static_cast<int>(minutes * 60 * 250 / 33) * 33, 4, 1, 12);
        memory.Blocks = BuildMemory(frames, 12, -30, true).Blocks;
        memory.Header.assign(1024, 0);
        std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
        for (std::size_t i = 0; i < marks.size(); ++i)
            PutU32(memory.Header, 256 + 4 * i, marks[i]);
        blocks = static_cast<std::uint32_t>(memory.Blocks.size());
        const auto recorded = static_cast<std::uint32_t>(frames.size());
        memory.AttachLater(emulator, LaterMemoryHeaderAnswer(announce ? recorded : 0, announce ? blocks : 0, pauses));
    }

    void download() { driver.LoadData(study.c_str(), progressAnswer); }

    fs::path file(const char* ext) const { return fs::path(study).replace_extension(ext); }

    // The ".pak" holds the prefix, the header as the recorder sent it, every memory block and the
    // table of the pieces that stayed bad.
    void expectPakOfTheMemory() const
    {
        const Bytes pak = ReadBytes(file(".pak"));
        ASSERT_EQ(pak.size(), 2048 + blocks * PakBlockSize + BadBlockTableSize);
        EXPECT_TRUE(std::equal(memory.Header.begin(), memory.Header.end(), pak.begin() + 1024));
        for (std::uint32_t b = 0; b < blocks; ++b)
            ASSERT_TRUE(std::equal(memory.Blocks[b].begin(), memory.Blocks[b].end(),
                pak.begin() + static_cast<std::ptrdiff_t>(2048 + b * PakBlockSize)))
                << "block " << b;
    }

    TBadBlockTable pakTable() const
    {
        const Bytes pak = ReadBytes(file(".pak"));
        return TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
            pak.data() + pak.size() - BadBlockTableSize, BadBlockTableSize));
    }

    std::vector<TdvxEvent> eventTable()
    {
        std::vector<TdvxEvent> events(TdvxEventTableSize);
        driver.GetEventTable(events.data());
        return events;
    }
};

} // namespace

// The memory comes whole into the ".pak" (header, every block, an empty table), the recorder is
// told the announced size and the end of the read, and the ".pak" is unpacked into the ".ecg".
TEST_F(H12DownloadFixture, ARecordingArrivesWholeInThePakAndIsUnpacked)
{
    record(20);
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    expectPakOfTheMemory();
    EXPECT_EQ(pakTable().Count, 0);
    ASSERT_EQ(memory.StartParams.size(), 1u);
    EXPECT_EQ(memory.StartParams[0],
        (Bytes { static_cast<std::uint8_t>(blocks), static_cast<std::uint8_t>(blocks >> 8),
            static_cast<std::uint8_t>(blocks >> 16), 0, 0x00, 0xFF }));
    EXPECT_EQ(std::count(emulator.Controls.begin(), emulator.Controls.end(), 0x33), 1);
    EXPECT_EQ(prefixChannels(file(".ecg")), 4);
    EXPECT_GT(fs::file_size(file(".ecg")), 1024u + 4u * 2 * 250 * 60 * 19);
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_EQ(progressSeen.front(), 2000);
    EXPECT_NE(std::find(progressSeen.begin(), progressSeen.end(), 2100), progressSeen.end());
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Twelve recorded leads are eight in the signal files: the recorder stores eight and the other
// four are derived from them. The set-up counts a pacemaker channel in with the twelve leads (13);
// the recorder stores it after the eight, and it comes out inverted, as the pacemaker channel of
// every later-generation recording does.
TEST_F(H12DownloadFixture, TwelveLeadsAreDownloadedAsEight)
{
    for (const int pace : { 0, 1 }) {
        SCOPED_TRACE(pace);
        fs::remove_all(folder);
        fs::create_directories(folder);
        recorder.DeviceFlags = 0x01;
        recorder.Setup[1] = static_cast<std::uint8_t>(0x80 | (pace ? 0x40 : 0));
        frames = SyntheticFrames(5 * 60 * 250 / 33 * 33, 8 + pace, pace, 12);
        memory.Blocks = BuildMemory(frames, 12, -30, true).Blocks;
        memory.Header.assign(1024, 0);
        std::fill(memory.Header.begin() + 256, memory.Header.begin() + 512, 0xFF);
        blocks = static_cast<std::uint32_t>(memory.Blocks.size());
        memory.AttachLater(emulator, LaterMemoryHeaderAnswer(static_cast<std::uint32_t>(frames.size()), blocks));
        open();
        download();
        ASSERT_EQ(driver.LastError, DvxOk);
        expectPakOfTheMemory();
        EXPECT_EQ(prefixChannels(file(".pak")), 8 + pace);
        ASSERT_EQ(prefixChannels(file(".ecg")), 8 + pace);

        const Bytes ecg = ReadBytes(file(".ecg"));
        const std::size_t frameBytes = 2 * static_cast<std::size_t>(8 + pace);
        const std::size_t count = (ecg.size() - 1024) / frameBytes;
        ASSERT_GT(count, frames.size() / 2);
        const auto value = [&](std::size_t t, int c) {
            return static_cast<std::int16_t>(
                core::GetU16(ecg, 1024 + t * frameBytes + 2 * static_cast<std::size_t>(c)));
        };
        int lowest = 0, highest = 0;
        for (std::size_t t = 0; t < count; ++t) {
            lowest = std::min<int>(lowest, value(t, 0));
            highest = std::max<int>(highest, value(t, 0));
        }
        EXPECT_GT(highest - lowest, 200); // a lead, not filler
        if (pace) {
            int pulses = 0;
            for (std::size_t t = 0; t < count; ++t) {
                ASSERT_LE(value(t, 8), 0) << t;
                pulses += value(t, 8) < 0;
            }
            EXPECT_GT(pulses, static_cast<int>(count / 97 / 2));
        }
    }
}

// A memory whose blocks keep their stamps but hold not one record that decodes would unpack to
// filler alone: the download fails as an unpack error and leaves no ".ecg".
TEST_F(H12DownloadFixture, AMemoryThatDecodesToFillerAloneIsAnUnpackError)
{
    record(3);
    for (auto& block : memory.Blocks) {
        std::fill_n(block.begin(), PakPayloadSize, 0);
        Reseal(block);
    }
    open();
    download();
    EXPECT_EQ(driver.LastError, DvxUnpackError);
    EXPECT_TRUE(fs::exists(file(".pak")));
    EXPECT_FALSE(fs::exists(file(".ecg")));
    EXPECT_NE(std::find(progressSeen.begin(), progressSeen.end(), 5100), progressSeen.end());
}

// A header that leaves the size open: the default size is read until the first erased block, and
// nothing past the recording enters the ".pak" or its table.
TEST_F(H12DownloadFixture, AnOpenSizedMemoryEndsAtTheFirstErasedBlock)
{
    record(3, false);
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    expectPakOfTheMemory();
    EXPECT_EQ(pakTable().Count, 0);
    // The piece holding the first erased block was the last one asked for.
    EXPECT_EQ(memory.Request(), static_cast<int>(blocks / 16 + 1));
    EXPECT_EQ(memory.StartParams.at(0), (Bytes { 0, 0, 0, 0, 0x00, 0xFF }));
}

// Pieces the recorder sends twice are asked for afresh and written once; a block that stays
// damaged through every attempt is listed in the table and the download goes on.
TEST_F(H12DownloadFixture, RepeatedPiecesAreAskedAgainAndBadBlocksAreListed)
{
    record(5);
    memory.RepeatRequests = { 2, 5 };
    memory.CorruptTimes[40] = 1; // good on the second attempt
    memory.CorruptTimes[70] = 1000; // never good: piece 5 (blocks 64-79), bit 6
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    const Bytes pak = ReadBytes(file(".pak"));
    ASSERT_EQ(pak.size(), 2048 + blocks * PakBlockSize + BadBlockTableSize);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        if (b == 70)
            continue;
        ASSERT_TRUE(std::equal(memory.Blocks[b].begin(), memory.Blocks[b].end(),
            pak.begin() + static_cast<std::ptrdiff_t>(2048 + b * PakBlockSize)))
            << "block " << b;
    }
    const TBadBlockTable table = pakTable();
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Group[0], 5);
    EXPECT_EQ(table.Mask[0], 1u << 6);
    EXPECT_TRUE(fs::exists(file(".ecg")));
}

// With option set B bit 30 the header carries its byte sum rather than its CRC-32. The header's
// marks and the recording's pause make the event table when the unpacker collected none, and the
// pause reaches the unpacker: the recorder stopped at `stop` and went on at 10:10 (it started at
// 10:00), which the study shows as filler up to that time.
TEST_F(H12DownloadFixture, ByteSumHeaderMarksAndPausesMakeTheEventTable)
{
    recorder.OptionsB = std::uint64_t { 1 } << 30;
    memory.ByteSum = true;
    recorder.Setup[2] |= 0x08; // recorded in pieces
    open();
    // Before any download there is no table.
    std::vector<TdvxEvent> events = eventTable();
    EXPECT_EQ(driver.LastError, DvxNotSupported);

    record(4, true, { 2500, 40000 });
    const std::uint32_t stop = TMemoryBlockView { memory.Blocks[40].data() }.Stamp() + 30;
    const std::uint32_t gap = 600 * 250 - stop;
    ShiftStamps(memory.Blocks, 40, gap);
    emulator.Answer(0x6353,
        LaterMemoryHeaderAnswer(
            static_cast<std::uint32_t>(frames.size()), blocks, { { stop, 0, { 0x10, 0x10, 0x14, 0x06, 0x24 } } }));
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    expectPakOfTheMemory();
    events = eventTable();
    EXPECT_EQ(driver.LastError, DvxOk);
    const std::vector<std::pair<int, std::uint32_t>> expected { { 1, 2500 }, { 1, 40000 }, { 2, stop } };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int kind = events[i].Kind;
        const std::uint32_t value = events[i].Value;
        if (i < expected.size()) {
            EXPECT_EQ(kind, expected[i].first) << i;
            EXPECT_EQ(value, expected[i].second) << i;
        } else {
            EXPECT_EQ(kind, 0) << i;
        }
    }
    const std::uintmax_t studyFrames = (fs::file_size(file(".ecg")) - 1024) / (4 * 2);
    EXPECT_EQ(studyFrames, frames.size() + gap - 5 * 250 - 33);
}

// A wrong header, or a link lost before any piece of blocks came: -2 and no file.
TEST_F(H12DownloadFixture, FailuresBeforeAnyMemoryLeaveNoFile)
{
    struct TCase
    {
        const char* Name;
        std::uint16_t Marker;
        int DisconnectAt;
        std::vector<int> Progress;
    };
    const TCase cases[] = {
        { "wrong header word", 0x1234, -1, { 2000, 2000 } },
        { "link lost before the first piece of blocks", 0x63AC, 1, { 2000, 2000 } },
    };
    open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        progressSeen.clear();
        record(2);
        memory.DisconnectAtRequest = c.DisconnectAt;
        emulator.Answer(
            0x6353, LaterMemoryHeaderAnswer(static_cast<std::uint32_t>(frames.size()), blocks, {}, c.Marker));
        download();
        EXPECT_EQ(driver.LastError, DvxNoAnswer);
        EXPECT_FALSE(filesLeftBeside(folder));
        EXPECT_EQ(progressSeen, c.Progress);
    }
}

// A link lost after pieces of blocks came still gives the study of what came; the piece that never
// came stands in the ".pak" as a bad one.
TEST_F(H12DownloadFixture, ALinkLostAfterSomePiecesUnpacksWhatCame)
{
    record(10);
    memory.DisconnectAtRequest = 20;
    open();
    download();
    EXPECT_EQ(driver.LastError, DvxOk);
    const Bytes pak = ReadBytes(file(".pak"));
    EXPECT_EQ(pak.size(), 2048 + 20 * 16 * PakBlockSize + BadBlockTableSize);
    const TBadBlockTable table = pakTable();
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Group[0], 20);
    EXPECT_EQ(table.Mask[0], 0xFFFF);
    EXPECT_TRUE(fs::exists(file(".ecg")));
}

// A stop at the start leaves nothing and is no failure; nor does the recorder get asked anything.
TEST_F(H12DownloadFixture, AStopAtTheStartLeavesNoFileAndNoError)
{
    record(2);
    open();
    stopAtStart = true;
    const std::size_t before = emulator.Frames.size();
    download();
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_FALSE(filesLeftBeside(folder));
    for (const std::uint16_t cmd : commandsSince(before))
        EXPECT_NE(cmd, 0x6353);
    EXPECT_TRUE(memory.StartParams.empty());
}

// A ".pak" that cannot be written whole is not unpacked: neither it nor an ".ecg" is left.
TEST_F(H12DownloadFixture, AShortWriteOfThePakEndsWithAFileErrorAndNoFiles)
{
    record(10);
    ASSERT_GT(blocks * PakBlockSize, 64u * 1024);
    open();
    // A file-size limit makes the ".pak"'s writes fall short.
    EXPECT_EXIT(RunWithFileSizeLimit(64 * 1024,
                    [&] {
                        driver.LoadData(study.c_str(), progressAnswer);
                        return driver.LastError == DvxFileError;
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(filesLeftBeside(folder));
}

// The card-type models without option set B bit 28 offer no download.
TEST_F(H12DownloadFixture, CardModelsWithoutTheDownloadOptionRefuse)
{
    recorder.Hw = 160;
    record(1);
    open();
    download();
    EXPECT_EQ(driver.LastError, DvxNotSupported);
    EXPECT_FALSE(filesLeftBeside(folder));
}

namespace {

// A card-type recorder (hardware 160 with its download option) whose memory is a card image of
// three leads; the study's blocks are laid by the card writer.
struct H12ImageFixture : H12DownloadFixture
{
    TCardImage image { 1 << 16 };
    CardFrames laid;

    void SetUp() override
    {
        H12DownloadFixture::SetUp();
        recorder.Hw = 160;
        recorder.OptionsB = std::uint64_t { 1 } << 28;
        recorder.Setup[1] = 0x80 | 0x20; // ECG, three leads
    }

    // `count` signal blocks of a card set up as `setup`, each with the extras `extras` gives it
    // (the block's number, the frames a block holds), into the recorder's memory.
    void lay(const TCardSetup& setup, std::uint32_t count,
        const std::function<void(std::uint32_t, int, TCardExtras&)>& extras)
    {
        ConfigureCard(image, setup);
        TCardWriter writer(image, 21);
        const int per = writer.FramesPerBlock();
        const CardFrames signal = CardSignal(writer.Layout(), static_cast<int>(count) * per);
        for (std::uint32_t b = 0; b < count; ++b) {
            const auto first = signal.begin() + static_cast<std::ptrdiff_t>(b) * per;
            const CardFrames part(first, first + per);
            TCardExtras x;
            extras(b, per, x);
            writer.Signal(part, x);
            laid.insert(laid.end(), part.begin(), part.end());
        }
        writer.Finish();
        blocks = writer.Blocks();
        memory.Plain = true;
        memory.Image = CardMemory(image, blocks);
    }
    // `count` blocks of three leads, every `markEvery`-th one with a mark of kind 5 (0: none).
    void lay(std::uint32_t count, int markEvery = 0)
    {
        lay({ 0x50, 3, 0, false, 250, 12 }, count, [markEvery](std::uint32_t b, int, TCardExtras& x) {
            if (markEvery && b % static_cast<std::uint32_t>(markEvery) == 0) {
                x.Flags = 0x01;
                x.MarkKind = 5;
            }
        });
    }

    // The header announces the study's signal blocks (or leaves the size open); the first piece
    // brings the four sectors before them.
    void attach(bool announce = true)
    {
        memory.AttachLater(emulator,
            LaterMemoryHeaderAnswer(announce ? static_cast<std::uint32_t>(laid.size()) : 0, announce ? blocks : 0));
    }
};

} // namespace

// The memory image: the prefix in place of sectors 8446 and 8447, then the memory from sector
// 8448, so that the set-up sector 8449 lies at byte 1536; the card unpacker makes the ".ecg".
TEST_F(H12ImageFixture, TheMemoryImageHoldsTheCardFromSector8446AndIsUnpacked)
{
    lay(600);
    attach();
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_FALSE(fs::exists(file(".pak")));
    const Bytes img = ReadBytes(file(".img"));
    ASSERT_GE(img.size(), 1024 + memory.Image.size());
    EXPECT_TRUE(std::equal(memory.Image.begin(), memory.Image.end(), img.begin() + 1024));
    EXPECT_TRUE(std::equal(image.Setup.Bytes.begin(), image.Setup.Bytes.end(), img.begin() + 1536));
    // Every frame laid, less the five seconds the unpacker clips, in three channels.
    EXPECT_EQ(prefixChannels(file(".ecg")), 3);
    EXPECT_EQ(fs::file_size(file(".ecg")), 1024 + (laid.size() - 5 * 250) * 3 * 2);
}

// A recorder of the 0xC0 series recording respiration (options C bit 15, in the recorder and in
// its card's set-up): the set-up the recorder reports names the channel, so the download gives its
// ".rsp" as the card read in a card reader does, one value per frame.
TEST_F(H12ImageFixture, TheRespirationOfTheC0SeriesGetsItsFile)
{
    recorder.Hw = 0xC0;
    recorder.OptionsC[1] = 0x80;
    lay({ 0xC0, 3, 0, false, 250, 12, 0, 0, 0, Bit(15) }, 200, [](std::uint32_t b, int per, TCardExtras& x) {
        for (int f = 0; f < per; ++f)
            x.Extra.push_back({ 3000 * ((static_cast<int>(b) * per + f) / 250 % 2) });
    });
    attach();
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(prefixChannels(file(".ecg")), 3);
    ASSERT_EQ(prefixChannels(file(".rsp")), 1);
    const Bytes rsp = ReadBytes(file(".rsp"));
    ASSERT_EQ(rsp.size(), 1024 + 2 * laid.size());
    EXPECT_NE(std::adjacent_find(rsp.begin() + 1024, rsp.end(), std::not_equal_to<>()), rsp.end());
}

// An image whose size the header leaves open ends at the first erased piece; a piece that stays
// bad is kept as it came and listed.
TEST_F(H12ImageFixture, AnOpenSizedImageEndsAtTheErasedMemory)
{
    lay(300);
    attach(false);
    memory.BadPlainRequests = { 2 };
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    const Bytes img = ReadBytes(file(".img"));
    const std::size_t pieces = (memory.Image.size() + 8191) / 8192;
    ASSERT_EQ(img.size(), 1024 + pieces * 8192 + BadBlockTableSize);
    EXPECT_TRUE(std::equal(memory.Image.begin(), memory.Image.end(), img.begin() + 1024));
    const TBadBlockTable table = TBadBlockTable::FromBytes(std::span<const std::uint8_t, BadBlockTableSize>(
        img.data() + img.size() - BadBlockTableSize, BadBlockTableSize));
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Group[0], 3);
    EXPECT_EQ(memory.Request(), static_cast<int>(pieces)); // the erased piece was the last asked for
}

// A piece whose first word is the previous piece's (memory content may repeat) is kept, while a
// piece the recorder really sent twice is asked for again: the image is the memory either way.
TEST_F(H12ImageFixture, OnlyARealRepeatOfAPieceIsAskedForAgain)
{
    lay(300);
    std::copy_n(memory.Image.begin() + 2 * 8192, 4, memory.Image.begin() + 3 * 8192);
    memory.RepeatRequests = { 6 };
    attach();
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    const Bytes img = ReadBytes(file(".img"));
    ASSERT_GE(img.size(), 1024 + memory.Image.size());
    EXPECT_TRUE(std::equal(memory.Image.begin(), memory.Image.end(), img.begin() + 1024));
}

// The unpacker's events make the table, the first 64 of them; a link lost in the first piece
// leaves nothing.
TEST_F(H12ImageFixture, CollectedEventsKeepTheFirst64)
{
    lay(160, 2); // 80 marks of kind 5
    attach();
    open();
    download();
    ASSERT_EQ(driver.LastError, DvxOk);
    const std::vector<TdvxEvent> events = eventTable();
    EXPECT_EQ(driver.LastError, DvxOk);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int kind = events[i].Kind;
        const std::uint32_t value = events[i].Value;
        EXPECT_EQ(kind, 105) << i;
        EXPECT_GT(value, i == 0 ? 0u : +events[i - 1].Value) << i;
    }

    fs::remove_all(folder);
    fs::create_directories(folder);
    memory.DisconnectAtRequest = 0;
    download();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_FALSE(fs::exists(file(".img")));
}

// The recording's pauses from the memory header: entries count while their starts ascend, each
// lasting from its start to the time the recording went on; an end time that is no date gives the
// shortest pause, one days away the longest gap the unpacker fills.
TEST(H12RecordingPauses, TheHeaderEntriesBecomeTheSegmentTable)
{
    const SYSTEMTIME start { 2024, 6, 0, 14, 10, 0, 0, 0 };
    using End = std::array<std::uint8_t, 5>;
    const End at1005 { 0x05, 0x10, 0x14, 0x06, 0x24 };
    const End at1010 { 0x10, 0x10, 0x14, 0x06, 0x24 };
    const End at1020 { 0x20, 0x10, 0x14, 0x06, 0x24 };
    const End erased { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    const End tenDaysOn { 0x05, 0x10, 0x24, 0x06, 0x24 };
    struct TCase
    {
        const char* Name;
        std::vector<TRecordingPause> Pauses;
        std::uint32_t Frames;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Expected; // start, length
    };
    const TCase cases[] = {
        { "one pause", { { 15000, 0, at1005 } }, 200000, { { 15000, 60000 } } },
        { "three pauses", { { 15000, 0, at1005 }, { 30000, 0, at1010 }, { 60000, 0, at1020 } }, 200000,
            { { 15000, 60000 }, { 30000, 120000 }, { 60000, 240000 } } },
        { "starts out of order", { { 30000, 0, at1010 }, { 15000, 0, at1005 } }, 200000, {} },
        { "a third pause at the end of the recording",
            { { 15000, 0, at1005 }, { 30000, 0, at1010 }, { 200000, 0, at1020 } }, 200000,
            { { 15000, 60000 }, { 30000, 120000 } } },
        { "no end date", { { 15000, 0, erased } }, 200000, { { 15000, 30 * 250 } } },
        { "ten days away", { { 15000, 0, tenDaysOn } }, 200000,
            { { 15000, static_cast<std::uint32_t>(MaxTimelineGapSeconds * 250) } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryPieces pieces;
        pieces.Begin(100);
        pieces.TakeSegments(LaterMemoryHeaderAnswer(c.Frames, 100, c.Pauses), start, 250);
        const TSegmentTable& table = pieces.Segments();
        ASSERT_EQ(table.Count, c.Expected.size());
        for (std::size_t k = 0; k < c.Expected.size(); ++k) {
            EXPECT_EQ(table.Start[k], c.Expected[k].first) << k;
            EXPECT_EQ(table.Length[k], c.Expected[k].second) << k;
        }
    }
}
