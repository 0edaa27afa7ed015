/*
 * Saves small studies to a scratch folder, alters or damages their files, and loads them back with
 * LoadFromFile to check the resulting error code and study state. The fixture writes a valid
 * ".rsh" and, for ECG kinds, a matching ".ecg"; a test then changes one thing before loading into
 * a TResearch from fresh(). Signal failures are checked twice: SignalOpenError is called directly
 * with status numbers, and whole loads run with a conversion hook that fails. Tests that patch
 * bytes depend on the file layout, so a change to the header or the recording prefix must be
 * followed here.
 */
#include "study/research/studyopen.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/checksum.h"
#include "study/analysis/studyopenflow.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "studyfiles_fixture.h"

namespace {

using studyfilestest::Bytes;
using studyfilestest::kStart;
using studyfilestest::ReadAll;
using studyfilestest::WriteAll;

// 250 * 30 gives 7500 frames. A frame holds one sample per channel, so the three-channel recording
// has 22500 samples while SampleCount is 7500.
constexpr std::int64_t kOpenFrames = 250 * 30;

class StudyOpenTest : public researchtest::StudyScratchTest
{
protected:
    // "<scratch>/study.rsh" of an ECG study (kind 0x1) and its ".ecg"; returns the path without
    // extension.
    std::string savedStudy(std::uint32_t kind = StudyKindChest)
    {
        const std::string base = path("study");
        TResearch& s = fresh();
        s.Kind = kind;
        s.StartTime = kStart;
        s.Patient->SetName("Смирнова Анна");
        s.PacingType = 3;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string.
        EXPECT_EQ(s.SaveStudyFile(base, false), 0);
        if ((kind & StudyKindEcg) != 0)
            studyfilestest::WriteRecording(base + ".ecg", 3, kOpenFrames);
        return base;
    }
};

TEST_F(StudyOpenTest, OpensTheStudyFileAndMapsItsSignal)
{
    const std::string base = savedStudy();
    // The study file, the signal file and the bare base name must all lead to the same study, and
    // FileName ends up without an extension in each case.
    for (const std::string& given : { base + ".rsh", base + ".ecg", base }) {
        SCOPED_TRACE(given);
        TResearch& s = fresh();
        // Starts as the opposite of the expected value, so the check below fails if the load
        // leaves the flag unwritten.
        bool needsSave = true;
        LoadFromFile(s, given, &needsSave, "");
        ASSERT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        EXPECT_FALSE(needsSave);
        EXPECT_EQ(s.FileName, base);
        EXPECT_EQ(s.Patient->GetSurname(), "Смирнова");
        EXPECT_EQ(s.PacingType, 3);
        EXPECT_EQ(s.Signal->FileName, base + ".ecg");
        EXPECT_EQ(s.Signal->SampleCount, kOpenFrames);
        EXPECT_EQ(s.Signal->StartTime.wHour, 9);
        EXPECT_EQ(s.Signal->StartTime.wMinute, 15);
    }
}

TEST_F(StudyOpenTest, FilesAreFoundUnderAnotherLetterCase)
{
    const std::string base = savedStudy();
    std::filesystem::rename(base + ".rsh", base + ".RSH");
    std::filesystem::rename(base + ".ecg", base + ".Ecg");
    TResearch& s = fresh();
    LoadFromFile(s, base + ".rsh", nullptr, "");
    ASSERT_EQ(s.LastError, 0);
    // The path expected is the one found on disk, ".Ecg", not one built from the base name and the
    // usual extension.
    EXPECT_EQ(s.Signal->FileName, base + ".Ecg");
}

TEST_F(StudyOpenTest, EveryFailureHasItsCodeAndClearsTheStudy)
{
    struct Case
    {
        // More than a trace label: the check of the kept name searches it for "signal", so
        // renaming a case can change what the test expects.
        const char* name;
        std::function<void(const std::string& base)> damage;
        std::int32_t error;
    };
    const std::vector<Case> cases = {
        { "no study file", [](const std::string& b) { std::filesystem::remove(b + ".rsh"); }, StudyErrorOpen },
        { "study file is a folder",
            [](const std::string& b) {
                std::filesystem::remove(b + ".rsh");
                std::filesystem::create_directory(b + ".rsh");
            },
            StudyErrorOpen },
        { "wrong checksum",
            [](const std::string& b) {
                Bytes bytes = ReadAll(b + ".rsh");
                // XOR with a nonzero value changes the byte whatever it held, so the stored
                // checksum no longer matches.
                bytes[30] ^= 0x55;
                WriteAll(b + ".rsh", bytes);
            },
            StudyErrorFormat },
        { "short header", [](const std::string& b) { std::filesystem::resize_file(b + ".rsh", 40); },
            StudyErrorFormat },
        { "cut in the patient section", [](const std::string& b) { std::filesystem::resize_file(b + ".rsh", 100); },
            StudyErrorSection },
        { "cut in a later section",
            [](const std::string& b) {
                // Half of the actual size, so the cut moves with the file's length instead of
                // resting on a fixed offset.
                std::filesystem::resize_file(b + ".rsh", std::filesystem::file_size(b + ".rsh") / 2);
            },
            StudyErrorSection },
        { "signal file missing", [](const std::string& b) { std::filesystem::remove(b + ".ecg"); }, StudyErrorSection },
        { "signal without samples", [](const std::string& b) { std::filesystem::resize_file(b + ".ecg", 1024); },
            StudyErrorFormat },
        { "signal file not a regular file",
            [](const std::string& b) {
                std::filesystem::remove(b + ".ecg");
                // A FIFO exists under the right name, but a plain blocking open for reading would
                // wait for a writer. The load has to return an error here instead of hanging.
                ASSERT_EQ(::mkfifo((b + ".ecg").c_str(), 0600), 0);
            },
            StudyErrorSection },
        { "signal of an unsupported layout",
            [](const std::string& b) {
                Bytes bytes = ReadAll(b + ".ecg");
                // The prefix holds four-character numbers from offset 17, as in " 250   3   0".
                // The channel count fills bytes 21 to 24, so its last digit is byte 24.
                bytes[24] = '9'; // 9 channels, no conversion hook
                WriteAll(b + ".ecg", bytes);
            },
            StudyErrorFormat },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, since the previous one may have left a directory,
        // a FIFO or a truncated file under the same names.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        const std::string base = savedStudy();
        c.damage(base);
        for (const bool wasLoaded : { false, true }) {
            TResearch& s = fresh();
            s.Patient->SetName("Прежний");
            s.Loaded = wasLoaded;
            LoadFromFile(s, base, nullptr, "");
            EXPECT_EQ(s.LastError, c.error);
            EXPECT_FALSE(s.Loaded);
            EXPECT_TRUE(s.FileName.empty());
            EXPECT_EQ(s.Signal->Data, nullptr);
            // Only a failure at the study file or its header leaves a study that was not loaded
            // as it was.
            const bool kept = !wasLoaded && (c.error == StudyErrorOpen || c.error == StudyErrorFormat)
                && std::string(c.name).find("signal") == std::string::npos;
            // For example, "short header" on a study not loaded before keeps "Прежний". "signal
            // without samples" gives the same error code but fails after the study file was read,
            // so the name is empty.
            EXPECT_EQ(s.Patient->GetSurname(), kept ? "Прежний" : "");
        }
    }
}

TEST_F(StudyOpenTest, SignalStatusesMapToStudyErrors)
{
    // Statuses 7 and 8 are left out because they map to StudyErrorCreate, which has its own test
    // below. 1235 stands for a large code with no entry of its own and gives -2.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> table
        = { { 0, 0 }, { 1, -4 }, { 2, -4 }, { 3, -2 }, { 4, -2 }, { 5, -1 }, { 6, -2 }, { 1235, -2 } };
    for (const auto& [status, error] : table)
        EXPECT_EQ(SignalOpenError(status), error) << status;
}

// The signal store hands back its conversion hook's failure code; the study does not count as
// open without its signal.
TEST_F(StudyOpenTest, ConversionHookFailureFailsWithMinus2)
{
    const std::string base = savedStudy();
    // Replaces the three-channel recording with eight channels, which makes the signal store call
    // OnConvert.
    studyfilestest::WriteRecording(base + ".ecg", 8, kOpenFrames);
    TResearch& s = fresh();
    s.Signal->OnConvert = [](const std::string&, std::string&) { return 9; };
    LoadFromFile(s, base, nullptr, "");
    EXPECT_EQ(s.LastError, StudyErrorFormat);
    EXPECT_FALSE(s.Loaded);
}

// A conversion that cannot write its new file (7) or whose path is too long (8) fails the open
// with the write error, whose text says so, not with "unknown format".
TEST_F(StudyOpenTest, ConversionWriteFailuresGiveTheWriteError)
{
    const std::string base = savedStudy();
    studyfilestest::WriteRecording(base + ".ecg", 8, kOpenFrames);
    for (const int code : { 7, 8 }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SignalOpenError(static_cast<std::uint32_t>(code)), StudyErrorCreate);
        TResearch& s = fresh();
        s.Signal->OnConvert = [code](const std::string&, std::string&) { return code; };
        LoadFromFile(s, base, nullptr, "");
        EXPECT_EQ(s.LastError, StudyErrorCreate);
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(OpenErrorText(s.LastError, "a.rsh"), "Ошибка записи данных, полученных из файла a.rsh");
    }
}

TEST_F(StudyOpenTest, OlderVersionAsksForASave)
{
    const std::string base = savedStudy();
    Bytes bytes = ReadAll(base + ".rsh");
    bytes[23] = 2; // version 2
    // The sum is taken after the version byte is changed. With the old sum the load would end in
    // StudyErrorFormat, as in the "wrong checksum" case, and never reach the version.
    const std::uint32_t sum = Checksum32(bytes.data(), static_cast<int>(TRsHeader::ChecksummedSize));
    // Stored low byte first in bytes 66 to 69: a sum of 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[66 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    WriteAll(base + ".rsh", bytes);
    TResearch& s = fresh();
    bool needsSave = false;
    LoadFromFile(s, base, &needsSave, "");
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(needsSave);
}

TEST_F(StudyOpenTest, BloodPressureStudyOpensWithoutSignal)
{
    const std::string base = path("bp");
    {
        TResearch& s = fresh();
        s.Kind = StudyKindOscillometric;
        s.StartTime = kStart;
        s.Patient->SetName("Кузнецов");
        ASSERT_EQ(s.SaveStudyFile(base, false), 0);
    }
    TResearch& s = fresh();
    LoadFromFile(s, base + ".rsh", nullptr, "");
    // No ".ecg" was written for this study. The same absence fails a chest-lead study with
    // StudyErrorSection, so the kind decides whether a signal is required.
    EXPECT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Signal->Data, nullptr);
    EXPECT_EQ(s.FileName, base);
}

} // namespace
