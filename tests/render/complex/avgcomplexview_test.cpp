/*
 * Checks the on-screen view of an averaged complex: its layout, its conversions between pixels and
 * samples, its caliper and its drawn pictures. Tests set the view's fields, call Rebuild,
 * PlaceOrigin or Redraw so that derived values follow, then read the geometry or count pixels of a
 * known colour. The fixture's view is 400 x 400 at 50 pixels a centimetre, which is where the
 * expected numbers come from. The quantum is held by address, so the tests can alter it between
 * redraws.
 */
#include "render/complex/avgcomplexview.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "avgcomplextestkit.h"
#include "tests/render/graph/graphtestkit.h"

namespace {

class QuantViewTest : public avgtest::ScreenViewTest<TQuantView>
{
protected:
    QuantViewTest()
        : ScreenViewTest(400, 400)
    {
    }

    // The copy is independent of the view, so a picture can be kept and compared with one drawn
    // after a change.
    QImage Drawn()
    {
        view.Redraw();
        return view.Picture.copy();
    }
};

TEST_F(QuantViewTest, ScreenDensity)
{
    // The flag selects the exact density: 96 / 2.54 is 37.8, held as 37 whole pixels. Without it
    // the same screen gets the round figure of 40, and a 10 mm grid step is then 40 pixels.
    TQuantView strict(render::TScreenInfo { 1366, 768, true }, &colors);
    EXPECT_EQ(strict.PixelsPerCmX, 37);
    EXPECT_EQ(strict.PixelsPerCmY, 37);
    TQuantView rounded(render::TScreenInfo { 1366, 768, false }, &colors);
    EXPECT_EQ(rounded.PixelsPerCmX, 40);
    EXPECT_EQ(rounded.PixelsPerCmY, 40);
    EXPECT_DOUBLE_EQ(rounded.GridStepX, 40.0);
}

TEST_F(QuantViewTest, LeadPlacement)
{
    // 50 pixels a cm, 10 mm grid: s = 50.
    struct Case
    {
        int leads;
        // Entries beyond the number of leads are fillers and are not compared.
        std::array<int, 3> baselines;
        int spacing;
    };
    // Each layout is centred on y = 228: one lead sits there, two stand 100 pixels either side,
    // and three add the middle one. A single lead has no neighbour, so its spacing is INT_MAX.
    const Case cases[] = {
        { 1, { 228, 0, 0 }, INT_MAX },
        { 2, { 128, 328, 0 }, 200 },
        { 3, { 128, 228, 328 }, 100 },
    };
    for (const Case& c : cases) {
        view.LeadCount = c.leads;
        // Baselines and LeadSpacing are derived values, brought up to date here after LeadCount
        // changes.
        view.Rebuild();
        for (int i = 0; i < c.leads; ++i)
            EXPECT_EQ(view.Baselines[static_cast<size_t>(i)], c.baselines[static_cast<size_t>(i)])
                << c.leads << " leads, lead " << i;
        EXPECT_EQ(view.LeadSpacing, c.spacing);
    }
}

TEST_F(QuantViewTest, GridStepAndAdcScale)
{
    // Grid type 2 keeps its 10 mm step whatever is asked for, while type 1 accepts 5 mm, which is
    // 25 pixels at this density. The type is therefore set before the step.
    view.SetGridType(2);
    view.SetGridStep(5);
    EXPECT_EQ(view.GridStep, 10);
    view.SetGridType(1);
    view.SetGridStep(5);
    EXPECT_EQ(view.GridStep, 5);
    EXPECT_DOUBLE_EQ(view.GridStepY, 25.0);
    EXPECT_TRUE(view.NeedsGrid);
    // The scale doubles with each bit: from 1000 units at 10 bits it goes to 4000 at 12 and 250 at
    // 8.
    view.AdcBits = 12;
    view.Rebuild();
    EXPECT_DOUBLE_EQ(view.AdcScale, 4000);
    view.AdcBits = 8;
    view.Rebuild();
    EXPECT_DOUBLE_EQ(view.AdcScale, 250);
}

TEST_F(QuantViewTest, Conversions)
{
    view.Redraw();
    EXPECT_EQ(view.OriginX, 200); // speed 500: the middle
    // 50 mm/s at 50 pixels a cm: 1 pixel a sample.
    EXPECT_EQ(view.Geometry().SampleToX(50, 40), 210);
    EXPECT_EQ(view.Geometry().XToSample(210, 40), 50);
    // 10 mm/mV at 50 pixels a cm, 1000 units per 10 mV: 100 units (1 mV) are 50 pixels, downward.
    EXPECT_EQ(view.Geometry().ValueToY(100, 200), 250);
    // Values grow downward as y does, so 50 pixels above the baseline read as -100 units, or 1 mV
    // up.
    EXPECT_EQ(view.Geometry().YToValue(150, 200), -100);
    int distance = 0;
    int lead = -1;
    ASSERT_TRUE(view.Geometry().LeadAtY(218, distance, lead));
    EXPECT_EQ(lead, 1);
    EXPECT_EQ(distance, 20); // 10 pixels above: 0.2 mV
    view.Speed = 1000;
    // Recomputes the origin for the new speed; at double speed it moves from the middle, 200, to
    // 120.
    view.PlaceOrigin();
    EXPECT_EQ(view.OriginX, 120);
}

TEST_F(QuantViewTest, NullAndEmptyQuantum)
{
    // With no quantum set, the view shows nothing beyond its grid. A quantum with no samples is a
    // different case: text and pulses appear, but no curve.
    const QImage grid = Drawn();
    EXPECT_TRUE(graphtest::SameImage(grid, view.GridPicture));

    TQuantPicture empty {};
    view.Quantum = &empty;
    view.QuantumColor = RgbColor(255, 0, 0);
    const QImage none = Drawn();
    EXPECT_FALSE(graphtest::SameImage(none, grid)); // "no quantum" and the pulses
    EXPECT_EQ(graphtest::CountColor(none, QColor(255, 0, 0)), 0);

    TQuantPicture beat = avgtest::Beat(1.0);
    view.Quantum = &beat;
    EXPECT_GT(graphtest::CountColor(Drawn(), QColor(255, 0, 0)), 100);

    // A count beyond the picture's slots is held at 512: nothing is read past the record.
    beat.Count = 100000;
    // Nothing is compared here; the drawing only has to complete.
    Drawn();
}

TEST_F(QuantViewTest, CalibrationPulseWithOneLead)
{
    TQuantPicture beat = avgtest::Beat(1.0);
    view.Quantum = &beat;
    view.LeadCount = 1;
    view.Rebuild();
    const QImage picture = Drawn();
    const int top = view.Baselines[0] - 50; // 1 mV
    // A third of a centimetre in whole pixels is 16, plus 3 gives 19. The pixel tested is at x =
    // 23, y = 178, on the top of the pulse.
    const int x1 = 50 / 3 + 3;
    EXPECT_EQ(picture.pixelColor(x1 + 4, top), QColor(0, 0, 0));
}

TEST_F(QuantViewTest, MarksOutsideTheQuantumAreLeftOut)
{
    TQuantPicture beat = avgtest::Beat(1.0);
    view.Quantum = &beat;
    const QImage bare = Drawn();
    view.AddMark(-1, "Q", -1);
    // Valid marks run from 0 to Count - 1, so with 150 samples both -1 and 150 are just outside.
    view.AddMark(beat.Count, "T", 1);
    EXPECT_TRUE(graphtest::SameImage(Drawn(), bare));
    view.AddMark(40, "R", 0);
    EXPECT_FALSE(graphtest::SameImage(Drawn(), bare));
    view.ClearMarks();
    EXPECT_TRUE(graphtest::SameImage(Drawn(), bare));
}

TEST_F(QuantViewTest, CaliperDragAndMove)
{
    view.Redraw();
    view.SetCaliperMode(3);
    view.MouseDown(200, 228); // lead 1's baseline, origin
    view.MouseMove(250, 178); // 50 samples later, 1 mV up
    EXPECT_TRUE(view.CaliperShown);
    EXPECT_TRUE(view.CaliperUnder);
    view.MouseUp();
    EXPECT_TRUE(view.CaliperDone);
    EXPECT_EQ(view.CaliperLead, 1);
    // Points are kept as samples from the origin and units from the lead's baseline, not as
    // pixels. Fifty samples at 4 ms are 200 ms, and 100 units are 1 mV.
    EXPECT_EQ(view.CaliperFirst, (TQuantPoint { 0, 0 }));
    EXPECT_EQ(view.CaliperSecond, (TQuantPoint { 50, -100 }));
    EXPECT_DOUBLE_EQ(view.CaliperAmplitude, 1.0);
    EXPECT_DOUBLE_EQ(view.CaliperDuration, 200.0);

    // Grab the label box and drag it: both points move, the readings stay.
    const QRect box = view.CaliperLabelBox(200, 250, 178);
    EXPECT_EQ(box.left(), 254);
    const int gx = box.left() + 5;
    const int gy = box.top() + 5;
    EXPECT_EQ(view.CaliperHitTest(gx, gy), 5);
    EXPECT_EQ(view.CursorAt(gx, gy), 3);
    view.MouseDown(gx, gy);
    view.MouseMove(gx - 20, gy + 10);
    view.MouseUp();
    // Twenty pixels left are 20 samples, and 10 pixels down are 20 units, added to both points
    // alike.
    EXPECT_EQ(view.CaliperFirst, (TQuantPoint { -20, 20 }));
    EXPECT_EQ(view.CaliperSecond, (TQuantPoint { 30, -80 }));
    EXPECT_DOUBLE_EQ(view.CaliperAmplitude, 1.0);
    EXPECT_DOUBLE_EQ(view.CaliperDuration, 200.0);

    // Edges: x1 vertical edge, y2 horizontal edge.
    EXPECT_EQ(view.CaliperHitTest(181, 200), 1);
    EXPECT_EQ(view.CursorAt(181, 200), 2);
    // After the drag the box spans x 180 to 230 and y 188 to 238, so each point tried is one pixel
    // off its edge.
    EXPECT_EQ(view.CaliperHitTest(200, 189), 4);
    EXPECT_EQ(view.CursorAt(200, 189), 1);
    EXPECT_EQ(view.CaliperHitTest(100, 100), 0);

    view.SetCaliperMode(0);
    view.MouseDown(10, 10); // not in caliper mode: nothing
    EXPECT_EQ(view.CaliperFirst, (TQuantPoint { -20, 20 }));
    // Leaving caliper mode keeps the measured points; the reset is what hides the caliper.
    view.ResetCaliper();
    EXPECT_FALSE(view.CaliperShown);
}

TEST_F(QuantViewTest, CaliperDrawnRightToLeftLabelsToTheLeft)
{
    // The second point lies left of the first, so the label goes beyond it on the outer side,
    // clear of the box.
    const QRect box = view.CaliperLabelBox(250, 200, 178);
    EXPECT_LT(box.left() + box.width(), 200);
}

TEST_F(QuantViewTest, PictureOfAnAveragedComplex)
{
    view.Study = graphtest::StudyAt(9, 0, 3600 * 24);
    view.SetSize(560, 420);
    TQuantPicture beat = avgtest::Beat(1.0);
    view.Quantum = &beat;
    // 754 seconds are 12 min 34 s, so the quantum lies 5:12:34 into the recording.
    view.QuantumPosition = kSamplesPerSecond * 3600 * 5 + kSamplesPerSecond * 754;
    view.QuantumColor = RgbColor(0, 0, 160);
    view.AddMark(34, "Q", -1);
    view.AddMark(40, "R", 0);
    view.AddMark(48, "J", -1);
    view.AddMark(93, "Tm", 1);
    view.AddMark(118, "T", -1);
    view.SetCaliperMode(3);
    // Brings the geometry up to date for the new size before pixel positions are taken from it for
    // the mouse.
    view.Redraw();
    view.MouseDown(view.Geometry().SampleToX(48, 40), view.Baselines[0]);
    view.MouseMove(view.Geometry().SampleToX(118, 40), view.Baselines[0] - 20);
    view.MouseUp();
    // The caliper was placed after the last redraw, so the picture is drawn again before it is
    // saved and checked.
    view.Redraw();
    graphtest::SavePicture(view.Picture, "avgcomplex_marks_caliper");
    // The R peaks of the first two leads at the origin in the quantum's colour, and the caliper's
    // upper edge from J to T at the height it was dragged to.
    const render::TQuantGeometry g = view.Geometry();
    const QColor quantum(0, 0, 160);
    const int rx = g.SampleToX(beat.Origin, beat.Origin);
    for (int lead = 0; lead < 2; ++lead) {
        const int ry = g.ValueToY(beat.Samples[lead][beat.Origin], view.Baselines[static_cast<size_t>(lead)]);
        EXPECT_GT(graphtest::CountColor(view.Picture, quantum, QRect(rx - 1, ry - 1, 3, 3)), 0) << lead;
    }
    const int j = g.SampleToX(48, beat.Origin);
    const int t = g.SampleToX(118, beat.Origin);
    ASSERT_GT(t - j, 50);
    // J and T are 70 samples and so 70 pixels apart. More than 52 of the 69 pixels between them
    // must be black, which leaves room for whatever crosses the edge.
    EXPECT_GT(graphtest::CountColor(view.Picture, QColor(0, 0, 0), QRect(j + 1, view.Baselines[0] - 20, t - j - 1, 1)),
        (t - j) * 3 / 4);
    // Pixels of the neighbours' purple, blended towards the background.
    const auto purple = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Blending purple with white keeps red equal to blue and above green. Greys and
                // black fail the green test, and the quantum's own blue fails the equality.
                n += c.red() == c.blue() && c.green() < c.red() - 20 ? 1 : 0;
            }
        return n;
    };
    // Zero before any neighbour is added, so the purple counted later comes from the neighbours.
    EXPECT_EQ(purple(view.Picture), 0);

    std::vector<TQuantPicture> neighbours;
    // Six neighbours, scaled from 0.85 to 1.15 of the beat; shift 0 is left out because that place
    // is the quantum's own.
    for (int shift = -3; shift <= 3; ++shift)
        if (shift != 0)
            view.AddImage(avgtest::Beat(1.0 + 0.05 * shift), RgbColor(120, 0, 120), shift);
    view.ShowImages = true;
    view.SetGridType(2);
    view.ResetCaliper();
    view.Redraw();
    graphtest::SavePicture(view.Picture, "avgcomplex_3d_paper");
    // The six neighbours behind the quantum, which still shows its R peak.
    EXPECT_GT(purple(view.Picture), 300);
    const int ry = g.ValueToY(beat.Samples[0][beat.Origin], view.Baselines[0]);
    EXPECT_GT(graphtest::CountColor(view.Picture, quantum, QRect(rx - 1, ry - 1, 3, 3)), 0);
}

} // namespace

namespace {

// Holds no expectations: it passes when every call returns. Extreme samples, origins, counts,
// scales, grid types and sizes are put through drawing, and extreme positions through the mouse.
TEST_F(QuantViewTest, UntrustedQuantumAndSettingsPaintSafely)
{
    TQuantPicture wild = avgtest::Beat(1.0);
    for (int lead = 0; lead < 3; ++lead)
        for (int i = 0; i < TQuantPicture::Slots; ++i)
            wild.Samples[lead][i] = i % 2 == 0 ? INT16_MAX : INT16_MIN;
    view.Quantum = &wild;
    view.AddImage(wild, RgbColor(9, 9, 9), INT_MAX);
    view.AddImage(wild, RgbColor(9, 9, 9), INT_MIN);
    view.AddMark(0, "Q", -1);
    view.AddMark(511, "T", 0);
    view.ShowImages = true;
    // The view sees each new origin and count through the address it was given, so the 25 pairs
    // need only a redraw.
    for (std::int32_t origin : { INT_MIN, -1, 0, 600, INT_MAX }) {
        for (std::int32_t count : { INT_MIN, -1, 1, 512, INT_MAX }) {
            wild.Origin = origin;
            wild.Count = count;
            view.Redraw();
        }
    }
    // One value serves as speed and amplitude, so zero, negative and huge scales reach both axes,
    // in drawing and in turning mouse positions back into samples.
    for (int speed : { 0, -500, 1, INT_MAX }) {
        view.Speed = speed;
        view.Amplitude = speed;
        view.Redraw();
        view.SetCaliperMode(3);
        view.MouseDown(5, 5);
        view.MouseMove(INT_MAX / 2, -INT_MAX / 2);
        view.MouseUp();
        view.Redraw();
        view.CursorAt(0, 0);
    }
    // Ordinary scales again, so that the grid types are tried by themselves.
    view.Speed = 500;
    view.Amplitude = 10;
    for (int type : { -3, 0, 1, 2, 3, 4, 5, 200 }) {
        view.SetGridType(type);
        view.Redraw();
    }
    // A screen of no size leaves no pixel count to derive a density from, yet the view must still
    // draw.
    TQuantView noScreen(render::TScreenInfo { 0, 0, false }, &colors);
    noScreen.SetSize(100, 100);
    noScreen.Quantum = &wild;
    noScreen.Redraw();
    view.SetSize(0, 0);
    view.Redraw();
    view.SetSize(1, 1);
    view.Redraw();
}

} // namespace
