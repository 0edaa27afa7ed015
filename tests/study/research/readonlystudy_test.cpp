/*
 * Saves a filled study with its recording, then opens it through an object that offers three
 * loaders: header, blood pressure and ECG. Each loader resolves the study from a path, reads as
 * far as it needs and leaves its outcome in LastError. The pressure and ECG loaders deliver their
 * main result to objects of the caller. The fixture also records where sections end in the saved
 * file, so that the failure tests can cut it at exact boundaries. Those offsets are valid once
 * savedStudy has run.
 */
#include "study/research/readonlystudy.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "research_fixture.h"
#include "study/research/rsheader.h"
#include "studyfiles_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using researchtest::kStart;
namespace fs = std::filesystem;

// One minute at 250 frames per second, 15000 frames; loaded beats must lie below this limit.
constexpr std::int64_t kReadOnlyFrames = 250 * 60;

class RshDummyTest : public ScratchFolderTest
{
protected:
    // "<scratch>/study.rsh" of a study with every section filled (ECG and blood pressure) and
    // its ".ecg"; returns the path without extension.
    std::string savedStudy(const std::function<void(TResearch&)>& change = {})
    {
        const std::string base = path("study");
        TResearch s(env.Defaults, env.Settings, nullptr);
        researchtest::Fill(s);
        if (change)
            change(s);
        EXPECT_EQ(s.SaveStudyFile(base, false), 0);
        studyfilestest::WriteRecording(base + ".ecg", 3, kReadOnlyFrames);

        // Where the sections the loaders need end.
        Bytes head;
        // Writing the leading sections again in file order makes the buffer's size the offset at
        // which the study fields end. The header can stay unfilled, since just its length counts
        // here. A section added to the file before that point has to be added here too.
        core::ByteWriter w(head);
        TRsHeader header;
        header.Write(w);
        s.Patient->WriteToFile(w);
        s.Journal->WriteToFile(w);
        s.WriteStudyFields(w);
        fieldsEnd = head.size();
        Bytes pwave;
        core::ByteWriter p(pwave);
        s.Results->WritePWaveSection(p);
        // The P-wave section closes the file, so the file size less that section's size is the end
        // of what precedes it.
        reservedEnd = fs::file_size(base + ".rsh") - pwave.size();
        storedBeats = s.Results->Complexes.Count();
        return base;
    }

    std::unique_ptr<TRshDummy> dummy() { return std::make_unique<TRshDummy>(env.Defaults, env.Settings); }

    recognizetest::Environment env;
    std::size_t fieldsEnd = 0;
    std::size_t reservedEnd = 0;
    std::int32_t storedBeats = 0;
};

TEST_F(RshDummyTest, LoadersReadTheirSectionsFromAnyNameOfTheStudy)
{
    const std::string base = savedStudy();
    // No ".ad" file is written, so the last name shows that the extension is replaced and the
    // named file itself need not exist.
    for (const std::string& given : { base + ".rsh", base + ".ecg", base + ".ad" }) {
        SCOPED_TRACE(given);
        auto d = dummy();
        ASSERT_TRUE(d->LoadHeader(given));
        EXPECT_EQ(d->LastError, 0);
        EXPECT_EQ(d->Kind, 0x11u);
        EXPECT_EQ(d->StartTime, kStart);
        EXPECT_EQ(d->Patient->GetSurname(), "Иванов");
        EXPECT_EQ(d->Patient->StudyDate, kStart);
        EXPECT_EQ(d->Journal->Doctor, "Петров П. П.");
        EXPECT_EQ(d->Conclusion, "Ритм синусовый.\r\nЧСС 72 уд/мин.");
        EXPECT_EQ(d->ModifiedTime, kStart + 2);
        // The header loader stops before the analysis results, so a saved study with beats still
        // shows none.
        EXPECT_EQ(d->Results->Complexes.Count(), 0);
    }

    auto d = dummy();
    TBpAnalysis pressure;
    // The pressure goes to the caller's object, while the beats met on the way land in the
    // loader's own Results. That is why the object holds all stored beats afterwards but no
    // measurement of its own.
    d->LoadBp(base + ".ecg", pressure);
    ASSERT_EQ(d->LastError, 0);
    EXPECT_EQ(pressure.Count(), 1);
    EXPECT_EQ(d->Results->Complexes.Count(), storedBeats);
    EXPECT_EQ(d->Pressure->Count(), 0);

    // The comparison window calls both on one object; its own targets take the results.
    TEcgSource signal;
    TRecognize results(&signal, env.Defaults, env.Settings, nullptr);
    // Here the roles swap: beats and signal go to the caller's objects, and the measurement stays
    // in the object's own Pressure.
    d->LoadEcg(base + ".rsh", results, signal);
    ASSERT_EQ(d->LastError, 0);
    EXPECT_EQ(signal.SampleCount, kReadOnlyFrames);
    EXPECT_EQ(signal.StartTime.wHour, 9);
    EXPECT_EQ(signal.StartTime.wMinute, 15);
    EXPECT_GT(results.Complexes.Count(), 0);
    // Beats placed past the end of the one-minute recording are not kept, so the count may be
    // lower than the stored one.
    EXPECT_LE(results.Complexes.Count(), storedBeats);
    for (std::int32_t i = 0; i < results.Complexes.Count(); ++i)
        EXPECT_LT(results.Complexes[i]->Position, kReadOnlyFrames);
    EXPECT_EQ(d->Results->Complexes.Count(), 0); // cleared by the new load
    EXPECT_EQ(d->Pressure->Count(), 1);
}

TEST_F(RshDummyTest, EveryFailureHasItsCodeAndLeavesAnEmptyObject)
{
    // Has to come before the case table, because it sets fieldsEnd and reservedEnd, which the
    // table reads while it is being built.
    const std::string base = savedStudy();
    const Bytes whole = studyfilestest::ReadAll(base + ".rsh");
    const Bytes ecg = studyfilestest::ReadAll(base + ".ecg");
    struct Case
    {
        std::string name;
        std::function<void()> damage;
        std::int32_t header, bp, ecg; // LastError of each loader
    };
    const auto cut = [&](std::size_t size) {
        // The size is captured by value because the returned function runs after this call has
        // ended; the file contents and path outlive the table and can be references.
        return [&, size] { studyfilestest::WriteAll(base + ".rsh", Bytes(whole.begin(), whole.begin() + size)); };
    };
    const std::vector<Case> cases {
        { "no study file", [&] { fs::remove(base + ".rsh"); }, -3, -3, -3 },
        { "short header", cut(40), -2, -2, -2 },
        { "wrong checksum",
            [&] {
                Bytes b = whole;
                // Byte 30 lies in the name field, which the checksum covers, so the header is
                // rejected although its length is right.
                b[30] ^= 0x55;
                studyfilestest::WriteAll(base + ".rsh", b);
            },
            -2, -2, -2 },
        { "cut in the study fields", cut(fieldsEnd - 1), -4, -4, -4 },
        { "cut after the study fields", cut(fieldsEnd), 0, -4, -4 },
        { "cut in the reserved words", cut(reservedEnd - 1), 0, -4, -4 },
        { "no P-wave section", cut(reservedEnd), 0, 0, 0 },
        { "no signal file", [&] { fs::remove(base + ".ecg"); }, 0, 0, -4 },
        { "signal without samples",
            [&] { studyfilestest::WriteAll(base + ".ecg", Bytes(ecg.begin(), ecg.begin() + 1024)); }, 0, 0, -2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are restored before each case, so the damage of one case never reaches the
        // next.
        studyfilestest::WriteAll(base + ".rsh", whole);
        studyfilestest::WriteAll(base + ".ecg", ecg);
        c.damage();
        // One object serves all three loads, so each call must also replace the LastError left by
        // the one before.
        auto d = dummy();
        EXPECT_EQ(d->LoadHeader(base), c.header == 0);
        EXPECT_EQ(d->LastError, c.header);
        TBpAnalysis pressure;
        d->LoadBp(base, pressure);
        EXPECT_EQ(d->LastError, c.bp);
        TEcgSource signal;
        TRecognize results(&signal, env.Defaults, env.Settings, nullptr);
        d->LoadEcg(base, results, signal);
        EXPECT_EQ(d->LastError, c.ecg);
        // The ECG loader ran last, so its failure decides the object's state. With the signal file
        // gone the study file itself reads well, yet Kind, patient and pressure must still come
        // back empty.
        if (c.ecg != 0) {
            EXPECT_EQ(d->Kind, 0u);
            EXPECT_TRUE(d->Patient->GetSurname().empty());
            EXPECT_EQ(d->Pressure->Count(), 0);
        }
    }
}

TEST_F(RshDummyTest, AMissingModifiedTimeFallsBackToTheAnalysisAndThenTheFileTime)
{
    auto d = dummy();
    // A modified time of 0.25 is less than one whole day and counts as missing, so the analysis
    // time, kStart + 1.5, takes its place.
    ASSERT_TRUE(d->LoadHeader(savedStudy([](TResearch& s) { s.ModifiedTime = 0.25; })));
    EXPECT_EQ(d->ModifiedTime, kStart + 1.5);

    const std::string base = savedStudy([](TResearch& s) {
        s.ModifiedTime = 0;
        s.AnalysisTime = 0;
    });
    const TDateTime written = core::EncodeDateTime(2023, 11, 20, 8, 30, 0, 0);
    // 25569 is the number of days from 30 December 1899, the zero of TDateTime, to 1 January 1970.
    // Rounding removes the floating-point error left after multiplying by 86400.
    const auto seconds = std::chrono::seconds(static_cast<std::int64_t>(std::llround((written - 25569.0) * 86400)));
    // The file clock may count from another epoch than the system clock, so the time is converted
    // between clocks before its duration is narrowed to the file system's unit.
    fs::last_write_time(base + ".rsh",
        fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(
            std::chrono::file_clock::from_sys(std::chrono::sys_seconds(seconds)).time_since_epoch())));
    ASSERT_TRUE(d->LoadHeader(base));
    EXPECT_GT(d->ModifiedTime, 0);
}

} // namespace

namespace {

// A signal the store must convert (a rate of 500) whose conversion hook fails: the load fails with
// -2 instead of reading as loaded without a signal.
TEST_F(RshDummyTest, AFailedConversionOfTheSignalFailsTheLoad)
{
    const std::string base = savedStudy();
    Bytes ecg = studyfilestest::ReadAll(base + ".ecg");
    const std::string rate = " 500";
    // Offset 17 holds the four-character rate, so " 500" replaces " 250" and leaves the
    // neighbouring fields in place.
    std::copy(rate.begin(), rate.end(), ecg.begin() + 17);
    studyfilestest::WriteAll(base + ".ecg", ecg);
    auto d = dummy();
    TEcgSource signal;
    // A non-zero result tells the store that the conversion failed.
    signal.OnConvert = [](const std::string&, std::string&) { return 9; };
    TRecognize results(&signal, env.Defaults, env.Settings, nullptr);
    d->LoadEcg(base, results, signal);
    EXPECT_EQ(d->LastError, StudyErrorFormat);
    // The study file was intact, so an empty Kind shows that the object is cleared when just the
    // signal fails.
    EXPECT_EQ(d->Kind, 0u);
}

} // namespace
