#pragma once

// Builders for the tests of opening and saving studies: a recording made by the signal-file
// writer from a synthetic ECG, a study opened on it as an import leaves it, and byte snapshots of
// a folder.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../recognize/recognize_fixture.h"
#include "research_fixture.h"
#include "core/datetime.h"
#include "core/termsignal.h"
#include "study/research/research.h"
#include "study/research/studyfileops.h"
#include "study/signal/ecgcreator.h"
#include "support/reportrecorder.h"
#include "support/scratchfolder.h"
#include "support/studyfilekit.h"
#include "support/synthetic_ecg.h"

namespace studyfilestest {

using Bytes = std::vector<std::uint8_t>;

using researchtest::kStart;

inline Bytes ReadAll(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& p, const Bytes& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A prefixed signal file of `leads` leads written by TEcgCreator from a synthetic ECG.
inline void WriteRecording(const std::string& path, int leads, std::int64_t frames, std::uint32_t seed = 1)
{
    testsupport::SyntheticOptions o;
    o.Frames = frames;
    o.Leads = leads;
    o.AdcBits = 12;
    o.Seed = seed;
    ASSERT_TRUE(testsupport::WriteSyntheticRecording(path, testsupport::MakeSyntheticEcg(o)));
}

// "<base>.rsh" of a chest study of Смирнова Анна and its three-lead ".ecg" of `frames`.
inline void SaveChestStudy(recognizetest::Environment& env, const std::string& base, std::int64_t frames)
{
    TResearch s(env.Defaults, env.Settings, nullptr);
    s.Kind = StudyKindChest;
    s.StartTime = kStart;
    s.Patient->SetName("Смирнова Анна");
    ASSERT_EQ(s.SaveStudyFile(base, false), 0);
    WriteRecording(base + ".ecg", 3, frames);
}

// "<base>.rsh" of a chest study of Сидоров Сидор, saved under the program's own settings, and its
// three-lead ".ecg" of `frames`: a study the windows open from a data folder.
inline void SaveKeptStudy(const std::string& base, std::int64_t frames)
{
    {
        TResearch s;
        s.Kind = StudyKindChest;
        s.StartTime = kStart;
        s.Patient->SetName("Сидоров Сидор");
        ASSERT_EQ(s.SaveStudyFile(base, false), 0);
    }
    WriteRecording(base + ".ecg", 3, frames);
}

// Every regular file of a folder (hidden ones too) with its bytes.
inline std::map<std::string, Bytes> Snapshot(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadAll(entry.path().string());
    return files;
}

inline std::vector<std::string> Names(const std::map<std::string, Bytes>& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

// Whether `after` holds the study `base` (its .rsh and .ecg) as `before` did.
inline bool SameStudy(
    const std::map<std::string, Bytes>& after, const std::map<std::string, Bytes>& before, const std::string& base)
{
    return after.at(base + ".rsh") == before.at(base + ".rsh") && after.at(base + ".ecg") == before.at(base + ".ecg");
}

// Whether some file of `files`, under whatever name, holds `bytes`.
inline bool HoldsBytes(const std::map<std::string, Bytes>& files, const Bytes& bytes)
{
    for (const auto& [name, held] : files)
        if (held == bytes)
            return true;
    return false;
}

// A file-operation seam that fails one chosen step of the operations that change files, or
// "kills" the process there: that step and every later one do nothing. Steps count from 1; 0 never
// fails. The copy clock runs 1 s per reading so that the progress window gets reports.
class FaultyFileOps : public TStudyFileOps
{
public:
    int FailAt = 0;
    bool Kill = false;
    int Steps = 0;
    std::string Failed; // the operation of the step that failed first ("copy", "remove", ...)

    TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected) override
    {
        if (!step("copy"))
            return { EIO };
        return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
    }
    TFileResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) override
    {
        return step("write") ? TStudyFileOps::WriteFile(path, bytes) : TFileResult { EIO };
    }
    TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
        std::vector<std::uint8_t>* old) override
    {
        if (old != nullptr)
            old->clear();
        return step("head") ? TStudyFileOps::WriteHead(path, bytes, expected, old) : TFileResult { EIO };
    }
    TFileResult Link(const std::string& existing, const std::string& alias) override
    {
        return step("link") ? TStudyFileOps::Link(existing, alias) : TFileResult { EIO };
    }
    TFileResult Rename(const std::string& from, const std::string& to) override
    {
        return step("rename") ? TStudyFileOps::Rename(from, to) : TFileResult { EIO };
    }
    TFileResult Remove(const std::string& path) override
    {
        return step("remove") ? TStudyFileOps::Remove(path) : TFileResult { EIO };
    }
    TFileResult RemoveIn(int folder, const std::string& name) override
    {
        return step("remove") ? TStudyFileOps::RemoveIn(folder, name) : TFileResult { EIO };
    }
    bool SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified) override
    {
        return step("times") && TStudyFileOps::SetTimes(path, accessed, modified);
    }

protected:
    CopyFileAccess& CopyAccess() override
    {
        m_clock.Inner = &TStudyFileOps::CopyAccess();
        return m_clock;
    }

private:
    struct FastClock final : CopyFileAccess
    {
        CopyFileAccess* Inner = nullptr;
        std::uint64_t Now = 0;
        std::unique_ptr<CopySource> openSource(const std::string& path) override { return Inner->openSource(path); }
        std::unique_ptr<CopyTarget> createTarget(const std::string& path) override { return Inner->createTarget(path); }
        std::uint64_t tickMs() override { return Now += 1000; }
    };

    bool step(const char* operation)
    {
        ++Steps;
        if (FailAt == 0)
            return true;
        if (Steps == FailAt || (Kill && Steps > FailAt)) {
            if (Failed.empty())
                Failed = operation;
            return false;
        }
        return true;
    }

    FastClock m_clock;
};

// A file-operation seam whose operation `Operation` ("copy", "write", "head", "link", "rename" or
// "remove") fails with errno `Error` on every path that ends with `PathEnd` (for a rename, the
// name it would take): a write refused on demand, as a full, read-only or failing disk refuses it.
class RefusingFileOps : public TStudyFileOps
{
public:
    std::string Operation;
    std::string PathEnd;
    int Error = 0;
    int Refused = 0;

    TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected) override
    {
        if (refuses("copy", target))
            return { Error };
        return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
    }
    TFileResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) override
    {
        return refuses("write", path) ? TFileResult { Error } : TStudyFileOps::WriteFile(path, bytes);
    }
    // A refused head write has written nothing (`old` stays empty).
    TFileResult WriteHead(const std::string& path, std::span<const std::uint8_t> bytes, TFileIdentity expected,
        std::vector<std::uint8_t>* old) override
    {
        if (old != nullptr)
            old->clear();
        if (!refuses("head", path))
            return TStudyFileOps::WriteHead(path, bytes, expected, old);
        return { Error };
    }
    TFileResult Link(const std::string& existing, const std::string& alias) override
    {
        return refuses("link", alias) ? TFileResult { Error } : TStudyFileOps::Link(existing, alias);
    }
    TFileResult Rename(const std::string& from, const std::string& to) override
    {
        return refuses("rename", to) ? TFileResult { Error } : TStudyFileOps::Rename(from, to);
    }
    TFileResult Remove(const std::string& path) override
    {
        return refuses("remove", path) ? TFileResult { Error } : TStudyFileOps::Remove(path);
    }

private:
    bool refuses(const char* operation, const std::string& path)
    {
        if (Operation != operation || path.size() < PathEnd.size()
            || path.compare(path.size() - PathEnd.size(), PathEnd.size(), PathEnd) != 0)
            return false;
        ++Refused;
        return true;
    }
};

// Moves `Folder` to `MovedTo` and puts a copy of it (its lock file copied too, as a copy of a
// folder takes it) at its name just before the first operation `Operation` whose path ends with
// `PathEnd` ("copy": its target, "link": the new name, "rename": the name taken, "times": the file
// whose times are read), then lets that operation run. `CopyMade` is the copy as it was made.
struct SwappingFileOps : TStudyFileOps
{
    std::string Operation;
    std::string PathEnd;
    std::string Folder;
    std::string MovedTo;
    bool Swapped = false;
    std::map<std::string, Bytes> CopyMade;

    void SwapNow()
    {
        Swapped = true;
        std::filesystem::rename(Folder, MovedTo);
        std::filesystem::copy(MovedTo, Folder, std::filesystem::copy_options::recursive);
        CopyMade = Snapshot(Folder);
    }

    TFileResult Copy(const std::string& source, const std::string& target, IProgress* progress, std::int32_t operation,
        std::span<const std::uint8_t> head, std::int64_t limit, TFileIdentity expected) override
    {
        swap("copy", target);
        return TStudyFileOps::Copy(source, target, progress, operation, head, limit, expected);
    }
    TFileResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) override
    {
        swap("write", path);
        return TStudyFileOps::WriteFile(path, bytes);
    }
    TFileResult Link(const std::string& existing, const std::string& alias) override
    {
        swap("link", alias);
        return TStudyFileOps::Link(existing, alias);
    }
    TFileResult Rename(const std::string& from, const std::string& to) override
    {
        swap("rename", to);
        return TStudyFileOps::Rename(from, to);
    }
    TFileResult Remove(const std::string& path) override
    {
        swap("remove", path);
        return TStudyFileOps::Remove(path);
    }
    bool GetTimes(const std::string& path, std::int64_t& accessed, std::int64_t& modified) override
    {
        swap("times", path);
        return TStudyFileOps::GetTimes(path, accessed, modified);
    }

private:
    void swap(const char* operation, const std::string& path)
    {
        if (!Swapped && Operation == operation && path.ends_with(PathEnd))
            SwapNow();
    }
};

// A progress window as the program's answers once the session is asked to end: it stops the work
// it reports for whenever the end of the session stops work (core::TerminationStopsWork).
struct EndingSessionProgress : testsupport::QuietProgress
{
    int Reports = 0;
    bool Report(std::int32_t, std::int64_t, std::int64_t) override
    {
        ++Reports;
        return core::TerminationStopsWork();
    }
    bool Cancelled() override { return core::TerminationStopsWork(); }
};

// Runs `work` in a child process that has received SIGTERM, its handler installed as the program
// installs it; the child ends with the code `work` answers, which is expected to be 0.
inline void ExpectZeroAfterSigterm(const std::function<int()>& work)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (core::InstallTerminationPipe() < 0 || ::raise(SIGTERM) != 0 || !core::TerminationRequested())
                std::exit(90);
            std::exit(work());
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs `save` (which answers the study's LastError) through a counting seam set into `files`,
// then once for every file step that took, with the process "killed" at that step, each time over
// the folder as `old` holds it. `check` sees the folder after each killed run and after the whole
// run.
inline void KillAtEveryStep(const std::string& folder, const std::map<std::string, Bytes>& old, TStudyFileOps*& files,
    const std::function<std::int32_t()>& save,
    const std::function<void(const std::map<std::string, Bytes>& after, const std::map<std::string, Bytes>& fresh)>&
        check)
{
    FaultyFileOps counter;
    files = &counter;
    ASSERT_EQ(save(), 0);
    const auto fresh = Snapshot(folder);
    ASSERT_GT(counter.Steps, 2);
    for (int step = 1; step <= counter.Steps; ++step) {
        SCOPED_TRACE(step);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
        for (const auto& [name, bytes] : old)
            WriteAll(folder + "/" + name, bytes);
        FaultyFileOps faulty;
        faulty.FailAt = step;
        faulty.Kill = true;
        files = &faulty;
        save();
        check(Snapshot(folder), fresh);
    }
    files = nullptr;
}

} // namespace studyfilestest
