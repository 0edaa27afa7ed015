#include "render/complex/pairview.h"

#include <climits>

#include <gtest/gtest.h>

#include "avgcomplextestkit.h"
#include "tests/render/graph/graphtestkit.h"

namespace {

class PairViewTest : public avgtest::ScreenViewTest<TPairView>
{
protected:
    PairViewTest()
        : ScreenViewTest(800, 400) // 1 pixel a sample at 50 mm/s
        , reference(avgtest::Beat(1.0))
        , current(avgtest::Beat(1.3))
    {
    }

    // The pair as the ST page shows it: the R peaks of the first two leads at the reference's
    // origin (the slot's left) in the reference's colour and at the view's origin in the current
    // quantum's, and the marking borders as lines from top to bottom of the marking where
    // GetPointPos puts them.
    void ExpectPairDrawn()
    {
        int left = 0;
        int width = 0;
        view.GetSlots(left, width);
        const render::TQuantGeometry g = view.Geometry();
        for (int lead = 0; lead < 2; ++lead) {
            SCOPED_TRACE(lead);
            const int base = view.Baselines[static_cast<size_t>(lead)];
            const int referenceY = g.ValueToY(reference.Samples[lead][reference.Origin], base);
            const int currentY = g.ValueToY(current.Samples[lead][current.Origin], base);
            ASSERT_LT(currentY, referenceY); // the current beat is the larger one
            EXPECT_GT(graphtest::CountColor(
                          view.Picture, ToQColor(view.ReferenceColor), QRect(left - 1, referenceY - 1, 3, 3)),
                0);
            EXPECT_GT(graphtest::CountColor(
                          view.Picture, ToQColor(view.QuantumColor), QRect(view.OriginX - 1, currentY - 1, 3, 3)),
                0);
        }
        const int top = render::PairMarkingTop(g);
        const int bottom = render::PairMarkingBottom(g);
        for (int i = 0; i < 4; ++i) {
            const QRect line(view.GetPointPos(i), top, 1, bottom - top);
            EXPECT_GT(graphtest::CountColor(view.Picture, QColor(0, 0, 0), line), line.height() * 9 / 10)
                << "point " << i;
        }
    }

    TQuantPicture reference;
    TQuantPicture current;
};

TEST_F(PairViewTest, SlotsBySpeed)
{
    struct Case
    {
        int speed, left, width;
    };
    const Case cases[]
        = { { 250, 200, 200 }, { 500, 200, 200 }, { 625, 150, 240 }, { 750, 150, 240 }, { 1000, 130, 272 } };
    for (const Case& c : cases) {
        view.Speed = c.speed;
        int left = 0;
        int width = 0;
        view.GetSlots(left, width);
        EXPECT_EQ(left, c.left) << c.speed;
        EXPECT_EQ(width, c.width) << c.speed;
    }
    view.Redraw();
    EXPECT_EQ(view.OriginX, 400);
}

TEST_F(PairViewTest, ZeroReference)
{
    view.Quantum = &current;
    view.Points = { -10, 8, 20, 30 };
    EXPECT_EQ(view.PointAt(view.OriginX, 200), -1);
    EXPECT_EQ(view.GetPointPos(0), -1);
    EXPECT_FALSE(view.MovePoint(0, 100));
    EXPECT_EQ(view.Points[0], -10);
    view.Redraw();
    // Flat zero lines in entry 43 along every lead's baseline, as long as the current quantum.
    for (int lead = 0; lead < 3; ++lead)
        EXPECT_EQ(graphtest::CountColor(
                      view.Picture, QColor(0, 200, 0), QRect(0, view.Baselines[static_cast<size_t>(lead)], 800, 1)),
            150)
            << lead;
    graphtest::SavePicture(view.Picture, "pair_zero_reference");
}

TEST_F(PairViewTest, PointsMoveWithinTheirBounds)
{
    view.Reference = &reference; // origin 40, count 150
    view.Quantum = &current;
    view.Points = { -10, 8, 20, 30 };
    view.Redraw();
    // The reference's origin sample lies at x = left = 200; one pixel a sample.
    EXPECT_EQ(view.GetPointPos(1), 208);
    struct Case
    {
        int point, x, expected;
    };
    const Case cases[] = {
        { 1, 230, 19 }, // not past the next point
        { 1, 100, 1 }, // not across the origin: a point after it stays at 1 or more
        { 0, 100, -40 }, // not before the first sample
        { 0, 250, -1 }, // a point before the origin stays at -1 or less
        { 3, 700, 110 }, // not past count - origin
        { 2, 215, 15 },
    };
    for (const Case& c : cases) {
        view.MovePoint(c.point, c.x);
        EXPECT_EQ(view.Points[static_cast<size_t>(c.point)], c.expected) << "point " << c.point << " to x " << c.x;
    }
    view.NeedsRedraw = false;
    EXPECT_FALSE(view.MovePoint(2, 215)); // unchanged: no redraw
    EXPECT_FALSE(view.NeedsRedraw);
}

TEST_F(PairViewTest, PointHitTest)
{
    view.Reference = &reference;
    view.Quantum = &current;
    view.Points = { 0, 8, 11, 0 };
    view.Redraw();
    EXPECT_EQ(view.PointAt(208, 200), 1);
    EXPECT_EQ(view.PointAt(211, 200), 2);
    EXPECT_EQ(view.PointAt(209, 200), 1); // 1 pixel from point 1, 2 from point 2
    EXPECT_EQ(view.PointAt(214, 200), 2);
    EXPECT_EQ(view.PointAt(215, 200), -1);
    EXPECT_EQ(view.PointAt(200, 200), -1); // a point of value 0 is never hit
    EXPECT_EQ(view.PointAt(208, 10), -1); // above half a centimetre
    EXPECT_EQ(view.PointAt(208, 25), 1);
    int distance = 0;
    int lead = 0;
    EXPECT_TRUE(view.LeadAt(100, 200, distance, lead));
    EXPECT_FALSE(view.LeadAt(700, 200, distance, lead)); // over the bars
}

TEST_F(PairViewTest, SuperimposedReferenceIsBlended)
{
    view.Reference = &reference;
    view.Quantum = &current;
    view.ReferenceColor = RgbColor(0, 0, 255);
    view.QuantumColor = RgbColor(255, 0, 0);
    view.Superimpose = true;
    view.Redraw();
    const QColor blended = ToQColor(BlendColors(RgbColor(0, 0, 255), RgbColor(255, 255, 255), 30));
    EXPECT_GT(graphtest::CountColor(view.Picture, blended), 50);
    EXPECT_EQ(graphtest::CountColor(view.Picture, QColor(0, 0, 255)), 0);
    EXPECT_GT(graphtest::CountColor(view.Picture, QColor(255, 0, 0)), 50);
    graphtest::SavePicture(view.Picture, "pair_superimposed");
}

TEST_F(PairViewTest, BarCountsNeverFillPastTheBar)
{
    view.Reference = &reference;
    view.Quantum = &current;
    view.BrowseDepth = 10;
    view.SignificantElevation = { 1000000, 0, 0 }; // a count beyond the depth
    view.Redraw();
    const int barsWidth = 10 * 5 + 1;
    EXPECT_LE(graphtest::CountColor(view.Picture, QColor(255, 0, 0)), barsWidth * 50);
}

TEST_F(PairViewTest, PictureOfTheStPage)
{
    view.Study = graphtest::StudyAt(9, 0, 3600 * 24);
    view.Reference = &reference;
    view.ReferencePosition = kSamplesPerSecond * 600;
    view.ReferenceColor = RgbColor(0, 110, 0);
    view.Quantum = &current;
    view.QuantumPosition = kSamplesPerSecond * 3600 * 7 + kSamplesPerSecond * 95;
    view.QuantumColor = RgbColor(0, 0, 160);
    view.CaptionAnchor = 40;
    view.Points = { -12, 8, 20, 30 };
    view.SetHotPoint(8, 'J');
    view.BrowseDepth = 12;
    view.SignificantElevation = { 3, 0, 1 };
    view.IschaemicElevation = { 4, 1, 0 };
    view.SignificantDepression = { 0, 2, 0 };
    view.IschaemicDepression = { 1, 5, 2 };
    view.SetCaption(QStringLiteral("Канал 1-3"));
    view.Redraw();
    graphtest::SavePicture(view.Picture, "pair_st_page");
    ExpectPairDrawn();
    // The bars count the ST dynamics of the neighbouring quanta in entries 45 and 46: 6 and 13
    // of the 12-quantum depth over all leads and both directions.
    const int significant = graphtest::CountColor(view.Picture, QColor(255, 0, 0));
    const int ischaemic = graphtest::CountColor(view.Picture, QColor(255, 200, 0));
    EXPECT_GT(significant, 50);
    EXPECT_NEAR(static_cast<double>(ischaemic) / significant, 13.0 / 6.0, 0.3);

    view.Speed = 1000;
    view.PlaceOrigin();
    view.NeedsGrid = true;
    view.Redraw();
    graphtest::SavePicture(view.Picture, "pair_st_page_fast");
    ExpectPairDrawn(); // the reference moved to the faster speed's slot
}

} // namespace

namespace {

TEST_F(PairViewTest, UntrustedPicturesAndCountsPaintSafely)
{
    TQuantPicture wildReference = reference;
    wildReference.Origin = INT_MIN;
    wildReference.Count = INT_MAX;
    TQuantPicture wildCurrent = current;
    wildCurrent.Origin = INT_MAX;
    wildCurrent.Count = -7;
    view.Reference = &wildReference;
    view.Quantum = &wildCurrent;
    view.Points = { INT_MIN, -1, 1, INT_MAX };
    view.SetHotPoint(INT_MIN, 'J');
    view.CaptionAnchor = INT_MIN;
    view.BrowseDepth = INT_MAX;
    view.SignificantElevation = { INT_MAX, INT_MIN, 5 };
    view.IschaemicDepression = { INT_MIN, INT_MAX, -5 };
    for (bool superimpose : { false, true }) {
        for (int speed : { 250, 625, 1000 }) {
            view.Superimpose = superimpose;
            view.Speed = speed;
            view.Redraw();
            for (int i = -1; i <= 4; ++i) {
                view.MovePoint(i, INT_MAX);
                view.MovePoint(i, INT_MIN);
                view.GetPointPos(i);
            }
            view.PointAt(400, 200);
        }
    }
    view.Quantum = nullptr; // a reference without a current quantum
    view.Redraw();
}

} // namespace
