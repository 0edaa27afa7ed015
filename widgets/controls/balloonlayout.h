#pragma once

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

// Where a speech balloon goes and how it is shaped, free of any window. Screen coordinates for
// the window, window coordinates for the rest. Rectangles of the body are given with exclusive
// right and bottom edges, as (left, top, right, bottom) of the classic region calls.

enum class TBalloonType
{
    blnInfo,
    blnError,
    blnWarning
};

enum class TBalloonHoriz
{
    blnLeft,
    blnMiddle,
    blnRight
};

enum class TBalloonVert
{
    blnTop,
    blnCenter,
    blnBottom
};

// Upper placements stand above the point with the pointer at the bottom, lower ones below it
// with the pointer on top; ...Left ones extend to the left of the point, ...Right ones to the
// right.
enum class TBalloonPosition
{
    blnArrowTopLeft,
    blnArrowTopRight,
    blnArrowBottomLeft,
    blnArrowBottomRight
};

inline constexpr int kBalloonPointer = 20; // the pointer's width and height
inline constexpr int kBalloonCorner = 7; // corner rounding (ellipse width and height)
inline constexpr int kBalloonMargin = 10;

// The placement that pointing at a point of a control uses.
TBalloonPosition BalloonPlacementFor(TBalloonHoriz horizontal, TBalloonVert vertical);

// The point of a control's screen rectangle (left, top, right and bottom exclusive) that the
// pointer aims at; the middle is rounded to the nearest integer, halves to even.
QPoint BalloonAnchor(int left, int top, int right, int bottom, TBalloonHoriz horizontal, TBalloonVert vertical);

struct BalloonGeometry
{
    QRect window; // on the screen; the pointer's tip lies at the requested point
    QPoint icon; // top-left of the 16 x 16 icon
    QRect title; // the title label
    QRect text; // the text label
    // Body: (bodyLeft, bodyTop) to (bodyRight, bodyBottom), exclusive, corners rounded 7 x 7.
    int bodyLeft = 0;
    int bodyTop = 0;
    int bodyRight = 0;
    int bodyBottom = 0;
    QPolygon pointer; // the triangle
};

// Lays out a balloon whose title and text labels have the given sizes, pointing at (x, y).
BalloonGeometry LayoutBalloon(int x, int y, QSize titleSize, QSize textSize, TBalloonPosition position);
