#include "study/import/edfimport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "edf_fixture.h"
#include "foundation/fileutils.h"
#include "import_fixture.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/import/importhub.h"
#include "study/research/research.h"
#include "support/testdata.h"

namespace {

using namespace importtest;
using edftest::FileSpec;
using edftest::SignalSpec;

std::string testData(const std::string& name)
{
    return TestDataPath("edf/" + name);
}

// Names of the temporary signal files in the process's private folder.
std::set<std::string> temporaryFiles()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(core::ProcessTempFolder().Path(), ec))
        if (e.path().filename().string().find("Remove_Me") != std::string::npos)
            names.insert(e.path().filename().string());
    return names;
}

// The signal's value as the program reads it: upright around the file's rest value.
int upright(const TResearch& study, std::int64_t sample, int channel)
{
    const TEcgSource& s = *study.Signal;
    return (1 << (s.AdcBits - 1)) - s.Data[sample * s.Channels + channel];
}

std::vector<std::pair<std::int32_t, char>> beatsOf(const TResearch& study)
{
    std::vector<std::pair<std::int32_t, char>> beats;
    const TComplexList& list = study.Results->Complexes;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        beats.emplace_back(list[i]->Position, list[i]->Class);
    return beats;
}

SignalSpec constant(const std::string& label, int rate, int value)
{
    SignalSpec s;
    s.Label = label;
    s.Rate = rate;
    s.Value = [value](std::int64_t) { return value; };
    return s;
}

// What the pick routine of the last import was given, and how it answers.
struct PickLog
{
    int Calls = 0;
    std::vector<TImportPickItem> Items;
    std::int32_t Picked = -2;
    enum Answer
    {
        KeepAll,
        DropAll,
        Cancel
    } Reply
        = KeepAll;
};
PickLog g_pick;

bool recordingPick(std::vector<TImportPickItem>& items, std::int32_t picked)
{
    ++g_pick.Calls;
    g_pick.Items = items;
    g_pick.Picked = picked;
    if (g_pick.Reply == PickLog::DropAll)
        items.clear();
    return g_pick.Reply != PickLog::Cancel;
}

class EdfImportTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        g_pick = PickLog();
        m_before = temporaryFiles();
    }

    // `spec` written as `name` in the scratch folder and imported into a fresh study by the name's
    // extension.
    TResearch& importWritten(const FileSpec& spec, const std::string& name)
    {
        const std::string file = path(name);
        edftest::WriteEdfPlus(file, spec);
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, std::filesystem::path(name).extension().string());
        return study;
    }

    // A failed import leaves no temporary file behind.
    void expectNoNewTemporaryFiles() const { EXPECT_EQ(temporaryFiles(), m_before); }

    std::set<std::string> m_before;
};

TEST_F(EdfImportTest, GeneratorRecordingImportsItsEcgSignal)
{
    const std::string file = testData("test_generator_2.edf");
    if (file.empty() || !std::filesystem::exists(file))
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    TResearch& study = fresh();
    ImportEdf(study, file, kProgressImport, ".edf");
    ASSERT_EQ(study.LastError, 0);
    EXPECT_TRUE(study.Loaded);
    // One "ECG" signal among eleven, 600 s at 200 per second, written at 250 per second.
    EXPECT_EQ(study.Signal->Channels, 1);
    EXPECT_EQ(study.Signal->AuxChannels, 0);
    EXPECT_EQ(study.Signal->SampleCount, 600 * 250);
    EXPECT_EQ(study.StartTime, core::EncodeDateTime(2009, 12, 10, 12, 44, 2, 0));
    EXPECT_TRUE(study.IsTemporaryFile(study.Signal->FileName));
    EXPECT_NE(study.Signal->FileName.find("Remove_Me"), std::string::npos);
    // The signal moves: it is no rest line.
    int lowest = 1 << 16;
    int highest = -(1 << 16);
    for (std::int64_t i = 0; i < study.Signal->SampleCount; i += 7) {
        lowest = std::min(lowest, upright(study, i, 0));
        highest = std::max(highest, upright(study, i, 0));
    }
    EXPECT_GT(highest - lowest, 10);
    const std::string signalFile = study.Signal->FileName;
    study.Clear();
    EXPECT_FALSE(std::filesystem::exists(signalFile));
}

TEST_F(EdfImportTest, RecordingsWithoutEcgGiveNoResults)
{
    if (testData("").empty())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const std::pair<const char*, const char*> files[] = {
        { "test_edfann.edf", ".edf" }, // annotations only
        { "test_subsecond.edf", ".edf" }, // one EEG signal
        { "test_generator.bdf", ".bdf" },
        { "test_generator_datarec_generator_0_5.bdf", ".bdf" },
        { "test_generator_datarec_generator_2.bdf", ".bdf" },
    };
    for (const auto& [name, extension] : files) {
        TResearch& study = fresh();
        ImportEdf(study, testData(name), kProgressImport, extension);
        EXPECT_EQ(study.LastError, -11) << name;
        EXPECT_FALSE(study.Loaded) << name;
    }
    expectNoNewTemporaryFiles();
}

// A BDF+ recording with two ECG leads, a pacemaker channel, respiration and an event channel.
TEST_F(EdfImportTest, BdfPlusWithAllRolesBecomesOneStudy)
{
    FileSpec spec;
    spec.FileType = EDF::FileTypeBdfPlus;
    spec.Seconds = 10;
    spec.Equipment = "Holter";
    // BioSemi's scale: 1/32 uV per unit, so 80,000 units are 2.5 mV = 1000 units at 400 per mV
    // (within the creator's truncation).
    spec.Signals = { constant("ECG I", 500, 80000), constant("ECG II", 500, -40000) };
    for (SignalSpec& s : spec.Signals) {
        s.PhysicalMax = 262143;
        s.PhysicalMin = -262144;
        s.DigitalMax = 8388607;
        s.DigitalMin = -8388608;
    }
    SignalSpec pace = constant("Pace", 500, 0);
    pace.Value = [](std::int64_t j) { return j >= 1000 && j < 1100 ? 1 : 0; };
    pace.DigitalMax = 8388607;
    pace.DigitalMin = -8388608;
    spec.Signals.push_back(pace);
    spec.Signals.push_back(constant("Resp", 25, 100));
    SignalSpec event = constant("Event", 10, 0);
    event.Value = [](std::int64_t j) { return j >= 50 && j <= 52 ? 1 : 0; };
    spec.Signals.push_back(event);
    spec.Annotations = {
        { 0, "N" }, // at sample 0: ignored
        { 10000, "N" }, { 20000, "V" }, { 30000, "Q" }, { 40000, "QRS" }, { 50000, "X" }, // no class
        { 55000, "NN" }, // two letters
        { 60000, "P" }, { 70000, "A" }, { 80000, "U" }, { 99990, "A" }, // the last sample: ignored
    };
    TResearch& study = importWritten(spec, "holter.bdf");
    ASSERT_EQ(study.LastError, 0);
    const TEcgSource& s = *study.Signal;
    EXPECT_EQ(s.Channels, 3);
    EXPECT_EQ(s.AuxChannels, 1);
    EXPECT_EQ(s.AdcBits, 12);
    EXPECT_EQ(s.SampleCount, 2500);
    EXPECT_EQ(study.PacingType, -1);
    for (const std::int64_t i : { 0, 1234, 2499 }) {
        EXPECT_NEAR(upright(study, i, 0), 1000, 1) << i;
        EXPECT_NEAR(upright(study, i, 1), -500, 1) << i;
    }
    // The pacemaker pulse at 2.0-2.2 s and the rest level elsewhere.
    EXPECT_NEAR(upright(study, 520, 2), -1639, 1);
    EXPECT_NEAR(upright(study, 100, 2), -2048, 1);
    EXPECT_NE(study.Kind & StudyKindRheogram, 0u);
    EXPECT_TRUE(std::filesystem::exists(ChangeFileExt(s.FileName, ".reo")));

    const std::vector<std::pair<std::int32_t, char>> expected
        = { { 250, 'N' }, { 500, 'V' }, { 750, 'U' }, { 1000, 'U' }, { 1500, 'P' }, { 1750, 'A' }, { 2000, 'U' } };
    EXPECT_EQ(beatsOf(study), expected);
    ASSERT_EQ(study.Journal->Labels.size(), 3u);
    EXPECT_EQ(study.Journal->Labels[0].Position, 1250);
    EXPECT_EQ(study.Journal->Labels[2].Position, 1300);

    EXPECT_EQ(study.Patient->Name, "Иванов Иван Иванович");
    EXPECT_EQ(study.Patient->Sex, 1);
    EXPECT_EQ(study.Patient->BirthDate, core::EncodeDate(1960, 2, 1));
    EXPECT_EQ(study.StartTime, core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0));
}

TEST_F(EdfImportTest, ReferenceIsTheFirstEcgSignalNotSignalZero)
{
    // An EEG at 100 per second before the ECG at 500: the ECG keeps its own time and scale.
    FileSpec spec;
    spec.Seconds = 4;
    SignalSpec eeg = constant("EEG Fp1", 100, 30000);
    eeg.PhysicalMax = 200;
    eeg.PhysicalMin = -200;
    spec.Signals.push_back(eeg);
    spec.Signals.push_back(constant("ECG", 500, 4000)); // 400 uV = 160 units
    TResearch& study = importWritten(spec, "eeg.edf");
    ASSERT_EQ(study.LastError, 0);
    EXPECT_EQ(study.Signal->SampleCount, 1000);
    EXPECT_NEAR(upright(study, 500, 0), 160, 1);
}

// Leads and a pacemaker channel at other rates than the first lead keep their time: four seconds
// stay four seconds (they were stretched to eight, the first lead flat for the last four), the
// second lead's change at 3 s and the pulse at 2 s land where they were recorded.
TEST_F(EdfImportTest, SignalsAtOtherRatesKeepTheirTime)
{
    FileSpec spec;
    spec.Seconds = 4;
    spec.Signals.push_back(constant("ECG I", 250, 4000)); // 160 units
    SignalSpec second = constant("ECG II", 500, 0);
    second.Value = [](std::int64_t j) { return j < 1500 ? -2000 : 6000; }; // -80, then 240 units
    spec.Signals.push_back(second);
    SignalSpec pace = constant("Pace", 1000, 0);
    pace.Value = [](std::int64_t j) { return j == 2001 ? 1 : 0; };
    spec.Signals.push_back(pace);
    TResearch& study = importWritten(spec, "rates.edf");
    ASSERT_EQ(study.LastError, 0);
    ASSERT_EQ(study.Signal->SampleCount, 1000);
    for (const std::int64_t i : { 0, 740, 760, 999 }) {
        EXPECT_NEAR(upright(study, i, 0), 160, 1) << i;
        EXPECT_NEAR(upright(study, i, 1), i < 750 ? -80 : 240, 1) << i;
    }
    std::vector<std::int64_t> pulses;
    for (std::int64_t i = 0; i < study.Signal->SampleCount; ++i)
        if (std::abs(upright(study, i, 2) + 1639) <= 1)
            pulses.push_back(i);
    EXPECT_EQ(pulses, std::vector<std::int64_t> { 500 });
}

TEST_F(EdfImportTest, FragmentsAreOfferedAndJoinedWithThePauseAtRest)
{
    const auto fragment = [this](const std::string& name, int second, int value, const char* beat) {
        FileSpec spec;
        spec.Seconds = 10;
        spec.Second = second;
        spec.Signals.push_back(constant("ECG", 250, value));
        spec.Annotations = { { beat[0] == 'N' ? 50000 : 20000, beat } };
        edftest::WriteEdfPlus(path(name), spec);
    };
    fragment("frag_a.edf", 0, 4000, "N"); // 09:15:00, 160 units, beat at 5 s
    fragment("frag_b.edf", 20, 8000, "V"); // 09:15:20, 320 units, beat at 2 s
    {
        // Another patient in the same folder is never offered.
        FileSpec other;
        other.PatientName = "Petrov Petr";
        other.Signals.push_back(constant("ECG", 250, 0));
        edftest::WriteEdfPlus(path("other.edf"), other);
    }

    struct Case
    {
        PickLog::Answer Reply;
        std::int32_t Status;
        std::int64_t Samples;
        std::vector<std::pair<std::int32_t, char>> Beats;
    };
    const Case cases[] = {
        { PickLog::KeepAll, 0, 7500, { { 1250, 'N' }, { 5500, 'V' } } },
        { PickLog::DropAll, 0, 2500, { { 500, 'V' } } }, // "Нет": the chosen file alone
        { PickLog::Cancel, -99, 0, {} },
    };
    for (const Case& c : cases) {
        g_pick = PickLog();
        g_pick.Reply = c.Reply;
        m_before = temporaryFiles();
        TResearch& study = fresh();
        study.SetPickFragmentsCallback(recordingPick);
        ImportEdf(study, path("frag_b.edf"), kProgressImport, ".edf");
        ASSERT_EQ(g_pick.Calls, 1);
        ASSERT_EQ(g_pick.Items.size(), 2u);
        EXPECT_EQ(g_pick.Items[0].FileName, "frag_a.edf");
        EXPECT_EQ(g_pick.Items[0].Length, 10);
        EXPECT_EQ(g_pick.Items[0].Rate, 250);
        EXPECT_EQ(g_pick.Items[0].Patient, "Иванов И. И.");
        EXPECT_EQ(g_pick.Items[0].Start, core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0));
        EXPECT_TRUE(g_pick.Items[0].Selected);
        EXPECT_EQ(g_pick.Picked, 1);
        ASSERT_EQ(study.LastError, c.Status);
        if (c.Status != 0) {
            EXPECT_FALSE(study.Loaded);
            expectNoNewTemporaryFiles();
            continue;
        }
        EXPECT_EQ(study.Signal->SampleCount, c.Samples);
        EXPECT_EQ(beatsOf(study), c.Beats);
        if (c.Reply == PickLog::KeepAll) {
            EXPECT_NEAR(upright(study, 1000, 0), 160, 1);
            EXPECT_EQ(upright(study, 3750, 0), 0); // the ten seconds between the fragments
            EXPECT_NEAR(upright(study, 6000, 0), 320, 1);
            EXPECT_EQ(study.StartTime, core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0));
        }
    }
}

TEST_F(EdfImportTest, WithoutAChooserOnlyTheProposedFragmentsAreJoined)
{
    // The chosen file starts at 09:15:20; the other one either ends 10 s before it (a
    // continuation) or still runs when it begins (an overlap, never joined: the beats would fall
    // beside their waves).
    struct Case
    {
        int OtherSecond;
        std::int64_t Samples;
    };
    for (const Case c : { Case { 0, 7500 }, Case { 15, 2500 } }) {
        const std::string folder = "set" + std::to_string(c.OtherSecond);
        std::filesystem::create_directories(path(folder));
        FileSpec spec;
        spec.Signals.push_back(constant("ECG", 250, 4000));
        spec.Second = c.OtherSecond;
        edftest::WriteEdfPlus(path(folder + "/other.edf"), spec);
        spec.Second = 20;
        edftest::WriteEdfPlus(path(folder + "/chosen.edf"), spec);
        TResearch& study = fresh();
        ImportEdf(study, path(folder + "/chosen.edf"), kProgressImport, ".edf");
        ASSERT_EQ(study.LastError, 0) << c.OtherSecond;
        EXPECT_EQ(study.Signal->SampleCount, c.Samples) << c.OtherSecond;
    }
}

TEST_F(EdfImportTest, EachFragmentIsReadByItsOwnEcgSignal)
{
    // The same signals in another order in the second fragment: its ECG is signal 1, not 0.
    FileSpec first;
    first.Signals = { constant("ECG", 250, 4000), constant("EEG Fp1", 100, 0) };
    edftest::WriteEdfPlus(path("order_a.edf"), first);
    FileSpec second;
    second.Second = 20;
    second.Signals = { constant("EEG Fp1", 100, 0), constant("ECG", 250, 8000) };
    edftest::WriteEdfPlus(path("order_b.edf"), second);
    TResearch& study = fresh();
    study.SetPickFragmentsCallback(recordingPick);
    ImportEdf(study, path("order_a.edf"), kProgressImport, ".edf");
    ASSERT_EQ(g_pick.Items.size(), 2u);
    ASSERT_EQ(study.LastError, 0);
    EXPECT_EQ(study.Signal->SampleCount, 7500);
    EXPECT_NEAR(upright(study, 1000, 0), 160, 1);
    EXPECT_NEAR(upright(study, 6000, 0), 320, 1);
}

TEST(EdfPatientNames, FromPlusAndPlainHeaders)
{
    struct Case
    {
        int FileType;
        const char* Patient;
        const char* PatientName;
        const char* Gender;
        const char* BirthDate;
        TEdfPatientNames Expected;
    };
    const Case cases[] = {
        { EDF::FileTypeEdfPlus, "", "  Shchukin Ivan Petrovich Extra ", "Male", "02 aug 1951",
            { "Щукин", "Иван", "Петрович", 'M', core::EncodeDate(1951, 8, 2) } },
        { EDF::FileTypeBdfPlus, "", "Tcoj", "female", "02-AUG-1951",
            { "Цой", "", "", 'F', core::EncodeDate(1951, 8, 2) } },
        { EDF::FileTypeEdfPlus, "", "Ivanov", "", "31 feb 1951", { "Иванов", "", "", 0, 0 } },
        { EDF::FileTypeEdf, "Ivanov_Ivan_Ivanovich_m_01.02.1960", "", "", "",
            { "Иванов", "Иван", "Иванович", 'M', core::EncodeDate(1960, 2, 1) } },
        { EDF::FileTypeBdf, "Tcoj__Viktorovich", "", "", "", { "Цой", "", "Викторович", 0, 0 } },
        { EDF::FileTypeEdf, "Ivanov", "", "", "", { "Иванов", "", "", 0, 0 } },
    };
    for (const Case& c : cases) {
        EDF::TEdfHeader h;
        h.FileType = c.FileType;
        h.Patient = c.Patient;
        h.PatientName = c.PatientName;
        h.Gender = c.Gender;
        h.BirthDate = c.BirthDate;
        const TEdfPatientNames n = EdfReadPatientNames(h, 21);
        EXPECT_EQ(n.Surname, c.Expected.Surname) << c.Patient << c.PatientName;
        EXPECT_EQ(n.FirstName, c.Expected.FirstName) << c.Patient << c.PatientName;
        EXPECT_EQ(n.Patronymic, c.Expected.Patronymic) << c.Patient << c.PatientName;
        EXPECT_EQ(n.Sex, c.Expected.Sex) << c.Patient << c.PatientName;
        EXPECT_EQ(n.BirthDate, c.Expected.BirthDate) << c.Patient << c.PatientName;
    }
    // Names are cut to the buffer in characters, never inside a letter.
    EDF::TEdfHeader h;
    h.FileType = EDF::FileTypeEdfPlus;
    h.PatientName = "Shchukinshchukinshchukin";
    EXPECT_EQ(EdfReadPatientNames(h, 21).Surname, "Щукинщукинщ");
    EXPECT_EQ(EdfReadPatientNames(h, 6).Surname, "Щу");
    EXPECT_EQ(EdfPatientDisplayName({ "Щукин", "Иван", "", 0, 0 }), "Щукин И.");
}

TEST_F(EdfImportTest, PlainEdfAndLyingHeaders)
{
    using edftest::PlainSpec;
    struct Case
    {
        const char* Name;
        std::function<void(PlainSpec&)> Change;
        std::int32_t Status;
    };
    const Case cases[] = {
        { "valid", [](PlainSpec&) {}, 0 },
        // A file cut short: it opens with the records that are there.
        { "more records than there are", [](PlainSpec& s) { s.RecordsField = "10"; }, 0 },
        { "fewer records than there are", [](PlainSpec& s) { s.RecordsField = "2"; }, -2 },
        { "record count not a number", [](PlainSpec& s) { s.RecordsField = "many"; }, -2 },
        { "no signals", [](PlainSpec& s) { s.SignalsField = "0"; }, -2 },
        { "more signals than described", [](PlainSpec& s) { s.SignalsField = "3"; }, -2 },
        { "header size wrong", [](PlainSpec& s) { s.HeaderBytesField = "768"; }, -2 },
        { "no samples per record", [](PlainSpec& s) { s.SamplesField = "0"; }, -2 },
        { "negative samples per record", [](PlainSpec& s) { s.SamplesField = "-250"; }, -2 },
        { "no ECG label",
            [](PlainSpec& s) {
                s.Signals = { { "EKG", 250 } };
            },
            -11 },
        { "no records", [](PlainSpec& s) { s.Records = 0; }, -2 },
    };
    for (const Case& c : cases) {
        PlainSpec spec;
        c.Change(spec);
        const std::string file = writeFile("plain.edf", edftest::PlainEdfBytes(spec));
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, ".edf");
        EXPECT_EQ(study.LastError, c.Status) << c.Name;
        if (c.Status == 0) {
            EXPECT_EQ(study.Signal->SampleCount, 1000) << c.Name;
            EXPECT_NEAR(upright(study, 10, 0), 40, 1) << c.Name; // 100 uV
            EXPECT_EQ(study.Patient->Name, "Иванов Иван Иванович");
            EXPECT_EQ(study.Patient->Sex, 1);
            EXPECT_EQ(study.Patient->BirthDate, core::EncodeDate(1960, 2, 1));
            study.Clear();
        }
    }

    // Cut anywhere before its first whole data record, the file never crashes the import and
    // never imports (a file cut later opens with its whole records: TruncatedFileOpensWhatIsThere).
    const std::vector<std::uint8_t> whole = edftest::PlainEdfBytes(PlainSpec());
    for (const std::size_t size : { std::size_t { 0 }, std::size_t { 100 }, std::size_t { 255 }, std::size_t { 256 },
             std::size_t { 400 }, std::size_t { 511 }, std::size_t { 512 }, std::size_t { 512 + 499 } }) {
        const std::string file = writeFile("cut.edf", { whole.data(), size });
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, ".edf");
        EXPECT_LT(study.LastError, 0) << size;
        EXPECT_NE(study.LastError, -99) << size;
        EXPECT_FALSE(study.Loaded) << size;
    }
    TResearch& missing = fresh();
    ImportEdf(missing, path("none.edf"), kProgressImport, ".edf");
    EXPECT_EQ(missing.LastError, -3);
    expectNoNewTemporaryFiles();
}

// The rate comes from the record duration exactly: records longer than a second and odd rates are
// read at their true rate, and a rate no ECG has is refused with its reason (it was read in whole
// numbers, so that below one per second it became 0 and was taken for 250).
TEST_F(EdfImportTest, RatesComeExactlyFromTheRecordDuration)
{
    using edftest::PlainSpec;
    struct Case
    {
        int SamplesPerRecord;
        const char* Duration;
        int Records;
        std::int32_t Status;
        std::int64_t Samples; // at 250 per second
    };
    const Case cases[] = {
        { 1000, "4", 1, 0, 1000 }, // 250 per second in four-second records
        { 975, "2", 2, 0, 1000 }, // 487.5 per second
        { 5, "0.1", 40, 0, 1000 }, // 50 per second, the slowest taken
        { 1, "2", 8, -2, 0 }, // 0.5 per second
        { 49, "1", 4, -2, 0 },
        { 10001, "1", 1, -2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.SamplesPerRecord) + " per " + c.Duration + " s");
        PlainSpec spec;
        spec.Signals = { { "ECG1", c.SamplesPerRecord } };
        spec.DurationField = c.Duration;
        spec.Records = c.Records;
        const std::string file = writeFile("rate.edf", edftest::PlainEdfBytes(spec));
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, ".edf");
        EXPECT_EQ(study.LastError, c.Status);
        if (c.Status == 0) {
            EXPECT_EQ(study.Signal->SampleCount, c.Samples);
            study.Clear();
        } else {
            EXPECT_FALSE(study.Loaded);
            EXPECT_NE(EdfImportMessage(c.Status, file).find("Частота дискретизации"), std::string::npos);
        }
    }
    // Durations no recording has never give a study longer than the file holds, nor a crash.
    for (const char* duration : { "0", "-1", "1e300", "0.0000001", "abc", "" }) {
        SCOPED_TRACE(duration);
        PlainSpec spec;
        spec.DurationField = duration;
        const std::string file = writeFile("odd.edf", edftest::PlainEdfBytes(spec));
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, ".edf");
        EXPECT_NE(study.LastError, 0);
        EXPECT_FALSE(study.Loaded);
    }
    EXPECT_EQ(EdfImportMessage(-2, path("rate.edf")),
        "Файл rate.edf не импортирован. Частота дискретизации 10001 Гц вне допустимых пределов (от 50 до 10000 Гц).");
    expectNoNewTemporaryFiles();
}

TEST_F(EdfImportTest, DispatcherRoutesBothExtensions)
{
    TImportRoutes routes;
    RegisterEdfImport(routes);
    ASSERT_TRUE(routes.Has(TForeignFormat::Edf));
    FileSpec spec;
    spec.Seconds = 2;
    spec.FileType = EDF::FileTypeBdfPlus;
    spec.Signals.push_back(constant("ECG", 250, 0));
    spec.Signals.back().DigitalMax = 8388607;
    spec.Signals.back().DigitalMin = -8388608;
    edftest::WriteEdfPlus(path("upper.BDF"), spec);
    TResearch& study = fresh();
    OpenFile(study, path("upper.BDF"), kProgressImport, routes);
    EXPECT_EQ(study.LastError, 0);
    EXPECT_EQ(study.Signal->SampleCount, 500);
}

} // namespace

// A file holding fewer data records than its header counts opens with its whole records and says
// in the note that the recording is shorter than its header says; EDF and EDF+ alike.
TEST_F(EdfImportTest, TruncatedFileOpensWhatIsThere)
{
    const std::vector<std::uint8_t> plain = edftest::PlainEdfBytes(edftest::PlainSpec()); // 4 records of 1 s
    FileSpec spec;
    spec.Seconds = 10;
    spec.Signals = { constant("ECG1", 250, 1000) };
    edftest::WriteEdfPlus(path("plus.edf"), spec);
    const std::vector<std::uint8_t> plus = readFile(path("plus.edf"));
    struct Case
    {
        std::string Name;
        std::vector<std::uint8_t> Bytes;
        std::size_t Cut; // bytes taken off the end
        std::int64_t Samples;
        std::string Note;
    };
    const std::vector<Case> cases {
        { "plain", plain, 1, 750, "Запись короче, чем указано в заголовке: в файле 3 с из 4 с. " },
        { "plain", plain, 500 + 7, 500, "Запись короче, чем указано в заголовке: в файле 2 с из 4 с. " },
        { "plus", plus, plus.size() / 3, 0, "Запись короче, чем указано в заголовке: в файле " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name + " " + std::to_string(c.Cut));
        std::filesystem::create_directories(path(c.Name));
        const std::string file = writeFile(c.Name + "/cut.edf", { c.Bytes.data(), c.Bytes.size() - c.Cut });
        TResearch& study = fresh();
        ImportEdf(study, file, kProgressImport, ".edf");
        ASSERT_EQ(study.LastError, 0);
        if (c.Samples > 0)
            EXPECT_EQ(study.Signal->SampleCount, c.Samples);
        else
            EXPECT_GT(study.Signal->SampleCount, 0);
        EXPECT_NEAR(upright(study, 10, 0), 40, 1); // 100 uV
        EXPECT_EQ(study.Patient->Note.rfind(c.Note, 0), 0u) << study.Patient->Note;
        study.Clear();
    }
    expectNoNewTemporaryFiles();
}

// A 24-bit file of +-8.4 mV over +-8,388,607 has an ECG gain far below 0.001: the samples keep
// their millivolts (400 units per millivolt) instead of landing on the rail.
TEST_F(EdfImportTest, SmallGainsOfTwentyFourBitFilesAreApplied)
{
    FileSpec spec;
    spec.FileType = EDF::FileTypeBdfPlus;
    spec.Seconds = 4;
    SignalSpec ecg;
    ecg.Label = "ECG";
    ecg.PhysicalMax = 8.4;
    ecg.PhysicalMin = -8.4;
    ecg.DigitalMax = 8388607;
    ecg.DigitalMin = -8388607;
    ecg.Dimension = "mV";
    ecg.Value = [](std::int64_t i) { return i % 2 == 0 ? 998643 : -2496607; }; // 1 mV, -2.5 mV
    spec.Signals = { ecg };
    TResearch& study = importWritten(spec, "small.bdf");
    ASSERT_EQ(study.LastError, 0);
    EXPECT_EQ(study.Signal->AdcBits, 12);
    EXPECT_NEAR(upright(study, 10, 0), 400, 1);
    EXPECT_NEAR(upright(study, 11, 0), -1000, 1);
}

// A file that holds only annotations is refused with a text that says it holds no ECG signal.
TEST_F(EdfImportTest, AnnotationsOnlyFileHasNoEcgSignal)
{
    const std::string file = testData("test_edfann.edf");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no EDF test data";
    TResearch& study = fresh();
    OpenFile(study, file, kProgressImport);
    EXPECT_EQ(study.LastError, -11);
    EXPECT_EQ(ImportStatusMessage(study.LastError, file), "Файл test_edfann.edf не содержит сигнала ЭКГ");
    expectNoNewTemporaryFiles();
}
