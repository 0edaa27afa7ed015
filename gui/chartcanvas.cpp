/*
 * Gives classic canvas calls on top of a QPainter. Pen, brush and font live in the painter itself:
 * a setter for one property copies the current object, changes it and puts it back. The pen
 * position and the font colour are kept here, since a QPainter has neither. TextOut and Rectangle
 * borrow the painter's pen or brush for a moment and restore it.
 */
#include "gui/chartcanvas.h"

#include <cmath>

#include <QPainter>

#include "gui/paint/colormath.h"

namespace gui {

TChartCanvas::TChartCanvas(QPainter& painter)
    : m_painter(painter)
{
}

QPen TChartCanvas::Pen() const
{
    return m_painter.pen();
}

void TChartCanvas::SetPen(const QPen& pen)
{
    m_painter.setPen(pen);
}

void TChartCanvas::SetPen(const TChartPen& pen)
{
    m_painter.setPen(pen.ToQPen());
}

void TChartCanvas::SetPenColor(TColor color)
{
    QPen pen = m_painter.pen();
    // A cleared pen would stay invisible whatever its colour, so choosing a colour makes it solid.
    if (pen.style() == Qt::NoPen)
        pen.setStyle(Qt::SolidLine);
    pen.setColor(ToQColor(color));
    m_painter.setPen(pen);
}

void TChartCanvas::SetPenWidth(int width)
{
    QPen pen = m_painter.pen();
    // At least 1, because Qt takes width 0 as a cosmetic pen, one device pixel wide at any scale.
    pen.setWidth(std::max(width, 1));
    m_painter.setPen(pen);
}

QBrush TChartCanvas::Brush() const
{
    return m_painter.brush();
}

void TChartCanvas::SetBrush(const QBrush& brush)
{
    m_painter.setBrush(brush);
}

void TChartCanvas::SetBrushColor(TColor color)
{
    QBrush brush = m_painter.brush();
    if (brush.style() == Qt::NoBrush)
        brush.setStyle(Qt::SolidPattern);
    brush.setColor(ToQColor(color));
    m_painter.setBrush(brush);
}

void TChartCanvas::SetBrushStyle(Qt::BrushStyle style)
{
    QBrush brush = m_painter.brush();
    brush.setStyle(style);
    m_painter.setBrush(brush);
}

QFont TChartCanvas::Font() const
{
    return m_painter.font();
}

void TChartCanvas::SetFont(const TChartFont& font)
{
    m_painter.setFont(font.ToQFont());
    m_fontColor = font.Color;
}

int TChartCanvas::TextWidth(const QString& text) const
{
    return static_cast<int>(std::ceil(ChartMetrics(m_painter.font()).horizontalAdvance(text)));
}

int TChartCanvas::TextHeight(const QString& text) const
{
    // The height comes from the font alone; the text does not affect it.
    return static_cast<int>(std::ceil(ChartMetrics(m_painter.font()).height()));
}

void TChartCanvas::MoveTo(int x, int y)
{
    m_penPosition = QPoint(x, y);
}

void TChartCanvas::LineTo(int x, int y)
{
    // Through the pixels' centres: a 1-pixel line covers the same chart pixels on every surface.
    const QPointF centre(0.5, 0.5);
    m_painter.drawLine(QPointF(m_penPosition) + centre, QPointF(x, y) + centre);
    m_penPosition = QPoint(x, y);
}

void TChartCanvas::TextOut(int x, int y, const QString& text)
{
    const QPen pen = m_painter.pen();
    m_painter.setPen(ToQColor(m_fontColor));
    // drawText wants the baseline, so the ascent is added to the top edge y.
    m_painter.drawText(QPointF(x, y + ChartMetrics(m_painter.font()).ascent()), text);
    m_painter.setPen(pen);
}

void TChartCanvas::Rectangle(const QRect& rect)
{
    m_painter.fillRect(rect, m_painter.brush());
    if (m_painter.pen().style() == Qt::NoPen)
        return;
    const QBrush brush = m_painter.brush();
    // The fill is already done; with the brush left in place drawRect would paint it a second
    // time.
    m_painter.setBrush(Qt::NoBrush);
    // The outline along the inside of the exclusive edges, as classic canvases draw it.
    m_painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    m_painter.setBrush(brush);
}

} // namespace gui
