#include "study/recognize/events/derivedevents.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/profilerecord.h"
#include "outside/rhythm/rhythm.h"
#include "tests/study/recognize/recognize_fixture.h"

namespace {

using namespace formats;
using recognizetest::Beat;

// Beats at the given RR intervals (samples) from sample 1000, classes from `classes` ('N' past
// its end), RR filled from the positions (the first beat's RR is 0).
void fillDerivedBeats(TComplexList& beats, const std::vector<std::int32_t>& rr, const std::string& classes = {})
{
    std::int32_t position = 1000;
    for (std::size_t i = 0; i <= rr.size(); ++i) {
        TComplex c = Beat(position, i < classes.size() ? classes[i] : 'N', -5, 5, 20);
        c.Rr = static_cast<std::int16_t>(i == 0 ? 0 : rr[i - 1]);
        beats.Append(std::make_unique<TComplex>(c));
        if (i < rr.size())
            position += rr[i];
    }
}

// No minimum duration, and the regularity of the rhythm considered.
TTachyBradySettings noMinimum()
{
    TTachyBradySettings s;
    s.TachyMinDuration = 0;
    s.BradyMinDuration = 0;
    s.IgnoreRegularity = false;
    return s;
}

TEST(DerivedEvents, TachycardiaAndBradycardiaFromTheEightBeatWindow)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> rr;
        std::vector<TViolate> expected;
    };
    std::vector<std::int32_t> fast(29, 100); // 150 per minute
    std::vector<std::int32_t> edge(29, 124); // 15000 / 124 = 120: opens
    std::vector<std::int32_t> slow(20, 350); // 42 per minute
    std::vector<std::int32_t> mixed(20, 100);
    mixed.insert(mixed.end(), 20, 350);
    const std::vector<Case> cases = {
        { "seven beats", std::vector<std::int32_t>(6, 100), {} },
        { "steady fast", fast, { { 1100, 1000 + 29 * 100, 512 } } },
        { "at the threshold", edge, { { 1124, 1000 + 29 * 124, 512 } } },
        { "steady slow", slow, { { 1350, 1000 + 20 * 350, 513 } } },
        // The tachycardia closes when the window has slowed to 118 or below; the bradycardia
        // opens once the window reaches 50 or below.
        { "fast then slow", mixed, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComplexList beats;
        fillDerivedBeats(beats, c.rr);
        TViolateLists lists(beats);
        FindTachyBrady(lists, beats, noMinimum());
        if (std::string(c.what) == "fast then slow") {
            ASSERT_EQ(lists.TachyBrady.size(), 2u);
            EXPECT_EQ(lists.TachyBrady[0].Type, 512);
            EXPECT_EQ(lists.TachyBrady[0].Start, 1100);
            EXPECT_EQ(lists.TachyBrady[1].Type, 513);
            EXPECT_LT(lists.TachyBrady[0].End, lists.TachyBrady[1].Start);
            EXPECT_EQ(lists.TachyBrady[1].End, beats.Last()->Position);
            continue;
        }
        EXPECT_EQ(lists.TachyBrady, c.expected);
    }

    // An irregular fast rhythm opens nothing unless the regularity is ignored.
    std::vector<std::int32_t> irregular;
    for (int i = 0; i < 30; ++i)
        irregular.push_back(i % 2 == 0 ? 90 : 115);
    TComplexList beats;
    fillDerivedBeats(beats, irregular);
    TViolateLists lists(beats);
    TTachyBradySettings settings = noMinimum();
    FindTachyBrady(lists, beats, settings);
    EXPECT_TRUE(lists.TachyBrady.empty());
    settings.IgnoreRegularity = true;
    FindTachyBrady(lists, beats, settings);
    EXPECT_EQ(lists.TachyBrady.size(), 1u);
    // Artefacts break the window: no pair, no rate.
    TComplexList artefacts;
    fillDerivedBeats(artefacts, fast, std::string(30, 'A'));
    TViolateLists none(artefacts);
    FindTachyBrady(none, artefacts, noMinimum());
    EXPECT_TRUE(none.TachyBrady.empty());
}

// Seconds with no beat beside runs of artefact marks (ventricular flutter as the recognition
// leaves it) are no slow rate; the same seconds between beats that are read are.
TEST(DerivedEvents, NoBradycardiaFromStretchesTheRecognitionRefused)
{
    TTachyBradySettings settings = noMinimum();
    settings.IgnoreRegularity = true;
    const auto run = [&settings](bool marks) {
        std::vector<std::int32_t> rr(20, 250);
        std::string classes(21, 'N');
        for (int k = 0; k < 6; ++k) {
            if (marks) {
                rr.insert(rr.end(), { 75, 75, 75 });
                classes += "AAN";
            } else {
                rr.push_back(225);
                classes += "N";
            }
            rr.push_back(900);
            classes += "N";
        }
        rr.insert(rr.end(), 20, 250);
        classes.append(20, 'N');
        TComplexList beats;
        fillDerivedBeats(beats, rr, classes);
        TViolateLists lists(beats);
        FindTachyBrady(lists, beats, settings);
        return lists.TachyBrady;
    };
    EXPECT_TRUE(run(true).empty());
    const std::vector<TViolate> read = run(false);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Type, 513);
}

// The program's own profile ignores the regularity of the rhythm, so that no fast rhythm goes
// unreported: atrial fibrillation at about 150 per minute is a tachycardia. The settings a caller
// makes without a profile are those of the built-in profile.
TEST(DerivedEvents, BuiltInProfileReportsAFastIrregularRhythm)
{
    const TTachyBradySettings builtIn = TTachyBradySettings::FromProfile(BuiltInProfile());
    const TTachyBradySettings plain;
    EXPECT_TRUE(builtIn.IgnoreRegularity);
    EXPECT_EQ(plain.IgnoreRegularity, builtIn.IgnoreRegularity);
    EXPECT_EQ(plain.TachyHr, builtIn.TachyHr);
    EXPECT_EQ(plain.BradyHr, builtIn.BradyHr);
    EXPECT_EQ(plain.MaxRr, builtIn.MaxRr);
    EXPECT_EQ(plain.TachyMinDuration, builtIn.TachyMinDuration);
    EXPECT_EQ(plain.BradyMinDuration, builtIn.BradyMinDuration);

    // Through the study's own finish of a rhythm analysis, with the built-in profile current.
    recognizetest::Environment env;
    recognizetest::TestSignal signal(20000, 1, [](std::int64_t, int) { return 512; });
    TRecognize results(&signal.Source(), env.Defaults, env.Settings, nullptr);
    std::int32_t position = 1000;
    for (int i = 0; i < 80; ++i) {
        results.AppendComplex(Beat(position, 'N', -5, 5, 20));
        position += i % 3 == 0 ? 80 : i % 3 == 1 ? 125 : 100; // 150 per minute, SD about 75 ms
    }
    results.RecalcRR();
    results.ClearViolates(RhythmVersion);
    results.FinishRhythmAnalysis(false);
    ASSERT_EQ(results.Violates.TachyBrady.size(), 1u);
    const TViolate& fast = results.Violates.TachyBrady[0];
    EXPECT_EQ(fast.Type, ViolateTachycardia);
    EXPECT_EQ(fast.Start, results.Complexes[1]->Position);
    EXPECT_EQ(fast.End, results.Complexes.Last()->Position);
}

TEST(DerivedEvents, MergeJoinsCutsAndDrops)
{
    struct Case
    {
        const char* what;
        std::vector<TViolate> single, input, expected;
        std::int32_t minimum;
    };
    const std::vector<Case> cases = {
        { "999 apart merge", {}, { { 0, 3000, 512 }, { 3999, 7000, 512 } }, { { 0, 7000, 512 } }, 0 },
        { "1000 apart stay", {}, { { 0, 3000, 512 }, { 4000, 7000, 512 } }, { { 0, 3000, 512 }, { 4000, 7000, 512 } },
            0 },
        { "tachycardia inside a run", { { 100, 9000, 258 } }, { { 200, 3000, 512 }, { 5000, 8000, 513 } },
            { { 5000, 8000, 513 } }, 0 },
        { "not wholly inside", { { 100, 2000, 263 } }, { { 200, 3000, 512 } }, { { 200, 3000, 512 } }, 0 },
        { "shorter one wins the overlap", {}, { { 0, 5000, 512 }, { 4000, 4500, 513 } },
            { { 0, 3999, 512 }, { 4000, 4500, 513 } }, 0 },
        { "longer one keeps it", {}, { { 0, 5000, 512 }, { 4000, 9000, 513 } },
            { { 0, 5000, 512 }, { 5001, 9000, 513 } }, 0 },
        { "minimum duration", {}, { { 0, 2498, 512 }, { 10000, 12499, 513 } }, { { 10000, 12499, 513 } }, 2500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComplexList beats;
        TViolateLists lists(beats);
        lists.Single = c.single;
        lists.TachyBrady = c.input;
        TTachyBradySettings settings = noMinimum();
        settings.TachyMinDuration = settings.BradyMinDuration = c.minimum;
        MergeTachyBrady(lists, settings);
        EXPECT_EQ(lists.TachyBrady, c.expected);
    }
}

TEST(DerivedEvents, GroupPatternsFromExtrasystoles)
{
    struct Case
    {
        const char* what;
        std::string classes; // V and S get an extrasystole of type 256 / 261
        std::vector<TViolate> expected; // in beat indexes
    };
    const std::vector<Case> cases = {
        { "bigeminy", "VNVNV", { { 0, 4, 259 } } },
        { "bigeminy then trigeminy sharing a beat", "VNVNVNNV", { { 0, 4, 259 }, { 4, 7, 260 } } },
        { "supraventricular quadrigeminy", "NSNNNSNNNS", { { 1, 9, 272 } } },
        { "artefact breaks it", "VAV", {} },
        { "no pattern", "VNNNNV", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComplexList beats;
        std::string classes = c.classes;
        for (char& ch : classes)
            if (ch == 'S')
                ch = 'N';
        fillDerivedBeats(beats, std::vector<std::int32_t>(c.classes.size() - 1, 200), classes);
        TViolateLists lists(beats);
        for (std::size_t i = 0; i < c.classes.size(); ++i)
            if (c.classes[i] == 'V' || c.classes[i] == 'S') {
                const TComplex& b = *beats[static_cast<std::int32_t>(i)];
                lists.Single.push_back({ ComplexStart(b), ComplexEnd(b),
                    c.classes[i] == 'V' ? ViolateVentricularExtrasystole : ViolateSupraventricularExtrasystole });
            }
        FindGroupPatterns(lists, beats);
        std::vector<TViolate> expected;
        for (const TViolate& e : c.expected)
            expected.push_back({ beats[e.Start]->Position, beats[e.End]->Position, e.Type });
        EXPECT_EQ(lists.Group, expected);
    }
}

} // namespace
