#pragma once

#include <QWidget>

class QToolButton;

// The small arrow pair that the numeric edit carries inside its right edge (vertical) and the
// tab set uses as its scroller (horizontal). Each press of an arrow, and each auto-repeat while
// it is held, is one step: the up or right arrow +1, the down or left arrow -1.
//
// The pair also keeps a position within a range, as the classic up-down control does: a step
// moves it (held at the range's ends), then Clicked is emitted. The arrows never take the focus.
class UpDownButtons : public QWidget
{
    Q_OBJECT

public:
    explicit UpDownButtons(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation Orientation() const { return m_orientation; }

    void SetRange(int minimum, int maximum); // maximum below minimum is raised to it
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void SetPosition(int position); // held in the range; emits nothing
    int Position() const { return m_position; }

    // What a press of an arrow does; exposed so that keys and tests take the same path.
    void Step(int direction);

signals:
    // Before the position moves: the direction of the step (+1 or -1).
    void Stepped(int direction);
    // After the position moved (or stayed at an end of the range).
    void Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Qt::Orientation m_orientation;
    QToolButton* m_less = nullptr; // down or left
    QToolButton* m_more = nullptr; // up or right
    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
};
