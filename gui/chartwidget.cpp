/*
 * Shows a chart from a kept image that Render fills at the screen's full resolution. Edit and a
 * size change put that image out of date, and the next paint event renews it; moving the overlay
 * mark only repaints the image with the mark on top. Mouse events go to whichever callbacks are
 * set.
 */
#include "gui/chartwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QToolTip>

#include "gui/chartpainter.h"

namespace gui {

TChartWidget::TChartWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart& TChartWidget::Edit()
{
    // Set before the caller makes its change: update() only queues a paint event, so changes made
    // right after this call are in the picture. A reference kept for later changes would not mark
    // it again.
    m_stale = true;
    update();
    return m_chart;
}

void TChartWidget::SetHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    setToolTip(shortHint);
    setStatusTip(longHint);
    if (underMouse()) {
        QToolTip::hideText();
        QStatusTipEvent tip(longHint);
        QApplication::sendEvent(this, &tip);
    }
}

void TChartWidget::SetOverlayMark(const QRect& mark)
{
    if (mark == m_mark)
        return;
    const QRect old = m_mark;
    m_mark = mark;
    update(old.adjusted(-1, -1, 1, 1));
    update(mark.adjusted(-1, -1, 1, 1));
}

void TChartWidget::ClearOverlayMark()
{
    SetOverlayMark(QRect());
}

void TChartWidget::Render()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(this->size()) * ratio).toSize();
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    // The ratio is taken off while painting so that the painter works in device pixels: at ratio
    // 1.5 a widget 200 wide gets an image 300 wide, laid out at 144 dpi.
    m_picture.setDevicePixelRatio(1);
    if (!size.isEmpty()) {
        QPainter painter(&m_picture);
        PaintChart(painter, QRect(QPoint(0, 0), size), kChartDpi * ratio, m_chart);
    }
    m_picture.setDevicePixelRatio(ratio);
    m_stale = false;
    ++m_renders;
}

void TChartWidget::paintEvent(QPaintEvent* event)
{
    if (m_stale || m_picture.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        Render();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
    if (!m_mark.isNull()) {
        // The classic focus rectangle: dots one pixel apart along the inside of the edges.
        QPen pen(Qt::black, 1, Qt::DotLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The half pixel puts the pen's centre in the middle of the edge pixels, which keeps the
        // line inside the mark.
        painter.drawRect(QRectF(m_mark).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TChartWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && OnClick)
        OnClick(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void TChartWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDoubleClick)
        OnDoubleClick(event->position().toPoint());
    // QWidget's handler passes a double click on to mousePressEvent, which sets m_pressed; a left
    // release that follows over the chart thus calls OnClick after OnDoubleClick.
    QWidget::mouseDoubleClickEvent(event);
}

void TChartWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!OnContextMenu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    OnContextMenu(event->pos(), event->globalPos());
    event->accept();
}

} // namespace gui
