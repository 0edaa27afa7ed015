#pragma once

#include <vector>

#include <QPolygon>
#include <QRect>
#include <QVector>

class QPainter;

namespace render {

struct TStripOptions;
struct TStripScale;
struct TSurface;

// One line of the strip's paper grid, as marks along it in target pixels.
struct TStripGridRun
{
    bool Vertical = false;
    int At = 0; // the line's y (horizontal) or x (vertical)
    int From = 0; // the first mark along the line
    int To = 0; // the end, excluded; before From when the line runs backward
    // 0 solid, 1 dots Pitch apart, 2 dots every 2 pixels, 3 dots Pitch apart with every fifth a
    // tick 3 pixels long across the line.
    int Style = 0;
    double Pitch = 0;
    bool Paper = false; // in the paper colour (a line cleared before it is dotted), else the grid colour

    // The line as pixels: a solid line as one bar a pixel thick, dots and ticks as points.
    void AppendMarks(QPolygon& dots, QVector<QRect>& bars) const;
};

// The grid of the options' type over a target of scale.Width x scale.Height, in drawing order. The
// lines pass through the centre column and through the zero line of lead 2 (else the first
// channel shown), a cell (CellWidth x CellHeight) apart, each run from the anchor outward and
// inside the frame 3 pixels in from the edges. Millimetre paper (type 2) has a line every
// millimetre: solid every centimetre, dots every 2 pixels at half centimetres, dots a millimetre
// apart elsewhere; its vertical lines are a centimetre and a half centimetre apart. Type 0 or an
// unknown type, or a target of no area, has no lines.
std::vector<TStripGridRun> StripGridRuns(const TStripScale& scale, const TStripOptions& options);

// The paper: the window colour over the target, the frame 3 pixels in (grid colour, filled with
// the background) and the grid lines of StripGridRuns as single device pixels; nothing outside
// the target.
void PaintStripGrid(
    QPainter& p, const QRect& target, const TSurface& surface, const TStripScale& scale, const TStripOptions& options);

// Millimetre paper of the reports over a target of scale.Width x scale.Height at whole pixels per
// millimetre (PixelsPerCm / 10, at least 1): white, a grey solid line every centimetre and black
// dots on the other millimetre lines (every `pen` x 3 pixels on the half centimetres, a
// millimetre apart elsewhere), the horizontal lines through the zero line `base`, the vertical
// ones from x = 0 and drawn up and down from `base`, the half-centimetre ones cleared white
// before they are dotted. Lines are `pen` pixels wide; the counting pass (screenMode) draws the
// centimetre lines only. Nothing is clipped.
void PaintMillimetrePaper(
    QPainter& p, const QRect& target, const TStripScale& scale, int base, int pen, bool screenMode);

} // namespace render
