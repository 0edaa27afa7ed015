#pragma once

#include <array>
#include <cstdint>

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

namespace render {
struct TSurface;
}

// What the small strip and the superimposition painters draw alike: the scale that follows the
// picture's height, the paper background and dotted grid anchored on the centre, the overlay
// picture and the four corner labels. Painting functions work in the target's own coordinates
// (the caller moves the origin to the target's top-left corner and clips to it).
namespace render::small {

// The scale of a small picture Width pixels wide: a grid step stands for 10 mm, so a second of
// signal is Speed (tenths of mm/s) x GridStep / 100 pixels and a millivolt Amplitude x GridStep / 10
// pixels. The origin sample lies ShiftX pixels left of the centre column; y grows with the value.
struct TScale
{
    int Width = 0;
    int GridStep = 0;
    int Speed = 500;
    int Amplitude = 10;
    double AdcScale = 1000;
    int ShiftX = 0;

    // Height x 0.2, halves up: 0 for pictures 0 to 2 pixels high.
    static int GridStepOf(int height);
    int SampleToX(std::int64_t sample, std::int64_t origin) const;
    std::int32_t XToSample(int x, std::int64_t origin) const;
    // The value `level` lies on the baseline.
    int ValueToY(std::int32_t value, int baseline, std::int32_t level) const;
};

// Background (entry Background) framed in entry Divider over the whole picture.
void DrawPaperFrame(QPainter& p, const QSize& size, const TSurface& surface);
// Dotted grid lines every `step` pixels in entry Divider: horizontal ones at step, 2 x step ...
// from the top, vertical ones at the centre and symmetrically about it. A step of 0 or less draws
// no grid lines.
void DrawPaperGrid(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface);

// The whole paper: frame and grid, or the background alone for a step of 0 or less.
void DrawPaper(QPainter& p, const QSize& size, int centerX, int step, const TSurface& surface);

// A dotted line in the painter's pen colour, dots 2 pixels apart.
void DrawHorzDots(QPainter& p, int x1, int x2, int y);
void DrawVertDots(QPainter& p, int x, int y1, int y2);

// One corner label (0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right; any other index
// top-left), 4 pixels from the edges of a picture of `size`: boxed on a tooltip-coloured ground
// framed in entry Divider when `boxed`, else plain text; text in entry Marks.
void DrawLabel(QPainter& p, int index, const QString& text, bool boxed, const QSize& size, const TSurface& surface);

// Every non-empty label through DrawLabel.
void DrawLabels(
    QPainter& p, const std::array<QString, 4>& labels, bool boxed, const QSize& size, const TSurface& surface);

// The overlay picture at (4, 4), drawn with its transparency.
void DrawOverlay(QPainter& p, const QImage& overlay);

// The baselines of the drawn leads (in lead order) in a picture `height` high: one lead at the
// middle; two a third of the height apart, centred; three at the middle and a quarter of the
// height above and below it. `offset` is added to each; a lead not drawn gets 0.
std::array<int, 3> LeadBaselines(const std::array<bool, 3>& drawn, int height, int offset);

// A picture made ready to be drawn transparently: pixels of the colour of its bottom-left pixel
// become transparent (a picture with an alpha channel keeps it).
QImage TransparentOverlay(const QImage& picture);

} // namespace render::small
