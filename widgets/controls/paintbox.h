#pragma once

#include <functional>

#include <QWidget>

class QPainter;
class QWheelEvent;

// A plain drawing surface whose owner paints it and takes its mouse and keys through closures,
// as the pages' strips, trends and rhythmograms do: the box keeps no state of its own. It is
// opaque (the owner fills every pixel) and tracks the mouse without a button held. A closure that
// is not assigned leaves the event to the toolkit.
class TPaintBox : public QWidget
{
public:
    explicit TPaintBox(const QString& name, QWidget* parent = nullptr);

    std::function<void(QPainter& painter)> Paint;
    std::function<void()> Resized;
    std::function<void()> DoubleClicked;
    // Press, move (the buttons held) and release at a point.
    std::function<void(Qt::MouseButton button, int x, int y)> Down;
    std::function<void(Qt::MouseButtons buttons, int x, int y)> Moved;
    std::function<void(Qt::MouseButton button, int x, int y)> Up;
    // The pointer left the box.
    std::function<void()> Left;
    // A key pressed while the box has the focus: true when it was used.
    std::function<bool(int key)> Key;
    std::function<void(QWheelEvent* event)> Wheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
