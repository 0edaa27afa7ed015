#include "study/research/studyexport.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "study/research/studyopen.h"
#include "study/research/studysave.h"
#include "study/research/ziplibrary.h"
#include "studyfiles_fixture.h"
#include "support/reportrecorder.h"

namespace {

using studyfilestest::Bytes;
using studyfilestest::kStart;
namespace fs = std::filesystem;

constexpr std::int64_t kExportFrames = 250 * 60;

int g_cancelAfter = -1;
int g_calls = 0;
struct CancelAfter : testsupport::ReportRecorder
{
    bool Report(std::int32_t, std::int64_t, std::int64_t) override
    {
        return g_cancelAfter >= 0 && g_calls++ >= g_cancelAfter;
    }
} Progress;

class StudyExportTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        g_cancelAfter = -1;
        g_calls = 0;
        fs::create_directories(path("own"));
        fs::create_directories(path("out"));
        const std::string base = path("own/study");
        ASSERT_NO_FATAL_FAILURE(studyfilestest::SaveChestStudy(env, base, kExportFrames));
        studyfilestest::WriteRecording(base + ".reo", 1, 2500, 7);
        study = std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr);
        LoadFromFile(*study, base, nullptr, "");
        ASSERT_EQ(study->LastError, 0);
        study->SetProgress(&Progress);
        own = studyfilestest::Snapshot(path("own"));
    }

    std::unique_ptr<TResearch> study;
    std::map<std::string, Bytes> own;
    recognizetest::Environment env;
    TStudySaveEnv saveEnv;
};

TEST_F(StudyExportTest, ACopyCarriesTheStudyAndItsFilesAndLeavesTheStudyAlone)
{
    SaveAs(*study, path("out/copy.rsh"), ExportToFile, true, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto copy = studyfilestest::Snapshot(path("out"));
    EXPECT_EQ(studyfilestest::Names(copy), (std::vector<std::string> { "copy.ecg", "copy.reo", "copy.rsh" }));
    const Bytes& ecg = copy.at("copy.ecg");
    ASSERT_EQ(ecg.size(), own.at("study.ecg").size());
    EXPECT_TRUE(std::equal(ecg.begin() + 1024, ecg.end(), own.at("study.ecg").begin() + 1024));
    EXPECT_EQ(fs::last_write_time(path("out/copy.ecg")), fs::last_write_time(path("own/study.ecg")));
    EXPECT_TRUE(studyfilestest::Snapshot(path("own")) == own);
    EXPECT_EQ(study->FileName, path("own/study"));
    EXPECT_NE(study->ExportTime, 0);

    TResearch back(env.Defaults, env.Settings, nullptr);
    LoadFromFile(back, path("out/copy"), nullptr, "");
    EXPECT_EQ(back.LastError, 0);
    EXPECT_EQ(back.Signal->SampleCount, kExportFrames);
}

// Another program put another patient's signal under the study's signal name after the study was
// opened (an export over it, a copy of a moved folder): a save would write this study's prefix
// into that file in place, an export would copy it as this study's signal. Both write nothing.
TEST_F(StudyExportTest, ASignalFileReplacedUnderTheStudyIsNeitherSavedIntoNorCopied)
{
    studyfilestest::WriteRecording(path("other.ecg"), 3, 2 * kExportFrames, 9);
    fs::rename(path("other.ecg"), path("own/study.ecg"));
    const auto replaced = studyfilestest::Snapshot(path("own"));

    Save(*study, false, false, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorReplaced);
    SaveAs(*study, path("out/copy.rsh"), ExportToFile, true, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorReplaced);
    EXPECT_TRUE(studyfilestest::Snapshot(path("own")) == replaced);
    EXPECT_TRUE(fs::is_empty(path("out")));
}

// An export that chose the study's own name puts copies in place of the files the study opened:
// the study goes on with them, and its next save is taken for its own.
TEST_F(StudyExportTest, AnExportOverTheStudyItselfLeavesItSavable)
{
    SaveAs(*study, path("own/study.rsh"), ExportToFile, true, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_TRUE(study->Signal->IsOpenedFile(path("own/study.ecg")));
    EXPECT_EQ(study->Signal->SampleCount, kExportFrames);
    study->Patient->SetName("Петров Петр");
    Save(*study, false, false, saveEnv);
    EXPECT_EQ(study->LastError, 0);
    TResearch back(env.Defaults, env.Settings, nullptr);
    LoadFromFile(back, path("own/study"), nullptr, "");
    ASSERT_EQ(back.LastError, 0);
    EXPECT_EQ(back.Patient->GetShortName(), study->Patient->GetShortName());
    EXPECT_EQ(back.Signal->SampleCount, kExportFrames);
}

TEST_F(StudyExportTest, FailuresAndCancelsLeaveTheTargetFolderAsItWas)
{
    SaveCopy(*study, path("missing/copy"), ExportBuffering, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorCopy);
    SaveCopy(*study, path("missing/copy"), ExportToFile, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorCreate);

    SaveAs(*study, path("out/copy.rsh"), ExportToFile, false, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto before = studyfilestest::Snapshot(path("out"));
    // The seam's copy clock runs a second a reading, so the progress window is asked.
    studyfilestest::FaultyFileOps files;
    saveEnv.Files = &files;
    g_cancelAfter = 0;
    SaveCopy(*study, path("out/copy"), ExportToFile, saveEnv);
    EXPECT_EQ(study->LastError, StudyCancelled);
    EXPECT_TRUE(studyfilestest::Snapshot(path("out")) == before);

    g_cancelAfter = -1;
    study->Loaded = false;
    SaveAs(*study, path("out/other.rsh"), ExportToFile, false, saveEnv);
    EXPECT_EQ(study->LastError, 0);
    EXPECT_TRUE(studyfilestest::Snapshot(path("out")) == before);
}

TEST_F(StudyExportTest, AKillAtAnyStepLeavesTheOldCopyOrTheNewOneWhole)
{
    SaveCopy(*study, path("out/copy"), ExportToFile, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto old = studyfilestest::Snapshot(path("out"));
    // A different signal makes the new copy tell itself apart from the old one.
    studyfilestest::WriteRecording(path("own/other.ecg"), 3, kExportFrames / 2, 3);
    study->Signal->Open(path("own/other.ecg"));
    studyfilestest::KillAtEveryStep(
        path("out"), old, saveEnv.Files,
        [&] {
            SaveCopy(*study, path("out/copy"), ExportToFile, saveEnv);
            return study->LastError;
        },
        [&](const auto& after, const auto& fresh) {
            if (after.count("copy.rsh")) {
                ASSERT_TRUE(after.count("copy.ecg"));
                const bool isOld = studyfilestest::SameStudy(after, old, "copy");
                const bool isNew = after.at("copy.ecg") == fresh.at("copy.ecg");
                EXPECT_TRUE(isOld || isNew);
            } else {
                // No study file: the old one keeps its second name.
                EXPECT_TRUE(studyfilestest::HoldsBytes(after, old.at("copy.rsh")));
            }
        });
}

// A copy that fails names its file and the system's reason: a full disk is said to be full; a
// companion that is there but cannot be copied fails the export rather than leave the copy
// without it.
TEST_F(StudyExportTest, AFailedCopyNamesItsFileAndReason)
{
    struct Case
    {
        const char* what;
        const char* pathEnd;
        int error;
        const char* named;
    };
    const Case cases[] = {
        { "the signal on a full disk", "copy.ecg.new", ENOSPC, "out/copy.ecg" },
        { "the rheogram", "copy.reo.new", EIO, "out/copy.reo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        studyfilestest::RefusingFileOps files;
        files.Operation = "copy";
        files.PathEnd = c.pathEnd;
        files.Error = c.error;
        saveEnv.Files = &files;
        SaveAs(*study, path("out/copy.rsh"), ExportToFile, false, saveEnv);
        EXPECT_EQ(files.Refused, 1);
        EXPECT_EQ(study->LastError, StudyErrorSection);
        EXPECT_EQ(study->LastWriteFault.Path, path(c.named));
        EXPECT_EQ(study->LastWriteFault.Error, c.error);
        EXPECT_TRUE(fs::is_empty(path("out")));
    }
}

// Another patient's signal or rheogram renamed over the study's while an export runs, after its
// look at the names and before the copy: the export is refused and copies nothing.
TEST_F(StudyExportTest, AFileRenamedOverTheStudysWhileItExportsIsNotCopied)
{
    struct RenamedOver : TStudyFileOps
    {
        std::string Source;
        std::string Other;
        bool Renamed = false;
        TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress,
            std::int32_t operation, std::span<const std::uint8_t> head, std::int64_t limit,
            TFileIdentity expected) override
        {
            if (!Renamed && source == Source) {
                Renamed = true;
                fs::rename(Other, source);
            }
            return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
        }
    };
    for (const char* extension : { ".ecg", ".reo" }) {
        SCOPED_TRACE(extension);
        SetUp();
        const std::string other = path(std::string("other") + extension);
        studyfilestest::WriteRecording(other, std::string(extension) == ".ecg" ? 3 : 1, kExportFrames, 9);
        const Bytes otherBytes = studyfilestest::ReadAll(other);
        RenamedOver files;
        files.Source = path(std::string("own/study") + extension);
        files.Other = other;
        saveEnv.Files = &files;
        SaveAs(*study, path("out/copy.rsh"), ExportToFile, false, saveEnv);
        ASSERT_TRUE(files.Renamed);
        EXPECT_EQ(study->LastError, StudyErrorReplaced);
        EXPECT_TRUE(fs::is_empty(path("out")));
        EXPECT_EQ(studyfilestest::ReadAll(files.Source), otherBytes);
        saveEnv.Files = nullptr;
    }
}

TEST_F(StudyExportTest, AZipHoldsExactlyTheStudysFilesInTheirOrder)
{
    // A stray file of the target's name in the temporary folder must not reach the archive.
    const std::string stray = GetTempFolder() + "copy.wav";
    studyfilestest::WriteAll(stray, Bytes { 1, 2, 3 });
    SaveAs(*study, path("out/copy.ZIP"), ExportToFile, false, saveEnv, 6);
    fs::remove(stray);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_EQ(studyfilestest::Names(studyfilestest::Snapshot(path("out"))), (std::vector<std::string> { "copy.ZIP" }));

    TZipLibrary zip;
    ASSERT_NE(zip.Module(), nullptr);
    std::vector<std::string> names;
    std::array<char, PackoraNameBufferSize> name {};
    for (std::int32_t i = 0; zip.EnumerateZipItems(path("out/copy.ZIP").c_str(), i, name.data()); ++i)
        names.emplace_back(name.data());
    EXPECT_EQ(names, (std::vector<std::string> { "copy.rsh", "copy.ecg", "copy.reo" }));
    fs::create_directories(path("unpacked"));
    const auto unpack = ZipParameters(nullptr, 7, 0);
    ASSERT_EQ(zip.ExtractZip(path("out/copy.ZIP").c_str(), path("unpacked").c_str(), &unpack), PackoraOk);
    TResearch back(env.Defaults, env.Settings, nullptr);
    LoadFromFile(back, path("unpacked/copy"), nullptr, "");
    EXPECT_EQ(back.LastError, 0);

    g_cancelAfter = 0;
    const auto before = studyfilestest::Snapshot(path("out"));
    SaveAs(*study, path("out/copy.zip"), ExportBuffering, false, saveEnv);
    EXPECT_EQ(study->LastError, StudyCancelled);
    EXPECT_TRUE(studyfilestest::Snapshot(path("out")) == before);
}

} // namespace
