#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recognize_fixture.h"
#include "rhythmfake.h"
#include "study/recognize/recognize.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;
using recognizetest::FakeRhythmLibrary;
using recognizetest::TestSignal;

// Beats every 200 samples from 1000 to 2600 (a ventricular one at 1800), a pause of 1000
// samples, then every 200 from 3600 to 5000. A beat spans [position - 10, position + 60].
class RhythmFinish : public ::testing::Test
{
protected:
    RhythmFinish()
        : signal(6000, 3, [](std::int64_t f, int c) { return static_cast<int>((f * (c + 2)) % 150); })
        , r(&signal.Source(), env.Defaults, env.Settings, nullptr)
    {
        r.Journal.SetClock([this] { return tick += 5000; }); // every edit a group of its own
        for (std::int32_t p = 1000; p <= 2600; p += 200)
            r.AppendComplex(Beat(p, p == 1800 ? 'V' : 'N'));
        for (std::int32_t p = 3600; p <= 5000; p += 200)
            r.AppendComplex(Beat(p));
        r.EnsureSorted();
        r.RecalcRR();
    }

    // The rhythm run of the analysis commands and of opening a study, in their order of calls:
    // the version read from the library, the lists emptied, the library fed with the beats and the
    // corrections (not for a screening study), the run finished.
    std::int32_t run(FakeRhythmLibrary& library, bool screening = false)
    {
        r.ClearViolates(library.RhythmModuleVersion());
        std::int32_t result = 0;
        if (!screening) {
            library.RhythmInitAnalysis(
                [this](TRhythmEvent* event) {
                    if (event->Kind == RhythmEventViolate)
                        r.Violates.AddAnalysisViolate(event->Record, true);
                    else if (event->Kind == RhythmEventBaseRhythm)
                        r.Violates.AddBaseRhythm(event->Record);
                    else if (event->Kind == RhythmEventError)
                        ++errors;
                },
                nullptr);
            std::vector<const TRhythmSegment*> corrections;
            for (const TViolate& c : r.Violates.Corrections)
                corrections.push_back(&c);
            TRhythmParams params;
            params.MinPause = env.Defaults.CurrentProfile.MinPause;
            params.MaxPause = env.Defaults.CurrentProfile.MaxPause;
            params.Corrections = corrections.data();
            params.CorrectionCount = static_cast<std::int32_t>(corrections.size());
            result = library.RhythmRunAnalysis(r.Complexes.Items(), r.Complexes.Count(), &params);
        }
        r.FinishRhythmAnalysis(screening);
        return result;
    }

    // What a library of the version reports over the beats: its pause in its own form, the
    // extrasystole (twice when `duplicate`), a type no list takes, a base-rhythm kind that is none.
    static FakeRhythmLibrary libraryOf(std::int32_t version, bool duplicate)
    {
        FakeRhythmLibrary library(version);
        library.Script.push_back(FakeRhythmLibrary::Segment(990, 5060, 0));
        library.Script.push_back(FakeRhythmLibrary::Violate(1790, 1860, 256));
        if (duplicate)
            library.Script.push_back(FakeRhythmLibrary::Violate(1790, 1860, 256));
        library.Script.push_back(FakeRhythmLibrary::Progress(2600));
        // Version 1 starts its pause in the beat after it; later ones span beat to beat.
        library.Script.push_back(
            version == 1 ? FakeRhythmLibrary::Violate(3600, 3700, 266) : FakeRhythmLibrary::Violate(2600, 3599, 266));
        library.Script.push_back(FakeRhythmLibrary::Violate(4000, 4100, 300));
        library.Script.push_back(FakeRhythmLibrary::Segment(5100, 5200, 14));
        return library;
    }

    std::vector<std::vector<TViolate>> snapshot() const
    {
        const TViolateLists& v = r.Violates;
        return { v.Single, v.Group, v.TachyBrady, v.BaseRhythms, v.Corrections };
    }

    Environment env;
    TestSignal signal;
    TRecognize r;
    std::uint32_t tick = 0;
    int errors = 0;
};

TEST_F(RhythmFinish, EachLibraryVersionGivesTheSameEventsOverTheBeats)
{
    const TViolate extrasystole { 1790, 1860, 256 };
    const TViolate pause { 2661, 3589, 266 }; // the gap between the beats around it
    struct Case
    {
        std::int32_t version;
        std::vector<TViolate> single;
    };
    const Case cases[] = {
        { 1, { extrasystole, extrasystole, pause } },
        { 2, { extrasystole, pause } }, // version 2 alone drops exact duplicates
        { 3, { extrasystole, extrasystole, pause } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        FakeRhythmLibrary library = libraryOf(c.version, true);
        EXPECT_EQ(run(library), 0);
        EXPECT_EQ(library.Runs, 1);
        EXPECT_EQ(library.LastCount, r.Complexes.Count());
        EXPECT_EQ(r.Violates.RhythmVersion, c.version);
        EXPECT_EQ(r.Violates.Single, c.single);
        EXPECT_EQ(r.Violates.BaseRhythms, (std::vector<TViolate> { { 990, 5060, 0 } }));
        EXPECT_TRUE(r.Violates.Group.empty());
    }
    EXPECT_EQ(errors, 0);
}

TEST_F(RhythmFinish, PhysiciansEditsSurviveAFreshAnalysisForEveryVersion)
{
    for (std::int32_t version : { 1, 2, 3 }) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        r.Journal.Clear();
        r.Violates.Clear();
        FakeRhythmLibrary library = libraryOf(version, false);
        run(library);
        const auto analysed = snapshot();

        r.Violates.SetViolate({ 1790, 1860, 261 }); // replaced in place by another type
        r.Violates.SetViolate({ 1000, 1700, 260 }); // a group event the analysis did not find
        r.Violates.SetViolate({ 4000, 4100, 269 });
        r.Violates.DeleteViolate(r.Violates.FindViolateIndex(3000)); // the pause
        r.Violates.AddRhythmCorrection({ 3600, 4400, 7 });
        if (version < 2) // from version 2 on base-rhythm changes go to the library as corrections
            r.Violates.ReplaceBaseRhythm(0, { 990, 5060, 1 });
        const auto edited = snapshot();
        ASSERT_NE(edited, analysed);

        run(library); // from the undo journal
        EXPECT_EQ(snapshot(), edited);
        EXPECT_EQ(library.LastCorrections, (std::vector<TViolate> { { 3600, 4400, 7 } }));

        r.Journal.MergeUndoIntoStored(); // saved: from the stored journal
        r.Journal.ClearEditJournal();
        run(library);
        EXPECT_EQ(snapshot(), edited);
    }
}

TEST_F(RhythmFinish, AScreeningStudyIsRebuiltFromItsStoredEventsWithoutTheLibrary)
{
    FakeRhythmLibrary library = libraryOf(2, false);
    r.Journal.Stored = { { EditViolateAdded, { 1790, 1860, 256 } }, { EditViolateAdded, { 2000, 2300, 512 } },
        { EditViolateAdded, { 1000, 1500, 260 } } };
    EXPECT_EQ(run(library, true), 0);
    EXPECT_EQ(library.Runs, 0);
    EXPECT_EQ(r.Violates.Single, (std::vector<TViolate> { { 1790, 1860, 256 } }));
    EXPECT_EQ(r.Violates.TachyBrady, (std::vector<TViolate> { { 2000, 2300, 512 } }));
    EXPECT_EQ(r.Violates.Group, (std::vector<TViolate> { { 1000, 1500, 260 } }));
}

TEST_F(RhythmFinish, AnAbortedRunKeepsWhatWasReportedAndFinishesIt)
{
    FakeRhythmLibrary library = libraryOf(2, false);
    std::reverse(library.Script.begin(), library.Script.end()); // the pause first, unsorted
    library.AbortAfter = 4; // the base-rhythm kind 14, type 300, the pause, the progress
    EXPECT_EQ(run(library), 1);
    EXPECT_EQ(r.Violates.Single, (std::vector<TViolate> { { 2661, 3589, 266 } }));
    EXPECT_TRUE(r.Violates.BaseRhythms.empty());
}

} // namespace
