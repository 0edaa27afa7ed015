/*
 * Checks how the rate and channel count are read from a signal file's prefix, and how a stretch of
 * the signal is cut into a file of its own. The fixture writes a prefix and synthetic frames to
 * disk and remembers the samples, so that a cut can be compared byte for byte with the frames it
 * should hold. Positions are given in study samples, 250 a second, and have to be scaled to the
 * file's own rate. Failed cuts are checked for their error, for the side at fault and for leaving
 * the target untouched.
 */
#include "study/research/ecgcut.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "core/datetime.h"
#include "support/scratchfolder.h"
#include "support/synthetic_ecg.h"

namespace {

using formats::TStudyFilePrefix;
namespace field = formats::prefixfield;

// The start written here, 10:00:00 on 01.02.2024, differs from the 23:59:58 of study(), so a cut
// that kept the source's start instead of working it out from the study would be noticed.
TStudyFilePrefix PrefixWith(const std::string& rate, const std::string& channels, const std::string& leads)
{
    TStudyFilePrefix p;
    p.SetMagic();
    p.SetBytes(field::Rate, rate);
    p.SetBytes(field::Channels, channels);
    p.SetText(field::LeadsText, leads);
    p.SetText(field::Surname, "Иванов");
    p.SetBytes(field::StartDate, "01.02.2024");
    p.SetBytes(field::StartTime, "10:00:00");
    return p;
}

TEST(EcgHeader, RateAndChannelsFollowTheFieldRules)
{
    // Whole numbers in the field stand for fractional rates where needed: 63 is 62.5, 31 is 31.25
    // and 16 is 15.625. A blank field, the 99 and text that does not begin as a number give 250.
    const struct
    {
        std::string field;
        double rate;
    } rates[] { { "  63", 62.5 }, { "1000", 1000 }, { "  16", 15.625 }, { " 250", 250 }, { "  99", 250 },
        { "    ", 250 }, { "  31", 31.25 }, { "8000", 8000 }, { " 125", 125 }, { "x500", 500 } };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(ParseEcgHeaderRate(PrefixWith(r.field, "   3", "").Bytes()), r.rate);
    }
    // A positive channel field is enough by itself. When it is blank or 0, the number after the
    // word in the leads text counts, so "Отведений-12,разрядов-10" gives 12 and not 10; with no
    // number there either the result is 0.
    const struct
    {
        std::string field;
        std::string leads;
        int channels;
    } channels[] { { "   3", "", 3 }, { "    ", "Отведений 3", 3 }, { "    ", "Отведений-12,разрядов-10", 12 },
        { "   0", "Отведений-2", 2 }, { "    ", "", 0 }, { "    ", "Отведений", 0 } };
    for (const auto& c : channels) {
        SCOPED_TRACE(c.leads);
        EXPECT_EQ(ParseEcgHeaderChannels(PrefixWith(" 250", c.field, c.leads).Bytes()), c.channels);
    }
    EXPECT_EQ(ParseEcgHeaderRate({}), 250);
    EXPECT_EQ(ParseEcgHeaderChannels({}), 0);
}

class EcgCutTest : public ScratchFolderTest
{
protected:
    // A signal file: the prefix, then `frames` frames of a synthetic ECG, then `tail` stray bytes.
    std::string writeSignal(const TStudyFilePrefix& prefix, int channels, std::int64_t frames, int tail = 0)
    {
        testsupport::SyntheticOptions o;
        o.Frames = frames;
        o.Leads = channels;
        // Kept for frameBytes(), which therefore describes the signal written last.
        signal = testsupport::MakeSyntheticEcg(o).Samples;
        std::vector<std::uint8_t> bytes(prefix.Bytes().begin(), prefix.Bytes().end());
        for (auto s : signal) {
            // Samples are stored low byte first; -2, which is 0xFFFE, becomes FE FF.
            bytes.push_back(static_cast<std::uint8_t>(s));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        }
        bytes.insert(bytes.end(), static_cast<std::size_t>(tail), 0x5A);
        return writeFile("source.ecg", bytes);
    }

    // The frames first..last of the written signal as file bytes.
    std::vector<std::uint8_t> frameBytes(int channels, std::int64_t first, std::int64_t last) const
    {
        std::vector<std::uint8_t> out;
        // Both ends are included and counted in frames: frames 375..499 of three channels are the
        // samples 1125..1499.
        for (std::int64_t i = first * channels; i < (last + 1) * channels; ++i) {
            out.push_back(static_cast<std::uint8_t>(signal[static_cast<std::size_t>(i)]));
            out.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint16_t>(signal[static_cast<std::size_t>(i)]) >> 8));
        }
        return out;
    }

    TTimeBase study() const
    {
        // The start is two seconds before midnight, so a cut from sample 750 (3 s) or later begins
        // on the next day.
        TTimeBase t;
        t.Start = core::EncodeDateTime(2024, 2, 1, 23, 59, 58, 0);
        t.Kind = 0x01;
        t.SampleCount = 250 * 3600;
        return t;
    }

    std::vector<std::int16_t> signal;
};

TEST_F(EcgCutTest, CopiesTheStretchScaledToTheFilesRateWithItsStartInThePrefix)
{
    // At 125 a second, samples 750..999 are the frames 375..499. At 500 a second, the end 249
    // gives frame 499 and not 498, because both frames within the last study sample belong to the
    // stretch.
    const struct
    {
        std::string rate;
        std::int32_t from, to;
        std::int64_t first, last; // frames of the file
    } cases[] {
        { " 250", 0, 249, 0, 249 }, { " 500", 0, 249, 0, 499 }, { " 250", 750, 999, 750, 999 },
        { " 125", 750, 999, 375, 499 },
        { " 250", 1000, 1'000'000, 1000, 2999 }, // `to` past the end: the last whole frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate + " " + std::to_string(c.from));
        const auto prefix = PrefixWith(c.rate, "   3", "Отведений-3,разрядов-10");
        // The 5 stray bytes are less than one frame of 3 channels * 2 bytes, so the copy must end
        // before them.
        const std::string source = writeSignal(prefix, 3, 3000, 5);
        const std::string target = path("cut.ecg");
        ASSERT_TRUE(CutEcgFragment(source, target, c.from, c.to, study()));
        const auto bytes = readFile(target);
        // 1024 bytes of prefix, then 6 bytes a frame; the last case holds 2000 frames, 13024 bytes
        // in all.
        ASSERT_EQ(bytes.size(), 1024 + static_cast<std::size_t>(c.last - c.first + 1) * 6);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1024, bytes.end()), frameBytes(3, c.first, c.last));

        // Every prefix byte is the source's, but the start date and time of `from`.
        auto expected = prefix;
        const TDateTime start = SampleToDateTime(study(), c.from);
        expected.SetDate(field::StartDate, start);
        expected.SetTimeOfDay(field::StartTime, start);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 1024, expected.Bytes().begin()));
    }
    // The date rolls over with the time of `from`: 23:59:58 + 3 s.
    const auto bytes = readFile(path("cut.ecg"));
    // The target still holds the last case, whose `from` of 1000 is 4 s after the start. The ten
    // date characters at 140 run straight into the eight of the time at 150.
    EXPECT_EQ(std::string(bytes.begin() + 140, bytes.begin() + 158), "02.02.202400:00:02");
}

TEST_F(EcgCutTest, NothingToCutLeavesTheTargetAsItWas)
{
    const auto good = PrefixWith(" 250", "   2", "");
    auto lower = good;
    lower.SetBytes({ 0, 10 }, "qor prefix");
    auto noMagic = good;
    noMagic.SetBytes({ 0, 3 }, "XOR");
    const auto noChannels = PrefixWith(" 250", "    ", "");

    // Seven bytes that no cut could produce, so any write to the target shows in the comparison
    // below.
    const std::string target = writeFile("target.ecg", std::vector<std::uint8_t>(7, 1));
    const auto runOn = [&](const std::string& source, std::int32_t from, std::int32_t to) {
        return CutEcgFragment(source, target, from, to, study());
    };
    // The file has the frames 0..99, so 100 is the first position without a frame.
    EXPECT_FALSE(runOn(writeSignal(good, 2, 100), 100, 200)); // `from` past the end
    EXPECT_FALSE(runOn(writeSignal(good, 2, 100), 50, 10)); // `to` before `from`
    EXPECT_FALSE(runOn(writeSignal(noMagic, 2, 100), 0, 10));
    EXPECT_FALSE(runOn(writeSignal(noChannels, 2, 100), 0, 10));
    // 1000 bytes are less than the 1024 of a whole prefix.
    EXPECT_FALSE(runOn(
        writeFile("short.ecg", std::vector<std::uint8_t>(good.Bytes().begin(), good.Bytes().begin() + 1000)), 0, 10));
    EXPECT_FALSE(runOn(path("missing.ecg"), 0, 10));
    EXPECT_FALSE(CutEcgFragment(writeSignal(good, 2, 100), path("no/such/folder/x.ecg"), 0, 10, study()));
    EXPECT_EQ(readFile(target), std::vector<std::uint8_t>(7, 1));
    // Only the source, the target and the short file: no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 3);

    // A magic in small letters is accepted; a frame cut at the end of the file is not copied.
    ASSERT_TRUE(runOn(writeSignal(lower, 2, 100, 3), 90, 500));
    // Frames 90..99 at 2 channels * 2 bytes; the 3 stray bytes do not make an eleventh frame.
    EXPECT_EQ(readFile(target).size(), 1024u + 10 * 4);
}

// A cut that fails says why, from the step that failed, and whether the source or the target was
// at fault; the source is read only as the file expected, and a cut made tells which file it made.
TEST_F(EcgCutTest, AFailedCutNamesItsOwnReasonAndSide)
{
    const auto good = PrefixWith(" 250", "   2", "");
    auto noMagic = good;
    noMagic.SetBytes({ 0, 3 }, "XOR");
    // Device and inode together tell a file apart from another one with the same name and content.
    const auto identity = [](const std::string& file) {
        const auto status = std::filesystem::status(file);
        EXPECT_TRUE(std::filesystem::is_regular_file(status));
        struct stat st
        {
        };
        ::stat(file.c_str(), &st);
        return TFileIdentity { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
    };
    const std::string target = path("cut.ecg");
    struct Case
    {
        const char* what;
        // Called only when its case runs: several cases write the same source.ecg, and making them
        // all beforehand would leave just the last content.
        std::function<std::string()> source; // makes the source, gives its name
        std::int32_t from;
        std::string target;
        bool replaced;
        int error;
        bool atSource;
    };
    const std::vector<Case> cases = {
        { "no such source", [&] { return path("missing.ecg"); }, 0, target, false, ENOENT, true },
        { "a folder as the source",
            [&] {
                std::filesystem::create_directories(path("folder.ecg"));
                return path("folder.ecg");
            },
            0, target, false, FileErrorNotRegular, true },
        { "no magic", [&] { return writeSignal(noMagic, 2, 100); }, 0, target, false, FileErrorNotSignal, true },
        { "shorter than its prefix",
            [&] {
                return writeFile(
                    "short.ecg", std::vector<std::uint8_t>(good.Bytes().begin(), good.Bytes().begin() + 10));
            },
            0, target, false, FileErrorNotSignal, true },
        { "no channel count", [&] { return writeSignal(PrefixWith(" 250", "    ", ""), 2, 100); }, 0, target, false,
            FileErrorNotSignal, true },
        { "the stretch past its end", [&] { return writeSignal(good, 2, 100); }, 100, target, false, FileErrorNoFrames,
            true },
        { "another file renamed over it", [&] { return writeSignal(good, 2, 100); }, 0, target, true, FileErrorReplaced,
            true },
        { "no folder for the target", [&] { return writeSignal(good, 2, 100); }, 0, path("no/such/x.ecg"), false,
            ENOENT, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = c.source();
        // Left unset except in the replaced case; an unset identity does not stop the cut, as the
        // missing target folder is still reached and reported.
        TFileIdentity expected;
        if (c.replaced) {
            // The identity is taken before the rename. The newcomer has the same bytes, so only
            // its identity can give it away, and both files exist at once, so their inodes differ.
            expected = identity(source);
            writeFile("other.ecg", readFile(source));
            std::filesystem::rename(path("other.ecg"), source);
        }
        TFileIdentity made;
        const TCutResult result = CutEcgFragment(
            source, c.target, c.from, c.from + 50, study(), nullptr, FileOperationSave, expected, &made);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.Error, c.error);
        EXPECT_EQ(result.AtSource, c.atSource);
        // A failed cut must not report a made file, even though the caller passed a place for it.
        EXPECT_FALSE(made.Known());
        EXPECT_FALSE(std::filesystem::exists(target));
    }

    const std::string source = writeSignal(good, 2, 100);
    TFileIdentity made;
    // The source is written anew after the cases above, so its identity is read here, just before
    // the cut that expects it.
    ASSERT_TRUE(CutEcgFragment(source, target, 0, 50, study(), nullptr, FileOperationSave, identity(source), &made));
    // The identity reported has to be that of the file now found under the target's name, not of
    // some file used on the way.
    EXPECT_EQ(made.Inode, identity(target).Inode);
    EXPECT_EQ(made.Device, identity(target).Device);
}

} // namespace
