#include "study/research/fragmentstudy.h"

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
    // The beats inside the stretch, relative to its start (one whose QRS begins before it stays out).
    ASSERT_EQ(saved.beats.size(), 24u);
    for (std::size_t i = 0; i < saved.beats.size(); ++i)
        EXPECT_EQ(saved.beats[i], 200 + 200 * static_cast<std::int32_t>(i));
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
    saveEnv.DataPath = path("missing") + "/";
    SaveFragmentAsStudy(*study, "nowhere", 0, 100, saveEnv);
    EXPECT_NE(study->LastError, 0);
    EXPECT_TRUE(studyfilestest::Snapshot(path("data")).empty());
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

} // namespace
