/*
 * Fills a plug-in data block from a built study and checks what the plug-in would see in it. Texts
 * arrive as CP1251 bytes cut to fixed fields, while samples, beats and event records are pointers
 * into the study itself, so the study has to outlive the block's use. Blocks are refilled after
 * the study changes, which shows that a fill replaces what the previous one left. The last test
 * removes the file names one at a time to walk through the fallback order.
 */
#include "study/research/pluginblock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/codepage.h"
#include "support/studybuilder.h"

namespace {

// The literals here are UTF-8 but the block holds CP1251, so expected texts go through the same
// conversion before they are compared.
std::string Cp1251(const std::string& utf8)
{
    return core::FromUtf8(utf8, core::CodePage::Cp1251);
}

TEST(PluginBlockTest, CarriesTheStudyItsSignalAndItsResults)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    study.Patient->Name = "Петров Иван Сергеевич";
    study.FileName = "/data/Петров";
    study.PacingType = 7;
    // One record goes into each of two lists and the other two stay empty, so a list wired to the
    // wrong field shows up as a wrong count or address.
    study.Results->Violates.BaseRhythms.push_back(TViolate { 0, 1000, 0 });
    study.Results->Violates.Group.push_back(TViolate { 2000, 3000, 0 });
    study.Selection->Intervals.push_back({ 500, 900 });

    TPluginBlock block;
    block.Fill(study, 4321);
    const TPluginData& d = block.Data;
    EXPECT_EQ(std::string(d.PatientName), Cp1251("Петров Иван Сергеевич"));
    EXPECT_EQ(std::string(d.StudyFile), Cp1251("/data/Петров.rsh"));
    EXPECT_EQ(d.Start.Year, 2024);
    EXPECT_EQ(d.Start.Month, 3);
    EXPECT_EQ(d.Start.Day, 5);
    EXPECT_EQ(d.Start.Hour, 9);
    EXPECT_EQ(d.Start.Minute, 30);
    EXPECT_EQ(d.Start.DayOfWeek, 2) << "5 March 2024 was a Tuesday";
    EXPECT_EQ(d.Samples, SignalViewOf(study.Signal.get()).Data);
    EXPECT_EQ(d.LeadCount, 3);
    EXPECT_EQ(d.ChannelCount, 3);
    EXPECT_EQ(d.SampleCount, 250 * 60);
    EXPECT_EQ(d.AdcBits, 12);
    EXPECT_EQ(d.Position, 4321);
    EXPECT_EQ(d.SelectionStart, 500);
    EXPECT_EQ(d.SelectionEnd, 900);
    EXPECT_EQ(d.PacingType, 7);
    // The beats are the study's own array, not a copy.
    EXPECT_EQ(d.Complexes.Count, study.Results->Complexes.Count());
    EXPECT_EQ(static_cast<const void*>(d.Complexes.Items), static_cast<const void*>(study.Results->Complexes.Items()));
    // Compares addresses, not contents: each item must point at the study's own record. The count
    // is checked first, which keeps the index inside both lists. Growing one of these vectors
    // after the fill could move its records and leave the pointers dangling.
    const auto sameRecords = [](const TPluginViolates& list, const std::vector<TViolate>& records) {
        if (list.Count != static_cast<std::int32_t>(records.size()))
            return false;
        for (std::int32_t i = 0; i < list.Count; ++i)
            if (list.Items[i] != &records[static_cast<std::size_t>(i)])
                return false;
        return true;
    };
    EXPECT_TRUE(sameRecords(d.BaseRhythms, study.Results->Violates.BaseRhythms));
    EXPECT_TRUE(sameRecords(d.SingleEvents, study.Results->Violates.Single));
    EXPECT_TRUE(sameRecords(d.GroupEvents, study.Results->Violates.Group));
    EXPECT_TRUE(sameRecords(d.TachyBradyEvents, study.Results->Violates.TachyBrady));
    EXPECT_EQ(d.TachyBradyEvents.Count, 0);
    EXPECT_EQ(d.Study, &study);
    EXPECT_EQ(d.StudyKind, 0);
    EXPECT_EQ(d.Title, nullptr);
    EXPECT_EQ(d.DiaryValue, 0);

    // Two intervals, or none, are no selection; a second fill forgets the first.
    study.Selection->Intervals.push_back({ 1200, 1300 });
    block.Fill(study, 0);
    EXPECT_EQ(block.Data.SelectionStart, -1);
    EXPECT_EQ(block.Data.SelectionEnd, -1);
    study.Selection->Intervals.clear();
    block.Fill(study, 0);
    EXPECT_EQ(block.Data.SelectionStart, -1);
    EXPECT_EQ(block.Data.SelectionEnd, -1);
}

TEST(PluginBlockTest, TextsAreCutToTheirFieldsOnCharacterBoundaries)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    // 300 two-byte UTF-8 letters: 300 CP1251 bytes, cut to 259.
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += "Ж";
    study.Patient->Name = name;
    // With the slash and ".rsh" this path is 405 bytes, so the cut at 259 also drops the
    // extension.
    study.FileName = "/" + std::string(400, 'a');
    TPluginBlock block;
    block.Fill(study, 0);
    // The limit counts converted bytes, one per letter here; 259 bytes of the UTF-8 text would
    // hold only 129 whole letters.
    EXPECT_EQ(std::string(block.Data.PatientName), std::string(259, '\xC6'));
    EXPECT_EQ(std::string(block.Data.StudyFile).size(), 259u);
}

// Which file a plug-in is told the study is, when the study has no file of its own yet.
TEST(PluginBlockTest, StudyFileFallsBackToTheConvertedThenTheSignalThenTheBloodPressureFile)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    const std::string signal = study.Signal->FileName;
    ASSERT_FALSE(signal.empty());
    TPluginBlock block;

    study.FileName.clear();
    study.Signal->SourceFileName = "/recordings/холтер.edf";
    block.Fill(study, 0);
    EXPECT_EQ(std::string(block.Data.StudyFile), Cp1251("/recordings/холтер.edf"));

    study.Signal->SourceFileName.clear();
    block.Fill(study, 0);
    EXPECT_EQ(std::string(block.Data.StudyFile), signal);

    // A blood-pressure study: no ECG signal, only the monitor's signal file.
    const std::string bpFile = signal + ".ad";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // MapSignalFile opens it.
    std::ofstream(bpFile, std::ios::binary) << std::string(400000, '\0');
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TAppSettings settings;
    TResearch bp(defaults, settings, nullptr);
    // The block still holds the previous study's path, samples and beats, so the empty values
    // below show that they were cleared.
    block.Fill(bp, 0);
    EXPECT_EQ(std::string(block.Data.StudyFile), "");
    EXPECT_EQ(block.Data.Samples, nullptr);
    EXPECT_EQ(block.Data.Complexes.Count, 0);
    ASSERT_TRUE(bp.Pressure->MapSignalFile(bpFile));
    block.Fill(bp, 0);
    EXPECT_EQ(std::string(block.Data.StudyFile), bpFile);
}

} // namespace
