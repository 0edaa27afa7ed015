#include "widgets/controls/paintbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

TPaintBox::TPaintBox(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setObjectName(name);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Paint)
        Paint(painter);
    else
        painter.fillRect(rect(), palette().color(QPalette::Base));
}

void TPaintBox::resizeEvent(QResizeEvent*)
{
    if (Resized)
        Resized();
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (!Down) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    Down(event->button(), at.x(), at.y());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (DoubleClicked)
        DoubleClicked();
    mousePressEvent(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!Moved) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    Moved(event->buttons(), at.x(), at.y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!Up) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    Up(event->button(), at.x(), at.y());
}

void TPaintBox::leaveEvent(QEvent* event)
{
    if (Left)
        Left();
    QWidget::leaveEvent(event);
}

void TPaintBox::keyPressEvent(QKeyEvent* event)
{
    if (Key && Key(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TPaintBox::wheelEvent(QWheelEvent* event)
{
    if (!Wheel) {
        QWidget::wheelEvent(event);
        return;
    }
    Wheel(event);
    event->accept();
}
