#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

class QKeyEvent;
class QMouseEvent;
class QPainter;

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
