/*
 * Exercises the study object that ties together patient, journal, signal, analysis results, blood
 * pressure and report. The tests cover its initial state, what Clear resets or deletes, and the
 * setters that pass a value on to the signal, the results or the pressure part. Several setters
 * store less than they were asked for when the signal or the measurements do not support it, and
 * the expected values show what remains. Studies come from fresh() and live to the end of a test,
 * so their signals can stay open across loop passes.
 */
#include "study/research/research.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "research_fixture.h"
#include "support/scratchfolder.h"

namespace {

using recognizetest::Environment;
using researchtest::Bytes;
using researchtest::kStart;

class ResearchTest : public researchtest::StudyScratchTest
{
protected:
    // A headerless signal of `channels` leads and `frames` frames at 10 bits.
    std::string rawSignal(const std::string& name, int channels, int frames = 1000)
    {
        return writeFile(name, Bytes(static_cast<std::size_t>(channels * frames * 2), 0));
    }

    void fillBp(TResearch& s, TDateTime start, std::int32_t minutes)
    {
        // Goes through the section reader, so the study receives its measurements in the form they
        // have in a file. The assertion ends just this helper, and a calling test would carry on.
        const Bytes bp = researchtest::BpSection(start, minutes);
        core::ByteReader in(bp);
        ASSERT_TRUE(s.Pressure->ReadSection(in));
    }
};

TEST_F(ResearchTest, ConstructedEmpty)
{
    // Must be set before fresh(), because the constructor takes the sleep times from the profile:
    // 22.5 / 24 is 22:30 and 6.5 / 24 is 06:30.
    env.Defaults.BegSleep = 22.5 / 24;
    env.Defaults.EndSleep = 6.5 / 24;
    TResearch& s = fresh();
    EXPECT_FALSE(s.Loaded);
    EXPECT_EQ(s.LeadingLead, 255);
    EXPECT_EQ(s.SleepStart, 22.5 / 24);
    EXPECT_EQ(s.SleepEnd, 6.5 / 24);
    EXPECT_EQ(s.Pressure->NightStart(), 22.5 / 24);
    EXPECT_EQ(s.Pressure->DayStart(), 6.5 / 24);
    EXPECT_EQ(s.Kind, 0u);
    // The callback table itself exists from the start, with these entries null, so an entry has to
    // be tested before it is called.
    EXPECT_EQ(s.Callbacks->Progress, nullptr);
    EXPECT_EQ(s.Callbacks->PickFragments, nullptr);
    // The results point at the signal owned by the same study and do not own a second one.
    EXPECT_EQ(s.Results->Signal, s.Signal.get());
}

TEST_F(ResearchTest, ClearResetsEveryFieldButLastError)
{
    TResearch& s = fresh();
    researchtest::Fill(s);
    // The values from here on are ones Fill leaves untouched; without them the checks after Clear
    // would pass on fields that had never changed. LastError is the exception that has to survive,
    // so a failure stays readable after the object is emptied.
    s.LastError = -4;
    s.Loaded = true;
    s.FileName = "/data/study";
    s.DerivedStale = true;
    s.ReservedBlock[3] = 1;
    s.Clear();
    EXPECT_EQ(s.LastError, -4);
    EXPECT_TRUE(s.FileName.empty());
    EXPECT_FALSE(s.Loaded);
    EXPECT_TRUE(s.Patient->Name.empty());
    EXPECT_TRUE(s.Journal->Doctor.empty());
    EXPECT_EQ(s.Kind, 0u);
    EXPECT_EQ(s.PacingType, 0);
    EXPECT_EQ(s.LeadingLead, 255);
    EXPECT_TRUE(s.Conclusion.empty());
    EXPECT_FALSE(s.DerivedStale);
    EXPECT_EQ(s.Thresholds, EventThresholds {});
    EXPECT_EQ(s.EmiasSession, 0);
    EXPECT_EQ(s.ReservedWord, 0u);
    EXPECT_EQ(s.ReservedBlock[3], 0);
    // The sleep times return to the profile's defaults and not to zero.
    EXPECT_EQ(s.SleepStart, env.Defaults.BegSleep);
    EXPECT_TRUE(s.Results->Complexes.Empty());
    EXPECT_EQ(s.Pressure->Count(), 0);
    EXPECT_TRUE(s.Report->Ecg.Items().empty());
}

TEST_F(ResearchTest, ClearDeletesOnlyAMarkedTemporarySignalWithItsCompanions)
{
    for (const bool marked : { true, false }) {
        const std::string ecg = rawSignal("Remove_Me7.ecg", 2);
        writeFile("Remove_Me7.acc", Bytes { 1 });
        writeFile("Remove_Me7.wav", Bytes { 1 });
        // The longer name begins with the same characters as the temporary signal, so deleting by
        // name prefix alone would take this file too.
        writeFile("Remove_Me70.ecg", Bytes { 1 });
        writeFile("Patient.ecg", Bytes { 1 });
        TResearch& s = fresh();
        ASSERT_TRUE(s.Signal->OpenRaw(ecg, 2, false, 0, 10));
        // The mark is what separates the two passes: the same file name without it survives Clear.
        if (marked)
            s.MarkTemporaryFile(ecg);
        s.Clear();
        // The signal is released in both passes, whether or not its file is then deleted.
        EXPECT_EQ(s.Signal->Data, nullptr);
        EXPECT_EQ(std::filesystem::exists(path("Remove_Me7.ecg")), !marked);
        EXPECT_EQ(std::filesystem::exists(path("Remove_Me7.acc")), !marked);
        EXPECT_EQ(std::filesystem::exists(path("Remove_Me7.wav")), !marked);
        EXPECT_TRUE(std::filesystem::exists(path("Remove_Me70.ecg")));
        EXPECT_TRUE(std::filesystem::exists(path("Patient.ecg")));
    }
}

TEST_F(ResearchTest, ClearKeepsAMarkedFileWithoutTheMarkerInItsName)
{
    const std::string ecg = rawSignal("Patient.ecg", 2);
    TResearch& s = fresh();
    ASSERT_TRUE(s.Signal->OpenRaw(ecg, 2, false, 0, 10));
    // Marking alone is not enough: deletion also needs the marker in the file name, which protects
    // a patient's recording that was marked by mistake.
    s.MarkTemporaryFile(ecg);
    s.Clear();
    EXPECT_TRUE(std::filesystem::exists(ecg));
}

TEST_F(ResearchTest, LeadSwitchesIgnoreLeadsTheSignalLacks)
{
    const std::string ecg = rawSignal("two.ecg", 2);
    TResearch& s = fresh();
    ASSERT_TRUE(s.Signal->OpenRaw(ecg, 2, false, 0, 10));
    s.SetLead1Used(true);
    s.SetLead2Used(true);
    s.SetLead3Used(true);
    EXPECT_TRUE(s.Lead1Used);
    EXPECT_TRUE(s.Lead2Used);
    // The request for lead 3 is dropped silently because the signal has two leads. The descriptor
    // leads then hold zero-based indexes, so leads 1 and 2 appear as 0 and 1.
    EXPECT_FALSE(s.Lead3Used);
    EXPECT_EQ(s.GetAnalysedLeadCount(), 2);
    EXPECT_EQ(s.Results->DescriptorLeads, (std::array<std::int32_t, 2> { 0, 1 }));
    // The descriptor leads are re-derived even when the flag stays.
    s.Results->DescriptorLeads = { 5, 5 };
    s.SetLead3Used(true);
    EXPECT_EQ(s.Results->DescriptorLeads, (std::array<std::int32_t, 2> { 0, 1 }));

    // With no signal open there are no leads at all, so the switch is refused as well.
    TResearch& none = fresh();
    none.SetLead2Used(true);
    EXPECT_FALSE(none.Lead2Used);
}

TEST_F(ResearchTest, SetKindKeepsOnlyTheBloodPressureMethodsMeasured)
{
    TResearch& s = fresh();
    // 0x0031 asks for the ECG bit 0x0001 and both pressure methods, 0x0010 and 0x0020. Nothing has
    // been measured yet, so both method bits are dropped and 0x0001 remains. After the
    // oscillometric section is read, 0x0010 is kept and 0x0020 still falls away.
    s.SetKind(0x0031);
    EXPECT_EQ(s.Kind, 0x0001u);
    fillBp(s, kStart, 600); // oscillometric only
    s.SetKind(0x0030);
    EXPECT_EQ(s.Kind, 0x0010u);
}

TEST_F(ResearchTest, SetEcgTypeReplacesOnlyTheLeadSystemBits)
{
    TResearch& s = fresh();
    s.Kind = 0x0311;
    // The old lead system 0x0001 is removed and 0x1000 added, while 0x0310 stays: 0x0311 becomes
    // 0x1310. The next call swaps 0x1000 for 0x0002 and gives 0x0312.
    s.SetEcgType(0x1000);
    EXPECT_EQ(s.Kind, 0x1310u);
    s.SetEcgType(0x0002);
    EXPECT_EQ(s.Kind, 0x0312u);

    const std::string ecg = rawSignal("easi.ecg", 3);
    ASSERT_TRUE(s.Signal->OpenRaw(ecg, 3, false, 0, 10));
    // With a signal open the type also reaches the signal, whose two modes exclude each other
    // here: 0x1000 turns EASI on, and 0x2000 turns it off and gives restored leads.
    s.SetEcgType(0x1000);
    EXPECT_TRUE(s.Signal->IsEasi());
    EXPECT_FALSE(s.Signal->HasRestoredLeads());
    s.SetEcgType(0x2000);
    EXPECT_FALSE(s.Signal->IsEasi());
    EXPECT_TRUE(s.Signal->HasRestoredLeads());
}

TEST_F(ResearchTest, EndTime)
{
    TResearch& s = fresh();
    s.StartTime = kStart;
    EXPECT_EQ(s.GetEndTime(), kStart); // neither ECG nor measurements

    s.Kind = 0x0010;
    fillBp(s, kStart, 600);
    // Measurement minutes count from midnight of the start day, so 600 means 10:00 on that day and
    // not ten hours after the 09:15 start.
    EXPECT_NEAR(s.GetEndTime(), std::trunc(kStart) + 600.0 / 1440, 1e-9);

    s.Kind = 0x0011;
    // Once the ECG bit is set the signal decides the end, and the measurement at 10:00 no longer
    // counts even though no signal is open.
    EXPECT_EQ(s.GetEndTime(), kStart); // ECG without a signal
    // The end is the time of the last sample, so 2501 frames at 250 per second span 2500
    // intervals, or exactly 10 seconds.
    const std::string ecg = rawSignal("day.ecg", 1, 2501);
    ASSERT_TRUE(s.Signal->OpenRaw(ecg, 1, false, 0, 10));
    s.SetStartTime(kStart);
    EXPECT_NEAR(s.GetEndTime(), kStart + 10.0 / 86400, 1e-9); // 2,500 samples after the start
    EXPECT_EQ(s.TimeBase().SampleCount, 2501);
    EXPECT_EQ(s.TimeBase().BpCount, 1);
}

TEST_F(ResearchTest, SetStartTimeReachesEveryMember)
{
    TResearch& s = fresh();
    // The start time is held in three places, and this setter is what keeps them equal.
    s.SetStartTime(kStart);
    EXPECT_EQ(s.StartTime, kStart);
    EXPECT_EQ(s.Patient->StudyDate, kStart);
    EXPECT_EQ(s.Pressure->StartTime(), kStart);
}

TEST_F(ResearchTest, SleepTimesGiveTheBloodPressurePartTheirTimeOfDay)
{
    TResearch& s = fresh();
    s.SetSleepStart(kStart + 0.6);
    // The whole part is the date and .25 is 06:00. The study keeps the full value, while the
    // pressure part takes the fraction as the start of its day.
    s.SetSleepEnd(45356.25);
    EXPECT_EQ(s.SleepStart, kStart + 0.6);
    EXPECT_NEAR(s.Pressure->NightStart(), kStart + 0.6 - std::trunc(kStart + 0.6), 1e-12);
    EXPECT_NEAR(s.Pressure->DayStart(), 0.25, 1e-12);
}

TEST_F(ResearchTest, SignalFilterWithoutASignalIsOnlyStored)
{
    TResearch& s = fresh();
    s.SetSignalFilter(1);
    // The request is remembered although there is nothing to filter yet.
    EXPECT_EQ(s.SignalFlags, 1);
    EXPECT_FALSE(s.DerivedStale);
}

TEST_F(ResearchTest, SignalFilterThatCannotSwitchIsRecordedOff)
{
    // A signal shorter than the filter's delay is not aligned.
    const std::string ecg = rawSignal("short.ecg", 1, 100);
    TResearch& s = fresh();
    ASSERT_TRUE(s.Signal->OpenRaw(ecg, 1, false, 0, 10));
    // The value 3 combines the filter bit 1 with bit 2. The filter cannot be applied to 100
    // frames, so its bit is taken out and 2 remains, which keeps the stored flags in line with the
    // signal's real state.
    s.SetSignalFilter(3);
    EXPECT_EQ(s.SignalFlags, 2);
    EXPECT_FALSE(s.DerivedStale);
    EXPECT_FALSE(s.Signal->Filtered);
}

// Switching the aligned view reports whether it changed and never touches the pending completion
// of beats that came from outside: neither a switch that took nor one that was refused.
TEST_F(ResearchTest, SignalFilterTellsWhetherTheViewChangedAndLeavesAPendingCompletion)
{
    for (const bool pending : { false, true }) {
        SCOPED_TRACE(pending);
        TResearch& s = fresh();
        // Each pass needs file names of its own, because the studies of the previous pass still
        // exist and may hold their signals open.
        const std::string tag = pending ? "1" : "0";
        ASSERT_TRUE(s.Signal->OpenRaw(rawSignal("long" + tag + ".ecg", 2, 250 * 20), 2, false, 0, 10));
        s.DerivedStale = pending;
        // The result means "the view changed", not "the filter is on": the repeated call below
        // returns false with the filter still active.
        EXPECT_TRUE(s.SetSignalFilter(1));
        EXPECT_TRUE(s.Signal->Filtered);
        EXPECT_FALSE(s.SetSignalFilter(1)); // already on
        EXPECT_EQ(s.DerivedStale, pending);
        EXPECT_TRUE(s.SetSignalFilter(0));
        EXPECT_EQ(s.DerivedStale, pending);

        TResearch& refusing = fresh();
        ASSERT_TRUE(refusing.Signal->OpenRaw(rawSignal("short" + tag + ".ecg", 1, 100), 1, false, 0, 10));
        refusing.DerivedStale = pending;
        // A refused switch also returns false, so the caller cannot tell it from a repeated one by
        // the result alone.
        EXPECT_FALSE(refusing.SetSignalFilter(1));
        EXPECT_EQ(refusing.DerivedStale, pending);
    }
}

TEST(StudyObject, FileExtensionsAndTheCurrentStudy)
{
    ASSERT_EQ(StudyFileExtensions.size(), 12u);
    // The positions are checked as well as the contents, so reordering the list breaks this test.
    EXPECT_EQ(StudyFileExtensions[0], ".rsh");
    EXPECT_EQ(StudyFileExtensions[3], ".ad");
    EXPECT_EQ(StudyFileExtensions[10], "\x2E\x77\x76\xD1\x81"); // ".wv" and Cyrillic es
    EXPECT_EQ(StudyFileExtensions[11], ".scr");

    EXPECT_EQ(CurrentResearch(), nullptr);
    Environment env;
    TResearch study(env.Defaults, env.Settings, nullptr);
    SetCurrentResearch(&study);
    EXPECT_EQ(CurrentResearch(), &study);
    // The current study is a plain global pointer to a local object here; left set, it would
    // dangle once the test returns.
    SetCurrentResearch(nullptr);
}

} // namespace
