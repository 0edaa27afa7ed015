/*
 * Checks ClipPolyline and ClipPolygon against one fixed rectangle. A polyline may fall into
 * several open parts, compared point by point and in order; a polygon stays one closed shape, so
 * it is judged by its corners and bounding box.
 */
#include "gui/emfclip.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

const QRectF kClip(10, 10, 100, 50); // x 10..110, y 10..60

// Allows a thousandth for rounding where an edge is cut.
bool Inside(const QPointF& p)
{
    return p.x() >= 9.999 && p.x() <= 110.001 && p.y() >= 9.999 && p.y() <= 60.001;
}

TEST(EmfClip, PolylinesAreCutAtTheRectangleAndSplitWhereTheyLeaveIt)
{
    struct Case
    {
        const char* name;
        QPolygonF line;
        std::vector<QPolygonF> parts;
    };
    const std::vector<Case> cases = {
        { "inside", QPolygonF({ { 20, 20 }, { 50, 30 }, { 80, 20 } }),
            { QPolygonF({ { 20, 20 }, { 50, 30 }, { 80, 20 } }) } },
        { "outside", QPolygonF({ { 0, 0 }, { 200, 0 } }), {} },
        { "crosses", QPolygonF({ { 0, 20 }, { 200, 20 } }), { QPolygonF({ { 10, 20 }, { 110, 20 } }) } },
        { "leaves and comes back", QPolygonF({ { 20, 20 }, { 20, 100 }, { 40, 100 }, { 40, 20 } }),
            { QPolygonF({ { 20, 20 }, { 20, 60 } }), QPolygonF({ { 40, 60 }, { 40, 20 } }) } },
        { "starts outside, ends inside", QPolygonF({ { 60, 0 }, { 60, 30 }, { 90, 30 } }),
            { QPolygonF({ { 60, 10 }, { 60, 30 }, { 90, 30 } }) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPolygonF> parts = ClipPolyline(c.line, kClip);
        // Stops here on a mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i], c.parts[i]);
    }
}

TEST(EmfClip, PolygonsKeepOnlyWhatIsInside)
{
    // A triangle poking out of the right edge: every corner inside, the tip replaced by the edge.
    const QPolygonF cut = ClipPolygon(QPolygonF({ { 50, 20 }, { 200, 35 }, { 50, 50 } }), kClip);
    // The tip at x = 200 gives way to two corners on x = 110, at y = 26 and y = 44, making four.
    ASSERT_GE(cut.size(), 4);
    for (const QPointF& p : cut)
        EXPECT_TRUE(Inside(p)) << p.x() << "," << p.y();
    EXPECT_DOUBLE_EQ(cut.boundingRect().right(), 110);

    // Wholly outside, the result is empty rather than a shape squeezed onto the edge.
    EXPECT_TRUE(ClipPolygon(QPolygonF({ { 200, 200 }, { 300, 200 }, { 250, 300 } }), kClip).isEmpty());
    // A shape larger than the clip becomes the clip.
    EXPECT_EQ(ClipPolygon(QPolygonF(QRectF(0, 0, 500, 500)), kClip).boundingRect(), kClip);
}

} // namespace
} // namespace gui
