/*
 * Drives the editing model of the ECG page without a window. A test fills in model.State as the
 * strip or header would (pointer sample, highlight, header beat, popup point), runs a command or
 * asks for the menu rules, and then compares the beats, the event lists, the selection and the
 * notifications. The model works on the fixture's study, settings and current index, so a change
 * made by either side is seen by the other. ComplexesChanged is recorded with its argument:
 * commands that change events and beats together are expected to report 1 and then 0, plain beat
 * commands 0 alone. Beats are named by index, and indices shift after a deletion or insertion.
 */
#include "pages/ecg/ecgedit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ecgstudy.h"
#include "formats/violate.h"
#include "study/recognize/beats/selector.h"

namespace {

using testsupport::HandStudy;

// Beat i stands at 500 + 250 * i, so the last of twenty is at 5250. With extents of -40 to +90
// there is a free gap from +90 to +210 after each beat, where a test can point at no beat.
constexpr std::int32_t kEditFirst = 500;
constexpr std::int32_t kEditStep = 250;

// Also used with a separate HandStudy by the pattern test, which needs untouched beats for each
// case.
void addBeats(HandStudy& hand)
{
    for (int i = 0; i < 20; ++i)
        hand.AddBeat(kEditFirst + kEditStep * i);
    hand.Open();
}

// Twenty normal beats 250 samples apart from sample 500 (extents position - 40 .. + 90, apart
// from each other), no events, in a recording of `frames` samples.
class EcgEditTest : public ::testing::Test
{
protected:
    // The default is one minute at 250 samples a second; a test with longer events passes a
    // greater length.
    explicit EcgEditTest(std::int64_t frames = 250 * 60)
        : hand(frames)
    {
        addBeats(hand);
        // The recorded arguments show how often a command reported a change and in which order.
        model.ComplexesChanged = [this](int quiet) { fired.push_back(quiet); };
        model.Repaint = [this] { ++repaints; };
        // Stands in for the question before several beats are deleted: it counts the questions and
        // gives the answer the test has chosen.
        model.ConfirmDeleteAll = [this](int) {
            ++asked;
            return answerYes;
        };
    }

    TRecognize& results() { return *hand.Study->Results; }
    TSelector& selection() { return *hand.Study->Selection; }
    TViolateLists& events() { return results().Violates; }
    // The index is looked up at the time of the call. After a command that removes beats the same
    // index names another beat, so tests save positions and extents beforehand.
    const TComplex& beat(int index) { return *results().Complexes[index]; }
    std::int32_t position(int index) { return beat(index).Position; }
    std::int32_t start(int index) { return formats::ComplexStart(beat(index)); }
    std::int32_t end(int index) { return formats::ComplexEnd(beat(index)); }
    // One letter per beat in order of position, so substr(10, 2) gives the classes of beats 10 and
    // 11.
    std::string classes()
    {
        std::string letters;
        for (const TComplex* c : results().Complexes.View())
            letters += c->Class;
        return letters;
    }
    // The pointer highlights a complex.
    void pointAt(int index)
    {
        // An existing beat is highlighted, as opposed to a candidate peak, where a beat could be
        // inserted.
        model.State.HoverSample = position(index);
        model.State.Highlighted = true;
        model.State.Candidate = false;
    }
    void selectBeats(int first, int last)
    {
        // One interval from the start of the first beat's extent to the end of the last, so both
        // end beats are wholly inside.
        selection().SelectInterval(start(first), end(last));
        model.State.SelectionInView = true;
    }
    // Selects beats one by one and adds to what is already selected, so a test that wants just
    // these beats clears the selection first.
    void pickBeats(const std::vector<int>& indexes)
    {
        for (const int index : indexes)
            selection().AddComplex(&beat(index));
        model.State.SelectionInView = true;
    }

    // The study, settings and index are declared before the model because it is constructed from
    // them, and members are initialised in order of declaration.
    HandStudy hand;
    TAppSettings settings;
    int currentIndex = -1;
    TEcgEditModel model { *hand.Study, settings, currentIndex };
    std::vector<int> fired;
    int repaints = 0;
    int asked = 0;
    bool answerYes = true;
};

// The repeating patterns retype their targets and put an extrasystole on the first of every
// repetition; an event of that type already there is left as it is.
TEST_F(EcgEditTest, PatternsRetypeAndMarkTheFirstOfEachRepetition)
{
    struct Case
    {
        TRhythmItem item;
        int first, last;
        char before;
        std::string classes;
        std::vector<int> marked; // complexes with an event over their extent
        std::int16_t type;
    };
    // Trigeminy repeats after three beats, so 2 to 8 gives marks at 2, 5 and 8, and a last
    // repetition cut short still gets its mark. In the supraventricular case ventricular beats
    // become N and just the events at 3 and 5 tell the extrasystoles apart.
    const Case cases[] = {
        { TRhythmItem::VpbTrig, 2, 8, 'N', "VNNVNNV", { 2, 5, 8 }, formats::ViolateVentricularExtrasystole },
        { TRhythmItem::SvpbBig, 3, 6, 'V', "NNNN", { 3, 5 }, formats::ViolateSupraventricularExtrasystole },
        { TRhythmItem::VpbBig, 0, 4, 'N', "VNVNV", { 0, 2, 4 }, formats::ViolateVentricularExtrasystole },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RhythmItemName(c.item));
        // Every case has its own study and model, so events and classes of one pattern can't reach
        // the next.
        HandStudy fresh;
        addBeats(fresh);
        for (TComplex* b : fresh.Study->Results->Complexes.View())
            b->Class = c.before;
        TEcgEditModel edit(*fresh.Study, settings, currentIndex);
        std::vector<int> quiets;
        edit.ComplexesChanged = [&quiets](int quiet) { quiets.push_back(quiet); };
        TRecognize& r = *fresh.Study->Results;
        // The selection runs over whole extents, which makes beats first to last the targets.
        fresh.Study->Selection->SelectInterval(
            formats::ComplexStart(*r.Complexes[c.first]), formats::ComplexEnd(*r.Complexes[c.last]));
        edit.State.SelectionInView = true;

        edit.RhythmCommand(c.item);

        std::string got;
        for (int i = c.first; i <= c.last; ++i)
            got += r.Complexes[i]->Class;
        EXPECT_EQ(got, c.classes);
        std::vector<TViolate> expected;
        // An expected event covers exactly the extent of its beat, and the list is expected in
        // order of position.
        for (const int i : c.marked)
            expected.push_back(
                { formats::ComplexStart(*r.Complexes[i]), formats::ComplexEnd(*r.Complexes[i]), c.type });
        EXPECT_EQ(r.Violates.Single, expected);
        // One report with 1 in the middle of the command and one with 0 at its end; the selection
        // is used up by then.
        EXPECT_EQ(quiets, (std::vector<int> { 1, 0 }));
        EXPECT_EQ(fresh.Study->Selection->GetIntervalCount(), 0);
    }
}

TEST_F(EcgEditTest, TrigeminyKeepsAnExtrasystoleAlreadyMarked)
{
    // Narrower than the beat's extent (-20 to +30 against -40 to +90), so an event replaced by a
    // new one would show in its bounds.
    const TViolate own { position(5) - 20, position(5) + 30, formats::ViolateVentricularExtrasystole };
    events().Single.push_back(own);
    selectBeats(2, 8);

    model.RhythmCommand(TRhythmItem::VpbTrig);

    EXPECT_EQ(classes().substr(2, 7), "VNNVNNV");
    ASSERT_EQ(events().Single.size(), 3u);
    // The existing event was in the list first but is now second: new events are placed by their
    // start.
    EXPECT_EQ(events().Single[0], (TViolate { start(2), end(2), formats::ViolateVentricularExtrasystole }));
    EXPECT_EQ(events().Single[1], own);
    EXPECT_EQ(events().Single[2], (TViolate { start(8), end(8), formats::ViolateVentricularExtrasystole }));
}

// The couplet and the extrasystole share one list: setting the extrasystole removes the couplet.
TEST_F(EcgEditTest, AnExtrasystoleInsideACoupletReplacesIt)
{
    // The couplet covers beats 3 and 4, while the command is aimed at beat 3 alone. The couplet
    // goes as a whole, and beat 4 is left without an event.
    events().Single.push_back({ start(3), end(4), formats::ViolateVentricularCouplet });
    pointAt(3);

    model.RhythmCommand(TRhythmItem::VpbSys);

    EXPECT_EQ(beat(3).Class, 'V');
    EXPECT_EQ(
        events().Single, (std::vector<TViolate> { { start(3), end(3), formats::ViolateVentricularExtrasystole } }));
    EXPECT_EQ(fired, (std::vector<int> { 1, 0 }));
}

TEST_F(EcgEditTest, APauseOverAComplexAndAnArtefactOnItRoundTrip)
{
    pointAt(5);
    // Saved now because the pause deletes beat 5; index 5 then names the beat that followed it.
    const std::int32_t from = start(5);
    const std::int32_t to = end(5);
    const std::int32_t was = position(5);

    model.RhythmCommand(TRhythmItem::Pause);

    EXPECT_EQ(results().Complexes.Count(), 19);
    EXPECT_EQ(events().Single, (std::vector<TViolate> { { from, to, formats::ViolatePause } }));
    EXPECT_EQ(fired, (std::vector<int> { 1, 0 }));

    fired.clear();
    // No beat is left here to highlight, so the pointer's sample alone has to find the pause.
    model.State.Highlighted = false;
    model.State.HoverSample = was;
    model.RhythmCommand(TRhythmItem::Artefact);

    EXPECT_TRUE(events().Single.empty());
    ASSERT_EQ(results().Complexes.Count(), 20);
    const TComplex& artefact = beat(5);
    EXPECT_EQ(artefact.Class, 'A');
    // The artefact stands in the middle of the pause, (1710 + 1840) / 2 = 1775, and not at 1750
    // where the deleted beat was. Its offsets are set so that its extent equals the pause.
    EXPECT_EQ(artefact.Position, (from + to) / 2);
    EXPECT_EQ(formats::ComplexStart(artefact), from);
    EXPECT_EQ(formats::ComplexEnd(artefact), to);
    // Turning a pause into an artefact reports once, without the report of 1 that setting the
    // pause gave.
    EXPECT_EQ(fired, (std::vector<int> { 0 }));

    fired.clear();
    model.RhythmCommand(TRhythmItem::Artefact);
    EXPECT_TRUE(fired.empty()) << "no pause at the pointer: nothing happens, nothing fires";
    EXPECT_EQ(results().Complexes.Count(), 20);
}

// 100000 samples instead of 15000, so that an event of 70000 samples fits inside the recording.
class EcgEditLongTest : public EcgEditTest
{
protected:
    EcgEditLongTest()
        : EcgEditTest(250 * 400)
    {
    }
};

// A pause set over a long selection reaches past the 16-bit offsets of a complex: the artefact's
// offsets stop at their limits instead of wrapping into the opposite sign.
TEST_F(EcgEditLongTest, AnArtefactOnAPauseLongerThanItsOffsetsReachStaysInsideIt)
{
    // Half of this pause is 35000 samples, more than the 32767 a signed 16-bit offset can hold.
    // Cut down to the limits, the extent is 12232 to 77767; wrapped, -35000 would become 30536 and
    // the onset would lie after the beat.
    const TViolate pause { 10000, 80000, formats::ViolatePause };
    events().Single.push_back(pause);
    model.State.HoverSample = 45000;

    model.RhythmCommand(TRhythmItem::Artefact);

    const TComplex* artefact = results().FindComplex(45000);
    ASSERT_NE(artefact, nullptr);
    EXPECT_EQ(artefact->Position, 45000);
    EXPECT_EQ(artefact->QrsOnset, -32768);
    EXPECT_EQ(artefact->TEnd, 32767);
    EXPECT_GE(formats::ComplexStart(*artefact), pause.Start);
    EXPECT_LE(formats::ComplexEnd(*artefact), pause.End);
    EXPECT_TRUE(events().Single.empty());
}

TEST_F(EcgEditTest, NeighbouringAndSeparateComplexesCaptionTheMenuApart)
{
    struct Case
    {
        std::vector<int> picked;
        bool extrasystoleShown;
        QString extrasystole, pause;
    };
    // Neighbours 3 and 4 would form one event, so the single extrasystole is hidden and the pause
    // is named in the singular. Beats 3 and 6 are apart and get an event each, hence the plural.
    const Case cases[] = {
        { { 3, 4 }, false, "Желудочковые экстрасистолы", "Пауза" },
        { { 3, 6 }, true, "Желудочковые экстрасистолы", "Паузы" },
        { { 3 }, true, "Желудочковая экстрасистола", "Пауза" },
    };
    for (const Case& c : cases) {
        selection().Clear();
        pickBeats(c.picked);
        const TEcgMenuState menu = model.EcgMenuRules();
        ASSERT_TRUE(menu.Violate.Enabled);
        const TMenuItemState& vpb = menu.Rhythm[static_cast<int>(TRhythmItem::VpbSys)];
        const TMenuItemState& pause = menu.Rhythm[static_cast<int>(TRhythmItem::Pause)];
        EXPECT_EQ(vpb.Visible, c.extrasystoleShown) << c.picked.size();
        EXPECT_EQ(vpb.Caption, c.extrasystole);
        EXPECT_EQ(pause.Caption, c.pause);
        // These two captions depend on the number of selected beats alone, whether or not they are
        // neighbours.
        EXPECT_EQ(menu.Type.Caption, c.picked.size() < 2 ? "Тип комплекса" : "Тип комплексов");
        EXPECT_EQ(menu.Del.Caption, c.picked.size() < 2 ? "Удалить комплекс" : "Удалить комплексы...");
    }
}

TEST_F(EcgEditTest, TheStripMenuFollowsThePointerAndTheSelection)
{
    // A candidate peak between two beats: insertion only.
    model.State.HoverSample = position(3) + 120;
    // Sample 1370 is past the extent of beat 3 (1340) and before that of beat 4 (1460), so there
    // is room to insert and nothing to retype.
    model.State.Highlighted = true;
    model.State.Candidate = true;
    TEcgMenuState menu = model.EcgMenuRules();
    EXPECT_TRUE(menu.Ins.Enabled);
    EXPECT_FALSE(menu.Type.Enabled);
    EXPECT_FALSE(menu.Violate.Enabled);
    EXPECT_TRUE(menu.SimsView.Enabled);
    EXPECT_FALSE(menu.ClearSel.Enabled);
    EXPECT_FALSE(menu.CompareSel.Enabled);
    EXPECT_TRUE(menu.StartSel.Enabled);
    EXPECT_FALSE(menu.EndSel.Enabled);

    // A highlighted complex inside a couplet: its own class hidden, the couplet checked and shown.
    events().Single.push_back({ start(3), end(4), formats::ViolateVentricularCouplet });
    pointAt(3);
    menu = model.EcgMenuRules();
    EXPECT_FALSE(menu.Ins.Enabled);
    EXPECT_TRUE(menu.Type.Enabled);
    // The beat is of class N, so the first of the five types is the hidden one.
    EXPECT_EQ(menu.TypeVisible, (std::array<bool, 5> { false, true, true, true, true }));
    // The lambda reads menu by reference, so it follows a later assignment to that variable.
    const auto rhythm = [&menu](TRhythmItem item) { return menu.Rhythm[static_cast<int>(item)]; };
    EXPECT_TRUE(rhythm(TRhythmItem::VpbPair).Checked);
    EXPECT_TRUE(rhythm(TRhythmItem::VpbPair).Visible);
    EXPECT_TRUE(rhythm(TRhythmItem::SvpbPair).Visible) << "two complexes in the event";
    // An event over two beats can be turned into the other kind of couplet but is too short to be
    // offered as a run.
    EXPECT_FALSE(rhythm(TRhythmItem::VpbRun).Visible);
    EXPECT_FALSE(rhythm(TRhythmItem::Artefact).Visible);
    EXPECT_TRUE(rhythm(TRhythmItem::DelVio).Enabled);
    EXPECT_TRUE(menu.FindComp.Enabled);
    EXPECT_EQ(menu.SelCompTarget, position(3));
    EXPECT_TRUE(menu.SelComp.Enabled);
    EXPECT_FALSE(menu.SelComp.Checked);

    // One interval: the comparison waits for its window.
    selectBeats(2, 8);
    menu = model.EcgMenuRules();
    EXPECT_TRUE(menu.EndSel.Enabled);
    EXPECT_TRUE(menu.ClearSel.Enabled);
    EXPECT_FALSE(menu.CompareSel.Enabled);
    struct NoWindow : ICompareWindow
    {
        void Execute() override { }
    } window;
    // One selected interval was not enough while Compare was null; with a window set and the
    // selection unchanged, the command becomes available.
    model.Compare = &window;
    EXPECT_TRUE(model.EcgMenuRules().CompareSel.Enabled);
}

TEST_F(EcgEditTest, TheEtalonSelectsTheBlockOfEightAndPassesItsFirstComplex)
{
    std::int32_t etalon = -1;
    model.SetStEtalon = [&etalon](std::int32_t sample) { etalon = sample; };
    struct Case
    {
        int index, first, last;
    };
    // Blocks of eight are counted from beat 0, not from the pointer: 13 / 8 = 1 gives beats 8 to
    // 15. The block of beat 18 starts at 16 and ends at 19, the last beat there is.
    for (const Case c : { Case { 13, 8, 15 }, Case { 18, 16, 19 }, Case { 0, 0, 7 } }) {
        selection().Clear();
        pointAt(c.index);
        model.SetEtalon();
        // The callback gets the position of the block's first beat, whereas the selected interval
        // begins 40 samples earlier, at its extent.
        EXPECT_EQ(etalon, position(c.first)) << c.index;
        ASSERT_EQ(selection().GetIntervalCount(), 1);
        EXPECT_EQ(selection().GetInterval(0)->Lower(), start(c.first));
        EXPECT_EQ(selection().GetInterval(0)->Upper(), end(c.last));
    }
}

TEST_F(EcgEditTest, FindInComplexesNamesTheFirstSelectedComplexElseThePointer)
{
    int shown = -1;
    model.ShowComplexClass = [&shown](int index) { shown = index; };
    pointAt(4);
    model.FindInComplexes();
    EXPECT_EQ(shown, 4);
    // The pointer still highlights beat 4, so the result 9 shows that a selection goes before the
    // pointer.
    pickBeats({ 9, 11 });
    model.FindInComplexes();
    EXPECT_EQ(shown, 9);
}

// Deleting a complex from the header leaves every selected index naming the complex it named.
TEST_F(EcgEditTest, AHeaderDeleteKeepsTheSelectedIndices)
{
    struct Case
    {
        bool complexMode;
        int deleted;
    };
    // The cases delete a selected beat, an unselected one between selected ones, and one inside a
    // selected interval.
    for (const Case c : { Case { true, 5 }, Case { true, 3 }, Case { false, 4 } }) {
        selection().Clear();
        // Reset by hand so that a case does not start in the mode of the one before it.
        selection().ComplexMode = false;
        if (c.complexMode)
            pickBeats({ 2, 5, 9 });
        else
            selectBeats(2, 6);
        // Positions are compared because indices move: with 2, 5 and 9 selected, deleting beat 3
        // must turn the indices into 2, 4 and 8, still at the same three positions.
        const std::int32_t gone = position(c.deleted);
        std::vector<std::int32_t> kept;
        for (const std::int32_t index : selection().Complexes)
            if (index != c.deleted)
                kept.push_back(position(index));

        model.State.HeaderFocused = true;
        // The command acts on the beat focused in the header, so index and sample have to describe
        // the same beat.
        model.State.HeaderIndex = c.deleted;
        model.State.HeaderSample = gone;
        model.DeleteHeaderComplex();

        EXPECT_EQ(results().FindComplex(gone), nullptr);
        std::vector<std::int32_t> now;
        for (const std::int32_t index : selection().Complexes)
            now.push_back(position(index));
        EXPECT_EQ(now, kept) << c.complexMode << " " << c.deleted;
        // Puts an equal beat back in its old place, so the next case again has twenty beats with
        // the same indices.
        hand.Study->Results->InsertComplex(
            TComplex { .POffset = -40, .QrsOnset = -10, .Position = gone, .QrsEnd = 12, .TEnd = 90, .Class = 'N' });
    }
}

TEST_F(EcgEditTest, BeatCommandsFireOnlyWhenTheyChangeSomething)
{
    pointAt(4);
    // The beat is N already: the strip is repainted, but no change is reported.
    model.RetypeComplexes('N');
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(repaints, 1);
    model.RetypeComplexes('V');
    EXPECT_EQ(beat(4).Class, 'V');
    EXPECT_EQ(fired, (std::vector<int> { 0 }));

    // Several selected complexes: asked first; No keeps them.
    pickBeats({ 6, 7, 8 });
    answerYes = false;
    model.DeleteComplexes();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(results().Complexes.Count(), 20);
    answerYes = true;
    model.DeleteComplexes();
    EXPECT_EQ(results().Complexes.Count(), 17);
    EXPECT_EQ(selection().GetIntervalCount(), 0);

    // One selected complex goes without a question.
    pickBeats({ 2 });
    // The number of questions stays at 2 from the refused and the accepted deletion before.
    model.DeleteComplexes();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(results().Complexes.Count(), 16);

    fired.clear();
    // Sample 620 lies between beats 0 and 1, and there are no events in the lists.
    model.State.HoverSample = position(0) + 120;
    model.RhythmCommand(TRhythmItem::DelVio);
    EXPECT_TRUE(fired.empty()) << "no event: nothing deleted, nothing fired";
}

TEST_F(EcgEditTest, InsertionTakesThePointerSampleAndJoinsTheSelectionWithAutoSelect)
{
    settings.AutoSelect = true;
    // Sample 1375 is in the gap between beats 3 and 4, so the new beat takes index 4 and the later
    // ones move up by one.
    const std::int32_t sample = position(3) + 125;
    model.State.HoverSample = sample;
    model.State.Highlighted = true;
    model.State.Candidate = true;
    int edited = 0;
    model.StripEdited = [&edited] { ++edited; };

    model.InsertComplex('V');

    const TComplex* inserted = results().FindComplex(sample);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->Position, sample);
    EXPECT_EQ(inserted->Class, 'V');
    EXPECT_EQ(selection().Complexes, (std::vector<std::int32_t> { 4 }));
    // The new beat is the first and sole entry of the selection; currentIndex counts within the
    // selection, not among all beats.
    EXPECT_EQ(currentIndex, 0);
    EXPECT_EQ(fired, (std::vector<int> { 0 }));
    EXPECT_EQ(edited, 1);

    // State still describes a candidate at the same sample, but a beat is there now, so the count
    // stays at the 21 reached before.
    model.InsertComplex('N');
    EXPECT_EQ(results().Complexes.Count(), 21) << "a complex is there already";
}

TEST_F(EcgEditTest, EventCommandsOverTheEventAtThePointer)
{
    // A run over complexes 3-7 becomes a tachycardia episode over the same span.
    const TViolate run { start(3), end(7), formats::ViolateVentricularRun };
    events().Single.push_back(run);
    model.State.HoverSample = position(5);
    model.RhythmCommand(TRhythmItem::Tachy);
    EXPECT_TRUE(events().Single.empty());
    EXPECT_EQ(events().TachyBrady, (std::vector<TViolate> { { run.Start, run.End, formats::ViolateTachycardia } }));

    // A couplet event over two normal complexes: both become ventricular.
    const TViolate pair { start(10), end(11), formats::ViolateSupraventricularCouplet };
    events().Single.push_back(pair);
    model.State.HoverSample = position(10);
    fired.clear();
    model.RhythmCommand(TRhythmItem::VpbPair);
    EXPECT_EQ(classes().substr(10, 2), "VV");
    EXPECT_EQ(
        events().Single, (std::vector<TViolate> { { pair.Start, pair.End, formats::ViolateVentricularCouplet } }));
    EXPECT_EQ(fired, (std::vector<int> { 1, 0 }));

    // Deleting it gives the ventricular complexes back as undefined.
    fired.clear();
    model.RhythmCommand(TRhythmItem::DelVio);
    EXPECT_EQ(classes().substr(10, 2), "UU");
    EXPECT_TRUE(events().Single.empty());
    EXPECT_EQ(fired, (std::vector<int> { 1, 0 }));

    // Deleting over a selection removes every event it touches.
    events().Single.push_back({ start(14), end(14), formats::ViolatePause });
    selectBeats(13, 16);
    model.RhythmCommand(TRhythmItem::DelVio);
    EXPECT_TRUE(events().Single.empty());
    EXPECT_FALSE(events().TachyBrady.empty()) << "outside the selection";
    EXPECT_EQ(selection().GetIntervalCount(), 0);
}

// The rhythm analysis that runs in the middle of the command sees no selected index of a deleted
// complex.
TEST_F(EcgEditTest, SeveralSelectedComplexesBecomePausesEach)
{
    int stale = 0;
    // Replaces the fixture's callback with one that also checks, at every report, that each
    // selected index is in range and that its beat lies inside the selection.
    model.ComplexesChanged = [this, &stale](int quiet) {
        fired.push_back(quiet);
        for (const std::int32_t index : selection().Complexes)
            if (index >= results().Complexes.Count() || !selection().Contains(position(index)))
                ++stale;
    };
    pickBeats({ 3, 6 });
    // The expected events are built before the command, while indices 3 and 6 still name the beats
    // about to be deleted.
    const TViolate first { start(3), end(3), formats::ViolatePause };
    const TViolate second { start(6), end(6), formats::ViolatePause };
    model.RhythmCommand(TRhythmItem::Pause);
    EXPECT_EQ(results().Complexes.Count(), 18);
    // The beats are not neighbours, so each gets a pause over its own extent instead of one pause
    // across everything between them.
    EXPECT_EQ(events().Single, (std::vector<TViolate> { first, second }));
    EXPECT_EQ(fired, (std::vector<int> { 1, 0 }));
    EXPECT_EQ(selection().GetIntervalCount(), 0);
    EXPECT_EQ(stale, 0);
}

TEST_F(EcgEditTest, SelectionCommandsAtThePopupPoint)
{
    model.State.PopupSample = position(4);
    model.StartSelection();
    ASSERT_EQ(selection().GetIntervalCount(), 1);
    // A started selection first runs to the last sample of the recording, 15000 - 1, until
    // EndSelection moves its upper bound.
    EXPECT_EQ(selection().GetInterval(0)->Upper(), 250 * 60 - 1);
    EXPECT_EQ(currentIndex, 0);
    model.State.PopupSample = position(9);
    model.EndSelection();
    // The bounds are the clicked samples themselves and are not widened to the extents of the
    // beats there.
    EXPECT_EQ(selection().GetInterval(0)->Lower(), position(4));
    EXPECT_EQ(selection().GetInterval(0)->Upper(), position(9));
    model.ClearSelection();
    EXPECT_EQ(selection().GetIntervalCount(), 0);

    // "Выделить комплекс" toggles the complex at the popup point.
    model.State.PopupSample = position(7) + 30;
    model.SelectComplex();
    EXPECT_EQ(selection().Complexes, (std::vector<std::int32_t> { 7 }));
    EXPECT_EQ(currentIndex, 0);
    EXPECT_TRUE(model.EcgMenuRules().SelComp.Checked);
    model.SelectComplex();
    EXPECT_TRUE(selection().Complexes.empty());
}

TEST_F(EcgEditTest, TheQuickMenuIsOpenedForTheHeaderInsertionOrRetyping)
{
    // The first argument stands for the header and the second for the strip. Tag tells what the
    // menu was opened for: 0 nothing, 1 the header beat, 2 insertion, 3 retyping.
    EXPECT_EQ(model.QuickMenuRules(false, true).Tag, 0) << "nothing under the pointer";

    model.State.HeaderFocused = true;
    model.State.HeaderIndex = 2;
    TQuickMenuState menu = model.QuickMenuRules(true, false);
    EXPECT_EQ(menu.Tag, 1);
    EXPECT_EQ(menu.Title, "Тип комплекса");
    // The header beat is N, so its own type is left out.
    EXPECT_EQ(menu.Visible, (std::array<bool, 5> { false, true, true, true, true }));
    EXPECT_TRUE(menu.DelVisible);

    model.State.HeaderFocused = false;
    model.State.HoverSample = position(3) + 125;
    model.State.Highlighted = true;
    model.State.Candidate = true;
    menu = model.QuickMenuRules(false, true);
    EXPECT_EQ(menu.Tag, 2);
    EXPECT_EQ(menu.Title, "Вставить комплекс");
    // With insertion there is no beat yet that could be deleted.
    EXPECT_FALSE(menu.DelVisible);

    pickBeats({ 5, 8 });
    // The sample still lies in the gap, but without a highlight the selected beats are the target.
    // For several beats all five types are offered.
    model.State.Highlighted = false;
    menu = model.QuickMenuRules(false, true);
    EXPECT_EQ(menu.Tag, 3);
    EXPECT_EQ(menu.Title, "Тип комплексов");
    EXPECT_EQ(menu.DelCaption, "Удалить комплексы...");
    EXPECT_EQ(menu.Visible, (std::array<bool, 5> { true, true, true, true, true }));
}

// With the setting on the keys are taken even when they do nothing; with it off they pass.
TEST_F(EcgEditTest, HotKeysFollowTheSetting)
{
    struct Case
    {
        bool on;
        int key;
        bool consumed;
        char classAfter;
    };
    // The cases run in order on the same beat: V is replaced by U, and the unknown key X is passed
    // on and leaves that U in place.
    const Case cases[] = {
        { false, Qt::Key_V, false, 'N' },
        { false, Qt::Key_Delete, false, 'N' },
        { true, Qt::Key_V, true, 'V' },
        { true, Qt::Key_U, true, 'U' },
        { true, Qt::Key_X, false, 'U' },
    };
    pointAt(4);
    for (const Case& c : cases) {
        settings.EcgHotKeys = c.on;
        EXPECT_EQ(model.HotKey(c.key, false, true), c.consumed) << c.on << " " << c.key;
        EXPECT_EQ(beat(4).Class, c.classAfter);
    }
    settings.EcgHotKeys = true;
    model.State.Highlighted = false;
    // Moves the pointer into the gap after beat 4, where there is nothing to retype or delete.
    model.State.HoverSample = position(4) + 125;
    EXPECT_TRUE(model.HotKey(Qt::Key_N, false, true)) << "consumed though nothing could be done";
    EXPECT_TRUE(model.HotKey(Qt::Key_Delete, false, true));
    EXPECT_EQ(results().Complexes.Count(), 20);

    model.State.HeaderFocused = true;
    model.State.HeaderIndex = 6;
    model.State.HeaderSample = position(6);
    // With the header flag set the key acts on header beat 6, although the strip's pointer is
    // still elsewhere.
    EXPECT_TRUE(model.HotKey(Qt::Key_P, true, false));
    EXPECT_EQ(beat(6).Class, 'P');
    EXPECT_TRUE(model.HotKey(Qt::Key_Delete, true, false));
    // The deletion removes the one beat focused in the header, 20 to 19.
    EXPECT_EQ(results().Complexes.Count(), 19);
}

} // namespace
