#include "study/research/fragmentstudy.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/research/readonlystudy.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studyopen.h"
#include "studyfiles_fixture.h"

namespace {

using studyfilestest::Bytes;
using studyfilestest::kStart;
namespace fs = std::filesystem;

constexpr std::int64_t kFragmentFrames = 250 * 120;

TEST(SplitParts, PartsAreADayLongAndAShortRemainderJoinsTheLastOne)
{
    using Parts = std::vector<std::pair<std::int32_t, std::int32_t>>;
    constexpr std::int32_t hour = 900'000;
    EXPECT_EQ(SplitParts(0), Parts {});
    EXPECT_EQ(SplitParts(5 * hour), (Parts { { 0, 5 * hour - 1 } }));
    EXPECT_EQ(
        SplitParts(48 * hour + hour / 2), (Parts { { 0, 24 * hour - 1 }, { 24 * hour, 48 * hour + hour / 2 - 1 } }));
    EXPECT_EQ(SplitParts(49 * hour),
        (Parts { { 0, 24 * hour - 1 }, { 24 * hour, 48 * hour - 1 }, { 48 * hour, 49 * hour - 1 } }));
    EXPECT_EQ(SplitParts(49 * hour - 1), (Parts { { 0, 24 * hour - 1 }, { 24 * hour, 49 * hour - 2 } }));
}

class FragmentStudyTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(path("data"));
        fs::create_directories(path("source"));
        const std::string base = path("source/study");
        ASSERT_NO_FATAL_FAILURE(studyfilestest::SaveChestStudy(env, base, kFragmentFrames));
        study = std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr);
        LoadFromFile(*study, base, nullptr, "");
        ASSERT_EQ(study->LastError, 0);
        for (std::int32_t p = 100; p < kFragmentFrames; p += 200)
            study->Results->InsertComplex(recognizetest::Beat(p));
        saveEnv.DataPath = path("data") + "/";
    }

    // What a saved fragment holds, read back through the read-only study.
    struct Saved
    {
        std::int32_t error;
        std::int32_t length;
        TDateTime start;
        std::int64_t frames;
        std::vector<std::int32_t> beats;
    };
    Saved readBack(const std::string& base)
    {
        TRshDummy d(env.Defaults, env.Settings);
        TEcgSource signal;
        TRecognize results(&signal, env.Defaults, env.Settings, nullptr);
        d.LoadEcg(base, results, signal);
        TRsHeader header;
        header.LoadFromFile(base);
        return { d.LastError, header.Length, d.StartTime, signal.SampleCount,
            recognizetest::Positions(results.Complexes) };
    }

    // The study opened again from its files (as they are now).
    void reopen()
    {
        study = std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr);
        LoadFromFile(*study, path("source/study"), nullptr, "");
        ASSERT_EQ(study->LastError, 0);
    }

    recognizetest::Environment env;
    std::unique_ptr<TResearch> study;
    TStudySaveEnv saveEnv;
};

TEST_F(FragmentStudyTest, TheStretchBecomesAStudyOfItsOwn)
{
    SaveFragmentAsStudy(*study, "part.xyz", 2500, 7499, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_EQ(studyfilestest::Names(studyfilestest::Snapshot(path("data"))),
        (std::vector<std::string> { "part.ecg", "part.rsh" }));
    const Saved saved = readBack(path("data/part"));
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.length, 5000);
    EXPECT_NEAR(saved.start, kStart + 10.0 / 86400, 1e-9);
    EXPECT_EQ(saved.frames, 5000);
    // The beats inside the stretch, relative to its start; the one at its first sample stays,
    // although its QRS begins before it.
    ASSERT_EQ(saved.beats.size(), 25u);
    for (std::size_t i = 0; i < saved.beats.size(); ++i)
        EXPECT_EQ(saved.beats[i], 200 * static_cast<std::int32_t>(i));
    // The cut's samples are the source's frames 2500..7499.
    const Bytes source = studyfilestest::ReadAll(path("source/study.ecg"));
    const Bytes cut = studyfilestest::ReadAll(path("data/part.ecg"));
    ASSERT_EQ(cut.size(), 1024u + 5000 * 6);
    EXPECT_TRUE(std::equal(cut.begin() + 1024, cut.end(), source.begin() + 1024 + 2500 * 6));
    EXPECT_NE(study->ModifiedTime, 0);

    SaveFragment(*study, 0, 250 * 60, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_TRUE(fs::exists(path("data/Смирнова-{20240305-0915}-{0915-0916}.rsh")));
}

TEST_F(FragmentStudyTest, SavingTwiceWithBackupsKeepsThePreviousFiles)
{
    saveEnv.BackupCopy = true;
    SaveFragmentAsStudy(*study, "part", 0, 2499, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto first = studyfilestest::Snapshot(path("data"));
    SaveFragmentAsStudy(*study, "part", 0, 4999, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto second = studyfilestest::Snapshot(path("data"));
    EXPECT_EQ(second.size(), 4u) << testing::PrintToString(studyfilestest::Names(second));
    ASSERT_TRUE(second.count("part.~rsh") && second.count("part.~ecg"));
    EXPECT_EQ(second.at("part.~rsh"), first.at("part.rsh"));
    EXPECT_EQ(second.at("part.~ecg"), first.at("part.ecg"));
    EXPECT_EQ(readBack(path("data/part")).frames, 5000);
}

TEST_F(FragmentStudyTest, NothingToCutSavesNothing)
{
    SaveFragmentAsStudy(*study, "past", static_cast<std::int32_t>(kFragmentFrames) + 10,
        static_cast<std::int32_t>(kFragmentFrames) + 20, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorSection);
    EXPECT_TRUE(studyfilestest::Snapshot(path("data")).empty());
}

// The fragment save and the split make the data folder as the study save does: a first split
// before any study was saved writes every day. A folder that cannot be made is named.
TEST_F(FragmentStudyTest, AFragmentAndASplitMakeTheDataFolderAsTheSaveDoes)
{
    saveEnv.DataPath = path("new/studies") + "/";
    SaveFragmentAsStudy(*study, "part", 0, 2499, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_EQ(readBack(path("new/studies/part")).frames, 2500);

    fs::remove_all(path("new"));
    study->Loaded = true;
    EXPECT_EQ(SplitIntoStudies(*study, saveEnv), 1);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_EQ(readBack(path("new/studies/Смирнова-{20240305-0915}-1")).frames, kFragmentFrames);

    studyfilestest::WriteAll(path("plain"), Bytes(10, 1));
    saveEnv.DataPath = path("plain/studies") + "/";
    SaveFragmentAsStudy(*study, "part", 0, 2499, saveEnv);
    EXPECT_EQ(study->LastError, StudyErrorCreate);
    EXPECT_EQ(study->LastWriteFault.Path, saveEnv.DataPath);
    EXPECT_EQ(study->LastWriteFault.Error, ENOTDIR);
}

// Every beat of the study lands in exactly one of two adjacent stretches saved as studies, as a
// split saves its days: also a beat whose waves reach across the border (its position decides),
// each at its own place.
TEST_F(FragmentStudyTest, EveryBeatLandsInOnePartAlsoAtTheBorder)
{
    const std::vector<std::int32_t> whole = recognizetest::Positions(study->Results->Complexes);
    const std::int32_t last = static_cast<std::int32_t>(kFragmentFrames) - 1;
    // 2500: a beat at the first sample of the second part, its QRS from 2490; 2505 and 2550: the
    // T wave of the beat at 2500 ends in the second part; 2561: no beat near the border.
    for (const std::int32_t border : { 2500, 2505, 2550, 2561 }) {
        SCOPED_TRACE(border);
        SaveFragmentAsStudy(*study, "first", 0, border - 1, saveEnv);
        ASSERT_EQ(study->LastError, 0);
        SaveFragmentAsStudy(*study, "second", border, last, saveEnv);
        ASSERT_EQ(study->LastError, 0);
        std::vector<std::int32_t> joined = readBack(path("data/first")).beats;
        for (const std::int32_t p : readBack(path("data/second")).beats)
            joined.push_back(p + border);
        EXPECT_EQ(joined, whole);
    }
}

// A kill at any step of a fragment save over an older one leaves either the old study whole or
// the new one whole: a ".rsh" always names an ".ecg" of its own length.
TEST_F(FragmentStudyTest, AKillAtAnyStepLeavesOneWholeStudy)
{
    SaveFragmentAsStudy(*study, "part", 0, 2499, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    const auto old = studyfilestest::Snapshot(path("data"));
    studyfilestest::KillAtEveryStep(
        path("data"), old, saveEnv.Files,
        [&] {
            SaveFragmentAsStudy(*study, "part", 0, 4999, saveEnv);
            return study->LastError;
        },
        [&](const auto& after, const auto& fresh) {
            if (after.count("part.rsh")) {
                ASSERT_TRUE(after.count("part.ecg"));
                // The study file's recorded length (header bytes 19..22) tells which save it is from; its
                // ModifiedTime differs from run to run.
                const auto length = [](const Bytes& rsh) {
                    return rsh.size() < 23
                        ? -1
                        : static_cast<std::int32_t>(rsh[19] | rsh[20] << 8 | rsh[21] << 16 | rsh[22] << 24);
                };
                const bool isOld = studyfilestest::SameStudy(after, old, "part");
                const bool isNew = length(after.at("part.rsh")) == 5000 && after.at("part.ecg") == fresh.at("part.ecg");
                EXPECT_TRUE(isOld || isNew) << testing::PrintToString(studyfilestest::Names(after));
            } else {
                // No study file: the old one keeps its second name.
                EXPECT_TRUE(studyfilestest::HoldsBytes(after, old.at("part.rsh")));
            }
        });
}

TEST_F(FragmentStudyTest, ASplitOfAShortRecordingGivesOneStudy)
{
    study->Loaded = true;
    SplitIntoStudies(*study, saveEnv);
    ASSERT_EQ(study->LastError, 0);
    EXPECT_EQ(studyfilestest::Names(studyfilestest::Snapshot(path("data"))),
        (std::vector<std::string> { "Смирнова-{20240305-0915}-1.ecg", "Смирнова-{20240305-0915}-1.rsh" }));
    EXPECT_EQ(readBack(path("data/Смирнова-{20240305-0915}-1")).frames, kFragmentFrames);
}

// Renames another file over `Target` just before the prefix of `Target` is read, the first look a
// fragment save or a split takes at the signal it cuts: another program's save or export landing
// while this one runs.
struct RenamedAtPrefixReadFileOps : TStudyFileOps
{
    std::string Target;
    std::string Other;
    bool Renamed = false;

    std::size_t ReadHead(const std::string& path, std::span<std::uint8_t> dest) override
    {
        if (!Renamed && path == Target) {
            Renamed = true;
            fs::rename(Other, Target);
        }
        return TStudyFileOps::ReadHead(path, dest);
    }
};

// Another patient's signal renamed over the study's, before a fragment save or a split or while
// it runs: nothing is cut from it and nothing is written, and the refusal says the file was
// replaced.
TEST_F(FragmentStudyTest, ASignalRenamedOverTheStudysIsNotCut)
{
    struct Case
    {
        const char* what;
        bool split;
        bool whileRunning;
    };
    const Case cases[] = {
        { "a fragment save, renamed before it", false, false },
        { "a fragment save, renamed while it runs", false, true },
        { "a split, renamed before it", true, false },
        { "a split, renamed while it runs", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("data"));
        fs::create_directories(path("data"));
        ASSERT_NO_FATAL_FAILURE(reopen());
        const std::string signal = path("source/study.ecg");
        const std::string other = path("other.ecg");
        ASSERT_NO_FATAL_FAILURE(studyfilestest::WriteRecording(other, 3, kFragmentFrames, 11));
        const Bytes otherBytes = studyfilestest::ReadAll(other);
        RenamedAtPrefixReadFileOps files;
        files.Target = signal;
        files.Other = other;
        TStudySaveEnv racing = saveEnv;
        if (c.whileRunning)
            racing.Files = &files;
        else
            fs::rename(other, signal);
        if (c.split)
            EXPECT_EQ(SplitIntoStudies(*study, racing), 0);
        else
            SaveFragmentAsStudy(*study, "part", 0, 2499, racing);
        EXPECT_EQ(files.Renamed, c.whileRunning);
        EXPECT_EQ(study->LastError, StudyErrorReplaced);
        EXPECT_EQ(study->LastWriteFault.Path, signal);
        EXPECT_EQ(study->LastWriteFault.Error, FileErrorReplaced);
        EXPECT_TRUE(studyfilestest::Snapshot(path("data")).empty())
            << testing::PrintToString(studyfilestest::Names(studyfilestest::Snapshot(path("data"))));
        EXPECT_EQ(studyfilestest::ReadAll(signal), otherBytes);
        // The study's own signal back under its name for the next case.
        ASSERT_NO_FATAL_FAILURE(studyfilestest::WriteRecording(signal, 3, kFragmentFrames));
    }
}

// A motion, rheogram or respiration file that is there but cannot be cut fails the fragment save
// and the split, naming the file and why, with nothing written; one that ends before the stretch
// has nothing of it to give and is passed over.
TEST_F(FragmentStudyTest, ACompanionThatCannotBeCutFailsTheFragmentAndTheSplit)
{
    enum class Companion
    {
        NotASignal,
        ShorterThanItsPrefix,
        RenamedOver,
        EndsBeforeTheStretch,
    };
    struct Case
    {
        const char* what;
        const char* extension;
        Companion companion;
        bool split;
        std::int32_t error; // of the save; 0 saved
        int reason;
    };
    const Case cases[] = {
        { "a rheogram that is no signal file, a fragment", ".reo", Companion::NotASignal, false, StudyErrorSection,
            FileErrorNotSignal },
        { "a rheogram that is no signal file, a split", ".reo", Companion::NotASignal, true, StudyErrorSection,
            FileErrorNotSignal },
        { "a motion file shorter than its prefix, a fragment", ".acc", Companion::ShorterThanItsPrefix, false,
            StudyErrorSection, FileErrorNotSignal },
        { "a motion file shorter than its prefix, a split", ".acc", Companion::ShorterThanItsPrefix, true,
            StudyErrorSection, FileErrorNotSignal },
        { "a respiration file renamed over, a fragment", ".rsp", Companion::RenamedOver, false, StudyErrorReplaced,
            FileErrorReplaced },
        { "a respiration file renamed over, a split", ".rsp", Companion::RenamedOver, true, StudyErrorReplaced,
            FileErrorReplaced },
        { "a rheogram that ends before the stretch, a fragment", ".reo", Companion::EndsBeforeTheStretch, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("data"));
        fs::create_directories(path("data"));
        const std::string companion = path("source/study") + c.extension;
        fs::remove(companion);
        switch (c.companion) {
        case Companion::NotASignal:
            studyfilestest::WriteAll(companion, Bytes(4096, 'x'));
            break;
        case Companion::ShorterThanItsPrefix:
            studyfilestest::WriteAll(companion, Bytes(500, 0));
            break;
        case Companion::RenamedOver:
        case Companion::EndsBeforeTheStretch:
            ASSERT_NO_FATAL_FAILURE(studyfilestest::WriteRecording(companion, 1, 100, 7));
            break;
        }
        ASSERT_NO_FATAL_FAILURE(reopen());
        if (c.companion == Companion::RenamedOver) {
            ASSERT_NO_FATAL_FAILURE(studyfilestest::WriteRecording(path("other.rsp"), 1, kFragmentFrames, 11));
            fs::rename(path("other.rsp"), companion);
        }
        if (c.split)
            EXPECT_EQ(SplitIntoStudies(*study, saveEnv), c.error == 0 ? 1 : 0);
        else
            SaveFragmentAsStudy(*study, "part", 2500, 4999, saveEnv);
        EXPECT_EQ(study->LastError, c.error);
        const auto saved = studyfilestest::Names(studyfilestest::Snapshot(path("data")));
        if (c.error != 0) {
            EXPECT_EQ(study->LastWriteFault.Path, companion);
            EXPECT_EQ(study->LastWriteFault.Error, c.reason);
            EXPECT_TRUE(saved.empty()) << testing::PrintToString(saved);
        } else {
            EXPECT_EQ(saved, (std::vector<std::string> { "part.ecg", "part.rsh" }));
        }
        fs::remove(companion);
    }
}

// A study of two days: a one-lead recording of 25 hours and a minute, its samples those of a
// synthetic minute followed by zeros.
class TwoDaySplitTest : public ScratchFolderTest
{
protected:
    static constexpr std::int64_t kFrames = 25LL * 900'000 + 15'000;

    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(path("data"));
        const std::string base = path("study");
        {
            TResearch s(env.Defaults, env.Settings, nullptr);
            s.Kind = StudyKindChest;
            s.StartTime = kStart;
            s.Patient->SetName("Смирнова Анна");
            ASSERT_EQ(s.SaveStudyFile(base, false), 0);
        }
        ASSERT_NO_FATAL_FAILURE(studyfilestest::WriteRecording(base + ".ecg", 1, 250 * 60));
        fs::resize_file(base + ".ecg", 1024 + 2 * kFrames);
        study = std::make_unique<TResearch>(env.Defaults, env.Settings, nullptr);
        LoadFromFile(*study, base, nullptr, "");
        ASSERT_EQ(study->LastError, 0);
        ASSERT_EQ(study->Signal->SampleCount, kFrames);
        saveEnv.DataPath = path("data") + "/";
        for (const TSplitPart& part : SplitStudyParts(*study))
            days.push_back(path("data/" + part.Name + ".rsh"));
        ASSERT_EQ(days.size(), 2u);
    }

    recognizetest::Environment env;
    std::unique_ptr<TResearch> study;
    TStudySaveEnv saveEnv;
    std::vector<std::string> days;
};

// The user stops the split after its first day: it says so (never 0) and tells how many days it
// wrote; the day written stays.
TEST_F(TwoDaySplitTest, ASplitStoppedByTheUserSaysSoAndCountsTheDaysWritten)
{
    testsupport::ReportRecorder stop;
    stop.Answer = [](const testsupport::ReportRecorder::Entry&) { return true; };
    study->SetProgress(&stop);
    EXPECT_EQ(SplitIntoStudies(*study, saveEnv), 1);
    EXPECT_EQ(study->LastError, StudyCancelled);
    EXPECT_TRUE(fs::exists(days[0]));
    EXPECT_FALSE(fs::exists(days[1]));
}

// The session ends (SIGTERM) while the split runs: it is no cancel of the user's, and every day
// is written.
TEST_F(TwoDaySplitTest, ASplitUnderWayWhenTheSessionEndsWritesEveryDay)
{
    studyfilestest::ExpectZeroAfterSigterm([&] {
        studyfilestest::EndingSessionProgress progress;
        study->SetProgress(&progress);
        const std::int32_t saved = SplitIntoStudies(*study, saveEnv);
        if (progress.Reports < 2)
            return 1;
        return saved == 2 && study->LastError == 0 && fs::exists(days[0]) && fs::exists(days[1]) ? 0 : 2;
    });
}

} // namespace
