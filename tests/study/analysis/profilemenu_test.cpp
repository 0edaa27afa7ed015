/*
 * Checks three steps of profile selection: listing the stored profiles after the built-in one,
 * turning a picked control index into a stored profile number, and applying that number to the
 * defaults and the study. Stored numbers start at 0 and -1 stands for the built-in profile, so a
 * list index is the stored number plus one. One fixture writes the record file; the other adds a
 * study, an analysis run, a settings store and callbacks that append words to a shared list, from
 * which the tests read the order of the work.
 */
#include "study/analysis/profilemenu.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysisfakes.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "core/codepage.h"
#include "core/registry.h"
#include "support/reportrecorder.h"
#include "support/scratchfolder.h"

using namespace analysistest;

namespace {

// Two records make a file of 236992 bytes, which the menu must read as two profiles; a size that
// disagrees with the reader would break the tests that compare the names.
constexpr std::size_t kRecord = 118496;

class ProfileMenuTest : public ScratchFolderTest
{
protected:
    // A ".pfa" of whole records named as given (CP1251), with `tail` extra bytes.
    std::string WritePfa(const std::vector<std::string>& names, std::size_t tail = 0, std::size_t recordSize = kRecord)
    {
        std::vector<std::uint8_t> bytes;
        for (const std::string& name : names) {
            // Zero filling ends the name after its last letter and leaves the rest of the record
            // at zero. The name must fit in recordSize, since the copy below does not check it.
            std::vector<std::uint8_t> record(recordSize, 0);
            const std::string cp = core::FromUtf8(name, core::CodePage::Cp1251);
            std::copy(cp.begin(), cp.end(), record.begin());
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        bytes.insert(bytes.end(), tail, 0x11);
        return writeFile("profiles.pfa", bytes);
    }
};

TEST_F(ProfileMenuTest, EntriesFromTheProfileFile)
{
    const std::string pfa = WritePfa({ "Дети", "Спортсмены" });
    TProfileMenuEntries e = ProfileMenuEntries(pfa, 1);
    EXPECT_EQ(e.Names, (std::vector<std::string> { "Стандартный", "Дети", "Спортсмены" }));
    EXPECT_EQ(e.Selected, 2); // the second stored profile: menu entry 3, box index 2
    EXPECT_EQ(ProfileMenuEntries(pfa, -1).Selected, 0);
    EXPECT_EQ(ProfileMenuEntries(pfa, 7).Selected, 2); // the file shrank: the last entry
    EXPECT_EQ(ProfileMenuEntries(pfa, -5).Selected, 0);
}

TEST_F(ProfileMenuTest, BadFilesListOnlyTheBuiltInProfile)
{
    EXPECT_EQ(ProfileMenuEntries(path("missing.pfa"), 0).Names, (std::vector<std::string> { "Стандартный" }));
    EXPECT_EQ(ProfileMenuEntries(path("missing.pfa"), 3).Selected, 0);
    // No records and 12345 tail bytes make less than one record, so nothing is listed after the
    // built-in entry.
    const std::string odd = WritePfa({}, 12345);
    EXPECT_EQ(ProfileMenuEntries(odd, 0).Names.size(), 1u);
}

TEST(ProfileMenu, ChosenNumberBySource)
{
    // The box counts the built-in entry, so index 3 means stored profile 2, while a menu entry
    // already carries the stored number. Any other source gives -1, even with a 4 beside it.
    EXPECT_EQ(ChosenProfileNumber(TProfileChoiceSource::Box, 0), -1);
    EXPECT_EQ(ChosenProfileNumber(TProfileChoiceSource::Box, 3), 2);
    EXPECT_EQ(ChosenProfileNumber(TProfileChoiceSource::MenuEntry, -1), -1);
    EXPECT_EQ(ChosenProfileNumber(TProfileChoiceSource::MenuEntry, 4), 4);
    EXPECT_EQ(ChosenProfileNumber(TProfileChoiceSource::Other, 4), -1);
}

class ProfileChoiceTest : public ProfileMenuTest
{
protected:
    // The base set-up comes first because path() needs the scratch folder. The study is made
    // before the run and the hive before the store, since the later object is built on the earlier
    // one.
    void SetUp() override
    {
        ProfileMenuTest::SetUp();
        s = std::make_unique<StudyOnSignal>(250 * 60, 3, false);
        TAnalysisLibraries lib = rhythm.Bind({});
        TAnalysisHost host;
        host.RebuildAllPages = [this] { calls.push_back("rebuild"); };
        run = std::make_unique<TAnalysisRun>(
            *s->Study, s->Settings(), s->Defaults(), lib, window, host, TStudyAnalyses {});
        menu.FillProfileMenu = [this] { calls.push_back("fill"); };
        menu.RunClusteringStep = [this](const std::function<void()>& work) {
            calls.push_back("cluster step");
            work();
        };
        menu.SetModified = [this] { calls.push_back("modified"); };
        hive = std::make_unique<core::RegistryHive>(path("settings.reg"));
        store = std::make_unique<TSettingsStore>(*hive);
    }

    // Two stored profiles: the first with the built-in clustering values, the second with others.
    ProfileDataFiles Files()
    {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 2; ++i) {
            TProfileV27 p = s->Defaults().CurrentProfile;
            const std::string name = i == 0 ? "Same" : "Other";
            // Clears what a longer old name would leave behind the new one.
            std::fill(p.Name.begin(), p.Name.end(), 0);
            std::copy(name.begin(), name.end(), p.Name.begin());
            if (i == 1)
                p.MaxClusters += 3;
            std::vector<std::uint8_t> record(kRecord, 0);
            // The record's own writer is the profile module's; the name and the clustering value
            // are enough for these tests, so the two fields are placed by their offsets.
            std::copy(p.Name.begin(), p.Name.end(), record.begin());
            const std::int32_t clusters = p.MaxClusters;
            std::memcpy(record.data() + 56, &clusters, 4);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        return { writeFile("p.pfa", bytes), path("p.pfx"), path("p.pfm") };
    }

    std::unique_ptr<StudyOnSignal> s;
    FakeRhythm rhythm;
    testsupport::ReportRecorder window; // never up
    std::unique_ptr<TAnalysisRun> run;
    TProfileMenuHost menu;
    std::unique_ptr<core::RegistryHive> hive;
    std::unique_ptr<TSettingsStore> store;
    std::vector<std::string> calls;
};

TEST_F(ProfileChoiceTest, SameProfileChangesNothing)
{
    const ProfileDataFiles files = Files();
    // With a beat in the results, an empty study cannot be the reason why no callback and no
    // rhythm run follows.
    s->Study->Results->AppendComplex(recognizetest::Beat(3000));
    EXPECT_FALSE(ChooseProfile(-1, s->Defaults(), files, *store, *s->Study, *run, menu));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(rhythm.Runs, 0);
}

TEST_F(ProfileChoiceTest, ReclustersOnlyWhenTheClusteringValuesDiffer)
{
    const ProfileDataFiles files = Files();
    for (std::int32_t p = 3000; p < 9000; p += 200)
        s->Study->Results->AppendComplex(recognizetest::Beat(p));
    // The current profile's clustering values equal those of stored profile 0.
    s->Defaults().CurrentProfile.MaxFamilies = 0;
    s->Defaults().CurrentProfile.RrInClustering = 0;
    struct Case
    {
        std::int32_t chosen;
        bool recluster;
    };
    // The order matters: the second case starts from profile 0 and meets a MaxClusters that is 3
    // higher.
    for (const Case c : { Case { 0, false }, Case { 1, true } }) {
        calls.clear();
        s->Study->Results->QtDirty = 0;
        const std::int32_t runsBefore = rhythm.Runs;
        // A false answer stops the test here, before front() and back() are called on a list that
        // may be empty.
        ASSERT_TRUE(ChooseProfile(c.chosen, s->Defaults(), files, *store, *s->Study, *run, menu));
        EXPECT_EQ(s->Defaults().Profile, c.chosen);
        EXPECT_EQ(calls.front(), "fill");
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "cluster step") != calls.end(), c.recluster) << c.chosen;
        EXPECT_EQ(rhythm.Runs, runsBefore + 1); // the rhythm analysis is re-run either way
        EXPECT_EQ(calls.back(), "modified");
        EXPECT_TRUE(s->Study->Results->QtDirty);
    }
}

TEST_F(ProfileChoiceTest, WithoutAStudyOnlyTheMenuIsRebuilt)
{
    const ProfileDataFiles files = Files();
    s->Study->Loaded = false;
    ASSERT_TRUE(ChooseProfile(0, s->Defaults(), files, *store, *s->Study, *run, menu));
    // The exact list also shows that the study is not marked as modified, though the choice itself
    // succeeds.
    EXPECT_EQ(calls, (std::vector<std::string> { "fill" }));
    EXPECT_EQ(rhythm.Runs, 0);
}

} // namespace
