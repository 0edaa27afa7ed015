#include "pages/ecg/ecgcorrect.h"

#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "ecgstudy.h"
#include "foundation/colortable.h"
#include "pages/ecg/ecgsims.h"
#include "render/small/smallview.h"
#include "study/recognize/beats/selector.h"
#include "support/pagecontextkit.h"

namespace {

using testsupport::HandStudy;

constexpr std::int32_t kCorrectFirst = 500;
constexpr std::int32_t kCorrectStep = 250;

class FakeCompView : public ICompViewWindow
{
public:
    TCompViewRequest Request;
    int Shown = 0;
    int Result = 1;
    std::int32_t Chosen = 0;

    int Execute(const TCompViewRequest& request, std::int32_t& currentIndex, std::int32_t& target,
        const std::function<void()>&) override
    {
        ++Shown;
        Request = request;
        currentIndex = Chosen;
        target = -1;
        return Result;
    }
};

// Twenty beats 250 samples apart (extents position - 40 .. + 90) in a one-minute recording, shown
// in a correction painter of 180 x 96 pixels at 50 mm/s.
class EcgCorrectTest : public ::testing::Test
{
protected:
    EcgCorrectTest()
    {
        for (int i = 0; i < 20; ++i)
            hand.AddBeat(kCorrectFirst + kCorrectStep * i);
        hand.Open();
        view.SetStudy(render::StripStudyOf(*hand.Study));
        view.SetAllLeads(true);
        view.SetSize(180, 96);
        model.View = &view;
        model.PaintWidth = 188;
        model.CompView = &compView;
        model.ComplexesChanged = [this](int quiet) { changed.push_back(quiet); };
        model.MoveTo = [this](std::int32_t sample) { moved.push_back(sample); };
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int kind) {
            messages.push_back(caption + ": " + text + " (" + QString::number(kind) + ")");
            return 6;
        };
    }

    TRecognize& results() { return *hand.Study->Results; }
    TSelector& selection() { return *hand.Study->Selection; }
    const TComplex& beat(int index) { return *results().Complexes[index]; }
    void select(std::initializer_list<int> indexes)
    {
        for (const int i : indexes)
            selection().AddComplex(results().Complexes[i]);
    }
    // Presses marker m, drags it by dx pixels and keeps the button held.
    void drag(int m, int dx)
    {
        const int at = model.MarkerX[static_cast<std::size_t>(m)] + 2;
        model.MouseMove(at);
        ASSERT_EQ(model.DragMarker, m);
        model.MouseDown(at);
        ASSERT_TRUE(model.MarkerDragging);
        model.MouseMove(at + dx);
    }

    HandStudy hand;
    testsupport::PageContextKit kit;
    TColorTable colors;
    render::TSmallView view { &colors };
    int currentIndex = 0;
    TEcgCorrectModel model { *hand.Study, kit.Dialogs, currentIndex };
    FakeCompView compView;
    std::vector<int> changed;
    std::vector<std::int32_t> moved;
    std::vector<QString> messages;
};

TEST_F(EcgCorrectTest, EmptySelectionShowsNothingAndAFullOneTheShownComplex)
{
    currentIndex = 3;
    TCorrectPanelState state = model.UpdateCorrectPanel();
    EXPECT_EQ(state.Label, "0/0");
    EXPECT_FALSE(state.ButtonsEnabled);
    EXPECT_FALSE(state.UpDownEnabled);
    EXPECT_EQ(currentIndex, -1);
    EXPECT_EQ(view.Position, -1);
    EXPECT_EQ(view.Labels[0], "0/0");

    select({ 1, 2, 4 });
    currentIndex = 7;
    state = model.UpdateCorrectPanel();
    EXPECT_EQ(state.Label, "3/3");
    EXPECT_EQ(currentIndex, 2);
    EXPECT_TRUE(state.ButtonsEnabled);
    EXPECT_TRUE(state.UpDownEnabled);
    EXPECT_EQ(state.ClassButton, 0);
    EXPECT_EQ(view.Position, beat(4).Position);
}

// The onset marker is the start of the extent (the P wave here), not the QRS onset; J lies
// 8 samples after the QRS end.
TEST_F(EcgCorrectTest, MarkersStandAtTheExtentStartRJAndTEnd)
{
    TComplex c = beat(0);
    c.POffset = -40;
    c.QrsOnset = -12;
    c.QrsEnd = 15;
    c.TEnd = 90;
    EXPECT_EQ(TEcgCorrectModel::MarkerSamples(c), (std::array<std::int32_t, 4> { c.Position - 40, c.Position,
                                                       c.Position + 23, c.Position + 90 }));
    c.POffset = 0;
    c.TEnd = 0;
    EXPECT_EQ(TEcgCorrectModel::MarkerSamples(c), (std::array<std::int32_t, 4> { c.Position - 12, c.Position,
                                                       c.Position + 23, c.Position + 15 }));
    EXPECT_EQ(TEcgCorrectModel::MarkerHint(2), "Точка J|");
}

// The markers stop at their bounds: the onset one pixel after the previous extent's end, the T
// end of the last complex 160 pixels after R or 9 pixels before the right border.
TEST_F(EcgCorrectTest, DragsStopAtTheirBounds)
{
    select({ 5 });
    model.UpdateCorrectPanel();
    drag(0, -300);
    EXPECT_EQ(model.MarkerX[0], view.SampleToX(formats::ComplexEnd(beat(4))) + 1);
    model.MouseUp();

    selection().Clear();
    select({ 19 });
    currentIndex = 0;
    model.UpdateCorrectPanel();
    model.PaintWidth = 1000;
    drag(3, 600);
    EXPECT_EQ(model.MarkerX[3], model.MarkerX[1] + 160);
    model.MouseUp();
    model.UpdateCorrectPanel();
    model.PaintWidth = 188;
    drag(3, 600);
    EXPECT_EQ(model.MarkerX[3], 188 - 9);
}

// Dragging R of the shown complex by 5 samples moves every selected complex by 5 samples with
// the shown complex's offsets, rebuilds the selection's intervals and fires the change once.
TEST_F(EcgCorrectTest, ReleaseAppliesTheShiftAndOffsetsToEverySelectedComplex)
{
    select({ 3, 8 });
    model.UpdateCorrectPanel();
    const std::int32_t p3 = beat(3).Position;
    const std::int32_t p8 = beat(8).Position;
    const int perSample = view.SampleToX(p3 + 100) - view.SampleToX(p3);
    ASSERT_GT(perSample, 0);
    // Find the pixel step that moves R by 5 samples.
    int dx = 1;
    while (view.XToSample(model.MarkerX[1] + dx) - p3 < 5)
        ++dx;
    ASSERT_EQ(view.XToSample(model.MarkerX[1] + dx) - p3, 5);
    drag(1, dx);
    const TComplex copy = model.DragCopy;
    model.MouseUp();
    EXPECT_EQ(beat(3).Position, p3 + 5);
    EXPECT_EQ(beat(8).Position, p8 + 5);
    for (const int i : { 3, 8 }) {
        EXPECT_EQ(beat(i).POffset, copy.POffset);
        EXPECT_EQ(beat(i).QrsEnd, copy.QrsEnd);
        EXPECT_EQ(beat(i).TEnd, copy.TEnd);
    }
    EXPECT_EQ(selection().Intervals[0].Start, formats::ComplexStart(beat(3)));
    EXPECT_EQ(changed, (std::vector<int> { 0 }));
    EXPECT_FALSE(model.MarkerDragging);
    EXPECT_EQ(model.DragMarker, -1);
}

// A complex with a P wave: its onset marker stands at the P-wave onset; dragging it later
// changes the P-wave offset and raises a QRS onset that would lie before it.
TEST_F(EcgCorrectTest, OnsetDragChangesThePWaveAndRaisesTheQrsOnset)
{
    TComplex c = beat(6);
    c.POffset = -40;
    c.QrsOnset = -30;
    results().ReplaceComplex(6, c);
    select({ 6 });
    model.UpdateCorrectPanel();
    EXPECT_EQ(model.MarkerX[0], view.SampleToX(beat(6).Position - 40));
    int dx = 1;
    while (view.XToSample(model.MarkerX[0] + dx) - beat(6).Position < -20)
        ++dx;
    drag(0, dx);
    const std::int16_t pOffset = model.DragCopy.POffset;
    model.MouseUp();
    EXPECT_GE(pOffset, -20);
    EXPECT_EQ(beat(6).POffset, pOffset);
    EXPECT_EQ(beat(6).QrsOnset, pOffset) << "raised to the new P-wave offset";
}

TEST_F(EcgCorrectTest, StepsStayWithinTheSelectionAndMoveThePosition)
{
    select({ 2, 5 });
    currentIndex = 1;
    model.Step(1);
    EXPECT_EQ(currentIndex, 1) << "the last stays";
    EXPECT_TRUE(moved.empty());
    model.Step(-1);
    EXPECT_EQ(currentIndex, 0);
    EXPECT_EQ(moved, (std::vector<std::int32_t> { beat(2).Position }));
    model.Step(-1);
    EXPECT_EQ(currentIndex, 0);
}

TEST_F(EcgCorrectTest, RetypeKeepsTheSelectionAndDeleteAsksOnlyForMore)
{
    select({ 2, 5 });
    model.Retype('V');
    EXPECT_EQ(beat(2).Class, 'V');
    EXPECT_EQ(beat(5).Class, 'V');
    EXPECT_EQ(selection().Complexes.size(), 2u);
    EXPECT_EQ(changed, (std::vector<int> { 0 }));

    model.Delete();
    EXPECT_EQ(messages, (std::vector<QString> { "Удаление: Удалить все выделенные комплексы? (3)" }));
    EXPECT_EQ(results().Complexes.Count(), 18);
    EXPECT_TRUE(selection().Complexes.empty());

    messages.clear();
    select({ 7 });
    model.Delete();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(results().Complexes.Count(), 17);
}

// "Показать все выделенные..." hands the window the positions of the selection; its choice
// becomes the shown complex and the position.
TEST_F(EcgCorrectTest, ShowAllOpensTheReviewOnThePositions)
{
    select({ 1, 4, 9 });
    currentIndex = 1;
    compView.Chosen = 2;
    model.Position = 1234;
    model.ShowAll();
    ASSERT_EQ(compView.Shown, 1);
    EXPECT_EQ(compView.Request.Positions,
        (std::vector<std::int32_t> { beat(1).Position, beat(4).Position, beat(9).Position }));
    EXPECT_EQ(compView.Request.CurrentIndex, 1);
    EXPECT_EQ(compView.Request.Position, 1234);
    EXPECT_EQ(currentIndex, 2);
    EXPECT_EQ(moved, (std::vector<std::int32_t> { beat(9).Position }));

    const TCorrectMenuState rules = model.MenuRules();
    EXPECT_TRUE(rules.ShowAll && rules.Sims && rules.ClearSel && rules.ClearAll);
    model.ClearShown();
    EXPECT_EQ(selection().Complexes.size(), 2u);
}

} // namespace
