// A save or an export whose folder is moved away while it runs, a copy of that folder put at its
// name (as two users of one shared folder may do to each other): every step is done in the folder
// staged in, the copy is never written, and the failure says the folder was moved.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "study/research/studyexport.h"
#include "foundation/progress.h"
#include "study/research/fragmentstudy.h"
#include "study/research/studyfileops.h"
#include "study/research/studylock.h"
#include "study/research/studynames.h"
#include "study/research/studysave.h"
#include "outside/edf/edflib.h"
#include "studyfiles_fixture.h"
#include "support/reportrecorder.h"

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

    // The save's settings with `files` as their file seam, set to move `folder` away to "moved", a
    // copy put at its name, at the operation `operation` on a path that ends with `pathEnd`.
    TStudySaveEnv swappingAt(
        SwappingFileOps& files, const std::string& folder, const char* operation, const char* pathEnd)
    {
        files.Folder = path(folder);
        files.MovedTo = path("moved");
        files.Operation = operation;
        files.PathEnd = pathEnd;
        TStudySaveEnv swapping = saveEnv;
        swapping.Files = &files;
        return swapping;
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
    SaveFragmentAsStudy(s, "part", 0, 2499, swappingAt(files, "data", "copy", ".ecg.new"));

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

// A progress window that moves the folder of `swap` away, and puts a copy at its name, at the first
// report of work done in the operation `Operation`.
struct SwappingProgress : testsupport::QuietProgress
{
    SwappingFileOps& Swap;
    std::int32_t Operation;
    SwappingProgress(SwappingFileOps& swap, std::int32_t operation)
        : Swap(swap)
        , Operation(operation)
    {
    }
    bool Report(std::int32_t operation, std::int64_t done, std::int64_t) override
    {
        if (operation == Operation && done > 0 && !Swap.Swapped)
            Swap.SwapNow();
        return false;
    }
};

std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An EDF recording or a zip archive exported while its folder is moved away and a copy put at its
// name: the file is written whole and placed in the folder it was made in, the copy is left as it
// was, and no part of the file stays behind in either.
TEST_F(StudyFolderTest, AnEdfOrZipExportEndsInTheFolderItWasMadeIn)
{
    const struct
    {
        const char* extension;
        std::int32_t operation; // the reports of the file's own writing
    } cases[] = { { ".edf", ExportToFile }, { ".zip", FileOperationCompress } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        fs::remove_all(path("out"));
        fs::remove_all(path("moved"));
        fs::create_directories(path("out"));
        const std::string target = path("out/copy") + c.extension;
        studyfilestest::WriteAll(target, Bytes { 'o', 'l', 'd' });
        TResearch& s = importedStudy("one", 1);
        for (const std::int32_t position : { 300, 1200, 5000 }) {
            TComplex beat;
            beat.Position = position;
            beat.Class = 'N';
            s.Results->AppendComplex(beat);
        }
        s.Results->EnsureSorted();
        SwappingFileOps swap;
        swap.Folder = path("out");
        swap.MovedTo = path("moved");
        SwappingProgress progress(swap, c.operation);
        s.SetProgress(&progress);
        SaveAs(s, target, ExportToFile, false, saveEnv);
        s.SetProgress(nullptr);

        ASSERT_TRUE(swap.Swapped);
        EXPECT_EQ(s.LastError, 0);
        EXPECT_EQ(Snapshot(path("out")), swap.CopyMade) << "the copy is left as it was";
        EXPECT_EQ(FileNamesIn(path("moved")), std::vector<std::string> { "copy" + std::string(c.extension) });
        const std::string placed = path("moved/copy") + c.extension;
        const Bytes bytes = ReadAll(placed);
        if (std::string(c.extension) == ".edf") {
            EDF::TEDFLib lib;
            EDF::TEdfHeader h;
            ASSERT_EQ(lib.edfopen_file_readonly(placed, h, EDF::ReadAnnotations), 0);
            EXPECT_EQ(h.DataRecords, kFrames / 250);
            EXPECT_EQ(h.Annotations, 3);
            lib.edfclose_file(h.Handle);
        } else {
            ASSERT_GT(bytes.size(), 22u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PK\x03\x04");
            EXPECT_EQ(std::string(bytes.end() - 22, bytes.end() - 18), "PK\x05\x06") << "the archive is whole";
        }
    }
}

// An export that keeps the study's file times sets them on the files its set placed, in the folder
// it placed them in, also when that folder was moved away and a copy put at its name meanwhile.
TEST_F(StudyFolderTest, AnExportKeepsTimesOnTheFilesItPlaced)
{
    TResearch& s = importedStudy("one", 1);
    Save(s, true, false, saveEnv);
    ASSERT_EQ(s.LastError, 0);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const char* extension : { ".rsh", ".ecg", ".reo", ".wav" })
        fs::last_write_time(s.FileName + extension, old);
    fs::create_directories(path("out"));
    SwappingFileOps files;
    SaveAs(s, path("out/copy.rsh"), ExportToFile, true, swappingAt(files, "out", "times", ".rsh"));

    ASSERT_TRUE(files.Swapped);
    EXPECT_EQ(s.LastError, 0);
    EXPECT_EQ(Snapshot(path("out")), files.CopyMade);
    for (const char* extension : { ".rsh", ".ecg", ".reo", ".wav" }) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(fs::last_write_time(path("moved/copy") + extension), old) << "the file placed keeps the times";
        EXPECT_NE(fs::last_write_time(path("out/copy") + extension), old) << "the copy's file is not touched";
    }
}

// A file-operation seam that puts a FIFO in place of the source of the first copy whose source ends
// with `SourceEnd`, then lets the copy run: another user's pipe renamed over a study file.
struct FifoOverSourceFileOps : TStudyFileOps
{
    std::string SourceEnd;
    std::string Fifo; // made there and renamed over the source
    std::string Source; // the source replaced

    TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected) override
    {
        if (Source.empty() && source.ends_with(SourceEnd)) {
            Source = source;
            EXPECT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
            fs::rename(Fifo, source);
        }
        return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
    }
};

// A FIFO renamed over a file the save, the export, the fragment save or the split reads (the signal
// or a companion), right before it is read: the work is refused at once, without waiting for a
// writer, naming that file as the one that could not be read, and nothing is saved.
TEST_F(StudyFolderTest, AFifoInPlaceOfAStudyFileIsRefusedWithoutWaiting)
{
    enum class Work
    {
        Save,
        Export,
        Fragment,
        Split
    };
    const struct
    {
        const char* what;
        Work work;
        const char* replaced; // the file of the imported study the FIFO takes the place of
    } cases[] = {
        { "save, the signal", Work::Save, ".ecg" },
        { "save, a companion", Work::Save, ".reo" },
        { "export, the signal", Work::Export, ".ecg" },
        { "export, a companion", Work::Export, ".wav" },
        { "fragment save, the signal", Work::Fragment, ".ecg" },
        { "split, the signal", Work::Split, ".ecg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("import"));
        fs::remove_all(path("data"));
        fs::remove_all(path("out"));
        fs::create_directories(path("data"));
        fs::create_directories(path("out"));
        TResearch& s = importedStudy("one", 1);
        const std::string source = path("import/one") + c.replaced;
        FifoOverSourceFileOps files;
        files.SourceEnd = source;
        files.Fifo = path("fifo");
        TStudySaveEnv env = saveEnv;
        env.Files = &files;
        switch (c.work) {
        case Work::Save:
            Save(s, true, false, env);
            break;
        case Work::Export:
            SaveCopy(s, path("out/copy"), ExportToFile, env);
            break;
        case Work::Fragment:
        case Work::Split:
            // The cut reads the signal itself, not through the seam.
            ASSERT_EQ(::mkfifo(files.Fifo.c_str(), 0600), 0);
            fs::rename(files.Fifo, source);
            files.Source = source;
            if (c.work == Work::Fragment)
                SaveFragmentAsStudy(s, "part", 0, 2499, env);
            else
                SplitIntoStudies(s, env);
            break;
        }
        EXPECT_EQ(files.Source, source);
        EXPECT_EQ(s.LastError, StudyErrorSection);
        EXPECT_EQ(s.LastWriteFault.Path, source);
        EXPECT_EQ(s.LastWriteFault.Error, FileErrorNotRegular);
        EXPECT_TRUE(s.LastWriteFault.Read) << "named as the file read";
        EXPECT_TRUE(Snapshot(path("data")).empty());
        EXPECT_TRUE(Snapshot(path("out")).empty());
    }
}

// A file-operation seam that runs `Then` once a commit has removed its list of changes: the files
// are placed, and the study is about to open its signal again.
struct AfterCommitFileOps : TStudyFileOps
{
    std::function<void()> Then;

    TFileResult RemoveIn(int folder, const std::string& name) override
    {
        const TFileResult removed = TStudyFileOps::RemoveIn(folder, name);
        if (Then && name.ends_with(".commit"))
            std::exchange(Then, nullptr)();
        return removed;
    }
};

// A save, or an export over the study itself, whose placed signal is taken away right after the
// commit, with another recording put where the study's signal was: the study is saved, says that
// it cannot be shown, and never opens the other recording in place of its own.
TEST_F(StudyFolderTest, ASavedSignalThatCannotBeOpenedAgainIsNeverTakenFromAnotherFile)
{
    for (const bool exporting : { false, true }) {
        SCOPED_TRACE(exporting ? "export over the study itself" : "save");
        fs::remove_all(path("data"));
        fs::create_directories(path("data"));
        TResearch& s = importedStudy("one", 1);
        if (exporting) {
            Save(s, true, false, saveEnv);
            ASSERT_EQ(s.LastError, 0);
        }
        const std::string had = s.Signal->FileName;
        studyfilestest::WriteRecording(path("other.ecg"), 3, kFrames, 9);
        AfterCommitFileOps files;
        files.Then = [&] {
            // The copy placed goes, and another recording takes the name the study had (the
            // export's copy took that name: nothing is there then).
            for (const auto& entry : fs::directory_iterator(path("data")))
                if (entry.path().extension() == ".ecg")
                    fs::remove(entry.path());
            if (!exporting)
                fs::rename(path("other.ecg"), had);
        };
        TStudySaveEnv env = saveEnv;
        env.Files = &files;
        s.Patient->SetName("Петров Павел");
        if (exporting)
            SaveCopy(s, s.FileName, ExportToFile, env);
        else
            Save(s, true, false, env);

        EXPECT_FALSE(files.Then) << "the commit ran";
        EXPECT_EQ(s.LastError, StudySavedNotShown);
        EXPECT_TRUE(fs::exists(s.FileName + ".rsh")) << "the study is saved";
        EXPECT_EQ(s.Signal->MapBase, nullptr) << "no signal is shown, the other recording least of all";
    }
}

} // namespace
