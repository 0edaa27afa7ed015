/*
 * Measures and draws the text, dotted lines and millimetre grid of the printed paper. The text
 * functions share one measure at a fixed 96 dpi, so a cell cleared by ClearPaperCell matches text
 * placed by DrawPaperText at the same corner and in the same font. The drawing functions may leave
 * their pen set on the painter.
 */
#include "render/paperdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

#include "gui/paint/drawutils.h"
#include "gui/report/reporttext.h"

namespace render {

namespace {

// Built on first use and then shared by all the text functions here.
const gui::TextMeasure& paperMeasure()
{
    static const gui::TextMeasure measure(96.0);
    return measure;
}

} // namespace

int PaperTextWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(paperMeasure().Width(font, text)));
}

int PaperTextHeight(const QFont& font)
{
    return static_cast<int>(std::ceil(paperMeasure().Metrics(font).height()));
}

// Qt places text by its baseline, so the ascent is added to turn the cell's top into one.
void DrawPaperText(QPainter& p, int x, int y, const QString& text, const QColor& color)
{
    p.setPen(color);
    p.drawText(QPointF(x, y + paperMeasure().Metrics(p.font()).ascent()), text);
}

void ClearPaperCell(QPainter& p, int x, int y, const QString& text)
{
    // The glyphs as a device of another resolution hints them can stand out of the cell measured
    // here by a pixel or so: a tenth of the line around it keeps a grid line from touching them.
    const QFontMetricsF metrics = paperMeasure().Metrics(p.font());
    QRectF cell(x, y, metrics.horizontalAdvance(text), metrics.height());
    // Glyphs may reach outside their advance width; the tight rectangle is relative to the
    // baseline, hence the shift by the ascent.
    cell |= metrics.tightBoundingRect(text).translated(x, y + metrics.ascent());
    const double pad = metrics.height() / 10;
    p.fillRect(cell.adjusted(-pad, -pad, pad, pad), Qt::white);
}

void DrawPaperDots(QPainter& p, int x1, int y1, int x2, int y2, int step, int pen)
{
    if (pen < 2) {
        DrawDottedLine(p, x1, y1, x2, y2, step, Qt::black, pen);
        return;
    }
    QPen dashes(Qt::black, pen, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths: step 12 with pen 3 gives 1 on and 3 off, or 3 + 9 pixels.
    // The gap never falls below one pen width.
    dashes.setDashPattern({ 1.0, std::max(1.0, static_cast<double>(step) / pen - 1.0) });
    p.setPen(dashes);
    p.drawLine(x1, y1, x2, y2);
}

void PaintMillimetrePaper(
    QPainter& p, int width, int height, int pixelsPerCmX, int pixelsPerCmY, int base, int pen, bool dots)
{
    const QColor grey(110, 110, 110);
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    // At least 1 pixel, or the loops below would never advance.
    const int mmX = std::max(1, pixelsPerCmX / 10);
    const int mmY = std::max(1, pixelsPerCmY / 10);
    const auto horizontal = [&](int j, int y) {
        if (j % 10 == 0)
            DrawSolidLine(p, 0, y, width - 1, y, grey, pen);
        else if (dots)
            DrawPaperDots(p, 0, y, width - 1, y, j % 5 == 0 ? 3 * pen : mmX, pen);
    };
    for (int j = 0, y = base; y > 0; ++j, y = base - j * mmY)
        horizontal(j, y);
    // Starts at j = 1 because the loop above has already drawn the baseline.
    for (int j = 1, y = base + mmY; y < height; ++j, y = base + j * mmY)
        horizontal(j, y);
    for (int j = 0, x = 0; x < width; ++j, x = j * mmX) {
        // Drawn from the baseline towards each edge, so the dots are counted from it. Single
        // millimetres get no vertical line of their own: the horizontal dots, mmX apart, already
        // form those columns.
        for (const int end : { 1, height - 1 }) {
            if (j % 10 == 0) {
                DrawSolidLine(p, x, base, x, end, grey, pen);
            } else if (j % 5 == 0 && dots) {
                DrawSolidLine(p, x, base, x, end, Qt::white, pen);
                DrawPaperDots(p, x, base, x, end, 3 * pen, pen);
            }
        }
    }
}

} // namespace render
