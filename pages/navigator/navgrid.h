#pragma once

#include <functional>

#include <QTableWidget>

class QPainter;

// The navigator's owner-drawn grids: a plain table whose every cell, and then an overlay over the
// whole viewport, are painted by the page's closures, and whose mouse, key and resize events go to
// the page first. A handler that answers true takes the event; otherwise the table handles it.
class TNavGrid : public QTableWidget
{
public:
    TNavGrid(int rows, int columns, QWidget* parent = nullptr);

    // Cell (row, column) into its rectangle (viewport coordinates, without the grid lines).
    std::function<void(QPainter& painter, int row, int column, const QRect& rect, bool selected)> OnDrawCell;
    // After the cells: what the page draws over them (the hover rectangle).
    std::function<void(QPainter& painter)> OnDrawOverlay;
    std::function<bool(QMouseEvent* event)> OnMouseDown;
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<void(QMouseEvent* event)> OnDblClick;
    std::function<bool(QKeyEvent* event)> OnKeyDown;
    std::function<void()> OnResize;
    std::function<void()> OnTopLeftChanged;

    // The client width the columns share (the viewport's).
    int ClientWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
};
