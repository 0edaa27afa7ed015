/*
 * Checks the text helpers of the export format and the selection of beats and events for a
 * variability run. The text tests compare finished strings for percentages, times and rhythm
 * names. The range tests turn a window, given in fractions of a day, into first indexes and counts
 * of beats and events. The run tests hand such indexes to RunVrsOverInterval with a RecordingVrs
 * in place of the library, then compare the calls it noted, in order, and the parameters it
 * received.
 */
#include "emias/exportformat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emiasstudy.h"
#include "emiastables.h"
#include "study/hrv/vrslibrary.h"

namespace {

using emiastest::EmiasStudy;
using emiastest::kStart;
using namespace emias;

TEST(ExportFormatTest, PercentagesUseTheDecimalCommaAndAFixedTextBelowATenth)
{
    struct Case
    {
        double part;
        double whole;
        const char* text;
    };
    // A part of a zero whole gets the fixed text unless the part is zero too, and shares above 100
    // are cut to 100. One of 2000 is 0.05%, below a tenth; one of 1000 is exactly a tenth and is
    // written out. The fixed text has a point where the numbers have a comma.
    const Case cases[] = {
        { 0, 0, "0,0%" },
        { 5, 0, "< 0.1%" },
        { 1, 2000, "< 0.1%" },
        { 1, 1000, "0,1%" },
        { 150, 100, "100,0%" },
        { 1, 8, "12,5%" },
        { 0, 500, "0,0%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentText(c.part, c.whole), c.text) << c.part << " of " << c.whole;
}

TEST(ExportFormatTest, TimeRangesShowTheTimesOfDayOnly)
{
    EXPECT_EQ(
        TimeRangeText(core::EncodeDateTime(2024, 3, 5, 23, 30, 0, 0), core::EncodeDateTime(2024, 3, 6, 0, 30, 0, 0)),
        "23:30 - 00:30");
    EXPECT_EQ(
        TimeRangeText(core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0), core::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)),
        "09:00 - 10:00");
    EmiasStudy s(StudyKindChest);
    // A start before the recording is cut to its first sample; otherwise the text would begin with
    // 08:59. The end is 225,000 samples, or 15 minutes.
    EXPECT_EQ(IntervalText(s.Study->TimeBase(), -5, 15 * 60 * 250), "09:00 - 09:15");
}

TEST(ExportFormatTest, RhythmKindsOutsideTheTableAreClamped)
{
    for (const int kind : { -1, 14, 100 })
        EXPECT_EQ(ClampRhythmKind(kind), 13) << kind;
    EXPECT_EQ(ClampRhythmKind(0), 0);
    // The name is not looked up through the clamped kind: -1 clamps to 13, but kind 13 has a
    // different name from the one given here.
    EXPECT_EQ(RhythmKindName(-1), "Неопределенный ритм");
    EXPECT_EQ(RhythmKindName(14), "Неопределенный ритм");
    EXPECT_EQ(RhythmKindName(13), "Другой базовый ритм");
}

TEST(ExportFormatTest, AWindowWithoutBeatsCountsNoEvents)
{
    EmiasStudy s(StudyKindChest);
    s.Results().Violates.Single.push_back(TViolate { 100, 120, 256 });
    std::int32_t day = 0;
    // The window runs from midnight to noon and holds the event, but with no beats in the study
    // both counts stay 0.
    const TComplexRange range = ComplexRangeOfInterval(s.Results(), s.Study->TimeBase(), 0.0, 0.5, day);
    EXPECT_EQ(range.ComplexCount, 0);
    EXPECT_EQ(range.EventCount, 0);
    EXPECT_EQ(day, 0);
}

TEST(ExportFormatTest, SingleEventsAreCountedToTheEndOfTheList)
{
    EmiasStudy s(StudyKindChest);
    // Beats every second from 09:00 to 11:00; the window 09:30 - 10:00.
    for (std::int32_t t = 0; t <= 2 * 3600; ++t)
        s.AddBeat(t * 250);
    for (const std::int32_t minute : { 10, 40, 50, 90, 110 })
        s.Results().Violates.Single.push_back(TViolate { minute * 60 * 250, minute * 60 * 250 + 30, 256 });
    TTimeBase study = s.Study->TimeBase();
    // No signal is mapped, so the length is set on a copy of the time base. The extra sample takes
    // in the last beat, at 1,800,000.
    study.SampleCount = 2 * 3600 * 250 + 1;
    std::int32_t day = 0;
    const TComplexRange range = ComplexRangeOfInterval(s.Results(), study, 9.5 / 24.0, 10.0 / 24.0, day);
    EXPECT_EQ(range.FirstSample, 30 * 60 * 250);
    EXPECT_EQ(range.FirstComplex, 30 * 60);
    // One beat of tolerance, as a double cannot hold 10/24 of a day exactly and the edge may fall
    // on either side of a beat.
    EXPECT_NEAR(range.ComplexCount, 30 * 60 + 1, 1);
    EXPECT_EQ(range.FirstEvent, 1);
    // The events at minutes 40, 50, 90 and 110: counting starts at the first event of the window
    // but does not stop at the window's end.
    EXPECT_EQ(range.EventCount, 4);
}

// Records what it is given; answers 7 from VRSGetResponce.
class RecordingVrs final : public emiastest::RunOnlyVrs
{
public:
    std::vector<std::string> Calls;
    _vrs_init_struct Params {};
    // What the two pointer slots lead to, read during the call as the library reads them.
    std::int32_t FirstBeatPosition = -1;
    std::int32_t FirstEventStart = -1;

    int Init(const _vrs_init_struct& params) override
    {
        Calls.push_back("VRSInit");
        keep(params);
        return 0;
    }
    void keep(const _vrs_init_struct& params)
    {
        Params = params;
        FirstBeatPosition = params.Complexes != nullptr ? (*params.Complexes)->Position : -1;
        FirstEventStart = params.Events != nullptr ? (*params.Events)->Start : -1;
        // The slots need not outlive the call, so the kept copy must not lead to them afterwards.
        Params.Complexes = nullptr;
        Params.Events = nullptr;
    }
    int Run() override
    {
        Calls.push_back("VRSRun");
        return 0;
    }
    int Continue(const _vrs_init_struct& params) override
    {
        Calls.push_back("ContinueVRSAnal");
        keep(params);
        return 0;
    }
    int GetResponse(_vrs_responce_struct&) override
    {
        Calls.push_back("VRSGetResponce");
        return 7;
    }
};

TEST(ExportFormatTest, TheVariabilityRunGetsTheFixedRangesAndTheProfilesSettings)
{
    EmiasStudy s(StudyKindChest);
    for (std::int32_t i = 0; i < 20; ++i)
        s.AddBeat(1000 + i * 200);
    for (std::int32_t i = 0; i < 4; ++i)
        s.Results().Violates.Single.push_back(TViolate { 1500 + i * 800, 1520 + i * 800, 261 });
    TProfileV27& profile = s.Defaults.CurrentProfile;
    profile.VrsMinLength = 5;
    profile.VrsLength = 33;
    profile.VrsExtra = 60000;
    profile.NnRangeCount = 3;

    RecordingVrs library;
    _vrs_responce_struct response {};
    // Asks for ten beats from index 4 and three events from index 1; the closing false starts a
    // new run, while true continues one.
    EXPECT_EQ(RunVrsOverInterval(library, s.Results(), profile, 4, 10, 1, 3, response, false), 7);
    EXPECT_EQ(library.Calls, (std::vector<std::string> { "VRSInit", "VRSRun", "VRSGetResponce" }));
    // A reference, so after the second run it would show that run's parameters.
    const _vrs_init_struct& p = library.Params;
    const std::vector<std::int32_t> bounds(p.RangeBounds, p.RangeBounds + 7);
    EXPECT_EQ(bounds, (std::vector<std::int32_t> { 143, 162, 181, 200, 218, 237, 256 }));
    // Seven bounds make eight ranges, and the count stays 8 although the profile's NnRangeCount is
    // 3.
    EXPECT_EQ(p.RangeCount, 8);
    EXPECT_EQ(p.VrsMinLength, 5);
    EXPECT_EQ(p.VrsLength, 33);
    EXPECT_EQ(p.VrsExtra, 60000);
    const std::vector<std::int32_t> values(p.RangeValues, p.RangeValues + 8);
    EXPECT_EQ(values, (std::vector<std::int32_t> { 304, 275, 233, 188, 156, 134, 115, 100 }));
    EXPECT_EQ(p.ComplexCount, 10);
    EXPECT_EQ(p.EventCount, 3);
    EXPECT_EQ(library.FirstBeatPosition, 1000 + 4 * 200);
    EXPECT_EQ(library.FirstEventStart, 1500 + 800);
    EXPECT_EQ(p.Study, s.Study->Results.get());

    library.Calls.clear();
    // Continuing replaces both Init and Run. Beats 14 to 19 and event 3 are the last of their
    // lists, so both ranges end exactly at the list's end.
    EXPECT_EQ(RunVrsOverInterval(library, s.Results(), profile, 14, 6, 3, 1, response, true), 7);
    EXPECT_EQ(library.Calls, (std::vector<std::string> { "ContinueVRSAnal", "VRSGetResponce" }));
    EXPECT_EQ(library.Params.RangeCount, 8);
    EXPECT_EQ(library.Params.ComplexCount, 6);
    EXPECT_EQ(library.FirstBeatPosition, 1000 + 14 * 200);
}

} // namespace
