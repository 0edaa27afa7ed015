#pragma once

#include <functional>
#include <span>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QVector>

#include "gui/paint/colormath.h"

class QPainter;

// Drawing helpers shared by the painters, the pages, the report pictures and the components.
// Every function draws with the QPainter it is given, so screen, printer, PDF and images alike
// get the same pixels. Colour arithmetic lives in colormath.h (included here).
//
// Rectangles are QRects; where an algorithm speaks of a rectangle's right and bottom edge it
// means the exclusive edges x() + width() and y() + height(), as Windows rectangles have them.
// Text is drawn with the painter's font and pen: in Qt the pen colour is the text colour.
//
// User-interface thread (or whichever thread paints), one at a time: the saved painter state is
// one process-wide slot without a lock, so a save and its restore pair up on one painter.

// Text alignment in a rectangle.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignCenter = 2;

// The ellipsis character that marks a shortened text.
inline constexpr char16_t kEllipsisChar = u'\u2026';

// Fills the one slot with the painter's pen colour, brush colour, brush style and font style
// (bold, italic, underline, strike-out).
void SaveCanvasState(const QPainter& painter);
// When the slot is filled: sets back each remembered property that now differs, then empties the
// slot; otherwise nothing (a second restore after one save changes nothing).
void RestoreCanvasState(QPainter& painter);

// The text shortened with a trailing ellipsis until it is strictly narrower than the rectangle
// (measured with the painter's font): an empty text stays empty, a text that fits comes back
// unchanged, and any other result keeps at least its first character (alone when even the first
// character with an ellipsis does not fit).
QString EllipsizeText(const QPainter& painter, const QRect& rect, const QString& text);
QString EllipsizeText(const QFontMetrics& metrics, const QRect& rect, const QString& text);

// Draws the text, shortened by EllipsizeText, clipped to the rectangle, vertically centred:
// left alignment at left + 1, right alignment ending one pixel before the right edge, centred at
// left + (width - text width) / 2. Nothing is filled behind the text.
void DrawTextInRect(QPainter& painter, const QRect& rect, const QString& text, int alignment);

// A line or a filled rectangle in the colour; the painter's pen or brush is put back afterwards.
void DrawLineColored(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color);
void FillRectColored(QPainter& painter, const QRect& rect, const QColor& color);

// Draws images[index] at the rectangle's top (cut to the rectangle's height), with the
// background of the image (the colour of its top-left pixel, flood-filled from the top-left and
// the top-right corners) replaced by the painter's brush colour. x is left + 1, right - width - 1
// or centred for alignment 0, 1, 2, and 0 for any other value. `outWidth` (may be null) receives
// the image's width, 0 when nothing was drawn (an index outside the list, a null image).
void DrawImageListGlyph(
    QPainter& painter, const QRect& rect, int alignment, const QVector<QImage>& images, int index, int* outWidth);

// A small bar chart of the counts: the rectangle is filled with the painter's brush; bars of
// step - 1 pixels, 1 pixel apart, step = (width - 16) / count at most 5, centred, scaled to the
// height of the text "0" less 3 and standing on a common base line. Nothing but the fill when
// the step would be below 2. The brush is left as it was.
void DrawMiniHistogram(QPainter& painter, const QRect& rect, std::span<const int> counts, const QColor& color);

// The grip of a splitter: vertical when the rectangle is taller than wide. With `threeD` a light
// line along the leading edge and a shadow line along the trailing edge; then 19 squares of
// 2 x 2 pixels in the shadow colour, 4 pixels apart along the splitter, centred. The colours are
// the palette's Light and Dark roles.
void DrawSplitterGrip(QPainter& painter, const QRect& rect, bool threeD, const QPalette& palette);
void DrawSplitterGrip(QPainter& painter, const QRect& rect, bool threeD); // the application's palette

// A dotted line from (x1, y1) towards (x2, y2) (the end point itself is not visited, as with the
// classic line-stepping function): the first point gets a dot, and each further dot falls on the
// point after the one whose squared distance from the previous dot reached (step - 1)^2. A pen
// width below 2 makes one-pixel dots; a wider one round dots of that diameter, all of them one
// stroked path, so that a vector device stores a line of dots at one size at any resolution. A
// dot whose square
// (the pen's width across, about its point) `hidden` names is left out: the caller paints over it.
void DrawDottedLine(QPainter& painter, int x1, int y1, int x2, int y2, int step, const QColor& color, int penWidth,
    const std::function<bool(const QRect& dot)>& hidden = {});

// A solid line of `width` pixels (at least 1) in the colour, the end point excluded as in the
// line-stepping rule; an axis-parallel line is a filled rectangle (the pen centred on the line) so
// that it covers exactly its pixels on every device, any other a flat-capped pen line.
void DrawSolidLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color, int width);
// The rectangle DrawSolidLine fills for an axis-parallel line; empty for a line of no length or
// a slanted one.
QRect SolidLineRect(int x1, int y1, int x2, int y2, int width);
// Fills the rectangles in the colour as fillRect does one by one, in one drawing command (one
// record on a vector device); the painter's pen and brush are put back afterwards. Rectangles
// in a row on one base line (one bottom edge, left to right; or one left edge, top to bottom;
// none overlapping) are drawn as one polygon of the same pixels, a fraction of the size.
void FillRects(QPainter& painter, const QVector<QRect>& rects, const QColor& color);
// A rectangle's frame of solid lines `width` pixels wide, the pens centred on its edges; right and
// bottom are exclusive edges.
void DrawSolidFrame(QPainter& painter, int left, int top, int right, int bottom, const QColor& color, int width);

// The points that the line stepping visits from (x1, y1) to (x2, y2), end point excluded
// (Bresenham's line, as the classic line-stepping function walks it). Exposed for tests.
QVector<QPoint> LineStepPoints(int x1, int y1, int x2, int y2);

// The raster operations of the old canvas on an RGB32 image, for marks that are drawn over a
// picture and taken off again by drawing them a second time.
// XorFocusRect: the dotted focus frame (every other pixel, by x + y even) inverted in place
// along the rectangle's edges; the rectangle's right and bottom are exclusive edges (QRect's
// right() and bottom() as coordinates of the last column and row plus one). Nothing for a frame
// narrower or lower than 1 pixel; pixels outside the image are skipped.
void XorFocusRect(QImage& image, const QRect& edges);
// A vertical line at x over the whole image in the NOT-XOR mode of a pen of `color`: each pixel
// becomes NOT (pixel XOR color). Nothing for x outside the image.
void NotXorVerticalLine(QImage& image, int x, const QColor& color);
// The same two marks through a painter, by its raster operations: on an image they leave the
// pixels the image forms above leave; the vertical line covers the rows y1 .. y2 - 1.
void XorFocusRect(QPainter& painter, const QRect& edges);
void NotXorVerticalLine(QPainter& painter, int x, int y1, int y2, const QColor& color);
// A band in the same NOT-XOR mode (a selection over a graph); drawing it again takes it off.
void NotXorFillRect(QPainter& painter, const QRect& rect, const QColor& color);
