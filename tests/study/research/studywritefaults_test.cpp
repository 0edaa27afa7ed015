// A save or an export whose folder is moved away while it runs, a copy of that folder put at its
// name (as two users of one shared folder may do to each other): every step is done in the folder
// staged in, the copy is never written, and the failure says the folder was moved.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "study/research/fragmentstudy.h"
#include "study/research/studyfileops.h"
#include "study/research/studylock.h"
#include "study/research/studynames.h"
#include "study/research/studysave.h"
#include "studyfiles_fixture.h"

namespace {

namespace fs = std::filesystem;
using studyfilestest::Bytes;
using studyfilestest::kStart;
using studyfilestest::ReadAll;
using studyfilestest::Snapshot;
using studyfilestest::SwappingFileOps;

constexpr std::int64_t kFrames = 250 * 40;

class StudyFolderTest : public researchtest::StudyScratchTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(path("data"));
        env.Settings.DataPath = path("data") + "/";
        saveEnv = MakeStudySaveEnv(env.Settings, env.Defaults);
    }

    // A recording as an import leaves it in "import/<name>" (".ecg", ".reo", ".wav"), and a
    // chest study of Петров opened on it.
    TResearch& importedStudy(const std::string& name, std::uint32_t seed)
    {
        fs::create_directories(path("import"));
        const std::string source = path("import/" + name);
        studyfilestest::WriteRecording(source + ".ecg", 3, kFrames, seed);
        studyfilestest::WriteRecording(source + ".reo", 1, 500, seed + 1);
        studyfilestest::WriteAll(source + ".wav", Bytes(3000, static_cast<std::uint8_t>(seed)));
        TResearch& s = fresh();
        EXPECT_TRUE(s.Signal->Open(source + ".ecg"));
        s.Kind = StudyKindChest;
        s.SetStartTime(kStart);
        s.Patient->SetName("Петров Пётр Ильич");
        s.Loaded = true;
        NoteStudyFiles(s);
        return s;
    }

    TStudySaveEnv saveEnv;
};

// A study saved in "data", then another recording of the same patient and start saved (the first
// save of an imported study: its default name is the saved one's) or exported onto it, under the
// lock of that name, while the folder is swapped for a copy at each step of the work: before the
// first staging (while the overwrite question was up), at a staging, at the list of changes, at a
// second name, at a rename into place and at the removal of the old study file. The copy is left
// byte for byte as it was, the moved folder keeps the old study, and the result is the moved
// folder's.
TEST_F(StudyFolderTest, AFolderSwappedForACopyAtAnyStepLeavesTheCopyAsItWas)
{
    struct Step
    {
        const char* what;
        const char* operation; // empty: before the work starts
        const char* pathEnd;
    };
    const Step steps[] = {
        { "before the first staging", "", "" },
        { "at the staging of the signal", "copy", ".ecg.new" },
        { "at the list of changes", "write", ".commit" },
        { "at a second name", "link", ".undo" },
        { "at a rename into place", "rename", ".ecg" },
        { "at the removal of the old study file", "remove", ".rsh" },
    };
    for (const bool exporting : { false, true }) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(exporting ? "export, " : "save, ") + step.what);
            fs::remove_all(path("data"));
            fs::remove_all(path("moved"));
            fs::create_directories(path("data"));
            TResearch& saved = importedStudy("one", 1);
            Save(saved, true, false, saveEnv);
            ASSERT_EQ(saved.LastError, 0);
            const std::string base = saved.FileName;
            const auto before = Snapshot(path("data"));

            TResearch& s = importedStudy("two", 5);
            ASSERT_TRUE(DefaultFileExists(s, saveEnv));
            TStudyLock lock;
            ASSERT_EQ(lock.Take(base + ".rsh"), TStudyLock::State::Held);
            SwappingFileOps files;
            files.Folder = path("data");
            files.MovedTo = path("moved");
            files.Operation = step.operation;
            files.PathEnd = step.pathEnd;
            if (files.Operation.empty())
                files.SwapNow();
            TStudySaveEnv swapping = saveEnv;
            swapping.Files = &files;
            if (exporting)
                SaveCopy(s, base, ExportToFile, swapping);
            else
                Save(s, true, false, swapping);

            ASSERT_TRUE(files.Swapped);
            EXPECT_EQ(s.LastError, StudyErrorMoved);
            EXPECT_EQ(s.LastWriteFault.Error, FileErrorMoved);
            EXPECT_EQ(Snapshot(path("data")), files.CopyMade) << "the copy is left as it was";
            auto moved = Snapshot(path("moved"));
            moved.erase(ExtractFileName(TStudyLock::LockFileName(base + ".rsh")));
            EXPECT_EQ(moved, before) << "the moved folder keeps the old study";
            EXPECT_EQ(s.Signal->FileName, path("import/two.ecg")) << "the study stays on its own files";
        }
    }
}

// A fragment of a study saved into the data folder while that folder is swapped for a copy after
// its signal was staged: the rheogram's cut is not made in the copy put at the folder's name, and
// the copy is left byte for byte as it was.
TEST_F(StudyFolderTest, AFragmentCutIsNeverMadeInACopyPutAtTheFoldersName)
{
    TResearch& saved = importedStudy("one", 1);
    Save(saved, true, false, saveEnv);
    ASSERT_EQ(saved.LastError, 0);
    const auto before = Snapshot(path("data"));
    TStudyLock lock;
    ASSERT_EQ(lock.Take(saved.FileName + ".rsh"), TStudyLock::State::Held);

    TResearch& s = importedStudy("two", 5);
    SwappingFileOps files;
    files.Folder = path("data");
    files.MovedTo = path("moved");
    files.Operation = "copy";
    files.PathEnd = ".ecg.new";
    TStudySaveEnv swapping = saveEnv;
    swapping.Files = &files;
    SaveFragmentAsStudy(s, "part", 0, 2499, swapping);

    ASSERT_TRUE(files.Swapped);
    EXPECT_EQ(s.LastError, StudyErrorMoved);
    EXPECT_EQ(s.LastWriteFault.Error, FileErrorMoved);
    EXPECT_EQ(Snapshot(path("data")), files.CopyMade) << "the copy is left as it was";
    auto moved = Snapshot(path("moved"));
    moved.erase(ExtractFileName(TStudyLock::LockFileName(saved.FileName + ".rsh")));
    EXPECT_EQ(moved, before) << "the moved folder keeps only what it had";
}

// Opening a study finishes a commit cut off in its folder only in the folder of the lock held:
// a folder swapped for a copy between the lock and the recovery keeps its list and staged file,
// for whoever holds that copy.
TEST_F(StudyFolderTest, RecoveryActsOnlyInTheFolderOfTheLockHeld)
{
    TResearch& s = importedStudy("one", 1);
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string rsh = s.FileName + ".rsh";
    const std::string ecg = s.FileName + ".ecg";
    // A commit cut off once its list was written: the new signal waits under its staged name.
    const Bytes newSignal(4096, 0x42);
    studyfilestest::WriteAll(TStudyFileSet::StagingName(ecg), newSignal);
    {
        std::ofstream list(TStudyFileSet::CommitListName(rsh), std::ios::trunc);
        list << "P " << ExtractFileName(ecg) << "\n";
    }

    TStudyLock lock;
    ASSERT_EQ(lock.Take(rsh), TStudyLock::State::Held);
    fs::rename(path("data"), path("moved"));
    fs::copy(path("moved"), path("data"), fs::copy_options::recursive);
    const auto copy = Snapshot(path("data"));
    const auto moved = Snapshot(path("moved"));
    RecoverStudyFiles(rsh, SystemStudyFileOps());
    EXPECT_EQ(Snapshot(path("data")), copy) << "another copy's list is its holder's to finish";
    EXPECT_EQ(Snapshot(path("moved")), moved) << "nor is the folder moved away touched by its old name";

    // Put back where the lock is, the same recovery finishes the commit.
    fs::remove_all(path("data"));
    fs::rename(path("moved"), path("data"));
    RecoverStudyFiles(rsh, SystemStudyFileOps());
    EXPECT_FALSE(fs::exists(TStudyFileSet::CommitListName(rsh)));
    EXPECT_EQ(ReadAll(ecg), newSignal);
}

// The prefix of the signal, rewritten in place by a second save, fails at its first byte and so
// does every write meant to put it back: the file is as it was, and the failure says nothing of a
// file left changed.
TEST_F(StudyFolderTest, AHeadWriteThatFailedAtItsFirstByteLeavesNothingChanged)
{
    struct NothingWritten : TStudyFileOps
    {
        int Refused = 0;
        TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
            std::vector<std::uint8_t>* old) override
        {
            if (!path.ends_with(".ecg"))
                return TStudyFileOps::WriteHead(path, bytes, expected, old);
            // What the head replaces is read, as the real write reads it, and then not one byte
            // goes in.
            ++Refused;
            if (old != nullptr) {
                old->assign(bytes.size(), 0);
                old->resize(ReadHead(path, *old));
            }
            return { EIO };
        }
    } files;
    TResearch& s = importedStudy("one", 1);
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    s.Patient->SetName("Сидоров Семён");
    const auto before = Snapshot(path("data"));
    TStudySaveEnv failing = saveEnv;
    failing.Files = &files;
    Save(s, true, false, failing);
    EXPECT_GT(files.Refused, 0);
    EXPECT_NE(s.LastError, 0);
    EXPECT_EQ(s.LastWriteFault.Path, s.FileName + ".ecg");
    EXPECT_EQ(s.LastWriteFault.Error, EIO);
    EXPECT_EQ(s.LastWriteFault.LeftChanged, "") << "the file is as it was";
    EXPECT_EQ(Snapshot(path("data")), before);
}

// The study's acceleration channel is replaced by another file after the study was opened: the
// save is refused naming that file, not the signal.
TEST_F(StudyFolderTest, AReplacedCompanionIsNamedByItsOwnName)
{
    TResearch& s = importedStudy("one", 1);
    studyfilestest::WriteRecording(path("import/one.acc"), 1, 500, 3);
    NoteStudyFiles(s);
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const std::string acc = s.FileName + ".acc";
    ASSERT_TRUE(fs::exists(acc));
    studyfilestest::WriteRecording(path("other.acc"), 1, 500, 9);
    fs::rename(path("other.acc"), acc);
    const auto before = Snapshot(path("data"));
    s.Patient->SetName("Сидоров Семён");
    Save(s, true, false, saveEnv);
    EXPECT_EQ(s.LastError, StudyErrorReplaced);
    EXPECT_EQ(s.LastWriteFault.Path, acc);
    EXPECT_EQ(s.LastWriteFault.Error, FileErrorReplaced);
    EXPECT_EQ(Snapshot(path("data")), before);
}

// Exported as a zip archive or an EDF recording onto a disk with less room than the copy needs,
// the study's export fails with the system's reason, as its other exports do. The small disk is a
// tmpfs mounted in a mount namespace of the test's own child (which needs root, as CI runs).
TEST_F(StudyFolderTest, AZipOrEdfExportOntoANearlyFullDiskSaysTheDiskIsFull)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small disk of the test's own is mounted by root only";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* extension : { ".zip", ".edf" }) {
        SCOPED_TRACE(extension);
        EXPECT_EXIT(
            {
                const std::string disk = path("disk");
                fs::create_directories(disk);
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
                    std::exit(10);
                // Half the disk taken: room for the study file, not for its signal.
                studyfilestest::WriteAll(disk + "/taken", Bytes(32 * 1024, 1));
                TResearch& s = importedStudy("one", 1);
                SaveAs(s, disk + "/copy" + extension, ExportToFile, false, saveEnv);
                if (s.LastError != StudyErrorSection)
                    std::exit(11);
                std::exit(s.LastWriteFault.Error == ENOSPC ? 0 : 12);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
