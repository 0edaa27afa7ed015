#pragma once

#include <array>

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class TColorTable;

// What the small strip and the superimposition painters draw alike: the paper background and
// dotted grid anchored on the centre, the overlay picture and the four corner labels.
namespace render::small {

// Background (entry 0) framed in entry 1 over the whole image, then dotted grid lines every
// `step` pixels: horizontal ones at step, 2 x step ... above the bottom, vertical ones at the
// centre and symmetrically about it. A step of 0 or less draws no grid lines.
void DrawPaper(QPainter& p, const QRect& bounds, int centerX, int step, const TColorTable& colors);

// A dotted line in the painter's pen colour, dots 2 pixels apart.
void DrawHorzDots(QPainter& p, int x1, int x2, int y);
void DrawVertDots(QPainter& p, int x, int y1, int y2);

// One corner label (0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right; any other index
// top-left), 4 pixels from the edges of a w x h image: boxed on a tooltip-coloured ground framed in
// entry 1 when `boxed`, else plain text; text in entry 2.
void DrawLabel(QPainter& p, int index, const QString& text, bool boxed, int w, int h, const TColorTable& colors);

// Every non-empty label through DrawLabel.
void DrawLabels(QPainter& p, const std::array<QString, 4>& labels, bool boxed, int w, int h, const TColorTable& colors);

// The baselines of the drawn leads (in lead order) in an image `height` high: one lead at the
// middle; two a third of the height apart, centred; three at the middle and a quarter of the
// height above and below it. `offset` is added to each; a lead not drawn gets 0.
std::array<int, 3> LeadBaselines(const std::array<bool, 3>& drawn, int height, int offset);

// A picture made ready to be drawn transparently: pixels of the colour of its bottom-left pixel
// become transparent (a picture with an alpha channel keeps it).
QImage TransparentOverlay(const QImage& picture);

} // namespace render::small
