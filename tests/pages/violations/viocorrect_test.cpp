/*
 * Checks how correcting or deleting selected rhythm events changes beats, event lists, journal and
 * page model together. A fixture lays out regular beats, a scripted analysis turns beat classes
 * into events, and the model shows one kind of event with its rows marked. The corrections object
 * then edits the beats or events and calls back for a re-run, with 1 for a quiet pass and 0 for
 * the final one. Tests replace that callback when they need to look between the passes or to keep
 * the scripted analysis from rebuilding the lists. The last test writes a corrected study out and
 * replays it.
 */
#include "pages/violations/viocorrect.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "pages/violations/viomodel.h"
#include "core/bytes.h"
#include "study/recognize/beats/selector.h"
#include "viostudy.h"
#include "tests/pages/beateditrecorder.h"

using viotest::kHourSamples;
using viotest::VioStudy;

namespace {

// The rhythm analysis these tests script: a 'V' complex is a ventricular extrasystole, two in a
// row a couplet; an 'N' complex at one of the Supra positions a supraventricular extrasystole;
// then the study's own end of an analysis (group events, journals replayed).
struct ScriptedRhythm
{
    // Empty unless a test fills it, so ordinary 'N' beats give no events.
    std::set<std::int32_t> Supra;

    // Rebuilds the events from the current classes alone, so a test steers the outcome by changing
    // classes or Supra before the next run.
    void Run(TRecognize& r) const
    {
        r.ClearViolates(2);
        const TComplexList& beats = r.Complexes;
        for (std::int32_t i = 0; i < beats.Count(); ++i) {
            const TComplex& c = *beats[i];
            // The bound on i + 1 lets a 'V' at the very end of the list count as a single
            // extrasystole. Pairs are taken from the left: three 'V' in a row give a couplet from
            // the first two and an extrasystole from the third.
            if (c.Class == 'V' && i + 1 < beats.Count() && beats[i + 1]->Class == 'V') {
                r.Violates.AddAnalysisViolate({ formats::ComplexStart(c), formats::ComplexEnd(*beats[i + 1]),
                                                  formats::ViolateVentricularCouplet },
                    true);
                // Steps over the second beat of the couplet, which would otherwise be reported
                // again as an extrasystole or as the start of another couplet.
                ++i;
            } else if (c.Class == 'V') {
                r.Violates.AddAnalysisViolate(
                    { formats::ComplexStart(c), formats::ComplexEnd(c), formats::ViolateVentricularExtrasystole },
                    true);
            } else if (c.Class == 'N' && Supra.count(c.Position) != 0) {
                r.Violates.AddAnalysisViolate(
                    { formats::ComplexStart(c), formats::ComplexEnd(c), formats::ViolateSupraventricularExtrasystole },
                    true);
            }
        }
        // Has to come after the loop, because the replayed journals act on the events the loop has
        // just added.
        r.FinishRhythmAnalysis(false);
    }
};

// Beats every 200 samples (75 per minute) over the first 100,000 samples, some of them 'V'.
class VioCorrectTest : public ::testing::Test
{
protected:
    VioCorrectTest()
    {
        s.Beats(1000, 100'000, 200);
        s.Sorted();
        corrections.BeatEdits = &reruns;
        // Stands in for the program's re-run of the analysis. The model is rebuilt only on the
        // final pass, so during a quiet pass it still holds the rows the correction started from.
        reruns.Call = [this](int quiet) {
            quiets.push_back(quiet);
            rhythm.Run(s.Results());
            if (quiet == 0)
                model.Rebuild(0);
        };
        corrections.OnModified = [this] { events.push_back("modified"); };
        corrections.OnEpisodesChanged = [this] { events.push_back("episodes"); };
        corrections.OnSelectionChanged = [this] { events.push_back("selection"); };
        corrections.ConfirmDelete = [this] {
            ++asked;
            return answer;
        };
    }

    // Changes the class only; the event lists stay as they were until the analysis runs again. The
    // assertion leaves this helper, not the calling test, but it does stop the write through a
    // negative index.
    void SetClass(std::int32_t position, char letter)
    {
        const std::int32_t i = s.Results().FindComplexIndex(position);
        ASSERT_GE(i, 0) << position;
        s.Results().Complexes[i]->Class = letter;
    }
    // The analysis of the beats as they are, and the page on a kind with every event marked.
    void Analyse(int kind)
    {
        // Runs the script directly and not through the callback, so quiets holds only the re-runs
        // that a correction asked for.
        rhythm.Run(s.Results());
        model.Update(0);
        model.ShowKindAt(vio::KindToType(kind), 0);
        ASSERT_EQ(model.CurrentKind(), kind);
        model.Grid.SelectAll();
    }
    // Gathers copies list by list, so the result is in time order only within each of the three
    // lists.
    std::vector<TViolate> OfType(int type)
    {
        std::vector<TViolate> found;
        const TViolateLists& v = s.Results().Violates;
        for (const auto* list : { &v.Single, &v.Group, &v.TachyBrady })
            for (const TViolate& e : *list)
                if (e.Type == type)
                    found.push_back(e);
        return found;
    }
    // Gives '?' where no complex is found, which lets a test check for a deleted beat without
    // handling a null pointer.
    char ClassAt(std::int32_t position)
    {
        const TComplex* c = s.Results().FindComplex(position);
        return c != nullptr ? c->Class : '?';
    }
    // Counts journal entries and not events in the lists, which tells what a correction recorded
    // from what the analysis found by itself.
    int UserEdits(std::uint8_t kind, int type)
    {
        const std::vector<TViolateEdit> edits = s.Results().Journal.UndoEventEdits();
        return static_cast<int>(std::count_if(edits.begin(), edits.end(),
            [&](const TViolateEdit& e) { return e.Kind == kind && e.Record.Type == type; }));
    }

    // The order of these members matters: the model is built from the study and the corrections
    // from the model.
    VioStudy s { kHourSamples };
    TVioModel model { *s.Study };
    TVioCorrections corrections { model };
    BeatEditRecorder reruns;
    ScriptedRhythm rhythm;
    // The argument of each re-run in call order: { 1, 0 } is a quiet pass followed by the final
    // one, { 0 } a final pass alone.
    std::vector<int> quiets;
    std::vector<std::string> events;
    int asked = 0;
    bool answer = true;
};

} // namespace

TEST_F(VioCorrectTest, VentricularToSupraventricularExtrasystolesSetUserEventsWhereTheReRunPutNone)
{
    for (const std::int32_t at : { 10'000, 20'000, 30'000 })
        SetClass(at, 'V');
    Analyse(0);
    ASSERT_EQ(OfType(formats::ViolateVentricularExtrasystole).size(), 3u);
    rhythm.Supra = { 20'000 }; // the re-run finds this one itself
    std::vector<std::size_t> atQuietRun;
    // Does the same work as the fixture's callback and also notes how many supraventricular
    // extrasystoles stand right after each pass, before the correction can add its own.
    reruns.Call = [&](int quiet) {
        quiets.push_back(quiet);
        rhythm.Run(s.Results());
        atQuietRun.push_back(OfType(formats::ViolateSupraventricularExtrasystole).size());
        if (quiet == 0)
            model.Rebuild(0);
    };
    corrections.ChangeSelectedKind(6);

    EXPECT_EQ(quiets, (std::vector<int> { 1, 0 }));
    // The script needs an 'N' at 20,000 to report this event, so a count of 1 shows the class had
    // already changed from 'V'; a pass made too early would give 0.
    EXPECT_EQ(atQuietRun.front(), 1u) << "the quiet re-run ran after the complexes changed";
    for (const std::int32_t at : { 10'000, 20'000, 30'000 })
        EXPECT_EQ(ClassAt(at), 'N') << at;
    EXPECT_TRUE(OfType(formats::ViolateVentricularExtrasystole).empty());
    EXPECT_EQ(OfType(formats::ViolateSupraventricularExtrasystole).size(), 3u);
    // Three events were changed and the re-run supplied the one at 20,000, which leaves 10,000 and
    // 30,000 to be journalled as added.
    EXPECT_EQ(UserEdits(EditViolateAdded, formats::ViolateSupraventricularExtrasystole), 2)
        << "user events only where the re-run put none";
    EXPECT_EQ(UserEdits(EditViolateDeleted, formats::ViolateVentricularExtrasystole), 3);
    EXPECT_EQ(model.KindCount(6), 3) << "the final re-run keeps the user events";
    EXPECT_EQ(model.KindCount(0), 0);
}

TEST_F(VioCorrectTest, ChangingToPausesDeletesTheComplexesInsideFirst)
{
    // Neighbouring beats 200 samples apart, so the script reports one couplet from 39,990 to
    // 40,290.
    SetClass(40'000, 'V');
    SetClass(40'200, 'V');
    Analyse(1);
    const std::int32_t before = s.Results().Complexes.Count();
    corrections.ChangeSelectedKind(12);
    EXPECT_EQ(s.Results().Complexes.Count(), before - 2);
    EXPECT_EQ(ClassAt(40'000), '?');
    const std::vector<TViolate> pauses = OfType(formats::ViolatePause);
    ASSERT_EQ(pauses.size(), 1u);
    // The pause must cover at least the whole couplet; it may reach further into the gap left by
    // the two deleted beats.
    EXPECT_LE(pauses[0].Start, 40'000 - 10);
    EXPECT_GE(pauses[0].End, 40'200 + 90);
    EXPECT_EQ(model.CurrentKind(), 12) << "the couplets are gone; the page moves to the next kind";
}

TEST_F(VioCorrectTest, ArtefactsOnPausesInsertOneArtefactSpanningEachPause)
{
    // Two pauses, one with a complex inside it.
    for (const std::int32_t at : { 50'000, 50'200, 50'400, 70'200, 70'400 })
        s.Results().DeleteComplexAt(at);
    // Starts one sample after the end of the beat at 49,800 and stops one sample before the start
    // of the beat at 50,600, giving 49,891 to 50,589.
    s.Event(49'800 + 91, 50'600 - 11, formats::ViolatePause);
    s.Event(70'000 + 91, 70'600 - 11, formats::ViolatePause);
    s.Beat(70'300, 'N', 20);
    s.Sorted();
    model.Update(0);
    model.ShowKindAt(formats::ViolatePause, 0);
    model.Grid.SelectAll();
    // Only logs the pass. The scripted analysis would clear and rebuild the events, while here the
    // effect of the correction alone is wanted.
    reruns.Call = [this](int quiet) { quiets.push_back(quiet); };
    EXPECT_FALSE(corrections.NormalOffered()) << "never on pauses";
    corrections.ChangeSelectedKind(vio::TargetArtefact);

    // The lookup is 5 samples off the centre and still finds the artefact; the exact position,
    // 50,240, is checked below.
    const TComplex* first = s.Results().FindComplex(50'245);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Class, 'A');
    EXPECT_EQ(first->Position, (49'891 + 50'589) / 2);
    EXPECT_EQ(formats::ComplexStart(*first), 49'891);
    EXPECT_EQ(formats::ComplexEnd(*first), 50'589);
    EXPECT_EQ(ClassAt(70'300), 'A') << "the complex inside the pause became an artefact first";
    EXPECT_EQ(quiets, (std::vector<int> { 1, 0 }));
}

TEST_F(VioCorrectTest, ArtefactsOnOtherKindsOnlyRetypeTheirComplexes)
{
    SetClass(10'000, 'V');
    Analyse(0);
    const std::int32_t before = s.Results().Complexes.Count();
    corrections.ChangeSelectedKind(vio::TargetArtefact);
    EXPECT_EQ(s.Results().Complexes.Count(), before);
    EXPECT_EQ(ClassAt(10'000), 'A');
    EXPECT_TRUE(OfType(formats::ViolateVentricularExtrasystole).empty());
    // No quiet pass here, unlike the change on pauses: retyping adds no complex and needs only the
    // final re-run.
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
}

TEST_F(VioCorrectTest, APauseLongerThanSixteenBitsIsSpannedToTheEdgesOfTheRange)
{
    // The centre is (100,000 + 300,000) / 2 = 200,000, with 100,000 samples on either side. A
    // 16-bit offset cannot hold that, so onset and end stop at the limits of the type.
    const TComplex artefact = vio::PauseArtefact(TViolate { 100'000, 300'000, formats::ViolatePause });
    EXPECT_EQ(artefact.Class, 'A');
    EXPECT_EQ(artefact.Position, 200'000);
    EXPECT_EQ(artefact.QrsOnset, INT16_MIN);
    EXPECT_EQ(artefact.TEnd, INT16_MAX);
    TComplex zero;
    zero.Class = 'A';
    zero.Position = 200'000;
    zero.QrsOnset = INT16_MIN;
    zero.TEnd = INT16_MAX;
    // Comparing whole objects also catches a stray value in a field that the checks above do not
    // name.
    EXPECT_EQ(artefact, zero) << "every other field zero";
}

TEST_F(VioCorrectTest, NormalComplexesOnSupraventricularBigeminyDeleteItsExtrasystolesButNotTheBigeminy)
{
    s.Event(30'000 - 10, 31'600 + 90, formats::ViolateSupraventricularBigeminy);
    // Five extrasystoles, on alternate beats from 30,000 to 31,600, all inside the bigeminy.
    for (std::int32_t at = 30'000; at <= 31'600; at += 400)
        s.Event(at - 10, at + 90, formats::ViolateSupraventricularExtrasystole);
    s.Event(60'000 - 10, 60'000 + 90, formats::ViolateSupraventricularExtrasystole); // outside
    model.Update(0);
    model.ShowKindAt(formats::ViolateSupraventricularBigeminy, 0);
    model.Grid.SelectAll();
    reruns.Call = [this](int quiet) { quiets.push_back(quiet); };
    corrections.ChangeSelectedKind(vio::TargetNormal);
    EXPECT_EQ(OfType(formats::ViolateSupraventricularBigeminy).size(), 1u);
    const std::vector<TViolate> left = OfType(formats::ViolateSupraventricularExtrasystole);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Start, 59'990);
    // The callback does not rebuild the model, so the correction itself took the row away,
    // although the bigeminy is still in the study's lists.
    EXPECT_EQ(model.KindCount(9), 0) << "the entry left the page's list";
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
}

TEST_F(VioCorrectTest, TrigeminyWalksItsPatternFromEachEventsFirstComplex)
{
    // Two undetermined events of five and four complexes; the second holds a 'V' where the
    // pattern wants 'N'.
    s.Event(20'000 - 10, 20'800 + 90, formats::ViolateUserEvent);
    s.Event(40'000 - 10, 40'600 + 90, formats::ViolateUserEvent);
    SetClass(40'200, 'V');
    model.Update(0);
    model.ShowKindAt(formats::ViolateUserEvent, 0);
    model.Grid.SelectAll();
    // The list of allowed targets governs what is offered; ChangeSelectedKind carries out the
    // change regardless, so a caller that wants the restriction has to ask first.
    EXPECT_FALSE(corrections.IsTargetAllowed(4)) << "not offered from undetermined events, still done";
    reruns.Call = [this](int quiet) { quiets.push_back(quiet); };
    corrections.ChangeSelectedKind(4);
    // The pattern V, N, N starts afresh at each event and is cut off where the event ends, so five
    // beats give VNNVN and four give VNNV.
    const std::string expected[] = { "VNNVN", "VNNV" };
    const std::int32_t starts[] = { 20'000, 40'000 };
    for (int e = 0; e < 2; ++e) {
        std::string classes;
        for (std::int32_t at = starts[e]; classes.size() < expected[e].size(); at += 200)
            classes += ClassAt(at);
        EXPECT_EQ(classes, expected[e]);
    }
    // Every changed complex got a ventricular extrasystole over its span, the 'V' made 'N' too.
    std::vector<std::int32_t> middles;
    for (const TViolate& v : OfType(formats::ViolateVentricularExtrasystole))
        middles.push_back((v.Start + v.End) / 2);
    // An event runs from 10 samples before its beat to 90 after, so its middle is the beat plus
    // 40. Beats that already matched the pattern, such as 20,200 and 40,400, get no event.
    EXPECT_EQ(middles, (std::vector<std::int32_t> { 20'040, 20'640, 40'040, 40'240, 40'640 }));
    const std::vector<TViolate> trigeminy = OfType(formats::ViolateVentricularTrigeminy);
    EXPECT_EQ(trigeminy.size(), 2u) << "set after the quiet re-run found none";
    EXPECT_EQ(quiets, (std::vector<int> { 1, 0 }));
}

TEST_F(VioCorrectTest, DeletingVentricularCoupletsTurnsTheirComplexesUndeterminedAndClearsWhatTheReRunLeft)
{
    SetClass(40'000, 'V');
    SetClass(40'200, 'V');
    Analyse(1);
    // The scripted quiet re-run still sees a ventricular extrasystole where a 'V' was.
    std::size_t leftAtFinal = 99;
    reruns.Call = [&](int quiet) {
        quiets.push_back(quiet);
        if (quiet == 0) {
            leftAtFinal = OfType(formats::ViolateVentricularExtrasystole).size();
            return;
        }
        // By now both beats are 'U' and the script reports nothing for them, so the leftover
        // extrasystole is put in by hand, inside the span of the deleted couplet.
        rhythm.Run(s.Results());
        {
            s.Results().Violates.Single.push_back(
                { 40'000 - 10, 40'000 + 90, formats::ViolateVentricularExtrasystole });
            // The event was appended at the end, so the list is put back in order of start.
            std::sort(s.Results().Violates.Single.begin(), s.Results().Violates.Single.end(),
                [](const TViolate& a, const TViolate& b) { return a.Start < b.Start; });
        }
    };
    EXPECT_TRUE(corrections.DeleteSelected());
    EXPECT_EQ(asked, 0) << "one event: no question";
    EXPECT_EQ(ClassAt(40'000), 'U');
    EXPECT_EQ(ClassAt(40'200), 'U');
    EXPECT_EQ(leftAtFinal, 0u) << "deleted after the quiet re-run, before the final one";
    EXPECT_EQ(UserEdits(EditViolateDeleted, formats::ViolateVentricularExtrasystole), 1);
    EXPECT_EQ(quiets, (std::vector<int> { 1, 0 }));
}

TEST_F(VioCorrectTest, DeletingSupraventricularCoupletsOnlyDeletesTheEventsAfterTheQuestion)
{
    s.Event(20'000 - 10, 20'200 + 90, formats::ViolateSupraventricularCouplet);
    s.Event(60'000 - 10, 60'200 + 90, formats::ViolateSupraventricularCouplet);
    model.Update(0);
    model.ShowKindAt(formats::ViolateSupraventricularCouplet, 0);
    model.Grid.SelectAll();
    reruns.Call = [this](int quiet) { quiets.push_back(quiet); };
    answer = false;
    // Declining must return before any edit or re-run. The selection also survives, since the
    // second call below deletes both events without marking them again.
    EXPECT_FALSE(corrections.DeleteSelected());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(OfType(formats::ViolateSupraventricularCouplet).size(), 2u) << "declined: nothing changed";
    EXPECT_TRUE(quiets.empty());
    answer = true;
    EXPECT_TRUE(corrections.DeleteSelected());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(OfType(formats::ViolateSupraventricularCouplet).empty());
    // Unlike ventricular couplets, whose beats turn 'U', these keep their class, and one final
    // pass is enough.
    EXPECT_EQ(ClassAt(20'000), 'N');
    EXPECT_EQ(quiets, (std::vector<int> { 0 }));
}

TEST_F(VioCorrectTest, UndeterminedEventsOfferKindsByTheComplexesInside)
{
    struct Case
    {
        std::int32_t Start;
        std::int32_t End;
        // In ascending order, because the loop below collects the allowed kinds that way and the
        // vectors are compared element by element.
        std::vector<int> Allowed;
        bool Normal;
    };
    const Case cases[] = {
        { 20'000 - 10, 20'000 + 90, { 0, 6, 12, 13, 14 }, true }, // one complex
        { 20'000 - 10, 20'200 + 90, { 1, 7, 12, 13, 14 }, true }, // two
        { 20'000 - 10, 20'600 + 90, { 2, 8, 13, 14, 16, 17 }, true }, // four
        { 20'100, 20'180, { 12 }, false }, // none: between two complexes
    };
    for (const Case& c : cases) {
        // Removes the event of the previous case, which would otherwise be listed beside the new
        // one.
        s.Results().Violates.Single.clear();
        s.Event(c.Start, c.End, formats::ViolateUserEvent);
        model.Update(0);
        model.ShowKindAt(formats::ViolateUserEvent, 0);
        ASSERT_EQ(model.CurrentKind(), 18);
        std::vector<int> allowed;
        for (int kind = 0; kind < vio::kKindCount; ++kind)
            if (corrections.IsTargetAllowed(kind))
                allowed.push_back(kind);
        EXPECT_EQ(allowed, c.Allowed) << c.Start << "-" << c.End;
        EXPECT_EQ(corrections.NormalOffered(), c.Normal) << c.Start << "-" << c.End;
    }
    // Two selected events intersect their sets.
    s.Event(60'000 - 10, 60'000 + 90, formats::ViolateUserEvent);
    model.Update(0);
    model.ShowKindAt(formats::ViolateUserEvent, 0);
    model.Grid.SelectAll();
    std::vector<int> allowed;
    for (int kind = 0; kind < vio::kKindCount; ++kind)
        if (corrections.IsTargetAllowed(kind))
            allowed.push_back(kind);
    EXPECT_EQ(allowed, (std::vector<int> { 12 }));
    EXPECT_FALSE(corrections.NormalOffered());
}

TEST_F(VioCorrectTest, FixedTargetsOfTheOtherKinds)
{
    SetClass(10'000, 'V');
    Analyse(0);
    std::vector<int> allowed;
    // Runs past both ends of the range of kinds to check that numbers outside it are refused. The
    // kind being shown, 0, is not offered as a target for itself either.
    for (int kind = -3; kind < vio::kKindCount + 2; ++kind)
        if (corrections.IsTargetAllowed(kind))
            allowed.push_back(kind);
    EXPECT_EQ(allowed, (std::vector<int> { 6, 12, 13, 18 }));
    EXPECT_TRUE(corrections.NormalOffered());
}

TEST_F(VioCorrectTest, EpisodesOfTheSelectedEventsAndTheSelectionInTheEcg)
{
    for (const std::int32_t at : { 10'000, 20'000, 30'000 })
        SetClass(at, 'V');
    Analyse(0);
    // Gives only the middle event an episode, so the selection starts out mixed.
    s.Results().Episodes.AddEpisode(*model.EventAt(1));
    corrections.SetSelectedEpisodes(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model.HasEpisode(i)) << i;
    // Three pairs of notifications for three events, including the middle one that already had its
    // episode.
    EXPECT_EQ(
        events, (std::vector<std::string> { "modified", "episodes", "modified", "episodes", "modified", "episodes" }));
    events.clear();
    corrections.SetSelectedEpisodes(1);
    EXPECT_TRUE(model.HasEpisode(0)) << "grey leaves them";
    corrections.SetSelectedEpisodes(0);
    EXPECT_FALSE(model.HasEpisode(2));
    // Only rows 0 to 2 exist. For a row that does exist, the result tells whether the event has an
    // episode after the call, hence true and then false below.
    EXPECT_FALSE(corrections.ToggleEpisode(5)) << "no event there";
    EXPECT_TRUE(corrections.ToggleEpisode(1));
    EXPECT_FALSE(corrections.ToggleEpisode(1));

    events.clear();
    // Row 1 is the second event, the one on the beat at 20,000.
    model.Grid.ResetTo(1);
    corrections.SelectInEcg();
    const TSelector& selection = *s.Study->Selection;
    ASSERT_EQ(selection.GetIntervalCount(), 1);
    // The event spans its complex exactly: the event's own bounds are selected.
    const TComplex* beat = s.Results().FindComplex(20'000);
    EXPECT_EQ(selection.GetStart(), formats::ComplexStart(*beat));
    EXPECT_EQ(selection.GetEnd(), formats::ComplexEnd(*beat));
    // Selecting in the ECG does not report the study as modified.
    EXPECT_EQ(events, (std::vector<std::string> { "selection" }));
}

TEST_F(VioCorrectTest, ACorrectedStudySavedAndOpenedAgainReplaysToTheSameLists)
{
    for (const std::int32_t at : { 10'000, 20'000, 30'000 })
        SetClass(at, 'V');
    SetClass(50'000, 'V');
    SetClass(50'200, 'V');
    Analyse(0);
    corrections.ChangeSelectedKind(6);
    // The first correction rebuilt the model, so the couplets have to be shown and marked before
    // the second one.
    model.ShowKindAt(formats::ViolateVentricularCouplet, 0);
    model.Grid.SelectAll();
    corrections.ChangeSelectedKind(12);
    // Joins the three lists in a fixed order, so the comparison at the end also covers the order
    // of events within them.
    const auto lists = [](TRecognize& r) {
        std::vector<TViolate> all = r.Violates.Single;
        all.insert(all.end(), r.Violates.Group.begin(), r.Violates.Group.end());
        all.insert(all.end(), r.Violates.TachyBrady.begin(), r.Violates.TachyBrady.end());
        return all;
    };
    const std::vector<TViolate> corrected = lists(s.Results());
    ASSERT_FALSE(OfType(formats::ViolatePause).empty());

    std::vector<std::uint8_t> file;
    core::ByteWriter out(file);
    ASSERT_TRUE(s.Results().WriteToFile(out, false));
    // Gets no beats of its own, so what it holds after reading comes from the written bytes.
    VioStudy reopened(kHourSamples);
    core::ByteReader in(file);
    ASSERT_TRUE(reopened.Results().ReadFromFile(in));
    // Supra is empty, so the script itself finds no supraventricular extrasystoles; the three made
    // by the correction can return only through the journals read back from the file.
    rhythm.Run(reopened.Results()); // what opening a study does: the rhythm analysis and the replay
    EXPECT_EQ(lists(reopened.Results()), corrected);
}
