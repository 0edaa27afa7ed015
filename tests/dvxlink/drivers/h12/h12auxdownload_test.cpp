#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dvxlink/drivers/h12/h12fixture.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/h12auxmemory.h"
#include "dvxlink/scratch.h"
#include "dvxlink/signal/audio.h"
#include "dvxlink/support/studyfiles.h"
#include "formats/rawvolume.h"
#include "formats/studyfileprefix.h"
#include "core/recordfields.h"

using namespace DVX;
using namespace DVXTEST;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The accelerometer part of the download is reached through the driver's own LoadData; the tests
// call it directly.
struct AccAccess : TH12Driver
{
    static auto load() { return &AccAccess::LoadAcc; }
};

struct ProgressLog
{
    std::vector<std::pair<int, int>> Calls;
    std::function<bool(int kind, int percent)> Answer; // none: go on
};
ProgressLog g_auxProgress;

bool recordAuxProgress(int kind, int percent)
{
    g_auxProgress.Calls.emplace_back(kind, percent);
    return !g_auxProgress.Answer || g_auxProgress.Answer(kind, percent);
}

bool auxReported(int kind, int percent)
{
    for (const auto& call : g_auxProgress.Calls)
        if (call == std::make_pair(kind, percent))
            return true;
    return false;
}

int countOf(const TRecorderEmulator& e, std::uint16_t cmd)
{
    int n = 0;
    for (const auto& f : e.Frames)
        n += f.Cmd == cmd;
    return n;
}

// Motion units of sensor kind 1: six 12-bit values in 9 bytes (the low 12 bits of four
// little-endian words; the fifth value's low byte in byte 8 and its high nibble on top of the
// fourth word; the sixth value's three nibbles on top of the first three words), 113 groups and
// 3 unused bytes per unit. The values count on from 0 across the units.
Bytes packedMotion(int units, std::vector<int>& values)
{
    Bytes motion(static_cast<std::size_t>(units) * 1024, 0);
    int next = 0;
    for (int u = 0; u < units; ++u)
        for (int g = 0; g + 9 <= 1020; g += 9) {
            int v[6];
            for (int& x : v) {
                x = next++ % 4096;
                values.push_back(x);
            }
            const int tops[4] = { v[5] & 0xF, (v[5] >> 4) & 0xF, (v[5] >> 8) & 0xF, (v[4] >> 8) & 0xF };
            const std::size_t at = static_cast<std::size_t>(u) * 1024 + static_cast<std::size_t>(g);
            for (int k = 0; k < 4; ++k)
                PutU16(motion, at + 2 * static_cast<std::size_t>(k), static_cast<std::uint16_t>(v[k] | tops[k] << 12));
            motion[at + 8] = static_cast<std::uint8_t>(v[4] & 0xFF);
        }
    return motion;
}

// Motion units of the other sensor kinds: three signed 16-bit values in 6 bytes, 170 groups per
// unit, counting on from -3000.
Bytes plainMotion(int units, std::vector<int>& values)
{
    Bytes motion(static_cast<std::size_t>(units) * 1024, 0);
    int next = -3000;
    for (int u = 0; u < units; ++u)
        for (int g = 0; g + 2 <= 1020; g += 2) {
            values.push_back(next);
            PutU16(motion, static_cast<std::size_t>(u) * 1024 + static_cast<std::size_t>(g),
                static_cast<std::uint16_t>(next++));
        }
    return motion;
}

std::vector<int> accValues(const Bytes& file)
{
    std::vector<int> values;
    for (std::size_t at = 1024; at + 2 <= file.size(); at += 2)
        values.push_back(static_cast<std::int16_t>(file[at] | file[at + 1] << 8));
    return values;
}

// The study's prefix as the download hands it over: the ECG's signal fields and the patient.
formats::TStudyFilePrefix studyPrefix()
{
    using namespace formats::prefixfield;
    formats::TStudyFilePrefix p;
    p.SetMagic();
    p.SetNumber(formats::prefixfield::Rate, 250, formats::PrefixNumberForm::Right4);
    p.SetNumber(Channels, 8, formats::PrefixNumberForm::Right4);
    p.SetNumber(AuxChannels, 1, formats::PrefixNumberForm::Right4);
    p.SetLeadsText(8, 14);
    p.SetText(Surname, "Иванов");
    return p;
}

class H12AuxFixture : public H12DriverFixture
{
protected:
    TH12AuxMemory aux { emulator };
    fs::path folder;
    std::string study;

    void SetUp() override
    {
        H12DriverFixture::SetUp();
        folder = ScratchFolder();
        study = (folder / "study.ecg").string();
        g_auxProgress = {};
    }

    void loadAcc(int kind) { (driver.*AccAccess::load())(study, studyPrefix(), kind, recordAuxProgress); }
    void loadNote() { driver.LoadAudioNote(study.c_str(), recordAuxProgress); }
};

// A voice piece of 1017 bytes whose bytes count from `seed`.
Bytes voicePiece(int seed)
{
    Bytes piece(1017);
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<std::uint8_t>(seed + static_cast<int>(i) * 7);
    return piece;
}

} // namespace

// ---- Accelerometer memory ----

TEST_F(H12AuxFixture, BothSensorKindsBecomeTheAccFileWithTheirOwnPrefix)
{
    struct Case
    {
        int kind;
        const char* rate;
        Bytes (*build)(int units, std::vector<int>& values);
    };
    open();
    for (const Case c : { Case { 1, "  16", packedMotion }, Case { 2, "  31", plainMotion } }) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(folder);
        fs::create_directories(folder);
        g_auxProgress = {};
        emulator.Frames.clear();
        emulator.Controls.clear();
        emulator.MemoryWords.clear();
        aux.StartParams.clear();
        // Ten units: a whole chunk of eight and a last chunk of two.
        std::vector<int> values;
        aux.ServeMotion(c.build(10, values));
        const int before = backend.PausedMs;
        loadAcc(c.kind);
        EXPECT_EQ(driver.LastError, DvxOk);
        // The recorder's pause after the read ran on the link's clock.
        EXPECT_GE(backend.PausedMs - before, 100);

        const Bytes file = ReadBytes(folder / "study.acc");
        ASSERT_GE(file.size(), 1024u);
        EXPECT_EQ(accValues(file), values);
        const auto prefix = formats::TStudyFilePrefix::FromBytes(file);
        using namespace formats::prefixfield;
        EXPECT_EQ(prefix.RawText(formats::prefixfield::Rate), c.rate);
        EXPECT_EQ(prefix.RawText(Channels), "   3");
        EXPECT_EQ(prefix.RawText(AuxChannels), "   0");
        EXPECT_EQ(prefix.Text(LeadsText), "Отведений-3,разрядов-12");
        EXPECT_EQ(prefix.Text(Surname), "Иванов");
        EXPECT_TRUE(prefix.HasMagic());

        // The read was started for the memory's size and ended with the recorder.
        ASSERT_EQ(aux.StartParams.size(), 1u);
        EXPECT_EQ(aux.StartParams[0], (Bytes { 0x00, 0x28, 0x00, 0x00, 0x00, 0xFF }));
        EXPECT_EQ(emulator.MemoryWords, (std::vector<std::uint16_t> { 0, 0 }));
        EXPECT_EQ(emulator.Controls, (std::vector<std::uint8_t> { 0x33 }));
        EXPECT_EQ(g_auxProgress.Calls.front(), std::make_pair(7, 0));
        EXPECT_EQ(g_auxProgress.Calls.back(), std::make_pair(7, 100));
        EXPECT_FALSE(PartFilesIn(folder));
    }
    // The transfers ran at the accelerometer's latency, and the usual one came back after.
    const auto& latencies = backend.LastPort->Latencies;
    ASSERT_GE(latencies.size(), 2u);
    EXPECT_EQ(latencies[latencies.size() - 2], 10);
    EXPECT_EQ(latencies.back(), 16);
}

TEST_F(H12AuxFixture, AChunkWithABadUnitIsReadAgainOnEveryAdapterKind)
{
    for (const int kind : { 1, 2, 3 }) {
        SCOPED_TRACE(kind);
        fs::remove_all(folder);
        fs::create_directories(folder);
        emulator.MemoryWords.clear();
        std::vector<int> values;
        aux.ServeMotion(plainMotion(12, values));
        aux.DamagedReads = { 1, 2 }; // the second chunk comes bad twice
        backend.AttachOnly(kind);
        driver.Close();
        ASSERT_TRUE(OpenFirstAdapter([this](const TAdapterInfo& adapter) { return driver.OpenAdapter(adapter); }));
        loadAcc(2);
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(accValues(ReadBytes(folder / "study.acc")), values);
        EXPECT_EQ(emulator.MemoryWords, (std::vector<std::uint16_t> { 0, 0, 0xFFFF, 0xFFFF }));
    }
}

TEST_F(H12AuxFixture, AChunkThatStaysBadEndsTheReadAndKeepsWhatCameBefore)
{
    open();
    std::vector<int> values;
    aux.ServeMotion(plainMotion(20, values)); // three chunks
    aux.BadChunks = { 1 };
    loadAcc(2);
    EXPECT_EQ(driver.LastError, DvxOk);
    // Fifteen tries of the second chunk, then no more reading; the recorder's read is ended.
    std::vector<std::uint16_t> words { 0, 0 };
    words.insert(words.end(), 14, 0xFFFF);
    EXPECT_EQ(emulator.MemoryWords, words);
    EXPECT_EQ(emulator.Controls, (std::vector<std::uint8_t> { 0x33 }));
    // The first chunk's eight units are the start of the motion signal.
    values.resize(8 * 510);
    EXPECT_EQ(accValues(ReadBytes(folder / "study.acc")), values);
    EXPECT_FALSE(PartFilesIn(folder));
}

TEST_F(H12AuxFixture, NoAccFileWhenTheMemoryIsNotThereOrTheStartIsRefused)
{
    open();
    std::vector<int> values;
    aux.ServeMotion(plainMotion(2, values));
    WriteBytes(folder / "study.acc", { 1, 2, 3 });

    // A wrong marker: the recorder has no accelerometer memory to give.
    aux.MotionMarker = 0x63AC;
    loadAcc(2);
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_TRUE(emulator.MemoryWords.empty());

    // The caller stops at the start: nothing is asked.
    aux.MotionMarker = 0x65AC;
    g_auxProgress.Answer = [](int, int) { return false; };
    const int headers = countOf(emulator, 0x6553);
    loadAcc(2);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(countOf(emulator, 0x6553), headers);

    // An earlier study's file stays as it was.
    EXPECT_EQ(ReadBytes(folder / "study.acc"), (Bytes { 1, 2, 3 }));
    EXPECT_FALSE(PartFilesIn(folder));
}

TEST_F(H12AuxFixture, AStopAskedDuringTheReadKeepsWhatWasRead)
{
    open();
    std::vector<int> values;
    aux.ServeMotion(plainMotion(48, values)); // six chunks
    emulator.MsPerTransfer = 60; // a report is due at every second chunk
    g_auxProgress.Answer = [](int, int percent) { return percent == 0 || percent == 100; };
    loadAcc(2);
    EXPECT_EQ(driver.LastError, DvxOk);
    EXPECT_EQ(g_auxProgress.Calls.size(), 2u);
    EXPECT_FALSE(auxReported(7, 100));
    EXPECT_EQ(emulator.Controls, (std::vector<std::uint8_t> { 0x33 }));
    const auto read = accValues(ReadBytes(folder / "study.acc"));
    ASSERT_GT(read.size(), 0u);
    ASSERT_LT(read.size(), values.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), values.begin()));
}

TEST_F(H12AuxFixture, AShortWriteLeavesNoFileAndAFileError)
{
    open();
    std::vector<int> values;
    aux.ServeMotion(plainMotion(8, values));
    WriteBytes(folder / "study.acc", { 1, 2, 3 });
    // A file-size limit lets the prefix in and cuts the first chunk short.
    EXPECT_EXIT(RunWithFileSizeLimit(4096,
                    [this] {
                        loadAcc(2);
                        return driver.LastError == DvxFileError;
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(folder / "study.acc"), (Bytes { 1, 2, 3 }));

    // A voice note too long for the limit: neither its ".wav" nor the container.
    std::vector<Bytes> pieces;
    for (int i = 0; i < 4; ++i)
        pieces.push_back(voicePiece(i));
    aux.ServeVoice(pieces, 0, 8);
    EXPECT_EXIT(RunWithFileSizeLimit(4096,
                    [this] {
                        loadNote();
                        return driver.LastError == DvxFileError;
                    }),
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(folder / "study.wav"));
    EXPECT_FALSE(fs::exists(folder / "study.wvс"));
    EXPECT_FALSE(PartFilesIn(folder));
}

// ---- Voice note ----

TEST_F(H12AuxFixture, TheVoiceNoteIsFetchedPieceByPieceIntoTheWavAndTheContainer)
{
    open();
    std::vector<Bytes> pieces { voicePiece(1), voicePiece(50), voicePiece(99) };
    aux.ServeVoice(pieces, 0x00012340, 5); // three fetches: counters 0, 2 and 4
    loadNote();
    EXPECT_EQ(driver.LastError, DvxOk);

    ASSERT_EQ(aux.FetchParams.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t position = 0x00012340 + 2 * static_cast<std::uint32_t>(i);
        EXPECT_EQ(aux.FetchParams[i],
            (Bytes { static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(position >> 8),
                static_cast<std::uint8_t>(position >> 16), 0, 2, 0 }));
    }
    // Only the first 1017 bytes of each piece are sound: 678 samples.
    TAudioStream expected;
    for (const Bytes& piece : pieces)
        AppendAudioSamples12(expected, piece);
    const Bytes wav = ReadBytes(folder / "study.wav");
    ASSERT_EQ(wav.size(), WavHeaderSize + 3 * 678 * 2);
    EXPECT_TRUE(std::equal(expected.Bytes.begin(), expected.Bytes.end(), wav.begin() + WavHeaderSize));
    EXPECT_EQ(core::GetU32(wav, 24), 16000u);
    EXPECT_EQ(core::GetU32(wav, 40), 3u * 678 * 2);

    // The container holds the note as its one section at the start of the time line.
    formats::TRawVolume volume;
    ASSERT_TRUE(volume.Open((folder / "study.wvс").string()));
    std::vector<std::uint32_t> numbers;
    volume.GetKeys(numbers);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t> { 0 }));
    Bytes section(wav.size() + 16);
    std::uint32_t length = static_cast<std::uint32_t>(section.size());
    ASSERT_TRUE(volume.ReadSection(0, section.data(), length));
    section.resize(length);
    EXPECT_EQ(section, wav);

    EXPECT_EQ(g_auxProgress.Calls, (std::vector<std::pair<int, int>> { { 7, 80 }, { 7, 100 }, { 7, 100 } }));
    EXPECT_EQ(emulator.ProtocolErrors, 0);
    EXPECT_FALSE(PartFilesIn(folder));
}

TEST_F(H12AuxFixture, TheNoteIsWrittenAtTheRateOfTheRecordersType)
{
    struct Case
    {
        std::uint8_t hw;
        std::uint64_t optionsB;
        std::uint32_t rate;
    };
    // Hardware 208 is of type 24, whose notes are 8000 Hz.
    for (const Case c : { Case { 240, 0, 16000 }, Case { 240, 1ull << 12, 8000 }, Case { 208, 0, 8000 } }) {
        SCOPED_TRACE(c.hw);
        recorder.Hw = c.hw;
        recorder.OptionsB = c.optionsB;
        driver.Close();
        open();
        aux.ServeVoice({ voicePiece(3) }, 0, 2);
        loadNote();
        EXPECT_EQ(driver.LastError, DvxOk);
        EXPECT_EQ(core::GetU32(ReadBytes(folder / "study.wav"), 24), c.rate);
    }
}

TEST_F(H12AuxFixture, NoFilesWithoutANoteOrWithAWrongAnswer)
{
    open();
    struct Case
    {
        std::uint16_t marker;
        std::uint16_t count;
        int error;
    };
    for (const Case c : { Case { 0x68AC, 0, DvxOk }, Case { 0x68AC, 1, DvxOk }, Case { 0x63AC, 9, DvxNoAnswer } }) {
        SCOPED_TRACE(c.count);
        aux.FetchParams.clear();
        aux.ServeVoice({ voicePiece(1), voicePiece(2) }, 0, c.count);
        aux.VoiceMarker = c.marker;
        loadNote();
        EXPECT_EQ(driver.LastError, c.error);
        EXPECT_TRUE(aux.FetchParams.empty());
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST_F(H12AuxFixture, AFailedFetchEndsTheNoteWithNoAnswerKeepingTheSoundBeforeIt)
{
    open();
    aux.ServeVoice({ voicePiece(1), voicePiece(2), voicePiece(3) }, 100, 6);
    aux.UnansweredPosition = 102;
    loadNote();
    EXPECT_EQ(driver.LastError, DvxNoAnswer);
    EXPECT_EQ(aux.FetchParams.size(), 2u);
    EXPECT_EQ(fs::file_size(folder / "study.wav"), WavHeaderSize + 678 * 2);
    EXPECT_TRUE(fs::exists(folder / "study.wvс"));
}

TEST_F(H12AuxFixture, AStopAskedByTheProgressEndsTheFetching)
{
    open();
    std::vector<Bytes> pieces;
    for (int i = 0; i < 15; ++i)
        pieces.push_back(voicePiece(i));
    aux.ServeVoice(pieces, 0, 30);
    g_auxProgress.Answer = [](int, int) { return false; };
    loadNote();
    EXPECT_EQ(driver.LastError, DvxOk);
    // The first report comes after the second fetch and stops it.
    EXPECT_EQ(aux.FetchParams.size(), 2u);
    EXPECT_EQ(g_auxProgress.Calls, (std::vector<std::pair<int, int>> { { 7, 13 } }));
    EXPECT_EQ(fs::file_size(folder / "study.wav"), WavHeaderSize + 2 * 678 * 2);
}
