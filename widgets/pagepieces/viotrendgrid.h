#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRect>

#include "render/bufferedpicture.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;

// How a page's trend rows look (TVioTrendGrid::PaintTrendRows).
struct TTrendRowLook
{
    QColor Window; // the frames of the rows not current
    QColor Highlight; // the current row's frame and the position lines (NOT-XOR)
    QColor Blank; // row 0 and the rows without a picture; invalid: left as they are
    QColor Divider; // the line along the bottom of DividerRow when it is not current
    int DividerRow = -1;
    // The frame of a row: two window-coloured columns at each side (the ST and QT pages) rather
    // than one at the left and none at the right edge (the violations page).
    bool WideFrame = false;
};

// What a page drew for one row: the picture, placed 3 pixels in and 2 down in the row's cell,
// and the x of the position line in it (negative: none). No picture: the row is blank.
struct TTrendRowPicture
{
    const QImage* Picture = nullptr;
    int PositionX = -1;
};

// The trend rows of the violations, ST and QT pages: one column of rows of equal height under a 1-pixel row 0,
// each row carrying an object (the series it shows, -1 for a blank row that cannot be selected).
// The first FixedRows rows (row 0, and the heart-rate row when it is held in place) stay at the top
// while the others scroll by whole rows. The page draws the rows into the grid's back buffer
// (PaintRows) and reacts to the pointer, the keys and the popup through the closures.
// User-interface thread only.
class TVioTrendGrid : public QAbstractScrollArea
{
public:
    explicit TVioTrendGrid(QWidget* parent = nullptr);

    // Rows 1.. get the objects; the row count is their number + 1.
    void SetRowObjects(std::vector<int> objects);
    int RowCount() const { return static_cast<int>(m_objects.size()) + 1; }
    // The object of a row; -1 for row 0 and outside the rows.
    int RowObject(int row) const;

    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetColumnWidth(int width);
    int ColumnWidth() const { return m_columnWidth; }
    // At least 1 (row 0), at most the row count.
    void SetFixedRows(int rows);
    int FixedRows() const { return m_fixedRows; }

    int CurrentRow() const { return m_currentRow; }
    // Moves the current row without asking CanSelect or telling OnSelected.
    void SetCurrentRow(int row);
    // The first scrolled row shown below the fixed rows.
    int TopRow() const;
    // The rectangle of a row in the viewport; empty when the row is not shown.
    QRect RowRect(int row) const;
    // The row at a height of the viewport; -1 below the last row.
    int RowAt(int y) const;

    // The rows of a new computation: the objects as SetRowObjects, the heart-rate row held at the
    // top when `fixHeartRate` (and a row follows it), the current row below the fixed ones.
    void ShowRows(std::vector<int> objects, bool fixHeartRate);
    // The heart-rate row held or let go: a current row that became fixed steps down one.
    void FixHeartRate(bool fixHeartRate);
    // The fixed rows: row 0, and the heart-rate row when it is held and another row follows.
    static int HeartRateFixedRows(bool fixHeartRate, int rowCount);

    // Draws every row shown: the picture `draw` gives for the row's object and cell, its frame
    // (the current row's in three highlight rings), the position lines, and `hint` (null: none)
    // as a focus rectangle.
    void PaintTrendRows(QPainter& painter, const TTrendRowLook& look,
        const std::function<TTrendRowPicture(int object, const QRect& cell)>& draw, const QRect* hint) const;
    // Where a point of the viewport falls in the picture of the row cell `cell`.
    static QPoint PointInPicture(const QPoint& at, const QRect& cell);
    // The viewport rectangle of a hit's mark in the picture of the row cell `cell`.
    static QRect HitRect(const render::TBufferedPicture::THit& hit, const QRect& cell);

    // What the page draws the rows with: a painter on the back buffer, which has the viewport's
    // size and supports raster operations (the marks the page inverts).
    std::function<void(QPainter& painter)> PaintRows;
    std::function<bool(int row)> CanSelect; // a row the user may make current
    std::function<void(int row)> OnSelected; // the user made a row current
    std::function<void(QMouseEvent* event)> OnMouseDown; // after the press selected its row
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<bool(QKeyEvent* event)> OnKeyDown; // true: the key is taken
    std::function<void()> OnTopLeftChanged;
    std::function<void(const QPoint& globalPos)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    void selectByUser(int row);
    void makeVisible(int row);
    int fixedHeight() const;
    int rowsThatFit() const;

    std::vector<int> m_objects;
    int m_rowHeight = 90;
    int m_columnWidth = 300;
    int m_fixedRows = 1;
    int m_currentRow = 0;
    QImage m_buffer;
};
