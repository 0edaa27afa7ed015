#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace render {

// The drawing primitives of the report paper, shared by the painters' print styles and the
// report pictures, so that a line, a dot row or a text cell lands on the same pixels whichever
// of them draws it.
//
// Contract:
// - Coordinates are device pixels of the painter's current system; plain pens and fills only (no
//   raster operations), so vector devices record the same.
// - Text is measured on a 96-dpi reference device of its own, never through the desktop's DPI;
//   sizes round up to whole pixels.

int PaperTextWidth(const QFont& font, const QString& text);
// A line's height in the font, whatever its characters.
int PaperTextHeight(const QFont& font);
// Text in the painter's font whose cell's top-left corner is (x, y).
void DrawPaperText(QPainter& p, int x, int y, const QString& text, const QColor& color);
// The paper's white over the cell of a text in the painter's font whose cell's top-left corner is
// (x, y): a label printed on the grid is painted there before the traces, so that the grid stops
// at its edges and a trace still shows over it.
void ClearPaperCell(QPainter& p, int x, int y, const QString& text);

// A dotted black line of the paper: dots one pen wide every `step` pixels from its start. Wide
// pens go out as one dashed line (a record per line on a vector device, not one per dot).
void DrawPaperDots(QPainter& p, int x1, int y1, int x2, int y2, int step, int pen);
// The millimetre paper of a `width` x `height` picture whose horizontal lines are counted from
// the baseline `base`: white, grey centimetre lines and, with `dots`, dotted millimetre and
// half-centimetre lines (the latter over a white line), pens `pen` pixels wide.
void PaintMillimetrePaper(
    QPainter& p, int width, int height, int pixelsPerCmX, int pixelsPerCmY, int base, int pen, bool dots);

} // namespace render
