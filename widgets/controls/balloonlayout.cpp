/*
 * Computes where a speech balloon stands and what it looks like from plain numbers, without
 * touching a widget. To point at a control, BalloonAnchor picks the target point and
 * BalloonPlacementFor the side on which the balloon opens; both results then go into
 * LayoutBalloon. That stacks icon, title and text, derives the window size from them and shifts
 * the window so that the pointer's tip meets the target.
 */
#include "widgets/controls/balloonlayout.h"

#include <algorithm>

namespace {

bool isUpper(TBalloonPosition position)
{
    return position == TBalloonPosition::blnArrowTopLeft || position == TBalloonPosition::blnArrowTopRight;
}

// (2a + b) / 2 rounded to the nearest integer, halves to the even neighbour.
int halfSumToEven(int twice)
{
    // Integer division cuts towards zero, so negative values, as on a screen left of the main one,
    // need their own form to round down: -3 gives -2.
    const int floorHalf = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    if (twice % 2 == 0)
        return floorHalf;
    // An odd input lies halfway between two integers. 251 gives 125, which is odd, so the result
    // is 126; 5 gives 2, which is even and stays.
    return floorHalf % 2 == 0 ? floorHalf : floorHalf + 1;
}

} // namespace

// Centre has no placement of its own: it opens below the point for left and middle, but above it
// for right.
TBalloonPosition BalloonPlacementFor(TBalloonHoriz horizontal, TBalloonVert vertical)
{
    using P = TBalloonPosition;
    switch (horizontal) {
    case TBalloonHoriz::blnLeft:
        return vertical == TBalloonVert::blnTop ? P::blnArrowTopLeft : P::blnArrowBottomLeft;
    case TBalloonHoriz::blnMiddle:
        return vertical == TBalloonVert::blnTop ? P::blnArrowTopLeft : P::blnArrowBottomRight;
    case TBalloonHoriz::blnRight:
    default:
        return vertical == TBalloonVert::blnBottom ? P::blnArrowBottomRight : P::blnArrowTopRight;
    }
}

QPoint BalloonAnchor(int left, int top, int right, int bottom, TBalloonHoriz horizontal, TBalloonVert vertical)
{
    int x = left;
    if (horizontal == TBalloonHoriz::blnMiddle)
        x = halfSumToEven(2 * left + (right - left));
    else if (horizontal == TBalloonHoriz::blnRight)
        x = right;
    int y = top;
    if (vertical == TBalloonVert::blnCenter)
        y = halfSumToEven(2 * top + (bottom - top));
    else if (vertical == TBalloonVert::blnBottom)
        y = bottom;
    return QPoint(x, y);
}

BalloonGeometry LayoutBalloon(int x, int y, QSize titleSize, QSize textSize, TBalloonPosition position)
{
    BalloonGeometry g;
    const bool upper = isUpper(position);
    // Lower placements have the pointer on top, so icon, title and text all move down by its
    // height.
    const int shift = upper ? 0 : kBalloonPointer;
    g.icon = QPoint(10, 10 + shift);
    g.title = QRect(QPoint(34, 12 + shift), titleSize);
    g.text = QRect(QPoint(kBalloonMargin, g.title.top() + titleSize.height() + 8), textSize);
    const int textBottom = g.text.top() + textSize.height();
    const int height = textBottom + (upper ? 30 : 10);
    // Example for an upper placement with a 100 x 13 title and a 150 x 26 text: the text starts at
    // 12 + 13 + 8 = 33 and ends at 59, the height is 89 and the width max(134, 160) + 10 = 170.
    const int width = std::max(g.title.left() + titleSize.width(), g.text.left() + textSize.width()) + kBalloonMargin;

    int left = 0;
    int top = 0;
    switch (position) {
    case TBalloonPosition::blnArrowTopLeft:
        // The tip is at (width - 20, height) in the window, so these offsets put it on (x, y).
        // With a width of 170 the window starts at x - 150 and the tip lies 150 further right. The
        // other cases cancel out their own tip in the same way.
        left = x - width + 20;
        top = y - height;
        g.pointer = QPolygon(
            { QPoint(width - 40, height - 20), QPoint(width - 20, height), QPoint(width - 20, height - 20) });
        break;
    case TBalloonPosition::blnArrowTopRight:
        left = x - 20;
        top = y - height;
        g.pointer = QPolygon({ QPoint(20, height - 20), QPoint(20, height), QPoint(40, height - 20) });
        break;
    case TBalloonPosition::blnArrowBottomLeft:
        left = x - width + 20;
        top = y - 2;
        g.pointer = QPolygon({ QPoint(width - 20, 2), QPoint(width - 20, 22), QPoint(width - 40, 22) });
        break;
    case TBalloonPosition::blnArrowBottomRight:
        left = x - 20;
        top = y - 2;
        g.pointer = QPolygon({ QPoint(20, 2), QPoint(20, 22), QPoint(40, 22) });
        break;
    }
    g.window = QRect(left, top, width, height);
    g.bodyLeft = 0;
    g.bodyRight = width;
    g.bodyTop = upper ? 0 : 22;
    // The pointer's base is at height - 20, so an upper body overlaps it by two pixels and the two
    // shapes join without a gap.
    g.bodyBottom = upper ? height - 18 : height;
    return g;
}
