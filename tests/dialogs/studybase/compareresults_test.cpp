/*
 * Checks the figures that the study comparison gives for one stretch of a recording, be it a
 * period of the open study or a whole study loaded from disk. The period tests build a recording
 * beat by beat, put events straight into its result lists and read the filled record. The
 * saved-study tests write a study to a file, load it through the fixture and let a scripted rhythm
 * library report the events, so the expected counts follow from the script. Beat spacing is in
 * samples at 250 per second, which makes 200 samples 75 beats per minute.
 */
#include "dialogs/studybase/compareresults.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare_fixture.h"
#include "abpm/bpanalysis.h"
#include "outside/segmon/segmon.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"
#include "study/signal/timebase.h"
#include "support/scratchfolder.h"

namespace {

using namespace comparetest;

// A new model serves each call, so what a test changes in the study between two calls is seen by
// the second. Full date-times name one stretch of the recording; bare times of day name a window
// that comes back every day.
TCompareResults Period(OpenStudy& open, TDateTime start, TDateTime end)
{
    TCompareModel model(open.Study, open.Env.Defaults, open.Env.Settings, {});
    TCompareResults record;
    model.ComputePeriodResults(start, end, record);
    return record;
}

TEST(ComparePeriods, EachOfTheThirteenTypesIsCountedAndNoOtherType)
{
    OpenStudy open(kPerHour);
    open.AddBeats(kPerHour - 100, 200);
    TViolateLists& events = open.Study.Results->Violates;
    const std::vector<int> counted = { 256, 257, 258, 259, 260, 271, 261, 262, 263, 264, 265, 272, 266 };
    const std::vector<int> ignored = { 267, 268, 269, 270, 273, 274, 275, 512, 513, 514, 515, 516, 517, 518 };
    // The 27 events start 1000 samples apart and last 50, so no two overlap and the last one, at
    // 27000, ends well inside the hour.
    std::int32_t at = 1000;
    for (int type : counted) {
        events.Single.push_back({ at, at + 50, static_cast<std::int16_t>(type) });
        at += 1000;
    }
    // These codes lie between and beyond the counted ones. One counted by mistake would lift a row
    // above 1.
    for (int type : ignored) {
        events.TachyBrady.push_back({ at, at + 50, static_cast<std::int16_t>(type) });
        at += 1000;
    }
    const TCompareResults r = Period(open, open.Study.StartTime, open.Study.GetEndTime());
    EXPECT_TRUE(r.HasEcg);
    const auto values = r.EcgValues();
    // A type that is missed leaves 0 in its row, and one that lands in a neighbour's row leaves 2
    // there.
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(values[static_cast<std::size_t>(k)], 1) << "row " << k;
    EXPECT_EQ(r.MeanHr, 75);
    EXPECT_EQ(r.Date, open.Study.StartTime);
}

TEST(ComparePeriods, DayAndNightColumnsTakeTheirOwnHours)
{
    // 07:00 on the first day to 08:00 on the next: 80 per minute by day, 55 by night.
    OpenStudy open(25 * kPerHour);
    // Each call goes on from where the one before stopped. 60 * 250 / 187 is 80.2 and 60 * 250 /
    // 272 is 55.1, which the record rounds to 80 and 55.
    open.AddBeats(16 * kPerHour, 187);
    open.AddBeats(24 * kPerHour, 272);
    open.AddBeats(25 * kPerHour - 100, 187);
    open.Study.SetSleepStart(core::EncodeTime(23, 0, 0, 0));
    open.Study.SetSleepEnd(core::EncodeTime(7, 0, 0, 0));

    TCompareModel model(open.Study, open.Env.Defaults, open.Env.Settings, {});
    // With no files and no fragment the records are the whole study, the day and the night. The
    // day also takes in the last hour, 07:00 to 08:00 of the second morning.
    const auto records = model.Fill({}, 0, 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]->Title, QStringLiteral("День (07:00 - 23:00)"));
    EXPECT_EQ(records[1]->MeanHr, 80);
    EXPECT_EQ(records[1]->MaxHr, 80);
    EXPECT_EQ(records[2]->Title, QStringLiteral("Ночь (23:00 - 07:00)"));
    EXPECT_EQ(records[2]->MeanHr, 55);
    EXPECT_EQ(records[2]->MinHr, 55);
    EXPECT_TRUE(records[0]->IsCurrent);
    EXPECT_FALSE(records[1]->IsCurrent);
}

TEST(ComparePeriods, DailyWindowsSkipTheAbsentOneAddUpAndKeepANonZeroMinimum)
{
    OpenStudy open(25 * kPerHour);
    open.AddBeats(16 * kPerHour, 187);
    open.AddBeats(24 * kPerHour, 272);
    // The second morning holds artefacts only: no beat pair gives a rate there.
    open.AddBeats(25 * kPerHour - 100, 187, 'A');

    // 06:00-07:00 ends where the recording begins: the first window is absent; the second lies in
    // the night. Taken, the absent one would bring in the fast rate of the first minute.
    TCompareResults early = Period(open, core::EncodeTime(6, 0, 0, 0), core::EncodeTime(7, 0, 0, 0));
    EXPECT_TRUE(early.HasEcg);
    EXPECT_EQ(early.MaxHr, 55);

    // 07:30-07:50 on both mornings; an event from the first into the second counts twice.
    open.Study.Results->Violates.Single.push_back({ 40 * kPerMinute, 24 * kPerHour + 35 * kPerMinute, 258 });
    const TCompareResults both = Period(open, core::EncodeTime(7, 30, 0, 0), core::EncodeTime(7, 50, 0, 0));
    EXPECT_EQ(both.Ventricular.Runs, 2);
    EXPECT_EQ(both.MaxHr, 80);
    // The second window has no rate at all, and its empty minimum must not pull the joint minimum
    // down to 0.
    EXPECT_NE(both.MinHr, 0);
}

TEST(ComparePeriods, EqualAbsoluteEndsAreOneSampleAndTheWholeStudyIsBpPeriodTwo)
{
    OpenStudy open(kPerHour);
    open.AddBeats(kPerHour - 100, 200);
    open.Study.Results->Violates.Single.push_back({ 980, 1020, 256 });
    const TDateTime beat = SampleToDateTime(open.Study.TimeBase(), 1205);
    // Equal ends mean a stretch of one sample, not an empty one. The event ends at 1020, so at
    // 1205 it is over and does not count.
    const TCompareResults one = Period(open, beat, beat);
    EXPECT_TRUE(one.HasEcg);
    EXPECT_EQ(one.Ventricular.Beats, 0);
    const TDateTime between = SampleToDateTime(open.Study.TimeBase(), 1250);
    EXPECT_FALSE(Period(open, between, between).HasEcg);
    const TDateTime onEvent = SampleToDateTime(open.Study.TimeBase(), 1000);
    // Sample 1000 lies inside the event's 980 to 1020, and that overlap is enough to count it.
    EXPECT_EQ(Period(open, onEvent, onEvent).Ventricular.Beats, 1);

    // One measurement, taken after the ECG ended but inside the blood-pressure window: only the
    // whole study (not an interval between the same two times) holds it.
    open.Study.Kind = StudyKindChest | StudyKindOscillometric;
    TBpAnalysis& bp = *open.Study.Pressure;
    bp.Reset(open.Study.StartTime);
    TBpDeviceRecord raw;
    // Counted from midnight: 540 minutes is 09:00, an hour after the recording ends.
    raw.Minutes = 9 * 60;
    raw.SignalEnd = kDefaultBpDataRegionSize;
    raw.Flags = 0x0001;
    raw.Osc = { 130, 100, 85, 70, 0 };
    ASSERT_TRUE(bp.AddDeviceMeasurement(raw));
    bp.SetMethod(1);
    bp.SetWindow(open.Study.StartTime, bp.LastMeasurementTime());
    const TCompareResults whole = Period(open, open.Study.StartTime, open.Study.GetEndTime());
    EXPECT_TRUE(whole.HasBp);
    // 1e-6 of a day is under 0.1 s, yet it turns the request from the whole study into an interval
    // that ends long before the measurement.
    EXPECT_FALSE(Period(open, open.Study.StartTime, open.Study.GetEndTime() - 1e-6).HasBp);
}

// ---- Saved studies ------------------------------------------------------------------------

// Records the thresholds the ST library was last prepared with, and for whom.
struct StRecorder
{
    // The library takes a plain function pointer, which cannot carry an object, hence static
    // fields. They keep their values between calls, so a test must clear Object before a call that
    // is meant to set it.
    static inline const void* Object = nullptr;
    static inline std::int32_t Elevation = 0;
    static void Init(const TStParams* params, TStEventFunc, void* object)
    {
        Object = object;
        Elevation = params != nullptr ? params->ElevationThreshold : 0;
    }
};

using CompareStudies = SavedStudiesTest;

TEST_F(CompareStudies, TheRhythmLibraryRunsOverTheSavedBeatsAndItsEventsAreCounted)
{
    const std::string base = save("Иванов");
    // Only events of kind 0 with a counted type add up: 256 twice and 261 once. If the first
    // argument were ignored, the 256 of kind 4 and the 261 of kind 2 would make it 3 and 2.
    rhythm.Script = { event(0, 1000, 1040, 256), event(0, 3000, 3040, 256), event(0, 5000, 5040, 261),
        event(0, 7000, 7040, 267), event(1, 100, 20000, 0), event(4, 0, 0, 256), event(2, 0, 0, 261) };
    open.FileName = path("ИВАНОВ");
    const TCompareResults r = load(base);
    EXPECT_EQ(rhythm.Inits, 1);
    EXPECT_EQ(rhythm.Runs, 1);
    EXPECT_EQ(rhythm.Positions.size(), 149u); // every saved beat
    EXPECT_TRUE(r.HasEcg);
    EXPECT_EQ(r.Ventricular.Beats, 2);
    EXPECT_EQ(r.Supraventricular.Beats, 1);
    EXPECT_EQ(r.MeanHr, 75);
    EXPECT_EQ(r.MaxHr, 75);
    EXPECT_EQ(r.MinHr, 75);
    EXPECT_FALSE(r.HasBp);
    EXPECT_EQ(r.Date, core::EncodeDateTime(2024, 2, 1, 10, 0, 0, 0));
    EXPECT_TRUE(r.IsCurrent); // the open study's name in another letter case
    open.FileName = path("Петров");
    EXPECT_FALSE(load(base).IsCurrent);
}

TEST_F(CompareStudies, NoBeatsOrNoFileLeaveTheirHalfEmpty)
{
    const std::string empty = save("empty", [](TResearch& s) { s.Results->Clear(); });
    const TCompareResults none = load(empty);
    EXPECT_FALSE(none.HasEcg);
    for (std::int32_t value : none.EcgValues())
        EXPECT_EQ(value, 0);

    const TCompareResults missing = load(path("nothing"));
    EXPECT_FALSE(missing.HasEcg);
    EXPECT_FALSE(missing.HasBp);
    EXPECT_EQ(missing.Date, 0);
    // Two loads leave one run: the missing file gives the library nothing to analyse.
    EXPECT_EQ(rhythm.Runs, 1);
}

TEST_F(CompareStudies, TheSavedStudyIsAnalysedWithItsOwnCorrectionsAndPacingAndTheOpenOneKeepsItsSt)
{
    const std::string base = save("paced", [](TResearch& s) {
        // Pacing, corrections and threshold differ from those of the open study, so a mix-up of
        // the two shows.
        s.PacingType = 7;
        s.Results->Violates.Corrections = { { 100, 5000, 7 }, { 6000, 9000, 12 } };
        s.Results->StElevationThreshold = 30;
    });
    open.PacingType = 0;
    TSegmonApi st;
    st.StInitAnalysis = &StRecorder::Init;
    open.Results->StLibrary = &st;
    open.Results->StElevationThreshold = 10;
    open.Results->InitStLibrary();
    const std::int32_t ownThreshold = StRecorder::Elevation;
    // Cleared so that a pointer found here after the load proves the library was prepared again
    // for the open study.
    StRecorder::Object = nullptr;

    load(base);
    EXPECT_EQ(rhythm.LastParams.CorrectionCount, 2);
    ASSERT_NE(rhythm.LastParams.Corrections, nullptr);
    EXPECT_EQ(rhythm.LastParams.PacingGroup, PacingGroup(7));
    // Without this the comparison above would also pass if type 7 fell into the same group as no
    // pacing.
    EXPECT_NE(rhythm.LastParams.PacingGroup, 0);
    EXPECT_EQ(rhythm.LastParams.MinPause, env.Defaults.CurrentProfile.MinPause);
    // The cast goes through TStResults because a base part may have another address than the whole
    // object, and void pointers compare by address alone.
    EXPECT_EQ(StRecorder::Object, static_cast<const void*>(static_cast<TStResults*>(open.Results.get())));
    EXPECT_EQ(StRecorder::Elevation, ownThreshold);
}

} // namespace
