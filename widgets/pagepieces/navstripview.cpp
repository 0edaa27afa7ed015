/*
 * Paints a strip of item ticks into an image and lays the changing marks over a copy of it at each
 * paint. Redraw builds that back picture from the strip model and the colours; paintEvent copies
 * it and inverts the current and hovered marks on the copy. Mouse moves ask the model for the
 * hovered item, and a left press hands that item to OnPick. After items change through Strip(),
 * the caller must call Redraw, while a new current or hovered item needs only a repaint.
 */
#include "widgets/pagepieces/navstripview.h"

#include <QMouseEvent>
#include <QPainter>

#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

void DrawNavStrip(QPainter& painter, const QSize& size, const thumbs::TNavStrip& strip, const TColorTable& colors,
    const QColor& window)
{
    const int w = size.width();
    const int h = size.height();
    const int m = strip.Margin();
    painter.fillRect(QRect(QPoint(0, 0), size), window);
    const QColor divider = ToQColor(colors.Color(color::Divider));
    painter.setPen(divider);
    painter.drawLine(0, 1, w, 1);
    // With m = 10, w = 200 and h = 20 the bar covers x 9 to 190 and y 5 to 17, both ends included:
    // 182 by 13 pixels.
    const QRect bar(QPoint(m - 1, 5), QPoint(w - m, h - 3)); // right and bottom exclusive at W - m + 1, H - 2
    if (bar.width() > 0 && bar.height() > 0) {
        painter.fillRect(bar, ToQColor(colors.Color(color::NavigatorBackground)));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than given, so the shrink
        // keeps the frame on the bar.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }
    if (h - 3 < 5)
        return;
    painter.setPen(ToQColor(colors.Color(color::NavigatorMarks)));
    for (const int x : strip.TickXs())
        painter.drawLine(x, 5, x, h - 3);
}

void DrawNavMarks(QPainter& painter, int height, int currentX, int hoverX)
{
    painter.save();
    // White XORed onto a pixel flips its colour bits, so a pixel covered by both marks returns to
    // its back colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (currentX >= 0) {
        painter.setPen(Qt::white);
        painter.drawLine(currentX, 2, currentX, height - 1);
    }
    if (hoverX >= 0) {
        QPen dots(Qt::white);
        dots.setStyle(Qt::DotLine);
        painter.setPen(dots);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(hoverX - 3, 2), QPoint(hoverX + 3, height - 1)));
    }
    painter.restore();
}

// The colour table is kept by pointer, so it must outlive the widget or be replaced through
// SetColors.
TNavStripView::TNavStripView(int margin, const TColorTable& colors, QWidget* parent)
    : QWidget(parent)
    , m_strip(margin)
    , m_colors(&colors)
{
    setFixedHeight(20);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNavStripView::SetColors(const TColorTable& colors)
{
    m_colors = &colors;
    Redraw();
}

void TNavStripView::Redraw()
{
    m_strip.SetWidth(width());
    // A painter cannot open on an empty image, so an unsized widget still gets one pixel.
    m_back = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&m_back);
    DrawNavStrip(painter, size(), m_strip, *m_colors, palette().color(QPalette::Window));
    update();
}

void TNavStripView::SetCurrent(thumbs::TStripItem item)
{
    m_current = item;
    update();
}

void TNavStripView::ClearHover()
{
    if (!m_hover.Valid())
        return;
    m_hover = {};
    update();
}

int TNavStripView::xOf(thumbs::TStripItem item) const
{
    // An item left over from a longer list also gives -1, which DrawNavMarks skips.
    const auto& sequences = m_strip.Sequences();
    if (!item.Valid() || item.Sequence >= static_cast<int>(sequences.size())
        || item.Index >= static_cast<int>(sequences[item.Sequence].size()))
        return -1;
    return m_strip.SampleToX(sequences[item.Sequence][item.Index]);
}

void TNavStripView::paintEvent(QPaintEvent*)
{
    // Painting on the copy detaches it, so m_back stays free of marks.
    QImage frame = m_back;
    {
        QPainter overlay(&frame);
        DrawNavMarks(overlay, height(), xOf(m_current), xOf(m_hover));
    }
    QPainter painter(this);
    painter.drawImage(0, 0, frame);
}

void TNavStripView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Redraw();
}

void TNavStripView::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const thumbs::TStripItem hover = m_strip.HoverAt(x);
    if (!(hover == m_hover)) {
        m_hover = hover;
        update();
    }
    if (HintAt)
        setToolTip(HintAt(x, m_hover).section(QLatin1Char('|'), 0, 0));
}

void TNavStripView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_hover.Valid())
        return;
    // The hover is cleared first, so OnPick runs with no hovered item and gets the copy.
    const thumbs::TStripItem picked = m_hover;
    m_hover = {};
    update();
    if (OnPick)
        OnPick(picked);
}

void TNavStripView::leaveEvent(QEvent* event)
{
    ClearHover();
    QWidget::leaveEvent(event);
}
