#pragma once

#include <functional>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include "widgets/pagepieces/thumbgrid.h"

// The thumbnail grid widget over TThumbGrid: paints only the visible cells, each by copying the
// owner's thumbnail at (left + 2, top + 2) and framing it, and turns mouse and keys into the
// grid's moves and marks. It scrolls by whole item rows; row 0 (and column 0 when the shape has
// one) stays a 1-pixel fixed line.
//
// The owner draws the thumbnails: Thumb(index) returns the picture for an item, typically its one
// TSmallView's Buffer after setting the labels under UpdateLock and then the position, so that
// every cell costs one painter repaint. The grid keeps no picture of its own.
//
// Mouse: a left press selects the item under it through the marking rules, with the shift state
// of the press; a right press leaves the marks to the context menu (which, with one item marked,
// clicks at its own point first).
// Keys: the arrows, Page Up/Down, Home, End and Ctrl+Home/End move through the grid's rules;
// Ctrl+A marks every item (or runs OnSelectAll); Enter reaches the owner through OnEnter when set. Every other key is
// left to the parent window. User-interface thread only.
class TThumbGridView : public QAbstractScrollArea
{
public:
    // Frame widths: a marked cell has `MarkedOuter` window-coloured pixels with `MarkedInner`
    // highlight pixels inside; an unmarked one `UnmarkedWidth` window-coloured pixels.
    struct TFrameStyle
    {
        int MarkedOuter = 1;
        int MarkedInner = 2;
        int UnmarkedWidth = 3;
    };
    static TFrameStyle PageFrames() { return { 1, 3, 2 }; }
    static TFrameStyle WindowFrames() { return { 1, 2, 3 }; }

    // The grid model belongs to the owner (its model class), which keeps it alive.
    explicit TThumbGridView(thumbs::TThumbGrid& grid, QWidget* parent = nullptr);

    thumbs::TThumbGrid& Grid() { return m_grid; }
    const thumbs::TThumbGrid& Grid() const { return m_grid; }
    TFrameStyle Frames = WindowFrames();
    // Non-empty: a drag with the left or right button leaves the grid with this MIME type and
    // the dragged item's index as decimal text.
    QString DragMimeType;
    // The pointer shown while such a drag moves; null: the platform's.
    QPixmap DragCursor;

    std::function<const QImage*(int index)> Thumb;
    std::function<void(const thumbs::TCellSize& size)> OnLayout; // cell size changed
    std::function<void()> OnSelected; // the current item or the marks changed
    std::function<void()> OnEnter;
    std::function<void(int index)> OnPress; // -1: no item under the press
    std::function<void(int index)> OnHover; // the pointer moved over an item (-1: none)
    // Ctrl+A in the page's own way; empty: every item marked.
    std::function<void()> OnSelectAll;
    std::function<void(int index)> OnDoubleClick;
    std::function<void(const QPoint& globalPos)> OnContextMenu;
    std::function<QString(int index)> HintOf; // "short|long"

    void SetColumns(int columns);
    // A new count: marks cleared, current clamped (see TThumbGrid::SetCount), scrolled, repainted.
    void SetCount(int count);
    // After the owner changed the grid model itself: scroll range, the current item in view,
    // repaint. Marks stay as the model holds them.
    void Reload();
    // Selects through the marking rules under the current shift state; false for no item.
    bool SelectIndex(int index);
    // Moves the current item without the marking rules: it alone is marked.
    void ResetTo(int index);
    void SelectAll();
    void EnsureVisible(int index);
    const thumbs::TCellSize& CellSize() const { return m_size; }
    // The button of the last press or double click on the grid.
    Qt::MouseButton PressButton() const { return m_pressButton; }
    // The item under a point of the viewport; -1 for none.
    int IndexAtPoint(const QPoint& point) const;
    // The cell rectangle of an item in viewport coordinates.
    QRect CellRect(int index) const;
    int VisibleRows() const;
    void Relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();
    void changed();

    thumbs::TThumbGrid& m_grid;
    thumbs::TCellSize m_size;
    QPoint m_pressPoint;
    int m_pressIndex = -1;
    Qt::MouseButton m_pressButton = Qt::NoButton;
};
