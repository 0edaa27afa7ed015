#pragma once

#include <functional>

#include <QAbstractScrollArea>
#include <QImage>

class QPainter;
class TTrendGrid;

// The trends page's grid on screen: the rows of a TTrendGrid one above the other, painted by the
// owner into one picture (OnDrawCell), with a vertical scroll bar over the rows below the fixed
// ones. Marks drawn in XOR over the picture (XorMark) stay until the next full paint, which
// OnRepaint announces. The keys Up, Down, Page Up, Page Down, Home and End move the current row
// over the rows that can be selected; the owner may take any key first (OnKey).
class TTrendGridView : public QAbstractScrollArea
{
public:
    explicit TTrendGridView(TTrendGrid& grid, QWidget* parent = nullptr);

    // Paints one cell with a painter on the picture (the rectangle in picture pixels); the
    // painter supports raster operations, and its state comes back after each cell.
    std::function<void(QPainter& painter, int row, const QRect& cell)> OnDrawCell;
    std::function<void()> OnRepaint; // a full paint begins: XOR marks are gone
    std::function<void()> OnTopLeftChanged;
    std::function<void(const QPoint& at)> OnMouseMove;
    std::function<void(const QPoint& at, Qt::MouseButton button)> OnMousePress;
    std::function<bool(QKeyEvent* event)> OnKey; // true: consumed
    std::function<void(int row)> OnSelectCell; // the user made a row current
    std::function<void(const QPoint& at)> OnContextMenu;

    // The rows changed (count, fixed rows, height): scroll range and picture follow.
    void RowsChanged();
    // Repaints the whole picture soon.
    void Invalidate();
    // Inverts a dotted frame over the kept picture (a second call takes it off).
    void XorMark(const QRect& rect);
    // The cell rectangle of a row in viewport pixels; null when the row is not shown.
    QRect CellRect(int row) const;
    // The picture as last painted (for tests and snapshots: paints first when stale).
    const QImage& Picture();
    // Makes a row current as a user's choice would (only a row that can be selected).
    void SelectRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void render();
    void syncScrollBar();

    TTrendGrid& m_grid;
    QImage m_picture;
    bool m_stale = true;
    bool m_syncing = false;
};
