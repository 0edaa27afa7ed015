#include "study/research/studysave.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "formats/studyfileprefix.h"
#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/studynames.h"
#include "study/research/studyopen.h"
#include "studyfiles_fixture.h"
#include "support/reportrecorder.h"

namespace {

using studyfilestest::Bytes;
using studyfilestest::FaultyFileOps;
using studyfilestest::kStart;
using studyfilestest::ReadAll;
using studyfilestest::Snapshot;

constexpr std::int64_t kSaveFrames = 250 * 40;

std::uint32_t g_progressCalls = 0;
struct CancelAtOnce : testsupport::ReportRecorder
{
    bool Report(std::int32_t, std::int64_t, std::int64_t) override
    {
        ++g_progressCalls;
        return true;
    }
} cancelAtOnce;

formats::TStudyFilePrefix prefixOf(const std::string& path)
{
    return formats::TStudyFilePrefix::FromBytes(ReadAll(path));
}

ino_t inodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class StudySaveTest : public researchtest::StudyScratchTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        std::filesystem::create_directories(path("data"));
        std::filesystem::create_directories(path("import"));
        env.Settings.DataPath = path("data") + "/";
        saveEnv = MakeStudySaveEnv(env.Settings, env.Defaults);
    }

    // A recording as an import leaves it: "<import>/<name>.ecg" with a ".reo" (one channel,
    // prefixed) and a ".wav", and a study opened on it.
    TResearch& importedStudy(const std::string& name = "rec", const std::string& surname = "Петров Пётр Ильич")
    {
        source = path("import/" + name);
        studyfilestest::WriteRecording(source + ".ecg", 3, kSaveFrames);
        studyfilestest::WriteRecording(source + ".reo", 1, 500, 7);
        studyfilestest::WriteAll(source + ".wav", Bytes(3000, 0x5A));
        TResearch& s = fresh();
        EXPECT_TRUE(s.Signal->Open(source + ".ecg"));
        openedAsImported(s, surname);
        s.Patient->SetSex(1);
        return s;
    }

    // A chest-lead study of the patient at kStart, open as an importer leaves it.
    static void openedAsImported(TResearch& s, const std::string& surname)
    {
        s.Kind = StudyKindChest;
        s.SetStartTime(kStart);
        s.Patient->SetName(surname);
        s.Loaded = true;
        NoteStudyFiles(s);
    }

    std::string dataFile(const TResearch& s, const char* extension) const
    {
        return ChangeFileExt(s.FileName, extension);
    }

    void expectOpens(const std::string& file, const std::string& surname)
    {
        TResearch& other = fresh();
        LoadFromFile(other, file, nullptr, "");
        EXPECT_EQ(other.LastError, 0);
        EXPECT_TRUE(other.Loaded);
        EXPECT_EQ(other.Patient->GetSurname(), surname);
        EXPECT_EQ(other.Signal->SampleCount, kSaveFrames);
    }

    TStudySaveEnv saveEnv;
    std::string source;
};

TEST_F(StudySaveTest, FirstSaveCopiesIntoTheDataFolderAndRewritesThePrefixes)
{
    TResearch& s = importedStudy();
    const Bytes sourceEcg = ReadAll(source + ".ecg");
    ASSERT_FALSE(DefaultFileExists(s, saveEnv));
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.FileName, path("data") + "/" + MakeStudyName(*s.Patient, kStart));
    EXPECT_GT(s.ModifiedTime, 0);

    const std::string ecg = dataFile(s, ".ecg");
    const Bytes copy = ReadAll(ecg);
    ASSERT_EQ(copy.size(), sourceEcg.size());
    EXPECT_TRUE(std::equal(copy.begin() + 1024, copy.end(), sourceEcg.begin() + 1024)) << "samples differ";
    const auto p = prefixOf(ecg);
    EXPECT_EQ(p.Text(formats::prefixfield::Surname), "Петров");
    EXPECT_EQ(p.Text(formats::prefixfield::FirstName), "Пётр");
    EXPECT_EQ(p.RawText({ 17, 12 }), " 250   3   0");
    EXPECT_EQ(p.Text(formats::prefixfield::LeadsText), "Отведений-3,разрядов-12");
    EXPECT_EQ(p.Text(formats::prefixfield::ChannelSet), "ЭКГ (Груд)");
    // The source itself is left alone.
    EXPECT_EQ(ReadAll(source + ".ecg"), sourceEcg);

    // A companion keeps its own channel count; a file without prefix is copied as it is.
    const auto reo = prefixOf(dataFile(s, ".reo"));
    EXPECT_EQ(reo.Text(formats::prefixfield::Surname), "Петров");
    EXPECT_EQ(reo.RawText(formats::prefixfield::Channels), "   1");
    EXPECT_EQ(ReadAll(dataFile(s, ".wav")), ReadAll(source + ".wav"));

    // The study now works on its copy; the folder holds the study's files and nothing else.
    EXPECT_EQ(s.Signal->FileName, ecg);
    const std::string name = MakeStudyName(*s.Patient, kStart);
    EXPECT_EQ(studyfilestest::Names(Snapshot(path("data"))),
        (std::vector<std::string> { name + ".ecg", name + ".reo", name + ".rsh", name + ".wav" }));
    EXPECT_FALSE(DefaultFileExists(s, saveEnv)); // it has its FileName now
    expectOpens(dataFile(s, ".rsh"), "Петров");
}

TEST_F(StudySaveTest, SecondSaveRewritesInPlaceAndKeepsBackups)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string ecg = dataFile(s, ".ecg");
    const std::string rsh = dataFile(s, ".rsh");
    const ino_t ecgInode = inodeOf(ecg);
    const Bytes oldRsh = ReadAll(rsh);
    const Bytes oldEcg = ReadAll(ecg);
    const Bytes oldSamples(oldEcg.begin() + 1024, oldEcg.end());

    saveEnv.BackupCopy = true;
    s.Patient->SetName("Сидоров Пётр Ильич");
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    // No copy: the signal file is the same file with a new prefix and the same samples.
    EXPECT_EQ(inodeOf(ecg), ecgInode);
    EXPECT_EQ(prefixOf(ecg).Text(formats::prefixfield::Surname), "Сидоров");
    EXPECT_EQ(prefixOf(dataFile(s, ".reo")).Text(formats::prefixfield::Surname), "Сидоров");
    const Bytes now = ReadAll(ecg);
    EXPECT_TRUE(std::equal(now.begin() + 1024, now.end(), oldSamples.begin()));
    // The replaced study file survives under its backup name; the signal was not replaced.
    EXPECT_EQ(ReadAll(BackupFileName(rsh)), oldRsh);
    EXPECT_FALSE(std::filesystem::exists(BackupFileName(ecg)));
    expectOpens(rsh, "Сидоров");
}

TEST_F(StudySaveTest, SavingOverAnotherStudyKeepsItsFilesAsBackups)
{
    TResearch& first = importedStudy("one");
    Save(first, true, false, saveEnv);
    ASSERT_EQ(first.LastError, 0);
    const Bytes oldRsh = ReadAll(dataFile(first, ".rsh"));
    const Bytes oldEcg = ReadAll(dataFile(first, ".ecg"));

    // A second recording of the same patient and start: the same default name.
    TResearch& second = importedStudy("two");
    studyfilestest::WriteRecording(source + ".ecg", 3, kSaveFrames, 9);
    second.Signal->Close();
    ASSERT_TRUE(second.Signal->Open(source + ".ecg"));
    ASSERT_TRUE(DefaultFileExists(second, saveEnv));
    saveEnv.BackupCopy = true;
    Save(second, true, false, saveEnv);
    ASSERT_EQ(second.LastError, 0);
    EXPECT_EQ(ReadAll(BackupFileName(dataFile(second, ".rsh"))), oldRsh);
    EXPECT_EQ(ReadAll(BackupFileName(dataFile(second, ".ecg"))), oldEcg);
    EXPECT_NE(ReadAll(dataFile(second, ".ecg")), oldEcg);
}

TEST_F(StudySaveTest, MarkedTemporaryFilesOfAnImportGoAfterTheSave)
{
    for (const bool marked : { true, false }) {
        SCOPED_TRACE(marked);
        TResearch& s = importedStudy(marked ? "Remove_Me1" : "Remove_Me2", marked ? "Один" : "Два");
        if (marked)
            s.MarkTemporaryFile(source + ".ecg");
        Save(s, true, false, saveEnv);
        ASSERT_EQ(s.LastError, 0);
        EXPECT_EQ(std::filesystem::exists(source + ".ecg"), !marked);
        EXPECT_EQ(std::filesystem::exists(source + ".reo"), !marked);
        EXPECT_TRUE(std::filesystem::exists(dataFile(s, ".ecg")));
        EXPECT_EQ(s.Signal->FileName, dataFile(s, ".ecg"));
    }
}

TEST_F(StudySaveTest, HeadlessSignalIsSavedBehindAPrefix)
{
    const std::vector<std::uint8_t> raw = PatternBytes(2 * 3 * 5000, 3);
    const std::string file = writeFile("import/raw.dat", raw);
    TResearch& s = fresh();
    ASSERT_TRUE(s.Signal->OpenRaw(file, 3, false, 0, 12));
    s.Kind = StudyKindChest;
    s.SetStartTime(kStart);
    s.Patient->SetName("Орлов");
    s.Loaded = true;
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const Bytes saved = ReadAll(dataFile(s, ".ecg"));
    ASSERT_EQ(saved.size(), raw.size() + 1024);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), saved.begin() + 1024));
    EXPECT_EQ(prefixOf(dataFile(s, ".ecg")).Text(formats::prefixfield::LeadsText), "Отведений-3,разрядов-12");
    EXPECT_EQ(s.Signal->FileName, dataFile(s, ".ecg"));
    EXPECT_EQ(s.Signal->SampleCount, 5000);
}

TEST_F(StudySaveTest, NotLoadedWritesNothingAndUnwritableFolderFailsWithMinus5)
{
    TResearch& idle = fresh();
    idle.LastError = -3;
    Save(idle, true, false, saveEnv);
    EXPECT_EQ(idle.LastError, 0);
    EXPECT_TRUE(Snapshot(path("data")).empty());

    TResearch& s = importedStudy();
    writeFile("blocked", Bytes(1, 0));
    saveEnv.DataPath = path("blocked") + "/"; // a file where the folder should be
    Save(s, true, false, saveEnv);
    EXPECT_EQ(s.LastError, -5);
    EXPECT_EQ(s.Signal->FileName, source + ".ecg");
}

TEST_F(StudySaveTest, CancelledSignalCopyReportsMinus99AndLeavesTheOldStudy)
{
    // A study saved before, then overwritten by a new recording of the same name.
    TResearch& first = importedStudy("one");
    Save(first, true, false, saveEnv);
    ASSERT_EQ(first.LastError, 0);
    const auto before = Snapshot(path("data"));

    TResearch& second = importedStudy("two");
    second.SetProgress(&cancelAtOnce);
    FaultyFileOps files;
    saveEnv.Files = &files;
    g_progressCalls = 0;
    Save(second, true, false, saveEnv);
    EXPECT_EQ(second.LastError, StudyCancelled);
    EXPECT_GT(g_progressCalls, 0u);
    EXPECT_EQ(Snapshot(path("data")), before);
    EXPECT_EQ(second.Signal->FileName, source + ".ecg");
    expectOpens(dataFile(first, ".rsh"), "Петров");
}

// The session ends (SIGTERM, as at logout) while a save copies the signal: the save is no cancel
// of the user's, it runs to its end and the edits are kept; the program ends afterwards.
TEST_F(StudySaveTest, ASaveUnderWayWhenTheSessionEndsRunsToItsEnd)
{
    studyfilestest::ExpectZeroAfterSigterm([&] {
        TResearch& s = importedStudy("ending");
        studyfilestest::EndingSessionProgress progress;
        s.SetProgress(&progress);
        FaultyFileOps files; // a copy clock that reports at every block
        saveEnv.Files = &files;
        Save(s, true, false, saveEnv);
        if (progress.Reports == 0)
            return 1;
        if (s.LastError != 0)
            return 2;
        return std::filesystem::exists(dataFile(s, ".ecg")) && std::filesystem::exists(dataFile(s, ".rsh")) ? 0 : 3;
    });
}

// Each step of a save that replaces a saved study fails in turn: the save reports a failure and
// the folder holds the old study exactly as it was, openable.
TEST_F(StudySaveTest, AFailureAtAnyStepLeavesTheOldStudyWhole)
{
    TResearch& first = importedStudy("one");
    Save(first, true, false, saveEnv);
    ASSERT_EQ(first.LastError, 0);
    const auto before = Snapshot(path("data"));
    const std::string rsh = dataFile(first, ".rsh");

    // Count the steps of the save once.
    TResearch& probe = importedStudy("two", "Петров Иван");
    FaultyFileOps counting;
    const std::string probeFolder = path("probe");
    std::filesystem::create_directories(probeFolder);
    TStudySaveEnv probeEnv = saveEnv;
    probeEnv.DataPath = probeFolder + "/";
    probeEnv.Files = &counting;
    Save(probe, true, false, probeEnv);
    ASSERT_EQ(probe.LastError, 0);
    const int steps = counting.Steps;
    ASSERT_GT(steps, 5);

    for (const bool backups : { false, true }) {
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(testing::Message() << "step " << at << (backups ? " with backups" : ""));
            std::filesystem::remove_all(path("data"));
            std::filesystem::create_directories(path("data"));
            for (const auto& [name, bytes] : before)
                studyfilestest::WriteAll(path("data/" + name), bytes);
            TResearch& s = importedStudy("two");
            FaultyFileOps files;
            files.FailAt = at;
            TStudySaveEnv failing = saveEnv;
            failing.Files = &files;
            failing.BackupCopy = backups;
            Save(s, true, false, failing);
            if (s.LastError == 0) {
                // Only steps that tidy up after a save already in place (an undo name or a staged
                // name not removed) do not fail it; the new study is complete. A copy, a write or
                // a rename that failed always fails the save.
                EXPECT_EQ(files.Failed, "remove");
                expectOpens(rsh, "Петров");
                continue;
            }
            EXPECT_EQ(s.Signal->FileName, source + ".ecg");
            auto after = Snapshot(path("data"));
            for (auto it = after.begin(); it != after.end();)
                it = it->first.find(".~") != std::string::npos ? after.erase(it) : std::next(it);
            EXPECT_EQ(after, before);
            expectOpens(rsh, "Петров");
        }
    }
}

// A write that fails makes the save fail, whichever it was (the prefix of the signal or of a
// companion, staged or rewritten in place, or the study file's rename after the prefixes were
// rewritten), and the folder keeps the study as it was before the save: no signal file keeps the
// old patient beside a new study file, nor the new one beside the old. The failure names the file
// by its own name with the system's reason.
TEST_F(StudySaveTest, AFailedWriteFailsTheSaveAndLeavesTheStudyAsItWas)
{
    struct Case
    {
        const char* what;
        bool savedBefore;
        const char* operation;
        const char* pathEnd;
        int error;
        const char* named;
    };
    const Case cases[] = {
        { "the copied signal's prefix", false, "head", ".ecg.new", ENOSPC, ".ecg" },
        { "the copied companion's prefix", false, "head", ".reo.new", EIO, ".reo" },
        { "the signal's prefix in place", true, "head", ".ecg", EACCES, ".ecg" },
        { "the companion's prefix in place", true, "head", ".reo", EIO, ".reo" },
        { "the study file's rename after the prefixes", true, "rename", ".rsh", EIO, ".rsh" },
        { "a companion's copy", false, "copy", ".wav.new", EIO, ".wav" },
        { "a rewritten companion's copy", false, "copy", ".reo.new", ENOSPC, ".reo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("data"));
        std::filesystem::create_directories(path("data"));
        TResearch& s = importedStudy("rec");
        if (c.savedBefore) {
            Save(s, true, false, saveEnv);
            ASSERT_EQ(s.LastError, 0);
            s.Patient->SetName("Сидоров Семён");
        }
        const auto before = Snapshot(path("data"));
        studyfilestest::RefusingFileOps files;
        files.Operation = c.operation;
        files.PathEnd = c.pathEnd;
        files.Error = c.error;
        TStudySaveEnv failing = saveEnv;
        failing.Files = &files;
        Save(s, true, false, failing);
        EXPECT_GT(files.Refused, 0);
        EXPECT_NE(s.LastError, 0);
        EXPECT_EQ(Snapshot(path("data")), before);
        EXPECT_EQ(s.LastWriteFault.Path, dataFile(s, c.named));
        EXPECT_EQ(s.LastWriteFault.Error, c.error);
    }
}

// A kill at any step of a first save leaves no study file, or one with its complete signal; a
// kill during a second save leaves the old study file or the new one.
TEST_F(StudySaveTest, AKillAtAnyStepLeavesNoHalfWrittenStudy)
{
    for (const bool second : { false, true }) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(testing::Message() << "step " << at << (second ? " of a second save" : ""));
            std::filesystem::remove_all(path("data"));
            std::filesystem::create_directories(path("data"));
            TResearch& s = importedStudy("rec");
            Bytes oldRsh;
            if (second) {
                Save(s, true, true, saveEnv);
                ASSERT_EQ(s.LastError, 0);
                oldRsh = ReadAll(dataFile(s, ".rsh"));
                s.Patient->SetName("Сидоров");
            }
            FaultyFileOps files;
            files.FailAt = at;
            files.Kill = true;
            TStudySaveEnv killing = saveEnv;
            killing.Files = &files;
            Save(s, true, true, killing);
            const bool finished = files.Steps < at;

            const std::string rsh = ChangeFileExt(s.FileName, ".rsh");
            if (std::filesystem::exists(rsh)) {
                const std::string surname = ReadAll(rsh) == oldRsh ? "Петров" : s.Patient->GetSurname();
                expectOpens(rsh, surname);
                const Bytes ecg = ReadAll(ChangeFileExt(s.FileName, ".ecg"));
                EXPECT_EQ(ecg.size(), ReadAll(source + ".ecg").size());
            } else {
                EXPECT_FALSE(second) << "a second save never takes the study file away";
            }
            if (finished)
                break;
        }
    }
}

// The commit fails after the signal's prefix was rewritten in place, and the old prefix cannot
// be written back: the save does not pass for one that left the study as it was, it names the
// file left changed.
TEST_F(StudySaveTest, AFailedRollbackNamesTheFileLeftChanged)
{
    struct NoWayBack : TStudyFileOps
    {
        int SignalHeads = 0;
        TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
            std::vector<std::uint8_t>* old) override
        {
            // The second write into the signal is the one that puts its old prefix back.
            if (path.ends_with(".ecg") && ++SignalHeads > 1)
                return { EIO };
            return TStudyFileOps::WriteHead(path, bytes, expected, old);
        }
        TFileResult Rename(const std::string& from, const std::string& to) override
        {
            return to.ends_with(".rsh") ? TFileResult { EIO } : TStudyFileOps::Rename(from, to);
        }
    } files;
    TResearch& s = importedStudy("rec");
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    s.Patient->SetName("Сидоров Семён");
    TStudySaveEnv failing = saveEnv;
    failing.Files = &files;
    Save(s, true, false, failing);
    EXPECT_EQ(s.LastError, StudyErrorSection);
    EXPECT_EQ(s.LastWriteFault.Path, dataFile(s, ".rsh"));
    EXPECT_EQ(s.LastWriteFault.Error, EIO);
    EXPECT_EQ(files.SignalHeads, 2);
    EXPECT_EQ(s.LastWriteFault.LeftChanged, dataFile(s, ".ecg"));
}

// A signal file that gains a second name (a hard link into another study) between the save's look
// at it and the write of its prefix: the write is refused, and the save says why, not that the
// system gave no reason.
TEST_F(StudySaveTest, AMultiplyLinkedSignalIsRefusedWithThatReason)
{
    struct LinkedMeanwhile : TStudyFileOps
    {
        std::string OtherName;
        TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
            std::vector<std::uint8_t>* old) override
        {
            if (path.ends_with(".ecg") && !std::filesystem::exists(OtherName))
                std::filesystem::create_hard_link(path, OtherName);
            return TStudyFileOps::WriteHead(path, bytes, expected, old);
        }
    } files;
    std::filesystem::create_directories(path("other"));
    files.OtherName = path("other/rec.ecg");
    TResearch& s = importedStudy("rec");
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    s.Patient->SetName("Сидоров Семён");
    const Bytes signal = ReadAll(dataFile(s, ".ecg"));
    TStudySaveEnv linking = saveEnv;
    linking.Files = &files;
    Save(s, true, false, linking);
    EXPECT_EQ(s.LastError, StudyErrorSection);
    EXPECT_EQ(s.LastWriteFault.Path, dataFile(s, ".ecg"));
    EXPECT_EQ(s.LastWriteFault.Error, FileErrorOtherNames);
    EXPECT_EQ(ReadAll(files.OtherName), signal);
}

// Renames another patient's file over a file of the study just before the operation `Operation`
// ("copy": of its source, "head": the prefix written in place) delegates to the real one, as
// another program's save or export may do at any moment of this one's.
struct RenamedOverFileOps : TStudyFileOps
{
    std::string Operation;
    std::string PathEnd;
    std::string Other;
    bool Renamed = false;

    TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected) override
    {
        renameOver("copy", source);
        return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
    }
    TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
        std::vector<std::uint8_t>* old) override
    {
        renameOver("head", path);
        return TStudyFileOps::WriteHead(path, bytes, expected, old);
    }

private:
    void renameOver(const char* operation, const std::string& path)
    {
        if (Renamed || Operation != operation || !path.ends_with(PathEnd))
            return;
        Renamed = true;
        std::filesystem::rename(Other, path);
    }
};

// Another patient's signal or rheogram renamed over the study's while a save runs, after the
// save's look at the names and before it writes or copies: the save is refused as for a file
// replaced before it, nothing of this study goes into that file, and no study file is written.
TEST_F(StudySaveTest, AFileRenamedOverTheStudysWhileItSavesIsNeitherWrittenNorCopied)
{
    struct Case
    {
        const char* what;
        bool savedBefore;
        const char* operation;
        const char* pathEnd;
    };
    const Case cases[] = {
        { "the signal, its prefix rewritten in place", true, "head", ".ecg" },
        { "the rheogram, its prefix rewritten in place", true, "head", ".reo" },
        { "the signal, copied by a first save", false, "copy", "import/rec.ecg" },
        { "the rheogram, copied by a first save", false, "copy", "import/rec.reo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("data"));
        std::filesystem::create_directories(path("data"));
        TResearch& s = importedStudy("rec");
        if (c.savedBefore) {
            Save(s, true, false, saveEnv);
            ASSERT_EQ(s.LastError, 0);
            s.Patient->SetName("Сидоров Семён");
        }
        const auto before = Snapshot(path("data"));
        const std::string extension = ExtractFileExt(c.pathEnd);
        const std::string other = path("other" + extension);
        studyfilestest::WriteRecording(other, extension == ".ecg" ? 3 : 1, kSaveFrames, 11);
        const Bytes otherBytes = ReadAll(other);
        RenamedOverFileOps files;
        files.Operation = c.operation;
        files.PathEnd = c.pathEnd;
        files.Other = other;
        TStudySaveEnv racing = saveEnv;
        racing.Files = &files;
        Save(s, true, false, racing);
        ASSERT_TRUE(files.Renamed);
        EXPECT_EQ(s.LastError, StudyErrorReplaced);
        const std::string renamedOver = c.savedBefore ? dataFile(s, extension.c_str()) : source + extension;
        EXPECT_EQ(ReadAll(renamedOver), otherBytes) << "nothing written into the other file";
        auto after = Snapshot(path("data"));
        if (c.savedBefore)
            after[ExtractFileName(renamedOver)] = before.at(ExtractFileName(renamedOver));
        EXPECT_EQ(after, before);
    }
}

// Renames another patient's file over `Target` right after the rename that puts the study file
// ".rsh" into place, the last rename of a save's or an export's commit: another program's save or
// export that lands within a moment of this one's.
struct RenamedInAfterCommitFileOps : TStudyFileOps
{
    std::string Target;
    std::string Other;
    bool Renamed = false;

    TFileResult Rename(const std::string& from, const std::string& to) override
    {
        const TFileResult done = TStudyFileOps::Rename(from, to);
        if (done && !Renamed && to.ends_with(".rsh")) {
            Renamed = true;
            std::filesystem::rename(Other, Target);
        }
        return done;
    }
};

// Another patient's signal renamed over the study's own right after a save or an export put the
// study's copy there: the study does not take it in. It keeps the signal it had, its save or
// export says the file was replaced, and a later export and save are refused with nothing written
// and nothing of the other file read into this study.
TEST_F(StudySaveTest, ASignalRenamedInAfterTheCommitIsNotTakenIn)
{
    enum class Kind
    {
        HardLinked,
        FirstSaveOfAnImport,
        Converted,
        ExportOverItself,
    };
    struct Case
    {
        const char* what;
        Kind kind;
    };
    const Case cases[] = {
        { "a study whose signal is a hard link into another study", Kind::HardLinked },
        { "the first save of an imported study", Kind::FirstSaveOfAnImport },
        { "the first save of a converted study", Kind::Converted },
        { "an export over the study's own files", Kind::ExportOverItself },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : { "data", "copied", "import", "exported" }) {
            std::filesystem::remove_all(path(folder));
            std::filesystem::create_directories(path(folder));
        }
        TResearch* study = nullptr;
        switch (c.kind) {
        case Kind::HardLinked: {
            TResearch& original = importedStudy();
            Save(original, true, false, saveEnv);
            ASSERT_EQ(original.LastError, 0);
            const std::string copied = path("copied/") + ExtractFileName(original.FileName);
            std::filesystem::copy_file(original.FileName + ".rsh", copied + ".rsh");
            for (const char* extension : { ".ecg", ".reo", ".wav" })
                std::filesystem::create_hard_link(original.FileName + extension, copied + extension);
            TResearch& opened = fresh();
            LoadFromFile(opened, copied + ".rsh", nullptr, "");
            ASSERT_EQ(opened.LastError, 0);
            study = &opened;
            break;
        }
        case Kind::FirstSaveOfAnImport:
            study = &importedStudy();
            break;
        case Kind::Converted: {
            source = path("import/rec");
            studyfilestest::WriteRecording(source + ".ecg", 8, kSaveFrames);
            TResearch& s = fresh();
            int conversions = 0;
            s.Signal->OnConvert = [this, conversions](const std::string&, std::string& target) mutable {
                target = path("converted" + std::to_string(++conversions) + ".ecg");
                studyfilestest::WriteRecording(target, 3, kSaveFrames);
                return 0;
            };
            ASSERT_TRUE(s.Signal->Open(source + ".ecg"));
            ASSERT_NE(s.Signal->TempFlags, 0);
            openedAsImported(s, "Конвертов");
            study = &s;
            break;
        }
        case Kind::ExportOverItself:
            study = &importedStudy();
            Save(*study, true, false, saveEnv);
            ASSERT_EQ(study->LastError, 0);
            break;
        }
        TResearch& s = *study;
        s.Patient->SetName("Сидоров Семён");
        const std::string mapped = s.Signal->FileName;
        const std::string signalSource = s.Signal->TempFlags != 0 ? s.Signal->SourceFileName : mapped;
        const std::uint64_t inode = s.Signal->OpenedInode();
        const auto samples = [&] {
            const TEcgSource& signal = *s.Signal;
            return std::vector<std::int16_t>(signal.Data, signal.Data + signal.SampleCount * signal.Channels);
        };
        const std::vector<std::int16_t> had = samples();

        const std::string other = path("other.ecg");
        studyfilestest::WriteRecording(other, c.kind == Kind::Converted ? 8 : 3, kSaveFrames, 11);
        const Bytes otherBytes = ReadAll(other);
        RenamedInAfterCommitFileOps files;
        files.Other = other;
        TStudySaveEnv racing = saveEnv;
        racing.Files = &files;
        if (c.kind == Kind::ExportOverItself) {
            files.Target = dataFile(s, ".ecg");
            SaveCopy(s, s.FileName, ExportToFile, racing);
        } else {
            files.Target = StudyOwnFilePath(s.FileName.empty() ? DefaultStudyFileName(s, saveEnv) : s.FileName, ".ecg");
            Save(s, true, false, racing);
        }
        ASSERT_TRUE(files.Renamed);
        EXPECT_EQ(s.LastError, StudyErrorReplaced);
        EXPECT_EQ(s.LastWriteFault.Path, files.Target);
        EXPECT_EQ(s.LastWriteFault.Error, FileErrorReplaced);

        // The study keeps the signal it had.
        EXPECT_EQ(s.Signal->FileName, mapped);
        EXPECT_EQ(s.Signal->TempFlags != 0 ? s.Signal->SourceFileName : s.Signal->FileName, signalSource);
        EXPECT_EQ(s.Signal->OpenedInode(), inode);
        ASSERT_NE(s.Signal->Data, nullptr);
        EXPECT_EQ(samples(), had);
        EXPECT_TRUE(SignalFileReplaced(s));

        // Nothing more is written of it, and nothing of the other file becomes this study's.
        SaveCopy(s, path("exported/copy"), ExportToFile, saveEnv);
        EXPECT_EQ(s.LastError, StudyErrorReplaced);
        EXPECT_TRUE(Snapshot(path("exported")).empty());
        const auto folder = Snapshot(path("data"));
        const auto copiedFolder = Snapshot(path("copied"));
        Save(s, true, false, saveEnv);
        EXPECT_EQ(s.LastError, StudyErrorReplaced);
        EXPECT_EQ(Snapshot(path("data")), folder);
        EXPECT_EQ(Snapshot(path("copied")), copiedFolder);
        EXPECT_EQ(ReadAll(files.Target), otherBytes);
    }
}

// Another patient's rheogram renamed over the study's right after the save put the study's copy
// there: the study reads the rheogram the save placed, so its next save and export take nothing
// of the other file and write nothing into it.
TEST_F(StudySaveTest, ACompanionRenamedInAfterTheCommitIsNotTakenIn)
{
    TResearch& s = importedStudy();
    const std::string other = path("other.reo");
    studyfilestest::WriteRecording(other, 1, 500, 11);
    const Bytes otherBytes = ReadAll(other);
    RenamedInAfterCommitFileOps files;
    files.Other = other;
    files.Target = StudyOwnFilePath(DefaultStudyFileName(s, saveEnv), ".reo");
    TStudySaveEnv racing = saveEnv;
    racing.Files = &files;
    Save(s, true, false, racing);
    ASSERT_TRUE(files.Renamed);
    ASSERT_EQ(s.LastError, 0);

    s.Patient->SetName("Сидоров Семён");
    const auto folder = Snapshot(path("data"));
    Save(s, true, false, saveEnv);
    EXPECT_EQ(s.LastError, StudyErrorReplaced);
    EXPECT_EQ(s.LastWriteFault.Path, files.Target);
    EXPECT_EQ(Snapshot(path("data")), folder);
    std::filesystem::create_directories(path("exported"));
    SaveCopy(s, path("exported/copy"), ExportToFile, saveEnv);
    EXPECT_EQ(s.LastError, StudyErrorReplaced);
    EXPECT_TRUE(Snapshot(path("exported")).empty());
    EXPECT_EQ(ReadAll(files.Target), otherBytes);
}

// The study's folder is moved away while a save runs: the save fails (its staged files' renames
// find no folder), and the moved folder holds the study as it was, with no staged or second name
// of the save left in it and no prefix left rewritten; no folder is made anew.
TEST_F(StudySaveTest, AFolderMovedWhileItSavesKeepsNoStagedFile)
{
    struct MovedMeanwhile : TStudyFileOps
    {
        std::string Folder;
        std::string MovedTo;
        TFileResult Rename(const std::string& from, const std::string& to) override
        {
            if (!std::filesystem::exists(MovedTo))
                std::filesystem::rename(Folder, MovedTo);
            return TStudyFileOps::Rename(from, to);
        }
    } files;
    files.Folder = path("data");
    files.MovedTo = path("moved");
    for (const bool second : { false, true }) {
        SCOPED_TRACE(second ? "a second save" : "a first save");
        std::filesystem::remove_all(path("data"));
        std::filesystem::remove_all(path("moved"));
        std::filesystem::create_directories(path("data"));
        TResearch& s = importedStudy("rec");
        if (second) {
            Save(s, true, false, saveEnv);
            ASSERT_EQ(s.LastError, 0);
            s.Patient->SetName("Сидоров Семён");
        }
        const auto before = Snapshot(path("data"));
        TStudySaveEnv moving = saveEnv;
        moving.Files = &files;
        Save(s, true, false, moving);
        EXPECT_NE(s.LastError, 0);
        EXPECT_EQ(s.LastWriteFault.Error, ENOENT);
        EXPECT_FALSE(std::filesystem::exists(path("data")));
        EXPECT_EQ(Snapshot(path("moved")), before);
    }
}

// The files under a study's name, without backups and hidden names.
std::map<std::string, Bytes> visibleFiles(const std::map<std::string, Bytes>& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& [name, bytes] : folder)
        if (name.front() != '.' && name.find(".~") == std::string::npos)
            files.emplace(name, bytes);
    return files;
}

// Study A of a patient saved with a rheogram and voice notes; then study B of another recording
// (another signal, pulse oximetry instead) under the same default name.
class StudyOverStudyTest : public StudySaveTest
{
protected:
    void SetUp() override
    {
        StudySaveTest::SetUp();
        TResearch& a = importedStudy("one");
        Save(a, true, true, saveEnv);
        ASSERT_EQ(a.LastError, 0);
        rsh = dataFile(a, ".rsh");
        old = Snapshot(path("data"));
        ASSERT_EQ(old.size(), 4u); // ".ecg", ".reo", ".rsh", ".wav"
    }

    TResearch& studyB()
    {
        TResearch& b = importedStudy("two");
        studyfilestest::WriteRecording(source + ".ecg", 3, kSaveFrames, 9);
        std::filesystem::remove(source + ".reo");
        std::filesystem::remove(source + ".wav");
        studyfilestest::WriteAll(source + ".oxi", Bytes(700, 0x3C));
        b.Signal->Close();
        EXPECT_TRUE(b.Signal->Open(source + ".ecg"));
        // Each attempt saves the one study B: its identity too is the same every time.
        b.StudyUuid = DerivedStudyUuid("study B");
        return b;
    }

    std::string rsh;
    std::map<std::string, Bytes> old;
};

TEST_F(StudyOverStudyTest, ASaveLeavesExactlyTheNewSetUnderTheName)
{
    for (const bool backups : { false, true }) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        std::filesystem::remove_all(path("data"));
        std::filesystem::create_directories(path("data"));
        for (const auto& [name, bytes] : old)
            studyfilestest::WriteAll(path("data/" + name), bytes);
        TResearch& b = studyB();
        saveEnv.BackupCopy = backups;
        Save(b, true, true, saveEnv);
        ASSERT_EQ(b.LastError, 0);
        EXPECT_EQ(b.FileName, ChangeFileExt(rsh, ""));

        std::vector<std::string> listed;
        GetStudyFileList(b.FileName, { ".rsh", ".ecg", ".reo", ".wav", ".oxi" }, listed);
        EXPECT_EQ(listed, (std::vector<std::string> { rsh, dataFile(b, ".ecg"), dataFile(b, ".oxi") }));
        const auto now = Snapshot(path("data"));
        const std::string name = ExtractFileName(b.FileName);
        // Another patient's rheogram and voice notes went with the old study: as its backups or
        // not at all.
        EXPECT_EQ(now.count(name + ".~reo") != 0, backups);
        EXPECT_EQ(now.count(name + ".~wav") != 0, backups);
        if (backups) {
            EXPECT_EQ(now.at(name + ".~reo"), old.at(name + ".reo"));
            EXPECT_EQ(now.at(name + ".~wav"), old.at(name + ".wav"));
        }
        EXPECT_EQ(visibleFiles(now).size(), 3u);
        expectOpens(rsh, "Петров");
    }
}

// A save of B over A killed at every step of its file operations, with backups off and on: once
// the next opening has recovered the folder, it holds A's set exactly or B's set exactly, and no
// hidden file of the save is left.
TEST_F(StudyOverStudyTest, AKillAtAnyStepLeavesOneWholeStudyAfterRecovery)
{
    for (const bool backups : { false, true }) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        int oldStudies = 0, newStudies = 0;
        studyfilestest::KillAtEveryStep(
            path("data"), old, saveEnv.Files,
            [&] {
                TResearch& b = studyB();
                TStudySaveEnv killing = saveEnv;
                killing.BackupCopy = backups;
                Save(b, true, true, killing);
                // What the next holder of the study's lock does before it reads.
                RecoverStudyFiles(rsh, SystemStudyFileOps());
                TResearch& reader = fresh();
                LoadFromFile(reader, rsh, nullptr, "");
                EXPECT_EQ(reader.LastError, 0);
                return b.LastError;
            },
            [&](const std::map<std::string, Bytes>& after, const std::map<std::string, Bytes>& complete) {
                for (const auto& [name, bytes] : after)
                    EXPECT_NE(name.front(), '.') << name << " left behind";
                const auto files = visibleFiles(after);
                const bool isOld = files == visibleFiles(old);
                const bool isNew = files == visibleFiles(complete);
                EXPECT_TRUE(isOld || isNew) << studyfilestest::Names(files).size() << " files, neither study";
                oldStudies += isOld ? 1 : 0;
                newStudies += isNew ? 1 : 0;
            });
        EXPECT_GT(oldStudies, 0);
        EXPECT_GT(newStudies, 0);
    }
}

// A study whose files came with capital extensions is saved over them, in place.
TEST_F(StudySaveTest, CapitalExtensionsAreSavedOverNotBeside)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string base = s.FileName;
    for (const char* extension : { ".rsh", ".ecg", ".reo", ".wav" }) {
        std::string upper = extension;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        std::filesystem::rename(base + extension, base + upper);
    }
    const ino_t ecgInode = inodeOf(base + ".ECG");

    TResearch& copied = fresh();
    LoadFromFile(copied, base + ".RSH", nullptr, "");
    ASSERT_EQ(copied.LastError, 0);
    copied.Patient->SetName("Сидоров Пётр Ильич");
    Save(copied, true, false, saveEnv);
    ASSERT_EQ(copied.LastError, 0);
    const std::string name = ExtractFileName(base);
    EXPECT_EQ(studyfilestest::Names(Snapshot(path("data"))),
        (std::vector<std::string> { name + ".ECG", name + ".REO", name + ".RSH", name + ".WAV" }));
    EXPECT_EQ(inodeOf(base + ".ECG"), ecgInode) << "the signal was copied";
    EXPECT_EQ(prefixOf(base + ".ECG").Text(formats::prefixfield::Surname), "Сидоров");
    expectOpens(base + ".RSH", "Сидоров");
}

// A save replaces and drops only files of the study's own name: another patient's files whose
// names differ from it only in letter case or encoding stay as they are, even where the study
// lacks a file of that kind and a reader would take theirs.
TEST_F(StudySaveTest, ASaveLeavesStudiesWhoseNamesDifferInCaseOrEncoding)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string folder = path("data") + "/";
    const std::string name = ExtractFileName(s.FileName);
    const std::vector<std::string> others { core::ToUpperUtf8(name), core::Utf8ToCp1251(name) };
    ASSERT_NE(others[0], name);
    std::filesystem::remove(s.FileName + ".wav");
    std::filesystem::remove(s.FileName + ".reo");
    for (const std::string& other : others)
        for (const char* extension : { ".wav", ".reo", ".oxi" })
            studyfilestest::WriteAll(folder + other + extension, Bytes(100, 0x33));
    const auto before = Snapshot(path("data"));

    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const auto after = Snapshot(path("data"));
    for (const std::string& other : others)
        for (const char* extension : { ".wav", ".reo", ".oxi" })
            EXPECT_EQ(after.count(other + extension) == 1 ? after.at(other + extension) : Bytes {},
                before.at(other + extension))
                << extension;
}

// A study file that is a symbolic link (here the signal, leading to another study's signal) makes
// the save refuse with its own code: nothing is written through the link, nor in the folder.
TEST_F(StudySaveTest, ASaveRefusesAStudyFileThatIsALink)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string rsh = s.FileName + ".rsh";
    const std::string other = path("import/other.ecg");
    std::filesystem::copy_file(s.FileName + ".ecg", other);
    std::filesystem::remove(s.FileName + ".ecg");
    std::filesystem::create_symlink(other, s.FileName + ".ecg");
    const Bytes otherBefore = ReadAll(other);
    const auto folderBefore = Snapshot(path("data"));

    TResearch& opened = fresh();
    LoadFromFile(opened, rsh, nullptr, "");
    ASSERT_EQ(opened.LastError, 0);
    opened.Patient->SetName("Сидоров Пётр Ильич");
    Save(opened, true, false, saveEnv);
    EXPECT_EQ(opened.LastError, StudyErrorLink);
    EXPECT_EQ(ReadAll(other), otherBefore);
    EXPECT_EQ(Snapshot(path("data")), folderBefore);
    EXPECT_TRUE(std::filesystem::is_symlink(s.FileName + ".ecg"));
}

// A study whose files are hard links of another study's (an archive or a copy that keeps links
// leaves them) is saved without writing into the other study: each file whose prefix the save
// rewrites (the signal, the rheogram) is staged as a copy and takes its name by a rename, and
// the other study keeps its files byte for byte, under the same inodes.
TEST_F(StudySaveTest, AHardLinkedStudyFileIsReplacedByACopyNotWrittenThrough)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string original = s.FileName;
    std::filesystem::create_directories(path("copied"));
    const std::string copied = path("copied/") + ExtractFileName(original);
    std::filesystem::copy_file(original + ".rsh", copied + ".rsh");
    for (const char* extension : { ".ecg", ".reo", ".wav" })
        std::filesystem::create_hard_link(original + extension, copied + extension);
    const auto originalBefore = Snapshot(path("data"));
    std::map<std::string, ino_t> inodes;
    for (const char* extension : { ".ecg", ".reo", ".wav" })
        inodes[extension] = inodeOf(original + extension);

    TResearch& opened = fresh();
    LoadFromFile(opened, copied + ".rsh", nullptr, "");
    ASSERT_EQ(opened.LastError, 0);
    opened.Patient->SetName("Сидоров Пётр Ильич");
    Save(opened, true, false, saveEnv);
    ASSERT_EQ(opened.LastError, 0);

    EXPECT_EQ(Snapshot(path("data")), originalBefore) << "the other study is not written through its links";
    for (const char* extension : { ".ecg", ".reo", ".wav" })
        EXPECT_EQ(inodeOf(original + extension), inodes[extension]) << extension;
    EXPECT_EQ(prefixOf(original + ".ecg").Text(formats::prefixfield::Surname), "Петров");
    EXPECT_EQ(prefixOf(copied + ".ecg").Text(formats::prefixfield::Surname), "Сидоров");
    EXPECT_EQ(prefixOf(copied + ".reo").Text(formats::prefixfield::Surname), "Сидоров");
    EXPECT_NE(inodeOf(copied + ".ecg"), inodes[".ecg"]);
    EXPECT_EQ(opened.Signal->FileName, copied + ".ecg") << "the study works on its own copy";
    expectOpens(copied + ".rsh", "Сидоров");

    // Its own now, the signal is rewritten in place at the next save.
    const ino_t own = inodeOf(copied + ".ecg");
    opened.Patient->SetName("Кузнецов Пётр Ильич");
    Save(opened, true, false, saveEnv);
    ASSERT_EQ(opened.LastError, 0);
    EXPECT_EQ(inodeOf(copied + ".ecg"), own);
    EXPECT_EQ(prefixOf(copied + ".ecg").Text(formats::prefixfield::Surname), "Кузнецов");
    EXPECT_EQ(Snapshot(path("data")), originalBefore);
}

// The temporary files of an import go after the save also when the signal store works on a
// conversion (more leads than the analysis takes), which it keeps, now of the copy.
TEST_F(StudySaveTest, MarkedTemporaryFilesGoAlsoWhenTheSignalIsConverted)
{
    source = path("import/Remove_Me3");
    studyfilestest::WriteRecording(source + ".ecg", 8, kSaveFrames);
    studyfilestest::WriteAll(source + ".wav", Bytes(300, 0x5A));
    TResearch& s = fresh();
    int conversions = 0;
    s.Signal->OnConvert = [&](const std::string&, std::string& target) {
        target = path("converted" + std::to_string(++conversions) + ".ecg");
        studyfilestest::WriteRecording(target, 3, kSaveFrames);
        return 0;
    };
    ASSERT_TRUE(s.Signal->Open(source + ".ecg"));
    ASSERT_NE(s.Signal->TempFlags, 0);
    s.MarkTemporaryFile(source + ".ecg");
    openedAsImported(s, "Конвертов");
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(conversions, 1); // the import's file only: its copy holds the same frames
    EXPECT_EQ(s.Signal->SourceFileName, dataFile(s, ".ecg"));
    EXPECT_FALSE(std::filesystem::exists(source + ".ecg"));
    EXPECT_FALSE(std::filesystem::exists(source + ".wav"));
    EXPECT_TRUE(std::filesystem::exists(dataFile(s, ".wav")));
}

// A study whose file is read-only is not saved over, by a save of itself or of another study of
// its name: the save error, nothing written, the file still read-only.
TEST_F(StudySaveTest, ReadOnlyStudyFilesAreNeverReplaced)
{
    TResearch& s = importedStudy("one");
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string rsh = dataFile(s, ".rsh");
    std::filesystem::permissions(rsh,
        std::filesystem::perms::owner_write | std::filesystem::perms::group_write
            | std::filesystem::perms::others_write,
        std::filesystem::perm_options::remove);
    const auto before = Snapshot(path("data"));

    s.Patient->SetName("Сидоров Пётр Ильич");
    Save(s, true, false, saveEnv);
    EXPECT_EQ(s.LastError, StudyErrorCreate);
    RewriteStudyFile(s, saveEnv);
    TResearch& other = importedStudy("two");
    Save(other, true, false, saveEnv);
    EXPECT_EQ(other.LastError, StudyErrorCreate);

    EXPECT_EQ(Snapshot(path("data")), before);
    EXPECT_EQ(
        std::filesystem::status(rsh).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

// With no data folder set, a study goes to a private folder below the user's XDG data folder,
// made on the first save; never into the process's current folder.
TEST_F(StudySaveTest, WithoutADataFolderTheStudyGoesToAPrivateFolderOfTheUser)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", path("xdg").c_str(), 1);
    env.Settings.DataPath.clear();
    const TStudySaveEnv defaultEnv = MakeStudySaveEnv(env.Settings, env.Defaults);
    const std::string folder = path("xdg") + "/qorvantis/HolterQor/Studies/";
    EXPECT_EQ(defaultEnv.DataPath, folder);
    EXPECT_EQ(DefaultDataFolder(), folder);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "made on first use only";

    TResearch& s = importedStudy();
    Save(s, true, false, defaultEnv);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.FileName, folder + MakeStudyName(*s.Patient, kStart));
    EXPECT_TRUE(std::filesystem::exists(dataFile(s, ".rsh")));
    for (const std::string& made : { folder, path("xdg") + "/qorvantis" }) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    if (saved != nullptr)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(StudySaveTest, RewriteStudyFileKeepsTheFileTimes)
{
    TResearch& s = importedStudy();
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string rsh = dataFile(s, ".rsh");
    std::int64_t accessed = 0, modified = 0;
    TStudyFileOps& files = SystemStudyFileOps();
    ASSERT_TRUE(files.SetTimes(rsh, 1'600'000'000'000'000'000, 1'600'000'123'000'000'000));
    s.ExportTime = kStart + 5;
    RewriteStudyFile(s, saveEnv);
    ASSERT_TRUE(files.GetTimes(rsh, accessed, modified));
    EXPECT_EQ(modified, 1'600'000'123'000'000'000);
    EXPECT_EQ(accessed, 1'600'000'000'000'000'000);
    TResearch& other = fresh();
    LoadFromFile(other, rsh, nullptr, "");
    ASSERT_EQ(other.LastError, 0);
    EXPECT_EQ(other.ExportTime, kStart + 5);

    // A failed rewrite leaves the old file as it was.
    const Bytes before = ReadAll(rsh);
    s.ExportTime = kStart + 6;
    FaultyFileOps failing;
    failing.FailAt = 4; // the rename into place
    TStudySaveEnv failingEnv = saveEnv;
    failingEnv.Files = &failing;
    RewriteStudyFile(s, failingEnv);
    EXPECT_EQ(ReadAll(rsh), before);
    EXPECT_EQ(studyfilestest::Names(Snapshot(path("data"))).size(), 4u);
}

} // namespace
