/*
 * Checks the dragging of beat marks in the header and the choice of tool for a modifier key. The
 * mark tests follow one gesture on a hand-built study of three beats: Hover focuses a mark, Press
 * takes hold of it, DragTo moves it between its neighbours and Release writes the new position.
 * The key tests need no window: they run tables of key, mode and button state through ToolKeyDown
 * and ToolKeyUp and compare the returned action.
 */
#include "pages/ecg/ecgheader.h"

#include <gtest/gtest.h>

#include "ecgstudy.h"
#include "widgets/kit/cursors.h"
#include "pages/ecg/ecgtoolkeys.h"
#include "render/strip/ecgview.h"

namespace {

using testsupport::HandStudy;

// Three beats, extents position - 40 .. + 90, in a recording of 15,000 samples.
class EcgHeaderTest : public ::testing::Test
{
protected:
    // Beats are added before Open, and the view is set up last because it needs the opened study,
    // here centred on the middle beat.
    EcgHeaderTest()
    {
        for (const std::int32_t p : { 5000, 5600, 6200 })
            hand.AddBeat(p);
        hand.Open();
        testsupport::SetUpView(view, *hand.Study, 5600);
    }

    std::int32_t position(int index) const { return hand.Study->Results->Complexes[index]->Position; }

    // Focus the mark of a beat right on its R position, so that the grab is 0.
    void grab(int index)
    {
        // Press takes hold of whatever Hover has focused, so the hover comes first.
        marks.Hover(view.SampleToX(position(index)), 16);
        ASSERT_TRUE(marks.Focused);
        ASSERT_EQ(marks.Index, index);
        ASSERT_TRUE(marks.Press());
    }

    HandStudy hand;
    render::TEcgView view;
    // Bound to the study and the view before the constructor body runs, so both are declared above
    // it and Open has to fill the study object that already exists.
    TEcgHeaderMarks marks { *hand.Study, view };
};

TEST_F(EcgHeaderTest, AMarkIsFocusedSixteenPixelsWide)
{
    const int x = view.SampleToX(5600);
    struct Case
    {
        int dx;
        bool focused;
    };
    // The width runs from -8 to +7 inclusive, 16 pixels. The last case is a miss on purpose: the
    // Press after the loop expects nothing in focus.
    for (const Case c :
        { Case { -8, true }, Case { 7, true }, Case { 0, true }, Case { -9, false }, Case { 8, false } }) {
        marks.Hover(x + c.dx, 16);
        EXPECT_EQ(marks.Focused, c.focused) << c.dx;
        if (!c.focused)
            continue;
        EXPECT_EQ(marks.FocusRect, QRect(QPoint(x - 8, 1), QPoint(x + 7, 14)));
        EXPECT_EQ(marks.Sample, 5600);
        // The offset in samples from the mark to the pointer, kept so that a drag moves the mark
        // relative to where it was taken.
        EXPECT_EQ(marks.Grab, view.XToSample(x + c.dx) - 5600);
        EXPECT_EQ(marks.Index, 1);
    }
    EXPECT_FALSE(marks.Press()) << "nothing focused";
}

TEST_F(EcgHeaderTest, ADragKeepsTheExtentBetweenTheNeighbours)
{
    struct Case
    {
        int index;
        std::int32_t lowest, highest;
    };
    // Lowest: the extent starts one sample after the previous extent's end (0 for the first);
    // highest: it ends one sample before the next extent's start (the last sample for the last).
    for (const Case c : { Case { 0, 40, 5469 }, Case { 1, 5131, 6069 }, Case { 2, 5731, 14909 } }) {
        // Worked for beat 1: the previous extent ends at 5090, so 5091 + 40 = 5131 is lowest; the
        // next starts at 6160, so 6159 - 90 = 6069 is highest. For the last beat, 14999 - 90 =
        // 14909.
        grab(c.index);
        marks.DragTo(-100000);
        EXPECT_EQ(marks.Sample, c.lowest) << c.index;
        marks.DragTo(100000);
        EXPECT_EQ(marks.Sample, c.highest) << c.index;
        marks.Release();
        // Release has stored the highest position, so the beat is put back; the next case's limits
        // assume its neighbours are where they began.
        hand.Study->Results->Complexes[c.index]->Position = c.index == 0 ? 5000 : (c.index == 1 ? 5600 : 6200);
    }
}

TEST_F(EcgHeaderTest, AReleaseOnTheStartChangesNothingAndAMoveReplacesTheComplex)
{
    grab(1);
    const int x = view.SampleToX(5600);
    // DragTo reports whether the mark moved, and Release whether the study changed.
    EXPECT_FALSE(marks.DragTo(x));
    EXPECT_FALSE(marks.Release());
    EXPECT_FALSE(marks.Dragging);
    EXPECT_EQ(position(1), 5600);

    grab(1);
    EXPECT_TRUE(marks.DragTo(x + 10));
    const std::int32_t moved = view.XToSample(x + 10);
    EXPECT_EQ(marks.Sample, moved);
    EXPECT_TRUE(marks.Release());
    EXPECT_EQ(position(1), moved);
    // The count shows that the moved beat took the old one's place and was not added beside it.
    EXPECT_EQ(hand.Study->Results->Complexes.Count(), 3);

    // A stale index (the beat list shrank meanwhile) is ignored.
    grab(2);
    marks.DragTo(view.SampleToX(6200) + 5);
    // One past the last of three beats, so Release has to check the index before using it.
    marks.Index = 3;
    EXPECT_FALSE(marks.Release());
}

TEST(EcgToolKeys, ShiftCtrlAndAltStartTheirToolsOnlyFromIdle)
{
    struct Case
    {
        TToolKey key;
        std::uint8_t mode;
        bool left, zoomed;
        bool act;
        std::uint8_t newMode;
        int cursor;
        bool consume;
    };
    const Case cases[] = {
        { TToolKey::Shift, 0, false, false, true, 2, crScroll, false },
        { TToolKey::Ctrl, 0, false, false, true, 3, crMetter, false },
        { TToolKey::Alt, 0, false, false, true, 4, crZoom, true },
        { TToolKey::Alt, 0, false, true, true, 4, crUnzoom, true },
        { TToolKey::Shift, 3, false, false, false, 0, 0, false }, // a tool is active
        { TToolKey::Ctrl, 0, true, false, false, 0, 0, false }, // the left button is held
        { TToolKey::None, 0, false, false, false, 0, 0, false },
    };
    for (const Case& c : cases) {
        const TToolKeyAction action = ToolKeyDown(c.key, c.mode, c.left, c.zoomed);
        EXPECT_EQ(action.Act, c.act) << int(c.key) << " " << int(c.mode);
        // On a press the mode is set exactly when the key acts. Mode and cursor are compared for
        // acting keys alone, as a refused key gives them no meaning.
        EXPECT_EQ(action.SetMode, c.act);
        if (c.act) {
            EXPECT_EQ(action.Mode, c.newMode);
            EXPECT_EQ(action.Cursor, c.cursor);
        }
        EXPECT_EQ(action.Consume, c.consume);
    }
}

TEST(EcgToolKeys, OnlyTheKeyThatStartedAToolEndsIt)
{
    struct Case
    {
        TToolKey key;
        std::uint8_t mode;
        bool ends;
    };
    const Case cases[] = {
        { TToolKey::Ctrl, 3, true }, // releasing Ctrl ends the caliper
        { TToolKey::Shift, 3, false }, // releasing Shift leaves it
        { TToolKey::Shift, 2, true },
        { TToolKey::Alt, 4, true },
        { TToolKey::Alt, 1, false },
    };
    for (const Case& c : cases) {
        const TToolKeyAction action = ToolKeyUp(c.key, c.mode);
        EXPECT_TRUE(action.Act) << "the cursor is nudged after every tool key";
        // Unlike on a press, Act and SetMode differ here: releasing Shift during mode 3 still acts
        // but leaves the mode.
        EXPECT_EQ(action.SetMode, c.ends) << int(c.key) << " " << int(c.mode);
        if (c.ends) {
            EXPECT_EQ(action.Mode, 0);
        }
    }
    EXPECT_FALSE(ToolKeyUp(TToolKey::None, 3).Act);
}

} // namespace
