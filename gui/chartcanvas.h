#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include "gui/chartstyle.h"

class QPainter;

// The drawing surface a chart hands to its hooks: the target's QPainter, already scaled so that
// every coordinate is in chart pixels, with a pen position for move-to and line-to.
//
// Text is drawn in the font's colour (FontColor), not the pen's. Text sizes are measured on the
// 96-dpi reference (ChartMetrics), so a hook lays out the same on screen and on paper.
// The chart saves the painter before each hook and restores it after, so pen, brush and font
// that a hook changes do not leak into the rest of the chart.
namespace gui {

class TChartCanvas
{
public:
    explicit TChartCanvas(QPainter& painter);

    QPainter& Painter() { return m_painter; }

    QPen Pen() const;
    void SetPen(const QPen& pen);
    void SetPen(const TChartPen& pen);
    void SetPenColor(TColor color);
    void SetPenWidth(int width);

    QBrush Brush() const;
    void SetBrush(const QBrush& brush);
    void SetBrushColor(TColor color); // keeps the style (a cleared brush becomes solid)
    void SetBrushStyle(Qt::BrushStyle style);

    QFont Font() const;
    void SetFont(const TChartFont& font); // also the font colour
    void SetFontColor(TColor color) { m_fontColor = color; }

    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) with the pen, both ends drawn; the pen moves there.
    void LineTo(int x, int y);
    // Text with its top-left corner at (x, y), over a transparent background.
    void TextOut(int x, int y, const QString& text);
    // The rectangle outlined with the pen and filled with the brush, its right and bottom
    // edges exclusive.
    void Rectangle(const QRect& rect);

private:
    QPainter& m_painter;
    QPoint m_penPosition;
    TColor m_fontColor = RgbColor(0, 0, 0);
};

} // namespace gui
