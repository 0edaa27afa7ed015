/*
 * Turns clicks on two arrow buttons into steps of a stored position. Both buttons go through Step,
 * which announces the direction, moves the position and then emits Clicked, so a listener that
 * wants the new Position() must wait for Clicked.
 */
#include "widgets/controls/updownbuttons.h"

#include <algorithm>

#include <QToolButton>

UpDownButtons::UpDownButtons(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    const auto make = [this](Qt::ArrowType arrow, int direction) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        button->setIconSize(QSize(5, 5));
        connect(button, &QToolButton::clicked, this, [this, direction] { Step(direction); });
        return button;
    };
    if (orientation == Qt::Vertical) {
        m_more = make(Qt::UpArrow, 1);
        m_less = make(Qt::DownArrow, -1);
    } else {
        m_less = make(Qt::LeftArrow, -1);
        m_more = make(Qt::RightArrow, 1);
    }
    setFocusPolicy(Qt::NoFocus);
}

void UpDownButtons::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // The maximum is raised first because std::clamp needs ordered bounds: 0 and -3 give the range
    // 0 to 0.
    m_maximum = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

void UpDownButtons::SetPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void UpDownButtons::Step(int direction)
{
    if (direction == 0)
        return;
    emit Stepped(direction > 0 ? 1 : -1);
    // The bounds are read after Stepped, so a range set by its listener already applies to this
    // step.
    m_position = std::clamp(m_position + (direction > 0 ? 1 : -1), m_minimum, m_maximum);
    emit Clicked();
}

void UpDownButtons::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_orientation == Qt::Vertical) {
        // An odd pixel goes to the second button: height 17 gives 8 and 9.
        const int upper = height() / 2;
        m_more->setGeometry(0, 0, width(), upper);
        m_less->setGeometry(0, upper, width(), height() - upper);
    } else {
        const int left = width() / 2;
        m_less->setGeometry(0, 0, left, height());
        m_more->setGeometry(left, 0, width() - left, height());
    }
}
