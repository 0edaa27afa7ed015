/*
 * Turns a widget's paint, resize, mouse, key and wheel events into calls of closures set by the
 * owner. Mouse handlers get widget coordinates rounded to whole pixels. A mouse, key or wheel
 * event with no closure goes on to QWidget, which by default ignores it so that the parent can
 * have it.
 */
#include "widgets/controls/paintbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Hands the event's buttons and position to the owner's handler; false when it set none.
template <class Buttons>
bool forwardMouse(const std::function<void(Buttons, int, int)>& handler, Buttons buttons, const QMouseEvent& event)
{
    if (!handler)
        return false;
    const QPoint at = event.position().toPoint();
    handler(buttons, at.x(), at.y());
    return true;
}

} // namespace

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
    if (!forwardMouse(Down, event->button(), *event))
        QWidget::mousePressEvent(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (DoubleClicked)
        DoubleClicked();
    // Qt sends the second press of a double click as this event instead of a press, so Down is
    // called here too, after DoubleClicked.
    mousePressEvent(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no single causing button: event->button() would be NoButton, so the held set is
    // passed.
    if (!forwardMouse(Moved, event->buttons(), *event))
        QWidget::mouseMoveEvent(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!forwardMouse(Up, event->button(), *event))
        QWidget::mouseReleaseEvent(event);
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
