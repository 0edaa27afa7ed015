#include "study/import/atsfimport.h"

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "foundation/fileutils.h"
#include "import_fixture.h"
#include "tests/study/import/atsfbuilder.h"
#include "core/datetime.h"
#include "core/faulttext.h"
#include "study/import/importhub.h"
#include "support/reportrecorder.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

using namespace importtest;
using atsftest::AtsfBytes;
using atsftest::AtsfSpec;

// The stored 10-bit value of an ATSF byte: (byte - 128 - 19) x 4 around 512.
std::int16_t stored(std::uint8_t byte)
{
    return static_cast<std::int16_t>((byte - 128 - 19) * 4 + 512);
}

class AtsfImportTest : public ImportTest
{
protected:
    std::string atsf(const AtsfSpec& spec) { return writeFile("rec.ats", AtsfBytes(spec)); }

    TResearch& imported(const AtsfSpec& spec)
    {
        TResearch& s = fresh();
        TImportRoutes routes;
        RegisterAtsfImport(routes);
        OpenFile(s, atsf(spec), kProgressImport, routes);
        return s;
    }
};

// One ECG channel at 150 per second beside an ignored block: a 250-per-second signal of the
// right length, start and recorder, without accelerometer; the new file goes with the study.
TEST_F(AtsfImportTest, SingleChannelRecordingBecomesAStudy)
{
    AtsfSpec spec;
    spec.Blocks = { { 0xAA, 1, 150 }, { 0x11, 0, 10 } };
    spec.Frames = 120; // two minutes
    spec.Sample = [](std::int64_t, std::size_t block, std::size_t) { return std::uint8_t(block == 0 ? 160 : 7); };
    TResearch& s = imported(spec);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Signal->Channels, 1);
    EXPECT_EQ(s.Signal->AuxChannels, 0);
    EXPECT_EQ(s.Signal->SampleCount, 120 * 250);
    EXPECT_EQ(s.Signal->AdcBits, 10);
    for (std::int64_t i = 0; i < s.Signal->SampleCount; i += 997)
        ASSERT_EQ(s.Signal->Data[i], stored(160)) << i;
    EXPECT_EQ(s.StartTime, core::EncodeDateTime(2023, 11, 28, 22, 45, 10, 0));
    EXPECT_EQ(s.Journal->RecorderWord & 0xFFFF, 244u);
    EXPECT_EQ(s.Journal->SerialNumber, "—");
    EXPECT_EQ(s.Kind & StudyKindMotion, 0u);
    EXPECT_EQ(s.PacingType, 0);

    const std::string signal = s.Signal->FileName;
    EXPECT_NE(signal.find("Remove_Me"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(signal));
    EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(signal, ".acc")));
    s.Clear();
    EXPECT_FALSE(std::filesystem::exists(signal));
}

// Each ECG block is one channel: the blocks' samples are interleaved into frames, and frames that
// are not whole seconds long still give exactly 250 samples per second of recording.
TEST_F(AtsfImportTest, EcgBlocksBecomeInterleavedChannelsWithoutDrift)
{
    AtsfSpec spec;
    spec.Blocks = { { 0xAA, 1, 100 }, { 0x11, 0, 3 }, { 0xAA, 1, 100 } };
    spec.Frames = 270; // 100 samples at 150 per second: 2/3 s per frame, 180 s in all
    spec.Sample = [](std::int64_t, std::size_t block, std::size_t) {
        return static_cast<std::uint8_t>(block == 0 ? 140 : block == 2 ? 180 : 9);
    };
    TResearch& s = imported(spec);
    ASSERT_EQ(s.LastError, 0);
    ASSERT_EQ(s.Signal->Channels, 2);
    EXPECT_EQ(s.Signal->SampleCount, 180 * 250);
    for (std::int64_t i = 0; i < s.Signal->SampleCount; i += 331) {
        ASSERT_EQ(s.Signal->Data[2 * i], stored(140)) << i;
        ASSERT_EQ(s.Signal->Data[2 * i + 1], stored(180)) << i;
    }
    EXPECT_TRUE(s.Lead2Used);
    EXPECT_FALSE(s.Lead3Used);
}

// 300 per second is resampled to 250 (not taken as 150), in order, and the frame count may come
// from the file size (header 0).
TEST_F(AtsfImportTest, FastChannelIsResampledAndFrameCountComesFromTheSize)
{
    AtsfSpec spec;
    spec.Blocks = { { 0xAA, 2, 300 } };
    spec.Frames = 0;
    spec.FramesWritten = 61; // the count worked out from the size is one less
    spec.Sample = [](std::int64_t, std::size_t, std::size_t i) { return static_cast<std::uint8_t>(150 + i / 6); };
    TResearch& s = imported(spec);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Signal->SampleCount, 60 * 250);
    // Output sample j of a second lies at source sample 1.2 j of that second.
    for (const auto& [j, source] :
        std::vector<std::pair<int, int>> { { 2, 2 }, { 26, 31 }, { 104, 124 }, { 249, 298 } })
        EXPECT_EQ(s.Signal->Data[250 * 7 + j], stored(static_cast<std::uint8_t>(150 + source / 6))) << j;
}

// A three-axis accelerometer block gives an ".acc" of 3 channels at 31.25 per second that lives
// and goes with the study.
TEST_F(AtsfImportTest, AccelerometerBlockGivesCompanionFile)
{
    AtsfSpec spec;
    spec.Blocks = { { 0x56, 0, 225 }, { 0xAA, 1, 150 } };
    spec.Frames = 60;
    TResearch& s = imported(spec);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_NE(s.Kind & StudyKindMotion, 0u);
    EXPECT_EQ(s.Signal->SampleCount, 60 * 250);
    const std::string acc = ChangeFileExt(s.Signal->FileName, ".acc");
    const Bytes bytes = readFile(acc);
    ASSERT_GE(bytes.size(), 1024u);
    const auto prefix = formats::TStudyFilePrefix::FromBytes(bytes);
    EXPECT_EQ(TEcgSource::PrefixChannels(prefix), 3);
    EXPECT_EQ(TEcgSource::PrefixSampleRate(prefix), 31);
    EXPECT_EQ(bytes.size(), 1024u + 1875u * 3u * 2u); // 60 s at 31.25 per second
    s.Clear();
    EXPECT_FALSE(std::filesystem::exists(acc));
}

// Damaged and lying files fail with their codes and the place in the file at fault (where the
// bytes are), never crash and leave no new files.
TEST_F(AtsfImportTest, DamagedOrLyingFilesFailWithTheirCodes)
{
    const AtsfSpec good = [] {
        AtsfSpec g;
        g.Blocks = { { 0xAA, 1, 150 }, { 0x55, 0, 150 } };
        g.Frames = 3;
        return g;
    }();
    struct Case
    {
        std::string Name;
        std::function<void(AtsfSpec&)> Change;
        std::function<void(Bytes&)> Cut;
        std::int32_t Status;
        std::string Place; // of the study's fault; empty for none
    };
    const auto none = [](Bytes&) {};
    const std::vector<Case> cases {
        { "signature", [](AtsfSpec& a) { a.Signature = "ATSX"; }, none, -2, "байт 0, поле signature" },
        { "unknown block type", [](AtsfSpec& a) { a.Blocks[1].Type = 0x12; }, none, -2, "байт 160, поле block type" },
        { "unknown ECG rate", [](AtsfSpec& a) { a.Blocks[0].Subtype = 3; }, none, -2, "байт 129, поле block subtype" },
        { "no ECG block", [](AtsfSpec& a) { a.Blocks[0].Type = 0x11; }, none, -2, "байт 128, поле descriptors" },
        { "blocks larger than the frame", [](AtsfSpec& a) { a.FrameSize = 200; }, none, -2,
            "байт 12, поле frame size" },
        { "no descriptors", [](AtsfSpec& a) { a.DescriptorCount = 0; }, none, -2, "байт 7, поле descriptor count" },
        { "more descriptors than the file",
            [](AtsfSpec& a) {
                a.DescriptorCount = 255;
                a.Frames = 1;
                a.FramesWritten = 0;
            },
            none, -2, "байт 128, поле descriptors" },
        { "ECG blocks of different sizes",
            [](AtsfSpec& a) {
                a.Blocks = { { 0xAA, 1, 150 }, { 0xAA, 1, 75 } };
            },
            none, -2, "" },
        { "header cut", [](AtsfSpec&) {}, [](Bytes& b) { b.resize(100); }, -2, "байт 0, поле header" },
        { "empty file", [](AtsfSpec&) {}, [](Bytes& b) { b.clear(); }, -2, "байт 0, поле header" },
        { "no frames from the size",
            [](AtsfSpec& a) {
                a.Frames = 0;
                a.FramesWritten = 1;
            },
            none, -11, "" },
        { "negative frame count",
            [](AtsfSpec& a) {
                a.Frames = 0x80000000u;
                a.FramesWritten = 2;
            },
            none, -11, "" },
        { "more frames than the file",
            [](AtsfSpec& a) {
                a.Frames = 1000;
                a.FramesWritten = 3;
            },
            none, -4, "байт 1104, поле frame 3" }, // frames from byte 192, 304 bytes each
        { "last frame cut", [](AtsfSpec&) {}, [](Bytes& b) { b.resize(b.size() - 200); }, -4,
            "байт 800, поле frame 2" },
    };
    const std::set<std::string> before = TemporarySignalFiles();
    for (const Case& c : cases) {
        AtsfSpec spec = good;
        c.Change(spec);
        Bytes bytes = AtsfBytes(spec);
        c.Cut(bytes);
        TResearch& s = fresh();
        ImportAtsf(s, writeFile("bad.ats", bytes), kProgressImport);
        EXPECT_EQ(s.LastError, c.Status) << c.Name;
        EXPECT_EQ(core::ByteFaultText(s.LastFault), c.Place) << c.Name;
        EXPECT_FALSE(s.Loaded) << c.Name;
        EXPECT_EQ(TemporarySignalFiles(), before) << c.Name;
    }
    TResearch& s = fresh();
    ImportAtsf(s, m_dir.string(), kProgressImport); // a folder cannot be mapped
    EXPECT_EQ(s.LastError, -4);
}

// Any byte of header or descriptors that is read, set to 0x00 or 0xFF, gives one of the import's
// statuses and never a crash; what imports holds samples.
TEST_F(AtsfImportTest, AnyDamagedHeaderByteGivesAStatus)
{
    AtsfSpec spec;
    spec.Blocks = { { 0xAA, 1, 150 }, { 0x56, 0, 225 }, { 0x11, 0, 7 } };
    spec.Frames = 4;
    const Bytes good = AtsfBytes(spec);
    const std::set<std::string> before = TemporarySignalFiles();
    const std::string file = path("damaged.ats");
    TResearch& s = fresh();
    // The bytes that are read: header fields up to the start second, the first four of each
    // descriptor.
    std::vector<std::size_t> read;
    for (std::size_t at = 0; at < 21; ++at)
        read.push_back(at);
    for (std::size_t i = 0; i < spec.Blocks.size(); ++i)
        for (std::size_t at = 0; at < 4; ++at)
            read.push_back(128 + 32 * i + at);
    for (const std::size_t at : read) {
        for (const std::uint8_t value : { 0x00, 0xFF }) {
            Bytes bytes = good;
            bytes[at] = value;
            writeFile("damaged.ats", bytes);
            s.LastError = 1;
            ImportAtsf(s, file, kProgressImport);
            EXPECT_TRUE(s.LastError == 0 || s.LastError == -2 || s.LastError == -4 || s.LastError == -11)
                << at << " " << int(value) << ": " << s.LastError;
            if (s.LastError == 0) {
                EXPECT_GT(s.Signal->SampleCount, 0) << at;
            }
            s.Clear();
        }
    }
    EXPECT_EQ(TemporarySignalFiles(), before);
}

// The progress callback gets percentages with the progress code; a cancel ends the import with
// -99 and leaves nothing behind.
std::vector<std::pair<std::int64_t, std::intptr_t>> g_atsfProgress;
std::uint32_t g_progressAnswer = 0;

struct AtsfRecordProgress : testsupport::ReportRecorder
{
    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        EXPECT_EQ(total, 100);
        g_atsfProgress.emplace_back(done, step);
        return g_progressAnswer != 0;
    }
} atsfRecordProgress;

TEST_F(AtsfImportTest, ProgressReportsAndCancels)
{
    AtsfSpec spec;
    spec.Blocks = { { 0xAA, 1, 150 }, { 0x55, 0, 150 } };
    spec.Frames = 20;
    for (const std::uint32_t answer : { 0u, 1u }) {
        g_atsfProgress.clear();
        g_progressAnswer = answer;
        const std::set<std::string> before = TemporarySignalFiles();
        TResearch& s = fresh();
        s.SetProgress(&atsfRecordProgress);
        ImportAtsf(s, atsf(spec), kProgressImport);
        ASSERT_FALSE(g_atsfProgress.empty());
        EXPECT_EQ(g_atsfProgress.front(), std::make_pair(std::int64_t { 0 }, std::intptr_t { kProgressImport }));
        if (answer == 0) {
            EXPECT_EQ(s.LastError, 0);
        } else {
            EXPECT_EQ(g_atsfProgress.size(), 1u);
            EXPECT_EQ(s.LastError, -99);
            EXPECT_FALSE(s.Loaded);
            EXPECT_EQ(TemporarySignalFiles(), before);
        }
    }
}

} // namespace
