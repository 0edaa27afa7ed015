#include "render/strip/ecgview.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/paint/colormath.h"
#include "render/strip/striptestkit.h"

namespace {

using render::TEcgView;
using render::TScreenInfo;

TEST(EcgViewGeometryTest, PixelsPerCentimetreFromTheScreen)
{
    struct Case
    {
        int width, height, diagonal;
        bool strict;
        int x, y;
    };
    const Case cases[] = {
        { 1920, 1080, 42, false, 50, 50 }, // 52.45 both ways, truncated to 52, rounded to 50
        { 1920, 1080, 42, true, 52, 52 },
        { 1280, 1024, 42, false, 40, 40 }, // 39.03, truncated to 39, rounded to 40
        { 1280, 1024, 42, true, 39, 39 },
        { 1920, 1080, 0, false, 0, 0 },
        { 0, 1080, 42, false, 0, 0 },
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        render::ScreenPixelsPerCm(c.diagonal, TScreenInfo { c.width, c.height, c.strict }, x, y);
        EXPECT_EQ(x, c.x) << c.width << "x" << c.height << " strict " << c.strict;
        EXPECT_EQ(y, c.y) << c.width << "x" << c.height << " strict " << c.strict;
    }
    TEcgView view(TScreenInfo { 1280, 1024, false });
    EXPECT_EQ(view.ScreenDiagonal, 42);
    EXPECT_EQ(view.PixelsPerCmX, 40);
    EXPECT_EQ(view.PixelsPerCmY, 40);
}

TEST(EcgViewGeometryTest, MillimetrePaperForcesATenMillimetreStep)
{
    TEcgView view;
    view.SetGridStep(5);
    EXPECT_DOUBLE_EQ(view.CellHeight, 25.0);
    view.SetGridType(2);
    EXPECT_EQ(view.GridStep, 10);
    view.SetGridStep(5);
    EXPECT_EQ(view.GridStep, 10);
    EXPECT_DOUBLE_EQ(view.CellWidth, 50.0);
    view.SetGridType(1);
    view.SetGridStep(5);
    EXPECT_EQ(view.GridStep, 5);
}

class EcgViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.SetGridStep(5); // cells of 25 pixels at 50 pixels per cm
        view.SetSize(720, 400);
        view.SetStudy(study.View());
        view.SetShowPacer(false); // after the study: without a signal every channel shows
        view.SetPosition(5000);
        view.OnRepaint = [this](TEcgView&) { ++repaints; };
    }

    striptest::Study study;
    TEcgView view { TScreenInfo {} };
    int repaints = 0;
};

TEST_F(EcgViewTest, ZeroLinesOfTheVisibleChannels)
{
    struct Case
    {
        bool lead1, lead2, lead3, pacer;
        std::array<int, 4> baselines;
        int pitch;
    };
    // Height 400, cells of 25: half a cell (12) below each slot; the pitch a multiple of the cell.
    const Case cases[] = {
        { true, true, true, true, { 62, 162, 262, 362 }, 100 }, // 1.5 and 0.5 pitches about the centre
        { true, true, true, false, { 87, 212, 337, 0 }, 125 },
        { true, false, true, false, { 112, 0, 312, 0 }, 200 },
        { false, true, false, false, { 0, 212, 0, 0 }, INT_MAX },
    };
    for (const Case& c : cases) {
        view.SetShowLead1(c.lead1);
        view.SetShowLead2(c.lead2);
        view.SetShowLead3(c.lead3);
        view.SetShowPacer(c.pacer);
        EXPECT_EQ(view.Baselines, c.baselines) << c.lead1 << c.lead2 << c.lead3 << c.pacer;
        EXPECT_EQ(view.RowPitch, c.pitch);
    }
    view.SetDisclosure(true);
    EXPECT_EQ(view.Baselines, (std::array<int, 4> { 200, 200, 200, 200 }));
    EXPECT_EQ(view.RowPitch, 50); // amplitude 10 x 25 x 0.2
}

TEST_F(EcgViewTest, SampleValueAndPixelConversions)
{
    // 12-bit signal: 4000 units per 10 mV, zero 2047; 50 mm/s at 50 pixels per cm is 1 px a sample.
    EXPECT_EQ(view.AdcScale, 4000);
    EXPECT_EQ(view.AdcZero, 2047);
    struct SampleCase
    {
        int speed;
        std::int32_t sample;
        int x;
    };
    // Both directions where they meet; at 25 mm/s a pixel holds two samples (truncated one way,
    // rounded half up the other).
    const SampleCase samples[] = {
        { 500, 5000, 360 },
        { 500, 5250, 610 },
        { 500, 4999, 359 },
        { 250, 5002, 361 },
        { 125, 4200, 160 },
    };
    for (const SampleCase& c : samples) {
        view.SetSpeed(c.speed);
        EXPECT_EQ(view.SampleToX(c.sample), c.x) << c.speed << " " << c.sample;
        EXPECT_EQ(view.XToSample(c.x), c.sample) << c.speed << " " << c.x;
    }
    view.SetSpeed(250);
    EXPECT_EQ(view.SampleToX(5001), 360);
    EXPECT_EQ(view.SampleToX(4999), 359);
    EXPECT_EQ(view.XToSample(360), 5000);
    view.SetSpeed(500);
    struct ValueCase
    {
        std::int32_t value;
        int base, y;
    };
    const ValueCase values[] = {
        { 2047, 212, 212 }, // the zero value lies on the zero line
        { 2447, 212, 262 }, // a larger value lies below it: 1 mV is 10 mm
        { 1647, 212, 162 },
    };
    for (const ValueCase& c : values) {
        EXPECT_EQ(view.ValueToY(c.value, c.base), c.y) << c.value;
        EXPECT_EQ(view.YToValue(c.y, c.base), c.value) << c.y;
    }
    EXPECT_EQ(view.LeadValueToY(2447, 1), view.Baselines[1] + 50);
    EXPECT_EQ(view.LeadValueToY(2447, 3), 0);
    EXPECT_EQ(view.LeadYToValue(100, -1), 0);
}

TEST_F(EcgViewTest, DisclosureRowsFoldTheSignal)
{
    view.SetDisclosure(true); // zero line 200, rows 50 apart, 720 samples a row
    int x = 0, row = 0;
    view.SampleToPointFolded(5000 + 720, x, row);
    EXPECT_EQ(x, 360);
    EXPECT_EQ(row, 250);
    view.SampleToPointFolded(5000 - 720 - 10, x, row);
    EXPECT_EQ(x, 350);
    EXPECT_EQ(row, 150);
    EXPECT_EQ(view.PointToSampleFolded(360, 250), 5720);
    EXPECT_EQ(view.PointToSampleFolded(350, 150), 5000 - 730);
    EXPECT_EQ(view.PointToSampleFolded(360, 210), 5000);

    // The backward pass stops one row above the picture, the forward pass one row below it.
    view.Refresh();
    EXPECT_NEAR(view.FirstVisible, 5000 - 360 - 4 * 720, 3);
    EXPECT_NEAR(view.LastVisible, 5000 + 360 + 5 * 720, 3);
}

TEST_F(EcgViewTest, PositionRedrawsOnlyOnChangeAndStaysInTheSignal)
{
    view.SetPosition(5000);
    EXPECT_EQ(repaints, 0);
    view.SetPosition(5001);
    EXPECT_EQ(repaints, 1);
    view.SetPosition(-50);
    EXPECT_EQ(view.Position, 0);
    view.SetPosition(100000000);
    EXPECT_EQ(view.Position, study.Source.SampleCount - 1);
}

TEST_F(EcgViewTest, CaliperIsDrawnGrabbedAndMoved)
{
    view.SetShowLead3(true); // leads at 87, 212, 337
    view.Tools().CancelTracking(3);
    view.Tools().MouseDown(300, 212);
    EXPECT_EQ(view.Tools().CaliperLead, 1); // the nearest zero line
    EXPECT_EQ(view.Tools().CaliperStart, (render::TCaliperPoint { 4940, 2047 }));
    EXPECT_FALSE(view.Tools().CaliperShown);
    view.Tools().MouseMove(400, 262);
    EXPECT_TRUE(view.Tools().CaliperShown && view.Tools().CaliperDragging);
    view.Tools().MouseUp();
    EXPECT_TRUE(view.Tools().CaliperFixed);
    EXPECT_FALSE(view.Tools().CaliperDragging);
    EXPECT_EQ(view.Tools().CaliperEnd, (render::TCaliperPoint { 5040, 2447 }));
    EXPECT_DOUBLE_EQ(view.Tools().CaliperAmplitude, 1.0);
    EXPECT_DOUBLE_EQ(view.Tools().CaliperDuration, 400.0);

    // Where the vertical and horizontal edges through the first point are equally near, the
    // vertical edge wins; only a strictly nearer candidate replaces it.
    EXPECT_EQ(view.Tools().CaliperHitTest(301, 213), 1);
    EXPECT_EQ(view.Tools().CaliperHitTest(350, 263), 4);
    EXPECT_EQ(view.Tools().CursorAt(350, 263), 1);
    EXPECT_EQ(view.Tools().CaliperHitTest(398, 240), 3);
    EXPECT_EQ(view.Tools().CursorAt(398, 240), 2);
    EXPECT_EQ(view.Tools().CaliperHitTest(350, 100), 0);

    // Inside the label box (right of the second point): the whole caliper moves.
    const QRect box = view.Tools().CaliperLabelRect();
    EXPECT_EQ(box.left(), 404);
    EXPECT_EQ(view.Tools().CaliperHitTest(410, 262), 5);
    EXPECT_EQ(view.Tools().CursorAt(410, 262), 3);
    view.Tools().MouseDown(410, 262);
    view.Tools().MouseMove(460, 287);
    view.Tools().MouseUp();
    EXPECT_EQ(view.Tools().CaliperStart, (render::TCaliperPoint { 4990, 2247 }));
    EXPECT_EQ(view.Tools().CaliperEnd, (render::TCaliperPoint { 5090, 2647 }));
    EXPECT_DOUBLE_EQ(view.Tools().CaliperAmplitude, 1.0);
    EXPECT_DOUBLE_EQ(view.Tools().CaliperDuration, 400.0);

    // Dragging the second point's vertical edge changes the duration only.
    view.Tools().MouseDown(450, 260);
    EXPECT_EQ(view.Tools().CaliperHit, 3);
    view.Tools().MouseMove(500, 260);
    view.Tools().MouseUp();
    EXPECT_EQ(view.Tools().CaliperEnd.Sample, 5140);
    EXPECT_DOUBLE_EQ(view.Tools().CaliperDuration, 600.0);

    // Leaving the tool stops a drag; switching the disclosure view drops the caliper.
    view.Tools().CancelTracking(0);
    EXPECT_EQ(view.Tools().ToolMode, 0);
    view.SetDisclosure(true);
    EXPECT_FALSE(view.Tools().CaliperShown || view.Tools().CaliperFixed);
}

TEST_F(EcgViewTest, FixedMeterKeepsTheCaliperOnTheScreen)
{
    view.Tools().CancelTracking(3);
    view.Tools().MouseDown(300, 212);
    view.Tools().MouseMove(400, 262);
    view.Tools().MouseUp();
    int a[4], b[4];
    view.Tools().GetCaliperPoints(a[0], a[1], a[2], a[3]);

    view.Tools().FixMetter = true;
    view.SetPosition(5100);
    view.Tools().GetCaliperPoints(b[0], b[1], b[2], b[3]);
    EXPECT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4));
    EXPECT_EQ(view.Tools().CaliperStart.Sample, 5040);
    EXPECT_EQ(view.Tools().CaliperAnchor, view.Tools().CaliperStart);

    view.Tools().FixMetter = false;
    view.SetPosition(5200);
    view.Tools().GetCaliperPoints(b[0], b[1], b[2], b[3]);
    EXPECT_EQ(b[0], a[0] - 100);
    EXPECT_EQ(b[2], a[2] - 100);
    EXPECT_EQ(b[1], a[1]);
}

TEST_F(EcgViewTest, ZoomRectangleRules)
{
    view.Tools().CancelTracking(4);
    // A quarter of the width and half the height zooms by 2 about the rectangle's centre.
    view.Tools().MouseDown(100, 100);
    view.Tools().MouseMove(200, 250);
    view.Tools().MouseMove(280, 300);
    view.Tools().MouseUp();
    EXPECT_TRUE(view.Zoomed);
    EXPECT_DOUBLE_EQ(view.Zoom, 2.0);
    EXPECT_EQ(view.ZoomOffsetX, -170);
    EXPECT_EQ(view.ZoomOffsetY, 0);
    EXPECT_DOUBLE_EQ(view.CellWidth, 50.0); // the grid follows the zoom
    EXPECT_EQ(view.SampleToX(5000), 700);
    EXPECT_EQ(view.XToSample(700), 5000);

    // A second rectangle while zoomed returns to zoom 1.
    view.Tools().MouseDown(10, 10);
    view.Tools().MouseMove(300, 300);
    view.Tools().MouseUp();
    EXPECT_FALSE(view.Zoomed);
    EXPECT_DOUBLE_EQ(view.Zoom, 1.0);
    EXPECT_EQ(view.ZoomOffsetX, 0);

    // A rectangle 1 pixel high resets instead of zooming.
    view.Tools().MouseDown(100, 100);
    view.Tools().MouseMove(280, 101);
    view.Tools().MouseUp();
    EXPECT_FALSE(view.Zoomed);
    EXPECT_DOUBLE_EQ(view.Zoom, 1.0);

    // The rubber band is an exclusive-or: cancelling it leaves the picture as it was.
    view.Refresh();
    const QImage before = view.Buffer.copy();
    view.Tools().MouseDown(50, 60);
    view.Tools().MouseMove(250, 200);
    EXPECT_NE(view.Buffer, before);
    view.Tools().CancelTracking(0);
    EXPECT_EQ(view.Buffer, before);

    view.Tools().CancelTracking(4);
    view.Tools().MouseDown(100, 100);
    view.Tools().MouseMove(280, 300);
    view.Tools().MouseUp();
    ASSERT_TRUE(view.Zoomed);
    view.Tools().ResetZoom();
    EXPECT_FALSE(view.Zoomed);
    EXPECT_EQ(view.Tools().ToolMode, 0);
    EXPECT_DOUBLE_EQ(view.CellWidth, 25.0);
}

TEST_F(EcgViewTest, SelectionDragScrollsPastTheEdges)
{
    view.Tools().MouseDown(300, 200);
    EXPECT_EQ(view.Tools().ToolMode, 1);
    view.Tools().MouseMove(500, 200);
    view.Tools().MouseUp();
    EXPECT_EQ(view.Tools().ToolMode, 0);
    ASSERT_EQ(study.Selector->Intervals.size(), 1u);
    EXPECT_EQ(study.Selector->Intervals[0].Lower(), 4940);
    EXPECT_EQ(study.Selector->Intervals[0].Upper(), 5140);

    // Past the left edge the strip scrolls left and the selection grows.
    view.Tools().MouseDown(300, 200);
    EXPECT_TRUE(study.Selector->Intervals.empty());
    view.Tools().MouseMove(1, 200);
    EXPECT_EQ(view.Position, 4998);
    EXPECT_EQ(study.Selector->Intervals[0].Lower(), 4641);
    view.Tools().MouseMove(1, 200);
    EXPECT_EQ(view.Position, 4996);
    EXPECT_LT(study.Selector->Intervals[0].Lower(), 4641);
    view.Tools().MouseUp();

    // The disclosure view does not scroll.
    view.SetDisclosure(true);
    view.Tools().MouseDown(300, 200);
    view.Tools().MouseMove(1, 200);
    view.Tools().MouseUp();
    EXPECT_EQ(view.Position, 4996);
}

TEST_F(EcgViewTest, PanMovesTheGrabbedSampleWithThePointer)
{
    view.Tools().CancelTracking(2);
    view.Tools().MouseDown(300, 200);
    EXPECT_EQ(view.Tools().PanSample, 4940);
    view.Tools().MouseMove(400, 200);
    EXPECT_EQ(view.Position, 4900);
    EXPECT_EQ(view.SampleToX(4940), 400);
    view.Tools().MouseUp();
    EXPECT_EQ(view.Tools().ToolMode, 2);
}

TEST_F(EcgViewTest, PaintsEveryPictureWithoutReadingOutsideTheSignal)
{
    // An RR of 0 inside the strip, in both label forms; strips at both ends of the signal; both
    // views with every mark switched on; a signal without the lead the view asks for.
    TComplex* beat = study.Results->Complexes[10];
    beat->Rr = 0;
    view.SetShowPQRST(true);
    for (bool perMinute : { false, true }) {
        view.RRAsHrate = perMinute;
        view.SetPosition(beat->Position);
        view.Refresh();
    }
    EXPECT_LE(view.FirstVisible, beat->Position);
    EXPECT_GE(view.LastVisible, beat->Position);
    for (std::int32_t position : { 0, static_cast<std::int32_t>(study.Source.SampleCount - 1) }) {
        for (bool folded : { false, true }) {
            view.SetDisclosure(folded);
            view.SetPosition(position);
            view.Refresh();
            EXPECT_GE(view.FirstVisible, 0);
            EXPECT_LT(view.LastVisible, study.Source.SampleCount);
        }
    }
    view.SetDisclosure(false);
    view.SetActiveLead(7); // the pacemaker channel, which this signal lacks
    view.SetDisclosure(true);
    view.Refresh();

    // Views of no size paint nothing and do not fail.
    view.SetSize(0, 0);
    view.Refresh();
    view.SetSize(720, 1);
    view.Refresh();
}

TEST_F(EcgViewTest, GridLinesAreAnchoredOnTheCentreAndTheSecondLead)
{
    const QColor line = ToQColor(ColorTable().Color(color::Divider));
    const QColor paper = ToQColor(ColorTable().Color(color::Background));
    auto at = [&](int x, int y) { return view.GridBuffer.pixelColor(x, y); };
    view.SetShowPacer(true); // zero lines 62, 162, 262, 362: the grid starts at 162
    view.SetGridType(4); // solid lines every cell of 25 pixels
    EXPECT_EQ(at(100, 162), line);
    EXPECT_EQ(at(100, 137), line);
    EXPECT_EQ(at(100, 187), line);
    EXPECT_EQ(at(100, 150), paper);
    EXPECT_EQ(at(360, 100), line);
    EXPECT_EQ(at(335, 100), line);
    EXPECT_EQ(at(348, 100), paper);
    EXPECT_EQ(at(1, 1), ToQColor(clWindow)); // outside the frame at 3 pixels
    EXPECT_EQ(at(3, 3), line);

    view.SetGridType(1); // dots one millimetre (5 pixels) apart, anchored at the centre
    EXPECT_EQ(at(360, 162), line);
    EXPECT_EQ(at(365, 162), line);
    EXPECT_EQ(at(362, 162), paper);

    view.SetGridType(0);
    for (int x = 10; x < 700; x += 7)
        EXPECT_EQ(at(x, 162), paper) << x;
}

TEST_F(EcgViewTest, BloodPressureBoxAsksForTheMeasurementAtThePosition)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    render::TStripStudy s = study.View();
    s.BpMarkText = [&](std::int32_t sample, std::int32_t rate) {
        asked.emplace_back(sample, rate);
        return std::string();
    };
    view.SetStudy(s);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().first, 5000);
    EXPECT_NEAR(asked.back().second, 70, 5); // the synthetic rhythm's rate
    view.SetDisclosure(true);
    EXPECT_EQ(asked.back().first, 5000);
}

TEST(EcgViewEmptyTest, WithoutASignalOnlyTheGridIsDrawn)
{
    TEcgView view;
    view.SetSize(200, 100);
    view.SetHeaderHeight(16);
    EXPECT_TRUE(view.ShowLead1 && view.ShowLead2 && view.ShowLead3 && view.ShowPacer);
    EXPECT_EQ(view.Buffer, view.GridBuffer);
    view.Tools().CancelTracking(3);
    view.Tools().MouseDown(10, 10);
    view.Tools().MouseMove(50, 50);
    view.Tools().MouseUp();
    view.Tools().CancelTracking(1);
    view.Tools().MouseMove(0, 50);
    EXPECT_EQ(view.Position, 0);
}

} // namespace
